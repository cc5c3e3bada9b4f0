// The two histogram windows: layout of the plot, the amplitude and count
// axes, the bars, the fit curves and term handles, and the window drawn on
// the screen, for vector export, as a metafile picture, on a printer and
// during an automatic fit.
#include "analysis_windows/histogram_window.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "analysis/document.h"
#include "analysis/histogram.h"
#include "analysis_windows/window_kinds.h"
#include "analysis_windows/window_services.h"
#include "common/formats/histogram_bar_style.h"
#include "framework/base/decimal.h"

namespace {

// Lays out and draws an amplitude histogram with its axes, bars, fit curves and term handles, for
// the sweep or the selection as HistogramId says. LayoutHistogram turns a rectangle into plot
// edges and scales, kept in the histogram, its window state and the shared output device;
// DrawHistogram reads them, so a layout for the same rectangle and back-end has to come first.
// Drawing runs from the axes through the bars to the fit terms and stops at the first part that
// leaves a nonzero device status. It also records the handle boxes for the mouse. The output
// functions wrap this pair with the setup each medium needs.
constexpr double kSqrtTwoPi = 2.5066282746310002;
// Currents are held in amperes, and the amplitude labels are divided by this.
constexpr double kAmperesPerPicoampere = 1e-12;

WindowKind KindOf(HistogramId id) {
  return id == HistogramId::Sweep ? WindowKind::SweepHistogram : WindowKind::SelectionHistogram;
}

// Texts and filled bars take the fill colour, everything else the stroke colour.
void SetFill(const OutputBackEnd* backEnd, OutputDevice* device, RgbColor color) {
  backEnd->setColor(device, kFillColorOperator, kColorOperatorCapacity, color);
}

void SetStroke(const OutputBackEnd* backEnd, OutputDevice* device, RgbColor color) {
  backEnd->setColor(device, kStrokeColorOperator, kColorOperatorCapacity, color);
}

void Text(const OutputBackEnd* backEnd, OutputDevice* device, double x, double y, std::int32_t alignment,
          const std::string& text) {
  backEnd->drawText(device, x, y, alignment, text.c_str(), static_cast<std::int32_t>(text.size()));
}

// A value that cannot be formatted gives an empty label; its tick is drawn all the same.
std::string Fixed(double value, int decimals) {
  char buffer[64];
  if (FormatDouble(value, decimals, "f", buffer, sizeof buffer) < 0) buffer[0] = '\0';
  return buffer;
}

// The longest 64-bit value has 20 characters, so to_chars cannot run out of room here. It writes
// no terminator, hence the string built from the two ends.
std::string Whole(std::int64_t value) {
  char buffer[24];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

// The product is formed in 64 bits: 100000 ticks of 50000 bins would overflow 32 bits and are held
// at INT32_MAX. A negative product counts as no bins.
std::int32_t BinCountOf(const AmplitudeHistogram& h) {
  const std::int64_t n = static_cast<std::int64_t>(h.tickCount) * h.binsPerTick;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, 0, INT32_MAX));
}

// Keeps the term's index with its box, because a handle's place in the array need not equal its
// term's.
TermHandleRecord HandleOf(const WindowRect& box, std::int32_t term) {
  return TermHandleRecord{box.left, box.top, box.right, box.bottom, term};
}

// The count of the topmost tick label of the last layout, whose width the
// metafile adds to the labels' distance from the axis.
std::int64_t LargestCountLabel(const AmplitudeHistogram& h, const HistogramWindowState& s) {
  // Recovers the number of ticks from the layout: a plot 400 high with ticks 80 apart has 5, and
  // at 10 counts per tick the top label is 50.
  const double ticks = std::trunc((s.plotBottom - s.plotTop) / h.yTickSpan);
  // A tick span of zero makes the quotient infinite or no number. The upper bound keeps the
  // conversion to an integer valid; in all these cases the label is 0.
  if (!std::isfinite(ticks) || ticks < 0 || ticks > 1e12) return 0;
  return static_cast<std::int64_t>(ticks) * h.countsPerTick;
}

}  // namespace

