// The two histogram windows: layout, drawers, paint, printing and file
// output, and the per-iteration drawing of the automatic fits.
#include "fitting_ui/histogram_windows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/formats/histogram_bar_style.h"
#include "common/output/output_device.h"
#include "fitting/amplitude_histogram.h"
#include "fitting/duration_histogram.h"
#include "fitting/histogram_fit.h"
#include "fitting/view_hooks.h"
#include "fitting_ui/export_picture.h"
#include "fitting_ui/fit_parameters_windows.h"
#include "fitting_ui/manual_fit.h"
#include "fitting_ui/window_kinds.h"
#include "framework/base/decimal.h"
#include "framework/drawing.h"
#include "framework/window.h"
#include "numerics/fit/shared/fit_terms.h"

namespace {

constexpr RgbColor kRed{65535, 0, 0};
constexpr RgbColor kBlue{0, 0, 65535};
constexpr RgbColor kBlack{0, 0, 0};
constexpr double kLn10 = 2.302585092994046;
constexpr double kE = 2.718281828459045;
constexpr double kSqrtTwoPi = 2.5066282746310002;  // sqrt(6.283185307178)
// More count ticks than any window can show: a safety stop for degenerate settings.
constexpr int kMaxCountTicks = 100000;

void Fill(const FitOutputBackEnd* b, FitDocumentState* d, RgbColor c) {
  b->SetFitDrawColor(&d->outputDevice, " k", 2, c);
}
void Stroke(const FitOutputBackEnd* b, FitDocumentState* d, RgbColor c) {
  b->SetFitDrawColor(&d->outputDevice, " K", 2, c);
}
void Label(const FitOutputBackEnd* b, FitDocumentState* d, double x, double y, int alignment, const char* text) {
  b->DrawFitLabel(&d->outputDevice, x, y, alignment, text, 31);
}
bool Failed(const FitDocumentState* d) { return d->outputDevice.status != 0; }

// ---------------------------------------------------------------- layout

// The horizontal layout both histograms share: the plot's x range and the
// bar width of `bins` bars, whole device units on pixel devices (unrounded
// when the plot is narrower than the bin count, and always in files).
double LayoutBars(FitDocumentState* d, FitHistogramWindowState& block, const FitOutputBackEnd* backEnd,
                  const WindowRect* rect, std::int64_t bins) {
  const FitPlotArea area = FitPlotAreaOf(*rect);
  block.plotLeft = area.plotLeft;
  block.plotRight = area.plotRight;
  block.tickLabelOffset = area.tickLabelOffset;
  d->outputDevice.binCount = static_cast<std::int32_t>(std::clamp<std::int64_t>(bins, 0, INT32_MAX));
  if (bins <= 0) return 0;
  double pixel = 0;
  backEnd->QueryFitPixelSize(&d->outputDevice, &pixel);
  const double exact = (block.plotRight - block.plotLeft) / static_cast<double>(bins);
  if (pixel > 0) {
    const double whole = std::trunc(exact);
    return whole != 0 ? whole : exact;
  }
  return exact;
}

// The settings, layout results and fits of the two histograms have
// different records but share the names of everything below; a template over
// the record serves both, and the few overloads next to it hold what differs.

// The bar geometry the bar primitives read from the output device.
template <class Histogram>
void SetDeviceBars(FitOutputDevice& out, const Histogram& a) {
  out.barWidth = a.barWidth;
  out.unitsPerCount = a.unitsPerCount;
  out.maximumValue = a.maximumValue;
  out.squareRoot = a.squareRootScale;
}

// The count axis: the tick count for the tallest bar (raised when the ticks
// fall short of it, or with exactMatch whenever they miss it), the units per
// tick and per count, and the device's bar geometry.
template <class Histogram>
void LayoutCounts(FitDocumentState* d, const FitHistogramWindowState& block, Histogram& a, bool exactMatch) {
  const double perTick = a.countsPerTick > 0 ? a.countsPerTick : 1;
  double ticks = std::trunc(a.maximumValue / perTick);
  if (exactMatch ? ticks * perTick != a.maximumValue : ticks * perTick < a.maximumValue) ticks += 1;
  if (ticks < a.minimumTicks) ticks = a.minimumTicks;
  if (!(ticks >= 1)) ticks = 1;
  a.unitsPerCountTick = (block.plotBottom - block.plotTop) / ticks;
  a.unitsPerCount = a.unitsPerCountTick / perTick;
  SetDeviceBars(d->outputDevice, a);
}

void LayoutVertical(FitHistogramWindowState& block, const WindowRect* rect) {
  const FitPlotArea area = FitPlotAreaOf(*rect);
  block.plotTop = area.plotTop;
  block.plotBottom = area.plotBottom;
}

// ---------------------------------------------------------------- y axis

// The height of a count label in the plot's units: the selected font's on a
// drawing context (a picture's measures no text, and draws in the export
// font), the output font's in files.
double CountLabelHeight(FitDocumentState* d, const FitOutputBackEnd* b) {
  const FitOutputDevice& out = d->outputDevice;
  if (b != &d->gdiBackEnd) return LayoutFontSizesForOutput(out.fontSize, out.scale, b == &d->epsBackEnd).texts;
  int ascent = 0, descent = 0, leading = 0;
  GetFontAscentDescent(&d->outputDevice.drawingRecord, &ascent, &descent, &leading);
  return ascent + descent > 0 ? ascent + descent : d->exportFontSize;
}

// The count axis of both windows; `mirrored` repeats every tick below the x
// axis with the negated count (a duration fit free to go negative).
template <class Histogram>
void DrawYAxis(FitDocumentState* d, const FitOutputBackEnd* b, const FitHistogramWindowState& w, const Histogram& a,
               double width, bool mirrored) {
  FitOutputDevice* out = &d->outputDevice;
  const double L = w.plotLeft, T = w.plotTop, B = w.plotBottom;
  const double maximum = a.maximumValue;
  const std::int32_t countsPerTick = a.countsPerTick;
  if (a.showLabels) {
    Fill(b, d, w.labelColor);
    Label(b, d, L / 2, T * 3 / 5, 0, "Counts");
  }
  if (a.showAxes) {
    Stroke(b, d, w.axisColor);
    b->DrawFitSegment(out, L, mirrored ? T + 2 * (B - T) : B, L, T);
  }
  if (!(maximum > 0) && !(mirrored && maximum != 0)) return;
  const double tick = width / 48;
  // Ticks closer than a label is high (counts per tick far below the
  // tallest bar) label only every so many: labels never run together.
  const double labelHeight = a.showLabels ? CountLabelHeight(d, b) : 0;
  double labelledOffset = 0;
  std::int64_t count = 0;
  double offset = 0;
  for (int n = 0; n < kMaxCountTicks; ++n) {
    char text[32];
    const bool labelled = n == 0 || offset - labelledOffset >= labelHeight;
    if (labelled) labelledOffset = offset;
    for (int side = 0; side < (mirrored ? 2 : 1); ++side) {
      const double y = side == 0 ? B - offset : B + offset;
      if (a.showAxes) {
        Stroke(b, d, w.axisColor);
        b->DrawFitSegment(out, L, y, L - tick, y);
      }
      if (a.showLabels && labelled) {
        Fill(b, d, w.labelColor);
        FormatInteger(static_cast<std::int32_t>(side == 0 ? count : -count), text);
        Label(b, d, L - w.tickLabelOffset, y, 2, text);
      }
    }
    count += countsPerTick;
    if (a.squareRootScale) {
      offset = (B - T) * std::sqrt(static_cast<double>(count) / (maximum * maximum));
    } else {
      if (!(a.unitsPerCountTick > 0)) break;
      offset = (n + 1) * a.unitsPerCountTick;
    }
    // A tick a rounding error past the top is the top tick.
    if (B - offset < T - 1e-9 * (B - T) || countsPerTick <= 0) break;
  }
}

// ---------------------------------------------------------------- bars

void DrawBars(FitDocumentState* d, const FitOutputBackEnd* b, const FitHistogramWindowState& w, std::uint8_t style,
              const FitHistogramBin* bins) {
  FitOutputDevice* out = &d->outputDevice;
  if (style == kBarsFilled) {
    Fill(b, d, w.histogramColor);
    b->FillFitHistogramBars(out, w.plotLeft, w.plotBottom, w.plotRight, w.plotTop, bins);
  } else if (style == kBarsRectangles) {
    Stroke(b, d, w.histogramColor);
    b->FrameFitHistogramBars(out, w.plotLeft, w.plotBottom, w.plotRight, w.plotTop, bins);
  } else {
    Stroke(b, d, w.histogramColor);
    b->OutlineFitHistogramBars(out, w.plotLeft, w.plotBottom, w.plotRight, w.plotTop, bins);
  }
}

WindowRect Box(const FitOutputBackEnd* b, FitDocumentState* d, double x1, double y1, double x2, double y2) {
  return b->FrameFitBox(&d->outputDevice, x1, y1, x2, y2);
}

// ---------------------------------------------------------------- x axes

FitHistogramWindowState& AmplitudeBlock(FitDocumentState* d) { return d->amplitudeHistogramWindow; }
FitHistogramWindowState& DurationBlock(FitDocumentState* d) { return d->durationHistogramWindow; }

void DrawXAxis(FitDocumentState* d, const FitOutputBackEnd* b, const FitAmplitudeHistogramData& a, double height) {
  const FitHistogramWindowState& w = AmplitudeBlock(d);
  FitOutputDevice* out = &d->outputDevice;
  const double y = w.plotBottom;  // raised by the caller
  if (a.showLabels) {
    Fill(b, d, w.labelColor);
    Label(b, d, w.plotLeft + (w.plotRight - w.plotLeft) / 3, y + height / 7, 0, "Amplitude (pA)");
  }
  if (a.showAxes) {
    Stroke(b, d, w.axisColor);
    b->DrawFitSegment(out, w.plotLeft, y, w.plotRight, y);
  }
  for (std::int32_t i = 0; i <= a.ticks; ++i) {
    const double x = w.plotLeft + i * a.tickSpacing;
    if (a.showAxes) {
      Stroke(b, d, w.axisColor);
      b->DrawFitSegment(out, x, y, x, y + height / 48);
    }
    if (a.showLabels) {
      char text[64];
      FormatDouble(a.firstAmplitude + i * a.tickWidth, 1, "f", text, sizeof text);
      Fill(b, d, w.labelColor);
      Label(b, d, x, y + height / 15, 0, text);
    }
  }
}

void DrawXAxis(FitDocumentState* d, const FitOutputBackEnd* b, const FitDurationHistogramData& a, double height) {
  const FitHistogramWindowState& w = DurationBlock(d);
  FitOutputDevice* out = &d->outputDevice;
  const double y = w.plotBottom;  // raised by the caller
  if (a.showLabels) {
    Fill(b, d, w.labelColor);
    const double labelY = a.constrainToPositive ? y + height / 7 : w.plotTop + 2 * (y - w.plotTop) + height / 7;
    Label(b, d, w.plotLeft + (w.plotRight - w.plotLeft) / 3, labelY, 0, "log Duration (s)");
  }
  if (a.showAxes) {
    Stroke(b, d, w.axisColor);
    b->DrawFitSegment(out, w.plotLeft, y, w.plotRight, y);
  }
  for (std::int32_t e = a.firstDecade; e <= a.firstDecade + a.decades; ++e) {
    const double x = w.plotLeft + (e - a.firstDecade) * a.decadeWidth;
    if (a.showAxes) {
      Stroke(b, d, w.axisColor);
      b->DrawFitSegment(out, x, y, x, y + height / 48);
      for (std::int32_t k = 2; k <= a.ticksPerDecade + 1; ++k) {
        const double dx =
            a.ticksPerDecade == 1 ? 0 : std::log(k) / std::log(a.ticksPerDecade + 1.0) * a.decadeWidth;
        if (x + dx > w.plotRight) break;
        b->DrawFitSegment(out, x + dx, y, x + dx, y + height / 75);
      }
    }
    if (a.showLabels) {
      char text[16];
      FormatInteger(e, text);
      Fill(b, d, w.labelColor);
      Label(b, d, x, y + height / 15, 0, text);
    }
  }
}

// ---------------------------------------------------------------- plot and fit

// The plot after a layout on the same rectangle: the x axis one unit below
// the bars' base, the count axis, the bars and, while the fit-parameters
// window is open, the fit; it stops as soon as the output status is set.
template <class Histogram>
void DrawPlot(FitDocumentState* d, const FitOutputBackEnd* backEnd, const WindowRect* rect,
              FitHistogramWindowState& w, const Histogram& a, bool mirrored,
              void (*bars)(FitDocumentState*, const FitOutputBackEnd*),
              void (*fit)(FitDocumentState*, const FitOutputBackEnd*)) {
  w.plotBottom += 1;
  DrawXAxis(d, backEnd, a, rect->bottom - rect->top);
  w.plotBottom -= 1;
  if (Failed(d)) return;
  DrawYAxis(d, backEnd, w, a, rect->right - rect->left, mirrored);
  if (Failed(d) || a.bins == nullptr) return;
  bars(d, backEnd);
  if (Failed(d) || w.fitWindow == nullptr) return;
  fit(d, backEnd);
}

double AmplitudePeakY(const FitAmplitudeHistogramData& a, const FitAmplitudeComponent& c, double plotBottom,
                      double plotTop) {
  const double peak = c.area * FitAmplitudeBinWidth(&a) / (kSqrtTwoPi * c.sd);
  if (!a.squareRootScale) return plotBottom - peak * a.unitsPerCount;
  return plotBottom - (plotBottom - plotTop) * std::sqrt(peak / (a.maximumValue * a.maximumValue));
}

double DurationPeakY(const FitDurationHistogramData& a, const FitDurationComponent& c, double plotBottom,
                     double plotTop) {
  if (!a.squareRootScale) return plotBottom - c.area * a.decadesPerBin * kLn10 / kE * a.unitsPerCount;
  if (c.area == 0) return plotBottom;
  const double sign = c.area < 0 ? -1.0 : 1.0;
  return plotBottom - sign * (plotBottom - plotTop) *
                          std::sqrt(std::fabs(c.area) * a.decadesPerBin * kLn10 /
                                    (kE * a.maximumValue * a.maximumValue));
}

// A handle stays on the plot, where the mouse can reach it, whatever height
// its component's peak has (a peak above the plot's top, or one whose
// height is no number at all).
double OnPlot(double y, double top, double bottom) { return std::isfinite(y) ? std::clamp(y, top, bottom) : bottom; }

// Whether component c gets handles: every component does, at the axis's
// end when it lies beyond it, so that the mouse can drag it back or remove
// it; one whose mean (time constant) has no place on the plot does not.
template <class Histogram>
bool HasHandles(const Histogram& a, std::int32_t c) {
  return !std::isnan(ComponentX(a, c, 0.0));
}

// The plot's x geometry for the handles of a duration plot.
TermHandleAxis DurationHandleAxis(const FitDurationHistogramData& a, double plotLeft, double handleSize) {
  return TermHandleAxis{plotLeft, plotLeft + a.decades * a.decadeWidth, PlotRightOfHandles(plotLeft, handleSize),
                        handleSize};
}

// Draws the handles of component c as handle h and returns the handle count
// after it; a failed drawing leaves the handles written so far.
std::int32_t DrawHandles(FitDocumentState* d, const FitOutputBackEnd* b, const FitHistogramWindowState& w,
                         FitAmplitudeHistogramData& a, std::int32_t c, std::int32_t h, double handleSize) {
  WindowRect widthBox{};
  const WindowRect peak = DrawAmplitudeFitTerm(d, b, c, w.plotBottom, w.plotTop, w.plotLeft, handleSize, &widthBox);
  a.peakHandles[h] = FitTermHandleRecord{peak.left, peak.top, peak.right, peak.bottom, c};
  if (Failed(d)) return h;
  a.widthHandles[h] = FitTermHandleRecord{widthBox.left, widthBox.top, widthBox.right, widthBox.bottom, c};
  return h + 1;
}
std::int32_t DrawHandles(FitDocumentState* d, const FitOutputBackEnd* b, const FitHistogramWindowState& w,
                         FitDurationHistogramData& a, std::int32_t c, std::int32_t h, double handleSize) {
  const WindowRect box = DrawDurationFitTerm(d, b, c, w.plotBottom, w.plotTop, w.plotLeft, handleSize);
  a.handles[h] = FitTermHandleRecord{box.left, box.top, box.right, box.bottom, c};
  return h + 1;
}

// The fit in the fit colour: the sum curve, the handles of the components
// and each component's own curve, as the fit display asks.
template <class Histogram>
void DrawFit(FitDocumentState* d, const FitOutputBackEnd* backEnd, FitHistogramWindowState& w, Histogram& a) {
  Stroke(backEnd, d, w.fitColor);
  const std::int32_t n = ClampTermCount(a.componentCount, kFitComponentCapacity);
  if (a.fitDisplay == FitShowSum || a.fitDisplay == FitShowBoth) {
    DrawHistogramFitCurve(d, backEnd, a, 0, n);
    if (Failed(d)) return;
  }
  const double handleSize = TermHandleSize(w.plotLeft, w.plotRight);
  std::int32_t h = 0;
  for (std::int32_t c = 0; c < n; ++c) {
    if (HasHandles(a, c)) {
      h = DrawHandles(d, backEnd, w, a, c, h, handleSize);
      if (Failed(d)) break;
    }
    if (a.fitDisplay == FitShowComponents || a.fitDisplay == FitShowBoth) {
      DrawHistogramFitCurve(d, backEnd, a, c, c + 1);
      if (Failed(d)) break;
    }
  }
  a.handleCount = h;
  w.handleSize = handleSize;
}

// ---------------------------------------------------------------- targets

// The layout and the drawing of one window, for every target it is drawn on.
struct PlotRoutines {
  void (*layout)(FitDocumentState*, const FitOutputBackEnd*, const WindowRect*);
  void (*draw)(FitDocumentState*, const FitOutputBackEnd*, const WindowRect*);
};
constexpr PlotRoutines kAmplitudePlot{LayoutAmplitudeHistogramPlot, DrawAmplitudeHistogram};
constexpr PlotRoutines kDurationPlot{LayoutDurationHistogramPlot, DrawDurationHistogram};

// The common paint of both windows: the paint context set up with the
// document's pen and font at the device's resolution, the client erased,
// laid out and drawn clipped to it.
void PaintHistogram(WindowRecord* window, DrawingRecord* paint, FitWindowKind kind, const PlotRoutines& plot) {
  FitDocumentState* d = FitDocumentOf(window);
  const FitPaintMetrics m = BeginFitWindowPaint(d, window, paint, kind);
  DrawingRecord* dr = &d->outputDevice.drawingRecord;
  SetPenWidth(dr, PenPointsToDevice(d->penSize, GetPixelsPerInch(dr)));
  plot.layout(d, &d->gdiBackEnd, &m.client);
  SetClipRect(dr, m.client.left, m.client.top, m.client.right, m.client.bottom);
  plot.draw(d, &d->gdiBackEnd, &m.client);
  ResetClipRect(dr);
  EndFitWindowPaint(d);
}

void PrintHistogram(FitDocumentState* d, DrawingRecord* printer, const PlotRoutines& plot) {
  DrawingRecord* dr = &d->outputDevice.drawingRecord;
  *dr = *printer;
  SetUpDrawingRecord(dr);
  SetFontSize(dr, d->exportFontSize);
  SetPenWidth(dr, PenWidthToDevice(d->exportPenWidth));
  d->outputDevice.status = 0;
  plot.layout(d, &d->gdiBackEnd, &d->exportRect);
  plot.draw(d, &d->gdiBackEnd, &d->exportRect);
  RestoreDrawingRecord(dr);
  // The drawing left the printer's geometry in both blocks; manual fitting
  // hit-tests the screen's, which the next redraw restores.
  MarkFitWindows(d, FitWindowAmplitudeHistogram | FitWindowDurationHistogram);
}

std::int32_t ExportHistogram(FitDocumentState* d, const FitOutputBackEnd* backEnd, const WindowRect* rect,
                             const PlotRoutines& plot) {
  d->outputDevice.status = 0;
  plot.layout(d, backEnd, rect);
  plot.draw(d, backEnd, rect);
  return d->outputDevice.status;
}

// The count label at the top of the y axis, the widest one.
template <class Histogram>
void TopCountLabel(const FitHistogramWindowState& w, const Histogram& a, char* text) {
  double top = 0;
  if (a.squareRootScale)
    top = std::trunc(a.maximumValue);
  else if (a.unitsPerCountTick > 0)
    top = std::trunc((w.plotBottom - w.plotTop) / a.unitsPerCountTick) * a.countsPerTick;
  if (!(top >= INT32_MIN && top <= INT32_MAX)) top = 0;
  FormatInteger(static_cast<std::int32_t>(top), text);
}

// Records the plot as a picture over exportRect. A picture measures no
// text, so the window's own context measures the top count label in the
// export font first and all count labels move that far left of the axis.
template <class Histogram>
PictureRecord* RenderHistogramMetafile(FitDocumentState* d, FitHistogramWindowState& w, const Histogram& a,
                                       const PlotRoutines& plot) {
  const WindowRect& r = d->exportRect;
  d->outputDevice.status = 0;
  plot.layout(d, &d->gdiBackEnd, &r);
  if (w.window != nullptr) {
    char text[32];
    TopCountLabel(w, a, text);
    w.tickLabelOffset += ExportTextWidth(d, w.window, text);
  }
  const FitPictureSetup setup{FitPicturePen::AfterFont, FitExportPenWidth(d), false};
  PictureRecord* picture = BeginFitExportPicture(d, setup);
  if (picture == nullptr) return nullptr;
  plot.draw(d, &d->gdiBackEnd, &r);
  return EndFitExportPicture(d, setup, picture);
}

// ---------------------------------------------------------------- iterations

// Draws the fitted histogram in place with the current components, the
// iteration number, and the header of its fit-parameters window.
void DrawIteration(FitDocumentState* d, FitMethodKind kind, std::int32_t iteration) {
  const bool amplitude = kind == kAmplitudeFitMethods;
  FitHistogramWindowState& w = amplitude ? AmplitudeBlock(d) : DurationBlock(d);
  if (w.window == nullptr) return;
  FitOutputDevice& out = d->outputDevice;
  DrawingRecord* dr = &out.drawingRecord;
  BeginWindowDrawing(w.window, dr);
  SetUpDrawingRecord(dr);
  const double ppi = GetPixelsPerInch(dr);
  SetPenWidth(dr, PenPointsToDevice(d->penSize, ppi));
  SetFontSize(dr, FontPointsToDevice(d->fontSize, ppi));
  WindowRect client;
  GetClientBounds(w.window, &client);
  SetBackgroundColor(dr, w.backgroundColor);
  EraseRect(dr, client.left, client.top, client.right, client.bottom);
  SetClipRect(dr, client.left, client.top, client.right, client.bottom);
  // The plot is drawn on the last layout, so the device gets its geometry back.
  if (amplitude) {
    out.binCount = GetFitAmplitudeRegularBinCount(&d->amplitudeHistogram);
    SetDeviceBars(out, d->amplitudeHistogram);
    DrawAmplitudeHistogram(d, &d->gdiBackEnd, &client);
  } else {
    out.binCount = GetFitDurationRegularBinCount(&d->durationHistogram);
    SetDeviceBars(out, d->durationHistogram);
    DrawDurationHistogram(d, &d->gdiBackEnd, &client);
  }
  char text[48] = "Iteration:  ";
  FormatInteger(iteration + 1, text + 12);
  const int x = (client.right - client.left) / 2;
  const int y = ((client.top + (client.bottom - client.top) / 7) * 3) / 5;
  SetForegroundColor(dr, kBlack);
  SetPenPosition(dr, x, y);
  d->gdiBackEnd.DrawFitLabel(&out, x, y, 0, text, 47);
  ResetClipRect(dr);
  RestoreDrawingRecord(dr);
  EndWindowDrawing(w.window, dr);
  if (amplitude)
    RedrawAmplitudeFitParameters(d);
  else
    RedrawDurationFitParameters(d);
}

std::int32_t PeekKey(FitDocumentState* d, FitMethodKind kind, std::int32_t* virtualKey) {
  WindowRecord* w = kind == kAmplitudeFitMethods ? AmplitudeBlock(d).window : DurationBlock(d).window;
  if (w == nullptr || d->frameWindow == nullptr) return 0;
  int key = 0;
  if (PeekKeyDown(nullptr, d->frameWindow, w, &key) == 0) return 0;
  *virtualKey = key;
  return 1;
}

constexpr FitDriverHooks kDriverHooks{DrawIteration, PeekKey};

// The colours a histogram window starts with, and the empty trackers of
// manual fitting.
void InitHistogramBlock(FitHistogramWindowState& w, void (*ignoreDrag)(WindowRecord*, int, int)) {
  w.histogramColor = kRed;
  w.fitColor = kBlue;
  w.labelColor = kBlack;
  w.axisColor = kBlack;
  w.dragTracker = ignoreDrag;
  w.releaseTracker = ignoreDrag;
}

}  // namespace

