// The Data window's scroll bars. Both count whole divisions of the present
// scales from the origins of the last range computation (the smallest
// display start and the current at the top of the range), coarsened by the
// ranges' factors; the view follows the thumb only when a scroll ends.
#include "analysis_windows/data_window_scroll.h"

#include <algorithm>
#include <cmath>

#include "analysis/data_view.h"
#include "analysis/document.h"
#include "analysis_windows/window_services.h"

namespace {

// A position in the bars' integer range; what is not a number is position 0.
int PositionOf(double p) { return p >= 0 ? static_cast<int>(std::min(p, 2147483647.0)) : 0; }

bool SweepLoaded(const DocumentState* document) { return document->dataSettings.loadedPoints > 0; }

int HorizontalPositionOf(DocumentState* document, double time) {
  const DataWindowState& s = document->dataWindow;
  if (!SweepLoaded(document)) return 0;
  return PositionOf(std::trunc((time - s.minDisplayStart) /
                                   (s.horizontalScrollFactor * GetDataTimePerDivision(document)) +
                               0.5));
}

int VerticalPositionOf(DocumentState* document, double current) {
  const DataWindowState& s = document->dataWindow;
  if (!SweepLoaded(document)) return 0;
  // A current computed as a whole number of divisions from the range's top
  // may come out a hair short of it; within this share of a position it
  // still counts as on it, so the thumb does not stand one position off
  // and the end of a scroll that did not move does not move the view.
  constexpr double kOnPosition = 1e-6;
  const double q = std::trunc((s.scrollTopCurrent - current) /
                                  (s.verticalScrollFactor * GetDataCurrentPerDivision(document)) +
                              kOnPosition);
  return std::min(PositionOf(q), std::max(s.verticalScrollMax, 0));
}

// Thumb moves are clamped to the bar's range by the bar itself.
void MoveThumb(WindowRecord* window, int bar, long long position) {
  SetScrollBarPosition(window, bar, static_cast<int>(std::clamp<long long>(position, -2147483647, 2147483647)));
}

long long Position(WindowRecord* window, int bar) { return GetScrollBarPosition(window, bar); }

// The last horizontal position.
long long LastColumn(const DataWindowState& s) { return std::max(s.horizontalScrollCount - 1, 0); }

}  // namespace

void UpdateDataHorizontalScrollPosition(WindowRecord* window, double time) {
  DocumentState* document = DocumentOf(window);
  WindowRecord* data = document->dataWindow.window;
  if (data == nullptr) return;
  SetScrollBarPosition(data, ScrollBarHorizontal, HorizontalPositionOf(document, time));
}

void UpdateDataVerticalScrollPosition(WindowRecord* window, double current) {
  DocumentState* document = DocumentOf(window);
  WindowRecord* data = document->dataWindow.window;
  if (data == nullptr) return;
  SetScrollBarPosition(data, ScrollBarVertical, VerticalPositionOf(document, current));
}

void BeginDataWindowScroll(WindowRecord*, int) {}

void ScrollDataWindowLineUp(WindowRecord* window, int bar) {
  const DataWindowState& s = DocumentOf(window)->dataWindow;
  if (bar == ScrollBarVertical) {
    MoveThumb(window, bar, Position(window, bar) - 1);
  } else {
    MoveThumb(window, bar, std::max<long long>(Position(window, bar) - s.horizontalScrollFactor, 0));
  }
}

// The vertical page starts from the view, not from the thumb: presses
// before the scroll ends move one page in all.
void ScrollDataWindowPageUp(WindowRecord* window, int bar) {
  DocumentState* document = DocumentOf(window);
  const DataWindowState& s = document->dataWindow;
  if (bar == ScrollBarVertical) {
    MoveThumb(window, bar,
              VerticalPositionOf(document, s.topCurrent + s.verticalDivisions * GetDataCurrentPerDivision(document)));
  } else {
    const long long page = s.horizontalScrollFactor > 0 ? s.horizontalDivisions / s.horizontalScrollFactor : 0;
    MoveThumb(window, bar, std::max<long long>(Position(window, bar) - page, 0));
  }
}

void ScrollDataWindowPageDown(WindowRecord* window, int bar) {
  DocumentState* document = DocumentOf(window);
  const DataWindowState& s = document->dataWindow;
  if (bar == ScrollBarVertical) {
    MoveThumb(window, bar,
              VerticalPositionOf(document, s.topCurrent - s.verticalDivisions * GetDataCurrentPerDivision(document)));
  } else {
    const long long page = s.horizontalDivisions >= s.horizontalScrollFactor && s.horizontalScrollFactor > 0
                               ? s.horizontalDivisions / s.horizontalScrollFactor
                               : 1;
    MoveThumb(window, bar, std::min(Position(window, bar) + page, LastColumn(s)));
  }
}

void ScrollDataWindowLineDown(WindowRecord* window, int bar) {
  const DataWindowState& s = DocumentOf(window)->dataWindow;
  if (bar == ScrollBarVertical) {
    MoveThumb(window, bar, Position(window, bar) + 1);
  } else {
    MoveThumb(window, bar, std::min(Position(window, bar) + s.horizontalScrollFactor, LastColumn(s)));
  }
}

void EndDataWindowScroll(WindowRecord* window, int bar) {
  DocumentState* document = DocumentOf(window);
  DataWindowState& s = document->dataWindow;
  const double position = static_cast<double>(Position(window, bar));
  if (bar == ScrollBarVertical) {
    const double top = s.scrollTopCurrent - position * s.verticalScrollFactor * GetDataCurrentPerDivision(document);
    if (top == s.topCurrent) return;
    s.topCurrent = top;
    RefreshDataWindow(s.window);
  } else {
    const double start = s.minDisplayStart + position * s.horizontalScrollFactor * GetDataTimePerDivision(document);
    if (SetDataDisplayStart(window, start)) RefreshDataWindow(s.window);
  }
}
