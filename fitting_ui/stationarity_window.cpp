// The "Stationarity" window: layout, curve, value ticks and the drawers.
#include "fitting_ui/stationarity_window.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "fitting/stationarity.h"
#include "fitting_ui/export_picture.h"
#include "fitting_ui/window_kinds.h"
#include "framework/base/decimal.h"

namespace {

// Plots a curve of probability, amplitude, duration or level against time. Painting, picture,
// printing and export all prepare first and draw second: preparing lays out the time axis,
// allocates one curve value per device unit, computes the curve and picks the value ticks; drawing
// reads the results from the document's stationarity data and window block. When preparing ends
// early there is no curve, and the drawers then show titles and axis lines without ticks.
// Preparing measures text in the output device's drawing record, so a font must be set up before
// it.
constexpr int kLabelLength = 15;
constexpr RgbColor kRed{65535, 0, 0};
constexpr RgbColor kBlack{0, 0, 0};
constexpr RgbColor kWhite{65535, 65535, 65535};

// The one value that ties the window calls below to this window.
constexpr FitWindowKind kKind = FitWindowKind::Stationarity;

const char* ValueTitle(std::uint8_t plotType) {
  switch (plotType) {
    case StationarityOne: return "Probability";
    case StationarityAmplitude: return "Amplitude (A)";
    case StationarityDuration: return "Duration (s)";
    default: return "Level";
  }
}

// Amplitudes are in amperes, and a value such as 2e-12 would read "0.000" with three fixed
// decimals, so they get the exponent form.
void FormatValue(std::uint8_t plotType, double v, char* text, int size) {
  if (plotType == StationarityAmplitude)
    FormatDouble(v, 2, "E", text, size);
  else
    FormatDouble(v, 3, "f", text, size);
}

}  // namespace

void InitStationarityWindowState(StationarityWindowState* w) {
  *w = StationarityWindowState{};
  // Holds until a layout picks 0 or 3 from the step.
  w->xLabelDecimals = 3;
  w->dataColor = kRed;
  w->labelColor = kBlack;
  w->axisColor = kBlack;
  w->backgroundColor = kWhite;
}

void OpenStationarityWindow(WindowRecord* frame) { OpenFitWindow(frame, kKind); }
void DestroyStationarityWindow(WindowRecord* w) { DestroyFitWindow(kKind, w); }
void RefreshStationarityWindow(WindowRecord* w) { RefreshFitWindow(kKind, w); }
void RedrawStationarityWindowIfPending(FitDocumentState* d) { RedrawFitWindowIfPending(kKind, d); }
bool IsStationarityWindow(const WindowRecord* w) { return IsFitWindow(kKind, w); }

// Picks 1, 2 or 5 times a power of ten. With the floored exponent, 0.3 gives 0.2 and 30 gives 20,
// never more than q apart from rounding. With the truncated exponent, a q between 0 and 1 goes up
// to a power of ten instead: 0.03 gives 0.1.
double ChooseStationarityStep(double q, bool floorExponent) {
  // Written as a negated comparison so that NaN is caught along with 0 and negative values; the
  // logarithm needs a positive, finite number.
  if (!(q > 0) || !std::isfinite(q)) return 1.0;
  const double v = std::log10(q);
  const double e = floorExponent ? std::floor(v) : std::trunc(v);
  // Negative for a truncated exponent below 0, and then the factor is 1.
  const double f = v - e;
  const double factor = f < std::log10(2.0) ? 1.0 : f < std::log10(5.0) ? 2.0 : 5.0;
  return std::pow(10.0, e) * factor;
}

