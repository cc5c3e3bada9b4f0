// The E-step: a scaled forward-backward recursion over the meta-states of one
// segment at a time, and the EM iteration that drives it.
//
// Memory and time are linear in the segment length and the meta-state count:
// - the sums over predecessors (and successors) of a meta-state depend only on
//   the p-tuple it shares with them, so each step sums once per tuple;
// - the forward variables are kept only at the start of every 64-sample
//   block; the backward pass recomputes one block at a time from there, with
//   the same operations, so it sees exactly the values of the forward pass;
// - the statistics are accumulated as the backward pass produces each
//   sample's posteriors, so no posterior array is ever stored.
#include <cmath>
#include <cstring>

#include "numerics/hmm/hmm_internal.h"

namespace {

// Emission densities of samples start .. end-1, one row of E values per sample.
void ComputeEmissionBlock(const HmmWorkspace* ws, const float* y, std::int64_t start,
                          std::int64_t end, std::int32_t p, double* out) {
  const std::int32_t E = ws->meanClassCount;
  const std::int32_t P = ws->window;
  for (std::int64_t t = start; t < end; ++t) {
    double* row = out + (t - start) * E;
    if (t < p) {
      for (std::int32_t e = 0; e < E; ++e) row[e] = ws->classInvSigmas[e];
      continue;
    }
    for (std::int32_t e = 0; e < E; ++e) {
      const float* x = ws->classFilters + static_cast<std::int64_t>(e) * P;
      float filtered = 0.0f;
      for (std::int32_t k = 0; k <= p; ++k) filtered += y[t - k] * x[k];
      const double z = (filtered - ws->classMeans[e]) / ws->classSigmas[e];
      row[e] = ws->classInvSigmas[e] * std::exp(-(z * z) / 2.0);
    }
  }
}

// Scaled forward variables of the first sample. Returns the scale sum.
double ForwardFirst(const HmmWorkspace* ws, const HmmMarkovParameters* mk, const double* b,
                    double* alpha, double* scale) {
  const std::int64_t M = ws->metaStateCount;
  const std::int32_t P = ws->window;
  double c = 0.0;
  for (std::int64_t m = 0; m < M; ++m) {
    const std::int32_t current = ws->metaStates[m * P];
    const double v = mk->initialProbabilities[current] * b[ws->meanClass[m]] /
                     ws->currentStateCount[current];
    alpha[m] = v;
    c += v;
  }
  const double s = c > kHmmZero ? 1.0 / c : 0.0;
  for (std::int64_t m = 0; m < M; ++m) alpha[m] *= s;
  *scale = s;
  return c;
}

// One forward step from the previous sample's scaled variables.
double ForwardStep(HmmWorkspace* ws, const double* previous, const double* b, double* alpha,
                   double* scale) {
  const std::int64_t M = ws->metaStateCount;
  double* sums = ws->tupleSums;
  std::memset(sums, 0, sizeof(double) * ws->tupleCount);
  const std::int32_t* head = ws->headTuple;
  for (std::int64_t q = 0; q < M; ++q) {
    if (head[q] >= 0) sums[head[q]] += previous[q];
  }
  const std::int32_t* tail = ws->tailTuple;
  const std::int32_t* cls = ws->meanClass;
  const double* a = ws->stepProbability;
  double c = 0.0;
  for (std::int64_t m = 0; m < M; ++m) {
    const double v = a[m] * sums[tail[m]] * b[cls[m]];
    alpha[m] = v;
    c += v;
  }
  const double s = c > kHmmZero ? 1.0 / c : 0.0;
  for (std::int64_t m = 0; m < M; ++m) alpha[m] *= s;
  *scale = s;
  return c;
}

// Forward variables of samples start .. end-1 into alphaBlock, from the
// variables of sample start-1 (ignored for the first block). With a
// log-likelihood to accumulate, the scale sums are multiplied in chunks of at
// most 10 samples; a chunk whose product is not positive ends the pass.
HmmStatus RunForwardBlock(HmmEstimator* est, std::int64_t start, std::int64_t end,
                          const double* previous, double* logLikelihood) {
  HmmWorkspace* ws = est->workspace;
  const std::int64_t M = ws->metaStateCount;
  const std::int32_t E = ws->meanClassCount;
  double product = 1.0;
  std::int32_t chunk = 0;
  for (std::int64_t t = start; t < end; ++t) {
    double* alpha = ws->alphaBlock + (t - start) * M;
    const double* b = ws->emissionBlock + (t - start) * E;
    double* scale = &ws->scaleBlock[t - start];
    if (t == 0) {
      const double c = ForwardFirst(ws, est->markov, b, alpha, scale);
      if (logLikelihood && c > kHmmZero) *logLikelihood += std::log(c);
      continue;
    }
    const double* prev = t == start ? previous : alpha - M;
    const double c = ForwardStep(ws, prev, b, alpha, scale);
    if (!logLikelihood) continue;
    product *= c;
    ++chunk;
    if (chunk == kHmmChunk || t == end - 1) {
      if (!(product > 0.0)) {
        *logLikelihood += -50000.0;
        return kHmmLikelihoodVanished;
      }
      *logLikelihood += std::log(product);
      product = 1.0;
      chunk = 0;
    }
  }
  return kHmmOk;
}

struct BaselinePass {
  bool active = false;
  std::int64_t blockLength = 0;
  std::int64_t blockCount = 0;
  std::int64_t fitted = 0;        // L = blockCount * blockLength samples
  std::int64_t currentBlock = -1;
};

void FlushBaselineBlock(HmmWorkspace* ws, BaselinePass* bp) {
  if (bp->currentBlock < 0) return;
  const std::int64_t k = bp->currentBlock;
  for (std::int32_t g = 0; g < ws->groupCount; ++g) {
    double* sums = ws->blockSums + static_cast<std::int64_t>(g) * 5;
    const double sigma = ws->sigmas[ws->groupFirst[g]];
    const double variance = sigma * sigma;
    ws->nodeDiagonal[k + 1] += sums[0] / variance;
    ws->nodeDiagonal[k] += sums[1] / variance;
    ws->nodeUpper[k] += sums[2] / variance;
    ws->nodeRight[k + 1] += sums[3] / variance;
    ws->nodeRight[k] += sums[4] / variance;
    for (int i = 0; i < 5; ++i) sums[i] = 0.0;
  }
  bp->currentBlock = -1;
}

}  // namespace