// The pointer leads into the document itself, so there is nothing to release. Use the same id here
// and in HistogramStateOf, since the scales are split between the two structures.
AmplitudeHistogram* HistogramOf(DocumentState* document, HistogramId id) {
  return id == HistogramId::Sweep ? &document->sweepHistogram : &document->selectionHistogram;
}

HistogramWindowState* HistogramStateOf(DocumentState* document, HistogramId id) {
  return id == HistogramId::Sweep ? &document->sweepHistogramWindow : &document->selectionHistogramWindow;
}

// ---------------------------------------------------------------- layout

void LayoutHistogram(DocumentState* document, HistogramId id, const OutputBackEnd* backEnd, WindowRect rect) {
  // Stores its results in three places: the tick and bin scales in the histogram, the plot edges
  // in the window state, and copies for the bars in the device. Each call replaces the last one,
  // whatever output that was for.
  AmplitudeHistogram& h = *HistogramOf(document, id);
  HistogramWindowState& s = *HistogramStateOf(document, id);
  OutputDevice& out = document->outputDevice;
  const double w = rect.right - rect.left;
  const double height = rect.bottom - rect.top;
  // The plot takes the middle three quarters of the width and the middle
  // two thirds of the height.
  s.plotTop = rect.top + height / 6;
  // A rectangle of 800 by 600 at the origin gives a plot from 100 to 700 across and from 100 to
  // 500 down.
  s.plotLeft = rect.left + w / 8;
  s.plotBottom = rect.top + height / 1.2;
  s.plotRight = rect.left + w / 1.1428571428571428;
  s.labelOffset = w / 35;
  const std::int32_t n = BinCountOf(h);
  // Starts at 0 so that a back-end which leaves it alone counts as one with exact widths.
  double factor = 0;
  backEnd->getDeviceFactor(&out, &factor);
  // On a pixel device every bin gets the same whole number of units, so the
  // bars, ticks and axis end at or before the plot's right edge; files keep
  // the exact width.
  const double exact = (s.plotRight - s.plotLeft) / n;
  h.binWidth = exact;
  if (factor > 0) {
    // A plot 600 wide with 128 bins has 4.6875 units per bin, cut to 4, so the bars take 512 of
    // the 600 units.
    const double whole = std::trunc(exact);
    // With more bins than units, such as 1000 bins on 600 units, the cut width would be 0 and the
    // plot would collapse; the exact 0.6 is kept instead.
    if (whole > 0) h.binWidth = whole;
  }
  // Derived from the bin width just chosen and not from the plot's width, so that ticks stay on
  // bin edges after the cut.
  h.tickSpan = h.binsPerTick * h.binWidth;
  // Output units per ampere; TermMeanX and the handle widths use it to turn currents into
  // positions.
  h.xScale = h.tickSpan / h.tickStep;
  // The count axis reaches the smallest multiple of the counts per tick not
  // below the largest bin, with at least the minimum number of ticks.
  double ticks = std::trunc(h.maxCount / h.countsPerTick);
  // A largest bin of 47 at 10 counts per tick truncates to 4 ticks, and 40 is below 47, so it
  // becomes 5. A largest bin of exactly 50 stays at 5.
  if (ticks * h.countsPerTick < h.maxCount) ticks += 1;
  // An empty histogram comes out at 0 ticks, and the minimum then sets the divisor of the next
  // line.
  if (ticks < h.minYTicks) ticks = h.minYTicks;
  h.yTickSpan = (s.plotBottom - s.plotTop) / ticks;
  // With 5 ticks on a plot 400 high, a tick is 80 units, and at 10 counts per tick each count is 8
  // units high.
  h.countScale = h.yTickSpan / h.countsPerTick;
  // The page height stays as the output geometry set it: a file device flips
  // y about it in its own units, points in EPS, while this rectangle is in
  // screen pixels (a picture of 240 pixels, 180 points high, landed 60
  // points above its box when the layout put 240 there).
  out.binCount = n;
  // The bar functions of the back-ends receive the device, the plot edges and the bins but not the
  // histogram, so they get the scales this way.
  out.countScale = h.countScale;
  out.binWidth = h.binWidth;
}

// ---------------------------------------------------------------- drawing

