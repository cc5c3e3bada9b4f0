// The engine's private state and the functions its modules share. Not for
// callers outside numerics/hmm (the tests read it to compare the fast passes
// against plain reference computations).
#pragma once

#include <cstddef>
#include <cstdint>

#include "numerics/hmm/hmm_kernel.h"
#include "numerics/hmm/hmm_types.h"
#include "numerics/linalg/matrix.h"

// Magnitudes at or below this count as zero throughout the engine.
inline constexpr double kHmmZero = 1e-18;
// Forward variables are kept at the start of every block of this many samples;
// the backward pass recomputes one block at a time from them.
inline constexpr std::int32_t kHmmBlock = 64;
// Chunks of at most this many samples share one logarithm of the likelihood.
inline constexpr std::int32_t kHmmChunk = 10;
// Highest AR order where the autocovariance is turned back into AR
// coefficients (excess noise, continuous time model).
inline constexpr std::int32_t kHmmMaxLevinsonOrder = 15;

// ------------------------------------------------------------ memory
// Arrays of the engine come from the global pool, records from the local
// pool; both are zero-filled. Sizes are computed in 64 bits; a count that is
// negative or whose byte size overflows gives null.
void* HmmAllocArray(std::int64_t count, std::int64_t elementSize);
void HmmFreeArray(void* block);
double* HmmAllocDoubles(std::int64_t count);
float* HmmAllocFloats(std::int64_t count);
std::int32_t* HmmAllocInts(std::int64_t count);
void* HmmAllocRecord(std::size_t size);
void HmmFreeRecord(void* block);
// Bytes currently held through HmmAllocArray, and the peak since the last reset.
std::int64_t HmmArrayBytesInUse();
std::int64_t HmmArrayBytesPeak();
void HmmResetArrayBytesPeak();

// ------------------------------------------------------------ records
struct HmmModelParameters {
  Matrix rates;  // Q, N x N, 1/s
  double levels[kHmmMaxStates];
  double excessStd[kHmmMaxStates];
  double initialProbabilities[kHmmMaxStates];
  double backgroundStd;
  double arCoefficients[kHmmMaxArOrder];
  std::int32_t arOrder;
  std::int32_t stateCount;
};

struct HmmEstimationOptions {
  std::uint32_t baselineDriftOff;
};

struct HmmSimulationSettings {
  std::int32_t seed;
  double waveAmplitude;
  double waveCycles;
  std::int32_t oversampling;
};

// The model in per-sample form.
struct HmmMarkovParameters {
  std::int32_t stateCount;
  Matrix transitions;  // A, N x N, row = from-state
  double levels[kHmmMaxStates];
  double initialProbabilities[kHmmMaxStates];
  double backgroundStd;
  double autocovariance[kHmmMaxArOrder + 1];  // r0..rp
  double arCoefficients[kHmmMaxArOrder];
  std::int32_t arOrder;
  double excessStd[kHmmMaxStates];
  double logLikelihood;
};

struct HmmSegmentPassState {
  std::int32_t sampleCount;
  double* endBackward;     // M values, all 1
  double* firstPosterior;  // N values
};

// Receives the state posteriors of every sample of every pass (tests).
using HmmPosteriorObserver = void (*)(void* argument, std::int32_t segment, std::int32_t t,
                                      const double* gamma, std::int32_t metaStateCount);

