// The engine's private state and the functions its modules share. Not for
// callers outside numerics/hmm (the tests read it to compare the fast passes
// against plain reference computations).
#pragma once

#include <atomic>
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
// Node systems up to this size can fall back to dense elimination when the
// tridiagonal one meets an exactly zero pivot; each pass keeps a matrix for it.
inline constexpr std::int64_t kDenseFallbackNodes = 1024;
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
  // Hand-over from the worker that ran the segment's pass: its status and
  // the statistics slot it filled.
  HmmStatus status;
  std::int32_t sums;
  std::int32_t done;
};

// Receives the state posteriors of every sample of every pass (tests), on the
// thread that runs the pass.
using HmmPosteriorObserver = void (*)(void* argument, std::int32_t segment, std::int32_t t,
                                      const double* gamma, std::int32_t metaStateCount);

// What one segment's forward-backward pass works in. A pass reads the shared
// model and tables and writes only into its own buffers, its statistics slot
// and its own segment's result sequences, so passes of different segments can
// run at the same time, one per buffer set.
struct HmmPassBuffers {
  float* samples;                // longest segment, baseline removed (drift estimated only)
  double* checkpoints;           // ceil(T / 64) x M
  double* alphaBlock;            // 64 x M
  double* emissionBlock;         // 64 x E
  float* classFiltered;          // E: one sample filtered by every class's filter
  double scaleBlock[kHmmBlock];
  double* beta;                  // M
  double* betaNext;              // M
  double* emissionNext;          // E, emissions of the sample after the block
  double* tupleSums;             // K
  double* gamma;                 // M
  double* stateSums;             // N
  double* groupWeight;           // M (groups)
  // Baseline node system of the segment (drift estimated only).
  double* nodeDiagonal;          // nodes
  double* nodeUpper;             // nodes
  double* nodeRight;             // nodes
  double* nodeWork;              // 2 x nodes
  double* filteredHat;           // groups x 2b: the hat weights filtered by every group's filter
  double* blockSums;             // groups x 5: partial sums of the current block
  double* nodeLoad;              // groups x nodes: what a node's change does to a group's residuals
  Matrix denseNodes;             // nodes x (nodes + 1) when the node system may need it
};

// The statistics of one segment's pass, added to the iteration's totals in
// segment order, so that a group's sums come out the same for any number of
// threads.
struct HmmSegmentSums {
  double* weightSum;             // M, W
  double* errorSum;              // M, SE
  double* squareSum;             // M, SQ
  double* lagProducts;           // G x p(p+1)/2, ZZ (upper triangle, packed row by row)
  double* lagCross;              // G x p, ZR
  double* levelCorrection;       // G: change of SE from the segment's node update
  double* nodeDelta;             // nodes: the segment's node update
  double logLikelihood;
  std::int32_t passDone;         // 1 when the pass ran to its end
  std::int32_t nodesSolved;      // 1 when nodeDelta holds an update to apply
  std::int32_t inUse;            // taken by a pass, not yet added to the totals
};

// Log-likelihoods of the iterations since the preparation or the last reset,
// one per completed E-step (tests read it to check that EM never goes down).
inline constexpr std::int32_t kHmmLikelihoodTraceLength = 1000;

