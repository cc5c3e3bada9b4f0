/*
 * Sorts the amplitudes of the selected levels into bins of equal width and evaluates a Gaussian
 * mixture on the same axis for the curve, the fit and the text rows. Autoscale chooses the axis
 * and then runs the build, which replaces the bin array, marks excluded bins, counts levels and
 * scales the heights, in that order. All of this works on one block in the document, whose tick
 * settings define the layout of the bin array, so changing them calls for a rebuild.
 */
#include "fitting/amplitude_histogram.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/formats/histogram_bar_style.h"
#include "fitting/histogram_counts.h"
#include "fitting/messages.h"
#include "fitting/selection.h"
#include "fitting/text_rows.h"
#include "numerics/fit/shared/fit_engine.h"
#include "numerics/fit/shared/fit_terms.h"
#include "numerics/fit/shared/gaussian_mixture.h"

namespace {

bool gAmplitudeHistogramUnitReady = false;

constexpr double kSqrtTwoPi = 2.506628274631;  // sqrt(6.283185307178)
constexpr double kSmallestDeviation = 1e-30;
constexpr double kNoMass = 1e-30;

std::int32_t ComponentCount(const FitAmplitudeHistogramData* data) {
  return ClampTermCount(data->componentCount, kFitComponentCapacity);
}

void MarkBin(FitHistogramBin* bin) { bin->excluded |= kFitBinExcluded; }

// Edges of regular bin k in pA.
void BinEdges(const FitAmplitudeHistogramData* data, double width, std::int32_t k, double* lo, double* hi) {
  *lo = data->firstAmplitude + (k - 1) * width;
  *hi = data->firstAmplitude + k * width;
}

// Minimum and maximum amplitude (pA) of the selected levels; false without one.
bool SelectedAmplitudeRange(const LevelTable* levels, double* lo, double* hi) {
  bool any = false;
  for (std::int32_t i = 0; i < levels->count; ++i) {
    const LevelRecord* level = GetLevelRecord(levels, i);
    // A level with a flag set is left out here and in the build, so axis and bins rest on the same
    // levels.
    if (level == nullptr || level->levelFlags != 0) continue;
    const double a = level->amplitude / kPicoampere;
    *lo = any ? std::min(*lo, a) : a;
    *hi = any ? std::max(*hi, a) : a;
    any = true;
  }
  return any;
}

}  // namespace

void ResetFitAmplitudeHistogram(FitAmplitudeHistogramData* data) {
  data->firstAmplitude = 0.0;
  // With 20 bins per tick and 1 pA per tick this gives 100 bins of 0.05 pA, from 0 to 5 pA.
  data->ticks = 5;
  data->binsPerTick = 20;
  data->maximumValue = 0.0;
  data->tickWidth = 1.0;
  data->unitsPerAmplitude = 0.0;
  data->tickSpacing = 0.0;
  data->barWidth = 0.0;
  data->unitsPerCount = 0.0;
  data->unitsPerCountTick = 0.0;
  data->minimumTicks = 2;
  data->countsPerTick = 100;
  data->squareRootScale = 0;
  data->totalCount = 0;
  // Drops the pointer without freeing it: a block that still owns bins must release them before a
  // reset.
  data->bins = nullptr;
  data->fractionalTolerance = 0.0001;
  data->maximumIterations = 20;
  data->componentCount = 1;
  // Weight 0, mean 1 pA, sd 1 pA, area 0: the curve stays at zero until the component gets an
  // area.
  data->components[0] = {0.0, 1.0, 1.0, 0.0};
  data->handleCount = 1;
  data->peakHandles[0] = {};
  data->widthHandleScale = 1.0;
  data->fitDisplay = FitShowSum;
  data->barStyle = kBarsFilled;
  data->showAxes = 1;
  data->showLabels = 1;
}

void FreeFitAmplitudeHistogramBins(FitAmplitudeHistogramData* data) {
  if (data->bins != nullptr) FreeLocalMemory(data->bins);
  data->bins = nullptr;
}

double FitAmplitudeBinWidth(const FitAmplitudeHistogramData* data) { return data->tickWidth / data->binsPerTick; }

// Divided once, as the fits have always taken it, so that the floor stays
// the same number to the last bit.
double FitAmplitudeTenthOfBin(const FitAmplitudeHistogramData* data) {
  return data->tickWidth / (data->binsPerTick * 10.0);
}

