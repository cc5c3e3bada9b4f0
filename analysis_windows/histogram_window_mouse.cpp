// Manual fitting with the mouse in the histogram windows: the press that
// finds a handle or makes a double click, the peak and width drags drawn in
// NOT-XOR over the painted plot, and the ends of drags and edits.
#include "analysis_windows/histogram_window_mouse.h"

#include <algorithm>
#include <cmath>

#include "analysis/document.h"
#include "analysis/histogram.h"
#include "analysis_windows/double_click.h"
#include "analysis_windows/fit_parameters_window.h"
#include "analysis_windows/window_services.h"
#include "numerics/fit/shared/fit_terms.h"

namespace {

constexpr double kSqrtTwoPi = 2.5066282746310002;

bool Contains(const TermHandleRecord& box, std::int32_t x, std::int32_t y) {
  return box.left <= x && x <= box.right && box.top <= y && y <= box.bottom;
}

TermHandleRecord HandleOf(const WindowRect& box, std::int32_t term) {
  return TermHandleRecord{box.left, box.top, box.right, box.bottom, term};
}

void NormalizeWeights(AmplitudeHistogram* h) {
  const std::int32_t n = TermCountOf(*h);
  double sum = 0;
  for (std::int32_t i = 0; i < n; ++i) sum += h->terms[i].countWeight;
  for (std::int32_t i = 0; i < n; ++i) h->terms[i].weight = sum == 0 ? 0.0 : h->terms[i].countWeight / sum;
}

void RefreshHistogram(DocumentState* document, HistogramId id) {
  if (id == HistogramId::Sweep) {
    RefreshSweepHistogramWindow(document->sweepHistogramWindow.window);
  } else {
    RefreshSelectionHistogramWindow(document->selectionHistogramWindow.window);
  }
}

// The drags draw on a drawing record of their own in NOT-XOR mode with its
// default pen, so drawing a figure twice leaves the window as it was.
class XorDrawing {
 public:
  explicit XorDrawing(WindowRecord* window) : window_(window), document_(DocumentOf(window)) {
    DrawingRecord* dr = &document_->outputDevice.drawingRecord;
    BeginWindowDrawing(window_, dr);
    SetUpDrawingRecord(dr);
    SetPenMode(dr, kPenModeNotXor);
  }
  ~XorDrawing() {
    DrawingRecord* dr = &document_->outputDevice.drawingRecord;
    SetPenMode(dr, kPenModeCopy);
    RestoreDrawingRecord(dr);
    EndWindowDrawing(window_, dr);
  }
  XorDrawing(const XorDrawing&) = delete;
  XorDrawing& operator=(const XorDrawing&) = delete;

