/*
 * Counts current samples into amplitude bins and evaluates a sum of Gaussian terms against them,
 * once for the sweep and once for the selected segments. Both histograms share the same helpers,
 * and the public Sweep and Selection functions only choose which one to work on. A build sizes and
 * clears the bins, flags the filtered ones, counts the samples and then takes the statistics; this
 * order matters, because counting reads the flags and clearing wipes them. Autoscaling sets the
 * scaling first and then runs the same build. The fit functions read the terms, the scaling and
 * the flags that the last build left.
 */
#include "analysis/histogram.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "analysis/document.h"
#include "analysis/messages.h"
#include "analysis/error_function.h"
#include "common/formats/histogram_bar_style.h"
#include "common/formats/number_text.h"
#include "common/output/text_lines.h"
#include "numerics/fit/shared/fit_terms.h"

namespace {

constexpr double kSqrtTwoPi = 2.5066282746310002;  // sqrt(6.283185307178)
// Stands in for a zero or negative deviation, so that the divisions by it stay finite.
constexpr double kSmallestDeviation = 1e-30;

// The default scaling covers 0 to 5e-12 in 5 ticks of 20 bins, which is 100 regular bins, each
// 5e-14 wide.
void ResetHistogram(AmplitudeHistogram* h) {
  h->origin = 0;
  h->tickCount = 5;
  h->binsPerTick = 20;
  h->maxCount = 0;
  h->tickStep = 1e-12;
  h->xScale = h->tickSpan = h->binWidth = h->countScale = h->yTickSpan = 0;
  h->minYTicks = 2;
  h->countsPerTick = 1000;
  // The pointer is dropped, not freed, so a histogram that already owns bins must go through
  // FreeBins first.
  h->bins = nullptr;
  h->allocatedBins = 0;
  h->includedCount = 0;
  h->filterMode = kHistogramFilterNone;
  h->filterLow = -1e-10;
  h->filterHigh = 1e-10;
  h->fitTolerance = 1e-4;
  h->fitMaxIterations = 20;
  h->termCount = 1;
  h->deviationMultiplier = 1.0;
  std::memset(h->terms, 0, sizeof h->terms);
  h->terms[0] = {0.0, 1e-12, 1e-12, 0.0};
  h->handleCount = 1;
  std::memset(h->peakHandles, 0, sizeof h->peakHandles);
  std::memset(h->widthHandles, 0, sizeof h->widthHandles);
  h->fitDisplay = 0;
  h->barStyle = kBarsFilled;
  h->showAxes = 1;
  h->showLabels = 1;
}

// allocatedBins keeps its old value here; UsableBinCount and PrepareBins look at the null pointer
// before they rely on it.
void FreeBins(AmplitudeHistogram* h) {
  if (h->bins != nullptr) FreeLocalMemory(h->bins);
  h->bins = nullptr;
}

// The number of regular bins, 0 when the scaling gives none that fit.
std::int32_t RegularBinCount(const AmplitudeHistogram* h) {
  if (h->binsPerTick <= 0 || h->tickCount <= 0) return 0;
  // The product is formed in 64 bits, and the limit below leaves room for the underflow and
  // overflow bins that PrepareBins adds.
  std::int64_t n = static_cast<std::int64_t>(h->tickCount) * h->binsPerTick;
  if (n > INT32_MAX - 2) return 0;
  return static_cast<std::int32_t>(n);
}

// The regular bins of an existing array: never more than it holds.
std::int32_t UsableBinCount(const AmplitudeHistogram* h) {
  if (h->bins == nullptr) return 0;
  // The scaling may have changed since the last build. With 10 x 20 = 200 bins set but only 102
  // entries allocated, the result is 100, so loops stay inside the array.
  return std::min(RegularBinCount(h), h->allocatedBins - 2);
}

// Sizes and clears the bins for the current scaling. False when the scaling
// gives no bins or the memory is missing (after the memory message).
bool PrepareBins(WindowRecord* window, AmplitudeHistogram* h, const char* bufferName) {
  std::int32_t n = RegularBinCount(h);
  double width = HistogramBinWidth(h);
  // Written as !(width > 0) so that a NaN width is refused too. The old bins are left as they were
  // in this case.
  if (n == 0 || !(width > 0) || !std::isfinite(width)) return false;
  std::int32_t total = n + 2;
  // An array of the right size is kept and reused; only a change in the number of bins costs a new
  // allocation.
  if (h->bins != nullptr && h->allocatedBins != total) FreeBins(h);
  if (h->bins == nullptr) {
    h->bins = static_cast<HistogramBin*>(AllocLocalMemory(static_cast<std::size_t>(total) * sizeof(HistogramBin)));
    if (h->bins == nullptr) {
      ShowOutOfMemoryFor(window, bufferName);
      return false;
    }
    h->allocatedBins = total;
  }
  // This clears the flags along with the counts, so the filter has to be applied again after each
  // call.
  std::memset(h->bins, 0, static_cast<std::size_t>(total) * sizeof(HistogramBin));
  return true;
}

// Must run between PrepareBins and the first CountSample. Note the argument order: the high limit
// comes before the low one.
void ApplyFilter(AmplitudeHistogram* h) {
  if (h->filterMode == kHistogramFilterInclude) ExcludeBinsOutsideRange(h, h->filterHigh, h->filterLow);
  if (h->filterMode == kHistogramFilterExclude) ExcludeBinsInRange(h, h->filterHigh, h->filterLow);
}

// Needs bins sized for the current scaling, since the index runs from 0 to N + 1. A sample in a
// flagged bin is dropped, while the two outer bins are never flagged by the filters and keep
// counting.
void CountSample(AmplitudeHistogram* h, double sample) {
  HistogramBin& bin = h->bins[HistogramBinOf(h, sample)];
  if (bin.flags == 0) ++bin.count;
}

// Passes only the regular bin count, so samples outside the range affect neither maxCount nor
// includedCount.
void FinishBins(AmplitudeHistogram* h) {
  ComputeBinStatistics(RegularBinCount(h), h->bins, &h->maxCount, &h->includedCount);
}

// The samples each histogram counts or scales from.
const SweepRecord* CurrentSweepWithData(DocumentState* document) {
  const DataSettings& data = document->dataSettings;
  if (data.filteredBuffer == nullptr || data.loadedPoints <= 0) return nullptr;
  return CurrentSweepRecord(document);
}

bool HasSelectedSamples(const SelectedSegmentTable& table) {
  return table.records != nullptr && table.count > 0;
}

// Calls visit for each sample in table order, widened to double. A segment without a sample buffer
// is skipped rather than ending the walk.
template <typename Visit>
void ForEachSelectedSample(const SelectedSegmentTable& table, Visit visit) {
  for (std::int32_t s = 0; s < table.count; ++s) {
    const SelectedSegment& segment = table.records[s];
    if (segment.samples == nullptr) continue;
    for (std::int32_t i = 0; i < segment.sampleCount; ++i) visit(static_cast<double>(segment.samples[i]));
  }
}

void BuildHistogram(WindowRecord* window, bool selection) {
  DocumentState* document = DocumentOf(window);
  AmplitudeHistogram* h = selection ? &document->selectionHistogram : &document->sweepHistogram;
  // Marked before anything can fail, so the windows are redrawn even when the bins could not be
  // prepared.
  MarkHistogramWindows(document, selection);
  if (!PrepareBins(window, h, selection ? "cumulative histogram" : "raw data histogram")) return;
  if (selection) {
    const SelectedSegmentTable& table = document->selectedSegments;
    // With nothing selected the bins stay cleared, and FinishBins still runs to bring the maximum
    // and the total to 0.
    if (HasSelectedSamples(table)) {
      ApplyFilter(h);
      ForEachSelectedSample(table, [h](double y) { CountSample(h, y); });
    }
  } else if (const SweepRecord* record = CurrentSweepWithData(document)) {
    const DataSettings& data = document->dataSettings;
    ApplyFilter(h);
    // Boundaries come in pairs and segments are numbered from 1, so segment k needs 2k boundaries.
    // Five boundaries give segments 1 and 2, and the unpaired fifth is ignored.
    for (std::int32_t k = 1; 2 * k <= record->boundaryCount; ++k) {
      std::int32_t first, last;
      MapSegmentToSamples(record, data.loadedStart, data.loadedInterval, data.loadedPoints, k, &first, &last);
      // The last index is inclusive; nothing is counted when it lies below the first.
      for (std::int32_t i = first; i <= last; ++i) CountSample(h, data.filteredBuffer[i]);
    }
  }
  FinishBins(h);
}

// Within rounding of a whole number: the whole number. Samples are single
// precision, so a range computed from them is within their rounding of the
// round value the user sees.
double SnapNearWhole(double x, double tolerance) {
  // With a tolerance of 1e-6, 2.9999999 becomes 3 but 2.9999 stays as it is.
  double r = std::round(x);
  return std::fabs(x - r) < tolerance ? r : x;
}

// e and f of a value: log10 = e + f with e its integer part toward zero.
void SplitDecade(double value, bool lowerBelowOne, double* e, double* f) {
  // Snapping keeps an exact decade from landing just beside its whole exponent through rounding.
  double l = SnapNearWhole(std::log10(value), 1e-6);
  double whole = std::trunc(l);
  // Truncation moves a negative logarithm up, so this step makes the fraction positive again. For
  // 3e-12 the logarithm is about -11.52; it truncates to -11, is lowered to -12 and leaves a
  // fraction of 0.48.
  if (lowerBelowOne && whole < 1) whole -= 1;
  *e = whole;
  *f = l - whole;
}

// 1, 2 or 5 by the fraction of the decade.
double StepDigit(double f) {
  // Rounds down to the step digit: a fraction of 0.48, a leading 3, gives 2. A negative fraction,
  // possible when SplitDecade was not asked to lower the exponent, gives 1.
  if (f < std::log10(2.0)) return 1;
  if (f < std::log10(5.0)) return 2;
  return 5;
}

// Takes the range of the samples, derives the scaling from it and rebuilds. For the sweep, the
// range comes from all loaded points, although the build counts only those inside the segments.
void AutoScale(WindowRecord* window, bool selection) {
  DocumentState* document = DocumentOf(window);
  AmplitudeHistogram* h = selection ? &document->selectionHistogram : &document->sweepHistogram;
  double lo = 0, hi = 0;
  bool any = false;
  auto take = [&](double y) {
    // One NaN or infinite sample would otherwise spoil the range and make ComputeAutoScale refuse
    // it.
    if (!std::isfinite(y)) return;
    if (!any) lo = hi = y;
    lo = std::min(lo, y);
    hi = std::max(hi, y);
    any = true;
  };
  if (selection) {
    // Returns before anything is changed, so the histogram keeps its scaling and bins.
    if (!HasSelectedSamples(document->selectedSegments)) {
      ShowOpenSelectionHint(window);
      return;
    }
    ForEachSelectedSample(document->selectedSegments, take);
  } else {
    const DataSettings& data = document->dataSettings;
    if (data.filteredBuffer != nullptr) {
      for (std::int32_t i = 0; i < data.loadedPoints; ++i) take(data.filteredBuffer[i]);
    }
  }
  double step = 0, origin = 0;
  std::int32_t ticks = 0;
  // When no scaling can be derived, the previous one stays and the histogram is still rebuilt with
  // it.
  if (any && ComputeAutoScale(lo, hi, &step, &origin, &ticks)) {
    h->tickStep = step;
    h->origin = origin;
    h->tickCount = ticks;
  }
  BuildHistogram(window, selection);
  // Has to follow the build, which is what sets maxCount.
  h->countsPerTick = ComputeCountsPerTick(h->maxCount);
}

// Sums weight x (1 + erf(z / sqrt 2)) / 2, the Gaussian distribution function, over the terms; a
// single term of weight 1 gives about 0.5 at its own current. The histogram is not const because a
// deviation of zero or less is replaced in the stored term.
double FitCdf(AmplitudeHistogram* h, double x) {
  double sum = 0;
  std::int32_t terms = TermCountOf(*h);
  for (std::int32_t j = 0; j < terms; ++j) {
    HistogramFitTerm& term = h->terms[j];
    if (term.stdDev <= 0) term.stdDev = kSmallestDeviation;
    sum += term.weight * (1 + ApproximateErf((x - term.current) / (std::sqrt(2.0) * term.stdDev)));
  }
  return sum / 2;
}

// Gives the share of the mixture that falls in the included bins. Neighbouring included bins are
// merged into one run, so the distribution is evaluated only at the run's two ends: with bins 4
// and 5 of 10 excluded, the runs are 1 to 3 and 6 to 10.
double FitMass(AmplitudeHistogram* h) {
  std::int32_t n = UsableBinCount(h);
  double w = HistogramBinWidth(h);
  double mass = 0;
  std::int32_t i = 1;
  while (i <= n) {
    if (h->bins[i].flags != 0) {
      ++i;
      continue;
    }
    std::int32_t j = i;
    while (j + 1 <= n && h->bins[j + 1].flags == 0) ++j;
    // Bin i starts at origin + (i - 1) * w and bin j ends at origin + j * w.
    mass += FitCdf(h, h->origin + j * w) - FitCdf(h, h->origin + (i - 1) * w);
    i = j + 1;
  }
  // Never returns exactly 0, so the result can be used as a divisor.
  return mass == 0 ? 1e-30 : mass;
}

// Returns the expected count of a bin centred at x: the density of terms first to end - 1, scaled
// by countWeight and by the bin width. It uses countWeight, not weight, so the curve is on the
// same scale as the bars.
double FitCurve(const AmplitudeHistogram* h, double x, std::int32_t first, std::int32_t end) {
  // Bounds the range by the array size, not by the number of terms in use. An end below first
  // becomes an empty range and yields 0.
  first = std::clamp(first, 0, kMaxHistogramTerms);
  end = std::clamp(end, first, kMaxHistogramTerms);
  double sum = 0;
  for (std::int32_t j = first; j < end; ++j) {
    const HistogramFitTerm& term = h->terms[j];
    double sd = term.stdDev > 0 ? term.stdDev : kSmallestDeviation;
    double z = x - term.current;
    sum += term.countWeight * std::exp(-z * z / (2 * sd * sd)) / (kSqrtTwoPi * sd);
  }
  return HistogramBinWidth(h) * sum;
}

// Closes the gap by moving the later terms down one place; an index outside the used terms is
// ignored. The handles are not touched and need RemoveMarkers.
void RemoveTerm(AmplitudeHistogram* h, std::int32_t term) {
  std::int32_t count = TermCountOf(*h);
  if (term < 0 || term >= count) return;
  std::memmove(&h->terms[term], &h->terms[term + 1],
               static_cast<std::size_t>(count - term - 1) * sizeof(HistogramFitTerm));
  h->termCount = count - 1;
}

void RemoveMarkers(AmplitudeHistogram* h, std::int32_t handle) {
  std::int32_t count = HandleCountOf(*h);
  if (handle < 0 || handle >= count) return;
  // Read before the loop, which overwrites this slot with the next handle.
  std::int32_t removedTerm = h->peakHandles[handle].term;
  for (std::int32_t k = handle + 1; k < count; ++k) {
    h->peakHandles[k - 1] = h->peakHandles[k];
    h->widthHandles[k - 1] = h->widthHandles[k];
    // Follows the shift made by RemoveTerm. If handles 0, 1 and 2 belong to terms 0, 1 and 2,
    // removing handle 1 moves the last one to slot 1 and changes its term from 2 to 1.
    if (h->peakHandles[k - 1].term > removedTerm) --h->peakHandles[k - 1].term;
    if (h->widthHandles[k - 1].term > removedTerm) --h->widthHandles[k - 1].term;
  }
  h->handleCount = count - 1;
}

// The text rows keep every digit: counts as whole numbers, every other value
// with as many decimals (at least two) as it needs to read back unchanged.
constexpr int kTextDecimals = 2;

// A fitted value as the rows write it (WrittenFitValue: never INF or NAN).
std::string FitValueText(double value) { return ExactExponentText(WrittenFitValue(value), kTextDecimals); }

// Writes one tab-separated row per regular bin: centre, count and, while a fit window exists, the
// curve columns. With display 2 the sum comes before the components. Excluded bins get a row too,
// and the first write error ends the output and is returned.
int WriteHistogramRows(AmplitudeHistogram* h, const HistogramWindowState* window, FileHandle* file) {
  std::int32_t n = UsableBinCount(h);
  double w = HistogramBinWidth(h);
  bool fitShown = window != nullptr && window->fitWindow != nullptr;
  std::int32_t terms = TermCountOf(*h);
  std::string row;
  for (std::int32_t i = 1; i <= n; ++i) {
    double centre = h->origin + (i - 0.5) * w;
    row.clear();
    row += ExactExponentText(centre, kTextDecimals);
    row += '\t';
    AppendInteger(&row, h->bins[i].count);
    if (fitShown) {
      if (h->fitDisplay == 1 || h->fitDisplay == 2) {
        row += '\t';
        row += FitValueText(FitCurve(h, centre, 0, terms));
      }
      if (h->fitDisplay == 0 || h->fitDisplay == 2) {
        // Writes at least one component column, even with no terms in use; it then comes from the
        // first array slot.
        for (std::int32_t j = 0; j < std::max(terms, 1); ++j) {
          row += '\t';
          row += FitValueText(FitCurve(h, centre, j, j + 1));
        }
      }
    }
    int error = WriteTextLine(file, row);
    if (error != 0) return error;
  }
  return 0;
}

// One row per term with weight, current and deviation. The expected count is left out, and the
// first write error is returned.
int WriteTermRows(const AmplitudeHistogram* h, FileHandle* file) {
  std::int32_t terms = TermCountOf(*h);
  std::string row;
  for (std::int32_t j = 0; j < terms; ++j) {
    row.clear();
    row += ExactExponentText(h->terms[j].weight, kTextDecimals);
    row += '\t';
    row += ExactExponentText(h->terms[j].current, kTextDecimals);
    row += '\t';
    row += ExactExponentText(h->terms[j].stdDev, kTextDecimals);
    int error = WriteTextLine(file, row);
    if (error != 0) return error;
  }
  return 0;
}

}  // namespace

