// The two amplitude histograms of the document: the current sweep's samples
// inside its relevant segments, and the selected segments' samples, each
// with its bins, filter, scaling and a mixture of Gaussian fit terms.
#pragma once

#include <cstdint>

#include "framework/base/files.h"
#include "numerics/fit/shared/fit_terms.h"

struct WindowRecord;
struct HistogramWindowState;
struct DocumentState;

struct HistogramBin {
  std::int32_t count;
  double value;        // the display value (the count)
  std::int32_t flags;  // kBinExcluded when the filter excludes the bin
};
inline constexpr std::int32_t kBinExcluded = 2;

struct HistogramFitTerm {
  double weight;
  double current;  // A
  double stdDev;   // A
  double countWeight;  // expected count: weight x total count / included mass
};

// Hit box of one drawn fit-term handle, kept by the histogram windows.
struct TermHandleRecord {
  std::int32_t left, top, right, bottom;
  std::int32_t term;
};

inline constexpr int kMaxHistogramTerms = 100;
// The largest counts per tick that "Counts/tick:" accepts and the
// preferences file keeps.
inline constexpr std::int32_t kMaxCountsPerTick = 300000;

// What a histogram's filter range does to the bins it covers.
inline constexpr std::uint8_t kHistogramFilterNone = 0;     // every bin counts
inline constexpr std::uint8_t kHistogramFilterInclude = 1;  // only the bins in the range count
inline constexpr std::uint8_t kHistogramFilterExclude = 2;  // the bins in the range do not count

struct AmplitudeHistogram {
  double origin;  // A, lower end of the first regular bin
  std::int32_t tickCount;
  std::int32_t binsPerTick;
  double maxCount;  // largest value of the regular bins (last build)
  double tickStep;  // A per tick
  // Layout values written by the histogram windows when they lay out a plot.
  double xScale;     // device units per ampere
  double tickSpan;   // tick width on the device
  double binWidth;   // bin width on the device
  double countScale; // device units per count
  double yTickSpan;
  std::int32_t minYTicks;
  std::int32_t countsPerTick;
  HistogramBin* bins;  // N + 2 entries: underflow, N regular bins, overflow
  std::int32_t allocatedBins;
  std::int32_t includedCount;  // sum of the counts of the included regular bins
  std::uint8_t filterMode;     // kHistogramFilter...
  double filterLow;
  double filterHigh;
  double fitTolerance;
  std::int32_t fitMaxIterations;
  std::int32_t termCount;
  double deviationMultiplier;
  HistogramFitTerm terms[kMaxHistogramTerms];
  std::int32_t handleCount;
  TermHandleRecord peakHandles[kMaxHistogramTerms];
  TermHandleRecord widthHandles[kMaxHistogramTerms];
  std::uint8_t fitDisplay;  // 0 "Component", 1 "Sum", 2 "Both"
  std::uint8_t barStyle;    // HistogramBarStyle
  std::uint8_t showAxes;
  std::uint8_t showLabels;
};

// The term and handle counts bounded by the arrays that hold them.
inline std::int32_t TermCountOf(const AmplitudeHistogram& h) { return ClampTermCount(h.termCount, kMaxHistogramTerms); }
inline std::int32_t HandleCountOf(const AmplitudeHistogram& h) {
  return ClampTermCount(h.handleCount, kMaxHistogramTerms);
}

// ---------------------------------------------------------------- both histograms
// The width of one bin: tick step / bins per tick. Every use of the bin width
// (bins, filters, mass, text rows) takes it from the settings, never from the
// window's layout values, which exist only once a window has drawn.
double HistogramBinWidth(const AmplitudeHistogram* histogram);
// The bin of a sample: 0 below the range, N + 1 at or above its end.
std::int32_t HistogramBinOf(const AmplitudeHistogram* histogram, double sample);
// Include: flags every bin not wholly inside [low, high].
void ExcludeBinsOutsideRange(AmplitudeHistogram* histogram, double high, double low);
// Exclude: flags every bin that overlaps (low, high).
void ExcludeBinsInRange(AmplitudeHistogram* histogram, double high, double low);
void ComputeBinStatistics(std::int32_t binCount, HistogramBin* bins, double* maximum,
                          std::int32_t* total);