bool GetFitAmplitudeBinLayout(const FitAmplitudeHistogramData* data, std::int32_t* n, double* width) {
  // Multiplied in 64 bits, so that two large settings cannot overflow before the limit is checked.
  const std::int64_t bins = static_cast<std::int64_t>(data->ticks) * data->binsPerTick;
  const double w = FitAmplitudeBinWidth(data);
  // The form !(w > 0.0) also refuses a NaN. Zero bins pass and leave just the underflow and
  // overflow bins.
  if (bins < 0 || bins > kMaxFitHistogramBins || !(w > 0.0) || !std::isfinite(w)) return false;
  *n = static_cast<std::int32_t>(bins);
  *width = w;
  return true;
}

// The count comes from the current settings and is not stored with the array, so a caller may
// index bins by it only while the settings are those of the last build.
std::int32_t GetFitAmplitudeRegularBinCount(const FitAmplitudeHistogramData* data) {
  std::int32_t n = 0;
  double w = 0.0;
  if (data->bins == nullptr || !GetFitAmplitudeBinLayout(data, &n, &w)) return 0;
  return n;
}

void BuildFitAmplitudeHistogram(WindowRecord* frame) {
  FitDocumentState* document = FitDocumentOf(frame);
  FitAmplitudeHistogramData* data = &document->amplitudeHistogram;
  // Freeing also nulls the pointer, so the one test below catches both a refused layout and a
  // failed allocation.
  FreeFitAmplitudeHistogramBins(data);
  std::int32_t n = 0;
  double w = 0.0;
  if (GetFitAmplitudeBinLayout(data, &n, &w))
    data->bins = static_cast<FitHistogramBin*>(AllocLocalMemory((static_cast<std::size_t>(n) + 2) * sizeof(FitHistogramBin)));
  if (data->bins == nullptr) {
    data->totalCount = 0;
    data->maximumValue = 0.0;
    ShowFitNoMemory(frame, "amplitude histogram");
    return;
  }
  const LevelFilterCriteria& criteria = document->levels.criteria[LevelSetLevel];
  // Must come before the counting loop, which skips levels that fall into a marked bin.
  ExcludeFitAmplitudeBinsByCriterion(&document->levels, data, criteria.amplitudeHigh / kPicoampere,
                                     criteria.amplitudeLow / kPicoampere);
  for (std::int32_t i = 0; i < document->levels.count; ++i) {
    const LevelRecord* level = GetLevelRecord(&document->levels, i);
    if (level == nullptr || level->levelFlags != 0) continue;
    // The position is measured in bin widths from the left edge: 2.53 pA with a start of 0 and a
    // width of 0.05 gives 50.6, inside bin 51 (2.50 to 2.55).
    const std::int32_t k = FindFitHistogramBin((level->amplitude / kPicoampere - data->firstAmplitude) / w, n);
    if (k < 0 || (data->bins[k].excluded & kFitBinExcluded) != 0) continue;
    ++data->bins[k].count;
  }
  ScaleFitHistogramCounts(data->squareRootScale != 0, n + 2, data->bins, &data->maximumValue, &data->totalCount);
}

void ExcludeFitAmplitudeBinsByCriterion(const LevelTable* levels, FitAmplitudeHistogramData* data, double high,
                                        double low) {
  switch (levels->criteria[LevelSetLevel].amplitudeMode) {
    case FilterInclude: ExcludeFitAmplitudeBinsOutside(data, high, low); break;
    case FilterExclude: ExcludeFitAmplitudeBinsInside(data, high, low); break;
    default: break;
  }
}

void ExcludeFitAmplitudeBinsOutside(FitAmplitudeHistogramData* data, double high, double low) {
  const std::int32_t n = GetFitAmplitudeRegularBinCount(data);
  const double w = FitAmplitudeBinWidth(data);
  for (std::int32_t k = 1; k <= n; ++k) {
    double lo = 0.0, hi = 0.0;
    BinEdges(data, w, k, &lo, &hi);
    // A bin that the range cuts is marked as well: with low 1.2, high 2 and bins of 0.5 from 0,
    // bin 3 (1.0 to 1.5) goes and bin 4 (1.5 to 2.0) stays.
    if (!(low <= lo && hi <= high)) MarkBin(&data->bins[k]);
  }
}

void ExcludeFitAmplitudeBinsInside(FitAmplitudeHistogramData* data, double high, double low) {
  const std::int32_t n = GetFitAmplitudeRegularBinCount(data);
  const double w = FitAmplitudeBinWidth(data);
  for (std::int32_t k = 1; k <= n; ++k) {
    double lo = 0.0, hi = 0.0;
    BinEdges(data, w, k, &lo, &hi);
    // The strict comparisons spare bins that merely touch the range: for 1 to 2, the bins 0.5 to
    // 1.0 and 2.0 to 2.5 stay.
    if ((low <= lo && lo < high) || (low < hi && hi <= high)) MarkBin(&data->bins[k]);
  }
}

