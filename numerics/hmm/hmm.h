// Hidden-Markov estimation of single-channel kinetics with autoregressive
// background noise, excess noise and baseline drift, and the data simulator.
//
// Calling order of an estimation run:
//   PrepareHmmEstimator(record, 0); ValidateHmmParameters(record);
//   repeat RunHmmIteration(record) while it returns 0;
//   for a further group of segments: FreeHmmSegmentBuffers, refill the record,
//   PrepareHmmSegments(record, 0), ResetHmmEstimator, ValidateHmmParameters;
//   finally FreeHmmEstimator(record, 0).
// Every segment group of one run must have the same states, AR order and
// pattern of zero rates as the group the estimator was prepared for.
#pragma once

#include "numerics/hmm/hmm_types.h"

// mode 0 = estimation. On failure everything made is freed, `estimator` is
// null and the status is returned. A record that already holds an estimator
// is refused with 15, a model of impossible size with 14, a combination the
// estimation cannot handle with 16 or 17.
HmmStatus PrepareHmmEstimator(HmmRunRecord* record, std::int32_t mode);

// Copies the record's model into the estimator; unless onlyCopy is non-zero,
// also takes the record's segments and gives each its baseline blocks.
HmmStatus PrepareHmmSegments(HmmRunRecord* record, std::int32_t onlyCopy);

// Checks and normalises the record's model and copies it back: 0, 4, 9, 10,
// 11, 13; 15 when the model's size is not the one prepared.
HmmStatus ValidateHmmParameters(HmmRunRecord* record);

// Older name of ValidateHmmParameters used by the run command.
inline HmmStatus ComputeHmmLikelihood(HmmRunRecord* record) {
  return ValidateHmmParameters(record);
}

// One EM iteration over the record's segments: 0 not converged, 1 converged,
// or an error status. The estimates and logLikelihood are copied back.
HmmStatus RunHmmIteration(HmmRunRecord* record);

// Before the next group of segments of a by-segment run.
HmmStatus ResetHmmEstimator(HmmRunRecord* record);

// Frees (and nulls) the baseline arrays of every segment of the record.
void FreeHmmSegmentBuffers(HmmRunRecord* record);

// Frees the estimator (harmless when there is none), then the segments'
// baseline arrays.
void FreeHmmEstimator(HmmRunRecord* record, std::int32_t mode);

// Simulates sweeps from the record's model: the sweeps go to dataFile and the
// filter's step response to stepFile, both in the program's sample-file
// layout. 0, 4, 6, 9, 10, 11, 14.
HmmStatus SimulateHmmData(HmmRunRecord* record, FileHandle dataFile, FileHandle stepFile);