HmmStatus RunForwardBackward(HmmEstimator* est, std::int32_t segmentIndex, bool drift) {
  HmmWorkspace* ws = est->workspace;
  HmmMarkovParameters* mk = est->markov;
  SelectedSegment* seg = &est->segments[segmentIndex];
  HmmSegmentPassState* pass = &ws->passStates[segmentIndex];
  const std::int64_t T = seg->sampleCount;
  const float* y = ws->sampleBuffer;
  const std::int64_t M = ws->metaStateCount;
  const std::int32_t E = ws->meanClassCount;
  const std::int32_t P = ws->window;
  const std::int32_t p = P - 1;
  const std::int32_t N = mk->stateCount;
  const std::int32_t G = ws->groupCount;
  const std::int64_t blocks = (T + kHmmBlock - 1) / kHmmBlock;
  HmmStatus status = kHmmOk;

  // ---- forward pass: log-likelihood and checkpoints.
  double logLikelihood = 0.0;
  for (std::int64_t blk = 0; blk < blocks; ++blk) {
    if ((status = PollEstimatorProgress(est)) != kHmmOk) return status;
    const std::int64_t start = blk * kHmmBlock;
    const std::int64_t end = start + kHmmBlock < T ? start + kHmmBlock : T;
    ComputeEmissionBlock(ws, y, start, end, p, ws->emissionBlock);
    const double* previous = blk > 0 ? ws->checkpoints + (blk - 1) * M : nullptr;
    if ((status = RunForwardBlock(est, start, end, previous, &logLikelihood)) != kHmmOk) return status;
    std::memcpy(ws->checkpoints + blk * M, ws->alphaBlock + (end - 1 - start) * M, sizeof(double) * M);
  }

  // ---- baseline system of this segment.
  BaselinePass bp;
  if (drift && seg->blockCount >= 1 && seg->blockLength >= 1 && seg->hatWeights) {
    bp.active = true;
    bp.blockLength = seg->blockLength;
    bp.blockCount = seg->blockCount;
    bp.fitted = static_cast<std::int64_t>(seg->blockCount) * seg->blockLength;
    const std::int64_t nodes = static_cast<std::int64_t>(seg->blockCount) + 1;
    const std::int64_t b2 = 2 * bp.blockLength;
    HmmFreeArray(ws->filteredHat);
    HmmFreeArray(ws->blockSums);
    HmmFreeArray(ws->nodeLoad);
    ws->filteredHat = HmmAllocDoubles(G * b2);
    ws->blockSums = HmmAllocDoubles(G * 5);
    ws->nodeLoad = HmmAllocDoubles(G * nodes);
    if (!ws->filteredHat || !ws->blockSums || !ws->nodeLoad) return kHmmNoMemory;
    std::memset(ws->nodeDiagonal, 0, sizeof(double) * nodes);
    std::memset(ws->nodeUpper, 0, sizeof(double) * nodes);
    std::memset(ws->nodeRight, 0, sizeof(double) * nodes);
    for (std::int32_t g = 0; g < G; ++g) {
      const double* x = ws->filters + static_cast<std::int64_t>(ws->groupFirst[g]) * P;
      double* h = ws->filteredHat + g * b2;
      for (std::int64_t i = 0; i < b2; ++i) {
        double s = 0.0;
        for (std::int32_t k = 0; k <= p && k <= i; ++k) s += x[k] * seg->hatWeights[i - k];
        h[i] = s;
      }
    }
  }

  // ---- backward pass fused with accumulation.
  double* beta = ws->beta;
  double* betaNext = ws->betaNext;
  double* gamma = ws->gamma;
  double scaleNext = 0.0;
  const std::int32_t* group = ws->group;
  double* groupE = ws->groupError;  // per group: filtered sample, squared error
  double window[kHmmMaxArOrder + 1];
  double lagged[kHmmMaxArOrder];
  for (std::int64_t blk = blocks - 1; blk >= 0; --blk) {
    if ((status = PollEstimatorProgress(est)) != kHmmOk) return status;
    const std::int64_t start = blk * kHmmBlock;
    const std::int64_t end = start + kHmmBlock < T ? start + kHmmBlock : T;
    ComputeEmissionBlock(ws, y, start, end, p, ws->emissionBlock);
    const double* previous = blk > 0 ? ws->checkpoints + (blk - 1) * M : nullptr;
    RunForwardBlock(est, start, end, previous, nullptr);
    for (std::int64_t t = end - 1; t >= start; --t) {
      const double* alpha = ws->alphaBlock + (t - start) * M;
      if (t == T - 1) {
        double dot = 0.0;
        for (std::int64_t m = 0; m < M; ++m) dot += pass->endBackward[m] * alpha[m];
        for (std::int64_t m = 0; m < M; ++m) {
          beta[m] = dot > kHmmZero ? pass->endBackward[m] / dot : 0.0;
          gamma[m] = alpha[m] * beta[m];
        }
      } else {
        // The next sample's emissions and scale: inside this block, or kept
        // from the block processed before.
        const bool inside = t + 1 < end;
        const double* bNext = inside ? ws->emissionBlock + (t + 1 - start) * E : ws->emissionNext;
        const double sNext = inside ? ws->scaleBlock[t + 1 - start] : scaleNext;
        double* sums = ws->tupleSums;
        std::memset(sums, 0, sizeof(double) * ws->tupleCount);
        const double* a = ws->stepProbability;
        const std::int32_t* cls = ws->meanClass;
        const std::int32_t* tail = ws->tailTuple;
        for (std::int64_t q = 0; q < M; ++q) sums[tail[q]] += a[q] * betaNext[q] * bNext[cls[q]];
        const std::int32_t* head = ws->headTuple;
        for (std::int64_t m = 0; m < M; ++m) {
          const double s = head[m] >= 0 ? sums[head[m]] : 0.0;
          beta[m] = s * sNext;
          gamma[m] = alpha[m] * s * sNext;
        }
      }

      // Most probable state, first-sample posterior.
      std::memset(ws->stateSums, 0, sizeof(double) * N);
      for (std::int64_t m = 0; m < M; ++m) ws->stateSums[ws->metaStates[m * P]] += gamma[m];
      if (seg->stateSequence || seg->levelSequence) {
        std::int32_t best = 0;
        for (std::int32_t i = 1; i < N; ++i)
          if (ws->stateSums[i] > ws->stateSums[best]) best = i;
        if (seg->stateSequence) seg->stateSequence[t] = best;
        if (seg->levelSequence) seg->levelSequence[t] = static_cast<float>(mk->levels[best]);
      }
      if (t == 0) std::memcpy(pass->firstPosterior, ws->stateSums, sizeof(double) * N);
      if (ws->posteriorObserver)
        ws->posteriorObserver(ws->posteriorObserverArgument, segmentIndex, static_cast<std::int32_t>(t),
                              gamma, static_cast<std::int32_t>(M));

      // Statistics of samples with a full window.
      if (t >= p) {
        for (std::int32_t k = 0; k <= p; ++k) window[k] = y[t - k];
        for (std::int32_t g = 0; g < G; ++g) {
          const std::int64_t rep = ws->groupFirst[g];
          const double* x = ws->filters + rep * P;
          double e = 0.0;
          for (std::int32_t k = 0; k <= p; ++k) e += x[k] * window[k];
          const double d = e - ws->filteredMeans[rep];
          groupE[2 * g] = e;
          groupE[2 * g + 1] = d * d;
          ws->groupWeight[g] = 0.0;
        }
        double* weightSum = ws->weightSum;
        double* errorSum = ws->errorSum;
        double* squareSum = ws->squareSum;
        for (std::int64_t m = 0; m < M; ++m) {
          const std::int32_t g = group[m];
          const double w = gamma[m];
          weightSum[m] += w;
          errorSum[m] += w * groupE[2 * g];
          squareSum[m] += w * groupE[2 * g + 1];
          ws->groupWeight[g] += w;
        }
        const bool baseline = bp.active && t < bp.fitted;
        const bool remainder = bp.active && t >= bp.fitted;
        std::int64_t s = 0;
        if (baseline) {
          const std::int64_t k = t / bp.blockLength;
          if (k != bp.currentBlock) {
            FlushBaselineBlock(ws, &bp);
            bp.currentBlock = k;
          }
          s = t - k * bp.blockLength;
        }
        for (std::int32_t g = 0; g < G; ++g) {
          const double w = ws->groupWeight[g];
          if (w == 0.0) continue;
          const std::int64_t rep = ws->groupFirst[g];
          const double* v = ws->meanRows + rep * P;
          for (std::int32_t i = 0; i < p; ++i) lagged[i] = window[i + 1] - v[i + 1];
          double* zz = ws->lagProducts + static_cast<std::int64_t>(g) * p * p;
          for (std::int32_t i = 0; i < p; ++i)
            for (std::int32_t j = i; j < p; ++j) zz[i * p + j] += w * (lagged[i] * lagged[j]);
          const double f = static_cast<float>(w * (window[0] - v[0]));
          double* zr = ws->lagCross + static_cast<std::int64_t>(g) * p;
          for (std::int32_t i = 0; i < p; ++i) zr[i] = f * lagged[i] + zr[i];
          if (baseline) {
            const double* x = ws->filters + rep * P;
            float filtered = 0.0f;
            for (std::int32_t k = 0; k <= p; ++k) filtered += y[t - k] * static_cast<float>(x[k]);
            const float error = static_cast<float>(filtered - ws->filteredMeans[rep]);
            const double ew = error * static_cast<float>(w);
            const double* h = ws->filteredHat + static_cast<std::int64_t>(g) * 2 * bp.blockLength;
            const double hs = h[s];
            const double hb = h[bp.blockLength + s];
            double* sums = ws->blockSums + static_cast<std::int64_t>(g) * 5;
            sums[0] += w * (hs * hs);
            sums[1] += w * (hb * hb);
            sums[2] += w * (hb * hs);
            sums[3] += ew * hs;
            sums[4] += ew * hb;
            double* load = ws->nodeLoad + static_cast<std::int64_t>(g) * (bp.blockCount + 1);
            const std::int64_t k = bp.currentBlock;
            load[k] += w * hb;
            load[k + 1] += w * hs;
          } else if (remainder) {
            // The remainder follows the last fitted node as a whole.
            const double* x = ws->filters + rep * P;
            double gain = 0.0;
            for (std::int32_t k = 0; k <= p; ++k) gain += x[k];
            ws->nodeLoad[static_cast<std::int64_t>(g) * (bp.blockCount + 1) + bp.blockCount] += w * gain;
          }
        }
      }
      double* swap = beta;
      beta = betaNext;
      betaNext = swap;
    }
    std::memcpy(ws->emissionNext, ws->emissionBlock, sizeof(double) * E);
    scaleNext = ws->scaleBlock[0];
  }
  if (bp.active) FlushBaselineBlock(ws, &bp);

  // In continuous time the kernel delays the data by one sample.
  if (est->continuousTime != 0 && T > 1) {
    if (seg->stateSequence) {
      std::memmove(seg->stateSequence + 1, seg->stateSequence, sizeof(std::int32_t) * (T - 1));
      seg->stateSequence[0] = seg->stateSequence[1];
    }
    if (seg->levelSequence) {
      std::memmove(seg->levelSequence + 1, seg->levelSequence, sizeof(float) * (T - 1));
      seg->levelSequence[0] = seg->levelSequence[1];
    }
  }
  mk->logLikelihood += logLikelihood;
  return kHmmOk;
}