 private:
  WindowRecord* window_;
  DocumentState* document_;
};

// One term's handles with its width bar, then the sum curve and its own
// curve as the display shows them; the boxes as drawn. The width box is
// tried at the bar's end `first` first, as the figure being taken away was
// drawn.
void DrawDraggedTerm(DocumentState* document, HistogramId id, std::int32_t term, WidthBoxEnd first,
                     WindowRect* peak, WindowRect* width) {
  AmplitudeHistogram* h = HistogramOf(document, id);
  HistogramWindowState* s = HistogramStateOf(document, id);
  OutputDevice* out = &document->outputDevice;
  const OutputBackEnd* screen = &document->screenBackEnd;
  *peak = PlaceTermHandles(h, screen, out, term, s->plotBottom, s->plotTop, s->plotLeft, s->handleSize, width,
                           first);
  if (h->fitDisplay == 1 || h->fitDisplay == 2)
    DrawHistogramFitCurve(id, h, s, screen, out, 0, TermCountOf(*h));
  if (h->fitDisplay == 0 || h->fitDisplay == 2) DrawHistogramFitCurve(id, h, s, screen, out, term, term + 1);
}

// The term a drag works on, or -1 when the handle is gone.
std::int32_t DraggedTerm(const AmplitudeHistogram& h, const HistogramWindowState& s) {
  if (s.dragHandle < 0 || s.dragHandle >= HandleCountOf(h)) return -1;
  const std::int32_t term = h.peakHandles[s.dragHandle].term;
  return term >= 0 && term < TermCountOf(h) ? term : -1;
}

// ---------------------------------------------------------------- trackers

template <HistogramId Id>
void DragPeak(WindowRecord* window, std::int32_t x, std::int32_t y) {
  DocumentState* document = DocumentOf(window);
  AmplitudeHistogram& h = *HistogramOf(document, Id);
  HistogramWindowState& s = *HistogramStateOf(document, Id);
  const std::int32_t term = DraggedTerm(h, s);
  if (term < 0) return;
  // The mean stays on the plot; the peak may not go below the axis but may
  // rise above the plot's top.
  x = std::clamp(x, static_cast<std::int32_t>(s.plotLeft), static_cast<std::int32_t>(s.plotRight));
  y = std::min(y, static_cast<std::int32_t>(s.plotBottom));
  if (x != s.lastPoint.x || y != s.lastPoint.y) {
    XorDrawing xor_(window);
    WindowRect peak{}, width{};
    DrawDraggedTerm(document, Id, term, WidthBoxEnd::Right, &peak, &width);
    const auto half = static_cast<std::int32_t>(s.handleSize);
    const WindowRect box{x - half, y - half, x + half, y + half};
    HistogramFitTerm& t = h.terms[term];
    // The plot's edge lies beyond the axis's end where whole-unit bins end
    // the axis short of it: the mean stops at the axis's end.
    t.current = AmplitudeOnAxis(&h, h.origin + (box.left + s.handleSize - s.plotLeft) / h.xScale);
    // The peak's height above the axis in counts, turned back into the
    // term's size.
    t.countWeight = (s.plotBottom - box.top - s.handleSize) * kSqrtTwoPi * t.stdDev * h.binsPerTick /
                    (h.tickStep * h.countScale);
    NormalizeWeights(&h);
    DrawDraggedTerm(document, Id, term, WidthBoxEnd::Right, &peak, &width);
    h.peakHandles[s.dragHandle] = HandleOf(peak, term);
    h.widthHandles[s.dragHandle] = HandleOf(width, term);
  }
  s.lastPoint = WindowPoint{x, y};
  RedrawFitParameters(document, Id);
}

template <HistogramId Id>
void DragWidth(WindowRecord* window, std::int32_t x, std::int32_t y) {
  DocumentState* document = DocumentOf(window);
  AmplitudeHistogram& h = *HistogramOf(document, Id);
  HistogramWindowState& s = *HistogramStateOf(document, Id);
  const std::int32_t term = DraggedTerm(h, s);
  if (term < 0) return;
  {
    XorDrawing xor_(window);
    const TermHandleRecord& p = h.peakHandles[s.dragHandle];
    TermHandleRecord& w = h.widthHandles[s.dragHandle];
    HistogramFitTerm& t = h.terms[term];
    // The box moves at the end of the bar it stands at, within that end's
    // range: on the plot, and clear of the peak box's centre. A box that
    // stood at the edge of its range sets the width from where it stands.
    TermHandleAxis axis{};
    TermHandleSpots at{};
    const WidthBoxEnd end = WidthBoxEndOf(p.left, p.right, w.left, w.right);
    const bool placed = LocateHistogramTermHandles(&h, term, s.plotLeft, s.handleSize, end, &axis, &at);
    const std::int32_t dx = x - s.lastPoint.x;
    const double moved = static_cast<double>(w.left) + dx;
    if (placed && dx != 0 && at.widthLow <= moved && moved <= at.widthHigh) {
      // The peak keeps its height while the width changes.
      const double heightRatio = t.countWeight / t.stdDev;
      WindowRect peak{}, width{};
      DrawDraggedTerm(document, Id, term, at.widthEnd, &peak, &width);
      const double half = HalfBarOfWidthBox(axis, TermMeanX(&h, term, s.plotLeft), at.widthEnd, moved);
      t.stdDev = 2 * half / (h.xScale * h.deviationMultiplier);
      t.countWeight = heightRatio * t.stdDev;
      DrawDraggedTerm(document, Id, term, at.widthEnd, &peak, &width);
      w = HandleOf(width, term);
      NormalizeWeights(&h);
    }
  }
  // A refused move still moves the grip.
  s.lastPoint = WindowPoint{x, y};
  RedrawFitParameters(document, Id);
}

template <HistogramId Id>
void FinishDrag(WindowRecord* window, std::int32_t x, std::int32_t y) {
  DocumentState* document = DocumentOf(window);
  const HistogramWindowState& s = *HistogramStateOf(document, Id);
  if (x == s.pressPoint.x && y == s.pressPoint.y) return;
  RedrawFitParameters(document, Id);
  RefreshHistogram(document, Id);
}

template <HistogramId Id>
void FinishEdit(WindowRecord* window, std::int32_t, std::int32_t) {
  DocumentState* document = DocumentOf(window);
  RedrawFitParameters(document, Id);
  RefreshHistogram(document, Id);
}

// ---------------------------------------------------------------- double click

template <HistogramId Id>
void EditTermsAt(DocumentState* document, std::int32_t x, std::int32_t y) {
  AmplitudeHistogram& h = *HistogramOf(document, Id);
  HistogramWindowState& s = *HistogramStateOf(document, Id);
  // On a peak handle: the term goes, unless it is the last.
  for (std::int32_t k = 0; k < HandleCountOf(h); ++k) {
    if (!Contains(h.peakHandles[k], x, y)) continue;
    if (TermCountOf(h) > 1) {
      if (Id == HistogramId::Sweep) {
        RemoveSweepFitTerm(&h, h.peakHandles[k].term);
        RemoveSweepTermMarkers(&h, k);
      } else {
        RemoveSelectionFitTerm(&h, h.peakHandles[k].term);
        RemoveSelectionTermMarkers(&h, k);
      }
      s.upTracker = FinishEdit<Id>;
    }
    return;
  }
  // On the amplitude axis (within two device units of its line): a new term
  // of no height and one tick wide.
  const auto left = static_cast<std::int32_t>(s.plotLeft);
  const auto right = static_cast<std::int32_t>(s.plotRight);
  const auto axis = static_cast<std::int32_t>(s.plotBottom);
  const std::int32_t n = TermCountOf(h);
  if (left <= x && x <= right && n < kMaxFitTerms && std::abs(y - axis) <= 2) {
    // Whole-unit bins may end the axis short of the plot's edge: a click
    // beyond its end puts the term at the end.
    h.terms[n] = HistogramFitTerm{0.0, AmplitudeOnAxis(&h, h.origin + (x - s.plotLeft) / h.xScale), h.tickStep, 0.0};
    h.termCount = n + 1;
    s.upTracker = FinishEdit<Id>;
  }
}

// ---------------------------------------------------------------- slots

template <HistogramId Id>
void MouseDown(WindowRecord* window, int x, int y) {
  DocumentState* document = DocumentOf(window);
  AmplitudeHistogram& h = *HistogramOf(document, Id);
  HistogramWindowState& s = *HistogramStateOf(document, Id);
  s.moveTracker = nullptr;
  s.upTracker = nullptr;
  const bool doublePress = TakeMousePress(document);
  if (s.fitWindow == nullptr) {
    if (doublePress) OpenFitParametersWindow(DocumentFrame(document), Id);
    return;
  }
  s.pressPoint = s.lastPoint = WindowPoint{x, y};
  if (doublePress) {
    EditTermsAt<Id>(document, x, y);
    return;
  }
  for (std::int32_t k = 0; k < HandleCountOf(h); ++k) {
    HistogramMouseTracker drag = nullptr;
    if (Contains(h.peakHandles[k], x, y)) {
      drag = DragPeak<Id>;
    } else if (Contains(h.widthHandles[k], x, y)) {
      drag = DragWidth<Id>;
    }
    if (drag == nullptr) continue;
    s.dragHandle = k;
    s.moveTracker = drag;
    s.upTracker = FinishDrag<Id>;
    return;
  }
}

template <HistogramId Id>
void MouseDrag(WindowRecord* window, int x, int y) {
  if (auto tracker = HistogramStateOf(DocumentOf(window), Id)->moveTracker) tracker(window, x, y);
}

template <HistogramId Id>
void MouseUp(WindowRecord* window, int x, int y) {
  HistogramWindowState& s = *HistogramStateOf(DocumentOf(window), Id);
  HistogramMouseTracker tracker = s.upTracker;
  // A release ends the drag: later moves without a press track nothing.
  s.moveTracker = nullptr;
  s.upTracker = nullptr;
  if (tracker != nullptr) tracker(window, x, y);
}

}  // namespace

