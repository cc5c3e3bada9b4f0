// The Data window's mouse and keys. A press picks one drag tracker by the
// hit test (scale texts, segment boundaries, proposal handles, else an
// event's step); the trackers draw only the moved figure, in NOT-XOR so that
// drawing it twice removes it, and the full repaint waits for the release.
#include "analysis_windows/data_window_mouse.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "analysis/data_view.h"
#include "analysis/detection.h"
#include "analysis/document.h"
#include "analysis/event_list.h"
#include "analysis/histogram.h"
#include "analysis/step_fit.h"
#include "analysis/sweep_table.h"
#include "analysis_windows/data_window.h"
#include "analysis_windows/data_window_scroll.h"
#include "analysis_windows/data_window_traces.h"
#include "analysis_windows/events_window.h"
#include "analysis_windows/window_kinds.h"
#include "analysis_windows/window_services.h"

namespace {

// A click this near an event's step (in pixels) hits it.
constexpr double kStepHitReach = 2;

// The window's own display context with the screen font (and, for the
// figures, the graph pen), made the output device's while it lives so that
// the trace routines draw into the window.
class WindowContext {
 public:
  // The old record is saved in the initialiser list, before the body replaces it. Two contexts may
  // nest, because each puts back the record it found.
  explicit WindowContext(WindowRecord* window)
      : window_(window), document_(DocumentOf(window)), saved_(document_->outputDevice.drawingRecord) {
    DrawingRecord drawing{};
    BeginWindowDrawing(window_, &drawing);
    SetUpDrawingRecord(&drawing);
    // Font and pen sizes are given in points, so they are converted by this display's resolution
    // before use.
    const double ppi = GetPixelsPerInch(&drawing);
    SetFontSize(&drawing, FontPointsToDevice(document_->fontSize, ppi));
    SetPenWidth(&drawing, PenPointsToDevice(document_->penSize, ppi));
    metrics = MeasureWindowFont(&drawing);
    document_->outputDevice.drawingRecord = drawing;
  }
  // Undoes the constructor in reverse: pen mode and drawing objects are restored while the
  // window's context is still held, then the context is released and the saved record returns. It
  // uses the output device's copy, which is the one drawn with meanwhile.
  ~WindowContext() {
    DrawingRecord* drawing = &document_->outputDevice.drawingRecord;
    SetPenMode(drawing, kPenModeCopy);
    RestoreDrawingRecord(drawing);
    EndWindowDrawing(window_, drawing);
    document_->outputDevice.drawingRecord = saved_;
  }
  // A copy would release the same display context and restore the saved record a second time.
  WindowContext(const WindowContext&) = delete;
  WindowContext& operator=(const WindowContext&) = delete;

  DrawingRecord* drawing() { return &document_->outputDevice.drawingRecord; }
  // A polyline in NOT-XOR: drawn twice, it is gone.
  void Figure(RgbColor color, std::initializer_list<WindowPoint> points) {
    SetPenMode(drawing(), kPenModeNotXor);
    SetForegroundColor(drawing(), color);
    // The first point moves the pen and the others draw, so the list must hold at least one point.
    // To erase a figure, the same points and colour must come again.
    const WindowPoint* p = points.begin();
    SetPenPosition(drawing(), p->x, p->y);
    for (++p; p != points.end(); ++p) DrawPenLine(drawing(), p->x, p->y);
    // Back to copy mode, so that ordinary drawing in the same context replaces pixels instead of
    // inverting them.
    SetPenMode(drawing(), kPenModeCopy);
  }
  WindowFontMetrics metrics;

 private:
  WindowRecord* window_;
  DocumentState* document_;
  // Initialised through document_, so it has to stay declared after it.
  DrawingRecord saved_;
};

// Opens a context just for the measurement. Code that already holds a WindowContext reads its
// metrics instead.
int ScreenLineHeight(WindowRecord* window) {
  WindowContext context(window);
  return context.metrics.LineHeight();
}

WindowRect Client(WindowRecord* window) {
  WindowRect client{};
  GetClientBounds(window, &client);
  return client;
}

// Points on all four edges count as inside.
bool Inside(const WindowRect& r, int x, int y) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; }

// X(t) from the device origin, truncated.
int XOf(const DataWindowState& s, double time) {
  // With a display start of 1 s and 1 ms per pixel, a time of 1.2505 s gives 250.
  const double x = std::trunc((time - s.displayStart) / s.secondsPerPixel);
  // Times far outside the view could exceed the range of int, where the conversion is undefined,
  // so the value is limited first.
  return static_cast<int>(std::clamp(x, -1e9, 1e9));
}

