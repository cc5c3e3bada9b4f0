// The engine's entries: everything crosses through the run record.
#include <cmath>
#include <cstring>

#include "framework/base/files.h"
#include "numerics/hmm/hmm.h"
#include "numerics/hmm/hmm_internal.h"

namespace {

// The counts are taken as they stand, and the loops write stateCount rows and arOrder coefficients
// into arrays whose size is already fixed. A caller must therefore have passed CheckRecordModel,
// and for a prepared estimator CheckSameShape, before copying.
void CopyModelIn(const HmmRunRecord* record, HmmModelParameters* model) {
  const std::int32_t n = record->stateCount;
  model->stateCount = n;
  for (std::int32_t i = 0; i < n; ++i) {
    model->levels[i] = record->stateValues[i].level;
    model->excessStd[i] = record->stateValues[i].excessNoiseStd;
    model->initialProbabilities[i] = record->stateValues[i].initialProbability;
    for (std::int32_t j = 0; j < n; ++j) model->rates[i][j] = record->rates[i][j];
  }
  model->backgroundStd = record->backgroundNoiseStd;
  model->arOrder = record->arOrder;
  for (std::int32_t k = 0; k < record->arOrder; ++k) model->arCoefficients[k] = record->arCoefficients[k];
}

// Writes the state count and AR order back along with the values, so the record always describes
// the model it was copied from. Segments and likelihood are left to the caller.
void CopyModelOut(const HmmModelParameters* model, HmmRunRecord* record) {
  const std::int32_t n = model->stateCount;
  record->stateCount = n;
  for (std::int32_t i = 0; i < n; ++i) {
    record->stateValues[i].level = model->levels[i];
    record->stateValues[i].excessNoiseStd = model->excessStd[i];
    record->stateValues[i].initialProbability = model->initialProbabilities[i];
    for (std::int32_t j = 0; j < n; ++j) record->rates[i][j] = model->rates[i][j];
  }
  record->backgroundNoiseStd = model->backgroundStd;
  record->arOrder = model->arOrder;
  for (std::int32_t k = 0; k < model->arOrder; ++k) record->arCoefficients[k] = model->arCoefficients[k];
}

// Compares the sum over the states with kHmmZero rather than with exact zero, so a tiny rounding
// residue does not count as excess noise.
bool HasExcessNoise(const HmmRunRecord* record) {
  double sum = 0.0;
  for (std::int32_t i = 0; i < record->stateCount; ++i) sum += record->stateValues[i].excessNoiseStd;
  return sum > kHmmZero;
}

// The model's sizes: a record that cannot describe a model is refused with
// its own status, so the user learns which setting is wrong.
HmmStatus CheckRecordModel(const HmmRunRecord* record, std::int32_t minimumOrder) {
  if (record->stateCount < 1 || record->stateCount > kHmmMaxStates) return kHmmBadModelSize;
  if (record->arOrder < minimumOrder || record->arOrder > kHmmMaxArOrder) return kHmmBadModelSize;
  return kHmmOk;
}

// The noise estimation turns at most 15 autocovariances back into
// coefficients where excess noise or the continuous time model needs it.
HmmStatus CheckEstimationLimits(const HmmRunRecord* record) {
  // Orders above the limit still pass when time is discrete and no state has excess noise.
  if (record->arOrder > kHmmMaxLevinsonOrder && (record->continuousTime != 0 || HasExcessNoise(record)))
    return kHmmArOrderUnsupported;
  return kHmmOk;
}

// The prepared structures fit only the state count and AR order they were built for.
HmmStatus CheckSameShape(const HmmRunRecord* record, const HmmEstimator* est) {
  // Estimation needs at least one AR coefficient; only the simulator accepts order 0. The size
  // check comes first because CheckEstimationLimits, called last, loops over stateValues up to
  // stateCount.
  HmmStatus status = CheckRecordModel(record, 1);
  if (status != kHmmOk) return status;
  if (record->stateCount != est->stateCount || record->arOrder != est->arOrder) return kHmmPreparedOtherwise;
  return CheckEstimationLimits(record);
}

HmmStatus CheckSegments(const HmmRunRecord* record) {
  if (record->segmentCount < 1 || !record->segments) return kHmmSingular;
  for (std::int32_t s = 0; s < record->segmentCount; ++s) {
    const SelectedSegment* seg = &record->segments[s];
    if (seg->sampleCount < 1 || !seg->samples) return kHmmSingular;
  }
  // The requested block length is used as a divisor in FindBestBlockLength, so zero must be
  // stopped here.
  if (record->pointsPerVertex < 1) return kHmmBadPointsPerVertex;
  return kHmmOk;
}

void FreeModel(HmmModelParameters* model) {
  if (!model) return;
  FreeMatrix(model->rates);
  HmmFreeRecord(model);
}

// Returns either a complete model with an n by n rate matrix, owned by the caller, or null with
// nothing left allocated.
HmmModelParameters* AllocModel(std::int32_t n) {
  auto* model = static_cast<HmmModelParameters*>(HmmAllocRecord(sizeof(HmmModelParameters)));
  if (!model) return nullptr;
  model->rates = AllocMatrix(n, n);
  if (!model->rates) {
    FreeModel(model);
    return nullptr;
  }
  return model;
}

// Also used on partly built estimators. The matrices go before the records that hold their
// pointers. The segments are only borrowed from the run record, so they are not freed here.
void FreeEstimatorBlocks(HmmEstimator* est) {
  if (!est) return;
  FreeHmmWorkspace(est->workspace);
  if (est->markov) {
    FreeMatrix(est->markov->transitions);
    HmmFreeRecord(est->markov);
  }
  FreeModel(est->model);
  HmmFreeRecord(est->options);
  HmmFreeRecord(est->simulation);
  HmmFreeRecord(est);
}

// A baseline array longer than this (2 GiB) comes only from a mistyped
// points-per-vertex value; it is refused like memory that cannot be had.
constexpr std::int64_t kMaxSegmentArray = INT64_C(1) << 28;

// A count below 1 or above the limit gives null, which PrepareHmmSegments reports as kHmmNoMemory.
void* AllocSegmentArray(std::int64_t count) {
  if (count < 1 || count > kMaxSegmentArray) return nullptr;
  return AllocGlobalMemory(static_cast<std::size_t>(count) * sizeof(double));
}

}  // namespace

