// The amplitude histogram of the selected levels: its bins and their
// exclusion by the Level criteria's amplitude range, the Autoscale
// arithmetic, the Gaussian components of the amplitude fit with their
// curve, distribution function and mass over the included bins, and the
// rows that Export Text writes for the histogram and its fit parameters.
//
// Amplitudes in the block are in pA (the axis unit); levels hold amperes.
// The bin width comes from the settings (FitAmplitudeBinWidth); the layout
// fields of the block only serve the drawing.
#pragma once

#include <cstdint>

#include "fitting/document.h"
#include "fitting/histogram_counts.h"
#include "framework/base/files.h"
#include "numerics/fit/shared/gaussian_mixture.h"

inline constexpr double kPicoampere = 1e-12;

void ResetFitAmplitudeHistogram(FitAmplitudeHistogramData* data);
void FreeFitAmplitudeHistogramBins(FitAmplitudeHistogramData* data);

// The width of one bin in pA: tick width / bins per tick. Every use of the
// bin width (bins, exclusion, curve, mass, text rows) takes it from the
// settings, never from the window's layout values, which exist only once a
// window has drawn. A count of bins per tick that is not positive gives a
// width the layout below refuses.
double FitAmplitudeBinWidth(const FitAmplitudeHistogramData* data);
// A tenth of that bin, the floor of a fitted standard deviation and the
// margin by which a fitted mean may lie off the axis.
double FitAmplitudeTenthOfBin(const FitAmplitudeHistogramData* data);
// The regular bin count ticks x binsPerTick and the bin width in pA; false
// when the settings give a negative count, one above kMaxFitHistogramBins or
// a width that is not a positive finite number.
bool GetFitAmplitudeBinLayout(const FitAmplitudeHistogramData* data, std::int32_t* n, double* width);
// Regular bins of the current bin array (0 without bins).
std::int32_t GetFitAmplitudeRegularBinCount(const FitAmplitudeHistogramData* data);

// The regular bins as the Gaussian-mixture functions of the fit engine read
// them (pA, the block's components as terms); false without bins.
struct FitAmplitudeHistogramView {
  FitHistogramCounts counts;
  MixtureHistogram histogram;
};
bool DescribeFitAmplitudeHistogram(const FitAmplitudeHistogramData* data, FitAmplitudeHistogramView* view);
// The parameter vector of the block's components: weight, mean, sd per
// component (at most capacity / 3 of them). Returns the parameter count.
std::int32_t GetFitAmplitudeParameters(const FitAmplitudeHistogramData* data, double* p, std::int32_t capacity);

// Rebuilds the bins from the selected levels of the frame's document. Without
// memory (or with a refused layout) the message names "amplitude histogram"
// and the histogram has no bins.
void BuildFitAmplitudeHistogram(WindowRecord* frame);
// The Level set's amplitude criterion on the bins: Include marks every bin
// not wholly inside [low, high], Exclude every bin with an edge inside it;
// Select All marks nothing. high and low in pA.
void ExcludeFitAmplitudeBinsByCriterion(const LevelTable* levels, FitAmplitudeHistogramData* data, double high,
                                        double low);
void ExcludeFitAmplitudeBinsOutside(FitAmplitudeHistogramData* data, double high, double low);
void ExcludeFitAmplitudeBinsInside(FitAmplitudeHistogramData* data, double high, double low);

// Autoscale: tick width and axis from the selected amplitudes, the bins
// rebuilt, the y tick step from the tallest bin. Nothing changes without a
// selected level.
void AutoscaleFitAmplitudeHistogram(WindowRecord* frame);

// Expected count in one bin at x (pA) of components first .. last - 1.
double GetFitGaussianSumDensity(const FitAmplitudeHistogramData* data, double x, std::int32_t first,
                                std::int32_t last);
// Device y of the fit curve at x between the base line yBase and the top yTop.
double GetFitAmplitudeCurveY(const FitAmplitudeHistogramData* data, double x, double yBase, double yTop,
                             double unitsPerCount, std::int32_t first, std::int32_t last);
// The mixture's distribution function at x (pA); a standard deviation that
// is not positive is first set to 1e-30 in the component itself.
double GetFitGaussianMixtureCdf(FitAmplitudeHistogramData* data, double x);
// Mass of the mixture over the included regular bins (exact erfc masses per
// run of included bins, as the fit's normaliser takes them); 1e-30 for none.
double IntegrateFitGaussianOverIncludedBins(const FitAmplitudeHistogramData* data);

// Removes component i (manual fitting), and handle i with the renumbering of
// the later handles' components.
void DeleteFitAmplitudeComponent(FitAmplitudeHistogramData* data, std::int32_t i);
void DeleteFitAmplitudeComponentHandles(FitAmplitudeHistogramData* data, std::int32_t i);

// Export Text rows: one per regular bin (centre in A, count, and while the
// fit parameters are shown the fit columns of fitDisplay), and one per
// component (weight, mean and sd in A). 0, or the write error after the
// file was closed (*file is then kNoFileHandle).
int WriteFitAmplitudeHistogramText(const FitAmplitudeHistogramData* data, bool fitParametersShown,
                                   FileHandle* file);
int WriteFitAmplitudeParametersText(const FitAmplitudeHistogramData* data, FileHandle* file);

void InitFitAmplitudeHistogramUnit();
