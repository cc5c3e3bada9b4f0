// The analysis blocks of the fitting program's document: the amplitude and
// duration histograms with their fit components and drag handles, the
// statistics and stationarity data and the settings of the three scatter
// plots. Plain records; the routines that fill them live with each analysis.
#pragma once

#include <cstdint>

// Components a histogram block has room for (a fit keeps 1 to kMaxFitTerms).
inline constexpr int kFitComponentCapacity = 100;

// One bin. A histogram of n bins is an array of n + 2: index 0 the underflow
// bin, 1 .. n the regular bins, n + 1 the overflow bin.
struct FitHistogramBin {
  std::int32_t count;     // selected levels in the bin
  double value;           // displayed height: the count or its square root
  std::int32_t excluded;  // kFitBinExcluded set: no part in counts, totals or the fit
};
inline constexpr std::int32_t kFitBinExcluded = 2;

// The drag handle of a fit component, as the last drawing left it: a point
// hits it when left <= x <= right and top <= y <= bottom (device units).
struct FitTermHandleRecord {
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
  std::int32_t component;  // index into the histogram's components
};

enum FitCurveDisplay : std::uint8_t { FitShowComponents = 0, FitShowSum = 1, FitShowBoth = 2 };

// ---------------------------------------------------------------- amplitude histogram
// Amplitudes in this block are in pA (the axis unit); level records hold A.
struct FitAmplitudeComponent {
  double weight;  // fraction of the mixture
  double mean;    // pA
  double sd;      // pA
  double area;    // the weight scaled to counts
};

struct FitAmplitudeHistogramData {
  double firstAmplitude;  // left edge of bin 1, pA
  std::int32_t ticks;
  std::int32_t binsPerTick;
  double maximumValue;       // largest value over the regular bins
  double tickWidth;          // pA per tick
  double unitsPerAmplitude;  // device units per pA of the last layout
  double tickSpacing;        // device units per tick
  double barWidth;           // device units per bin
  double unitsPerCount;
  double unitsPerCountTick;
  std::int32_t minimumTicks;
  std::int32_t countsPerTick;
  std::uint8_t squareRootScale;
  std::int32_t totalCount;  // counts of all bins not excluded, underflow and overflow included
  FitHistogramBin* bins;    // ticks x binsPerTick + 2 bins (local heap), or null
  double fractionalTolerance;
  std::int32_t maximumIterations;
  std::int32_t componentCount;
  FitAmplitudeComponent components[kFitComponentCapacity];
  std::int32_t handleCount;
  FitTermHandleRecord peakHandles[kFitComponentCapacity];
  FitTermHandleRecord widthHandles[kFitComponentCapacity];
  double widthHandleScale;
  std::uint8_t fitDisplay;  // FitCurveDisplay
  std::uint8_t barStyle;    // HistogramBarStyle
  std::uint8_t showAxes;
  std::uint8_t showLabels;
};

// ---------------------------------------------------------------- duration histogram
// Durations in s; the axis is log10 of the duration.
struct FitDurationComponent {
  double weight;
  double timeConstant;  // s
  double area;
};

struct FitDurationHistogramData {
  std::int32_t firstDecade;  // bins start at 10^firstDecade s
  std::int32_t decades;
  std::int32_t binsPerDecade;
  std::int32_t ticksPerDecade;
  std::int32_t minimumTicks;
  std::int32_t countsPerTick;
  double maximumValue;
  std::uint8_t squareRootScale;
  double unitsPerCount;
  double unitsPerCountTick;
  double decadeWidth;    // device units per decade
  double barWidth;       // device units per bin
  double decadesPerBin;  // barWidth / decadeWidth
  std::int32_t totalCount;
  FitHistogramBin* bins;  // decades x binsPerDecade + 2 bins (local heap), or null
  double filterFrequency;  // Hz, recording filter cut-off
  double fractionalTolerance;
  std::int32_t maximumIterations;
  std::int32_t componentCount;
  FitDurationComponent components[kFitComponentCapacity];
  std::int32_t handleCount;
  FitTermHandleRecord handles[kFitComponentCapacity];
  std::uint8_t fitDisplay;
  std::uint8_t barStyle;
  std::uint8_t constrainToPositive;
  std::uint8_t showAxes;
  std::uint8_t showLabels;
  // Set while the last build could not have its bins (reported then): a
  // layout leaves the histogram empty instead of asking again.
  std::uint8_t binsRefused;
};