void MarkHistogramWindows(DocumentState* document, bool selection) {
  HistogramWindowState& windows = selection ? document->selectionHistogramWindow : document->sweepHistogramWindow;
  windows.redrawPending = 1;
  windows.fitRedrawPending = 1;
}

// ---------------------------------------------------------------- both histograms

double HistogramBinWidth(const AmplitudeHistogram* h) {
  // Avoids a division by zero; PrepareBins treats a width of 0 as unusable.
  if (h->binsPerTick <= 0) return 0;
  return h->tickStep / h->binsPerTick;
}

// With origin 0, width 5e-14 and 100 bins, a sample of 1.2e-13 gives q = 2 and goes to bin 3,
// -1e-14 gives q = -1 and goes to bin 0, and 6e-12 goes to bin 101.
std::int32_t HistogramBinOf(const AmplitudeHistogram* h, double sample) {
  std::int32_t n = RegularBinCount(h);
  // Floor, not truncation toward zero: a sample a fraction of a bin below the
  // origin lies below the range and belongs to the underflow bin.
  double q = std::floor((sample - h->origin) / HistogramBinWidth(h));
  // The tests run on the double before the cast, since converting a NaN or an out-of-range value
  // to an integer is undefined.
  if (std::isnan(q)) return 0;
  if (q < 0) return 0;
  if (q >= n) return n + 1;
  return static_cast<std::int32_t>(q) + 1;
}

