// The segment passes of an iteration: the buffer sets and statistics slots
// they work in, the passes of a group of segments spread over worker threads,
// and the sums added to the iteration's totals in segment order.
//
// Threads. The caller's thread stays the only one that talks to the caller:
// it hands the segments out (in segment order, to whichever worker is free),
// waits for them to finish in segment order, adds each one's statistics to
// the totals and polls the progress callback before it waits for the next.
// Workers never call the callback; when the caller's thread stops (a stop
// from the callback, or a segment that failed) it raises a flag that the
// passes look at between blocks, and joins every worker before it returns.
// The totals are added in the same order whatever the number of threads, so
// the estimates are identical for any number of them.
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "numerics/hmm/hmm_internal.h"

namespace {

// More worker threads than this are never started for one iteration.
constexpr std::int32_t kMaxWorkers = 64;

std::int32_t WantedPasses(const HmmEstimator* est) {
  if (est->segmentCount <= 1) return 1;
  std::int32_t threads = est->workerThreads;
  if (threads <= 0) threads = static_cast<std::int32_t>(std::thread::hardware_concurrency());
  if (threads < 1) threads = 1;
  if (threads > kMaxWorkers) threads = kMaxWorkers;
  return threads < est->segmentCount ? threads : est->segmentCount;
}

void FreePass(HmmPassBuffers* pass) {
  void* arrays[] = {pass->samples,      pass->checkpoints, pass->alphaBlock,   pass->emissionBlock,
                    pass->classFiltered, pass->beta,        pass->betaNext,     pass->emissionNext,
                    pass->tupleSums,    pass->gamma,       pass->stateSums,    pass->groupWeight,
                    pass->nodeDiagonal, pass->nodeUpper,   pass->nodeRight,
                    pass->nodeWork,     pass->filteredHat, pass->blockSums,    pass->nodeLoad};
  for (void* block : arrays) HmmFreeArray(block);
  FreeMatrix(pass->denseNodes);
  std::memset(pass, 0, sizeof *pass);
}

void FreeSums(HmmSegmentSums* sums) {
  void* arrays[] = {sums->weightSum, sums->errorSum,        sums->squareSum, sums->lagProducts,
                    sums->lagCross,  sums->levelCorrection, sums->nodeDelta};
  for (void* block : arrays) HmmFreeArray(block);
  std::memset(sums, 0, sizeof *sums);
}

struct PassSizes {
  std::int64_t length;  // samples of the longest segment
  std::int64_t nodes;   // most nodes of a segment
  std::int64_t hat;     // 2b of the longest block
  bool drift;
};

bool AllocPass(const HmmEstimator* est, const PassSizes& z, HmmPassBuffers* pass) {
  const HmmWorkspace* ws = est->workspace;
  const std::int64_t M = ws->metaStateCount;
  const std::int64_t E = ws->meanClassCount;
  const std::int64_t blocks = (z.length + kHmmBlock - 1) / kHmmBlock;
  pass->checkpoints = HmmAllocDoubles(blocks * M);
  pass->alphaBlock = HmmAllocDoubles(M * kHmmBlock);
  pass->emissionBlock = HmmAllocDoubles(E * kHmmBlock);
  pass->classFiltered = HmmAllocFloats(E);
  pass->beta = HmmAllocDoubles(M);
  pass->betaNext = HmmAllocDoubles(M);
  pass->emissionNext = HmmAllocDoubles(E);
  pass->tupleSums = HmmAllocDoubles(ws->tupleCount);
  pass->gamma = HmmAllocDoubles(M);
  pass->stateSums = HmmAllocDoubles(est->stateCount);
  pass->groupWeight = HmmAllocDoubles(M);
  bool ok = pass->checkpoints && pass->alphaBlock && pass->emissionBlock && pass->classFiltered &&
            pass->beta && pass->betaNext && pass->emissionNext && pass->tupleSums && pass->gamma &&
            pass->stateSums && pass->groupWeight;
  if (ok && z.drift) {
    // Without drift the passes read the segments' samples as they are.
    pass->samples = HmmAllocFloats(z.length);
    pass->nodeDiagonal = HmmAllocDoubles(z.nodes);
    pass->nodeUpper = HmmAllocDoubles(z.nodes);
    pass->nodeRight = HmmAllocDoubles(z.nodes);
    pass->nodeWork = HmmAllocDoubles(2 * z.nodes);
    pass->filteredHat = HmmAllocDoubles(M * z.hat);
    pass->blockSums = HmmAllocDoubles(M * 5);
    pass->nodeLoad = HmmAllocDoubles(M * z.nodes);
    ok = pass->samples && pass->nodeDiagonal && pass->nodeUpper && pass->nodeRight && pass->nodeWork &&
         pass->filteredHat && pass->blockSums && pass->nodeLoad;
    if (ok && z.nodes <= kDenseFallbackNodes) {
      const auto n = static_cast<std::int32_t>(z.nodes);
      pass->denseNodes = AllocMatrix(n, n + 1);
      ok = pass->denseNodes != nullptr;
    }
  }
  if (!ok) FreePass(pass);
  return ok;
}

bool AllocSums(const HmmEstimator* est, const PassSizes& z, HmmSegmentSums* sums) {
  const HmmWorkspace* ws = est->workspace;
  const std::int64_t M = ws->metaStateCount;
  const std::int64_t p = ws->window - 1;
  sums->weightSum = HmmAllocDoubles(M);
  sums->errorSum = HmmAllocDoubles(M);
  sums->squareSum = HmmAllocDoubles(M);
  sums->lagProducts = HmmAllocDoubles(M * p * p);
  sums->lagCross = HmmAllocDoubles(M * p);
  sums->levelCorrection = HmmAllocDoubles(M);
  sums->nodeDelta = HmmAllocDoubles(z.nodes);
  const bool ok = sums->weightSum && sums->errorSum && sums->squareSum && sums->lagProducts &&
                  sums->lagCross && sums->levelCorrection && sums->nodeDelta;
  if (!ok) FreeSums(sums);
  return ok;
}

// One segment's whole pass: its samples with the baseline removed, the
// forward-backward recursion and the node system's solution. Polls as the
// pass does (see RunForwardBackward).
HmmStatus RunSegmentPass(HmmEstimator* est, HmmPassBuffers* pass, HmmSegmentSums* sums, std::int32_t s,
                         const std::atomic<bool>* stop) {
  SelectedSegment* seg = &est->segments[s];
  const bool drift = est->options->baselineDriftOff == 0;
  sums->passDone = 0;
  sums->nodesSolved = 0;
  const float* y = seg->samples;
  if (drift) {
    std::memcpy(pass->samples, seg->samples, sizeof(float) * seg->sampleCount);
    SubtractBaselineDrift(pass->samples, seg);
    y = pass->samples;
  }
  HmmStatus status = PollPass(est, stop);
  if (status == kHmmOk) status = RunForwardBackward(est, pass, sums, s, y, drift, stop);
  if (status != kHmmOk) return status;
  sums->passDone = 1;
  if ((status = PollPass(est, stop)) != kHmmOk) return status;
  if (seg->levelSequence || seg->stateSequence) {
    if ((status = PollPass(est, stop)) != kHmmOk) return status;
  }
  if (drift) status = ReestimateSegmentBaseline(est, pass, sums, seg);
  return status;
}

// All passes on the caller's thread, one after the other.
HmmStatus RunPassesHere(HmmEstimator* est) {
  HmmWorkspace* ws = est->workspace;
  HmmSegmentSums* sums = &ws->segmentSums[0];
  for (std::int32_t s = 0; s < est->segmentCount; ++s) {
    const HmmStatus status = RunSegmentPass(est, &ws->passes[0], sums, s, nullptr);
    if (sums->passDone) AddSegmentSums(est, sums, &est->segments[s]);
    if (status != kHmmOk) return status;
  }
  return kHmmOk;
}

struct Schedule {
  HmmEstimator* est;
  std::mutex mutex;
  std::condition_variable workerWake;  // a segment and a slot may be had, or stop
  std::condition_variable segmentDone;
  std::atomic<bool> stop{false};
  std::int32_t next = 0;  // the next segment to hand out
};

std::int32_t FreeSlot(const HmmWorkspace* ws) {
  for (std::int32_t i = 0; i < ws->sumsCount; ++i)
    if (!ws->segmentSums[i].inUse) return i;
  return -1;
}

void RunWorker(Schedule* sc, HmmPassBuffers* pass) {
  HmmEstimator* est = sc->est;
  HmmWorkspace* ws = est->workspace;
  for (;;) {
    std::int32_t s = 0;
    std::int32_t slot = 0;
    {
      std::unique_lock<std::mutex> lock(sc->mutex);
      sc->workerWake.wait(lock, [&] {
        return sc->stop.load() || sc->next >= est->segmentCount || FreeSlot(ws) >= 0;
      });
      if (sc->stop.load() || sc->next >= est->segmentCount) return;
      slot = FreeSlot(ws);
      ws->segmentSums[slot].inUse = 1;
      s = sc->next++;
    }
    const HmmStatus status = RunSegmentPass(est, pass, &ws->segmentSums[slot], s, &sc->stop);
    {
      std::lock_guard<std::mutex> lock(sc->mutex);
      ws->passStates[s].status = status;
      ws->passStates[s].sums = slot;
      ws->passStates[s].done = 1;
    }
    sc->segmentDone.notify_one();
  }
}

// The passes on `workers` threads; the caller's thread adds them up in order.
HmmStatus RunPassesOnWorkers(HmmEstimator* est, std::int32_t workers) {
  HmmWorkspace* ws = est->workspace;
  for (std::int32_t s = 0; s < est->segmentCount; ++s) ws->passStates[s].done = 0;
  for (std::int32_t i = 0; i < ws->sumsCount; ++i) ws->segmentSums[i].inUse = 0;
  Schedule sc;
  sc.est = est;
  std::thread threads[kMaxWorkers];
  std::int32_t started = 0;
  for (; started < workers; ++started) {
    try {
      threads[started] = std::thread(RunWorker, &sc, &ws->passes[started]);
    } catch (const std::system_error&) {
      break;  // run with the threads that could be had
    }
  }
  if (started == 0) return RunPassesHere(est);

  HmmStatus status = kHmmOk;
  for (std::int32_t s = 0; s < est->segmentCount; ++s) {
    HmmStatus passStatus = kHmmOk;
    HmmSegmentSums* sums = nullptr;
    {
      std::unique_lock<std::mutex> lock(sc.mutex);
      sc.segmentDone.wait(lock, [&] { return ws->passStates[s].done != 0; });
      passStatus = ws->passStates[s].status;
      sums = &ws->segmentSums[ws->passStates[s].sums];
    }
    if (sums->passDone) AddSegmentSums(est, sums, &est->segments[s]);
    {
      std::lock_guard<std::mutex> lock(sc.mutex);
      sums->inUse = 0;
    }
    sc.workerWake.notify_all();
    if (passStatus != kHmmOk) {
      status = passStatus;
      break;
    }
    if ((status = PollEstimatorProgress(est)) != kHmmOk) break;
  }
  {
    std::lock_guard<std::mutex> lock(sc.mutex);
    sc.stop.store(true);
  }
  sc.workerWake.notify_all();
  for (std::int32_t i = 0; i < started; ++i) threads[i].join();
  return status;
}

}  // namespace