double SweepStart(const DocumentState* d) { return d->dataSettings.loadedStart; }
double SweepEnd(const DocumentState* d) {
  return d->dataSettings.loadedStart + d->dataSettings.loadedPoints * d->dataSettings.loadedInterval;
}

// The boundary box under a point, or -1: boxes of the last drawing, in
// ascending order.
std::int32_t BoundaryAt(DocumentState* d, const SweepRecord* sweep, int x, int y) {
  const DataWindowState& s = d->dataWindow;
  if (s.boundaryBoxes == nullptr) return -1;
  // The sweep may have gained or lost boundaries since the boxes were laid out, so the smaller of
  // the two counts limits the search.
  const std::int32_t n = std::min(sweep->boundaryCount, s.boundaryBoxCapacity);
  const int tol = s.handleTolerance;
  for (std::int32_t k = 0; k < n; ++k) {
    const BoundaryHitBox& b = s.boundaryBoxes[k];
    // The tolerance widens the box sideways but not up or down: with x 100 and a tolerance of 3,
    // columns 97 to 103 hit. Where boxes overlap, the lower index wins.
    if (x >= b.x - tol && x <= b.x + tol && y >= b.top && y <= b.bottom) return k;
  }
  return -1;
}

// The segment bars and every window that shows them follow a change of the
// relevant segments, and the event table, which stores them, counts as
// changed.
void SegmentsChanged(DocumentState* d, bool dataWindowToo) {
  // The histogram is rebuilt before the pending windows are drawn, so they show the new segments.
  // A boundary drag passes false for the Data window, because its tracker has already moved the
  // figure there.
  d->fileTable.eventsSaved = 0;
  BuildSweepHistogram(DocumentFrame(d));
  if (dataWindowToo) d->dataWindow.redrawPending = 1;
  RedrawPendingWindows(d);
}

// Boundaries come in pairs, an even index beginning a segment and the next odd one ending it.
// Deleting moves later entries down, so an even k is deleted twice: k 2 removes 2 and 3. An odd k
// 3 removes 3 and then 2.
void RemoveSegmentAt(SweepRecord* sweep, std::int32_t k) {
  if (k % 2 == 0) {
    DeleteSegmentBoundary(sweep, k);
    DeleteSegmentBoundary(sweep, k);
  } else {
    DeleteSegmentBoundary(sweep, k);
    DeleteSegmentBoundary(sweep, k - 1);
  }
}

void AddSegmentAt(WindowRecord* window, SweepRecord* sweep, int x) {
  DocumentState* d = DocumentOf(window);
  const DataWindowState& s = d->dataWindow;
  const double t = s.displayStart + x * s.secondsPerPixel;
  // At least one sample interval long and at least two tolerances wide on the screen, so both ends
  // can be grabbed. A tolerance of 3 at 1 ms per pixel gives 6 ms.
  const double length = std::max(d->dataSettings.loadedInterval, 2.0 * s.handleTolerance * s.secondsPerPixel);
  // A segment that would run past the sweep's end isn't added, nor is it shortened.
  if (t + length > SweepEnd(d)) return;
  // A segment begun before the sweep starts with it; one that would end
  // there too would hold nothing.
  const double first = std::max(t, SweepStart(d));
  const double last = t + length;
  if (!(last > first)) return;
  // Room for both boundaries is made before either goes in. The capacity doubles but reaches at
  // least the count plus two, so an empty list with capacity 0 grows to 2.
  if (sweep->boundaryCapacity - sweep->boundaryCount < 2 &&
      !GrowSegmentBoundaries(window, sweep, std::max(2 * sweep->boundaryCapacity, sweep->boundaryCount + 2))) {
    return;
  }
  // Boundaries are stored relative to the sweep's start time, while the window works in absolute
  // time.
  const double relativeFirst = first - sweep->startTime;
  const double relativeLast = last - sweep->startTime;
  // Both times are tested before the first is inserted. A refusal between the two insertions would
  // leave a single boundary and swap beginnings and ends for all that follow.
  if (!IsNewBoundaryTime(sweep, relativeFirst) || !IsNewBoundaryTime(sweep, relativeLast)) return;
  InsertSegmentBoundary(sweep, relativeFirst);
  InsertSegmentBoundary(sweep, relativeLast);
}

void DoubleClick(WindowRecord* window, SweepRecord* sweep, const WindowRect& client, int L, int x, int y) {
  DocumentState* d = DocumentOf(window);
  // A boundary under the pointer is looked for before the strip, so a double click on one removes
  // its segment rather than adding another there. The drag tracker stays the empty one set by the
  // press.
  const std::int32_t k = BoundaryAt(d, sweep, x, y);
  if (k >= 0) {
    RemoveSegmentAt(sweep, k);
  } else if (x >= client.left && x <= client.right && y >= client.top + L &&
             y <= client.top + L + kSegmentStripHeight) {
    AddSegmentAt(window, sweep, x);
  }
  SegmentsChanged(d, true);
}