void DrawHistogramFitCurve(FitDocumentState* document, const FitOutputBackEnd* backEnd,
                           const FitAmplitudeHistogramData& data, std::int32_t first, std::int32_t end) {
  const FitHistogramWindowState& w = AmplitudeBlock(document);
  backEnd->DrawAmplitudeFitCurve(&document->outputDevice, &data, w.plotLeft, w.plotTop, w.plotBottom, first, end);
}
void DrawHistogramFitCurve(FitDocumentState* document, const FitOutputBackEnd* backEnd,
                           const FitDurationHistogramData& data, std::int32_t first, std::int32_t end) {
  const FitHistogramWindowState& w = DurationBlock(document);
  backEnd->DrawDurationFitCurve(&document->outputDevice, &data, w.plotLeft, w.plotTop, w.plotBottom, first, end);
}

// ---------------------------------------------------------------- amplitude

void InitAmplitudeHistogramWindowState(FitDocumentState* document) {
  InitHistogramBlock(AmplitudeBlock(document), IgnoreAmplitudeTermDrag);
}

void OpenAmplitudeHistogramWindow(WindowRecord* caller) { OpenFitWindow(caller, FitWindowKind::AmplitudeHistogram); }
void RefreshAmplitudeHistogramWindow(WindowRecord* window) {
  RefreshFitWindow(FitWindowKind::AmplitudeHistogram, window);
}
bool IsAmplitudeHistogramWindow(const WindowRecord* window) {
  return IsFitWindow(FitWindowKind::AmplitudeHistogram, window);
}