HmmStatus EnsurePassCapacity(HmmEstimator* est) {
  HmmWorkspace* ws = est->workspace;
  PassSizes z{1, 1, 0, est->options && est->options->baselineDriftOff == 0};
  for (std::int32_t s = 0; s < est->segmentCount; ++s) {
    const SelectedSegment* seg = &est->segments[s];
    if (seg->sampleCount > z.length) z.length = seg->sampleCount;
    if (seg->nodeCount > z.nodes) z.nodes = seg->nodeCount;
    const std::int64_t hat = 2 * static_cast<std::int64_t>(seg->blockLength);
    if (hat > z.hat) z.hat = hat;
  }
  if (ws->passCount > 0 &&
      (z.length > ws->capacityLength || z.nodes > ws->capacityNodes || z.hat > ws->capacityHat)) {
    FreePassBuffers(ws);
  }
  if (ws->passCount == 0) {
    ws->capacityLength = z.length;
    ws->capacityNodes = z.nodes;
    ws->capacityHat = z.hat;
  }
  z = PassSizes{ws->capacityLength, ws->capacityNodes, ws->capacityHat, z.drift};

  const std::int32_t wanted = WantedPasses(est);
  if (wanted > ws->passCount) {
    auto* passes = static_cast<HmmPassBuffers*>(HmmAllocArray(wanted, sizeof(HmmPassBuffers)));
    const std::int32_t slotCapacity = wanted == 1 ? 1 : 2 * wanted;
    auto* sums = static_cast<HmmSegmentSums*>(HmmAllocArray(slotCapacity, sizeof(HmmSegmentSums)));
    if (!passes || !sums) {
      HmmFreeArray(passes);
      HmmFreeArray(sums);
      return ws->passCount > 0 ? kHmmOk : kHmmNoMemory;
    }
    if (ws->passCount > 0) {
      std::memcpy(passes, ws->passes, sizeof(HmmPassBuffers) * ws->passCount);
      std::memcpy(sums, ws->segmentSums, sizeof(HmmSegmentSums) * ws->sumsCount);
    }
    HmmFreeArray(ws->passes);
    HmmFreeArray(ws->segmentSums);
    ws->passes = passes;
    ws->segmentSums = sums;
    // The first buffer set and slot are needed; more only let passes run at
    // once, so a run goes on with the ones that could be had.
    while (ws->passCount < wanted && AllocPass(est, z, &ws->passes[ws->passCount])) ++ws->passCount;
    const std::int32_t slots = ws->passCount == 1 ? 1 : 2 * ws->passCount;
    while (ws->sumsCount < slots && AllocSums(est, z, &ws->segmentSums[ws->sumsCount])) ++ws->sumsCount;
    if (ws->passCount == 0 || ws->sumsCount == 0) return kHmmNoMemory;
  }
  return kHmmOk;
}