void DrawHistogram(DocumentState* document, HistogramId id, const OutputBackEnd* backEnd, WindowRect rect) {
  AmplitudeHistogram* h = HistogramOf(document, id);
  HistogramWindowState* s = HistogramStateOf(document, id);
  OutputDevice* out = &document->outputDevice;
  // The amplitude axis is given the height and the count axis the width, because tick lengths and
  // label distances run across each axis.
  DrawHistogramXAxis(h, s, backEnd, out, rect.bottom - rect.top);
  if (out->status == 0) DrawHistogramYAxis(h, s, backEnd, out, rect.right - rect.left);
  if (out->status == 0) DrawHistogramBars(h, s, backEnd, out);
  // Comes last so that curves and handles lie over the bars. An existing Fit Parameters window is
  // what switches them on.
  if (out->status == 0 && s->fitWindow != nullptr) DrawHistogramFitTerms(id, h, s, backEnd, out);
}

void DrawHistogramXAxis(AmplitudeHistogram* h, HistogramWindowState* s, const OutputBackEnd* backEnd,
                        OutputDevice* device, double extent) {
  if (h->showLabels) {
    SetFill(backEnd, device, s->labelsColor);
    Text(backEnd, device, s->plotLeft + (s->plotRight - s->plotLeft) / 3, s->plotBottom + extent / 7, 0,
         "Amplitude (pA)");
  }
  // The loop includes tickCount itself: 10 intervals need 11 ticks.
  for (std::int32_t i = 0; i <= h->tickCount; ++i) {
    const double x = s->plotLeft + i * h->tickSpan;
    if (h->showAxes) {
      SetStroke(backEnd, device, s->axesColor);
      backEnd->drawSegment(device, x, s->plotBottom, x, s->plotBottom + extent / 48);
    }
    if (h->showLabels) {
      SetFill(backEnd, device, s->labelsColor);
      // Each value is computed from the origin and not added up, so rounding errors do not build
      // up. An origin of -10 pA with steps of 5 pA gives 5.0 at tick 3.
      const double value = h->origin + i * h->tickStep;
      Text(backEnd, device, x, s->plotBottom + extent / 15, 0, Fixed(value / kAmperesPerPicoampere, 1));
    }
  }
  if (h->showAxes) {
    SetStroke(backEnd, device, s->axesColor);
    // Ends at the last tick and not at the plot's right edge, as whole bin widths can leave a gap
    // there.
    backEnd->drawSegment(device, s->plotLeft, s->plotBottom, s->plotLeft + h->tickCount * h->tickSpan,
                         s->plotBottom);
  }
}

void DrawHistogramYAxis(AmplitudeHistogram* h, HistogramWindowState* s, const OutputBackEnd* backEnd,
                        OutputDevice* device, double extent) {
  if (h->showLabels) {
    SetFill(backEnd, device, s->labelsColor);
    Text(backEnd, device, s->plotLeft / 2, s->plotTop * 3 / 5, 0, "Counts");
  }
  double top = s->plotBottom;
  // The loop has no bound of its own and ends at the test below. The 64-bit counter keeps the
  // label's product with the counts per tick in 64 bits as well.
  for (std::int64_t j = 0;; ++j) {
    const double y = s->plotBottom - j * h->yTickSpan;
    if (h->showAxes) {
      SetStroke(backEnd, device, s->axesColor);
      backEnd->drawSegment(device, s->plotLeft, y, s->plotLeft - extent / 48, y);
    }
    if (h->showLabels) {
      SetFill(backEnd, device, s->labelsColor);
      // Right-aligned, so numbers of different lengths end at the same distance from the axis.
      // RenderHistogramWindowMetafile enlarges that distance beforehand.
      Text(backEnd, device, s->plotLeft - s->labelOffset, y, 2, Whole(j * h->countsPerTick));
    }
    // Remembers the last tick drawn, where the axis line ends. On a plot from 500 up to 100 with
    // ticks 80 apart, the sixth tick lies at 100 and ends the loop; the half-tick margin absorbs
    // rounding.
    top = y;
    // The last tick is the first within half a tick of the plot's top; a
    // plot without height has only the tick at the axis.
    if (!(h->yTickSpan > 0) || y - s->plotTop < h->yTickSpan / 2) break;
  }
  if (h->showAxes) {
    SetStroke(backEnd, device, s->axesColor);
    backEnd->drawSegment(device, s->plotLeft, s->plotBottom, s->plotLeft, top);
  }
}

