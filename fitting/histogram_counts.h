// What the amplitude and duration histograms share: the bin a value falls
// in, the displayed heights and totals, the limit on their size, and the
// counts of the included regular bins as the fit engine reads them.
#pragma once

#include <cstdint>
#include <vector>

#include "fitting/data_blocks.h"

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

void InitFitHistogramCountUnit();
