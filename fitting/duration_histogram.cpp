/*
 * Counts the selected levels into bins of equal width in log10 of duration, and evaluates a sum of
 * exponentials against those bins. A build replaces the bin array, marks the excluded bins, counts
 * the levels into the remaining ones and then scales the counts. Drawing, fitting and export read
 * the same array and settings, so a change to the axis, the filter frequency or the criteria takes
 * effect in the counts at the next build. The array holds the regular bins at 1 to n with one
 * extra bin at each end, and a null array means there is no histogram.
 */
#include "fitting/duration_histogram.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/formats/histogram_bar_style.h"
#include "fitting/histogram_counts.h"
#include "fitting/messages.h"
#include "fitting/selection.h"
#include "fitting/text_rows.h"
#include "numerics/fit/shared/exponential_mixture.h"
#include "numerics/fit/shared/fit_engine.h"
#include "numerics/fit/shared/fit_terms.h"

namespace {

bool gDurationHistogramUnitReady = false;

// ln 10, the factor that turns a density per unit of ln t into one per decade.
constexpr double kLn10 = 2.302585092994046;
// Returned in place of a zero mass, so that dividing by the result or taking its logarithm stays
// finite.
constexpr double kNoMass = 1e-50;
// The filter's lengthening of brief events, per powers of the cut-off fc.
constexpr double kCorrectionLength = 0.1787;  // a = 0.1787 / fc
constexpr double kCorrectionSquare = 7.589;   // b2 = 7.589 fc^2
constexpr double kCorrectionCube = 30.578;    // b3 = 30.578 fc^3

// The loops over components take their bound from here and not from the stored count, which keeps
// them inside the fixed component array.
std::int32_t ComponentCount(const FitDurationHistogramData* data) {
  return ClampTermCount(data->componentCount, kFitComponentCapacity);
}

// ORs the flag in, so other bits survive and marking a bin twice does no harm.
void MarkBin(FitHistogramBin* bin) { bin->excluded |= kFitBinExcluded; }

// Finds the shortest and longest duration among levels whose flags are zero. The first such level
// sets both ends; with none, lo and hi keep the caller's values and the result is false.
bool SelectedDurationRange(const LevelTable* levels, double* lo, double* hi) {
  bool any = false;
  for (std::int32_t i = 0; i < levels->count; ++i) {
    const LevelRecord* level = GetLevelRecord(levels, i);
    if (level == nullptr || level->levelFlags != 0) continue;
    *lo = any ? std::min(*lo, level->duration) : level->duration;
    *hi = any ? std::max(*hi, level->duration) : level->duration;
    any = true;
  }
  return any;
}

// Marks the regular bins whose edges (lo, hi) satisfy the test.
template <typename Test>
void MarkBins(FitDurationHistogramData* data, Test test) {
  // Bin k lies between edges k - 1 and k. The loop leaves out the end bins 0 and n + 1, so they
  // are never marked, and without bins n is 0 and nothing happens.
  const std::int32_t n = GetFitDurationRegularBinCount(data);
  for (std::int32_t k = 1; k <= n; ++k)
    if (test(GetFitDurationBinEdge(data, k - 1), GetFitDurationBinEdge(data, k))) MarkBin(&data->bins[k]);
}

}  // namespace

// The default axis runs from 10^-5 s over 5 decades to 1 s, with 5 x 20 = 100 regular bins. The
// bin pointer is overwritten, not freed.
void ResetFitDurationHistogram(FitDurationHistogramData* data) {
  data->firstDecade = -5;
  data->decades = 5;
  data->binsPerDecade = 20;
  data->ticksPerDecade = 5;
  data->minimumTicks = 2;
  data->countsPerTick = 10;
  data->maximumValue = 0.0;
  data->squareRootScale = 0;
  data->unitsPerCount = 0.0;
  data->unitsPerCountTick = 0.0;
  data->decadeWidth = 0.0;
  data->barWidth = 0.0;
  data->decadesPerBin = 0.0;
  data->totalCount = 0;
  data->bins = nullptr;
  data->filterFrequency = 5000.0;
  data->fractionalTolerance = 0.0001;
  data->maximumIterations = 20;
  data->componentCount = 1;
  data->components[0] = {0.0, 0.0001, 0.0};
  data->handleCount = 1;
  data->handles[0] = {};
  data->fitDisplay = FitShowSum;
  data->barStyle = kBarsFilled;
  data->constrainToPositive = 0;
  data->showAxes = 1;
  data->showLabels = 1;
  data->binsRefused = 0;
}