// Only sets flags and never clears any, so earlier exclusions remain until the next build. With
// unit bins from 0 and the range 1.5 to 4, bin 2 is cut by the lower limit and excluded, while
// bins 3 and 4 stay.
void ExcludeBinsOutsideRange(AmplitudeHistogram* h, double high, double low) {
  std::int32_t n = UsableBinCount(h);
  double width = HistogramBinWidth(h);
  for (std::int32_t i = 1; i <= n; ++i) {
    double a = h->origin + (i - 1) * width;
    double b = h->origin + i * width;
    if (a < low || b > high) h->bins[i].flags = kBinExcluded;
  }
}

void ExcludeBinsInRange(AmplitudeHistogram* h, double high, double low) {
  std::int32_t n = UsableBinCount(h);
  double width = HistogramBinWidth(h);
  // Every bin that overlaps the range goes, also one that holds the whole
  // range inside it.
  for (std::int32_t i = 1; i <= n; ++i) {
    // Both comparisons are strict, so a bin that only touches a limit stays. With unit bins from 0
    // and the range 1.5 to 4, bins 2, 3 and 4 go and bin 5 stays.
    double a = h->origin + (i - 1) * width;
    double b = h->origin + i * width;
    if (a < high && b > low) h->bins[i].flags = kBinExcluded;
  }
}

