// The kinetic model of the document: states, noise, AR coefficients, rates
// and the HMM and simulator settings; its text file; the checks that make it
// usable for the simulator or an HMM run; and the copies between the model,
// the HMM run record and the selected segments. Its state and rate records
// are those the HMM engine shares.
#pragma once

#include <cstdint>

#include "framework/base/files.h"
#include "numerics/hmm/hmm_types.h"

struct WindowRecord;

inline constexpr int kMaxKineticStates = 50;
inline constexpr int kMaxArCoefficients = 50;

struct KineticModel {
  KineticState states[kMaxKineticStates];
  std::int32_t stateCount;
  std::uint8_t noiseControl;
  double standardDeviation;  // A, background noise
  double arCoefficients[kMaxArCoefficients];
  std::int32_t arOrder;
  KineticRate transitionRates[kMaxKineticStates][kMaxKineticStates];
  std::uint8_t automaticBaseline;
  std::uint8_t continuousTimeModel;
  std::uint8_t fitBySegment;
  std::uint8_t useBaselineEstimate;
  double baselineEstimate;  // A
  std::int32_t pointsPerVertex;
  std::int32_t numberOfSweeps;
  std::int32_t pointsInSweeps;
  double samplingInterval;  // s
  double waveAmplitude;     // A
  double waveCycles;
  std::int32_t oversampling;
  std::int32_t simulationSeed;
  double convergenceTolerance;
  std::int32_t hmmIterationCount;
  std::int32_t maxIterations;
  std::uint8_t generateLogFile;
};

void ResetKineticModelDefaults(KineticModel* model);
// Clears the state count and the AR order (File > New and exit).
void ResetKineticModel(KineticModel* model);

// Reads a whole kinetic model file held in memory. The file part of the
// document's model (states, noise, AR coefficients, rates and the three
// simulator values) is replaced only when the whole file was read; 0, or
// non-zero after the failure was reported and with the model unchanged.
int ReadKineticModelFile(WindowRecord* window, const char** cursor, const char* end);
// Writes the document's model; a model without states writes nothing. 0, or
// the write error after it was reported (the file is then closed and *file 0).
int WriteKineticModelFile(WindowRecord* window, FileHandle* file);

void FillHmmRunRecord(WindowRecord* window, HmmRunRecord* record);
// 1 when the model can be simulated (and is in the record), 0 after the
// reason was shown.
int ValidateSimulationModel(WindowRecord* window, HmmRunRecord* record);
// 1 when the model of selected segment n can be fitted (it is then in the
// record, with the record's segments set), 0 after the reason was shown, or
// 0 without a message when there is no segment n.
int ValidateHmmRunRecord(WindowRecord* window, HmmRunRecord* record, std::int32_t n);
void CopyModelToSelectedSegments(WindowRecord* window, HmmRunRecord* record, std::int32_t n);
void StoreHmmResultsInSegments(WindowRecord* window, HmmRunRecord* record, std::int32_t n);
void InitKineticModelModule();
