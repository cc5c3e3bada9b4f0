// Piecewise-linear baseline drift: block geometry, the baseline curve, the
// node update after each segment's pass, and the recentring of the levels.
#include <cmath>

#include "numerics/hmm/hmm_internal.h"
#include "numerics/linalg/vector.h"

namespace {

// Elimination of the symmetric tridiagonal node system in the order of a
// dense elimination without pivot search (zeros outside the band change
// nothing, so the results are the same). False on an exactly zero pivot.
bool SolveTridiagonal(const double* diagonal, const double* upper, const double* right,
                      double* x, std::int64_t n, double* work) {
  double* d = work;          // eliminated diagonal
  double* r = work + n;      // eliminated right-hand side
  d[0] = diagonal[0];
  r[0] = right[0];
  for (std::int64_t k = 0; k + 1 < n; ++k) {
    if (d[k] == 0.0) return false;
    const double f = upper[k] / d[k];
    d[k + 1] = diagonal[k + 1] - f * upper[k];
    r[k + 1] = right[k + 1] - f * r[k];
  }
  if (d[n - 1] == 0.0) return false;
  for (std::int64_t i = n - 1; i >= 0; --i) {
    double s = r[i];
    if (i + 1 < n) s -= upper[i] * x[i + 1];
    x[i] = s / d[i];
  }
  return true;
}

}  // namespace

std::int32_t FindBestBlockLength(std::int32_t sampleCount, std::int32_t requested) {
  const std::int64_t n = sampleCount;
  const std::int64_t b = requested;
  std::int64_t best = b;
  std::int64_t bestRemainder = n % b;
  const std::int64_t d = static_cast<std::int64_t>(0.2 * static_cast<double>(b));
  // Candidates beyond the sample count leave the whole count as remainder
  // and can never beat the requested length.
  const std::int64_t last = b + d < n ? b + d : n;
  for (std::int64_t c = b - d; c <= last; ++c) {
    if (c < 1) continue;
    if (n % c < bestRemainder) {
      best = c;
      bestRemainder = n % c;
    }
  }
  return best > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(best);
}

void ChooseBaselineBlockLength(std::int32_t sampleCount, std::int32_t requested,
                               std::int32_t* blockLength, std::int32_t* blockCount,
                               std::int32_t* remainder, std::int32_t* nodeCount) {
  const std::int32_t b = FindBestBlockLength(sampleCount, requested);
  *blockLength = b;
  *blockCount = sampleCount / b;
  *remainder = sampleCount % b;
  *nodeCount = *blockCount + (*remainder == 0 ? 1 : 2);
}

void SubtractBaselineDrift(float* samples, const SelectedSegment* seg) {
  const double* node = seg->baselineNodes;
  if (!node) return;
  const std::int64_t b = seg->blockLength;
  const std::int64_t blocks = seg->blockCount;
  std::int64_t t = 0;
  for (std::int64_t k = 0; k < blocks; ++k) {
    const double step = (node[k + 1] - node[k]) / static_cast<double>(b);
    double value = node[k];
    for (std::int64_t j = 0; j < b; ++j, ++t) {
      samples[t] -= static_cast<float>(value);
      value += step;
    }
  }
  if (seg->remainder > 0) {
    const double step = (node[blocks + 1] - node[blocks]) / seg->remainder;
    double value = node[blocks];
    for (std::int32_t j = 0; j < seg->remainder; ++j, ++t) {
      samples[t] -= static_cast<float>(value);
      value += step;
    }
  }
}

HmmStatus ReestimateSegmentBaseline(HmmEstimator* est, HmmPassBuffers* pass, HmmSegmentSums* sums,
                                    const SelectedSegment* seg) {
  const HmmWorkspace* ws = est->workspace;
  // A segment shorter than one block has nothing to fit: its baseline only
  // follows the recentring of the levels.
  if (seg->blockCount < 1 || !seg->baselineNodes || !seg->hatWeights) return kHmmOk;
  const std::int64_t n = static_cast<std::int64_t>(seg->blockCount) + 1;
  if (n > ws->capacityNodes) return kHmmSingular;
  double* delta = sums->nodeDelta;
  bool solved = SolveTridiagonal(pass->nodeDiagonal, pass->nodeUpper, pass->nodeRight, delta, n, pass->nodeWork);
  if (!solved) {
    if (n > kDenseFallbackNodes || !pass->denseNodes) return kHmmSingular;
    Matrix g = pass->denseNodes;
    for (std::int64_t i = 0; i < n; ++i) {
      for (std::int64_t j = 0; j < n; ++j) g[i][j] = 0.0;
      g[i][i] = pass->nodeDiagonal[i];
      if (i > 0) g[i][i - 1] = pass->nodeUpper[i - 1];
      if (i + 1 < n) g[i][i + 1] = pass->nodeUpper[i];
      g[i][n] = pass->nodeRight[i];
    }
    if (SolveAugmentedSystem(delta, g, static_cast<std::int32_t>(n)) != kLinalgOk) return kHmmSingular;
  }
  for (std::int64_t j = 0; j < n; ++j)
    if (!std::isfinite(delta[j])) return kHmmSingular;
  sums->nodesSolved = 1;
  // The level fit of this iteration sees the residuals of the pass, taken
  // before this update. Without telling it what the nodes just absorbed it
  // would move the same offset into the closed level, and the recentring
  // would then add it to the nodes a second time.
  for (std::int32_t g = 0; g < ws->groupCount; ++g) {
    const double* load = pass->nodeLoad + static_cast<std::int64_t>(g) * n;
    double change = 0.0;
    for (std::int64_t j = 0; j < n; ++j) change += delta[j] * load[j];
    sums->levelCorrection[g] += change;
  }
  return kHmmOk;
}

void RecenterLevelsOnClosedState(HmmEstimator* est) {
  HmmWorkspace* ws = est->workspace;
  HmmMarkovParameters* mk = est->markov;
  if (ws->closedState < 0 || ws->closedState >= mk->stateCount) return;
  const double d = mk->levels[ws->closedState];
  if (!std::isfinite(d)) return;
  for (std::int32_t i = 0; i < mk->stateCount; ++i) mk->levels[i] -= d;
  for (std::int32_t s = 0; s < est->segmentCount; ++s) {
    SelectedSegment* seg = &est->segments[s];
    if (!seg->baselineNodes) continue;
    for (std::int32_t j = 0; j < seg->nodeCount; ++j) seg->baselineNodes[j] += d;
  }
}