HmmStatus PerformEmIteration(HmmEstimator* est) {
  HmmWorkspace* ws = est->workspace;
  HmmMarkovParameters* mk = est->markov;
  const bool drift = est->options->baselineDriftOff == 0;
  HmmStatus status = PrepareEmIteration(est);
  if (status == kHmmOk) status = PollEstimatorProgress(est);
  for (std::int32_t s = 0; s < est->segmentCount && status == kHmmOk; ++s) {
    SelectedSegment* seg = &est->segments[s];
    std::memcpy(ws->sampleBuffer, seg->samples, sizeof(float) * seg->sampleCount);
    if (drift) SubtractBaselineDrift(ws->sampleBuffer, seg);
    if ((status = PollEstimatorProgress(est)) != kHmmOk) break;
    if ((status = RunForwardBackward(est, s, drift)) != kHmmOk) break;
    if ((status = PollEstimatorProgress(est)) != kHmmOk) break;
    if (seg->levelSequence || seg->stateSequence) {
      if ((status = PollEstimatorProgress(est)) != kHmmOk) break;
    }
    if (drift) status = ReestimateSegmentBaseline(est, seg);
  }
  if (status == kHmmOk) {
    const int error = WriteHmmIterationLog(est->logFile, mk, est->model->rates, ws->iteration);
    if (error != 0) status = error;
  }
  if (status == kHmmOk) {
    status = PollEstimatorProgress(est);
    if (status == kHmmOk) status = ReestimateHmmParameters(est);
    if (drift) RecenterLevelsOnClosedState(est);
  }
  if (status == kHmmOk) status = PollEstimatorProgress(est);
  if (status == kHmmOk) {
    // Nothing undefined may reach the model: an estimate that is not a
    // number ends the iteration as a numerical failure.
    if (!MarkovParametersFinite(mk)) status = kHmmSingular;
    else status = StoreMarkovParameters(mk, est->model, est->samplingInterval);
  }
  std::int32_t converged = 0;
  if (status == kHmmOk) converged = TestHmmConvergence(est);
  if (status == kHmmOk && !converged) {
    ++ws->iteration;
    return kHmmOk;
  }
  ws->iteration = 0;
  return status == kHmmOk ? kHmmConverged : status;
}
