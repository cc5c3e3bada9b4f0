// The kinetic model of the document: states, noise, AR coefficients, rates
// and the HMM and simulator settings. Its state and rate records are those
// the HMM engine shares.
#pragma once

#include <cstdint>

#include "numerics/hmm/hmm_types.h"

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
void InitKineticModelModule();
