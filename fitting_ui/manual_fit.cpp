// Manual fitting: presses, double clicks, the drags with their rubber band
// and the releases of both histogram windows.
#include "fitting_ui/manual_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "fitting/amplitude_histogram.h"
#include "fitting/duration_histogram.h"
#include "fitting_ui/fit_parameters_windows.h"
#include "fitting_ui/histogram_windows.h"
#include "framework/drawing.h"
#include "framework/window.h"
#include "numerics/fit/shared/fit_terms.h"

namespace {

constexpr double kLn10 = 2.302585092994046;
constexpr double kE = 2.718281828459045;
constexpr double kSqrtTwoPi = 2.5066282746310002;

using TermTracker = void (*)(WindowRecord* window, int x, int y);

int Trunc(double v) { return static_cast<int>(std::trunc(std::clamp(v, -2147483520.0, 2147483520.0))); }

bool Hit(const FitTermHandleRecord& h, int x, int y) {
  return h.left <= x && x <= h.right && h.top <= y && y <= h.bottom;
}

// What the two windows do differently where a press, a drag step and a
// release are otherwise the same.
struct ManualFitKind {
  FitHistogramWindowState FitDocumentState::*block;
  TermTracker ignore;  // the empty tracker
  TermTracker finish;  // the release after a handle press
  void (*openFitParameters)(WindowRecord* frame);
  void (*redrawFitParameters)(FitDocumentState* document);
  void (*refreshHistogram)(WindowRecord* window);
  void (*editTerms)(FitDocumentState* document, int x, int y);  // a double click in manual-fit mode
};

constexpr ManualFitKind kAmplitude{
    &FitDocumentState::amplitudeHistogramWindow, IgnoreAmplitudeTermDrag, FinishAmplitudeTermDrag,
    OpenAmplitudeFitParametersWindow, RedrawAmplitudeFitParameters, RefreshAmplitudeHistogramWindow,
    EditAmplitudeTermsAt};
constexpr ManualFitKind kDuration{
    &FitDocumentState::durationHistogramWindow, IgnoreDurationTermDrag, FinishDurationTermDrag,
    OpenDurationFitParametersWindow, RedrawDurationFitParameters, RefreshDurationHistogramWindow,
    EditDurationTermsAt};

// ---------------------------------------------------------------- press

// The press's click timing: true for a double click (up to and including
// one double-click interval after the last press in either window).
bool IsDoubleClick(FitDocumentState* d) {
  const std::uint32_t now = GetMillisecondTicks();
  const bool doubleClick = now - d->lastHistogramClick <= GetDoubleClickInterval();
  d->lastHistogramClick = now;
  return doubleClick;
}

// The drag tracker of handle k when (x, y) hits it, else null.
TermTracker HandleTracker(const FitAmplitudeHistogramData& a, std::int32_t k, int x, int y) {
  if (Hit(a.peakHandles[k], x, y)) return DragAmplitudeTermPeak;
  if (Hit(a.widthHandles[k], x, y)) return DragAmplitudeTermWidth;
  return nullptr;
}
TermTracker HandleTracker(const FitDurationHistogramData& a, std::int32_t k, int x, int y) {
  return Hit(a.handles[k], x, y) ? DragDurationTerm : nullptr;
}

// Every press starts with both trackers empty. With the fit window closed
// a double click only opens it; in manual-fit mode it edits the terms and a
// single click on a handle starts its drag.
template <class Histogram>
void Press(WindowRecord* window, int x, int y, const ManualFitKind& kind, Histogram FitDocumentState::*histogram) {
  FitDocumentState* d = FitDocumentOf(window);
  FitHistogramWindowState& w = d->*kind.block;
  const Histogram& a = d->*histogram;
  w.dragTracker = kind.ignore;
  w.releaseTracker = kind.ignore;
  const bool doubleClick = IsDoubleClick(d);
  if (w.fitWindow == nullptr) {
    if (doubleClick) kind.openFitParameters(d->frameWindow);
    return;
  }
  d->singleClick = doubleClick ? 0 : 1;
  w.pressX = w.lastX = x;
  w.pressY = w.lastY = y;
  if (doubleClick) {
    kind.editTerms(d, x, y);
    return;
  }
  for (std::int32_t k = 0; k < a.handleCount; ++k) {
    if (const TermTracker drag = HandleTracker(a, k, x, y)) {
      w.dragHandle = k;
      w.dragTracker = drag;
      w.releaseTracker = kind.finish;
      return;
    }
  }
}

// ---------------------------------------------------------------- editing

const FitTermHandleRecord* PeakHandles(const FitAmplitudeHistogramData& a) { return a.peakHandles; }
const FitTermHandleRecord* PeakHandles(const FitDurationHistogramData& a) { return a.handles; }

void RemoveTerm(FitAmplitudeHistogramData& a, std::int32_t handle) {
  DeleteFitAmplitudeComponent(&a, a.peakHandles[handle].component);
  DeleteFitAmplitudeComponentHandles(&a, handle);
}
void RemoveTerm(FitDurationHistogramData& a, std::int32_t handle) {
  DeleteFitDurationComponent(&a, a.handles[handle].component);
  DeleteFitDurationComponentHandles(&a, handle);
}

// A new component of area 0 at x (amplitude: one tick wide), with handle
// records whose boxes the next drawing writes; false while the axis has no
// scale.
bool AddTerm(const FitHistogramWindowState& w, FitAmplitudeHistogramData& a, int x) {
  if (!(a.unitsPerAmplitude != 0)) return false;
  const std::int32_t c = a.componentCount;
  // Whole-unit bins may end the axis short of the plot's edge: a click
  // beyond its end puts the component at the end.
  const double mean = AmplitudeOnAxis(a, (x - w.plotLeft) / a.unitsPerAmplitude + a.firstAmplitude);
  a.components[c] = FitAmplitudeComponent{0, mean, a.tickWidth, 0};
  a.componentCount = c + 1;
  a.peakHandles[a.handleCount] = FitTermHandleRecord{0, 0, -1, -1, c};
  a.widthHandles[a.handleCount] = FitTermHandleRecord{0, 0, -1, -1, c};
  a.handleCount += 1;
  return true;
}
bool AddTerm(const FitHistogramWindowState& w, FitDurationHistogramData& a, int x) {
  if (!(a.decadeWidth != 0)) return false;
  const std::int32_t c = a.componentCount;
  const double tau = TimeConstantOnAxis(a, std::pow(10.0, (x - w.plotLeft) / a.decadeWidth + a.firstDecade));
  a.components[c] = FitDurationComponent{0, tau, 0};
  a.componentCount = c + 1;
  a.handles[a.handleCount] = FitTermHandleRecord{0, 0, -1, -1, c};
  a.handleCount += 1;
  return true;
}

// Removes the component of the first peak handle hit (never the last
// component), or adds one where the x axis line is hit inside the plot; true
// when the terms changed.
template <class Histogram>
bool EditTerms(const FitHistogramWindowState& w, Histogram& a, int x, int y) {
  for (std::int32_t k = 0; k < a.handleCount; ++k) {
    if (!Hit(PeakHandles(a)[k], x, y)) continue;
    if (a.componentCount <= 1) return false;
    RemoveTerm(a, k);
    return true;
  }
  if (x < Trunc(w.plotLeft) || x > Trunc(w.plotRight) || a.componentCount >= kMaxFitTerms) return false;
  if (std::abs(y - Trunc(w.plotBottom)) > 2) return false;
  return AddTerm(w, a, x);
}

// Weights from areas: each area over their sum (all 0 when the sum is 0).
template <class Histogram>
void NormalizeWeights(Histogram* a) {
  double sum = 0;
  for (std::int32_t i = 0; i < a->componentCount; ++i) sum += a->components[i].area;
  for (std::int32_t i = 0; i < a->componentCount; ++i)
    a->components[i].weight = sum == 0 ? 0 : a->components[i].area / sum;
}

// ---------------------------------------------------------------- drags

// The histogram window's own context in NOT-XOR mode, for the rubber band.
void BeginRubberBand(FitDocumentState* d, WindowRecord* window) {
  DrawingRecord* dr = &d->outputDevice.drawingRecord;
  BeginWindowDrawing(window, dr);
  SetUpDrawingRecord(dr);
  SetPenMode(dr, kPenModeNotXor);
}

// The end of every drag step, moved or not: the normal pen and the record
// again, (x, y) the last pointer, and the fit-parameters window redrawn.
void EndDragStep(WindowRecord* window, const ManualFitKind& kind, int x, int y) {
  FitDocumentState* d = FitDocumentOf(window);
  FitHistogramWindowState& w = d->*kind.block;
  DrawingRecord* dr = &d->outputDevice.drawingRecord;
  SetPenMode(dr, kPenModeCopy);
  RestoreDrawingRecord(dr);
  EndWindowDrawing(window, dr);
  w.lastX = x;
  w.lastY = y;
  kind.redrawFitParameters(d);
}

// The pointer of a peak drag kept inside the plot's x range and no lower
// than `lowest`; true when it moved.
bool LimitPeakPointer(const FitHistogramWindowState& w, int lowest, int* x, int* y) {
  *x = std::clamp(*x, Trunc(w.plotLeft), Trunc(w.plotRight));
  *y = std::min(*y, lowest);
  return *x != w.lastX || *y != w.lastY;
}

// The curves the fit display shows for component c: the sum of all
// components and c's own.
template <class Histogram>
void DrawShownCurves(FitDocumentState* d, const Histogram& a, std::int32_t c) {
  if (a.fitDisplay == FitShowSum || a.fitDisplay == FitShowBoth)
    DrawHistogramFitCurve(d, &d->gdiBackEnd, a, 0, a.componentCount);
  if (a.fitDisplay == FitShowComponents || a.fitDisplay == FitShowBoth)
    DrawHistogramFitCurve(d, &d->gdiBackEnd, a, c, c + 1);
}

// The term of component c and the curves the fit display shows, drawn once
// (NOT-XOR: a second drawing removes them). The width box is tried at the
// bar's end `first` first, as the figure being taken away was drawn.
void DrawAmplitudeBand(FitDocumentState* d, std::int32_t c, WidthBoxEnd first, WindowRect* peak, WindowRect* width) {
  const FitHistogramWindowState& w = d->amplitudeHistogramWindow;
  WindowRect widthBox{};
  const WindowRect peakBox = DrawAmplitudeFitTerm(d, &d->gdiBackEnd, c, w.plotBottom, w.plotTop, w.plotLeft,
                                                  w.handleSize, &widthBox, first);
  if (peak != nullptr) *peak = peakBox;
  if (width != nullptr) *width = widthBox;
  DrawShownCurves(d, d->amplitudeHistogram, c);
}

// ---------------------------------------------------------------- release

// Redraws the fit-parameters window and the histogram. A release after a
// press on a handle does so at the press point too: the rubber band would
// stay there otherwise.
void RedrawViews(WindowRecord* window, const ManualFitKind& kind) {
  FitDocumentState* d = FitDocumentOf(window);
  kind.redrawFitParameters(d);
  kind.refreshHistogram((d->*kind.block).window);
}

}  // namespace