void LayoutStationarityPlot(FitDocumentState* d, const WindowRect* rect) {
  StationarityWindowState* w = &d->stationarityWindow;
  StationarityData* s = &d->stationarity;
  const double width = rect->right - rect->left;
  const double height = rect->bottom - rect->top;
  // A rectangle 680 wide and 480 high, starting at 0, gets its plot from 100 to 595 across and
  // from 80 to 400 down.
  w->plotLeft = rect->left + width / 6.8;
  w->plotRight = rect->left + width / 1.1428571428571428;
  w->plotTop = rect->top + height / 6;
  w->plotBottom = rect->top + height / 1.2;
  w->tickLabelOffset = width / 35;
  const double span = s->longestSweep;
  // Aims at about five intervals: a longest sweep of 11 s gives 2.2 and so a step of 2 s.
  s->xStep = ChooseStationarityStep(span / 5, false);
  double n = std::trunc(span / s->xStep);
  // A remainder needs one more interval: 11 s at 2 s per step is 5.5, so 6 intervals cover the
  // sweep.
  if (n * s->xStep != span) n += 1;
  const double plotWidth = w->plotRight - w->plotLeft;
  s->xUnitsPerTick = plotWidth / n;
  w->xLabelDecimals = s->xStep >= 10 ? 0 : 3;
  // The last time label must fit into one interval; if it does not, the
  // intervals are halved once.
  char text[64];
  // The label at the right end, with 6 intervals of 2 s "12.000". A formatting failure leaves an
  // empty text to measure.
  if (FormatDouble(std::trunc(plotWidth / s->xUnitsPerTick) * s->xStep, w->xLabelDecimals, "f", text, sizeof text) <
      0)
    text[0] = '\0';
  const int labelWidth = GetTextWidth(&d->outputDevice.drawingRecord, text, static_cast<int>(std::strlen(text)));
  if (labelWidth >= s->xUnitsPerTick) {
    // Rounded up so the doubled step still covers the sweep: 5 intervals of 2 s become 3 of 4 s.
    // The lower bound of 1 keeps the division below valid.
    n = std::max(1.0, std::ceil(n / 2));
    s->xUnitsPerTick = plotWidth / n;
    s->xStep *= 2;
  }
}

void ChooseStationarityTicks(FitDocumentState* d) {
  StationarityWindowState* w = &d->stationarityWindow;
  StationarityData* s = &d->stationarity;
  const double spread = s->yMaximum - s->yMinimum;
  const double magnitude = std::max(std::fabs(s->yMaximum), std::fabs(s->yMinimum));
  // A spread of more than a tenth of the largest magnitude is divided into about three steps. A
  // flatter curve takes its step from its maximum.
  if (spread != 0 && spread > 0.1 * magnitude)
    s->yStep = ChooseStationarityStep(spread / 3, true);
  else if (s->yMaximum != 0)
    // A flat curve below 0 has no logarithm: its magnitude gives the step.
    s->yStep = ChooseStationarityStep(std::fabs(s->yMaximum), true);
  else
    s->yStep = 1.0;
  // The minimum moves down to a multiple of the step. With step 0.2, 0.25 becomes 0.2; -0.25
  // truncates to -1 and needs one step more, giving -0.4.
  const double k = std::trunc(s->yMinimum / s->yStep);
  // Adding 0 turns a start of -0 into 0, which labels as "0.000".
  s->yMinimum = ((k * s->yStep == s->yMinimum || s->yMinimum >= 0) ? k * s->yStep : (k - 1) * s->yStep) + 0.0;
  // Counted from the lowered minimum, so this must come after it: from 0.2 to 0.95 at step 0.2 is
  // 3.75, hence 4 intervals.
  double n = std::trunc((s->yMaximum - s->yMinimum) / s->yStep);
  if (n * s->yStep != s->yMaximum - s->yMinimum) n += 1;
  // A flat curve lying exactly on a tick has a range of 0 and would otherwise divide by zero.
  n = std::max(n, 1.0);
  s->yUnitsPerTick = std::trunc((w->plotBottom - w->plotTop) / n);
}

void PrepareStationarityPlot(FitDocumentState* d, const WindowRect* rect) {
  StationarityData* s = &d->stationarity;
  // Comes first because the number of curve values follows from the time scale it stores.
  LayoutStationarityPlot(d, rect);
  // Done before the early returns, so a curve made for a previous scale is not drawn on this one.
  FreeStationarityPlot(s);
  const double span = s->longestSweep;
  // The curve leaves out 3 tau at each end, so a shorter sweep has none. The negated form also
  // returns for NaN.
  if (!(6 * s->tau <= span)) return;
  // One value per device unit from 3 tau to the longest sweep less 3 tau. A
  // span shorter than one device unit has no value to draw, and a count
  // beyond the integers is no plot a device shows: no curve either way.
  const double count = std::trunc((span - 6 * s->tau) * s->xUnitsPerTick / s->xStep);
  if (!(count >= 1 && count <= INT32_MAX)) return;
  if (!AllocateStationarityPlot(d->frameWindow, static_cast<std::int32_t>(count))) return;
  ComputeStationarity(d);
  // Last, because the ticks are chosen from the curve's minimum and maximum.
  ChooseStationarityTicks(d);
}

