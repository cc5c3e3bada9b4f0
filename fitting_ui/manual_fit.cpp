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

namespace {

constexpr double kLn10 = 2.302585092994046;
constexpr double kE = 2.718281828459045;
constexpr double kSqrtTwoPi = 2.5066282746310002;

int Trunc(double v) { return static_cast<int>(std::trunc(std::clamp(v, -2147483520.0, 2147483520.0))); }

bool Hit(const FitTermHandleRecord& h, int x, int y) {
  return h.left <= x && x <= h.right && h.top <= y && y <= h.bottom;
}

// The press's click timing: true for a double click (up to and including
// one double-click interval after the last press in either window).
bool IsDoubleClick(FitDocumentState* d) {
  const std::uint32_t now = GetMillisecondTicks();
  const bool doubleClick = now - d->lastHistogramClick <= GetDoubleClickInterval();
  d->lastHistogramClick = now;
  return doubleClick;
}

// The histogram window's own context in NOT-XOR mode, for the rubber band.
void BeginRubberBand(FitDocumentState* d, WindowRecord* window) {
  DrawingRecord* dr = &d->outputDevice.drawingRecord;
  BeginWindowDrawing(window, dr);
  SetUpDrawingRecord(dr);
  SetPenMode(dr, 1);
}

void EndRubberBand(FitDocumentState* d, WindowRecord* window) {
  DrawingRecord* dr = &d->outputDevice.drawingRecord;
  SetPenMode(dr, 0);
  RestoreDrawingRecord(dr);
  EndWindowDrawing(window, dr);
}

// The term of component c and the curves the fit display shows, drawn once
// (NOT-XOR: a second drawing removes them).
void DrawAmplitudeBand(FitDocumentState* d, std::int32_t c, WindowRect* peak, WindowRect* width) {
  FitHistogramWindowState& w = d->amplitudeHistogramWindow;
  FitAmplitudeHistogramData& a = d->amplitudeHistogram;
  const FitOutputBackEnd* b = &d->gdiBackEnd;
  WindowRect widthBox{};
  const WindowRect peakBox = DrawAmplitudeFitTerm(d, b, c, w.plotBottom, w.plotTop, w.plotLeft, w.handleSize,
                                                  &widthBox);
  if (peak != nullptr) *peak = peakBox;
  if (width != nullptr) *width = widthBox;
  if (a.fitDisplay == FitShowSum || a.fitDisplay == FitShowBoth)
    b->DrawAmplitudeFitCurve(&d->outputDevice, &a, w.plotLeft, w.plotTop, w.plotBottom, 0, a.componentCount);
  if (a.fitDisplay == FitShowComponents || a.fitDisplay == FitShowBoth)
    b->DrawAmplitudeFitCurve(&d->outputDevice, &a, w.plotLeft, w.plotTop, w.plotBottom, c, c + 1);
}

void DrawDurationCurves(FitDocumentState* d, std::int32_t c) {
  FitHistogramWindowState& w = d->durationHistogramWindow;
  FitDurationHistogramData& a = d->durationHistogram;
  const FitOutputBackEnd* b = &d->gdiBackEnd;
  if (a.fitDisplay == FitShowSum || a.fitDisplay == FitShowBoth)
    b->DrawDurationFitCurve(&d->outputDevice, &a, w.plotLeft, w.plotTop, w.plotBottom, 0, a.componentCount);
  if (a.fitDisplay == FitShowComponents || a.fitDisplay == FitShowBoth)
    b->DrawDurationFitCurve(&d->outputDevice, &a, w.plotLeft, w.plotTop, w.plotBottom, c, c + 1);
}

void NormalizeDurationWeights(FitDurationHistogramData* a) {
  double sum = 0;
  for (std::int32_t i = 0; i < a->componentCount; ++i) sum += a->components[i].area;
  for (std::int32_t i = 0; i < a->componentCount; ++i) a->components[i].weight = sum == 0 ? 0 : a->components[i].area / sum;
}

}  // namespace

// ---------------------------------------------------------------- amplitude