// The tests run from the scale texts over boundaries and handles to the events, and the first hit
// ends the search. A hit on anything but an event leaves a tracker for the drag that follows.
void SingleClick(WindowRecord* window, SweepRecord* sweep, const WindowRect& client, int L, int x, int y) {
  DocumentState* d = DocumentOf(window);
  DataWindowState& s = d->dataWindow;
  // The current scale takes the first quarter of the top line and the time scale the third: in a
  // client 800 wide, x below 200 and x from 400 to 600. The rectangle is kept for redrawing the
  // text during the drag.
  if (x < client.right / 4 && y < client.top + L) {
    s.dragLabelRect = {client.left, client.top, client.right / 4, client.top + L};
    s.dragTracker = DragDataCurrentScale;
    return;
  }
  if (x >= client.right / 2 && x <= client.right * 3 / 4 && y >= client.top && y <= client.top + L) {
    s.dragLabelRect = {client.right / 2, client.top, client.right * 3 / 4, client.top + L};
    s.dragTracker = DragDataTimeScale;
    return;
  }
  if (const std::int32_t k = BoundaryAt(d, sweep, x, y); k >= 0) {
    s.draggedBoundary = k;
    s.dragTracker = DragSegmentBoundary;
    return;
  }
  const struct {
    const WindowRect* rect;
    DataDragTracker tracker;
  } handles[] = {{&s.beforeHandleRect, DragProposalBeforeLevel},
                 {&s.stepHandleRect, DragProposalStep},
                 {&s.afterHandleRect, DragProposalAfterLevel}};
  // A point inside two handles goes to the one listed first, so a level before the step wins over
  // the step itself.
  for (const auto& h : handles) {
    if (Inside(*h.rect, x, y)) {
      s.dragLabelRect = *h.rect;
      s.dragTracker = h.tracker;
      return;
    }
  }
  // While the Detection dialog is open, a press beside the handles selects no event.
  if (s.detectionDialog == nullptr) SelectDataEventAtPoint(window, x, y);
}

// The scale text in its rectangle, drawn anew on the window at once.
void RedrawScaleText(WindowRecord* window, const WindowRect& rect, bool time) {
  DocumentState* d = DocumentOf(window);
  DataWindowState& s = d->dataWindow;
  WindowContext context(window);
  // The old text is erased before the new one is drawn, as the new one may be shorter. The context
  // must live until the text is out, since the scale routines draw through the output device.
  SetBackgroundColor(context.drawing(), s.backgroundColor);
  EraseRect(context.drawing(), rect.left, rect.top, rect.right, rect.bottom);
  const OutputBackEnd* screen = &d->screenBackEnd;
  screen->setColor(&d->outputDevice, kFillColorOperator, kColorOperatorCapacity, s.labelColor);
  const double y = context.metrics.FirstBaseline();
  if (time) {
    DrawTimeScale(&s, screen, &d->outputDevice, rect.left, y);
  } else {
    DrawCurrentScale(&s, screen, &d->outputDevice, rect.left, y);
  }
}

// The same rectangle that a press on the time scale stores. It is worked out anew because the zoom
// keys get here without any press.
WindowRect TimeScaleRect(WindowRecord* window, int L) {
  const WindowRect client = Client(window);
  return {client.right / 2, client.top, client.right * 3 / 4, client.top + L};
}

void ZoomTime(WindowRecord* window, std::int32_t index) {
  DocumentState* d = DocumentOf(window);
  DataWindowState& s = d->dataWindow;
  if (index < 0 || index >= kTimeZoomSteps) return;
  const WindowRect client = Client(window);
  const double width = client.right - client.left;
  const double perDivision = width / s.horizontalDivisions;
  // Read before the index changes, as the function takes its value from the current index.
  const double before = GetDataTimePerDivision(d);
  // The time per pixel isn't touched here. It keeps the scale of the last drawing until the next
  // layout, which the pending repaint brings.
  s.timeZoomIndex = index;
  const double after = GetDataTimePerDivision(d);
  // The time at the window's middle stays there.
  s.displayStart = s.displayStart + width * (before / perDivision) / 2 - after * width / (2 * perDivision);
  RedrawScaleText(window, TimeScaleRect(window, ScreenLineHeight(window)), true);
}

