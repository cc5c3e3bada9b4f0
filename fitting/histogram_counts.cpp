/*
 * Turns the raw bin counts of a histogram into what is drawn and what is fitted. Bin arrays hold n
 * regular bins at 1 to n, with an underflow bin at 0 and an overflow bin at n + 1. Scaling runs
 * over the whole array, while collecting and counting for the fit take the regular bins alone. The
 * remaining functions choose axis steps and keep handle records in step when one is removed.
 */
#include "fitting/histogram_counts.h"

#include <cmath>

namespace {

bool IsExcluded(const FitHistogramBin& bin) { return (bin.excluded & kFitBinExcluded) != 0; }

template <typename Height>
void ScaleCounts(std::int32_t binCount, FitHistogramBin* bins, double* maximum, std::int32_t* total, Height height) {
  std::int64_t sum = 0;
  *maximum = 0.0;
  for (std::int32_t i = 0; i < binCount; ++i) {
    FitHistogramBin& bin = bins[i];
    bin.value = height(bin.count);
    // The two end bins get a height but do not set the maximum, so many off-axis values cannot
    // flatten the rest.
    if (bin.value > *maximum && i != 0 && i != binCount - 1) *maximum = bin.value;
    // The end bins do count here unless excluded, so this total can exceed the N of
    // CountIncludedRegularBins.
    if (!IsExcluded(bin)) sum += bin.count;
  }
  // Counts are bounded by the level table's capacity; the clamp only keeps a
  // damaged block from wrapping.
  *total = sum > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(sum);
}

}  // namespace

// With n = 10, x = -0.5 gives 0, 0 gives 1, 9.9 gives 10 and 10 gives 11.
std::int32_t FindFitHistogramBin(double x, std::int32_t n) {
  if (std::isnan(x)) return -1;
  if (x < 0.0) return 0;
  // Tested before the cast below, which would be undefined for values too large for the integer.
  if (x >= n) return n + 1;
  return static_cast<std::int32_t>(std::floor(x)) + 1;
}

void ScaleFitHistogramCountsLinear(std::int32_t binCount, FitHistogramBin* bins, double* maximum,
                                   std::int32_t* total) {
  ScaleCounts(binCount, bins, maximum, total, [](std::int32_t c) { return static_cast<double>(c); });
}

void ScaleFitHistogramCountsSqrt(std::int32_t binCount, FitHistogramBin* bins, double* maximum,
                                 std::int32_t* total) {
  ScaleCounts(binCount, bins, maximum, total, [](std::int32_t c) { return std::sqrt(static_cast<double>(c)); });
}

void ScaleFitHistogramCounts(bool squareRoot, std::int32_t binCount, FitHistogramBin* bins, double* maximum,
                             std::int32_t* total) {
  if (squareRoot)
    ScaleFitHistogramCountsSqrt(binCount, bins, maximum, total);
  else
    ScaleFitHistogramCountsLinear(binCount, bins, maximum, total);
}

void RemoveFitTermHandle(FitTermHandleRecord* handles, FitTermHandleRecord* parallel, std::int32_t* handleCount,
                         std::int32_t i) {
  const std::int32_t count = ClampTermCount(*handleCount, kFitComponentCapacity);
  if (i < 0 || i >= count) return;
  // Read before the moves, which overwrite entry i. Removing entry 1 of components 0, 1, 1, 2
  // leaves 0, 1, 1: the later 1 stays and the 2 becomes 1.
  const std::int32_t removed = handles[i].component;
  for (FitTermHandleRecord* array : {handles, parallel}) {
    if (array == nullptr) continue;
    for (std::int32_t k = i + 1; k < count; ++k) {
      array[k - 1] = array[k];
      if (array[k - 1].component > removed) --array[k - 1].component;
    }
  }
  *handleCount = count - 1;
}

void CollectFitHistogramCounts(const FitHistogramBin* bins, std::int32_t n, FitHistogramCounts* out) {
  // Both arrays are filled with zeros first, so null bins give n empty, included bins.
  out->counts.assign(n > 0 ? n : 0, 0.0);
  out->excluded.assign(n > 0 ? n : 0, 0);
  out->includedCount = 0.0;
  for (std::int32_t k = 1; bins != nullptr && k <= n; ++k) {
    out->counts[k - 1] = bins[k].count;
    out->excluded[k - 1] = IsExcluded(bins[k]) ? 1 : 0;
    if (!IsExcluded(bins[k])) out->includedCount += bins[k].count;
  }
}

double CountIncludedRegularBins(const FitHistogramBin* bins, std::int32_t n) {
  double sum = 0.0;
  for (std::int32_t k = 1; bins != nullptr && k <= n; ++k)
    if (!IsExcluded(bins[k])) sum += bins[k].count;
  return sum;
}

// The limits are about 0.301 and 0.699: m = 0.5 gives 2, and with e = 1 a step of 20.
double ChooseFitAxisStep(double e, double m) {
  const double digit = m < std::log10(2.0) ? 1.0 : m < std::log10(5.0) ? 2.0 : 5.0;
  return std::pow(10.0, e) * digit;
}

std::int32_t ChooseFitCountsPerTick(double maximumValue, bool squareRoot) {
  double e = 0.0, m = 0.0;
  if (maximumValue > 0.0) {
    // A maximum of 100 gives log10(33.3) = 1.52, so e = 1, m = 0.52 and the step is 20. A
    // square-root height of 10 stands for 100 counts and gives the same step.
    const double v = std::log10(squareRoot ? maximumValue * maximumValue / 3.0 : maximumValue / 3.0);
    e = std::trunc(v);
    m = v - e;
  }
  // Adding 0.5 before truncation absorbs small rounding errors of pow; a step below one count
  // becomes 1.
  const double step = std::trunc(ChooseFitAxisStep(e, m) + 0.5);
  return step < 1.0 ? 1 : step > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(step);
}

// The unit keeps no state to prepare; the histogram units still name it
// among the units they use.
void InitFitHistogramCountUnit() {}
