// The E-step: a scaled forward-backward recursion over the meta-states of one
// segment's samples.
//
// Memory and time are linear in the segment length and the meta-state count:
// - the sums over predecessors (and successors) of a meta-state depend only on
//   the p-tuple it shares with them, so each step sums once per tuple, reading
//   the tuple's lists in order (no scattered writes);
// - the forward variables are kept only at the end of every 64-sample block;
//   the backward pass recomputes one block at a time from there, with the same
//   operations, so it sees exactly the values of the forward pass;
// - the emission densities are computed per emission class for a block at a
//   time, the filters and the standardised residuals in loops over the
//   classes, then one exponential per class and sample;
// - the statistics are accumulated as the backward pass produces each
//   sample's posteriors, so no posterior array is ever stored.
// A pass allocates nothing: everything it writes was made at preparation.
#include <cmath>
#include <cstring>

#include "numerics/hmm/hmm_internal.h"

namespace {

// Emission densities of samples start .. end-1, one row of E values per
// sample. `taps` holds the classes' single-precision filters tap by tap.
void ComputeEmissionBlock(const HmmWorkspace* ws, float* classFiltered, const float* y,
                          std::int64_t start, std::int64_t end, std::int32_t p, double* out) {
  const std::int32_t E = ws->meanClassCount;
  const float* taps = ws->classTaps;
  const double* means = ws->classMeans;
  const double* sigmas = ws->classSigmas;
  const double* inverse = ws->classInvSigmas;
  for (std::int64_t t = start; t < end; ++t) {
    double* row = out + (t - start) * E;
    if (t < p) {
      for (std::int32_t e = 0; e < E; ++e) row[e] = inverse[e];
      continue;
    }
    for (std::int32_t e = 0; e < E; ++e) classFiltered[e] = 0.0f;
    for (std::int32_t k = 0; k <= p; ++k) {
      const float v = y[t - k];
      const float* tap = taps + static_cast<std::int64_t>(k) * E;
      for (std::int32_t e = 0; e < E; ++e) classFiltered[e] += v * tap[e];
    }
    for (std::int32_t e = 0; e < E; ++e) {
      const double z = (classFiltered[e] - means[e]) / sigmas[e];
      row[e] = -(z * z) / 2.0;
    }
  }
  const std::int64_t first = start < p ? (p < end ? p : end) : start;
  for (std::int64_t t = first; t < end; ++t) {
    double* row = out + (t - start) * E;
    for (std::int32_t e = 0; e < E; ++e) row[e] = inverse[e] * std::exp(row[e]);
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

// One forward step from the previous sample's scaled variables: for every
// tuple the sum over the predecessors that end in it, then the run of
// meta-states that continue from it.
double ForwardStep(const HmmWorkspace* ws, const double* previous, const double* b, double* alpha,
                   double* scale) {
  const std::int64_t M = ws->metaStateCount;
  const std::int32_t K = ws->tupleCount;
  const std::int32_t* tailFirst = ws->tailFirst;
  const std::int32_t* headFirst = ws->headFirst;
  const std::int32_t* headList = ws->headList;
  const std::int32_t* cls = ws->meanClass;
  const double* a = ws->stepProbability;
  double c = 0.0;
  for (std::int32_t k = 0; k < K; ++k) {
    double sum = 0.0;
    for (std::int32_t i = headFirst[k]; i < headFirst[k + 1]; ++i) sum += previous[headList[i]];
    for (std::int32_t m = tailFirst[k]; m < tailFirst[k + 1]; ++m) {
      const double v = a[m] * sum * b[cls[m]];
      alpha[m] = v;
      c += v;
    }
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
HmmStatus RunForwardBlock(const HmmEstimator* est, HmmPassBuffers* pass, std::int64_t start,
                          std::int64_t end, const double* previous, double* logLikelihood) {
  const HmmWorkspace* ws = est->workspace;
  const std::int64_t M = ws->metaStateCount;
  const std::int32_t E = ws->meanClassCount;
  double product = 1.0;
  std::int32_t chunk = 0;
  for (std::int64_t t = start; t < end; ++t) {
    double* alpha = pass->alphaBlock + (t - start) * M;
    const double* b = pass->emissionBlock + (t - start) * E;
    double* scale = &pass->scaleBlock[t - start];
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

void FlushBaselineBlock(const HmmWorkspace* ws, HmmPassBuffers* pass, BaselinePass* bp) {
  if (bp->currentBlock < 0) return;
  const std::int64_t k = bp->currentBlock;
  for (std::int32_t g = 0; g < ws->groupCount; ++g) {
    double* sums = pass->blockSums + static_cast<std::int64_t>(g) * 5;
    const double sigma = ws->sigmas[ws->groupFirst[g]];
    const double variance = sigma * sigma;
    pass->nodeDiagonal[k + 1] += sums[0] / variance;
    pass->nodeDiagonal[k] += sums[1] / variance;
    pass->nodeUpper[k] += sums[2] / variance;
    pass->nodeRight[k + 1] += sums[3] / variance;
    pass->nodeRight[k] += sums[4] / variance;
    for (int i = 0; i < 5; ++i) sums[i] = 0.0;
  }
  bp->currentBlock = -1;
}

// Clears the statistics a pass adds to.
void ClearSegmentSums(const HmmWorkspace* ws, HmmSegmentSums* sums) {
  const std::int64_t M = ws->metaStateCount;
  const std::int64_t G = ws->groupCount;
  const std::int64_t p = ws->window - 1;
  std::memset(sums->weightSum, 0, sizeof(double) * M);
  std::memset(sums->errorSum, 0, sizeof(double) * M);
  std::memset(sums->squareSum, 0, sizeof(double) * M);
  std::memset(sums->lagProducts, 0, sizeof(double) * G * (p * (p + 1) / 2));
  std::memset(sums->lagCross, 0, sizeof(double) * G * p);
  std::memset(sums->levelCorrection, 0, sizeof(double) * G);
  sums->logLikelihood = 0.0;
  sums->nodesSolved = 0;
}

}  // namespace

HmmStatus RunForwardBackward(HmmEstimator* est, HmmPassBuffers* pass, HmmSegmentSums* out,
                             std::int32_t segmentIndex, const float* y, bool drift,
                             const std::atomic<bool>* stop) {
  const HmmWorkspace* ws = est->workspace;
  const HmmMarkovParameters* mk = est->markov;
  SelectedSegment* seg = &est->segments[segmentIndex];
  HmmSegmentPassState* state = &ws->passStates[segmentIndex];
  const std::int64_t T = seg->sampleCount;
  const std::int64_t M = ws->metaStateCount;
  const std::int32_t E = ws->meanClassCount;
  const std::int32_t K = ws->tupleCount;
  const std::int32_t P = ws->window;
  const std::int32_t p = P - 1;
  const std::int32_t N = mk->stateCount;
  const std::int32_t G = ws->groupCount;
  const std::int64_t blocks = (T + kHmmBlock - 1) / kHmmBlock;
  HmmStatus status = kHmmOk;
  ClearSegmentSums(ws, out);

  // ---- forward pass: log-likelihood and checkpoints.
  double logLikelihood = 0.0;
  for (std::int64_t blk = 0; blk < blocks; ++blk) {
    if ((status = PollPass(est, stop)) != kHmmOk) return status;
    const std::int64_t start = blk * kHmmBlock;
    const std::int64_t end = start + kHmmBlock < T ? start + kHmmBlock : T;
    ComputeEmissionBlock(ws, pass->classFiltered, y, start, end, p, pass->emissionBlock);
    const double* previous = blk > 0 ? pass->checkpoints + (blk - 1) * M : nullptr;
    if ((status = RunForwardBlock(est, pass, start, end, previous, &logLikelihood)) != kHmmOk) return status;
    std::memcpy(pass->checkpoints + blk * M, pass->alphaBlock + (end - 1 - start) * M, sizeof(double) * M);
  }

  // ---- baseline system of this segment.
  BaselinePass bp;
  if (drift && seg->blockCount >= 1 && seg->blockLength >= 1 && seg->hatWeights &&
      2 * static_cast<std::int64_t>(seg->blockLength) <= ws->capacityHat &&
      seg->blockCount + 1 <= ws->capacityNodes) {
    bp.active = true;
    bp.blockLength = seg->blockLength;
    bp.blockCount = seg->blockCount;
    bp.fitted = static_cast<std::int64_t>(seg->blockCount) * seg->blockLength;
    const std::int64_t nodes = static_cast<std::int64_t>(seg->blockCount) + 1;
    const std::int64_t b2 = 2 * bp.blockLength;
    std::memset(pass->blockSums, 0, sizeof(double) * G * 5);
    std::memset(pass->nodeLoad, 0, sizeof(double) * G * nodes);
    std::memset(pass->nodeDiagonal, 0, sizeof(double) * nodes);
    std::memset(pass->nodeUpper, 0, sizeof(double) * nodes);
    std::memset(pass->nodeRight, 0, sizeof(double) * nodes);
    for (std::int32_t g = 0; g < G; ++g) {
      const double* x = ws->filters + static_cast<std::int64_t>(ws->groupFirst[g]) * P;
      double* h = pass->filteredHat + g * b2;
      for (std::int64_t i = 0; i < b2; ++i) {
        double s = 0.0;
        for (std::int32_t k = 0; k <= p && k <= i; ++k) s += x[k] * seg->hatWeights[i - k];
        h[i] = s;
      }
    }
  }

  // ---- backward pass fused with accumulation.
  double* beta = pass->beta;
  double* betaNext = pass->betaNext;
  double* gamma = pass->gamma;
  double* stateSums = pass->stateSums;
  double* groupWeight = pass->groupWeight;
  double* tupleSums = pass->tupleSums;
  double scaleNext = 0.0;
  const std::int32_t* memberFirst = ws->groupMemberFirst;
  const std::int32_t* members = ws->groupMembers;
  const std::int32_t* stateFirst = ws->stateMemberFirst;
  const std::int32_t* stateMembers = ws->stateMembers;
  const std::int32_t* cls = ws->meanClass;
  const std::int32_t* tailFirst = ws->tailFirst;
  const std::int32_t* head = ws->headTuple;
  const double* a = ws->stepProbability;
  double* weightSum = out->weightSum;
  double* errorSum = out->errorSum;
  double* squareSum = out->squareSum;
  // A segment's lag products are kept as packed upper triangles.
  const std::int32_t triangle = p * (p + 1) / 2;
  double window[kHmmMaxArOrder + 1];
  double lagged[kHmmMaxArOrder];
  for (std::int64_t blk = blocks - 1; blk >= 0; --blk) {
    if ((status = PollPass(est, stop)) != kHmmOk) return status;
    const std::int64_t start = blk * kHmmBlock;
    const std::int64_t end = start + kHmmBlock < T ? start + kHmmBlock : T;
    ComputeEmissionBlock(ws, pass->classFiltered, y, start, end, p, pass->emissionBlock);
    const double* previous = blk > 0 ? pass->checkpoints + (blk - 1) * M : nullptr;
    RunForwardBlock(est, pass, start, end, previous, nullptr);
    for (std::int64_t t = end - 1; t >= start; --t) {
      const double* alpha = pass->alphaBlock + (t - start) * M;
      if (t == T - 1) {
        double dot = 0.0;
        for (std::int64_t m = 0; m < M; ++m) dot += state->endBackward[m] * alpha[m];
        for (std::int64_t m = 0; m < M; ++m) {
          beta[m] = dot > kHmmZero ? state->endBackward[m] / dot : 0.0;
          gamma[m] = alpha[m] * beta[m];
        }
      } else {
        // The next sample's emissions and scale: inside this block, or kept
        // from the block processed before.
        const bool inside = t + 1 < end;
        const double* bNext = inside ? pass->emissionBlock + (t + 1 - start) * E : pass->emissionNext;
        const double sNext = inside ? pass->scaleBlock[t + 1 - start] : scaleNext;
        // The successors of m are the run of meta-states whose tail is m's head.
        for (std::int32_t k = 0; k < K; ++k) {
          double sum = 0.0;
          for (std::int32_t q = tailFirst[k]; q < tailFirst[k + 1]; ++q) sum += a[q] * betaNext[q] * bNext[cls[q]];
          tupleSums[k] = sum;
        }
        for (std::int64_t m = 0; m < M; ++m) {
          const double s = head[m] >= 0 ? tupleSums[head[m]] : 0.0;
          beta[m] = s * sNext;
          gamma[m] = alpha[m] * s * sNext;
        }
      }

      // Most probable state, first-sample posterior.
      for (std::int32_t i = 0; i < N; ++i) {
        double sum = 0.0;
        for (std::int32_t j = stateFirst[i]; j < stateFirst[i + 1]; ++j) sum += gamma[stateMembers[j]];
        stateSums[i] = sum;
      }
      if (seg->stateSequence || seg->levelSequence) {
        std::int32_t best = 0;
        for (std::int32_t i = 1; i < N; ++i)
          if (stateSums[i] > stateSums[best]) best = i;
        if (seg->stateSequence) seg->stateSequence[t] = best;
        if (seg->levelSequence) seg->levelSequence[t] = static_cast<float>(mk->levels[best]);
      }
      if (t == 0) std::memcpy(state->firstPosterior, stateSums, sizeof(double) * N);
      if (ws->posteriorObserver)
        ws->posteriorObserver(ws->posteriorObserverArgument, segmentIndex, static_cast<std::int32_t>(t),
                              gamma, static_cast<std::int32_t>(M));

      // Statistics of samples with a full window.
      if (t >= p) {
        for (std::int32_t k = 0; k <= p; ++k) window[k] = y[t - k];
        // Members of a group share the filtered sample and its residual.
        for (std::int32_t g = 0; g < G; ++g) {
          const std::int64_t rep = ws->groupFirst[g];
          const double* x = ws->filters + rep * P;
          double e = 0.0;
          for (std::int32_t k = 0; k <= p; ++k) e += x[k] * window[k];
          const double d = e - ws->filteredMeans[rep];
          const double d2 = d * d;
          double total = 0.0;
          for (std::int32_t j = memberFirst[g]; j < memberFirst[g + 1]; ++j) {
            const std::int32_t m = members[j];
            const double w = gamma[m];
            weightSum[m] += w;
            errorSum[m] += w * e;
            squareSum[m] += w * d2;
            total += w;
          }
          groupWeight[g] = total;
        }
        const bool baseline = bp.active && t < bp.fitted;
        const bool remainder = bp.active && t >= bp.fitted;
        std::int64_t s = 0;
        if (baseline) {
          const std::int64_t k = t / bp.blockLength;
          if (k != bp.currentBlock) {
            FlushBaselineBlock(ws, pass, &bp);
            bp.currentBlock = k;
          }
          s = t - k * bp.blockLength;
        }
        for (std::int32_t g = 0; g < G; ++g) {
          const double w = groupWeight[g];
          if (w == 0.0) continue;
          const std::int64_t rep = ws->groupFirst[g];
          const double* v = ws->meanRows + rep * P;
          for (std::int32_t i = 0; i < p; ++i) lagged[i] = window[i + 1] - v[i + 1];
          double* zz = out->lagProducts + static_cast<std::int64_t>(g) * triangle;
          for (std::int32_t i = 0, at = 0; i < p; ++i) {
            const double li = lagged[i];
            for (std::int32_t j = i; j < p; ++j, ++at) zz[at] += w * (li * lagged[j]);
          }
          const double f = static_cast<float>(w * (window[0] - v[0]));
          double* zr = out->lagCross + static_cast<std::int64_t>(g) * p;
          for (std::int32_t i = 0; i < p; ++i) zr[i] = f * lagged[i] + zr[i];
          if (baseline) {
            const double* x = ws->filters + rep * P;
            float filtered = 0.0f;
            for (std::int32_t k = 0; k <= p; ++k) filtered += y[t - k] * static_cast<float>(x[k]);
            const float error = static_cast<float>(filtered - ws->filteredMeans[rep]);
            const double ew = error * static_cast<float>(w);
            const double* h = pass->filteredHat + static_cast<std::int64_t>(g) * 2 * bp.blockLength;
            const double hs = h[s];
            const double hb = h[bp.blockLength + s];
            double* sums = pass->blockSums + static_cast<std::int64_t>(g) * 5;
            sums[0] += w * (hs * hs);
            sums[1] += w * (hb * hb);
            sums[2] += w * (hb * hs);
            sums[3] += ew * hs;
            sums[4] += ew * hb;
            double* load = pass->nodeLoad + static_cast<std::int64_t>(g) * (bp.blockCount + 1);
            const std::int64_t k = bp.currentBlock;
            load[k] += w * hb;
            load[k + 1] += w * hs;
          } else if (remainder) {
            // The remainder follows the last fitted node as a whole.
            const double* x = ws->filters + rep * P;
            double gain = 0.0;
            for (std::int32_t k = 0; k <= p; ++k) gain += x[k];
            pass->nodeLoad[static_cast<std::int64_t>(g) * (bp.blockCount + 1) + bp.blockCount] += w * gain;
          }
        }
      }
      double* swap = beta;
      beta = betaNext;
      betaNext = swap;
    }
    std::memcpy(pass->emissionNext, pass->emissionBlock, sizeof(double) * E);
    scaleNext = pass->scaleBlock[0];
  }
  if (bp.active) FlushBaselineBlock(ws, pass, &bp);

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
  out->logLikelihood = logLikelihood;
  return kHmmOk;
}

HmmStatus PerformEmIteration(HmmEstimator* est) {
  HmmWorkspace* ws = est->workspace;
  HmmMarkovParameters* mk = est->markov;
  const bool drift = est->options->baselineDriftOff == 0;
  HmmStatus status = PrepareEmIteration(est);
  if (status == kHmmOk) status = PollEstimatorProgress(est);
  if (status == kHmmOk) status = RunSegmentPasses(est);
  if (status == kHmmOk && ws->likelihoodTraceCount < kHmmLikelihoodTraceLength)
    ws->likelihoodTrace[ws->likelihoodTraceCount++] = mk->logLikelihood;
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