void PaintAmplitudeHistogramWindow(WindowRecord* window, DrawingRecord* paint) {
  PaintHistogram(window, paint, FitWindowKind::AmplitudeHistogram, kAmplitudePlot);
}

void LayoutAmplitudeHistogramPlot(FitDocumentState* d, const FitOutputBackEnd* backEnd, const WindowRect* rect) {
  LayoutVertical(AmplitudeBlock(d), rect);
  LayoutAmplitudeHistogramAxis(d, backEnd, rect);
  LayoutCounts(d, AmplitudeBlock(d), d->amplitudeHistogram, false);
}

void LayoutAmplitudeHistogramAxis(FitDocumentState* d, const FitOutputBackEnd* backEnd, const WindowRect* rect) {
  FitAmplitudeHistogramData& a = d->amplitudeHistogram;
  a.barWidth = LayoutBars(d, AmplitudeBlock(d), backEnd, rect, std::int64_t{a.ticks} * a.binsPerTick);
  a.tickSpacing = a.binsPerTick * a.barWidth;
  a.unitsPerAmplitude = a.tickWidth != 0 ? a.tickSpacing / a.tickWidth : 0;
}

void DrawAmplitudeHistogram(FitDocumentState* d, const FitOutputBackEnd* backEnd, const WindowRect* rect) {
  DrawPlot(d, backEnd, rect, AmplitudeBlock(d), d->amplitudeHistogram, false, DrawAmplitudeHistogramBars,
           DrawAmplitudeHistogramFit);
}