// One current zoom level towards `step` (+1 coarser, -1 finer), keeping the
// current at the plot's middle; nothing past the ends of the table.
void ZoomCurrent(WindowRecord* window, int step) {
  DocumentState* d = DocumentOf(window);
  DataWindowState& s = d->dataWindow;
  const std::int32_t index = s.currentZoomIndex + step;
  if (index < 0 || index >= kCurrentZoomSteps) return;
  const WindowRect client = Client(window);
  const int L = ScreenLineHeight(window);
  // The plot's height without the two text lines, matching what the painting lays out.
  const double height = client.bottom - client.top - 2.0 * L;
  const double perDivision = height / s.verticalDivisions;
  const double before = GetDataCurrentPerDivision(d);
  s.currentZoomIndex = index;
  const double after = GetDataCurrentPerDivision(d);
  // The signs are the reverse of those for time because current falls from the top downwards. With
  // 6 divisions, going from 1 to 2 pA per division moves a top of 10 pA to 10 - 3 + 6 = 13 pA, and
  // the middle stays at 7 pA.
  s.topCurrent = s.topCurrent - height * (before / perDivision) / 2 + after * height / (2 * perDivision);
  // Uses the rectangle stored by the press on the current scale, so this zoom belongs to that
  // drag.
  RedrawScaleText(window, s.dragLabelRect, false);
}

// ---------------------------------------------------------------- proposal figures

struct LevelBounds {
  int top, bottom;
};

// The plot's bounds for the handles: a line of the font at the document's
// size in device units below the top and above the bottom.
LevelBounds HandleBounds(WindowRecord* window) {
  DocumentState* d = DocumentOf(window);
  DrawingRecord drawing{};
  BeginWindowDrawing(window, &drawing);
  SetUpDrawingRecord(&drawing);
  SetFontSize(&drawing, d->fontSize);
  const int line = MeasureWindowFont(&drawing).LineHeight();
  // The font is given back before the context is released. DragLevel calls this before opening its
  // own WindowContext.
  RestoreDrawingRecord(&drawing);
  EndWindowDrawing(window, &drawing);
  const WindowRect client = Client(window);
  return {client.top + line, client.bottom - line};
}

// Covers just what a drag of the level before the step moves: its bar and the upright to the other
// level. With a fixed amplitude both levels move, so the other bar is included.
void BeforeFigure(WindowContext& c, const DataWindowState& s, bool fixed) {
  const int tol = s.handleTolerance;
  const WindowRect& b = s.beforeHandleRect;
  const WindowRect& a = s.afterHandleRect;
  // PlaceLevel sets top to the level's y minus the tolerance, so adding it back gives the line
  // itself: y 100 with tolerance 3 has top 97.
  const int yb = b.top + tol, ya = a.top + tol;
  if (fixed) {
    c.Figure(s.proposedEventColor, {{b.left, yb}, {b.right, yb}, {a.left, ya}, {a.right, ya}});
  } else {
    c.Figure(s.proposedEventColor, {{b.left, yb}, {b.right, yb}, {a.left, ya}});
  }
}

// The mirror of BeforeFigure, drawn from the far end of the level after the step back to the
// upright, and over the other bar when the amplitude is fixed.
void AfterFigure(WindowContext& c, const DataWindowState& s, bool fixed) {
  const int tol = s.handleTolerance;
  const WindowRect& b = s.beforeHandleRect;
  const WindowRect& a = s.afterHandleRect;
  const int yb = b.top + tol, ya = a.top + tol;
  if (fixed) {
    c.Figure(s.proposedEventColor, {{a.right, ya}, {b.right, ya}, {b.right, yb}, {b.left, yb}});
  } else {
    c.Figure(s.proposedEventColor, {{a.right, ya}, {b.right, ya}, {b.right, yb}});
  }
}

// Moving the step in time shifts both bars and the upright, so the whole figure is drawn whatever
// the amplitude mode.
void StepFigure(WindowContext& c, const DataWindowState& s) {
  const int tol = s.handleTolerance;
  const WindowRect& b = s.beforeHandleRect;
  const WindowRect& a = s.afterHandleRect;
  const int yb = b.top + tol, ya = a.top + tol;
  c.Figure(s.proposedEventColor, {{a.right, ya}, {b.right, ya}, {b.right, yb}, {b.left, yb}});
}

// The handle of a level where the painting puts it: the plot begins one
// screen line below the client's top.
void PlaceLevel(WindowRect* rect, const DataWindowState& s, int plotTop, double level) {
  const int y = static_cast<int>(std::trunc(DataCurrentToY(s, plotTop, level)));
  rect->top = y - s.handleTolerance;
  rect->bottom = y + s.handleTolerance;
}