HmmStatus PrepareHmmEstimator(HmmRunRecord* record, std::int32_t mode) {
  (void)mode;
  // Overwriting the pointer would leak the old estimator, so the caller must free it first.
  if (record->estimator) return kHmmPreparedOtherwise;
  HmmStatus status = CheckRecordModel(record, 1);
  if (status == kHmmOk) status = CheckEstimationLimits(record);
  if (status == kHmmOk) status = CheckSegments(record);
  // Written as a negated comparison so that NaN fails as well as zero and negative intervals.
  if (status == kHmmOk && !(record->samplingInterval > 0.0 && std::isfinite(record->samplingInterval)))
    status = kHmmSingular;
  if (status != kHmmOk) return status;

  const std::int32_t n = record->stateCount;
  auto* est = static_cast<HmmEstimator*>(HmmAllocRecord(sizeof(HmmEstimator)));
  if (!est) return kHmmNoMemory;
  // Attached to the record before the rest is built, because the failure paths below clean up
  // through FreeHmmEstimator, which finds the estimator there.
  record->estimator = est;
  est->model = AllocModel(n);
  est->options = static_cast<HmmEstimationOptions*>(HmmAllocRecord(sizeof(HmmEstimationOptions)));
  est->markov = static_cast<HmmMarkovParameters*>(HmmAllocRecord(sizeof(HmmMarkovParameters)));
  if (est->markov) est->markov->transitions = AllocMatrix(n, n);
  if (!est->model || !est->options || !est->markov || !est->markov->transitions) {
    FreeHmmEstimator(record, 0);
    return kHmmNoMemory;
  }
  est->stateCount = n;
  est->arOrder = record->arOrder;
  est->samplingInterval = record->samplingInterval;
  est->mode = 0;
  est->continuousTime = record->continuousTime != 0 ? -1 : 0;
  est->tolerance = record->tolerance;
  est->options->baselineDriftOff = record->baselineDriftOff;
  est->progressCallback = record->progressCallback;
  est->progressArgument = record->progressArgument;
  est->logFile = record->logFile;

  // Runs before the build, so that BuildHmmEstimator receives an estimator that already holds the
  // model, the segments and the longest segment length.
  status = PrepareHmmSegments(record, 0);
  if (status == kHmmOk) status = BuildHmmEstimator(est);
  if (status != kHmmOk) {
    FreeHmmEstimator(record, 0);
    return status;
  }
  CopyModelOut(est->model, record);
  record->logLikelihood = 0.0;
  return kHmmOk;
}

