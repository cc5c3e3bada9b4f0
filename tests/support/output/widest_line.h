// A table window sized to its widest line: the right end of the widest text
// its screen drew, as the screen's font measures it. Both programs' tests
// record the screen through their own back-ends and measure here.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "framework/drawing.h"
#include "framework/window.h"

// The right end of the widest of the recorded calls of operation `text`, in
// a font of `fontPixels` on the frame; a text aligned right (alignment 2)
// ends at its x. The texts measured are added to `texts`.
template <class Call, class Operation>
double WidestLineEnd(WindowRecord* frame, int fontPixels, const std::vector<Call>& calls, Operation text,
                     std::vector<std::string>* texts) {
  DrawingRecord measure{};
  BeginWindowDrawing(frame, &measure);
  SetUpDrawingRecord(&measure);
  SetFontSize(&measure, fontPixels);
  double widest = 0;
  for (const Call& c : calls) {
    if (c.operation != text || c.text.empty()) continue;
    texts->push_back(c.text);
    const int w = GetTextWidth(&measure, c.text.c_str(), static_cast<int>(c.text.size()));
    widest = std::max(widest, c.numbers[2] == 2 ? c.numbers[0] : c.numbers[0] + w);
  }
  RestoreDrawingRecord(&measure);
  EndWindowDrawing(frame, &measure);
  return widest;
}
