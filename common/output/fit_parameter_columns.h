// The term table of a Gaussian fit's parameters window, shared by both
// programs: its four column edges and the refresh of its window.
#pragma once

#include "framework/drawing.h"
#include "framework/window.h"

// The right edges of the columns "Term", "Current", "Weight" and "StdDev":
// each edge is the previous one (the first: the rectangle's left) plus the
// width of the column's template in the drawing record's font.
void LayoutSelectionFitColumns(DrawingRecord* drawing, double columnRight[4], const WindowRect* rect);
inline void LayoutSweepFitColumns(DrawingRecord* drawing, double columnRight[4], const WindowRect* rect) {
  LayoutSelectionFitColumns(drawing, columnRight, rect);
}

// Blanks the window in the drawing record's own background (the paint that
// follows fills the window's background) and has it painted anew; nothing
// for null.
void RefreshSelectionFitParametersWindow(WindowRecord* window);
