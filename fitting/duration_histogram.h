// The duration (dwell-time) histogram of the selected levels on logarithmic
// bins: the filter correction of very short durations, the exclusion of
// bins below the dead time and by the Level criteria's duration range, the
// Autoscale arithmetic, the exponential components of the duration fit with
// their curve, distribution function and mass over the included bins, and
// the Export Text rows. Durations are in seconds; the axis is log10 of the
// duration, and the bin step in decades comes from the settings,
// 1 / binsPerDecade.
#pragma once

#include <cstdint>

#include "fitting/document.h"
#include "fitting/histogram_counts.h"
#include "framework/base/files.h"
#include "numerics/fit/shared/exponential_mixture.h"

void ResetFitDurationHistogram(FitDurationHistogramData* data);
void FreeFitDurationHistogramBins(FitDurationHistogramData* data);

// The regular bin count decades x binsPerDecade; false when it is negative,
// above kMaxFitHistogramBins, or binsPerDecade is not positive.
bool GetFitDurationBinLayout(const FitDurationHistogramData* data, std::int32_t* n);
// Regular bins of the current bin array (0 without bins).
std::int32_t GetFitDurationRegularBinCount(const FitDurationHistogramData* data);
// Edge k (0 .. n) of the regular bins: 10^(firstDecade + k / binsPerDecade) s.
double GetFitDurationBinEdge(const FitDurationHistogramData* data, std::int32_t k);
// The included regular bins in decades: log10 of the left edge of the first
// and of the right edge of the last. Without bins, or with none included,
// the axis.
void GetFitDurationIncludedDecades(const FitDurationHistogramData* data, double* low, double* high);
// Where a duration term starts: the geometric middle of the included bins,
// where the likelihood sees a term move.
double GetFitDurationStartingTimeConstant(const FitDurationHistogramData* data);
// The dead time 1 / (6 fc) of the recording filter.
double GetFitDeadTime(const FitDurationHistogramData* data);
// The duration at which a level of true duration t is counted: below half a
// filter period, t + a exp(-t/a - b2 t^2 - b3 t^3) with a = 0.1787 / fc,
// b2 = 7.589 fc^2 and b3 = 30.578 fc^3 (the filter lengthens brief events);
// t itself above.
double CorrectFitFilteredDuration(double t, double filterFrequency);

// The regular bins as the exponential-mixture functions of the fit engine
// read them (the block's components as terms); false without bins.
struct FitDurationHistogramView {
  FitHistogramCounts counts;
  ExponentialHistogram histogram;
};
bool DescribeFitDurationHistogram(const FitDurationHistogramData* data, FitDurationHistogramView* view);
// The parameter vector of the block's components: time constant, weight per
// component (at most capacity / 2 of them). Returns the parameter count.
std::int32_t GetFitDurationParameters(const FitDurationHistogramData* data, double* p, std::int32_t capacity);

// Rebuilds the bins from the selected levels of the frame's document; levels
// of duration 0 or less are not counted anywhere. Without memory (or with a
// refused layout) the message names "duration histogram" and there are no bins.
void BuildFitDurationHistogram(WindowRecord* frame);
// Dead-time and criterion exclusion of the document's duration bins.
void ExcludeFitDurationBins(FitDocumentState* document);
void ExcludeDurationBinsBelowDeadTime(FitDurationHistogramData* data, double deadTime);
void ExcludeDurationBinsOutside(FitDurationHistogramData* data, double high, double low, double deadTime);
void ExcludeDurationBinsInside(FitDurationHistogramData* data, double high, double low, double deadTime);

// Autoscale: the decades from the shortest to the longest selected duration
// (the longest inside the axis), the bins rebuilt, the y tick step from the
// tallest bin. Nothing changes without a selected level or when the shortest
// is not positive.
void AutoscaleFitDurationHistogram(WindowRecord* frame);

// Expected count in one logarithmic bin at x = log10 t of components
// first .. last - 1.
double GetFitExponentialLogDensity(const FitDurationHistogramData* data, double x, std::int32_t first,
                                   std::int32_t last);
// Device y of the fit curve at x = log10 t.
double GetFitDurationCurveY(const FitDurationHistogramData* data, double x, double yBase, double yTop,
                            double unitsPerCount, std::int32_t first, std::int32_t last);
// 1 - sum_j weight_j exp(-t / tau_j).
double GetFitExponentialMixtureCdf(const FitDurationHistogramData* data, double t);
// Mass of the mixture over the included regular bins; 1e-50 for none.
double IntegrateFitExponentialOverIncludedBins(const FitDurationHistogramData* data);

void DeleteFitDurationComponent(FitDurationHistogramData* data, std::int32_t i);
void DeleteFitDurationComponentHandles(FitDurationHistogramData* data, std::int32_t i);

// Export Text rows: one per regular bin (centre in s, count, and while the
// fit parameters are shown the fit columns of fitDisplay), and one per
// component (weight, time constant in s). 0, or the write error after the
// file was closed (*file is then kNoFileHandle).
int WriteFitDurationHistogramText(const FitDurationHistogramData* data, bool fitParametersShown,
                                  FileHandle* file);
int WriteFitDurationParametersText(const FitDurationHistogramData* data, FileHandle* file);

void InitFitDurationHistogramUnit();