namespace {

// The histogram's filter applied to its bins: mode 1 keeps the range, mode 2
// removes it.
void MarkBins(AmplitudeHistogram* h, double high, double low) {
  // Unlike ApplyFilter, this uses the limits passed in and not the stored ones; only the mode
  // comes from the histogram.
  if (h->filterMode == kHistogramFilterInclude) ExcludeBinsOutsideRange(h, high, low);
  if (h->filterMode == kHistogramFilterExclude) ExcludeBinsInRange(h, high, low);
}

// base is the ordinate of a zero count, and higher curves get smaller values: base 300, scale 2
// and a curve value of 40 give 220.
double CurvePlotY(const AmplitudeHistogram* h, double x, double base, double scale, std::int32_t firstTerm,
                  std::int32_t endTerm) {
  return base - scale * FitCurve(h, x, firstTerm, endTerm);
}

}  // namespace

// Reads entries 1 to binCount, leaving out both outer bins. The maximum covers flagged bins as
// well, the total only unflagged ones. A null array gives 0 for both, and the total is summed in
// 64 bits and capped at INT32_MAX.
void ComputeBinStatistics(std::int32_t binCount, HistogramBin* bins, double* maximum,
                          std::int32_t* total) {
  double largest = 0;
  std::int64_t sum = 0;
  for (std::int32_t i = 1; bins != nullptr && i <= binCount; ++i) {
    bins[i].value = bins[i].count;
    if (bins[i].value > largest) largest = bins[i].value;
    if (bins[i].flags == 0) sum += bins[i].count;
  }
  *maximum = largest;
  *total = sum > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(sum);
}