void DrawHistogramBars(AmplitudeHistogram* h, HistogramWindowState* s, const OutputBackEnd* backEnd,
                       OutputDevice* device) {
  // Written as a negated comparison so that a largest count that is no number also draws no bars.
  if (h->bins == nullptr || !(h->maxCount > 0)) return;
  // The back-ends walk the layout's bin count; never more bins than the
  // array holds (scaling changed since the histogram was built).
  const std::int32_t laidOut = device->binCount;
  // Two of the allocated entries are held back: an array of 102 allows at most 100 bars, and one
  // of fewer than 2 allows none.
  device->binCount = std::min(laidOut, std::max(h->allocatedBins - 2, 0));
  switch (h->barStyle) {
    case kBarsFilled:
      // Filled bars need the fill colour, while the two other styles are lines and need the stroke
      // colour.
      SetFill(backEnd, device, s->histogramColor);
      backEnd->drawFilledBars(device, s->plotLeft, s->plotBottom, s->plotRight, s->plotTop, h->bins);
      break;
    case kBarsOutlined:
      SetStroke(backEnd, device, s->histogramColor);
      backEnd->drawOutlineBars(device, s->plotLeft, s->plotBottom, s->plotRight, s->plotTop, h->bins);
      break;
    case kBarsRectangles:
      SetStroke(backEnd, device, s->histogramColor);
      backEnd->drawFramedBars(device, s->plotLeft, s->plotBottom, s->plotRight, s->plotTop, h->bins);
      break;
    // An unknown style draws no bars and reports no error, so the fit terms still follow.
    default:
      break;
  }
  // Put back so that later users of the device see the bin count of the layout and not the
  // shortened one.
  device->binCount = laidOut;
}

void DrawHistogramFitCurve(HistogramId id, AmplitudeHistogram* h, HistogramWindowState* s,
                           const OutputBackEnd* backEnd, OutputDevice* device, std::int32_t first,
                           std::int32_t end) {
  // Each histogram has its own curve function in the back-end. The range excludes its end: 0 to
  // the term count covers all terms in one curve, t to t + 1 a single term.
  auto curve = id == HistogramId::Sweep ? backEnd->drawSweepFitCurve : backEnd->drawSelectionFitCurve;
  curve(device, h, s->plotLeft, s->plotTop, s->plotBottom, first, end);
}

// With an origin of -10 pA and 8 units per pA, a mean of 5 pA lies 120 units right of the plot's
// left edge. The result is not limited to the plot, and a current that is no number stays one.
double TermMeanX(const AmplitudeHistogram* h, std::int32_t term, double plotLeft) {
  return plotLeft + (h->terms[term].current - h->origin) * h->xScale;
}

// Limits a current to the range of the axis. The order of the arguments matters: a value that is
// no number passes through min but loses to the origin in max, so the result is the origin.
double AmplitudeOnAxis(const AmplitudeHistogram* h, double amperes) {
  return std::max(h->origin, std::min(amperes, h->origin + h->tickCount * h->tickStep));
}

// Fills in the axis even when it returns false; the spots may be used only after true.
bool LocateHistogramTermHandles(const AmplitudeHistogram* h, std::int32_t term, double plotLeft, double handleSize,
                                WidthBoxEnd first, TermHandleAxis* axis, TermHandleSpots* spots) {
  const HistogramFitTerm& t = h->terms[term];
  *axis = TermHandleAxis{plotLeft, plotLeft + h->tickCount * h->tickSpan, PlotRightOfHandles(plotLeft, handleSize),
                         handleSize};
  // The bar spans the deviation times the multiplier. A deviation of 1 pA, a multiplier of 2 and 8
  // units per pA make it 16 wide, so 8 to each side of the mean.
  const double half = t.stdDev * h->deviationMultiplier * h->xScale / 2;
  return LocateTermHandles(*axis, TermMeanX(h, term, plotLeft), half, first, spots);
}