// ---------------------------------------------------------------- statistics
enum StatisticsReference : std::uint8_t {
  StatisticsReferenceLevels = 0,           // summed duration of the selected levels
  StatisticsReferenceRelevantSegment = 1,  // summed relevant range of the selected sweeps
  StatisticsReferenceSweep = 2,            // summed duration of the selected sweeps
};

// One row per level number. While accumulating, the mean and standard
// deviation fields hold the sum and the sum of squares.
struct StatisticsRow {
  std::int32_t levelNumber;
  std::int32_t levelCount;
  double durationMean;  // s
  double durationStd;
  double durationMin;
  double durationMax;
  double amplitudeMean;  // A
  double amplitudeStd;
  double amplitudeMin;
  double amplitudeMax;
  double probability;
};

struct StatisticsData {
  std::uint8_t notAvailable;  // no selected level, or no memory for the rows
  StatisticsRow* rows;        // local heap, or null
  std::int32_t selectedLevelCount;
  std::int32_t rowCount;   // highest minus lowest selected level number, plus 1
  std::uint8_t reference;  // StatisticsReference
};

// ---------------------------------------------------------------- stationarity
enum StationarityPlotType : std::uint8_t {
  StationarityOne = 0,  // "1": a constant 1 per level
  StationarityAmplitude = 1,
  StationarityDuration = 2,
  StationarityLevel = 3,
};

// Curve point i belongs to the time 3 tau + i (xStep / xUnitsPerTick) in the sweep.
struct StationarityData {
  double* curve;  // curvePointCount values (global heap, "stationary plot"), or null
  double xStep;   // s between two time ticks
  double xUnitsPerTick;
  double yMinimum;
  double yMaximum;
  double yStep;
  double yUnitsPerTick;
  std::uint8_t showLabels;
  std::uint8_t showAxes;
  std::int32_t curvePointCount;
  std::uint8_t plotType;  // StationarityPlotType
  double longestSweep;    // s: the longest selected sweep
  double tau;             // s, smoothing time constant
};

// ---------------------------------------------------------------- scatter plots
// The x quantity of the amplitude and duration scatter plots.
enum FitScatterValue : std::uint8_t {
  ScatterLevelTag = 0,       // "Level Tag"
  ScatterSweepRelevant = 1,  // "Sweep Relevant"
  ScatterSweepTag = 2,       // "Sweep Tag"
};

// Amplitude against the x quantity. The layout fields are the window's.
struct AmplitudeScatterSettings {
  std::uint8_t xValue;  // FitScatterValue
  double xMinimum;
  std::int32_t xTickCount;
  double xValuePerTick;
  double yMinimum;  // A
  std::int32_t yTickCount;
  double yPerTick;    // pA
  double symbolSize;  // cm
  double symbolDeviceSize;
  double xUnitsPerTick;
  double yUnitsPerPicoampere;
  std::uint8_t showAxes;
  std::uint8_t showLabels;
};

// Log duration against the x quantity.
struct DurationScatterSettings {
  std::uint8_t xValue;
  std::int32_t yMinimumExponent;
  std::int32_t yDecades;
  std::int32_t yTicksPerDecade;
  double xMinimum;
  std::int32_t xTickCount;
  double xValuePerTick;
  double symbolSize;  // cm
  double symbolDeviceSize;
  double yUnitsPerDecade;
  double xUnitsPerTick;
  std::uint8_t showAxes;
  std::uint8_t showLabels;
};

// The "Amplitude/Duration" plot: amplitude against log duration.
struct ScatterPlotSettings {
  std::int32_t xMinimumExponent;
  std::int32_t xDecades;
  std::int32_t xTicksPerDecade;
  double yMinimum;  // A
  std::int32_t yTickCount;
  double yPerTick;    // pA
  double symbolSize;  // cm
  double symbolDeviceSize;
  double xUnitsPerDecade;
  double yUnitsPerPicoampere;
  std::uint8_t showAxes;
  std::uint8_t showLabels;
};