// For -3e-12 to 9e-12, a quarter of the range is 3e-12, so the step is 2e-12. The origin moves
// down to -4e-12, and the remaining 6.5 steps round up to 7 ticks. The outputs are written only on
// success.
bool ComputeAutoScale(double lo, double hi, double* tickStep, double* origin, std::int32_t* tickCount) {
  if (!std::isfinite(lo) || !std::isfinite(hi) || hi < lo) return false;
  double e = 0, f = 0;
  double s;
  if (hi - lo > 0) {
    // The step is rounded down from a quarter of the range, so the samples span about four ticks
    // or more.
    SplitDecade((hi - lo) / 4, true, &e, &f);
    s = StepDigit(f) * std::pow(10.0, e);
  } else if (hi != 0) {
    SplitDecade(std::fabs(hi), false, &e, &f);
    s = StepDigit(f) * std::pow(10.0, e);
  } else {
    // All samples zero: no decade to take, the default tick step.
    s = 1e-12;
  }
  if (!(s > 0) || !std::isfinite(s)) return false;
  // Identical samples have no width, so the range is opened by one step on each side, which gives
  // two ticks.
  if (hi - lo <= 0) {
    lo -= s;
    hi += s;
  } else {
    // The origin is the multiple of the tick step at or below the minimum.
    double q = lo / s;
    double m = SnapNearWhole(q, 1e-6);
    if (m != std::round(m)) {
      // Truncation and the step down for negatives together act as a floor: -1.5 becomes -1 and
      // then -2.
      m = std::trunc(q);
      if (lo < 0) m -= 1;
    }
    lo = m * s;
  }
  // Snapping keeps a rounding excess such as 7.0000001 from adding an eighth tick.
  double n = SnapNearWhole((hi - lo) / s, 1e-6);
  double ticks = std::ceil(n);
  if (!(ticks >= 1) || ticks > 1e6) return false;
  *tickStep = s;
  *origin = lo;
  *tickCount = static_cast<std::int32_t>(ticks);
  return true;
}

