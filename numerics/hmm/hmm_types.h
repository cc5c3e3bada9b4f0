// Records, status codes and callbacks shared by the hidden-Markov engine and
// the analysis document that drives it.
//
// The engine reads the selected segments and the kinetic model's per-state
// records, and the document owns them; each depends on the other. This header
// is the one definition of all of those records: the analysis code includes
// it for `SelectedSegment`, `KineticState` and `KineticRate` instead of
// declaring them a second time, and the engine needs nothing else of the
// document. Field order is part of the contract: keep it.
#pragma once

#include <cstdint>

#include "framework/base/files.h"

// ----------------------------------------------------------------- status
// Result of every engine and simulator entry.
using HmmStatus = std::int32_t;

inline constexpr HmmStatus kHmmOk = 0;                  // done; iteration: not converged
inline constexpr HmmStatus kHmmConverged = 1;
inline constexpr HmmStatus kHmmLikelihoodVanished = 2;
inline constexpr HmmStatus kHmmUnderflow = 3;           // reserved
inline constexpr HmmStatus kHmmNoMemory = 4;
inline constexpr HmmStatus kHmmSingular = 5;            // internal numerical error
inline constexpr HmmStatus kHmmWriteFailed = 6;
inline constexpr HmmStatus kHmmInverseFilter = 7;       // inverse-filter design only
inline constexpr HmmStatus kHmmBadInitialEstimates = 8; // reserved
inline constexpr HmmStatus kHmmNegativeRate = 9;
inline constexpr HmmStatus kHmmPoorRates = 10;
inline constexpr HmmStatus kHmmPoorNoise = 11;
inline constexpr HmmStatus kHmmInterrupted = 12;
inline constexpr HmmStatus kHmmNoClosedState = 13;
// Refusals of a record the engine cannot work on, each with its own reason.
inline constexpr HmmStatus kHmmBadModelSize = 14;         // state count or AR order out of range
inline constexpr HmmStatus kHmmPreparedOtherwise = 15;    // prepared twice, or the model's size changed
inline constexpr HmmStatus kHmmArOrderUnsupported = 16;   // AR order above 15 with excess noise or continuous time
inline constexpr HmmStatus kHmmBadPointsPerVertex = 17;   // points per vertex below 1

// Polled between steps of long computations: 0 = go on, non-zero = stop.
using HmmProgressCallback = std::int32_t (*)(void* argument);

inline constexpr int kHmmMaxStates = 50;
inline constexpr int kHmmMaxArOrder = 50;

// -------------------------------------------------- kinetic model records
// One state of a kinetic model (and of a segment's copy of it).
struct KineticState {
  double level;               // amperes
  double excessNoise;         // standard deviation of the state's own noise, amperes
  double initialProbability;
  std::uint8_t levelFixed;               // 1: an HMM run keeps the level
  std::uint8_t initialProbabilityFixed;  // 1: an HMM run keeps the probability
};

// One entry of a rate matrix, row = from-state, column = to-state.
struct KineticRate {
  double rate;         // 1/s
  std::uint8_t fixed;  // 1: an HMM run keeps the rate
};

// ------------------------------------------------------ selected segment
// Fit status of a selected segment.
using SegmentFitStatus = std::int32_t;
inline constexpr SegmentFitStatus kSegmentNoModel = 0;
inline constexpr SegmentFitStatus kSegmentModelCopied = 1;
inline constexpr SegmentFitStatus kSegmentFitted = 2;
inline constexpr SegmentFitStatus kSegmentFailed = 3;

// One relevant segment copied out of a sweep for kinetic analysis. The
// document builds and owns the records (samples and model copy). The engine
// reads `sampleCount`, `samples` and `initialBaseline`; it writes the
// per-sample results into `stateSequence` / `levelSequence` when the caller
// gave those buffers (sampleCount entries each; either may be null), and owns
// the baseline description from `baselineNodes` to `blockLength`: it
// allocates `baselineNodes` and `hatWeights` and frees them again in
// FreeHmmSegmentBuffers.
struct SelectedSegment {
  std::int32_t fileIndex;         // data file in the file table
  std::int32_t sweepIndex;        // sweep record in that file's sweep table
  double startTime;               // s, time of the first sample on the converted sweep's axis
  std::int32_t sampleCount;
  double initialBaseline;         // A, starting baseline (set by the HMM run command)
  std::int32_t* stateSequence;    // per sample: most probable state
  float* levelSequence;           // per sample: level of that state, A
  float* samples;                 // sampleCount converted samples, A
  double* baselineNodes;          // nodeCount node values, A
  std::int32_t blockCount;        // whole baseline blocks
  std::int32_t nodeCount;         // blockCount + 1, or + 2 with a remainder
  std::int32_t remainder;         // samples after the last whole block
  double* hatWeights;             // 2 * blockLength interpolation weights
  std::int32_t blockLength;       // samples between two nodes
  double samplingInterval;        // s, as read from the file
  std::int32_t firstConvertedSample;
  std::int32_t lastConvertedSample;
  KineticState* states;           // stateCount entries
  double* arCoefficients;         // arOrder entries
  KineticRate* rates;             // stateCount * stateCount entries, row by row
  double backgroundStd;           // A
  double logLikelihood;           // of the segment's model after the last iteration
  std::int32_t stateCount;
  std::int32_t arOrder;
  SegmentFitStatus status;
};

// ------------------------------------------------------------- run record
struct HmmStateValues {
  double level;               // A
  double excessNoiseStd;      // A
  double initialProbability;
};

struct HmmEstimator;  // the engine's private state

// The block handed to every engine and simulator entry. The caller zero-fills
// it, fills it, and frees it; the engine links its estimator into it.
struct HmmRunRecord {
  HmmStateValues stateValues[kHmmMaxStates];
  std::int32_t stateCount;                  // N, 1..50
  double backgroundNoiseStd;                // A, innovation of the AR background noise
  double arCoefficients[kHmmMaxArOrder];    // lag 1 first
  std::int32_t arOrder;                     // p, 1..50 (15 with excess noise or continuous time)
  double rates[kHmmMaxStates][kHmmMaxStates];  // 1/s, row = from-state; diagonal set by the engine
  std::uint32_t baselineDriftOff;           // 1 = baseline fixed at initialBaseline
  std::int32_t simSweepCount;
  std::int32_t simSampleCount;              // per sweep, at the oversampled rate
  double simInterval;                       // s, oversampled interval
  double simWaveAmplitude;                  // A, 0 = no baseline wave
  double simWaveCycles;                     // periods of the wave per sweep
  std::int32_t simOversampling;             // simulated samples per output sample
  std::int32_t simSeed;
  std::int32_t longestSegmentLength;
  std::int32_t continuousTime;              // -1 continuous time model, 0 discrete
  std::int32_t pointsPerVertex;             // requested baseline block length
  std::int32_t segmentCount;
  SelectedSegment* segments;
  double tolerance;                         // convergence tolerance
  double logLikelihood;                     // out
  HmmEstimator* estimator;                  // null when none
  FileHandle logFile;                       // open HMM log; 0 = none
  HmmProgressCallback progressCallback;
  void* progressArgument;
  double samplingInterval;                  // s, shared by all segments
  // Threads for the passes of a group of several segments: 0 = one per
  // processor core, 1 = the caller's thread only, n = at most n. The
  // estimates are the same for every value.
  std::int32_t workerThreadCount;
};