void DragLevel(WindowRecord* window, std::int32_t y, bool before) {
  DocumentState* d = DocumentOf(window);
  DataWindowState& s = d->dataWindow;
  StepProposal& p = s.proposal;
  const LevelBounds bounds = HandleBounds(window);
  const int dy = y - s.lastMousePoint.y;
  const WindowRect& dragged = before ? s.beforeHandleRect : s.afterHandleRect;
  // A refused move leaves the last mouse point alone, so the next one is measured from the last
  // place the handle really took. The handle must stay strictly between the two text lines.
  if (dy == 0 || !(dragged.top + dy > bounds.top) || !(dragged.bottom + dy < bounds.bottom)) return;
  const bool fixed = d->dataSettings.amplitudeMode == kAmplitudeFixed;
  // Moving down lowers the current: 5 pixels at 0.1 pA per pixel take 0.5 pA off the level.
  const double delta = dy * s.amperesPerPixel;
  WindowContext context(window);
  auto figure = [&] { before ? BeforeFigure(context, s, fixed) : AfterFigure(context, s, fixed); };
  // Erases the figure at the old handles. It has to come before the handles change, and the second
  // call below draws it at the new ones.
  figure();
  double& level = before ? p.proposalBefore : p.proposalAfter;
  double& other = before ? p.proposalAfter : p.proposalBefore;
  level -= delta;
  // With a fixed amplitude both levels shift by the same amount, so their difference is kept.
  if (fixed) other -= delta;
  const int plotTop = Client(window).top + context.metrics.LineHeight();
  PlaceLevel(before ? &s.beforeHandleRect : &s.afterHandleRect, s, plotTop, level);
  if (fixed) PlaceLevel(before ? &s.afterHandleRect : &s.beforeHandleRect, s, plotTop, other);
  figure();
  s.lastMousePoint.y = y;
  // Replaces the whole flag word, so the readout's marks for unresolved or uncertain levels go
  // once the proposal is set by hand.
  p.proposalFlags = kProposalManual;
  // The amplitude setting follows the levels without a sign: 5 pA before and 2 pA after give 3 pA,
  // as do 2 and 5.
  d->dataSettings.amplitude = std::fabs(p.proposalBefore - p.proposalAfter);
}

}  // namespace

// ---------------------------------------------------------------- mouse

void HandleDataWindowMouseDown(WindowRecord* window, int x, int y) {
  DocumentState* d = DocumentOf(window);
  DataWindowState& s = d->dataWindow;
  // Reset before any test, so that a press that hits nothing, or a double click, can't go on with
  // the tracker of the last drag.
  s.dragTracker = IgnoreDataDrag;
  // Nothing of a sweep is shown, so nothing can be hit.
  SweepRecord* sweep = CurrentSweepRecord(d);
  if (sweep == nullptr) return;
  const int L = ScreenLineHeight(window);
  s.lastMousePoint = s.pressPoint = WindowPoint{x, y};
  const WindowRect client = Client(window);
  const std::uint32_t now = GetMillisecondTicks();
  // Decided by time alone: with an interval of 500 ms, a press 300 ms after the last is a double
  // click and one after 600 ms is not.
  const bool doubleClick = now - d->startTickCount <= GetDoubleClickInterval();
  d->startTickCount = now;
  if (doubleClick) {
    DoubleClick(window, sweep, client, L, x, y);
  } else {
    SingleClick(window, sweep, client, L, x, y);
  }
}

void HandleDataWindowMouseDrag(WindowRecord* window, int x, int y) {
  DataWindowState& s = DocumentOf(window)->dataWindow;
  if (s.dragTracker != nullptr) s.dragTracker(window, x, y);
}

void HandleDataWindowMouseUp(WindowRecord* window, int x, int y) {
  DocumentState* d = DocumentOf(window);
  DataWindowState& s = d->dataWindow;
  // A release where the press was counts as a click without a drag, so no repaint is asked for
  // here and just the windows already marked are drawn.
  if (x == s.pressPoint.x && y == s.pressPoint.y) {
    RedrawPendingWindows(d);
    return;
  }
  // The ranges come before the positions because a zoom changes the range in which a position is
  // placed. The trackers leave this work and the full repaint to the release.
  UpdateDataHorizontalScrollRange(window);
  UpdateDataVerticalScrollRange(window);
  UpdateDataHorizontalScrollPosition(window, s.displayStart);
  UpdateDataVerticalScrollPosition(window, s.topCurrent);
  s.redrawPending = 1;
  RedrawPendingWindows(d);
}

// ---------------------------------------------------------------- scale drags

void DragDataTimeScale(WindowRecord* window, std::int32_t, std::int32_t y) {
  DataWindowState& s = DocumentOf(window)->dataWindow;
  // Dragging down zooms out and dragging up zooms in, by one level a call at most. The reference
  // point moves by one step and not to the pointer, so after 1.5 steps the remaining half counts
  // towards the next level.
  if (y - s.lastMousePoint.y >= kScaleDragStep) {
    ZoomDataTimeOut(window, 1);
    s.lastMousePoint.y += kScaleDragStep;
  }
  if (s.lastMousePoint.y - y >= kScaleDragStep) {
    ZoomDataTimeIn(window, 1);
    s.lastMousePoint.y -= kScaleDragStep;
  }
}