void AutoscaleFitAmplitudeHistogram(WindowRecord* frame) {
  FitDocumentState* document = FitDocumentOf(frame);
  FitAmplitudeHistogramData* data = &document->amplitudeHistogram;
  double lo = 0.0, hi = 0.0;
  if (!SelectedAmplitudeRange(&document->levels, &lo, &hi)) return;
  const double range = hi - lo;
  // The step is a 1-2-5 multiple of the decade below the quarter range, so
  // the axis holds four to ten ticks.
  double e = 0.0, m = 0.0;
  if (range > 0.0) {
    // The floor keeps m between 0 and 1 for small ranges too: a range of 12 gives log10(3) =
    // 0.477, so e = 0; 0.12 gives -1.523, so e = -2 and m is again 0.477.
    const double v = std::log10(range / 4.0);
    e = std::floor(v);
    m = v - e;
  } else if (hi != 0.0) {
    // With a single amplitude its own size sets the step; if that is 0, e and m both stay 0.
    const double v = std::log10(std::fabs(hi));
    e = std::floor(v);
    m = v - e;
  }
  const double step = ChooseFitAxisStep(e, m);
  // The reader keeps amplitudes far inside the doubles, so the step and the
  // tick counts below are finite; an axis without them is left as it was.
  if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(range)) return;
  double start = 0.0;
  std::int64_t ticks = 0;
  if (range > 0.0) {
    // trunc rounds towards zero, so a negative start needs one more step down: lo = -1.3 with step
    // 2 gives 0, then -2.
    start = std::trunc(lo / step) * step;
    if (start != lo && lo < 0.0) start -= step;
    // The smallest and the largest amplitude must lie inside the axis, as
    // the bins will place them: a start rounded above the smallest, or an
    // axis ending exactly on the largest, would push them off it.
    const std::int32_t perTick = data->binsPerTick > 0 ? data->binsPerTick : 1;
    const double w = step / perTick;
    if ((lo - start) / w < 0.0) start -= step;
    // For hi = 6.7, start = -2, step 2 and 20 bins per tick, trunc gives 4 ticks; 87 bin widths do
    // not fit in 80, so the loop makes it 5 and the axis ends at 8.
    ticks = static_cast<std::int64_t>(std::trunc((hi - start) / step));
    while (ticks < INT32_MAX && (hi - start) / w >= static_cast<double>(ticks) * perTick) ++ticks;
  } else {
    // One step of room on either side of the single amplitude; a span that is not a whole number
    // of steps gets an extra tick.
    start = lo - step;
    const double span = (hi + step) - start;
    ticks = static_cast<std::int64_t>(std::trunc(span / step));
    if (ticks * step != span) ++ticks;
  }
  data->tickWidth = step;
  data->ticks = static_cast<std::int32_t>(std::min<std::int64_t>(ticks, INT32_MAX));
  data->firstAmplitude = start;
  // The build sets maximumValue, from which the next line chooses the count axis.
  BuildFitAmplitudeHistogram(frame);
  data->countsPerTick = ChooseFitCountsPerTick(data->maximumValue, data->squareRootScale != 0);
}

// Area times normal density times bin width: area 1000, sd 1 and width 0.05 give about 19.9 counts
// at the mean. The index range is clipped to the existing components; sd is a divisor and must not
// be 0.
double GetFitGaussianSumDensity(const FitAmplitudeHistogramData* data, double x, std::int32_t first,
                                std::int32_t last) {
  double sum = 0.0;
  last = std::min(last, ComponentCount(data));
  for (std::int32_t j = std::max(first, 0); j < last; ++j) {
    const FitAmplitudeComponent& c = data->components[j];
    const double d = x - c.mean;
    sum += c.area * std::exp(-d * d / (2.0 * c.sd * c.sd)) / (kSqrtTwoPi * c.sd);
  }
  return FitAmplitudeBinWidth(data) * sum;
}

double GetFitAmplitudeCurveY(const FitAmplitudeHistogramData* data, double x, double yBase, double yTop,
                             double unitsPerCount, std::int32_t first, std::int32_t last) {
  const double d = GetFitGaussianSumDensity(data, x, first, last);
  if (!data->squareRootScale) return yBase - d * unitsPerCount;
  // Here maximumValue is already a square root, hence its square under the root: a maximum of 10
  // and d = 25 give 5 / 10, half the height. unitsPerCount plays no part.
  return yBase - std::sqrt(d / (data->maximumValue * data->maximumValue)) * (yBase - yTop);
}