// A maximum of 1000 gives a third of 333, a step of 200 and so five ticks. A maximum of 2000000
// would give 500000 and is held at kMaxCountsPerTick.
std::int32_t ComputeCountsPerTick(double maximum) {
  // No counts: the count axis keeps its default division.
  if (!(maximum > 0) || !std::isfinite(maximum)) return 1000;
  double e = 0, f = 0;
  SplitDecade(maximum / 3, false, &e, &f);
  double c = StepDigit(f) * std::pow(10.0, e);
  // Rounds to the nearest whole number, so a power that comes out slightly low does not lose a
  // count.
  double counts = std::trunc(c + 0.5);
  return static_cast<std::int32_t>(std::clamp(counts, 1.0, static_cast<double>(kMaxCountsPerTick)));
}

// ---------------------------------------------------------------- sweep histogram

void ResetSweepHistogram(AmplitudeHistogram* histogram) { ResetHistogram(histogram); }
void FreeSweepHistogram(AmplitudeHistogram* histogram) { FreeBins(histogram); }
void AutoScaleSweepHistogram(WindowRecord* window) { AutoScale(window, false); }
void BuildSweepHistogram(WindowRecord* window) { BuildHistogram(window, false); }
void MarkSweepHistogramBins(AmplitudeHistogram* histogram, double high, double low) {
  MarkBins(histogram, high, low);
}
void ExcludeSweepBinsOutsideRange(AmplitudeHistogram* histogram, double high, double low) {
  ExcludeBinsOutsideRange(histogram, high, low);
}
void ExcludeSweepBinsInRange(AmplitudeHistogram* histogram, double high, double low) {
  ExcludeBinsInRange(histogram, high, low);
}
// May change the histogram: FitCdf replaces deviations of zero or less in the terms.
double ComputeSweepFitMass(AmplitudeHistogram* histogram) { return FitMass(histogram); }
double ComputeSweepFitCdf(AmplitudeHistogram* histogram, double x) { return FitCdf(histogram, x); }
double EvaluateSweepFitCurve(const AmplitudeHistogram* histogram, double x, std::int32_t firstTerm,
                             std::int32_t endTerm) {
  return FitCurve(histogram, x, firstTerm, endTerm);
}
double GetSweepCurvePlotY(const AmplitudeHistogram* histogram, double x, double base, double scale,
                          std::int32_t firstTerm, std::int32_t endTerm) {
  return CurvePlotY(histogram, x, base, scale, firstTerm, endTerm);
}
// Returns the same ordinate as GetSweepCurvePlotY, not a difference from the bins.
double ComputeSweepFitResidual(const AmplitudeHistogram* histogram, double x, double base, double,
                               double scale, std::int32_t firstTerm, std::int32_t endTerm) {
  return CurvePlotY(histogram, x, base, scale, firstTerm, endTerm);
}
// Takes a term index, while RemoveSweepTermMarkers takes a handle index. Neither calls the other,
// so the caller has to keep terms and handles in step.
void RemoveSweepFitTerm(AmplitudeHistogram* histogram, std::int32_t term) { RemoveTerm(histogram, term); }
void RemoveSweepTermMarkers(AmplitudeHistogram* histogram, std::int32_t handle) {
  RemoveMarkers(histogram, handle);
}
int WriteSweepHistogramText(AmplitudeHistogram* histogram, const HistogramWindowState* window,
                            FileHandle* file) {
  return WriteHistogramRows(histogram, window, file);
}
int WriteSweepFitTermsText(const AmplitudeHistogram* histogram, FileHandle* file) {
  return WriteTermRows(histogram, file);
}