void FreePassBuffers(HmmWorkspace* ws) {
  for (std::int32_t i = 0; i < ws->passCount; ++i) FreePass(&ws->passes[i]);
  for (std::int32_t i = 0; i < ws->sumsCount; ++i) FreeSums(&ws->segmentSums[i]);
  HmmFreeArray(ws->passes);
  HmmFreeArray(ws->segmentSums);
  ws->passes = nullptr;
  ws->segmentSums = nullptr;
  ws->passCount = 0;
  ws->sumsCount = 0;
}

HmmStatus PollPass(HmmEstimator* est, const std::atomic<bool>* stop) {
  if (stop) return stop->load(std::memory_order_relaxed) ? kHmmInterrupted : kHmmOk;
  return PollEstimatorProgress(est);
}

HmmStatus RunSegmentPasses(HmmEstimator* est) {
  const HmmWorkspace* ws = est->workspace;
  const std::int32_t workers = ws->passCount < est->segmentCount ? ws->passCount : est->segmentCount;
  if (workers <= 1 || ws->sumsCount < 1) return RunPassesHere(est);
  return RunPassesOnWorkers(est, workers);
}

void AddSegmentSums(HmmEstimator* est, const HmmSegmentSums* sums, SelectedSegment* seg) {
  HmmWorkspace* ws = est->workspace;
  const std::int64_t M = ws->metaStateCount;
  const std::int64_t G = ws->groupCount;
  const std::int64_t p = ws->window - 1;
  for (std::int64_t m = 0; m < M; ++m) {
    ws->weightSum[m] += sums->weightSum[m];
    ws->errorSum[m] += sums->errorSum[m];
    ws->squareSum[m] += sums->squareSum[m];
  }
  // The pass keeps each group's upper triangle packed, row by row.
  const double* packed = sums->lagProducts;
  for (std::int64_t g = 0; g < G; ++g) {
    double* zz = ws->lagProducts + g * p * p;
    for (std::int64_t i = 0; i < p; ++i)
      for (std::int64_t j = i; j < p; ++j) zz[i * p + j] += *packed++;
  }
  for (std::int64_t i = 0; i < G * p; ++i) ws->lagCross[i] += sums->lagCross[i];
  for (std::int64_t g = 0; g < G; ++g) ws->levelCorrection[g] += sums->levelCorrection[g];
  est->markov->logLikelihood += sums->logLikelihood;
  if (sums->nodesSolved) {
    const std::int64_t n = static_cast<std::int64_t>(seg->blockCount) + 1;
    for (std::int64_t j = 0; j < n; ++j) seg->baselineNodes[j] += sums->nodeDelta[j];
    if (seg->nodeCount > n) seg->baselineNodes[n] += sums->nodeDelta[n - 1];
  }
}