struct HmmWorkspace {
  // ---- meta-states (fixed at preparation)
  std::int32_t metaStateCount;   // M
  std::int32_t window;           // P = p + 1
  std::int32_t* metaStates;      // M x P, [m*P + k] = state k samples back
  std::int32_t* tailTuple;       // M: index of (m1..mp) among the p-tuples
  std::int32_t* headTuple;       // M: index of the tuple equal to (m0..m(p-1)), -1 none
  std::int32_t tupleCount;       // K
  std::int32_t* currentStateCount;  // N: meta-states per current state
  std::int32_t* levelClass;      // N
  std::int32_t levelClassCount;  // Nc
  std::int32_t* meanClass;       // M
  std::int32_t meanClassCount;   // E
  std::int32_t* meanClassFirst;  // E: first meta-state of each mean class
  // ---- noise classes (every iteration)
  std::int32_t* fullNoiseClass;  // M
  std::int32_t fullNoiseClassCount;
  std::int32_t* lagNoiseClass;   // M
  std::int32_t lagNoiseClassCount;
  std::int32_t* excessClass;     // N
  std::int32_t excessClassCount; // K, class 0 included
  std::int32_t excessFlag;
  // Accumulation groups: meta-states sharing mean class, full and lag noise
  // class have the same filter, mean row and filtered mean, so their
  // second-order statistics are summed once per sample for the group.
  std::int32_t* group;           // M
  std::int32_t groupCount;       // G
  std::int32_t* groupFirst;      // G
  std::int32_t* groupNext;       // G: next group of the same mean class, -1 none
  std::int32_t* meanClassGroup;  // E: first group of each mean class, -1 none
  // ---- emission model (every iteration)
  double* filters;               // M x P, x_m, x_m[0] = 1
  double* sigmas;                // M
  double* meanRows;              // M x P, v_m
  double* filteredMeans;         // M, mu_m
  double* stepProbability;       // M, A[m1][m0]
  float* classFilters;           // E x P (single precision)
  double* classMeans;            // E
  double* classSigmas;           // E
  double* classInvSigmas;        // E
  // ---- accumulators (every iteration)
  double* weightSum;             // M, W
  double* errorSum;              // M, SE
  double* squareSum;             // M, SQ
  double* lagProducts;           // G x p x p, ZZ (upper triangle filled during passes)
  double* lagCross;              // G x p, ZR
  // ---- convergence
  Matrix previousTransitions;    // N x N
  double previousLevels[kHmmMaxStates];
  double previousArCoefficients[kHmmMaxArOrder];
  std::int32_t closedState;      // -1 none
  std::int32_t iteration;        // counter printed by the log
  // ---- forward-backward
  std::int32_t capacitySegments;
  HmmSegmentPassState* passStates;
  std::int64_t capacityLength;   // samples
  float* sampleBuffer;           // longest segment
  double* checkpoints;           // ceil(T / 64) x M
  double* alphaBlock;            // 64 x M
  double* emissionBlock;         // 64 x E
  double scaleBlock[kHmmBlock];
  double* alphaNext;             // M (forward scratch)
  double* beta;                  // M
  double* betaNext;              // M
  double* emissionNext;          // E, emissions of the sample after the block
  double* tupleSums;             // K
  double* gamma;                 // M
  double* stateSums;             // N
  double* groupWeight;           // G, sum of gamma over the group
  double* groupError;            // G scratch
  // ---- baseline drift
  std::int64_t capacityNodes;
  double* nodeDiagonal;          // nodes
  double* nodeUpper;             // nodes
  double* nodeRight;             // nodes
  double* nodeDelta;             // nodes
  // Per segment pass (sized by the groups): the hat weights filtered by every
  // group's filter, partial sums of the current block, and the load of every
  // node on every group's residuals (what a node's change does to them).
  double* filteredHat;           // G x 2b
  double* blockSums;             // G x 5
  double* nodeLoad;              // G x nodes
  double* levelCorrection;       // M: per group, change of SE from the node updates
  // ---- continuous time model
  HmmStepKernel* kernel;
  HmmContinuousTables* continuous;
  // ---- tests
  HmmPosteriorObserver posteriorObserver;
  void* posteriorObserverArgument;
};

struct HmmEstimator {
  HmmModelParameters* model;
  std::int32_t stateCount;
  double samplingInterval;
  std::int32_t mode;                  // 0 estimation, -1 simulation
  std::int32_t segmentCount;          // simulation: sweeps
  std::int32_t longestSegmentLength;  // simulation: fine samples per sweep
  std::int32_t pointsPerVertex;
  std::int32_t continuousTime;
  double tolerance;
  HmmEstimationOptions* options;
  HmmSimulationSettings* simulation;
  SelectedSegment* segments;
  HmmProgressCallback progressCallback;
  void* progressArgument;
  HmmMarkovParameters* markov;
  FileHandle logFile;
  HmmWorkspace* workspace;
  std::int32_t arOrder;               // p the structures were built for
};

// ------------------------------------------------------------ engine
// Calls the progress callback: 0 go on, 12 stop.
HmmStatus PollEstimatorProgress(HmmEstimator* estimator);