WindowRect PlaceTermHandles(const AmplitudeHistogram* h, const OutputBackEnd* backEnd, OutputDevice* device,
                            std::int32_t term, double plotBottom, double plotTop, double plotLeft, double handleSize,
                            WindowRect* widthBox, WidthBoxEnd first) {
  // Draws a term's peak box, deviation bar and width box. The peak's box is the return value and
  // the other goes out through widthBox.
  const HistogramFitTerm& t = h->terms[term];
  TermHandleAxis axis{};
  TermHandleSpots at{};
  if (!LocateHistogramTermHandles(h, term, plotLeft, handleSize, first, &axis, &at)) {
    *widthBox = WindowRect{0, 0, -1, -1};
    // Right and bottom are less than left and top, so the box is empty and contains no point.
    return WindowRect{0, 0, -1, -1};
  }
  // The term's expected count in the bin at its mean; the handles stay on
  // the plot, where the mouse can reach them, whatever height that is.
  const double height = t.countWeight * h->tickStep / (kSqrtTwoPi * t.stdDev * h->binsPerTick);
  // The peak of a normal curve times the bin width: a count weight of 1000, a bin of 0.5 pA and a
  // deviation of 1 pA give about 199 counts, which at 2 units per count lies about 399 units above
  // the axis.
  const double top = plotBottom - height * h->countScale;
  // A deviation of zero makes the height infinite or no number; the handles then sit on the axis.
  // The clamp needs plotTop to be no greater than plotBottom.
  const double y = std::isfinite(top) ? std::clamp(top, plotTop, plotBottom) : plotBottom;
  const double s = handleSize;
  // The peak box reaches a full handle size to each side of the centre, so it is twice as wide as
  // the width box.
  const WindowRect peak = backEnd->frameRect(device, at.peakX - s, y - s, at.peakX + s, y + s);
  backEnd->drawSegment(device, at.barLeft, y, at.barRight, y);
  *widthBox = backEnd->frameRect(device, at.widthLeft, y - s / 2, at.widthLeft + s, y + s / 2);
  return peak;
}

void DrawHistogramFitTerms(HistogramId id, AmplitudeHistogram* h, HistogramWindowState* s,
                           const OutputBackEnd* backEnd, OutputDevice* device) {
  const std::int32_t terms = TermCountOf(*h);
  SetStroke(backEnd, device, s->fitColor);
  // A display value of 1 draws the curve of all terms together, 0 a curve for each term, and 2
  // both. Any other value leaves just the handles.
  if (h->fitDisplay == 1 || h->fitDisplay == 2) DrawHistogramFitCurve(id, h, s, backEnd, device, 0, terms);
  // Kept in the window state, where it goes with the plot edges of this drawing.
  s->handleSize = TermHandleSize(s->plotLeft, s->plotRight);
  // Every term gets handles, at the axis's end when its mean lies beyond
  // it, so that the mouse can drag it back or remove it. A mean that is no
  // number has no place on the plot: after such a term, handle k no longer
  // belongs to term k.
  std::int32_t k = 0;
  // The index t runs over the terms and k over the handles stored so far; they part when a term is
  // skipped.
  for (std::int32_t t = 0; t < terms; ++t) {
    if (!std::isnan(TermMeanX(h, t, s->plotLeft))) {
      WindowRect width{};
      const WindowRect peak =
          PlaceTermHandles(h, backEnd, device, t, s->plotBottom, s->plotTop, s->plotLeft, s->handleSize, &width);
      h->peakHandles[k] = HandleOf(peak, t);
      // Leaving before k is raised keeps a term with half its handles out of the count.
      if (device->status != 0) break;
      h->widthHandles[k] = HandleOf(width, t);
      ++k;
    }
    if (h->fitDisplay == 0 || h->fitDisplay == 2) {
      // Set again here, so that the curve's colour does not depend on what drawing the handles
      // left on the device.
      SetStroke(backEnd, device, s->fitColor);
      DrawHistogramFitCurve(id, h, s, backEnd, device, t, t + 1);
    }
    if (device->status != 0) break;
  }
  // Also reached after a break, so the count covers complete pairs alone. If the second of three
  // terms has no place, two handles remain, for terms 0 and 2.
  h->handleCount = k;
}