HmmStatus PrepareHmmSegments(HmmRunRecord* record, std::int32_t onlyCopy) {
  HmmEstimator* est = record->estimator;
  if (!est) return kHmmSingular;
  HmmStatus status = CheckSameShape(record, est);
  if (status != kHmmOk) return status;
  CopyModelIn(record, est->model);
  // With onlyCopy the estimator keeps its earlier segments and their baselines.
  if (onlyCopy != 0) return kHmmOk;
  if ((status = CheckSegments(record)) != kHmmOk) return status;

  // The array is borrowed, not copied: it must stay in place for as long as iterations run on it.
  est->segments = record->segments;
  est->segmentCount = record->segmentCount;
  est->workerThreads = record->workerThreadCount;
  est->pointsPerVertex = record->pointsPerVertex;
  std::int32_t longest = 0;
  for (std::int32_t s = 0; s < record->segmentCount; ++s) {
    if (record->segments[s].sampleCount > longest) longest = record->segments[s].sampleCount;
  }
  est->longestSegmentLength = longest;

  for (std::int32_t s = 0; s < record->segmentCount; ++s) {
    SelectedSegment* seg = &record->segments[s];
    // Old arrays are released first, so preparing the same segments again does not leak. New
    // segments must therefore arrive with these two pointers null, not uninitialised.
    FreeGlobalMemory(seg->baselineNodes);
    FreeGlobalMemory(seg->hatWeights);
    seg->baselineNodes = nullptr;
    seg->hatWeights = nullptr;
    // Picks a length within 20 % of the requested one that leaves the smallest remainder. With
    // 1000 samples and 300 requested, lengths 240 to 360 are tried and 250 divides evenly, giving
    // 4 blocks, remainder 0 and 5 nodes. A non-zero remainder adds one more node at the segment's
    // end.
    ChooseBaselineBlockLength(seg->sampleCount, record->pointsPerVertex, &seg->blockLength,
                              &seg->blockCount, &seg->remainder, &seg->nodeCount);
    seg->baselineNodes = static_cast<double*>(AllocSegmentArray(seg->nodeCount));
    seg->hatWeights = static_cast<double*>(AllocSegmentArray(2 * static_cast<std::int64_t>(seg->blockLength)));
    // Arrays already made stay attached to their segments, so the caller releases them with
    // FreeHmmSegmentBuffers or FreeHmmEstimator.
    if (!seg->baselineNodes || !seg->hatWeights) return kHmmNoMemory;
    // All nodes start at the same value, so the first baseline curve is flat.
    for (std::int32_t j = 0; j < seg->nodeCount; ++j) seg->baselineNodes[j] = seg->initialBaseline;
    const std::int64_t b = seg->blockLength;
    // A triangle of 2b weights with its peak at index b. For b = 4 it is 0, 0.25, 0.5, 0.75, 1,
    // 0.75, 0.5, 0.25. The backward pass reads the rising half for a block's right node and the
    // falling half for its left node.
    for (std::int64_t k = -b; k < b; ++k)
      seg->hatWeights[k + b] = 1.0 - static_cast<double>(k < 0 ? -k : k) / static_cast<double>(b);
  }
  // During the first preparation there is no workspace yet. A later group may have longer or more
  // segments, so the existing buffers are checked against it.
  if (!est->workspace) return kHmmOk;
  if ((status = EnsureWorkspaceCapacity(est)) != kHmmOk) return status;
  return EnsurePassCapacity(est);
}

// The model goes from the record through the Markov form and back, each step running only if the
// one before succeeded. On failure the record keeps its own values, although the estimator's model
// has already been overwritten.
HmmStatus ValidateHmmParameters(HmmRunRecord* record) {
  HmmEstimator* est = record->estimator;
  if (!est) return kHmmSingular;
  HmmStatus status = CheckSameShape(record, est);
  if (status != kHmmOk) return status;
  CopyModelIn(record, est->model);
  status = LoadMarkovParameters(est->markov, est->model, est->samplingInterval);
  if (status == kHmmOk) status = CheckMarkovParameters(est);
  if (status == kHmmOk) status = StoreMarkovParameters(est->markov, est->model, est->samplingInterval);
  if (status == kHmmOk) CopyModelOut(est->model, record);
  return status;
}

HmmStatus RunHmmIteration(HmmRunRecord* record) {
  HmmEstimator* est = record->estimator;
  if (!est || !est->workspace) return kHmmSingular;
  HmmStatus status = CheckSameShape(record, est);
  if (status != kHmmOk) return status;
  // The segments must still be the ones the buffers were made for.
  const HmmWorkspace* ws = est->workspace;
  // Checks the segments the estimator borrowed, not record->segments; a new array takes effect
  // only after PrepareHmmSegments.
  for (std::int32_t s = 0; s < est->segmentCount; ++s) {
    const SelectedSegment* seg = &est->segments[s];
    if (seg->sampleCount < 1 || seg->sampleCount > ws->capacityLength || !seg->samples)
      return kHmmSingular;
    // These bounds keep the node and hat loops inside the workspace, and the last one keeps
    // SubtractBaselineDrift from walking past the samples. The casts widen before multiplying, so
    // large block sizes cannot overflow 32 bits.
    if (seg->baselineNodes && (seg->blockCount + 1 > ws->capacityNodes || seg->blockCount < 0 ||
                               2 * static_cast<std::int64_t>(seg->blockLength) > ws->capacityHat ||
                               seg->nodeCount > seg->blockCount + 2 ||
                               static_cast<std::int64_t>(seg->blockCount) * seg->blockLength > seg->sampleCount))
      return kHmmSingular;
  }
  CopyModelIn(record, est->model);
  status = PerformEmIteration(est);
  // Copied back for every status, including converged and errors. PerformEmIteration stores
  // re-estimated values only after they prove finite, so the status tells whether this iteration's
  // estimates were accepted.
  CopyModelOut(est->model, record);
  record->logLikelihood = est->markov->logLikelihood;
  return status;
}