// ---------------------------------------------------------------- amplitude

void HandleAmplitudeHistogramWindowMouseDown(WindowRecord* window, int x, int y) {
  Press(window, x, y, kAmplitude, &FitDocumentState::amplitudeHistogram);
}
void HandleAmplitudeHistogramWindowMouseDrag(WindowRecord* window, int x, int y) {
  FitDocumentOf(window)->amplitudeHistogramWindow.dragTracker(window, x, y);
}
void HandleAmplitudeHistogramWindowMouseUp(WindowRecord* window, int x, int y) {
  FitDocumentOf(window)->amplitudeHistogramWindow.releaseTracker(window, x, y);
}

void EditAmplitudeTermsAt(FitDocumentState* d, int x, int y) {
  FitHistogramWindowState& w = d->amplitudeHistogramWindow;
  if (EditTerms(w, d->amplitudeHistogram, x, y)) w.releaseTracker = RedrawAmplitudeFitViews;
}

void IgnoreAmplitudeTermDrag(WindowRecord*, int, int) {}

void DragAmplitudeTermPeak(WindowRecord* window, int x, int y) {
  FitDocumentState* d = FitDocumentOf(window);
  FitHistogramWindowState& w = d->amplitudeHistogramWindow;
  FitAmplitudeHistogramData& a = d->amplitudeHistogram;
  const std::int32_t k = w.dragHandle;
  const std::int32_t c = a.peakHandles[k].component;
  BeginRubberBand(d, window);
  if (LimitPeakPointer(w, Trunc(w.plotBottom), &x, &y)) {
    DrawAmplitudeBand(d, c, WidthBoxEnd::Right, nullptr, nullptr);
    const double hs = w.handleSize;
    const int ths = Trunc(hs);
    FitAmplitudeComponent& comp = a.components[c];
    // The plot's edge lies beyond the axis's end where whole-unit bins end
    // the axis short of it: the mean stops at the axis's end.
    comp.mean = AmplitudeOnAxis(a, (x - ths + hs - w.plotLeft) / a.unitsPerAmplitude + a.firstAmplitude);
    const double h = w.plotBottom - (y - ths) - hs;
    if (!a.squareRootScale) {
      comp.area = h * kSqrtTwoPi * comp.sd / (FitAmplitudeBinWidth(&a) * a.unitsPerCount);
    } else {
      const double r = h / (w.plotBottom - w.plotTop);
      comp.area = r * r * a.maximumValue * a.maximumValue * kSqrtTwoPi * comp.sd / FitAmplitudeBinWidth(&a);
    }
    NormalizeAmplitudeTermWeights(&a);
    WindowRect peak{}, width{};
    DrawAmplitudeBand(d, c, WidthBoxEnd::Right, &peak, &width);
    a.peakHandles[k] = FitTermHandleRecord{peak.left, peak.top, peak.right, peak.bottom, c};
    a.widthHandles[k] = FitTermHandleRecord{width.left, width.top, width.right, width.bottom, c};
  }
  EndDragStep(window, kAmplitude, x, y);
}

