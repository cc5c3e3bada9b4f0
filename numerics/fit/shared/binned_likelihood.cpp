#include "numerics/fit/shared/binned_likelihood.h"

#include <cmath>

namespace {

constexpr double kEmptyBin = 1e-128;
constexpr double kLeastScalableMass = 1e-30;

bool Excluded(const std::uint8_t* excluded, std::int32_t i) { return excluded && excluded[i] != 0; }

}  // namespace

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
  double s = 0.0;
  for (std::int32_t i = 0; i < binCount; ++i) {
    if (Excluded(excluded, i)) continue;
    const double m = counts[i] > 0.0 ? counts[i] : kEmptyBin;
    s += m * std::log(m);
  }
  return includedCount >= 1.0 ? includedCount * std::log(includedCount) - s : -s;
}

double ScaleMassToIncludedCounts(double includedCount, double mass) {
  if (!(mass > kLeastScalableMass)) return 0.0;
  const double scale = includedCount / mass;
  return std::isfinite(scale) ? scale : 0.0;
}