// ---------------------------------------------------------------- selection histogram

void ResetSelectionHistogram(AmplitudeHistogram* histogram) { ResetHistogram(histogram); }
void FreeSelectionHistogram(AmplitudeHistogram* histogram) { FreeBins(histogram); }
// Shows a hint and changes nothing when no samples are selected, unlike the sweep version, which
// rebuilds regardless.
void AutoScaleSelectionHistogram(WindowRecord* window) { AutoScale(window, true); }
void BuildSelectionHistogram(WindowRecord* window) { BuildHistogram(window, true); }
void MarkSelectionHistogramBins(AmplitudeHistogram* histogram, double high, double low) {
  MarkBins(histogram, high, low);
}
void ExcludeSelectionBinsOutsideRange(AmplitudeHistogram* histogram, double high, double low) {
  ExcludeBinsOutsideRange(histogram, high, low);
}
void ExcludeSelectionBinsInRange(AmplitudeHistogram* histogram, double high, double low) {
  ExcludeBinsInRange(histogram, high, low);
}
double ComputeSelectionFitMass(AmplitudeHistogram* histogram) { return FitMass(histogram); }
double ComputeSelectionFitCdf(AmplitudeHistogram* histogram, double x) { return FitCdf(histogram, x); }
double EvaluateSelectionFitCurve(const AmplitudeHistogram* histogram, double x, std::int32_t firstTerm,
                                 std::int32_t endTerm) {
  return FitCurve(histogram, x, firstTerm, endTerm);
}
double GetSelectionCurvePlotY(const AmplitudeHistogram* histogram, double x, double base, double scale,
                              std::int32_t firstTerm, std::int32_t endTerm) {
  return CurvePlotY(histogram, x, base, scale, firstTerm, endTerm);
}
// Same value as GetSelectionCurvePlotY; the unnamed argument has no effect.
double ComputeSelectionFitResidual(const AmplitudeHistogram* histogram, double x, double base, double,
                                   double scale, std::int32_t firstTerm, std::int32_t endTerm) {
  return CurvePlotY(histogram, x, base, scale, firstTerm, endTerm);
}
// Leaves the handles alone; RemoveSelectionTermMarkers renumbers those.
void RemoveSelectionFitTerm(AmplitudeHistogram* histogram, std::int32_t term) { RemoveTerm(histogram, term); }
void RemoveSelectionTermMarkers(AmplitudeHistogram* histogram, std::int32_t handle) {
  RemoveMarkers(histogram, handle);
}
int WriteSelectionHistogramText(AmplitudeHistogram* histogram, const HistogramWindowState* window,
                                FileHandle* file) {
  return WriteHistogramRows(histogram, window, file);
}
int WriteSelectionFitTermsText(const AmplitudeHistogram* histogram, FileHandle* file) {
  return WriteTermRows(histogram, file);
}

// Reached from both histogram initialisers; the flag makes the second call return at once.
void InitHistogramStatisticsModule() {
  static bool done = false;
  if (done) return;
  done = true;
}

void InitSweepHistogramModule() {
  static bool done = false;
  if (done) return;
  // Set before the nested calls, so a call that came back here would return immediately.
  done = true;
  InitHistogramStatisticsModule();
  InitMessageModule();
}

void InitSelectionHistogramModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitHistogramStatisticsModule();
  InitMessageModule();
}