void FreeFitDurationHistogramBins(FitDurationHistogramData* data) {
  if (data->bins != nullptr) FreeLocalMemory(data->bins);
  data->bins = nullptr;
}

// On false, n is left unwritten. Zero decades is accepted and gives zero regular bins.
bool GetFitDurationBinLayout(const FitDurationHistogramData* data, std::int32_t* n) {
  // Multiplied in 64 bits, so large settings cannot overflow before the limit check; the narrowing
  // afterwards is then exact.
  const std::int64_t bins = static_cast<std::int64_t>(data->decades) * data->binsPerDecade;
  if (data->binsPerDecade <= 0 || bins < 0 || bins > kMaxFitHistogramBins) return false;
  *n = static_cast<std::int32_t>(bins);
  return true;
}

std::int32_t GetFitDurationRegularBinCount(const FitDurationHistogramData* data) {
  std::int32_t n = 0;
  if (data->bins == nullptr || !GetFitDurationBinLayout(data, &n)) return 0;
  return n;
}

// The cast keeps k / binsPerDecade from being an integer division. With the defaults, edge 0 is
// 10^-5 s, edge 20 is 10^-4 s and edge 100 is 1 s.
double GetFitDurationBinEdge(const FitDurationHistogramData* data, std::int32_t k) {
  return std::pow(10.0, data->firstDecade + static_cast<double>(k) / data->binsPerDecade);
}

void GetFitDurationIncludedDecades(const FitDurationHistogramData* data, double* low, double* high) {
  *low = data->firstDecade;
  *high = static_cast<double>(data->firstDecade) + data->decades;
  const std::int32_t n = GetFitDurationRegularBinCount(data);
  std::int32_t first = 1;
  while (first <= n && (data->bins[first].excluded & kFitBinExcluded)) ++first;
  // Reached with every bin excluded or with no bins at all; the axis limits set above stand.
  if (first > n) return;
  // The backward scan needs no lower bound, because bin first is known to be included and stops it
  // at the latest.
  std::int32_t last = n;
  while (data->bins[last].excluded & kFitBinExcluded) --last;
  *low = data->firstDecade + static_cast<double>(first - 1) / data->binsPerDecade;
  *high = data->firstDecade + static_cast<double>(last) / data->binsPerDecade;
}

// The mean of two logarithms is the logarithm of the geometric mean. With the default settings and
// just the dead time excluding bins, the included range is -4.45 to 0, so the start is 10^-2.225,
// about 0.006 s.
double GetFitDurationStartingTimeConstant(const FitDurationHistogramData* data) {
  double low = 0.0, high = 0.0;
  GetFitDurationIncludedDecades(data, &low, &high);
  return std::pow(10.0, (low + high) / 2.0);
}

// The frequency must not be zero. At 5000 Hz this is 1 / 30000 s, about 33.3 microseconds.
double GetFitDeadTime(const FitDurationHistogramData* data) { return 1.0 / (6.0 * data->filterFrequency); }

double CorrectFitFilteredDuration(double t, double fc) {
  // At 5000 Hz the limit is 100 microseconds. A level of 20 microseconds is counted at about 38.4,
  // while at the limit itself the added term is below 0.01 microseconds, so the two branches meet
  // almost without a step.
  if (t > 1.0 / (2.0 * fc)) return t;
  const double a = kCorrectionLength / fc;
  const double b2 = kCorrectionSquare * fc * fc;
  const double b3 = kCorrectionCube * fc * fc * fc;
  return t + a * std::exp(-t / a - b2 * t * t - b3 * t * t * t);
}