void DrawAmplitudeHistogramBars(FitDocumentState* d, const FitOutputBackEnd* backEnd) {
  const FitAmplitudeHistogramData& a = d->amplitudeHistogram;
  if (!(a.maximumValue > 0)) return;
  DrawBars(d, backEnd, AmplitudeBlock(d), a.barStyle, a.bins);
}

void DrawAmplitudeHistogramFit(FitDocumentState* d, const FitOutputBackEnd* backEnd) {
  DrawFit(d, backEnd, AmplitudeBlock(d), d->amplitudeHistogram);
}

double ComponentX(const FitAmplitudeHistogramData& a, std::int32_t c, double plotLeft) {
  return plotLeft + (a.components[c].mean - a.firstAmplitude) * a.unitsPerAmplitude;
}

double AmplitudeOnAxis(const FitAmplitudeHistogramData& a, double pA) {
  return std::max(a.firstAmplitude, std::min(pA, a.firstAmplitude + a.ticks * a.tickWidth));
}

bool LocateAmplitudeTermHandles(const FitAmplitudeHistogramData& a, std::int32_t c, double plotLeft,
                                double handleSize, WidthBoxEnd first, TermHandleAxis* axis, TermHandleSpots* spots) {
  *axis = TermHandleAxis{plotLeft, plotLeft + a.ticks * a.tickSpacing, PlotRightOfHandles(plotLeft, handleSize),
                         handleSize};
  const double half = a.components[c].sd * a.widthHandleScale * a.unitsPerAmplitude / 2;
  return LocateTermHandles(*axis, ComponentX(a, c, plotLeft), half, first, spots);
}