// Meta-states and the emission model.
HmmStatus BuildHmmEstimator(HmmEstimator* estimator);
HmmStatus PrepareEmIteration(HmmEstimator* estimator);
HmmStatus EnsureWorkspaceCapacity(HmmEstimator* estimator);
void FreeHmmWorkspace(HmmWorkspace* workspace);
std::int32_t ClassifyEqualValues(const double* values, std::int32_t n, std::int32_t* classes);
std::int32_t ClassifyNonzeroValues(const double* values, std::int32_t n, std::int32_t* classes);
// rows: n rows of `columns` values each, row-major.
std::int32_t ClassifyEqualRows(const double* rows, std::int32_t n, std::int32_t columns,
                               std::int32_t* classes);
// Number of meta-states for N states, order p and the pattern of A > 0, or -1
// when it exceeds `limit`.
std::int64_t CountMetaStates(const Matrix transitions, std::int32_t stateCount, std::int32_t arOrder,
                             std::int64_t limit);

// Markov parameters.
HmmStatus LoadMarkovParameters(HmmMarkovParameters* markov, HmmModelParameters* model, double dt);
HmmStatus StoreMarkovParameters(const HmmMarkovParameters* markov, HmmModelParameters* model,
                                double dt);
void ConvertRateToTransitionMatrix(Matrix a, Matrix q, double dt, std::int32_t n);
void ConvertTransitionToRateMatrix(Matrix q, const Matrix a, double dt, std::int32_t n);
HmmStatus CheckMarkovParameters(HmmEstimator* estimator);
HmmStatus CheckTransitionRates(HmmMarkovParameters* markov, HmmModelParameters* model, double dt);
HmmStatus CheckBackgroundNoise(const HmmMarkovParameters* markov);
HmmStatus ReestimateHmmParameters(HmmEstimator* estimator);
std::int32_t TestHmmConvergence(HmmEstimator* estimator);
bool MarkovParametersFinite(const HmmMarkovParameters* markov);

// Forward-backward and the EM iteration.
HmmStatus PerformEmIteration(HmmEstimator* estimator);
HmmStatus RunForwardBackward(HmmEstimator* estimator, std::int32_t segmentIndex, bool drift);

// Baseline drift.
std::int32_t FindBestBlockLength(std::int32_t sampleCount, std::int32_t requested);
void ChooseBaselineBlockLength(std::int32_t sampleCount, std::int32_t requested,
                               std::int32_t* blockLength, std::int32_t* blockCount,
                               std::int32_t* remainder, std::int32_t* nodeCount);
void SubtractBaselineDrift(float* samples, const SelectedSegment* segment);
HmmStatus ReestimateSegmentBaseline(HmmEstimator* estimator, SelectedSegment* segment);
void RecenterLevelsOnClosedState(HmmEstimator* estimator);

// Noise model.
HmmStatus FilterArma(float* out, const float* in, std::int32_t n, const double* b, std::int32_t nb,
                     const double* a, std::int32_t na);
HmmStatus ComputeArAutocovariance(const double* phi, std::int32_t p, std::int32_t count, double* r,
                                  double sigma);
void ComputeLaggedProducts(double* out, const double* x, std::int32_t n, std::int32_t lags,
                           bool divide);
// Levinson-Durbin on r0..r(n-1): a = prediction-error filter (n values), sigma.
// Returns false when a reflection coefficient reaches magnitude 1 or the
// prediction error stops being positive (the autocovariance is not positive
// definite).
bool SolveLevinsonDurbin(double* a, double* sigma, std::int32_t n, const double* r);
HmmStatus ArFromAutocovariance(const double* r, std::int32_t n, std::int32_t p, double* phi,
                               double* sigma);
HmmStatus ReestimateNoiseModel(HmmEstimator* estimator);
HmmStatus EstimateConstrainedNoise(HmmEstimator* estimator);

// Log.
int WriteHmmIterationLog(FileHandle logFile, const HmmMarkovParameters* markov, const Matrix rates,
                         std::int32_t iteration);
int WriteLogMatrix(const Matrix rows, std::int32_t rowCount, std::int32_t columns, FileHandle file);
int WriteLogVector(const double* values, std::int32_t count, FileHandle file);

// Simulator.
HmmStatus RunHmmSimulation(HmmEstimator* estimator, FileHandle dataFile, FileHandle stepFile);