struct HmmWorkspace {
  // ---- meta-states (fixed at preparation)
  std::int32_t metaStateCount;   // M
  std::int32_t window;           // P = p + 1
  std::int32_t* metaStates;      // M x P, [m*P + k] = state k samples back
  std::int32_t* tailTuple;       // M: index of (m1..mp) among the p-tuples
  std::int32_t* headTuple;       // M: index of the tuple equal to (m0..m(p-1)), -1 none
  std::int32_t tupleCount;       // K
  std::int32_t* currentStateCount;  // N: meta-states per current state
  std::int32_t* stateMemberFirst;   // N + 1: those of state i at stateMembers[first[i] .. first[i+1]-1]
  std::int32_t* stateMembers;       // M, ascending for each state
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
  std::int32_t* groupMemberFirst;  // G + 1: members of group g at groupMembers[first[g] .. first[g+1]-1]
  std::int32_t* groupMembers;    // M, ascending within each group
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
  // ---- accumulators (every iteration), summed over the segments
  double* weightSum;             // M, W
  double* errorSum;              // M, SE
  double* squareSum;             // M, SQ
  double* lagProducts;           // G x p x p, ZZ (upper triangle filled during passes)
  double* lagCross;              // G x p, ZR
  double* levelCorrection;       // G: change of SE from the node updates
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
  std::int64_t capacityNodes;
  std::int64_t capacityHat;      // 2b of the longest block
  // Tuple lists for contiguous access: the meta-states with tail tuple k are
  // tailFirst[k] .. tailFirst[k+1]-1 (a run, in meta-state order); those whose
  // head is tuple k (the predecessors of that run) are listed in ascending
  // order at headList[headFirst[k] .. headFirst[k+1]-1].
  std::int32_t* tailFirst;       // K + 1
  std::int32_t* headFirst;       // K + 1
  std::int32_t* headList;        // M
  // Emission classes laid out for a loop over the classes: filter tap k of
  // class e at classTaps[k*E + e].
  float* classTaps;              // P x E
  // One buffer set per pass that may run at once, and the statistics slots
  // the passes fill (twice as many as buffer sets when several run at once,
  // so a worker need not wait for its last segment to be added in).
  std::int32_t passCount;
  HmmPassBuffers* passes;
  std::int32_t sumsCount;
  HmmSegmentSums* segmentSums;
  double likelihoodTrace[kHmmLikelihoodTraceLength];
  std::int32_t likelihoodTraceCount;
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
  std::int32_t workerThreads;         // the record's workerThreadCount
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
// One segment's pass over its samples y (baseline removed) in the given
// buffers, its statistics into `sums` (cleared first). Without a stop flag
// the pass polls the progress callback between blocks; with one (a pass on a
// worker thread) it only watches the flag and ends with 12 once it is set.
HmmStatus RunForwardBackward(HmmEstimator* estimator, HmmPassBuffers* pass, HmmSegmentSums* sums,
                             std::int32_t segmentIndex, const float* y, bool drift,
                             const std::atomic<bool>* stop);
// Between blocks a pass on the caller's thread polls the progress callback; a
// pass on a worker thread only watches the stop flag the caller's thread sets.
HmmStatus PollPass(HmmEstimator* estimator, const std::atomic<bool>* stop);
// The passes of all segments of the iteration, on worker threads when there
// are several segments and the settings allow, their statistics added to the
// totals in segment order.
HmmStatus RunSegmentPasses(HmmEstimator* estimator);
// Adds a segment's statistics to the iteration's totals and applies its node
// update.
void AddSegmentSums(HmmEstimator* estimator, const HmmSegmentSums* sums, SelectedSegment* segment);
// Makes (or grows) the buffer sets and statistics slots for the estimator's
// segments; frees them.
HmmStatus EnsurePassCapacity(HmmEstimator* estimator);
void FreePassBuffers(HmmWorkspace* workspace);

// Baseline drift.
std::int32_t FindBestBlockLength(std::int32_t sampleCount, std::int32_t requested);
void ChooseBaselineBlockLength(std::int32_t sampleCount, std::int32_t requested,
                               std::int32_t* blockLength, std::int32_t* blockCount,
                               std::int32_t* remainder, std::int32_t* nodeCount);
void SubtractBaselineDrift(float* samples, const SelectedSegment* segment);
// Solves the node system a pass left in its buffers: the update and what it
// does to the level fit go into `sums`, to be applied by AddSegmentSums.
HmmStatus ReestimateSegmentBaseline(HmmEstimator* estimator, HmmPassBuffers* pass, HmmSegmentSums* sums,
                                    const SelectedSegment* segment);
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