// Works like the time scale drag: down is coarser, up is finer. The reference point moves on even
// at the end of the table, so turning back takes effect after a single step.
void DragDataCurrentScale(WindowRecord* window, std::int32_t, std::int32_t y) {
  DataWindowState& s = DocumentOf(window)->dataWindow;
  if (y - s.lastMousePoint.y >= kScaleDragStep) {
    ZoomCurrent(window, 1);
    s.lastMousePoint.y += kScaleDragStep;
  }
  if (s.lastMousePoint.y - y >= kScaleDragStep) {
    ZoomCurrent(window, -1);
    s.lastMousePoint.y -= kScaleDragStep;
  }
}

// Lower indices mean less time per division. ZoomTime ignores a target outside the table, so a
// count of steps that would overshoot changes nothing rather than stopping at the end.
void ZoomDataTimeIn(WindowRecord* window, std::int32_t steps) {
  ZoomTime(window, DocumentOf(window)->dataWindow.timeZoomIndex - steps);
}

void ZoomDataTimeOut(WindowRecord* window, std::int32_t steps) {
  ZoomTime(window, DocumentOf(window)->dataWindow.timeZoomIndex + steps);
}

// ---------------------------------------------------------------- handle and boundary drags

void DragProposalBeforeLevel(WindowRecord* window, std::int32_t, std::int32_t y) { DragLevel(window, y, true); }
void DragProposalAfterLevel(WindowRecord* window, std::int32_t, std::int32_t y) { DragLevel(window, y, false); }

void DragProposalStep(WindowRecord* window, std::int32_t x, std::int32_t) {
  DocumentState* d = DocumentOf(window);
  DataWindowState& s = d->dataWindow;
  StepProposal& p = s.proposal;
  const SweepRecord* sweep = CurrentSweepRecord(d);
  if (sweep == nullptr) return;
  const int dx = x - s.lastMousePoint.x;
  const WindowRect client = Client(window);
  // Within the proposal's relevant segment, half a rise time from its ends
  // and from the last accepted event.
  const double s0 = std::max(GetPreviousSegmentBoundary(sweep, p.proposalTime), SweepStart(d));
  const double s1 = std::min(GetNextSegmentBoundary(sweep, p.proposalTime), SweepEnd(d));
  const double half = d->dataSettings.riseTime / 2;
  const std::int32_t last = GetLastEventIndex(d);
  int left = client.left;
  // Once an event is accepted, the proposal must stay half a rise time after it or after the
  // segment's start, whichever is later. Without one, the segment's start matters just when it
  // lies right of the view's left edge.
  if (last >= 0) {
    left = XOf(s, std::max(s0, sweep->events.records[last].time) + half);
  } else if (s.displayStart < s0) {
    left = XOf(s, s0 + half);
  }
  left = std::max(left, client.left);
  const int right = std::min(XOf(s, s1 - half), client.right);
  // The handle with its tolerance has to fit between the limits. A refused move keeps the last
  // mouse point, so the handle doesn't lag behind once the pointer returns.
  if (dx == 0 || s.stepHandleRect.left + dx < left || s.stepHandleRect.right + dx > right) return;
  WindowContext context(window);
  // Drawn with the handles as they were, to erase the figure before the time and the rectangles
  // change.
  StepFigure(context, s);
  p.proposalTime += dx * s.secondsPerPixel;
  // The handles where the painting puts them: the traces lie one unit
  // inside the plot's left and right edges.
  const double traceLeft = client.left + 1, traceRight = client.right - 1;
  const double division = (traceRight - traceLeft) / s.horizontalDivisions;
  // The bars reach one division to each side of the step. With xp 300.6 and a division of 80, the
  // bar before runs from 220 to 300 and the bar after from 300 to 380.
  const double xp = DataTimeToX(s, traceLeft, p.proposalTime);
  const int at = static_cast<int>(std::trunc(xp));
  s.afterHandleRect.left = at;
  s.afterHandleRect.right = static_cast<int>(std::trunc(xp + division));
  s.beforeHandleRect.left = static_cast<int>(std::trunc(xp - division));
  s.beforeHandleRect.right = at;
  s.stepHandleRect.left = at - s.handleTolerance;
  s.stepHandleRect.right = at + s.handleTolerance;
  StepFigure(context, s);
  s.lastMousePoint.x = x;
  p.proposalFlags = kProposalManual;
}