// ---------------------------------------------------------------- the window on its outputs

void PaintHistogramWindow(HistogramId id, WindowRecord* window, DrawingRecord* paint) {
  DocumentState* document = DocumentOf(window);
  OutputDevice* out = &document->outputDevice;
  const OutputBackEnd* screen = &document->screenBackEnd;
  const WindowRect client = BeginAnalysisWindowPaint(document, window, paint, KindOf(id), true);
  // Done at each paint, because the window may have changed size and other outputs overwrite the
  // same layout fields.
  LayoutHistogram(document, id, screen, client);
  screen->setClip(out, client.left, client.top, client.right, client.bottom);
  DrawHistogram(document, id, screen, client);
  // The clip is removed before the paint ends, as the device is shared with the other windows and
  // outputs.
  screen->clearClip(out);
  EndAnalysisWindowPaint(document);
}

PictureRecord* RenderHistogramWindowMetafile(DocumentState* document, HistogramId id) {
  AmplitudeHistogram& h = *HistogramOf(document, id);
  HistogramWindowState& s = *HistogramStateOf(document, id);
  OutputDevice& out = document->outputDevice;
  const int penWidth = PenWidthToDevice(document->outputPenWidth);
  const WindowRect& r = document->exportRect;
  // A closed histogram window can still be rendered: the frame then lends its drawing context for
  // measuring.
  WindowRecord* window = s.window != nullptr ? s.window : DocumentFrame(document);
  // A record of its own for measuring, separate from the device's, which will carry the picture.
  DrawingRecord measure{};
  BeginWindowDrawing(window, &measure);
  SetUpDrawingRecord(&measure);
  SetPenWidth(&measure, penWidth);
  SetFontSize(&measure, document->outputFontSize);
  out.status = 0;
  // Has to come before LargestCountLabel, which reads the plot edges and tick span set here.
  LayoutHistogram(document, id, &document->screenBackEnd, r);
  // Text on a picture measures 0 wide, so a right-aligned count label starts
  // at its anchor there; moving the anchors left by the widest label's
  // screen width keeps the labels clear of the axis.
  const std::string widest = Whole(LargestCountLabel(h, s));
  // The layout above sets the offset afresh each time, so the added widths do not pile up from one
  // rendering to the next.
  s.labelOffset += GetTextWidth(&measure, widest.c_str(), static_cast<int>(widest.size()));
  RestoreDrawingRecord(&measure);
  EndWindowDrawing(window, &measure);

  PictureRecord* picture =
      BeginPicture(DocumentFrame(document), &out.drawingRecord, out.pictureFileName, r.left, r.top, r.right,
                   r.bottom, static_cast<int>(std::trunc(document->exportResolution)));
  if (picture == nullptr) {
    // The status tells callers that look only at the device, the null those that use the picture.
    out.status = -1;
    return nullptr;
  }
  SetUpDrawingRecord(&out.drawingRecord);
  SetPenWidth(&out.drawingRecord, penWidth);
  SetFontSize(&out.drawingRecord, document->outputFontSize);
  DrawHistogram(document, id, &document->screenBackEnd, r);
  // A failed end is reported through the status alone; the picture pointer is still returned.
  if (EndPicture(&out.drawingRecord, picture) == 0) out.status = -1;
  RestoreDrawingRecord(&out.drawingRecord);
  return picture;
}

void PrintHistogramWindow(DocumentState* document, HistogramId id, DrawingRecord* printer) {
  OutputDevice& out = document->outputDevice;
  // The screen back-end draws through the device's record, so this copy sends its output to the
  // printer.
  out.drawingRecord = *printer;
  SetUpDrawingRecord(&out.drawingRecord);
  SetFontSize(&out.drawingRecord, document->outputFontSize);
  SetPenWidth(&out.drawingRecord, PenWidthToDevice(document->outputPenWidth));
  // DrawHistogram goes no further than the amplitude axis while the status is nonzero, so a
  // failure left by an earlier output must be cleared.
  out.status = 0;
  LayoutHistogram(document, id, &document->screenBackEnd, document->exportRect);
  DrawHistogram(document, id, &document->screenBackEnd, document->exportRect);
  RestoreDrawingRecord(&out.drawingRecord);
  // The mouse reads the layout of the last drawing: the window lays itself
  // out on the screen again.
  RefreshAnalysisWindow(KindOf(id), HistogramStateOf(document, id)->window);
}