void DragAmplitudeTermWidth(WindowRecord* window, int x, int y) {
  FitDocumentState* d = FitDocumentOf(window);
  FitHistogramWindowState& w = d->amplitudeHistogramWindow;
  FitAmplitudeHistogramData& a = d->amplitudeHistogram;
  const std::int32_t k = w.dragHandle;
  const std::int32_t c = a.peakHandles[k].component;
  BeginRubberBand(d, window);
  // The box moves at the end of the bar it stands at, within that end's
  // range: on the plot, and clear of the peak box's centre. A box that
  // stood at the edge of its range sets the width from where it stands.
  const FitTermHandleRecord& p = a.peakHandles[k];
  const FitTermHandleRecord& box = a.widthHandles[k];
  TermHandleAxis axis{};
  TermHandleSpots at{};
  const WidthBoxEnd end = WidthBoxEndOf(p.left, p.right, box.left, box.right);
  const bool placed = LocateAmplitudeTermHandles(a, c, w.plotLeft, w.handleSize, end, &axis, &at);
  const int dx = x - w.lastX;
  const double movedLeft = static_cast<double>(box.left) + dx;
  if (placed && dx != 0 && at.widthLow <= movedLeft && movedLeft <= at.widthHigh) {
    FitAmplitudeComponent& comp = a.components[c];
    const double ratio = comp.area / comp.sd;
    DrawAmplitudeBand(d, c, at.widthEnd, nullptr, nullptr);
    const double half = HalfBarOfWidthBox(axis, ComponentX(a, c, w.plotLeft), at.widthEnd, movedLeft);
    comp.sd = half * 2 / (a.unitsPerAmplitude * a.widthHandleScale);
    comp.area = ratio * comp.sd;
    WindowRect width{};
    DrawAmplitudeBand(d, c, at.widthEnd, nullptr, &width);
    a.widthHandles[k] = FitTermHandleRecord{width.left, width.top, width.right, width.bottom, c};
    NormalizeAmplitudeTermWeights(&a);
  }
  EndDragStep(window, kAmplitude, x, y);
}