void BuildFitDurationHistogram(WindowRecord* frame) {
  FitDocumentState* document = FitDocumentOf(frame);
  FitDurationHistogramData* data = &document->durationHistogram;
  // The old bins go first, so a failed build leaves no histogram rather than one that no longer
  // matches the settings.
  FreeFitDurationHistogramBins(data);
  std::int32_t n = 0;
  // The extra two elements are the end bins. Marking ORs into the bins and counting increments
  // them, so the array has to start out zeroed.
  if (GetFitDurationBinLayout(data, &n))
    data->bins = static_cast<FitHistogramBin*>(AllocLocalMemory((static_cast<std::size_t>(n) + 2) * sizeof(FitHistogramBin)));
  data->binsRefused = data->bins == nullptr ? 1 : 0;
  if (data->bins == nullptr) {
    data->totalCount = 0;
    data->maximumValue = 0.0;
    ShowFitNoMemory(frame, "duration histogram");
    return;
  }
  // Has to run before the counting loop, which drops a level that falls in a marked bin. Marking
  // afterwards would leave those levels in the counts.
  ExcludeFitDurationBins(document);
  for (std::int32_t i = 0; i < document->levels.count; ++i) {
    const LevelRecord* level = GetLevelRecord(&document->levels, i);
    // Written as a negated comparison so that NaN is rejected along with zero and negative
    // durations, for which log10 has no finite value.
    if (level == nullptr || level->levelFlags != 0 || !(level->duration > 0.0)) continue;
    const double t = CorrectFitFilteredDuration(level->duration, data->filterFrequency);
    // The argument is the distance from the left end of the axis in bins: with the defaults, 10^-3
    // s gives 20 x (-3 + 5) = 40. The corrected duration is binned, not the stored one, and a
    // negative index means the level is not counted.
    const std::int32_t k = FindFitHistogramBin(data->binsPerDecade * (std::log10(t) - data->firstDecade), n);
    if (k < 0 || (data->bins[k].excluded & kFitBinExcluded) != 0) continue;
    ++data->bins[k].count;
  }
  // Passes n + 2 so that the end bins are included, and sets the maximum and the total that the
  // curve and Autoscale depend on.
  ScaleFitHistogramCounts(data->squareRootScale != 0, n + 2, data->bins, &data->maximumValue, &data->totalCount);
}

// Only adds marks and never clears one, so widening a criterion needs fresh bins from
// BuildFitDurationHistogram. The dead time is applied in every mode, and the range comes from the
// Level criteria.
void ExcludeFitDurationBins(FitDocumentState* document) {
  FitDurationHistogramData* data = &document->durationHistogram;
  const LevelFilterCriteria& criteria = document->levels.criteria[LevelSetLevel];
  const double deadTime = GetFitDeadTime(data);
  switch (criteria.durationMode) {
    case FilterInclude: ExcludeDurationBinsOutside(data, criteria.durationHigh, criteria.durationLow, deadTime); break;
    case FilterExclude: ExcludeDurationBinsInside(data, criteria.durationHigh, criteria.durationLow, deadTime); break;
    default: ExcludeDurationBinsBelowDeadTime(data, deadTime); break;
  }
}

// Tests the left edge, so a bin that straddles the dead time is excluded whole. With the defaults,
// bin 11 spans 31.6 to 35.5 microseconds around a dead time of 33.3 and is marked; bin 12 is the
// first one kept.
void ExcludeDurationBinsBelowDeadTime(FitDurationHistogramData* data, double deadTime) {
  MarkBins(data, [&](double lo, double) { return deadTime > lo; });
}

// A bin stays only if it lies entirely within the range, so one cut by either limit is marked.
// Note the argument order, high before low.
void ExcludeDurationBinsOutside(FitDurationHistogramData* data, double high, double low, double deadTime) {
  MarkBins(data, [&](double lo, double hi) { return !(low <= lo && hi <= high && deadTime <= lo); });
}

// Marks a bin when one of its edges falls in the range. The mixed strict and inclusive comparisons
// keep a bin that ends exactly at low or begins exactly at high.
void ExcludeDurationBinsInside(FitDurationHistogramData* data, double high, double low, double deadTime) {
  MarkBins(data, [&](double lo, double hi) {
    return (low <= lo && lo < high) || (low < hi && hi <= high) || deadTime > lo;
  });
}