std::int32_t DrawHistogramWindowForExport(DocumentState* document, HistogramId id, const OutputBackEnd* backEnd,
                                          WindowRect rect) {
  document->outputDevice.status = 0;
  // Layout and drawing get the same back-end, because its device factor decides between whole and
  // exact bin widths.
  LayoutHistogram(document, id, backEnd, rect);
  DrawHistogram(document, id, backEnd, rect);
  return document->outputDevice.status;
}

// Draws straight to the window while a fit runs and does no layout: plot edges and scales are
// those last stored for this histogram. A closed window is skipped.
void DrawHistogramFitIteration(DocumentState* document, HistogramId id, std::int32_t iteration) {
  const AmplitudeHistogram& h = *HistogramOf(document, id);
  HistogramWindowState& s = *HistogramStateOf(document, id);
  if (s.window == nullptr) return;
  OutputDevice& out = document->outputDevice;
  DrawingRecord* dr = &out.drawingRecord;
  BeginWindowDrawing(s.window, dr);
  SetUpDrawingRecord(dr);
  WindowRect client;
  GetClientBounds(s.window, &client);
  SetBackgroundColor(dr, s.backgroundColor);
  EraseRect(dr, client.left, client.top, client.right, client.bottom);
  SetPenWidth(dr, PenWidthToDevice(document->penSize));
  // The resolution is read from the record, so this has to follow its setup.
  SetFontSize(dr, FontPointsToDevice(document->fontSize, GetPixelsPerInch(dr)));
  // Other windows may have laid out since the last paint: the bars take
  // this window's own scales.
  out.binCount = BinCountOf(h);
  // The scales belong to the histogram and survive other windows' layouts; the device holds just
  // the latest copy.
  out.countScale = h.countScale;
  out.binWidth = h.binWidth;
  DrawHistogram(document, id, &document->screenBackEnd, client);
  // Iterations count from 0 and are shown from 1. The sum is formed in 64 bits, so the largest
  // 32-bit number does not overflow.
  const std::string text = "Iteration:  " + Whole(std::int64_t{iteration} + 1);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  // Integer arithmetic: for a client area 700 high starting at 0 the text stands at 100 * 3 / 5 =
  // 60, above the plot's top edge at about 117.
  Text(&document->screenBackEnd, &out, width / 2, (height / 7 + client.top) * 3 / 5, 0, text);
  RestoreDrawingRecord(dr);
  EndWindowDrawing(s.window, dr);
}

// ---------------------------------------------------------------- Sweep Histogram

void OpenSweepHistogramWindow(WindowRecord* frame) { OpenAnalysisWindow(frame, WindowKind::SweepHistogram); }
void DestroySweepHistogramWindow(WindowRecord* window) {
  DestroyAnalysisWindow(WindowKind::SweepHistogram, window);
}
void RedrawSweepHistogramWindowIfPending(DocumentState* document) {
  RedrawAnalysisWindowIfPending(WindowKind::SweepHistogram, document);
}
bool IsSweepHistogramWindow(const WindowRecord* window) {
  return IsAnalysisWindow(WindowKind::SweepHistogram, window);
}
void PaintSweepHistogramWindow(WindowRecord* window, DrawingRecord* paint) {
  PaintHistogramWindow(HistogramId::Sweep, window, paint);
}
void LayoutSweepHistogram(DocumentState* document, const OutputBackEnd* backEnd, WindowRect rect) {
  LayoutHistogram(document, HistogramId::Sweep, backEnd, rect);
}
void DrawSweepHistogram(DocumentState* document, const OutputBackEnd* backEnd, WindowRect rect) {
  DrawHistogram(document, HistogramId::Sweep, backEnd, rect);
}
void DrawSweepFitTerms(AmplitudeHistogram* histogram, HistogramWindowState* state, const OutputBackEnd* backEnd,
                       OutputDevice* device) {
  // The id serves just to pick the curve function; the caller must pass the sweep's own histogram
  // and state.
  DrawHistogramFitTerms(HistogramId::Sweep, histogram, state, backEnd, device);
}
WindowRect PlaceSweepTermHandles(const AmplitudeHistogram* histogram, const OutputBackEnd* backEnd,
                                 OutputDevice* device, std::int32_t term, double plotBottom, double plotTop,
                                 double plotLeft, double handleSize, WindowRect* widthBox) {
  // Leaves out the choice of the width box's end, so the default from the declaration applies.
  return PlaceTermHandles(histogram, backEnd, device, term, plotBottom, plotTop, plotLeft, handleSize, widthBox);
}
PictureRecord* RenderSweepHistogramWindowMetafile(DocumentState* document) {
  return RenderHistogramWindowMetafile(document, HistogramId::Sweep);
}
void PrintSweepHistogramWindow(DocumentState* document, DrawingRecord* printer) {
  PrintHistogramWindow(document, HistogramId::Sweep, printer);
}
std::int32_t DrawSweepHistogramWindowForExport(DocumentState* document, const OutputBackEnd* backEnd,
                                               WindowRect rect) {
  return DrawHistogramWindowForExport(document, HistogramId::Sweep, backEnd, rect);
}

