// The four dialogs that set up a histogram, shared by the Sweep and the
// Selection Histogram: "Histogram Filter", "Histogram Scaling", "Histogram
// Fit Settings" and "Histogram Style".
#pragma once

#include "platform/res/dialog_template.h"

inline constexpr int kHistogramFilterDialogId = 146;
inline constexpr int kHistogramScalingDialogId = 136;
inline constexpr int kHistogramFitSettingsDialogId = 138;
inline constexpr int kHistogramStyleDialogId = 147;

// Every dialog: 1 OK, 2 Cancel.
enum HistogramDialogItem : int {
  kHistogramDialogOk = 1,
  kHistogramDialogCancel = 2,
};

enum HistogramFilterItem : int {
  kHistogramFilterMode = 6,  // "Select All", "Include", "Exclude"
  kHistogramFilterLow = 7,   // pA
  kHistogramFilterHigh = 9,  // pA
};

enum HistogramScalingItem : int {
  kHistogramScalingXGroup = 3,
  kHistogramScalingOrigin = 5,        // "Minimum (pA):"
  kHistogramScalingTickStep = 7,      // "pA/tick:"
  kHistogramScalingTickCount = 9,     // "Tick marks:"
  kHistogramScalingBinsPerTick = 11,  // "Bins/tick:"
  kHistogramScalingYGroup = 12,
  kHistogramScalingCountsPerTick = 14,  // "Counts/tick:"
  kHistogramScalingMinYTicks = 16,      // "Minimum ticks:"
  kHistogramScalingDeviation = 18,      // "Deviation multiplier:"
};

enum HistogramFitSettingsItem : int {
  kHistogramFitTolerance = 4,      // "Fractional tolerance:"
  kHistogramFitMaxIterations = 6,  // "Maximum iterations:"
};

enum HistogramStyleItem : int {
  kHistogramStyleCurvesGroup = 3,
  kHistogramStyleBars = 4,  // "Histogram:" "Filled", "Outlined", "Rectangles"
  kHistogramStyleFit = 5,   // "Fit:" "Component", "Sum", "Both"
  kHistogramStyleDisplayGroup = 6,
  kHistogramStyleAxes = 7,
  kHistogramStyleLabels = 8,
};

extern const plat::res::DialogTemplate kHistogramFilterDialog;
extern const plat::res::DialogTemplate kHistogramScalingDialog;
extern const plat::res::DialogTemplate kHistogramFitSettingsDialog;
extern const plat::res::DialogTemplate kHistogramStyleDialog;