void DrawStationarityXAxis(FitDocumentState* d, const FitOutputBackEnd* b, const WindowRect* rect) {
  const StationarityWindowState* w = &d->stationarityWindow;
  const StationarityData* s = &d->stationarity;
  FitOutputDevice* dev = &d->outputDevice;
  const double height = rect->bottom - rect->top;
  if (s->showLabels) {
    b->SetFitDrawColor(dev, " k", 2, w->labelColor);
    b->DrawFitLabel(dev, w->plotLeft + (w->plotRight - w->plotLeft) / 3, w->plotBottom + height / 7, 0, "Time (s)",
                    kLabelLength);
  }
  if (s->showAxes) {
    b->SetFitDrawColor(dev, " K", 2, w->axisColor);
    b->DrawFitSegment(dev, w->plotLeft, w->plotBottom, w->plotRight, w->plotBottom);
  }
  if (s->curve == nullptr) return;
  double o = 0;
  double t = 0;
  // Marks run up to and including the right edge, as far as the summed position does not exceed
  // it.
  while (o <= w->plotRight - w->plotLeft) {
    if (s->showAxes) {
      b->SetFitDrawColor(dev, " K", 2, w->axisColor);
      b->DrawFitSegment(dev, w->plotLeft + o, w->plotBottom, w->plotLeft + o, w->plotBottom + height / 48);
    }
    if (s->showLabels) {
      char text[64];
      if (FormatDouble(t, w->xLabelDecimals, "f", text, sizeof text) < 0) text[0] = '\0';
      b->SetFitDrawColor(dev, " k", 2, w->labelColor);
      b->DrawFitLabel(dev, w->plotLeft + o, w->plotBottom + height / 15, 0, text, kLabelLength);
    }
    // A step of no device units would never leave the first tick.
    if (!(s->xUnitsPerTick > 0)) break;
    o += s->xUnitsPerTick;
    t += s->xStep;
  }
}

void DrawStationarityYAxis(FitDocumentState* d, const FitOutputBackEnd* b, const WindowRect* rect) {
  const StationarityWindowState* w = &d->stationarityWindow;
  const StationarityData* s = &d->stationarity;
  FitOutputDevice* dev = &d->outputDevice;
  const double height = rect->bottom - rect->top;
  if (s->showLabels) {
    b->SetFitDrawColor(dev, " k", 2, w->labelColor);
    b->DrawFitLabel(dev, w->plotLeft / 2, w->plotTop * 3 / 5, 0, ValueTitle(s->plotType), kLabelLength);
  }
  if (s->showAxes) {
    b->SetFitDrawColor(dev, " K", 2, w->axisColor);
    b->DrawFitSegment(dev, w->plotLeft, w->plotBottom, w->plotLeft, w->plotTop);
  }
  if (s->curve == nullptr) return;
  double o = 0;
  double v = s->yMinimum;
  for (;;) {
    if (s->showAxes) {
      b->SetFitDrawColor(dev, " K", 2, w->axisColor);
      // The tick length comes from the rectangle's height here, while the scatter windows take it
      // from the width.
      b->DrawFitSegment(dev, w->plotLeft, w->plotBottom - o, w->plotLeft - height / 48, w->plotBottom - o);
    }
    if (s->showLabels) {
      char text[64];
      FormatValue(s->plotType, v, text, sizeof text);
      b->SetFitDrawColor(dev, " k", 2, w->labelColor);
      b->DrawFitLabel(dev, w->plotLeft - w->tickLabelOffset, w->plotBottom - o, 2, text, kLabelLength);
    }
    // A plot lower than its number of intervals has steps of 0 units: one tick.
    if (!(s->yUnitsPerTick > 0)) break;
    o += s->yUnitsPerTick;
    // Tested after the step, so the tick at the minimum is always drawn and one exactly at the top
    // still is.
    if (w->plotBottom - o < w->plotTop) break;
    v += s->yStep;
  }
}

void DrawStationaritySeries(FitDocumentState* d, const FitOutputBackEnd* b) {
  const StationarityWindowState* w = &d->stationarityWindow;
  const StationarityData* s = &d->stationarity;
  if (s->curve == nullptr || s->curvePointCount < 1) return;
  FitOutputDevice* dev = &d->outputDevice;
  b->SetFitDrawColor(dev, " K", 2, w->dataColor);
  // The first value belongs to 3 tau: with tau 1 s and 82.5 units per 2 s the curve starts 123.75
  // units right of the axis.
  const double x0 = w->plotLeft + 3 * s->tau * s->xUnitsPerTick / s->xStep;
  // With step 0.2 at 80 units, a value 0.4 above the minimum lies 160 units above the axis.
  auto y = [&](double c) { return w->plotBottom - (c - s->yMinimum) * s->yUnitsPerTick / s->yStep; };
  b->MoveFitPenTo(dev, x0, y(s->curve[0]));
  // Neighbouring values are one device unit apart, matching the count chosen in
  // PrepareStationarityPlot. Move, lines and stroke form one path, so no other drawing belongs
  // between them.
  for (std::int32_t i = 1; i < s->curvePointCount; ++i) b->DrawFitLineTo(dev, x0 + i, y(s->curve[i]));
  b->StrokeFitPath(dev);
}

