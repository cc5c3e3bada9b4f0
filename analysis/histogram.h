// The two amplitude histograms of the document: the current sweep's samples
// inside its relevant segments, and the selected segments' samples.
#pragma once

#include <cstdint>

struct WindowRecord;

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
  std::uint8_t filterMode;     // 0 all, 1 Include, 2 Exclude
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
  std::uint8_t barStyle;    // 0 "Filled", 1 "Outlined", 2 "Rectangles"
  std::uint8_t showAxes;
  std::uint8_t showLabels;
};

void ResetSweepHistogram(AmplitudeHistogram* histogram);
void ResetSelectionHistogram(AmplitudeHistogram* histogram);
void FreeSweepHistogram(AmplitudeHistogram* histogram);
void FreeSelectionHistogram(AmplitudeHistogram* histogram);
void BuildSweepHistogram(WindowRecord* window);
void BuildSelectionHistogram(WindowRecord* window);
// Flags the bins the filter leaves out (mode 1 Include, 2 Exclude).
void ExcludeBinsOutsideRange(AmplitudeHistogram* histogram, double high, double low);
void ExcludeBinsInRange(AmplitudeHistogram* histogram, double high, double low);
void ComputeBinStatistics(std::int32_t binCount, HistogramBin* bins, double* maximum,
                          std::int32_t* total);
// The bin that the sample falls in: 0 below the range, N + 1 at or above its end.
std::int32_t HistogramBinOf(const AmplitudeHistogram* histogram, double sample);
void InitSweepHistogramModule();
void InitSelectionHistogramModule();
void InitHistogramStatisticsModule();
