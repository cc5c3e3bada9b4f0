// The combo boxes of the "Histogram Style" dialogs of both programs.
#pragma once

struct WindowRecord;

// The bars combo lists the bar styles in the order of HistogramBarStyle
// (common/formats/histogram_bar_style.h): entry = style + 1.
inline constexpr int kStyleBarsCombo = 4;  // "Filled", "Outlined", "Rectangles"
inline constexpr int kStyleFitCombo = 5;   // "Component", "Sum", "Both"

// Each fills both combos: 0, or -1 when a control call failed. The two are
// the same fill, named for the two histograms (the fitting program's
// amplitude and duration histograms use them alike).
int FillSelectionHistogramStyleCombos(WindowRecord* dialog);
int FillSweepHistogramStyleCombos(WindowRecord* dialog);
