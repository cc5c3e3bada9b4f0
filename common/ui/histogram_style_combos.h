// The combo boxes of the "Histogram Style" dialogs of both programs, and
// the bar style they choose.
#pragma once

#include <cstdint>

struct WindowRecord;

// How a histogram draws its bars, as both programs keep it in their
// histogram records and preferences files. The bars combo lists the styles
// in this order: entry = style + 1. The documents use these names without
// linking this library.
enum HistogramBarStyle : std::uint8_t { kBarsFilled = 0, kBarsOutlined = 1, kBarsRectangles = 2 };

inline constexpr int kStyleBarsCombo = 4;  // "Filled", "Outlined", "Rectangles"
inline constexpr int kStyleFitCombo = 5;   // "Component", "Sum", "Both"

// Each fills both combos: 0, or -1 when a control call failed. The two are
// the same fill, named for the two histograms (the fitting program's
// amplitude and duration histograms use them alike).
int FillSelectionHistogramStyleCombos(WindowRecord* dialog);
int FillSweepHistogramStyleCombos(WindowRecord* dialog);