void FinishAmplitudeTermDrag(WindowRecord* window, int, int) { RedrawViews(window, kAmplitude); }
void RedrawAmplitudeFitViews(WindowRecord* window, int, int) { RedrawViews(window, kAmplitude); }

void NormalizeAmplitudeTermWeights(FitAmplitudeHistogramData* a) { NormalizeWeights(a); }

// ---------------------------------------------------------------- duration

void HandleDurationHistogramWindowMouseDown(WindowRecord* window, int x, int y) {
  Press(window, x, y, kDuration, &FitDocumentState::durationHistogram);
}
void HandleDurationHistogramWindowMouseDrag(WindowRecord* window, int x, int y) {
  FitDocumentOf(window)->durationHistogramWindow.dragTracker(window, x, y);
}
void HandleDurationHistogramWindowMouseUp(WindowRecord* window, int x, int y) {
  FitDocumentOf(window)->durationHistogramWindow.releaseTracker(window, x, y);
}

void EditDurationTermsAt(FitDocumentState* d, int x, int y) {
  FitHistogramWindowState& w = d->durationHistogramWindow;
  if (EditTerms(w, d->durationHistogram, x, y)) w.releaseTracker = RedrawDurationFitViews;
}

void IgnoreDurationTermDrag(WindowRecord*, int, int) {}