void HandleAmplitudeHistogramWindowMouseDown(WindowRecord* window, int x, int y) {
  FitDocumentState* d = FitDocumentOf(window);
  FitHistogramWindowState& w = d->amplitudeHistogramWindow;
  FitAmplitudeHistogramData& a = d->amplitudeHistogram;
  w.dragTracker = IgnoreAmplitudeTermDrag;
  w.releaseTracker = IgnoreAmplitudeTermDrag;
  const bool doubleClick = IsDoubleClick(d);
  if (w.fitWindow == nullptr) {
    if (doubleClick) OpenAmplitudeFitParametersWindow(d->frameWindow);
    return;
  }
  d->singleClick = doubleClick ? 0 : 1;
  w.pressX = w.lastX = x;
  w.pressY = w.lastY = y;
  if (doubleClick) {
    EditAmplitudeTermsAt(d, x, y);
    return;
  }
  for (std::int32_t k = 0; k < a.handleCount; ++k) {
    if (Hit(a.peakHandles[k], x, y)) {
      w.dragHandle = k;
      w.dragTracker = DragAmplitudeTermPeak;
      w.releaseTracker = FinishAmplitudeTermDrag;
      return;
    }
    if (Hit(a.widthHandles[k], x, y)) {
      w.dragHandle = k;
      w.dragTracker = DragAmplitudeTermWidth;
      w.releaseTracker = FinishAmplitudeTermDrag;
      return;
    }
  }
}

void HandleAmplitudeHistogramWindowMouseDrag(WindowRecord* window, int x, int y) {
  FitDocumentOf(window)->amplitudeHistogramWindow.dragTracker(window, x, y);
}
void HandleAmplitudeHistogramWindowMouseUp(WindowRecord* window, int x, int y) {
  FitDocumentOf(window)->amplitudeHistogramWindow.releaseTracker(window, x, y);
}

void EditAmplitudeTermsAt(FitDocumentState* d, int x, int y) {
  FitHistogramWindowState& w = d->amplitudeHistogramWindow;
  FitAmplitudeHistogramData& a = d->amplitudeHistogram;
  for (std::int32_t k = 0; k < a.handleCount; ++k) {
    if (!Hit(a.peakHandles[k], x, y)) continue;
    if (a.componentCount <= 1) return;
    DeleteFitAmplitudeComponent(&a, a.peakHandles[k].component);
    DeleteFitAmplitudeComponentHandles(&a, k);
    w.releaseTracker = RedrawAmplitudeFitViews;
    return;
  }
  if (x < Trunc(w.plotLeft) || x > Trunc(w.plotRight) || a.componentCount >= kMaxManualFitComponents) return;
  if (std::abs(y - Trunc(w.plotBottom)) > 2 || !(a.unitsPerAmplitude != 0)) return;
  const std::int32_t c = a.componentCount;
  a.components[c] = FitAmplitudeComponent{0, (x - w.plotLeft) / a.unitsPerAmplitude + a.firstAmplitude, a.tickWidth, 0};
  a.componentCount = c + 1;
  a.peakHandles[a.handleCount] = FitTermHandleRecord{0, 0, -1, -1, c};
  a.widthHandles[a.handleCount] = FitTermHandleRecord{0, 0, -1, -1, c};
  a.handleCount += 1;
  w.releaseTracker = RedrawAmplitudeFitViews;
}

void IgnoreAmplitudeTermDrag(WindowRecord*, int, int) {}

void DragAmplitudeTermPeak(WindowRecord* window, int x, int y) {
  FitDocumentState* d = FitDocumentOf(window);
  FitHistogramWindowState& w = d->amplitudeHistogramWindow;
  FitAmplitudeHistogramData& a = d->amplitudeHistogram;
  const std::int32_t k = w.dragHandle;
  const std::int32_t c = a.peakHandles[k].component;
  BeginRubberBand(d, window);
  x = std::clamp(x, Trunc(w.plotLeft), Trunc(w.plotRight));
  y = std::min(y, Trunc(w.plotBottom));
  if (x != w.lastX || y != w.lastY) {
    DrawAmplitudeBand(d, c, nullptr, nullptr);
    const double hs = w.handleSize;
    const int ths = Trunc(hs);
    FitAmplitudeComponent& comp = a.components[c];
    comp.mean = (x - ths + hs - w.plotLeft) / a.unitsPerAmplitude + a.firstAmplitude;
    const double h = w.plotBottom - (y - ths) - hs;
    if (!a.squareRootScale) {
      comp.area = h * kSqrtTwoPi * comp.sd * a.binsPerTick / (a.tickWidth * a.unitsPerCount);
    } else {
      const double r = h / (w.plotBottom - w.plotTop);
      comp.area = r * r * a.maximumValue * a.maximumValue * kSqrtTwoPi * comp.sd * a.binsPerTick / a.tickWidth;
    }
    NormalizeAmplitudeTermWeights(&a);
    WindowRect peak{}, width{};
    DrawAmplitudeBand(d, c, &peak, &width);
    a.peakHandles[k] = FitTermHandleRecord{peak.left, peak.top, peak.right, peak.bottom, c};
    a.widthHandles[k] = FitTermHandleRecord{width.left, width.top, width.right, width.bottom, c};
  }
  EndRubberBand(d, window);
  w.lastX = x;
  w.lastY = y;
  RedrawAmplitudeFitParameters(d);
}