void DragSegmentBoundary(WindowRecord* window, std::int32_t x, std::int32_t) {
  DocumentState* d = DocumentOf(window);
  DataWindowState& s = d->dataWindow;
  SweepRecord* sweep = CurrentSweepRecord(d);
  const std::int32_t k = s.draggedBoundary;
  // The index dates from the press, and the sweep and the boxes are looked up anew at each move,
  // so it is checked against both before use.
  if (sweep == nullptr || k < 0 || k >= sweep->boundaryCount || s.boundaryBoxes == nullptr ||
      k >= s.boundaryBoxCapacity) {
    return;
  }
  BoundaryHitBox& box = s.boundaryBoxes[k];
  const WindowRect client = Client(window);
  const int tol = s.handleTolerance;
  // Absolute time, as the neighbour searches and XOf expect. The stored boundary is relative to
  // the sweep's start.
  const double b = sweep->boundaries[k] + sweep->startTime;
  int left = client.left - tol, right = client.right + tol;
  // The neighbours (the sweep's ends for the outermost boundaries) stay a
  // tolerance away.
  const double next = GetNextSegmentBoundary(sweep, b);
  // Both neighbours are rounded towards the dragged boundary, the next one down and the previous
  // one up. With tolerance 3, a next at 400.7 gives the limit 397 and a previous at 200.2 gives
  // 204, so the box may stand from 205 to 396.
  if (XOf(s, next) < right) right = XOf(s, next) - tol;
  const double previous = GetPreviousSegmentBoundary(sweep, b);
  const double previousX = std::ceil((previous - s.displayStart) / s.secondsPerPixel);
  if (previousX > left) left = static_cast<int>(std::clamp(previousX, -1e9, 1e9)) + tol;
  const int dx = x - s.lastMousePoint.x;
  const double dt = dx * s.secondsPerPixel;
  if (dt != 0 && left < box.x + dx && box.x + dx < right) {
    WindowContext context(window);
    // An even boundary begins its segment, so its bar runs to the right. An odd one ends it, so
    // the bar runs to the left.
    const int end = k % 2 == 0 ? right : left;
    context.Figure(s.relevantSegmentColor, {{box.x, box.bottom}, {box.x, box.top}, {end, box.top}});
    // The time moves by the pixel distance instead of being set from the pointer, so the offset at
    // which the boundary was grabbed is kept.
    sweep->boundaries[k] += dt;
    // The box follows at once, because the next move and its erasing figure start from it.
    box.x = XOf(s, sweep->boundaries[k] + sweep->startTime);
    context.Figure(s.relevantSegmentColor, {{box.x, box.bottom}, {box.x, box.top}, {end, box.top}});
    s.lastMousePoint.x = x;
  }
  // Passes false since this window's figure is already in place and its full repaint comes with
  // the release.
  SegmentsChanged(d, false);
}

// ---------------------------------------------------------------- events

bool DeselectDataEvent(WindowRecord* window, DrawingRecord*, const WindowRect* rect) {
  DocumentState* d = DocumentOf(window);
  SweepRecord* sweep = CurrentSweepRecord(d);
  const std::int32_t n = d->fileTable.selectedEvent;
  if (sweep == nullptr || n < 0) return false;
  const DataWindowState& s = d->dataWindow;
  const EventList& events = sweep->events;
  // The highlighted event reaches from the previous event to the next, or to the sweep's ends for
  // the first and last. It may therefore be visible although its own step lies outside the view.
  const double from = n >= 1 && n - 1 < events.count ? events.records[n - 1].time : SweepStart(d);
  const double to = n + 1 < events.count ? events.records[n + 1].time : SweepEnd(d);
  const double viewEnd = s.displayStart + (rect->right - rect->left) * s.secondsPerPixel;
  if (n < events.count && from <= viewEnd && to >= s.displayStart) {
    // Drawing the event again in the colour of the reconstructed trace removes the highlight
    // without repainting the window.
    d->screenBackEnd.setColor(&d->outputDevice, kStrokeColorOperator, kColorOperatorCapacity, s.reconstructedColor);
    DrawSelectedEvent(d, &d->screenBackEnd, *rect, n);
  }
  // The selection goes even if nothing had to be drawn because the event is out of view.
  d->fileTable.selectedEvent = -1;
  return true;
}