void DragDurationTerm(WindowRecord* window, int x, int y) {
  FitDocumentState* d = FitDocumentOf(window);
  FitHistogramWindowState& w = d->durationHistogramWindow;
  FitDurationHistogramData& a = d->durationHistogram;
  const std::int32_t k = w.dragHandle;
  const std::int32_t c = a.handles[k].component;
  const int ths = Trunc(w.handleSize);
  int lowest = Trunc(w.plotBottom);
  if (!a.constrainToPositive) {
    WindowRect client;
    GetClientBounds(window, &client);
    lowest = client.bottom - ths;
  }
  BeginRubberBand(d, window);
  DrawingRecord* dr = &d->outputDevice.drawingRecord;
  if (LimitPeakPointer(w, lowest, &x, &y)) {
    const FitTermHandleRecord& old = a.handles[k];
    const DrawingRect oldBox{old.left, old.top, old.right, old.bottom};
    DrawRectOutline(dr, &oldBox);
    DrawShownCurves(d, a, c);
    const WindowRect box{x - ths, y - ths, x + ths, y + ths};
    const DrawingRect newBox{box.left, box.top, box.right, box.bottom};
    DrawRectOutline(dr, &newBox);
    SetDurationTermFromHandle(d, &box, k, w.plotTop, w.plotBottom, w.plotLeft, ths);
    DrawShownCurves(d, a, c);
  }
  EndDragStep(window, kDuration, x, y);
}

void SetDurationTermFromHandle(FitDocumentState* d, const WindowRect* box, std::int32_t handle, double plotTop,
                               double plotBottom, double plotLeft, std::int32_t halfSide) {
  FitDurationHistogramData& a = d->durationHistogram;
  FitTermHandleRecord& h = a.handles[handle];
  h.left = box->left;
  h.top = box->top;
  h.right = box->right;
  h.bottom = box->bottom;
  FitDurationComponent& comp = a.components[h.component];
  // The plot's edge lies beyond the axis's end where whole-unit bins end
  // the axis short of it: the time constant stops at the axis's end.
  comp.timeConstant =
      TimeConstantOnAxis(a, std::pow(10.0, (box->left + halfSide - plotLeft) / a.decadeWidth + a.firstDecade));
  const double height = plotBottom - (box->top + halfSide);
  if (!a.squareRootScale) {
    comp.area = height * kE / (a.unitsPerCount * a.decadesPerBin * kLn10);
  } else {
    const double r = height / (plotBottom - plotTop);
    comp.area = std::fabs(r) * r * a.maximumValue * a.maximumValue * kE / (a.decadesPerBin * kLn10);
  }
  NormalizeWeights(&a);
}

void FinishDurationTermDrag(WindowRecord* window, int, int) { RedrawViews(window, kDuration); }
void RedrawDurationFitViews(WindowRecord* window, int, int) { RedrawViews(window, kDuration); }