void DragAmplitudeTermWidth(WindowRecord* window, int x, int y) {
  FitDocumentState* d = FitDocumentOf(window);
  FitHistogramWindowState& w = d->amplitudeHistogramWindow;
  FitAmplitudeHistogramData& a = d->amplitudeHistogram;
  const std::int32_t k = w.dragHandle;
  const std::int32_t c = a.peakHandles[k].component;
  BeginRubberBand(d, window);
  const double hs = w.handleSize;
  const int dx = x - w.lastX;
  const double wx = a.widthHandles[k].left + hs / 2 + dx;
  if (dx != 0 && a.peakHandles[k].left + 2 * hs <= wx && wx <= w.plotRight) {
    FitAmplitudeComponent& comp = a.components[c];
    const double ratio = comp.area / comp.sd;
    DrawAmplitudeBand(d, c, nullptr, nullptr);
    const double movedLeft = a.widthHandles[k].left + dx;
    comp.sd = ((movedLeft - w.plotLeft) - (comp.mean - a.firstAmplitude) * a.unitsPerAmplitude) * 2 /
              (a.unitsPerAmplitude * a.widthHandleScale);
    comp.area = ratio * comp.sd;
    WindowRect width{};
    DrawAmplitudeBand(d, c, nullptr, &width);
    a.widthHandles[k] = FitTermHandleRecord{width.left, width.top, width.right, width.bottom, c};
    NormalizeAmplitudeTermWeights(&a);
  }
  w.lastX = x;
  w.lastY = y;
  EndRubberBand(d, window);
  RedrawAmplitudeFitParameters(d);
}

// A release away from the press redraws both windows; at the press point the
// rubber band would stay, so the histogram is redrawn there too.
void FinishAmplitudeTermDrag(WindowRecord* window, int, int) {
  FitDocumentState* d = FitDocumentOf(window);
  RedrawAmplitudeFitParameters(d);
  RefreshAmplitudeHistogramWindow(d->amplitudeHistogramWindow.window);
}

void RedrawAmplitudeFitViews(WindowRecord* window, int, int) {
  FitDocumentState* d = FitDocumentOf(window);
  RedrawAmplitudeFitParameters(d);
  RefreshAmplitudeHistogramWindow(d->amplitudeHistogramWindow.window);
}

void NormalizeAmplitudeTermWeights(FitAmplitudeHistogramData* a) {
  double sum = 0;
  for (std::int32_t i = 0; i < a->componentCount; ++i) sum += a->components[i].area;
  for (std::int32_t i = 0; i < a->componentCount; ++i) a->components[i].weight = sum == 0 ? 0 : a->components[i].area / sum;
}

// ---------------------------------------------------------------- duration

