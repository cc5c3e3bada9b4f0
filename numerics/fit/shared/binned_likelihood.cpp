/*
 * Supplies a binned mixture fit with runs of included bins, the saturated value, the mass-to-count
 * scale and the score. For a score, the caller sets n in a fresh BinnedScore, passes each included
 * bin to AddBinToScore, then calls FinishBinnedScore. The running sums live in that struct, so
 * nothing is kept here between calls.
 */
#include "numerics/fit/shared/binned_likelihood.h"

#include <cmath>

namespace {

constexpr double kEmptyBin = 1e-128;
constexpr double kLeastScalableMass = 1e-30;

bool Excluded(const std::uint8_t* excluded, std::int32_t i) { return excluded && excluded[i] != 0; }

}  // namespace

// Start *next at 0 and call until false. With flags 1,0,0,1,0 the runs are 1..2, then 4..4; the
// false return leaves *first and *last untouched.
bool FindIncludedBinRun(const std::uint8_t* excluded, std::int32_t binCount, std::int32_t* next,
                        std::int32_t* first, std::int32_t* last) {
  std::int32_t i = *next;
  while (i < binCount && Excluded(excluded, i)) ++i;
  if (i >= binCount) {
    *next = binCount;
    return false;
  }
  std::int32_t j = i;
  while (j + 1 < binCount && !Excluded(excluded, j + 1)) ++j;
  *first = i;
  *last = j;
  *next = j + 1;
  return true;
}

double ComputeBinnedSaturatedLikelihood(const double* counts, const std::uint8_t* excluded,
                                        std::int32_t binCount, double includedCount) {
  // No count: a perfect fit of nothing scores what any fit of nothing does,
  // 0. The stand-ins for the empty bins would make it a trace above that, a
  // fit of no data better than perfect; and a sum over no bin would make it
  // a negative 0.
  if (!(includedCount > 0.0)) return 0.0;
  double s = 0.0;
  for (std::int32_t i = 0; i < binCount; ++i) {
    if (Excluded(excluded, i)) continue;
    const double m = counts[i] > 0.0 ? counts[i] : kEmptyBin;
    s += m * std::log(m);
  }
  // Counts 3 and 1 give 4 ln 4 - 3 ln 3 - 0, about 2.25.
  return includedCount >= 1.0 ? includedCount * std::log(includedCount) - s : -s;
}

double ScaleMassToIncludedCounts(double includedCount, double mass) {
  // The negated test also turns a NaN mass into 0.
  if (!(mass > kLeastScalableMass)) return 0.0;
  const double scale = includedCount / mass;
  return std::isfinite(scale) ? scale : 0.0;
}

void AddBinToScore(BinnedScore* score, double count, double probability, const double* slope) {
  if (!(probability > 0.0)) return;
  score->mass += probability;
  for (std::int32_t a = 0; a < score->n; ++a) {
    score->massSlope[a] += slope[a];
    const double s = slope[a] / probability;
    // Skipping empty bins avoids 0 times infinity, a NaN, when a tiny probability makes s
    // overflow.
    if (count != 0.0) score->countSlope[a] += count * s;
    if (score->information)
      for (std::int32_t b = a; b < score->n; ++b) score->outer[a][b] += s * slope[b];
  }
}

void FinishBinnedScore(const BinnedScore* score, double includedCount, double* gradient,
                       double (*information)[kFitParameterCapacity]) {
  const std::int32_t n = score->n;
  const double m = score->mass;
  const bool any = m > kLeastScalableMass && std::isfinite(m);
  for (std::int32_t a = 0; a < n; ++a) {
    gradient[a] = any ? includedCount * score->massSlope[a] / m - score->countSlope[a] : 0.0;
    if (!information) continue;
    for (std::int32_t b = a; b < n; ++b) {
      // Slopes proportional to the probabilities (dP = P) give M / M - M * M / (M * M) = 0:
      // rescaling the whole mixture carries no information.
      const double v = any ? includedCount * (score->outer[a][b] / m - score->massSlope[a] * score->massSlope[b] / (m * m))
                           : 0.0;
      information[a][b] = information[b][a] = v;
    }
  }
}
