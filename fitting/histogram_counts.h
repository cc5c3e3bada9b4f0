// What the amplitude and duration histograms share: the bin a value falls
// in, the displayed heights and totals, the limit on their size, and the
// counts of the included regular bins as the fit engine reads them.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fitting/data_blocks.h"
#include "fitting/text_rows.h"
#include "numerics/fit/shared/fit_terms.h"

// The most regular bins a histogram may have. Bin counts come from dialog
// fields (ticks x bins per tick, decades x bins per decade) whose product
// can exceed any reasonable allocation; a larger product is refused like a
// failed allocation.
inline constexpr std::int64_t kMaxFitHistogramBins = std::int64_t{1} << 22;

// The bin of a value x measured in bins from the left edge of bin 1: 0 (the
// underflow bin) below that edge, n + 1 (the overflow bin) from the right
// edge of bin n on, else floor(x) + 1. A value that is not a number has no
// bin: -1.
std::int32_t FindFitHistogramBin(double x, std::int32_t n);

// value = count (or its square root) for all binCount bins; *maximum = the
// largest value over all bins but the first and the last; *total = the sum
// of the counts of the bins that are not excluded (the integer counts in
// both modes).
void ScaleFitHistogramCountsLinear(std::int32_t binCount, FitHistogramBin* bins, double* maximum,
                                   std::int32_t* total);
void ScaleFitHistogramCountsSqrt(std::int32_t binCount, FitHistogramBin* bins, double* maximum,
                                 std::int32_t* total);

// The regular bins 1..n of a histogram as the fit engine reads them:
// counts[i - 1] and excluded[i - 1] (1 = excluded) for bin i, and N = the
// counts of the included regular bins. The fits, their normalisers, the
// saturated values and the component areas all use this N: the under- and
// overflow bins lie off the axis, where the fitted mixture is not normalised.
struct FitHistogramCounts {
  std::vector<double> counts;
  std::vector<std::uint8_t> excluded;
  double includedCount = 0.0;
};
void CollectFitHistogramCounts(const FitHistogramBin* bins, std::int32_t n, FitHistogramCounts* out);
// N alone, without the arrays.
double CountIncludedRegularBins(const FitHistogramBin* bins, std::int32_t n);

// The 1-2-5 step of an axis: 10^e times 1, 2 or 5 by the mantissa m.
double ChooseFitAxisStep(double e, double m);
// A y tick step in whole counts for the largest displayed value: its third
// (in square-root mode the third of its square) rounded to a 1-2-5 step.
std::int32_t ChooseFitCountsPerTick(double maximumValue, bool squareRoot);

// Heights and totals by the histogram's scale (square-root or linear).
void ScaleFitHistogramCounts(bool squareRoot, std::int32_t binCount, FitHistogramBin* bins, double* maximum,
                             std::int32_t* total);

// Removes component i of *count (later ones move down).
template <typename Component>
void RemoveFitComponent(Component* components, std::int32_t* count, std::int32_t i) {
  const std::int32_t n = ClampTermCount(*count, kFitComponentCapacity);
  if (i < 0 || i >= n) return;
  std::memmove(&components[i], &components[i + 1], static_cast<std::size_t>(n - i - 1) * sizeof(Component));
  *count = n - 1;
}
// Removes handle i from the handle array and, when given, its parallel
// array; the later handles move down, and those of components after the
// removed handle's component are renumbered down by one in both.
void RemoveFitTermHandle(FitTermHandleRecord* handles, FitTermHandleRecord* parallel, std::int32_t* handleCount,
                         std::int32_t i);

// The Export Text rows of a histogram: one per regular bin k = 1 .. n with
// its centre (appended by centre(row, k)) and count, and while the fit
// parameters are shown the fit columns of fitDisplay: the sum density(k, 0,
// count), then one column per component density(k, j, j + 1) (the first
// even without components, as the column names always name it). 0, or the
// first write error.
template <typename Centre, typename Density>
int WriteFitHistogramRows(const FitHistogramBin* bins, std::int32_t n, bool fitParametersShown,
                          std::uint8_t fitDisplay, std::int32_t componentCount, FileHandle* file, Centre centre,
                          Density density) {
  std::string row;
  for (std::int32_t k = 1; bins != nullptr && k <= n; ++k) {
    row.clear();
    centre(&row, k);
    AppendFitExponent(&row, bins[k].count, 7);
    if (fitParametersShown) {
      if (fitDisplay == FitShowSum || fitDisplay == FitShowBoth)
        AppendFitExponent(&row, WrittenFitValue(density(k, 0, componentCount)), 7);
      if (fitDisplay == FitShowComponents || fitDisplay == FitShowBoth)
        for (std::int32_t j = 0; j == 0 || j < componentCount; ++j)
          AppendFitExponent(&row, WrittenFitValue(density(k, j, j + 1)), 7);
    }
    if (int error = WriteFitTextRow(file, row)) return error;
  }
  return 0;
}

void InitFitHistogramCountUnit();
