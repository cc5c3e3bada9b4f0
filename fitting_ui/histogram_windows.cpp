// The two histogram windows: layout, drawers, paint, printing and file
// output, the commands of their menus and the per-iteration drawing of the
// automatic fits.
#include "fitting_ui/histogram_windows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "fitting/amplitude_histogram.h"
#include "fitting/duration_histogram.h"
#include "fitting/histogram_fit.h"
#include "fitting/view_hooks.h"
#include "fitting_ui/fit_parameters_windows.h"
#include "fitting_ui/histogram_dialogs.h"
#include "fitting_ui/manual_fit.h"
#include "fitting_ui/menus.h"
#include "fitting_ui/window_set.h"
#include "framework/base/text.h"
#include "framework/drawing.h"
#include "framework/window.h"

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

// The count axis: the tick count for the tallest bar, the units per tick and
// per count, and the device's bar geometry.
void LayoutCounts(FitDocumentState* d, FitHistogramWindowState& block, double maximum, std::int32_t countsPerTick,
                  std::int32_t minimumTicks, bool exactMatch, double barWidth, std::uint8_t squareRoot,
                  double* unitsPerCountTick, double* unitsPerCount) {
  const double perTick = countsPerTick > 0 ? countsPerTick : 1;
  double ticks = std::trunc(maximum / perTick);
  if (exactMatch ? ticks * perTick != maximum : ticks * perTick < maximum) ticks += 1;
  if (ticks < minimumTicks) ticks = minimumTicks;
  if (!(ticks >= 1)) ticks = 1;
  *unitsPerCountTick = (block.plotBottom - block.plotTop) / ticks;
  *unitsPerCount = *unitsPerCountTick / perTick;
  FitOutputDevice& out = d->outputDevice;
  out.barWidth = barWidth;
  out.unitsPerCount = *unitsPerCount;
  out.maximumValue = maximum;
  out.squareRoot = squareRoot;
}

void LayoutVertical(FitHistogramWindowState& block, const WindowRect* rect) {
  const FitPlotArea area = FitPlotAreaOf(*rect);
  block.plotTop = area.plotTop;
  block.plotBottom = area.plotBottom;
}

// ---------------------------------------------------------------- y axis

// The count axis of both windows; `mirrored` repeats every tick below the x
// axis with the negated count (a duration fit free to go negative).
void DrawYAxis(FitDocumentState* d, const FitOutputBackEnd* b, const FitHistogramWindowState& w, double width,
               double maximum, std::int32_t countsPerTick, double unitsPerCountTick, bool squareRoot, bool showAxes,
               bool showLabels, bool mirrored) {
  FitOutputDevice* out = &d->outputDevice;
  const double L = w.plotLeft, T = w.plotTop, B = w.plotBottom;
  if (showLabels) {
    Fill(b, d, w.labelColor);
    Label(b, d, L / 2, T * 3 / 5, 0, "Counts");
  }
  if (showAxes) {
    Stroke(b, d, w.axisColor);
    b->DrawFitSegment(out, L, mirrored ? T + 2 * (B - T) : B, L, T);
  }
  if (!(maximum > 0) && !(mirrored && maximum != 0)) return;
  const double tick = width / 48;
  std::int64_t count = 0;
  double offset = 0;
  for (int n = 0; n < kMaxCountTicks; ++n) {
    char text[32];
    for (int side = 0; side < (mirrored ? 2 : 1); ++side) {
      const double y = side == 0 ? B - offset : B + offset;
      if (showAxes) {
        Stroke(b, d, w.axisColor);
        b->DrawFitSegment(out, L, y, L - tick, y);
      }
      if (showLabels) {
        Fill(b, d, w.labelColor);
        FormatInteger(static_cast<std::int32_t>(side == 0 ? count : -count), text);
        Label(b, d, L - w.tickLabelOffset, y, 2, text);
      }
    }
    count += countsPerTick;
    if (squareRoot) {
      offset = (B - T) * std::sqrt(static_cast<double>(count) / (maximum * maximum));
    } else {
      if (!(unitsPerCountTick > 0)) break;
      offset = (n + 1) * unitsPerCountTick;
    }
    // A tick a rounding error past the top is the top tick.
    if (B - offset < T - 1e-9 * (B - T) || countsPerTick <= 0) break;
  }
}

// ---------------------------------------------------------------- bars