WindowRect DrawAmplitudeFitTerm(FitDocumentState* d, const FitOutputBackEnd* backEnd, std::int32_t component,
                                double plotBottom, double plotTop, double plotLeft, double handleSize,
                                WindowRect* widthBox, WidthBoxEnd first) {
  const FitAmplitudeHistogramData& a = d->amplitudeHistogram;
  const FitAmplitudeComponent& c = a.components[component];
  TermHandleAxis axis{};
  TermHandleSpots at{};
  if (!LocateAmplitudeTermHandles(a, component, plotLeft, handleSize, first, &axis, &at)) {
    *widthBox = WindowRect{0, 0, -1, -1};
    return WindowRect{0, 0, -1, -1};
  }
  const double y = OnPlot(AmplitudePeakY(a, c, plotBottom, plotTop), plotTop, plotBottom);
  const double x = at.peakX;
  const WindowRect peak = Box(backEnd, d, x - handleSize, y - handleSize, x + handleSize, y + handleSize);
  backEnd->DrawFitSegment(&d->outputDevice, at.barLeft, y, at.barRight, y);
  *widthBox = Box(backEnd, d, at.widthLeft, y - handleSize / 2, at.widthLeft + handleSize, y + handleSize / 2);
  return peak;
}

PictureRecord* RenderAmplitudeHistogramWindowMetafile(FitDocumentState* document) {
  return RenderHistogramMetafile(document, AmplitudeBlock(document), document->amplitudeHistogram, kAmplitudePlot);
}