void SelectDataEventAtPoint(WindowRecord* window, int x, int y) {
  DocumentState* d = DocumentOf(window);
  SweepRecord* sweep = CurrentSweepRecord(d);
  if (sweep == nullptr) return;
  DataWindowState& s = d->dataWindow;
  WindowContext context(window);
  const int L = context.metrics.LineHeight();
  const WindowRect client = Client(window);
  const WindowRect r{client.left, client.top + L, client.right, client.bottom};
  // Keeps the redrawn events off the two text lines, as no full repaint follows that would clean
  // them.
  SetClipRect(context.drawing(), client.left, client.top + L, client.right, client.bottom - L);
  // The old selection is removed before the search, so a press that hits no event just deselects.
  bool changed = DeselectDataEvent(window, context.drawing(), &r);
  const EventList& events = sweep->events;
  const double viewEnd = s.displayStart + (client.right - client.left) * s.secondsPerPixel;
  for (std::int32_t i = FindEventByTime(&events, s.displayStart); i < events.count; ++i) {
    const EventRecord& e = events.records[i];
    // Events are in time order, so the search can stop at the first one beyond the right edge.
    if (e.time > viewEnd) break;
    const double xe = client.left + (e.time - s.displayStart) / s.secondsPerPixel;
    const double yb = DataCurrentToY(s, client.top + L, e.amplitudeBefore);
    const double ya = DataCurrentToY(s, client.top + L, e.amplitudeAfter);
    if (x < xe - kStepHitReach || x > xe + kStepHitReach) continue;
    // The pointer must be strictly between the two levels: with y 80 and 120, rows 81 to 119 hit.
    // An event whose levels fall on the same y can't be hit.
    if (!(y > std::min(yb, ya) && y < std::max(yb, ya))) continue;
    d->fileTable.selectedEvent = i;
    d->screenBackEnd.setColor(&d->outputDevice, kStrokeColorOperator, kColorOperatorCapacity, s.proposedEventColor);
    DrawSelectedEvent(d, &d->screenBackEnd, r, i);
    EventsWindowState& list = d->eventsWindow;
    // The Events list scrolls just when the row isn't visible. With rows 10 to 29 shown, event 35
    // becomes the first row, while event 15 leaves the list where it is.
    if (i < list.firstVisibleRow || i >= list.firstVisibleRow + list.visibleRowCount) list.firstVisibleRow = i;
    changed = true;
    break;
  }
  ResetClipRect(context.drawing());
  if (changed) RefreshEventsWindow(d->eventsWindow.window);
}

bool IsNewBoundaryTime(const SweepRecord* sweep, double time) {
  // The time is relative to the sweep's start, like the stored ones. A list not yet allocated
  // holds no boundary, so any time is new.
  for (std::int32_t i = 0; sweep->boundaries != nullptr && i < sweep->boundaryCount; ++i)
    if (std::fabs(sweep->boundaries[i] - time) < kBoundaryTimeTolerance) return false;
  return true;
}

// ---------------------------------------------------------------- keys

int HandleDataWindowKeyDown(WindowRecord* window, int virtualKey) {
  if (virtualKey == kListKeyBackspace || virtualKey == kListKeyDelete) {
    EraseSelectedEvent(DocumentOf(window));
    return 1;
  }
  return HandleScrollKey(window, virtualKey);
}

void HandleDataWindowChar(WindowRecord* window, int character) {
  DocumentState* d = DocumentOf(window);
  DataWindowState& s = d->dataWindow;
  const StepProposal& p = s.proposal;
  const bool detecting = s.detectionDialog != nullptr;
  switch (character) {
    case 'I':
    case 'i':
    case 'O':
    case 'o': {
      const bool in = character == 'I' || character == 'i';
      // At an end of the zoom table the key does nothing, which spares a repaint without change.
      if (in ? s.timeZoomIndex <= 0 : s.timeZoomIndex + 1 >= kTimeZoomSteps) return;
      in ? ZoomDataTimeIn(window, 1) : ZoomDataTimeOut(window, 1);
      // The keys have no release to finish the zoom, so the scroll bars and the repaint are
      // brought up to date here, in the same order as after a drag.
      UpdateDataHorizontalScrollRange(window);
      UpdateDataHorizontalScrollPosition(window, s.displayStart);
      s.redrawPending = 1;
      RedrawPendingWindows(d);
      return;
    }
    case 'D':
    case 'd':
      // Undo needs the dialog but no shown proposal, so it still works when none is on the screen.
      // Accept, jump and skip act on the proposal and so need one.
      if (detecting) DoDetectionAction(window, kDetectionUndo);
      return;
    case 'F':
    case 'f':
      if (detecting && p.proposalShown) DoDetectionAction(window, kDetectionAccept);
      return;
    case 'J':
    case 'j':
      if (detecting && p.proposalShown) DoDetectionAction(window, kDetectionJump);
      return;
    case 'S':
    case 's':
      if (detecting && p.proposalShown) DoDetectionAction(window, kDetectionSkip);
      return;
    case 'K':
    case 'k':
      // Going on to the next sweep needs no proposal, but is refused on the last sweep.
      if (detecting && !p.onLastSweep) DoDetectionAction(window, kDetectionNext);
      return;
    default:
      return;
  }
}