void DrawBars(FitDocumentState* d, const FitOutputBackEnd* b, const FitHistogramWindowState& w, std::uint8_t style,
              const FitHistogramBin* bins) {
  FitOutputDevice* out = &d->outputDevice;
  if (style == FitBarsFilled) {
    Fill(b, d, w.histogramColor);
    b->FillFitHistogramBars(out, w.plotLeft, w.plotBottom, w.plotRight, w.plotTop, bins);
  } else if (style == FitBarsRectangles) {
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

// ---------------------------------------------------------------- amplitude

FitHistogramWindowState& AmplitudeBlock(FitDocumentState* d) { return d->amplitudeHistogramWindow; }
FitHistogramWindowState& DurationBlock(FitDocumentState* d) { return d->durationHistogramWindow; }

void DrawAmplitudeXAxis(FitDocumentState* d, const FitOutputBackEnd* b, double height) {
  const FitAmplitudeHistogramData& a = d->amplitudeHistogram;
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

void DrawDurationXAxis(FitDocumentState* d, const FitOutputBackEnd* b, double height) {
  const FitDurationHistogramData& a = d->durationHistogram;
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

double AmplitudePeakY(const FitAmplitudeHistogramData& a, const FitAmplitudeComponent& c, double plotBottom,
                      double plotTop) {
  const double peak = c.area * a.tickWidth / (kSqrtTwoPi * c.sd * a.binsPerTick);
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

// ---------------------------------------------------------------- screen paint

// The common paint of both windows: the paint context set up with the
// document's pen and font at the device's resolution, the client erased,
// laid out and drawn clipped to it.
void PaintHistogram(WindowRecord* window, DrawingRecord* paint, FitWindowKind kind,
                    void (*layout)(FitDocumentState*, const FitOutputBackEnd*, const WindowRect*),
                    void (*draw)(FitDocumentState*, const FitOutputBackEnd*, const WindowRect*)) {
  FitDocumentState* d = FitDocumentOf(window);
  const FitPaintMetrics m = BeginFitWindowPaint(d, window, paint, kind);
  DrawingRecord* dr = &d->outputDevice.drawingRecord;
  SetPenWidth(dr, static_cast<int>(std::ceil(d->penSize * GetPixelsPerInch(dr) / 72.0)));
  layout(d, &d->gdiBackEnd, &m.client);
  SetClipRect(dr, m.client.left, m.client.top, m.client.right, m.client.bottom);
  draw(d, &d->gdiBackEnd, &m.client);
  ResetClipRect(dr);
  EndFitWindowPaint(d);
}

void PrintHistogram(FitDocumentState* d, DrawingRecord* printer,
                    void (*layout)(FitDocumentState*, const FitOutputBackEnd*, const WindowRect*),
                    void (*draw)(FitDocumentState*, const FitOutputBackEnd*, const WindowRect*)) {
  DrawingRecord* dr = &d->outputDevice.drawingRecord;
  *dr = *printer;
  SetUpDrawingRecord(dr);
  SetFontSize(dr, d->exportFontSize);
  SetPenWidth(dr, static_cast<int>(std::ceil(d->exportPenWidth)));
  d->outputDevice.status = 0;
  layout(d, &d->gdiBackEnd, &d->exportRect);
  draw(d, &d->gdiBackEnd, &d->exportRect);
  RestoreDrawingRecord(dr);
  // The drawing left the printer's geometry in both blocks; manual fitting
  // hit-tests the screen's, which the next redraw restores.
  MarkFitWindows(d, FitWindowAmplitudeHistogram | FitWindowDurationHistogram);
}

std::int32_t ExportHistogram(FitDocumentState* d, const FitOutputBackEnd* backEnd, const WindowRect* rect,
                             void (*layout)(FitDocumentState*, const FitOutputBackEnd*, const WindowRect*),
                             void (*draw)(FitDocumentState*, const FitOutputBackEnd*, const WindowRect*)) {
  d->outputDevice.status = 0;
  layout(d, backEnd, rect);
  draw(d, backEnd, rect);
  return d->outputDevice.status;
}

// The count label at the top of the y axis, the widest one.
void TopCountLabel(const FitHistogramWindowState& w, double maximum, std::int32_t countsPerTick,
                   double unitsPerCountTick, bool squareRoot, char* text) {
  double top = 0;
  if (squareRoot)
    top = std::trunc(maximum);
  else if (unitsPerCountTick > 0)
    top = std::trunc((w.plotBottom - w.plotTop) / unitsPerCountTick) * countsPerTick;
  if (!(top >= INT32_MIN && top <= INT32_MAX)) top = 0;
  FormatInteger(static_cast<std::int32_t>(top), text);
}

// Records the plot as a picture over exportRect. A picture measures no
// text, so the window's own context measures the top count label in the
// export font first and all count labels move that far left of the axis.
PictureRecord* RenderHistogramMetafile(FitDocumentState* d, FitHistogramWindowState& w,
                                       void (*layout)(FitDocumentState*, const FitOutputBackEnd*, const WindowRect*),
                                       void (*draw)(FitDocumentState*, const FitOutputBackEnd*, const WindowRect*),
                                       void (*topLabel)(const FitDocumentState*, char*)) {
  const WindowRect& r = d->exportRect;
  const int pen = static_cast<int>(std::ceil(d->exportPenWidth));
  d->outputDevice.status = 0;
  layout(d, &d->gdiBackEnd, &r);
  if (w.window != nullptr) {
    DrawingRecord own{};
    BeginWindowDrawing(w.window, &own);
    SetUpDrawingRecord(&own);
    SetFontSize(&own, d->exportFontSize);
    SetPenWidth(&own, pen);
    char text[32];
    topLabel(d, text);
    w.tickLabelOffset += GetTextWidth(&own, text, static_cast<int>(std::strlen(text)));
    RestoreDrawingRecord(&own);
    EndWindowDrawing(w.window, &own);
  }
  DrawingRecord* dr = &d->outputDevice.drawingRecord;
  PictureRecord* picture = BeginPicture(d->frameWindow, dr, d->outputDevice.pictureFileName, r.left, r.top, r.right,
                                        r.bottom, static_cast<int>(std::trunc(d->exportResolution)));
  if (picture == nullptr) {
    d->outputDevice.status = -1;
    return nullptr;
  }
  SetUpDrawingRecord(dr);
  SetFontSize(dr, d->exportFontSize);
  SetPenWidth(dr, pen);
  draw(d, &d->gdiBackEnd, &r);
  RestoreDrawingRecord(dr);
  if (EndPicture(dr, picture) == 0) d->outputDevice.status = -1;
  return picture;
}

void AmplitudeTopLabel(const FitDocumentState* d, char* text) {
  const FitAmplitudeHistogramData& a = d->amplitudeHistogram;
  TopCountLabel(d->amplitudeHistogramWindow, a.maximumValue, a.countsPerTick, a.unitsPerCountTick,
                a.squareRootScale != 0, text);
}
void DurationTopLabel(const FitDocumentState* d, char* text) {
  const FitDurationHistogramData& a = d->durationHistogram;
  TopCountLabel(d->durationHistogramWindow, a.maximumValue, a.countsPerTick, a.unitsPerCountTick,
                a.squareRootScale != 0, text);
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
  SetPenWidth(dr, static_cast<int>(std::ceil(ppi * d->penSize / 72.0)));
  SetFontSize(dr, static_cast<int>(std::trunc(ppi * d->fontSize / 72.0)));
  WindowRect client;
  GetClientBounds(w.window, &client);
  SetBackgroundColor(dr, w.backgroundColor);
  EraseRect(dr, client.left, client.top, client.right, client.bottom);
  SetClipRect(dr, client.left, client.top, client.right, client.bottom);
  if (amplitude) {
    const FitAmplitudeHistogramData& a = d->amplitudeHistogram;
    out.binCount = GetFitAmplitudeRegularBinCount(&a);
    out.barWidth = a.barWidth;
    out.unitsPerCount = a.unitsPerCount;
    out.maximumValue = a.maximumValue;
    out.squareRoot = a.squareRootScale;
    DrawAmplitudeHistogram(d, &d->gdiBackEnd, &client);
  } else {
    const FitDurationHistogramData& a = d->durationHistogram;
    out.binCount = GetFitDurationRegularBinCount(&a);
    out.barWidth = a.barWidth;
    out.unitsPerCount = a.unitsPerCount;
    out.maximumValue = a.maximumValue;
    out.squareRoot = a.squareRootScale;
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

void RunAutomaticFit(WindowRecord* frame, FitMethodKind kind) {
  FitDocumentState* d = FitDocumentOf(frame);
  const FitHistogramWindowState& w = kind == kAmplitudeFitMethods ? AmplitudeBlock(d) : DurationBlock(d);
  if (w.window == nullptr || w.fitWindow == nullptr) return;
  FitJob job{};
  if (!BuildFitHistogramJob(d, kind, &job)) return;
  double result = 0;
  RunHistogramPowellFit(frame, &job, &result);
}

void Autoscale(WindowRecord* frame, void (*autoscale)(WindowRecord*), std::uint32_t windows) {
  autoscale(frame);
  FitDocumentState* d = FitDocumentOf(frame);
  MarkFitWindows(d, windows);
  RedrawPendingFitWindows(d);
}

}  // namespace

// ---------------------------------------------------------------- amplitude

void InitAmplitudeHistogramWindowState(FitDocumentState* document) {
  FitHistogramWindowState& w = AmplitudeBlock(document);
  w.histogramColor = kRed;
  w.fitColor = kBlue;
  w.labelColor = kBlack;
  w.axisColor = kBlack;
  w.dragTracker = IgnoreAmplitudeTermDrag;
  w.releaseTracker = IgnoreAmplitudeTermDrag;
}

void OpenAmplitudeHistogramWindow(WindowRecord* caller) { OpenFitWindow(caller, FitWindowKind::AmplitudeHistogram); }
void DestroyAmplitudeHistogramWindow(WindowRecord* window) {
  DestroyFitWindow(FitWindowKind::AmplitudeHistogram, window);
}
void RefreshAmplitudeHistogramWindow(WindowRecord* window) {
  RefreshFitWindow(FitWindowKind::AmplitudeHistogram, window);
}
void RedrawAmplitudeHistogramWindowIfPending(FitDocumentState* document) {
  RedrawFitWindowIfPending(FitWindowKind::AmplitudeHistogram, document);
}
bool IsAmplitudeHistogramWindow(const WindowRecord* window) {
  return IsFitWindow(FitWindowKind::AmplitudeHistogram, window);
}

void PaintAmplitudeHistogramWindow(WindowRecord* window, DrawingRecord* paint) {
  PaintHistogram(window, paint, FitWindowKind::AmplitudeHistogram, LayoutAmplitudeHistogramPlot,
                 DrawAmplitudeHistogram);
}

void LayoutAmplitudeHistogramPlot(FitDocumentState* d, const FitOutputBackEnd* backEnd, const WindowRect* rect) {
  FitHistogramWindowState& w = AmplitudeBlock(d);
  FitAmplitudeHistogramData& a = d->amplitudeHistogram;
  LayoutVertical(w, rect);
  LayoutAmplitudeHistogramAxis(d, backEnd, rect);
  LayoutCounts(d, w, a.maximumValue, a.countsPerTick, a.minimumTicks, false, a.barWidth, a.squareRootScale,
               &a.unitsPerCountTick, &a.unitsPerCount);
}

void LayoutAmplitudeHistogramAxis(FitDocumentState* d, const FitOutputBackEnd* backEnd, const WindowRect* rect) {
  FitAmplitudeHistogramData& a = d->amplitudeHistogram;
  a.barWidth = LayoutBars(d, AmplitudeBlock(d), backEnd, rect, std::int64_t{a.ticks} * a.binsPerTick);
  a.tickSpacing = a.binsPerTick * a.barWidth;
  a.unitsPerAmplitude = a.tickWidth != 0 ? a.tickSpacing / a.tickWidth : 0;
}

void DrawAmplitudeHistogram(FitDocumentState* d, const FitOutputBackEnd* backEnd, const WindowRect* rect) {
  FitHistogramWindowState& w = AmplitudeBlock(d);
  const FitAmplitudeHistogramData& a = d->amplitudeHistogram;
  const double width = rect->right - rect->left;
  const double height = rect->bottom - rect->top;
  w.plotBottom += 1;
  DrawAmplitudeXAxis(d, backEnd, height);
  w.plotBottom -= 1;
  if (Failed(d)) return;
  DrawYAxis(d, backEnd, w, width, a.maximumValue, a.countsPerTick, a.unitsPerCountTick, a.squareRootScale,
            a.showAxes, a.showLabels, false);
  if (Failed(d) || a.bins == nullptr) return;
  DrawAmplitudeHistogramBars(d, backEnd);
  if (Failed(d) || w.fitWindow == nullptr) return;
  DrawAmplitudeHistogramFit(d, backEnd);
}

void DrawAmplitudeHistogramBars(FitDocumentState* d, const FitOutputBackEnd* backEnd) {
  const FitAmplitudeHistogramData& a = d->amplitudeHistogram;
  if (!(a.maximumValue > 0)) return;
  DrawBars(d, backEnd, AmplitudeBlock(d), a.barStyle, a.bins);
}

void DrawAmplitudeHistogramFit(FitDocumentState* d, const FitOutputBackEnd* backEnd) {
  FitHistogramWindowState& w = AmplitudeBlock(d);
  FitAmplitudeHistogramData& a = d->amplitudeHistogram;
  FitOutputDevice* out = &d->outputDevice;
  Stroke(backEnd, d, w.fitColor);
  const std::int32_t n = std::clamp<std::int32_t>(a.componentCount, 0, kFitComponentCapacity);
  if (a.fitDisplay == FitShowSum || a.fitDisplay == FitShowBoth) {
    backEnd->DrawAmplitudeFitCurve(out, &a, w.plotLeft, w.plotTop, w.plotBottom, 0, n);
    if (Failed(d)) return;
  }
  const double handleSize = (w.plotRight - w.plotLeft) / 80;
  const double axisEnd = a.firstAmplitude + a.ticks * a.tickWidth;
  std::int32_t h = 0;
  for (std::int32_t c = 0; c < n; ++c) {
    const double mean = a.components[c].mean;
    if (a.firstAmplitude <= mean && mean <= axisEnd) {
      WindowRect widthBox{};
      const WindowRect peak = DrawAmplitudeFitTerm(d, backEnd, c, w.plotBottom, w.plotTop, w.plotLeft, handleSize,
                                                   &widthBox);
      a.peakHandles[h] = FitTermHandleRecord{peak.left, peak.top, peak.right, peak.bottom, c};
      if (Failed(d)) break;
      a.widthHandles[h] = FitTermHandleRecord{widthBox.left, widthBox.top, widthBox.right, widthBox.bottom, c};
      ++h;
    }
    if (a.fitDisplay == FitShowComponents || a.fitDisplay == FitShowBoth) {
      backEnd->DrawAmplitudeFitCurve(out, &a, w.plotLeft, w.plotTop, w.plotBottom, c, c + 1);
      if (Failed(d)) break;
    }
  }
  a.handleCount = h;
  w.handleSize = handleSize;
}

WindowRect DrawAmplitudeFitTerm(FitDocumentState* d, const FitOutputBackEnd* backEnd, std::int32_t component,
                                double plotBottom, double plotTop, double plotLeft, double handleSize,
                                WindowRect* widthBox) {
  const FitAmplitudeHistogramData& a = d->amplitudeHistogram;
  const FitAmplitudeComponent& c = a.components[component];
  const double x = plotLeft + (c.mean - a.firstAmplitude) * a.unitsPerAmplitude;
  const double y = AmplitudePeakY(a, c, plotBottom, plotTop);
  const WindowRect peak = Box(backEnd, d, x - handleSize, y - handleSize, x + handleSize, y + handleSize);
  const double half = c.sd * a.widthHandleScale * a.unitsPerAmplitude / 2;
  backEnd->DrawFitSegment(&d->outputDevice, x - half, y, x + half, y);
  *widthBox = Box(backEnd, d, x + half, y - handleSize / 2, x + half + handleSize, y + handleSize / 2);
  return peak;
}

PictureRecord* RenderAmplitudeHistogramWindowMetafile(FitDocumentState* document) {
  return RenderHistogramMetafile(document, document->amplitudeHistogramWindow, LayoutAmplitudeHistogramPlot,
                                 DrawAmplitudeHistogram, AmplitudeTopLabel);
}

void PrintAmplitudeHistogramWindow(FitDocumentState* document, DrawingRecord* printer) {
  PrintHistogram(document, printer, LayoutAmplitudeHistogramPlot, DrawAmplitudeHistogram);
}

std::int32_t DrawAmplitudeHistogramWindowForExport(FitDocumentState* document, const FitOutputBackEnd* backEnd,
                                                   const WindowRect* rect) {
  return ExportHistogram(document, backEnd, rect, LayoutAmplitudeHistogramPlot, DrawAmplitudeHistogram);
}

// ---------------------------------------------------------------- duration

void InitDurationHistogramWindowState(FitDocumentState* document) {
  FitHistogramWindowState& w = DurationBlock(document);
  w.histogramColor = kRed;
  w.fitColor = kBlue;
  w.labelColor = kBlack;
  w.axisColor = kBlack;
  w.dragTracker = IgnoreDurationTermDrag;
  w.releaseTracker = IgnoreDurationTermDrag;
}

void OpenDurationHistogramWindow(WindowRecord* caller) { OpenFitWindow(caller, FitWindowKind::DurationHistogram); }
void DestroyDurationHistogramWindow(WindowRecord* window) {
  DestroyFitWindow(FitWindowKind::DurationHistogram, window);
}
void RefreshDurationHistogramWindow(WindowRecord* window) {
  RefreshFitWindow(FitWindowKind::DurationHistogram, window);
}
void RedrawDurationHistogramWindowIfPending(FitDocumentState* document) {
  RedrawFitWindowIfPending(FitWindowKind::DurationHistogram, document);
}
bool IsDurationHistogramWindow(const WindowRecord* window) {
  return IsFitWindow(FitWindowKind::DurationHistogram, window);
}

void PaintDurationHistogramWindow(WindowRecord* window, DrawingRecord* paint) {
  PaintHistogram(window, paint, FitWindowKind::DurationHistogram, LayoutDurationHistogramPlot,
                 DrawDurationHistogram);
  *paint = FitDocumentOf(window)->outputDevice.drawingRecord;
}

void LayoutDurationHistogramPlot(FitDocumentState* d, const FitOutputBackEnd* backEnd, const WindowRect* rect) {
  FitHistogramWindowState& w = DurationBlock(d);
  FitDurationHistogramData& a = d->durationHistogram;
  LayoutVertical(w, rect);
  if (!a.constrainToPositive) w.plotBottom = w.plotTop + (w.plotBottom - w.plotTop) / 2;
  LayoutDurationHistogramAxis(d, backEnd, rect);
  if (a.bins == nullptr && d->frameWindow != nullptr) BuildFitDurationHistogram(d->frameWindow);
  LayoutCounts(d, w, a.maximumValue, a.countsPerTick, a.minimumTicks, true, a.barWidth, a.squareRootScale,
               &a.unitsPerCountTick, &a.unitsPerCount);
}

void LayoutDurationHistogramAxis(FitDocumentState* d, const FitOutputBackEnd* backEnd, const WindowRect* rect) {
  FitDurationHistogramData& a = d->durationHistogram;
  a.barWidth = LayoutBars(d, DurationBlock(d), backEnd, rect, std::int64_t{a.decades} * a.binsPerDecade);
  a.decadeWidth = a.binsPerDecade * a.barWidth;
  a.decadesPerBin = a.decadeWidth != 0 ? a.barWidth / a.decadeWidth : 0;
}

void DrawDurationHistogram(FitDocumentState* d, const FitOutputBackEnd* backEnd, const WindowRect* rect) {
  FitHistogramWindowState& w = DurationBlock(d);
  const FitDurationHistogramData& a = d->durationHistogram;
  const double width = rect->right - rect->left;
  const double height = rect->bottom - rect->top;
  w.plotBottom += 1;
  DrawDurationXAxis(d, backEnd, height);
  w.plotBottom -= 1;
  if (Failed(d)) return;
  DrawYAxis(d, backEnd, w, width, a.maximumValue, a.countsPerTick, a.unitsPerCountTick, a.squareRootScale,
            a.showAxes, a.showLabels, !a.constrainToPositive);
  if (Failed(d) || a.bins == nullptr) return;
  DrawDurationHistogramBars(d, backEnd);
  if (Failed(d) || w.fitWindow == nullptr) return;
  DrawDurationHistogramFit(d, backEnd);
}

void DrawDurationHistogramBars(FitDocumentState* d, const FitOutputBackEnd* backEnd) {
  const FitDurationHistogramData& a = d->durationHistogram;
  if (a.maximumValue == 0) return;
  DrawBars(d, backEnd, DurationBlock(d), a.barStyle, a.bins);
}

void DrawDurationHistogramFit(FitDocumentState* d, const FitOutputBackEnd* backEnd) {
  FitHistogramWindowState& w = DurationBlock(d);
  FitDurationHistogramData& a = d->durationHistogram;
  FitOutputDevice* out = &d->outputDevice;
  Stroke(backEnd, d, w.fitColor);
  const std::int32_t n = std::clamp<std::int32_t>(a.componentCount, 0, kFitComponentCapacity);
  if (a.fitDisplay == FitShowSum || a.fitDisplay == FitShowBoth) {
    backEnd->DrawDurationFitCurve(out, &a, w.plotLeft, w.plotTop, w.plotBottom, 0, n);
    if (Failed(d)) return;
  }
  const double handleSize = (w.plotRight - w.plotLeft) / 80;
  const double low = std::pow(10.0, a.firstDecade);
  const double high = std::pow(10.0, a.firstDecade + a.decades);
  std::int32_t h = 0;
  for (std::int32_t c = 0; c < n; ++c) {
    const double tau = a.components[c].timeConstant;
    if (low <= tau && tau <= high) {
      const WindowRect box = DrawDurationFitTerm(d, backEnd, c, w.plotBottom, w.plotTop, w.plotLeft, handleSize);
      a.handles[h++] = FitTermHandleRecord{box.left, box.top, box.right, box.bottom, c};
      if (Failed(d)) break;
    }
    if (a.fitDisplay == FitShowComponents || a.fitDisplay == FitShowBoth) {
      backEnd->DrawDurationFitCurve(out, &a, w.plotLeft, w.plotTop, w.plotBottom, c, c + 1);
      if (Failed(d)) break;
    }
  }
  a.handleCount = h;
  w.handleSize = handleSize;
}

WindowRect DrawDurationFitTerm(FitDocumentState* d, const FitOutputBackEnd* backEnd, std::int32_t component,
                               double plotBottom, double plotTop, double plotLeft, double handleSize) {
  const FitDurationHistogramData& a = d->durationHistogram;
  const FitDurationComponent& c = a.components[component];
  const double x = plotLeft + (std::log(c.timeConstant) / kLn10 - a.firstDecade) * a.decadeWidth;
  const double y = DurationPeakY(a, c, plotBottom, plotTop);
  return Box(backEnd, d, x - handleSize, y - handleSize, x + handleSize, y + handleSize);
}

PictureRecord* RenderDurationHistogramWindowMetafile(FitDocumentState* document) {
  return RenderHistogramMetafile(document, document->durationHistogramWindow, LayoutDurationHistogramPlot,
                                 DrawDurationHistogram, DurationTopLabel);
}

void PrintDurationHistogramWindow(FitDocumentState* document, DrawingRecord* printer) {
  PrintHistogram(document, printer, LayoutDurationHistogramPlot, DrawDurationHistogram);
}

std::int32_t DrawDurationHistogramWindowForExport(FitDocumentState* document, const FitOutputBackEnd* backEnd,
                                                  const WindowRect* rect) {
  return ExportHistogram(document, backEnd, rect, LayoutDurationHistogramPlot, DrawDurationHistogram);
}

// ---------------------------------------------------------------- commands

void DoAmplitudeAutoscale(WindowRecord* frame) {
  Autoscale(frame, AutoscaleFitAmplitudeHistogram, FitWindowAmplitudeHistogram | FitWindowAmplitudeFitParameters);
}
void DoDurationAutoscale(WindowRecord* frame) {
  Autoscale(frame, AutoscaleFitDurationHistogram, FitWindowDurationHistogram | FitWindowDurationFitParameters);
}
void DoAmplitudeAutomaticFit(WindowRecord* frame) { RunAutomaticFit(frame, kAmplitudeFitMethods); }
void DoDurationAutomaticFit(WindowRecord* frame) { RunAutomaticFit(frame, kDurationFitMethods); }

void DispatchAmplitudeHistogramMenu(WindowRecord* frame, int item) {
  switch (item) {
    case 1: DoAmplitudeAutoscale(frame); break;
    case 2: RunAmplitudeHistogramScalingDialog(frame); break;
    case 3: RunAmplitudeHistogramStyleDialog(frame); break;
    case 5: RunAmplitudeFitSettingsDialog(frame); break;
    case 6: OpenAmplitudeFitParametersWindow(frame); break;
    case 7: DoAmplitudeAutomaticFit(frame); break;
    default: break;
  }
}

void DispatchDurationHistogramMenu(WindowRecord* frame, int item) {
  switch (item) {
    case 1: DoDurationAutoscale(frame); break;
    case 2: RunDurationHistogramScalingDialog(frame); break;
    case 3: RunDurationHistogramStyleDialog(frame); break;
    case 4: RunDurationCorrectionDialog(frame); break;
    case 6: RunDurationFitSettingsDialog(frame); break;
    case 7: OpenDurationFitParametersWindow(frame); break;
    case 8: DoDurationAutomaticFit(frame); break;
    default: break;
  }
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