void PrintAmplitudeHistogramWindow(FitDocumentState* document, DrawingRecord* printer) {
  PrintHistogram(document, printer, kAmplitudePlot);
}

std::int32_t DrawAmplitudeHistogramWindowForExport(FitDocumentState* document, const FitOutputBackEnd* backEnd,
                                                   const WindowRect* rect) {
  return ExportHistogram(document, backEnd, rect, kAmplitudePlot);
}

// ---------------------------------------------------------------- duration

void BuildDurationHistogramOnce(WindowRecord* frame) {
  const FitDurationHistogramData& a = FitDocumentOf(frame)->durationHistogram;
  if (a.bins == nullptr && a.binsRefused == 0) BuildFitDurationHistogram(frame);
}

void InitDurationHistogramWindowState(FitDocumentState* document) {
  InitHistogramBlock(DurationBlock(document), IgnoreDurationTermDrag);
}

void OpenDurationHistogramWindow(WindowRecord* caller) { OpenFitWindow(caller, FitWindowKind::DurationHistogram); }
void RefreshDurationHistogramWindow(WindowRecord* window) {
  RefreshFitWindow(FitWindowKind::DurationHistogram, window);
}
bool IsDurationHistogramWindow(const WindowRecord* window) {
  return IsFitWindow(FitWindowKind::DurationHistogram, window);
}