void FillHistogramMouseSlots(HistogramId id, WindowTypeTable* table) {
  if (id == HistogramId::Sweep) {
    table->OnMouseDown = HandleSweepHistogramWindowMouseDown;
    table->OnMouseDrag = HandleSweepHistogramWindowMouseDrag;
    table->OnMouseUp = HandleSweepHistogramWindowMouseUp;
  } else {
    table->OnMouseDown = HandleSelectionHistogramWindowMouseDown;
    table->OnMouseDrag = HandleSelectionHistogramWindowMouseDrag;
    table->OnMouseUp = HandleSelectionHistogramWindowMouseUp;
  }
}

void HandleSweepHistogramWindowMouseDown(WindowRecord* w, int x, int y) { MouseDown<HistogramId::Sweep>(w, x, y); }
void HandleSweepHistogramWindowMouseDrag(WindowRecord* w, int x, int y) { MouseDrag<HistogramId::Sweep>(w, x, y); }
void HandleSweepHistogramWindowMouseUp(WindowRecord* w, int x, int y) { MouseUp<HistogramId::Sweep>(w, x, y); }
void EditSweepTermsAt(DocumentState* d, std::int32_t x, std::int32_t y) { EditTermsAt<HistogramId::Sweep>(d, x, y); }
void DragSweepTermPeak(WindowRecord* w, std::int32_t x, std::int32_t y) { DragPeak<HistogramId::Sweep>(w, x, y); }
void DragSweepTermWidth(WindowRecord* w, std::int32_t x, std::int32_t y) { DragWidth<HistogramId::Sweep>(w, x, y); }
void FinishSweepTermDrag(WindowRecord* w, std::int32_t x, std::int32_t y) { FinishDrag<HistogramId::Sweep>(w, x, y); }
void RedrawSweepFitViews(WindowRecord* w, std::int32_t x, std::int32_t y) { FinishEdit<HistogramId::Sweep>(w, x, y); }
void NormalizeSweepTermWeights(AmplitudeHistogram* h) { NormalizeWeights(h); }