// The scaling that AutoScale derives from the samples' minimum and maximum;
// false when they give none (no finite samples).
bool ComputeAutoScale(double lo, double hi, double* tickStep, double* origin, std::int32_t* tickCount);
// Counts per tick of the count axis from the largest bin value, at most
// kMaxCountsPerTick (a taller histogram then has more count ticks).
std::int32_t ComputeCountsPerTick(double maximum);

// ---------------------------------------------------------------- sweep histogram
void ResetSweepHistogram(AmplitudeHistogram* histogram);
void FreeSweepHistogram(AmplitudeHistogram* histogram);
void AutoScaleSweepHistogram(WindowRecord* window);
// Both windows of a histogram show its bins and terms: the histogram window
// the bars, its Fit Parameters window the count, the likelihood and the
// terms. Marks both for the redraw that the caller runs once it is done.
void MarkHistogramWindows(DocumentState* document, bool selection);
// Counts the samples into the bins of the histogram's scaling and filter,
// and marks the histogram's window and its Fit Parameters window for the
// redraw that the caller runs once it is done.
void BuildSweepHistogram(WindowRecord* window);
void MarkSweepHistogramBins(AmplitudeHistogram* histogram, double high, double low);
void ExcludeSweepBinsOutsideRange(AmplitudeHistogram* histogram, double high, double low);
void ExcludeSweepBinsInRange(AmplitudeHistogram* histogram, double high, double low);
double ComputeSweepFitMass(AmplitudeHistogram* histogram);
double ComputeSweepFitCdf(AmplitudeHistogram* histogram, double x);
double EvaluateSweepFitCurve(const AmplitudeHistogram* histogram, double x, std::int32_t firstTerm,
                             std::int32_t endTerm);
double GetSweepCurvePlotY(const AmplitudeHistogram* histogram, double x, double base, double scale,
                          std::int32_t firstTerm, std::int32_t endTerm);
// The windows' name for the curve ordinate; the fourth argument is not read.
double ComputeSweepFitResidual(const AmplitudeHistogram* histogram, double x, double base, double unused,
                               double scale, std::int32_t firstTerm, std::int32_t endTerm);
void RemoveSweepFitTerm(AmplitudeHistogram* histogram, std::int32_t term);
void RemoveSweepTermMarkers(AmplitudeHistogram* histogram, std::int32_t handle);
int WriteSweepHistogramText(AmplitudeHistogram* histogram, const HistogramWindowState* window,
                            FileHandle* file);
int WriteSweepFitTermsText(const AmplitudeHistogram* histogram, FileHandle* file);

// ---------------------------------------------------------------- selection histogram
void ResetSelectionHistogram(AmplitudeHistogram* histogram);
void FreeSelectionHistogram(AmplitudeHistogram* histogram);
void AutoScaleSelectionHistogram(WindowRecord* window);
// As the sweep histogram's build, with the selected segments' samples.
void BuildSelectionHistogram(WindowRecord* window);
void MarkSelectionHistogramBins(AmplitudeHistogram* histogram, double high, double low);
void ExcludeSelectionBinsOutsideRange(AmplitudeHistogram* histogram, double high, double low);
void ExcludeSelectionBinsInRange(AmplitudeHistogram* histogram, double high, double low);
double ComputeSelectionFitMass(AmplitudeHistogram* histogram);
double ComputeSelectionFitCdf(AmplitudeHistogram* histogram, double x);
double EvaluateSelectionFitCurve(const AmplitudeHistogram* histogram, double x, std::int32_t firstTerm,
                                 std::int32_t endTerm);
double GetSelectionCurvePlotY(const AmplitudeHistogram* histogram, double x, double base, double scale,
                              std::int32_t firstTerm, std::int32_t endTerm);
double ComputeSelectionFitResidual(const AmplitudeHistogram* histogram, double x, double base,
                                   double unused, double scale, std::int32_t firstTerm,
                                   std::int32_t endTerm);
void RemoveSelectionFitTerm(AmplitudeHistogram* histogram, std::int32_t term);
void RemoveSelectionTermMarkers(AmplitudeHistogram* histogram, std::int32_t handle);
int WriteSelectionHistogramText(AmplitudeHistogram* histogram, const HistogramWindowState* window,
                                FileHandle* file);
int WriteSelectionFitTermsText(const AmplitudeHistogram* histogram, FileHandle* file);

void InitSweepHistogramModule();
void InitSelectionHistogramModule();
void InitHistogramStatisticsModule();