void PaintDurationHistogramWindow(WindowRecord* window, DrawingRecord* paint) {
  PaintHistogram(window, paint, FitWindowKind::DurationHistogram, kDurationPlot);
  *paint = FitDocumentOf(window)->outputDevice.drawingRecord;
}

void LayoutDurationHistogramPlot(FitDocumentState* d, const FitOutputBackEnd* backEnd, const WindowRect* rect) {
  FitHistogramWindowState& w = DurationBlock(d);
  FitDurationHistogramData& a = d->durationHistogram;
  LayoutVertical(w, rect);
  if (!a.constrainToPositive) w.plotBottom = w.plotTop + (w.plotBottom - w.plotTop) / 2;
  LayoutDurationHistogramAxis(d, backEnd, rect);
  if (d->frameWindow != nullptr) BuildDurationHistogramOnce(d->frameWindow);
  LayoutCounts(d, w, a, true);
}

void LayoutDurationHistogramAxis(FitDocumentState* d, const FitOutputBackEnd* backEnd, const WindowRect* rect) {
  FitDurationHistogramData& a = d->durationHistogram;
  a.barWidth = LayoutBars(d, DurationBlock(d), backEnd, rect, std::int64_t{a.decades} * a.binsPerDecade);
  a.decadeWidth = a.binsPerDecade * a.barWidth;
  a.decadesPerBin = a.decadeWidth != 0 ? a.barWidth / a.decadeWidth : 0;
}