void HandleSelectionHistogramWindowMouseDown(WindowRecord* w, int x, int y) {
  MouseDown<HistogramId::Selection>(w, x, y);
}
void HandleSelectionHistogramWindowMouseDrag(WindowRecord* w, int x, int y) {
  MouseDrag<HistogramId::Selection>(w, x, y);
}
void HandleSelectionHistogramWindowMouseUp(WindowRecord* w, int x, int y) {
  MouseUp<HistogramId::Selection>(w, x, y);
}
void EditSelectionTermsAt(DocumentState* d, std::int32_t x, std::int32_t y) {
  EditTermsAt<HistogramId::Selection>(d, x, y);
}
void DragSelectionTermPeak(WindowRecord* w, std::int32_t x, std::int32_t y) {
  DragPeak<HistogramId::Selection>(w, x, y);
}
void DragSelectionTermWidth(WindowRecord* w, std::int32_t x, std::int32_t y) {
  DragWidth<HistogramId::Selection>(w, x, y);
}
void FinishSelectionTermDrag(WindowRecord* w, std::int32_t x, std::int32_t y) {
  FinishDrag<HistogramId::Selection>(w, x, y);
}
void RedrawSelectionFitViews(WindowRecord* w, std::int32_t x, std::int32_t y) {
  FinishEdit<HistogramId::Selection>(w, x, y);
}
void NormalizeSelectionTermWeights(AmplitudeHistogram* h) { NormalizeWeights(h); }