// ---------------------------------------------------------------- Selection Histogram

void OpenSelectionHistogramWindow(WindowRecord* frame) {
  OpenAnalysisWindow(frame, WindowKind::SelectionHistogram);
}
void DestroySelectionHistogramWindow(WindowRecord* window) {
  DestroyAnalysisWindow(WindowKind::SelectionHistogram, window);
}
void RedrawSelectionHistogramWindowIfPending(DocumentState* document) {
  RedrawAnalysisWindowIfPending(WindowKind::SelectionHistogram, document);
}
bool IsSelectionHistogramWindow(const WindowRecord* window) {
  return IsAnalysisWindow(WindowKind::SelectionHistogram, window);
}
void PaintSelectionHistogramWindow(WindowRecord* window, DrawingRecord* paint) {
  PaintHistogramWindow(HistogramId::Selection, window, paint);
}
void LayoutSelectionHistogram(DocumentState* document, const OutputBackEnd* backEnd, WindowRect rect) {
  LayoutHistogram(document, HistogramId::Selection, backEnd, rect);
}
void DrawSelectionHistogram(DocumentState* document, const OutputBackEnd* backEnd, WindowRect rect) {
  DrawHistogram(document, HistogramId::Selection, backEnd, rect);
}
void DrawSelectionFitTerms(AmplitudeHistogram* histogram, HistogramWindowState* state,
                           const OutputBackEnd* backEnd, OutputDevice* device) {
  // As for the sweep, the histogram and state are taken as given and must be the selection's.
  DrawHistogramFitTerms(HistogramId::Selection, histogram, state, backEnd, device);
}
WindowRect PlaceSelectionTermHandles(const AmplitudeHistogram* histogram, const OutputBackEnd* backEnd,
                                     OutputDevice* device, std::int32_t term, double plotBottom, double plotTop,
                                     double plotLeft, double handleSize, WindowRect* widthBox) {
  return PlaceTermHandles(histogram, backEnd, device, term, plotBottom, plotTop, plotLeft, handleSize, widthBox);
}
PictureRecord* RenderSelectionHistogramWindowMetafile(DocumentState* document) {
  return RenderHistogramWindowMetafile(document, HistogramId::Selection);
}
void PrintSelectionHistogramWindow(DocumentState* document, DrawingRecord* printer) {
  PrintHistogramWindow(document, HistogramId::Selection, printer);
}
std::int32_t DrawSelectionHistogramWindowForExport(DocumentState* document, const OutputBackEnd* backEnd,
                                                   WindowRect rect) {
  return DrawHistogramWindowForExport(document, HistogramId::Selection, backEnd, rect);
}

// The flag is set before the calls, so a chain of calls leading back here ends. The selection's
// function also calls InitWindowTableUnit, which has to accept being called twice.
void InitSweepHistogramWindowUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  InitSweepHistogramModule();
  InitWindowTableUnit();
}

void InitSelectionHistogramWindowUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  InitSelectionHistogramModule();
  InitWindowTableUnit();
}