void HandleDurationHistogramWindowMouseDown(WindowRecord* window, int x, int y) {
  FitDocumentState* d = FitDocumentOf(window);
  FitHistogramWindowState& w = d->durationHistogramWindow;
  FitDurationHistogramData& a = d->durationHistogram;
  w.dragTracker = IgnoreDurationTermDrag;
  w.releaseTracker = IgnoreDurationTermDrag;
  const bool doubleClick = IsDoubleClick(d);
  if (w.fitWindow == nullptr) {
    if (doubleClick) OpenDurationFitParametersWindow(d->frameWindow);
    return;
  }
  d->singleClick = doubleClick ? 0 : 1;
  w.pressX = w.lastX = x;
  w.pressY = w.lastY = y;
  if (doubleClick) {
    EditDurationTermsAt(d, x, y);
    return;
  }
  for (std::int32_t k = 0; k < a.handleCount; ++k) {
    if (Hit(a.handles[k], x, y)) {
      w.dragHandle = k;
      w.dragTracker = DragDurationTerm;
      w.releaseTracker = FinishDurationTermDrag;
      return;
    }
  }
}

void HandleDurationHistogramWindowMouseDrag(WindowRecord* window, int x, int y) {
  FitDocumentOf(window)->durationHistogramWindow.dragTracker(window, x, y);
}
void HandleDurationHistogramWindowMouseUp(WindowRecord* window, int x, int y) {
  FitDocumentOf(window)->durationHistogramWindow.releaseTracker(window, x, y);
}

void EditDurationTermsAt(FitDocumentState* d, int x, int y) {
  FitHistogramWindowState& w = d->durationHistogramWindow;
  FitDurationHistogramData& a = d->durationHistogram;
  for (std::int32_t k = 0; k < a.handleCount; ++k) {
    if (!Hit(a.handles[k], x, y)) continue;
    if (a.componentCount <= 1) return;
    DeleteFitDurationComponent(&a, a.handles[k].component);
    DeleteFitDurationComponentHandles(&a, k);
    w.releaseTracker = RedrawDurationFitViews;
    return;
  }
  if (x < Trunc(w.plotLeft) || x > Trunc(w.plotRight) || a.componentCount >= kMaxManualFitComponents) return;
  if (std::abs(y - Trunc(w.plotBottom)) > 2 || !(a.decadeWidth != 0)) return;
  const std::int32_t c = a.componentCount;
  a.components[c] = FitDurationComponent{0, std::pow(10.0, (x - w.plotLeft) / a.decadeWidth + a.firstDecade), 0};
  a.componentCount = c + 1;
  a.handles[a.handleCount] = FitTermHandleRecord{0, 0, -1, -1, c};
  a.handleCount += 1;
  w.releaseTracker = RedrawDurationFitViews;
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
  x = std::clamp(x, Trunc(w.plotLeft), Trunc(w.plotRight));
  y = std::min(y, lowest);
  if (x != w.lastX || y != w.lastY) {
    const FitTermHandleRecord& old = a.handles[k];
    const DrawingRect oldBox{old.left, old.top, old.right, old.bottom};
    DrawRectOutline(dr, &oldBox);
    DrawDurationCurves(d, c);
    const WindowRect box{x - ths, y - ths, x + ths, y + ths};
    const DrawingRect newBox{box.left, box.top, box.right, box.bottom};
    DrawRectOutline(dr, &newBox);
    SetDurationTermFromHandle(d, &box, k, w.plotTop, w.plotBottom, w.plotLeft, ths);
    DrawDurationCurves(d, c);
  }
  w.lastX = x;
  w.lastY = y;
  EndRubberBand(d, window);
  RedrawDurationFitParameters(d);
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
  comp.timeConstant = std::pow(10.0, (box->left + halfSide - plotLeft) / a.decadeWidth + a.firstDecade);
  const double height = plotBottom - (box->top + halfSide);
  if (!a.squareRootScale) {
    comp.area = height * kE / (a.unitsPerCount * a.decadesPerBin * kLn10);
  } else {
    const double r = height / (plotBottom - plotTop);
    comp.area = std::fabs(r) * r * a.maximumValue * a.maximumValue * kE / (a.decadesPerBin * kLn10);
  }
  NormalizeDurationWeights(&a);
}

void FinishDurationTermDrag(WindowRecord* window, int, int) {
  FitDocumentState* d = FitDocumentOf(window);
  RedrawDurationFitParameters(d);
  RefreshDurationHistogramWindow(d->durationHistogramWindow.window);
}

void RedrawDurationFitViews(WindowRecord* window, int, int) {
  FitDocumentState* d = FitDocumentOf(window);
  RedrawDurationFitParameters(d);
  RefreshDurationHistogramWindow(d->durationHistogramWindow.window);
}