void DrawStationarity(FitDocumentState* d, const FitOutputBackEnd* b, const WindowRect* rect) {
  DrawStationarityXAxis(d, b, rect);
  DrawStationarityYAxis(d, b, rect);
  DrawStationaritySeries(d, b);
}

void PaintStationarityWindow(WindowRecord* window, DrawingRecord* paint) {
  FitDocumentState* d = FitDocumentOf(window);
  const FitPaintMetrics m = BeginFitWindowPaint(d, window, paint, kKind);
  DrawingRecord* dr = &d->outputDevice.drawingRecord;
  SetPenWidth(dr, PenPointsToDevice(d->penSize, GetPixelsPerInch(dr)));
  SetClipRect(dr, m.client.left, m.client.top, m.client.right, m.client.bottom);
  // Recomputes the curve at each paint, since its number of values depends on the client width.
  PrepareStationarityPlot(d, &m.client);
  DrawStationarity(d, &d->gdiBackEnd, &m.client);
  ResetClipRect(dr);
  EndFitWindowPaint(d);
}

PictureRecord* RenderStationarityWindowMetafile(FitDocumentState* d) {
  StationarityWindowState* w = &d->stationarityWindow;
  const StationarityData* s = &d->stationarity;
  const WindowRect& r = d->exportRect;
  d->outputDevice.status = 0;
  // Runs before the picture begins, and sets the label offset afresh before the text width is
  // added to it.
  PrepareStationarityPlot(d, &r);
  if (w->window != nullptr) {
    // A picture measures no text: the window's own context measures the
    // widest value label, and the labels move that far from the axis.
    char probe[64];
    // The plot height expressed in values: 320 units at 80 per step of 0.2 make 0.8, formatted
    // with an exponent whatever the plot type.
    if (FormatDouble((w->plotBottom - w->plotTop) / s->yUnitsPerTick * s->yStep, 2, "E", probe, sizeof probe) < 0)
      probe[0] = '\0';
    w->tickLabelOffset += ExportTextWidth(d, w->window, probe);
  }
  const FitPictureSetup setup{FitPicturePen::BeforeFont, FitExportPenWidth(d), true};
  PictureRecord* picture = BeginFitExportPicture(d, setup);
  if (picture == nullptr) return nullptr;
  DrawStationarity(d, &d->gdiBackEnd, &r);
  return EndFitExportPicture(d, setup, picture);
}

void PrintStationarityWindow(FitDocumentState* d, DrawingRecord* printer) {
  DrawingRecord* dr = &d->outputDevice.drawingRecord;
  *dr = *printer;
  SetUpDrawingRecord(dr);
  SetPenWidth(dr, FitExportPenWidth(d));
  SetFontSize(dr, d->exportFontSize);
  d->outputDevice.status = 0;
  const WindowRect& r = d->exportRect;
  // Must follow the font size, because the layout measures a time label in this record to decide
  // whether to halve the intervals.
  PrepareStationarityPlot(d, &r);
  SetClipRect(dr, r.left, r.top, r.right, r.bottom);
  DrawStationarity(d, &d->gdiBackEnd, &r);
  ResetClipRect(dr);
  RestoreDrawingRecord(dr);
}

// Prepares the plot for the caller's rectangle, while time labels are still measured in the
// document's drawing record and not through the back end.
std::int32_t DrawStationarityWindowForExport(FitDocumentState* d, const FitOutputBackEnd* b, const WindowRect* rect) {
  d->outputDevice.status = 0;
  PrepareStationarityPlot(d, rect);
  DrawStationarity(d, b, rect);
  return d->outputDevice.status;
}

void InitStationarityWindowUnit() {
  static bool done = false;
  if (done) return;
  // Marked before the calls, so a nested call returns at once.
  done = true;
  InitStationarityUnit();
  InitFitAnalysisWindowsUnit();
}