HmmStatus ResetHmmEstimator(HmmRunRecord* record) {
  HmmEstimator* est = record->estimator;
  if (!est || !est->workspace) return kHmmSingular;
  HmmWorkspace* ws = est->workspace;
  // Reloads from the estimator's model, not from the record, which is why PrepareHmmSegments has
  // to copy the new model in first. A failure is returned only after everything below has been
  // cleared.
  const HmmStatus status = LoadMarkovParameters(est->markov, est->model, est->samplingInterval);
  const std::int64_t M = ws->metaStateCount;
  const std::int32_t p = ws->window - 1;
  // Runs over the capacity instead of the current segment count, so entries left by a larger
  // earlier group are cleared too.
  for (std::int32_t s = 0; s < ws->capacitySegments; ++s) {
    // Equal end weights favour no meta-state: since the scaled forward variables sum to 1, the
    // last sample's posterior then equals its forward variables.
    for (std::int64_t m = 0; m < M; ++m) ws->passStates[s].endBackward[m] = 1.0;
    std::memset(ws->passStates[s].firstPosterior, 0, sizeof(double) * est->stateCount);
  }
  std::memset(ws->weightSum, 0, sizeof(double) * M);
  std::memset(ws->errorSum, 0, sizeof(double) * M);
  std::memset(ws->squareSum, 0, sizeof(double) * M);
  // These totals are full p by p squares per meta-state, unlike the packed triangles of a single
  // pass: for p = 3, 9 values against 6.
  std::memset(ws->lagProducts, 0, sizeof(double) * M * p * p);
  std::memset(ws->lagCross, 0, sizeof(double) * M * p);
  std::memset(ws->levelCorrection, 0, sizeof(double) * M);
  // PerformEmIteration appends only while the trace has room, so the new group has to start from
  // an empty one.
  ws->likelihoodTraceCount = 0;
  return status;
}

// Works from the record's current array and count, so it must run before the record is refilled.
// Nulling the pointers keeps a later preparation from freeing them twice. Samples and output
// sequences are left alone.
void FreeHmmSegmentBuffers(HmmRunRecord* record) {
  if (!record->segments) return;
  for (std::int32_t s = 0; s < record->segmentCount; ++s) {
    SelectedSegment* seg = &record->segments[s];
    FreeGlobalMemory(seg->baselineNodes);
    FreeGlobalMemory(seg->hatWeights);
    seg->baselineNodes = nullptr;
    seg->hatWeights = nullptr;
  }
}

void FreeHmmEstimator(HmmRunRecord* record, std::int32_t mode) {
  (void)mode;
  FreeEstimatorBlocks(record->estimator);
  // Cleared so that PrepareHmmEstimator accepts this record again.
  record->estimator = nullptr;
  FreeHmmSegmentBuffers(record);
}

// Builds a temporary estimator that is never attached to the record, so one already prepared there
// is not disturbed. The model is not copied back.
HmmStatus SimulateHmmData(HmmRunRecord* record, FileHandle dataFile, FileHandle stepFile) {
  HmmStatus status = CheckRecordModel(record, 0);
  if (status != kHmmOk) return status;
  const std::int32_t n = record->stateCount;
  auto* est = static_cast<HmmEstimator*>(HmmAllocRecord(sizeof(HmmEstimator)));
  if (!est) return kHmmNoMemory;
  est->model = AllocModel(n);
  est->simulation = static_cast<HmmSimulationSettings*>(HmmAllocRecord(sizeof(HmmSimulationSettings)));
  if (!est->model || !est->simulation) {
    FreeEstimatorBlocks(est);
    return kHmmNoMemory;
  }
  CopyModelIn(record, est->model);
  est->stateCount = n;
  est->arOrder = record->arOrder;
  // Marks a simulation; estimation uses 0.
  est->mode = -1;
  est->samplingInterval = record->simInterval;
  // Sweeps take the place of segments here: only their number and common length are set, with no
  // segment array.
  est->segmentCount = record->simSweepCount;
  est->longestSegmentLength = record->simSampleCount;
  est->simulation->seed = record->simSeed;
  est->simulation->waveAmplitude = record->simWaveAmplitude;
  est->simulation->waveCycles = record->simWaveCycles;
  est->simulation->oversampling = record->simOversampling;
  status = RunHmmSimulation(est, dataFile, stepFile);
  FreeEstimatorBlocks(est);
  return status;
}