void DrawDurationHistogram(FitDocumentState* d, const FitOutputBackEnd* backEnd, const WindowRect* rect) {
  const FitDurationHistogramData& a = d->durationHistogram;
  DrawPlot(d, backEnd, rect, DurationBlock(d), a, !a.constrainToPositive, DrawDurationHistogramBars,
           DrawDurationHistogramFit);
}

void DrawDurationHistogramBars(FitDocumentState* d, const FitOutputBackEnd* backEnd) {
  const FitDurationHistogramData& a = d->durationHistogram;
  if (a.maximumValue == 0) return;
  DrawBars(d, backEnd, DurationBlock(d), a.barStyle, a.bins);
}

void DrawDurationHistogramFit(FitDocumentState* d, const FitOutputBackEnd* backEnd) {
  DrawFit(d, backEnd, DurationBlock(d), d->durationHistogram);
}

double ComponentX(const FitDurationHistogramData& a, std::int32_t c, double plotLeft) {
  return plotLeft + (std::log(a.components[c].timeConstant) / kLn10 - a.firstDecade) * a.decadeWidth;
}

double TimeConstantOnAxis(const FitDurationHistogramData& a, double seconds) {
  return std::max(std::pow(10.0, a.firstDecade), std::min(seconds, std::pow(10.0, a.firstDecade + a.decades)));
}

WindowRect DrawDurationFitTerm(FitDocumentState* d, const FitOutputBackEnd* backEnd, std::int32_t component,
                               double plotBottom, double plotTop, double plotLeft, double handleSize) {
  const FitDurationHistogramData& a = d->durationHistogram;
  const FitDurationComponent& c = a.components[component];
  // The box on the axis, at its end for a time constant beyond it; the
  // duration handle has no width box.
  TermHandleSpots at{};
  if (!LocateTermHandles(DurationHandleAxis(a, plotLeft, handleSize), ComponentX(a, component, plotLeft), 0.0,
                         WidthBoxEnd::Right, &at))
    return WindowRect{0, 0, -1, -1};
  const double x = at.peakX;
  // Without "Constrain to positive" the plot reaches as far below its axis as above it.
  const double lowest = a.constrainToPositive ? plotBottom : plotBottom + (plotBottom - plotTop);
  const double y = OnPlot(DurationPeakY(a, c, plotBottom, plotTop), plotTop, lowest);
  return Box(backEnd, d, x - handleSize, y - handleSize, x + handleSize, y + handleSize);
}

PictureRecord* RenderDurationHistogramWindowMetafile(FitDocumentState* document) {
  return RenderHistogramMetafile(document, DurationBlock(document), document->durationHistogram, kDurationPlot);
}

void PrintDurationHistogramWindow(FitDocumentState* document, DrawingRecord* printer) {
  PrintHistogram(document, printer, kDurationPlot);
}

std::int32_t DrawDurationHistogramWindowForExport(FitDocumentState* document, const FitOutputBackEnd* backEnd,
                                                  const WindowRect* rect) {
  return ExportHistogram(document, backEnd, rect, kDurationPlot);
}

void FillAmplitudeHistogramWindowSlots(WindowTypeTable* table) {
  table->OnMouseDown = HandleAmplitudeHistogramWindowMouseDown;
  table->OnMouseDrag = HandleAmplitudeHistogramWindowMouseDrag;
  table->OnMouseUp = HandleAmplitudeHistogramWindowMouseUp;
}

void FillDurationHistogramWindowSlots(WindowTypeTable* table) {
  table->OnMouseDown = HandleDurationHistogramWindowMouseDown;
  table->OnMouseDrag = HandleDurationHistogramWindowMouseDrag;
  table->OnMouseUp = HandleDurationHistogramWindowMouseUp;
}

// The fit window goes with its histogram, which leaves the fit its first
// component.
void AfterAmplitudeHistogramDestroyed(FitDocumentState* document) {
  DestroyAmplitudeFitParametersWindow(document->amplitudeHistogramWindow.fitWindow);
}
void AfterDurationHistogramDestroyed(FitDocumentState* document) {
  DestroyDurationFitParametersWindow(document->durationHistogramWindow.fitWindow);
}

void InstallFitIterationDrawing() { SetFitDriverHooks(&kDriverHooks); }

void InitHistogramWindowsUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  InitFitAmplitudeHistogramUnit();
  InitFitDurationHistogramUnit();
  InitHistogramFitUnit();
}