void AutoscaleFitDurationHistogram(WindowRecord* frame) {
  FitDocumentState* document = FitDocumentOf(frame);
  FitDurationHistogramData* data = &document->durationHistogram;
  double lo = 0.0, hi = 0.0;
  if (!SelectedDurationRange(&document->levels, &lo, &hi) || !(lo > 0.0) || !std::isfinite(hi)) return;
  // trunc rounds toward zero, so below 1 s a further decade is taken off: 0.0002 s has log10 of
  // about -3.7, which truncates to -3 and becomes -4. An exact power such as 0.001 s also moves
  // down one, to -4.
  const double first = std::trunc(std::log10(lo)) - (lo >= 1.0 ? 0.0 : 1.0);
  // The axis ends at the decade above the longest duration, so that level
  // lies inside it.
  const double decades = std::max(1.0, std::floor(std::log10(hi)) + 1.0 - first);
  // With a first decade of -4 and a longest duration of 0.5 s, decades is -1 + 1 + 4 = 4, and the
  // axis ends at 1 s.
  data->firstDecade = static_cast<std::int32_t>(first);
  data->decades = static_cast<std::int32_t>(decades);
  BuildFitDurationHistogram(frame);
  // Must follow the rebuild, which sets the maximumValue used here.
  data->countsPerTick = ChooseFitCountsPerTick(data->maximumValue, data->squareRootScale != 0);
}

// Each term is area x ln 10 x u x exp(-u) with u = t / tau, the exponential density restated per
// decade, and the final division scales it to one bin. A term of area 1000 at t = tau with 20 bins
// per decade gives 1000 x 2.3026 x 0.3679 / 20, about 42.4. Out-of-range first and last are
// clamped, and an empty range gives 0.
double GetFitExponentialLogDensity(const FitDurationHistogramData* data, double x, std::int32_t first,
                                   std::int32_t last) {
  const double t = std::pow(10.0, x);
  double sum = 0.0;
  last = std::min(last, ComponentCount(data));
  for (std::int32_t j = std::max(first, 0); j < last; ++j) {
    const FitDurationComponent& c = data->components[j];
    const double u = t / c.timeConstant;
    sum += c.area * kLn10 * u * std::exp(-u);
  }
  return sum / data->binsPerDecade;
}

double GetFitDurationCurveY(const FitDurationHistogramData* data, double x, double yBase, double yTop,
                            double unitsPerCount, std::int32_t first, std::int32_t last) {
  const double d = GetFitExponentialLogDensity(data, x, first, last);
  // Device y grows downward, so a count is subtracted from the base line.
  if (!data->squareRootScale) return yBase - d * unitsPerCount;
  // Besides being the right height, this avoids 0 / 0 when the histogram is empty and maximumValue
  // is 0.
  if (d == 0.0) return yBase;
  // A negative density (a component of negative area) plots below the base line.
  const double sign = d > 0.0 ? 1.0 : -1.0;
  // The curve reaches yTop when the density equals maximumValue squared. With a maximumValue of
  // 10, a density of 25 draws at sqrt(25 / 100), half the height. unitsPerCount plays no part on
  // this scale.
  return yBase - std::sqrt(std::fabs(d) / (data->maximumValue * data->maximumValue)) * (yBase - yTop) * sign;
}

// Uses the component weights, not the areas. The result starts from 0 at t = 0 only when the
// weights sum to 1.
double GetFitExponentialMixtureCdf(const FitDurationHistogramData* data, double t) {
  double sum = 0.0;
  const std::int32_t count = ComponentCount(data);
  for (std::int32_t j = 0; j < count; ++j)
    sum += data->components[j].weight * std::exp(-t / data->components[j].timeConstant);
  return 1.0 - sum;
}

double IntegrateFitExponentialOverIncludedBins(const FitDurationHistogramData* data) {
  FitDurationHistogramView view;
  if (!DescribeFitDurationHistogram(data, &view)) return kNoMass;
  double p[kFitParameterCapacity] = {};
  GetFitDurationParameters(data, p, kFitParameterCapacity);
  const double mass = ComputeExponentialIncludedMass(&view.histogram, p, kFitParameterCapacity);
  return mass == 0.0 ? kNoMass : mass;
}

