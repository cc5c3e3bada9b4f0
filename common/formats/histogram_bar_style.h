// How a histogram draws its bars, as both programs keep it in their
// histogram records and preferences files.
#pragma once

#include <cstdint>

// The bars combo of the "Histogram Style" dialogs lists the styles in this
// order: entry = style + 1. The documents store the style as a byte and
// need no window code to name it.
enum HistogramBarStyle : std::uint8_t { kBarsFilled = 0, kBarsOutlined = 1, kBarsRectangles = 2 };