double GetFitGaussianMixtureCdf(FitAmplitudeHistogramData* data, double x) {
  double sum = 0.0;
  const std::int32_t count = ComponentCount(data);
  for (std::int32_t j = 0; j < count; ++j) {
    FitAmplitudeComponent& c = data->components[j];
    // Avoids a division by zero and turns the component into a step at its mean. The new value
    // stays in the block, so later curves and exports use it.
    if (c.sd <= 0.0) c.sd = kSmallestDeviation;
    // erf(z) + 1 = 2 - erfc(z), with the fit engine's erfc, so that the
    // distribution function agrees with the masses the fit takes.
    sum += c.weight * (2.0 - ComputeErfcApprox((x - c.mean) / (std::sqrt(2.0) * c.sd)));
  }
  // Each term ran from 0 to twice its weight; at the mean, a single component of weight 1 gives
  // 0.5.
  return sum / 2.0;
}

double IntegrateFitGaussianOverIncludedBins(const FitAmplitudeHistogramData* data) {
  FitAmplitudeHistogramView view;
  if (!DescribeFitAmplitudeHistogram(data, &view)) return kNoMass;
  double p[kFitParameterCapacity] = {};
  GetFitAmplitudeParameters(data, p, kFitParameterCapacity);
  const double mass = ComputeMixtureIncludedMass(&view.histogram, p, kFitParameterCapacity);
  // Zero is replaced so that the result can serve as a divisor.
  return mass == 0.0 ? kNoMass : mass;
}

bool DescribeFitAmplitudeHistogram(const FitAmplitudeHistogramData* data, FitAmplitudeHistogramView* view) {
  std::int32_t n = 0;
  double w = 0.0;
  if (data->bins == nullptr || !GetFitAmplitudeBinLayout(data, &n, &w)) return false;
  CollectFitHistogramCounts(data->bins, n, &view->counts);
  // These pointers lead into view->counts, so the view must outlive their use, and a copied view
  // would still point into the original.
  view->histogram = {data->firstAmplitude, w, n, view->counts.counts.data(), view->counts.excluded.data(),
                     view->counts.includedCount, std::min(ComponentCount(data), kFitParameterCapacity / 3)};
  return true;
}

// Whole components only: a capacity of 8 takes two at most and returns 6, the second one starting
// at p[3].
std::int32_t GetFitAmplitudeParameters(const FitAmplitudeHistogramData* data, double* p, std::int32_t capacity) {
  const std::int32_t m = std::min(ComponentCount(data), capacity / 3);
  for (std::int32_t j = 0; j < m; ++j) {
    p[3 * j] = data->components[j].weight;
    p[3 * j + 1] = data->components[j].mean;
    p[3 * j + 2] = data->components[j].sd;
  }
  return 3 * m;
}

// Leaves the handles alone; their component indices are adjusted by the function below.
void DeleteFitAmplitudeComponent(FitAmplitudeHistogramData* data, std::int32_t i) {
  RemoveFitComponent(data->components, &data->componentCount, i);
}

void DeleteFitAmplitudeComponentHandles(FitAmplitudeHistogramData* data, std::int32_t i) {
  RemoveFitTermHandle(data->peakHandles, data->widthHandles, &data->handleCount, i);
}

int WriteFitAmplitudeHistogramText(const FitAmplitudeHistogramData* data, bool fitParametersShown,
                                   FileHandle* file) {
  const double w = FitAmplitudeBinWidth(data);
  // Bin 1 of a 0.05 pA layout starting at 0 has its centre at 0.025 pA, written as 2.5e-14 A.
  const auto centre = [&](std::int32_t k) { return data->firstAmplitude + (k - 0.5) * w; };
  return WriteFitHistogramRows(
      data->bins, GetFitAmplitudeRegularBinCount(data), fitParametersShown, data->fitDisplay, ComponentCount(data),
      file, [&](std::string* row, std::int32_t k) { AppendFitExponent(row, centre(k) * kPicoampere, 7); },
      [&](std::int32_t k, std::int32_t first, std::int32_t last) {
        return GetFitGaussianSumDensity(data, centre(k), first, last);
      });
}

int WriteFitAmplitudeParametersText(const FitAmplitudeHistogramData* data, FileHandle* file) {
  const std::int32_t count = ComponentCount(data);
  std::string row;
  for (std::int32_t j = 0; j < count; ++j) {
    const FitAmplitudeComponent& c = data->components[j];
    row.clear();
    AppendFitFixed(&row, c.weight, 3);
    AppendFitExponent(&row, c.mean * kPicoampere, 7);
    AppendFitExponent(&row, c.sd * kPicoampere, 7);
    if (int error = WriteFitTextRow(file, row)) return error;
  }
  return 0;
}

void InitFitAmplitudeHistogramUnit() {
  if (gAmplitudeHistogramUnitReady) return;
  // Set before the calls below, so a call that came back here during them would return at once.
  gAmplitudeHistogramUnitReady = true;
  InitFitHistogramCountUnit();
  InitFitLevelTableUnit();
  InitFitAnalysisUnit();
}