// The histogram member holds pointers into the counts member of the same view, so a copied view
// would still refer to the original's counts. Keep the view in place and alive while the histogram
// is in use.
bool DescribeFitDurationHistogram(const FitDurationHistogramData* data, FitDurationHistogramView* view) {
  std::int32_t n = 0;
  if (data->bins == nullptr || !GetFitDurationBinLayout(data, &n)) return false;
  CollectFitHistogramCounts(data->bins, n, &view->counts);
  view->histogram = {static_cast<double>(data->firstDecade), 1.0 / data->binsPerDecade, n,
                     view->counts.counts.data(), view->counts.excluded.data(), view->counts.includedCount,
                     std::min(ComponentCount(data), kFitParameterCapacity / 2)};
  return true;
}

// Values are laid out in pairs, so an odd capacity loses its last slot: 5 allows two components
// and returns 4. With kFitParameterCapacity the limit equals the term count in
// DescribeFitDurationHistogram, which keeps vector and histogram in step.
std::int32_t GetFitDurationParameters(const FitDurationHistogramData* data, double* p, std::int32_t capacity) {
  const std::int32_t m = std::min(ComponentCount(data), capacity / 2);
  for (std::int32_t j = 0; j < m; ++j) {
    p[2 * j] = data->components[j].timeConstant;
    p[2 * j + 1] = data->components[j].weight;
  }
  return 2 * m;
}

// Components and handles have separate arrays and counts; this call leaves the handles alone, and
// DeleteFitDurationComponentHandles removes those.
void DeleteFitDurationComponent(FitDurationHistogramData* data, std::int32_t i) {
  RemoveFitComponent(data->components, &data->componentCount, i);
}

void DeleteFitDurationComponentHandles(FitDurationHistogramData* data, std::int32_t i) {
  RemoveFitTermHandle(data->handles, nullptr, &data->handleCount, i);
}

int WriteFitDurationHistogramText(const FitDurationHistogramData* data, bool fitParametersShown,
                                  FileHandle* file) {
  // Half a bin back from the right edge on the log axis, hence the geometric middle in seconds.
  // With the defaults, bin 1 has its centre at -4.975, about 1.06e-5 s.
  const auto centre = [&](std::int32_t k) { return data->firstDecade + (k - 0.5) / data->binsPerDecade; };
  return WriteFitHistogramRows(
      data->bins, GetFitDurationRegularBinCount(data), fitParametersShown, data->fitDisplay, ComponentCount(data),
      file, [&](std::string* row, std::int32_t k) { AppendFitExact(row, std::pow(10.0, centre(k))); },
      [&](std::int32_t k, std::int32_t first, std::int32_t last) {
        return GetFitExponentialLogDensity(data, centre(k), first, last);
      });
}

int WriteFitDurationParametersText(const FitDurationHistogramData* data, FileHandle* file) {
  const std::int32_t count = ComponentCount(data);
  std::string row;
  for (std::int32_t j = 0; j < count; ++j) {
    // One string serves all rows, so it is emptied before each component.
    row.clear();
    AppendFitFixed(&row, data->components[j].weight, 3);
    // Time constants span many decades (microseconds to seconds): fixed
    // decimals of a second would cut the short ones to a digit or to 0, so
    // they are written with eight significant digits, as the window shows
    // them in an exponent form and the amplitude terms are written.
    AppendFitExponent(&row, data->components[j].timeConstant, 7);
    // Stops at the first error, since the file is already closed by then and no further row may be
    // written.
    if (int error = WriteFitTextRow(file, row)) return error;
  }
  return 0;
}

// The flag is set before the other units are started, so a call that comes back here during their
// start-up returns at once.
void InitFitDurationHistogramUnit() {
  if (gDurationHistogramUnitReady) return;
  gDurationHistogramUnitReady = true;
  InitFitHistogramCountUnit();
  InitFitLevelTableUnit();
  InitFitAnalysisUnit();
}
