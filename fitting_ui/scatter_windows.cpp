// The three scatter windows as one implementation: a row per window names
// its block, its settings, its layout scales, its axes and its points; the
// window machinery of window_kinds does opening, closing and refreshing.
#include "fitting_ui/scatter_windows.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "fitting/scatter.h"
#include "fitting_ui/export_picture.h"
#include "fitting_ui/window_kinds.h"
#include "framework/base/decimal.h"

namespace {

// Draws levels as markers on linear, logarithmic and amplitude axes for three plot windows.
// Painting, picture, printing and export share one path: a ScatterKind supplies a layout function
// that turns a rectangle into plot edges and device scales, and a draw function that reads them,
// so layout has to run before draw. The scales are stored in the document's settings and the edges
// in the window's state block. The output device's status, also in the document, decides between
// the stages of a drawing whether the next one still runs.
constexpr double kPicoampere = 1e-12;
// Goes to the back end with each label as its length argument. The longest fixed title here,
// "Sweep Relevant Value", has 20 characters.
constexpr int kLabelLength = 31;
// Channels run from 0 to 65535, not to 255.
constexpr RgbColor kRed{65535, 0, 0};
constexpr RgbColor kBlack{0, 0, 0};
constexpr RgbColor kWhite{65535, 65535, 65535};

// The most ticks one axis draws. A count far beyond the device units of the
// axis only piles marks on one another, and a count that a preferences file
// brings could keep a drawing busy for minutes; the slack keeps every
// sensible count on a small plot whole.
std::int64_t TickLimit(double axisUnits, std::int64_t ticks) {
  // An axis of 400.7 units has room for 464 ticks. A length that is infinite, NaN, zero or
  // negative gets the slack of 64 alone.
  const double room = std::isfinite(axisUnits) && axisUnits > 0 ? std::floor(axisUnits) + 64 : 64;
  // The room is cut to 1e9 before the cast, because converting a double beyond the integer range
  // is undefined. A count of 11 on a 400 unit axis stays 11, one of 1000000 becomes 464; zero or a
  // negative count passes through and the callers' loops then draw nothing.
  return std::min<std::int64_t>(ticks, static_cast<std::int64_t>(std::min(room, 1e9)));
}

// What every drawer of one window draws with.
struct Pen {
  // Borrowed pointers, filled by position as {b, dev, w}. A Pen is built for one drawer call and
  // owns nothing.
  const FitOutputBackEnd* b;
  FitOutputDevice* dev;
  const ScatterWindowState* w;

  // Labels and markers choose their colour with " k", lines with " K". Keep that pairing when a
  // drawer is added.
  void Labels() const { b->SetFitDrawColor(dev, " k", 2, w->labelColor); }
  void Axes() const { b->SetFitDrawColor(dev, " K", 2, w->axisColor); }
  // Alignment is 0 for titles and x axis labels and 2 for the labels to the left of a y axis.
  void Label(double x, double y, int alignment, const char* text) const {
    b->DrawFitLabel(dev, x, y, alignment, text, kLabelLength);
  }
  void Line(double x1, double y1, double x2, double y2) const { b->DrawFitSegment(dev, x1, y1, x2, y2); }
};

// An unknown stored value falls to the level tag, the same fallback DrawAmplitudeScatterPoints
// uses for the value it plots, so title and points agree.
const char* XValueTitle(std::uint8_t xValue) {
  switch (xValue) {
    case ScatterSweepRelevant: return "Sweep Relevant Value";
    case ScatterSweepTag: return "Sweep Tag Value";
    default: return "Level Tag Value";
  }
}

// ---------------------------------------------------------------- axes

// A linear x axis of tickCount intervals: tickCount + 1 ticks and labels in
// exponent form with two decimals.
void DrawLinearXAxis(const Pen& p, double height, const char* title, double minimum, std::int32_t tickCount,
                     double valuePerTick, double unitsPerTick, bool axes, bool labels) {
  const ScatterWindowState* w = p.w;
  if (labels) {
    p.Labels();
    // The title is placed a third of the way along the axis and a seventh of the rectangle's
    // height below it, further down than the tick labels at a fifteenth.
    p.Label(w->plotLeft + (w->plotRight - w->plotLeft) / 3, w->plotBottom + height / 7, 0, title);
  }
  if (axes) {
    p.Axes();
    p.Line(w->plotLeft, w->plotBottom, w->plotRight, w->plotBottom);
  }
  // Widened to 64 bits before the 1 is added, so that the largest 32 bit count cannot overflow.
  const std::int64_t n = TickLimit(w->plotRight - w->plotLeft, std::int64_t{tickCount} + 1);
  double o = 0;
  double v = minimum;
  for (std::int64_t i = 0; i < n; ++i) {
    // Tick marks and labels alternate within this loop, so each sets its own colour first.
    if (axes) {
      p.Axes();
      p.Line(w->plotLeft + o, w->plotBottom, w->plotLeft + o, w->plotBottom + height / 48);
    }
    if (labels) {
      char text[64];
      FormatDouble(v, 2, "E", text, sizeof text);
      p.Labels();
      p.Label(w->plotLeft + o, w->plotBottom + height / 15, 0, text);
    }
    // Position and value advance together and must stay in step. From minimum 0 with 80 units and
    // 0.5 per tick, the third tick stands 160 units from the left and reads 1.0.
    o += unitsPerTick;
    v += valuePerTick;
  }
}

// A linear amplitude axis of `ticks` ticks from minimum (A), labelled in pA
// with one decimal.
void DrawAmplitudeAxis(const Pen& p, double width, double minimum, std::int64_t ticks, double perTick,
                       double unitsPerPicoampere, bool axes, bool labels) {
  const ScatterWindowState* w = p.w;
  if (labels) {
    p.Labels();
    p.Label(w->plotLeft / 2, w->plotTop * 3 / 5, 0, "Amplitude (pA)");
  }
  if (axes) {
    p.Axes();
    p.Line(w->plotLeft, w->plotTop, w->plotLeft, w->plotBottom);
  }
  const std::int64_t n = TickLimit(w->plotBottom - w->plotTop, ticks);
  double o = 0;
  // The minimum comes in amperes while perTick is already in pA, so only the minimum is converted:
  // -5e-12 becomes -5.
  double v = minimum / kPicoampere;
  for (std::int64_t i = 0; i < n; ++i) {
    if (axes) {
      p.Axes();
      // Device y grows downwards, so higher values subtract from plotBottom. The mark points left,
      // out of the plot.
      p.Line(w->plotLeft, w->plotBottom - o, w->plotLeft - width / 48, w->plotBottom - o);
    }
    if (labels) {
      char text[64];
      FormatDouble(v, 1, "f", text, sizeof text);
      p.Labels();
      p.Label(w->plotLeft - w->tickLabelOffset, w->plotBottom - o, 2, text);
    }
    // The scale is per pA, not per tick: 20 units per pA and 2 pA per tick put the marks 40 units
    // apart.
    o += unitsPerPicoampere * perTick;
    v += perTick;
  }
}

// A logarithmic duration axis: decades + 1 major ticks labelled with their
// exponent, minor ticks at the logarithms of 2 .. ticksPerDecade + 1 scaled
// to the decade. extent: the rectangle's width for the y axis, its height
// for the x axis.
void DrawLogAxis(const Pen& p, bool vertical, double extent, std::int32_t minimumExponent, std::int32_t decades,
                 std::int32_t ticksPerDecade, double unitsPerDecade, bool axes, bool labels) {
  const ScatterWindowState* w = p.w;
  // Both orientations share the title; values on this axis are exponents of ten in seconds.
  const char* title = "log Duration (s)";
  if (labels) {
    p.Labels();
    if (vertical)
      p.Label(w->plotLeft / 2, w->plotTop * 3 / 5, 0, title);
    else
      p.Label(w->plotLeft + (w->plotRight - w->plotLeft) / 3, w->plotBottom + extent / 7, 0, title);
  }
  if (axes) {
    p.Axes();
    if (vertical)
      p.Line(w->plotLeft, w->plotTop, w->plotLeft, w->plotBottom);
    else
      p.Line(w->plotLeft, w->plotBottom, w->plotRight, w->plotBottom);
  }
  // The tick limit needs the length along the axis, whereas extent is measured across it and sizes
  // marks and label distances.
  const double length = vertical ? w->plotBottom - w->plotTop : w->plotRight - w->plotLeft;
  const std::int64_t n = TickLimit(length, std::int64_t{decades} + 1);
  // The limit applies within one decade here. The positions below still use the full
  // ticksPerDecade, so a shortened row of minor ticks keeps its places and just ends early.
  const std::int64_t minors = TickLimit(unitsPerDecade, ticksPerDecade);
  // With 9 ticks per decade this is ln 10, so the minor ticks fall at the logarithms of 2 to 10
  // and the last one meets the next major tick.
  const double lnTicks = std::log(static_cast<double>(ticksPerDecade) + 1);
  for (std::int64_t i = 0; i < n; ++i) {
    // Multiplied out from the index instead of summed, so rounding does not build up from decade
    // to decade.
    const double o = static_cast<double>(i) * unitsPerDecade;
    if (axes) {
      p.Axes();
      if (vertical)
        p.Line(w->plotLeft, w->plotBottom - o, w->plotLeft - extent / 48, w->plotBottom - o);
      else
        p.Line(w->plotLeft + o, w->plotBottom, w->plotLeft + o, w->plotBottom + extent / 48);
      for (std::int64_t j = 2; j <= minors + 1; ++j) {
        // With 9 ticks and 100 units per decade, j = 2 lies 30.1 units past the major tick and j =
        // 5 lies 69.9. A single tick per decade is put onto the major tick itself.
        const double m = ticksPerDecade == 1 ? 0.0 : std::log(static_cast<double>(j)) / lnTicks * unitsPerDecade;
        if (vertical) {
          const double y = w->plotBottom - o - m;
          // The offsets grow with j, so the first tick beyond the plot edge ends the decade. This
          // trims the minor ticks that follow the last major one.
          if (y < w->plotTop) break;
          p.Line(w->plotLeft, y, w->plotLeft - extent / 75, y);
        } else {
          const double x = w->plotLeft + o + m;
          // The same cut at the right edge as at the top of the vertical axis.
          if (x > w->plotRight) break;
          p.Line(x, w->plotBottom, x, w->plotBottom + extent / 75);
        }
      }
    }
    if (labels) {
      char text[24];
      // to_chars writes no terminator, so one byte is held back for it. The exponent is widened
      // before i is added; a 64 bit integer needs at most 20 characters and fits.
      const auto end = std::to_chars(text, text + sizeof text - 1, std::int64_t{minimumExponent} + i).ptr;
      *end = '\0';
      p.Labels();
      if (vertical)
        p.Label(w->plotLeft - w->tickLabelOffset, w->plotBottom - o, 2, text);
      else
        p.Label(w->plotLeft + o, w->plotBottom + extent / 15, 0, text);
    }
  }
}

// ---------------------------------------------------------------- points

bool Inside(const ScatterWindowState* w, double x, double y) {
  // Points on an edge count as inside. A NaN coordinate fails the comparisons and is therefore
  // left out.
  return w->plotLeft <= x && x <= w->plotRight && w->plotTop <= y && y <= w->plotBottom;
}

// The order is left, right, top, bottom, as the aggregate is filled by position.
FitScatterPlotArea AreaOf(const ScatterWindowState* w) {
  return {w->plotLeft, w->plotRight, w->plotTop, w->plotBottom};
}

// Draws the marker of every selected level the locator gives a point.
template <typename Locate>
void DrawPoints(const Pen& p, const LevelTable* levels, double symbolSize, Locate locate) {
  // Set once before the loop, since nothing but markers is drawn after it.
  p.b->SetFitDrawColor(p.dev, " k", 2, p.w->dataColor);
  for (std::int32_t i = 0; i < levels->count; ++i) {
    const LevelRecord* level = GetLevelRecord(levels, i);
    // A level with any flag set is not plotted, nor is an index without a record.
    if (level == nullptr || level->levelFlags != 0) continue;
    double x = 0;
    double y = 0;
    // The locator may refuse a level by returning false. Otherwise it may give a point outside the
    // plot, which Inside drops, so locators need not clip.
    if (!locate(level, &x, &y) || !Inside(p.w, x, y)) continue;
    // The marker call takes y before x, unlike the label and segment calls.
    p.b->DrawFitMarker(p.dev, y, x, symbolSize);
  }
}

// ---------------------------------------------------------------- layout

// The plot area in the rectangle and the marker side in device units: an
// even whole number, so that the square centres on its point.
double LayoutArea(FitDocumentState* d, ScatterWindowState* w, const WindowRect* rect, bool useDeviceResolution,
                  double symbolSize) {
  // Painting and file export use the resolution of the output device's drawing record; pictures
  // and printing use the export resolution.
  const double r = useDeviceResolution ? GetPixelsPerInch(&d->outputDevice.drawingRecord) : d->exportResolution;
  // The size is in centimetres and the resolution per inch. At 300 per inch, 0.2 cm gives 23.6,
  // cut to 23 and then lowered to 22.
  double side = std::trunc(symbolSize * r / 2.54);
  if (std::fmod(side, 2.0) != 0) side -= 1;
  const FitPlotArea a = FitPlotAreaOf(*rect);
  w->plotLeft = a.plotLeft;
  w->plotRight = a.plotRight;
  w->plotTop = a.plotTop;
  w->plotBottom = a.plotBottom;
  // Assigned afresh by each layout. RenderMetafile adds a text width to this offset afterwards,
  // and that addition would pile up from picture to picture if layout did not reset it.
  w->tickLabelOffset = a.tickLabelOffset;
  return side;
}

// ---------------------------------------------------------------- the three windows

struct ScatterKind {
  // Selects the entry of the window machinery that Paint begins with.
  FitWindowKind kind;
  // Finds the state block inside the given document, so the table holds no pointer to a particular
  // document.
  ScatterWindowState* (*block)(FitDocumentState* d);
  // Has to run before draw for the same rectangle, since it stores the edges and scales that draw
  // reads.
  void (*layout)(FitDocumentState* d, const WindowRect* rect, bool useDeviceResolution);
  // Leaves clipping, pen width and font to the caller, because screen, printer, picture and export
  // each set them up differently.
  void (*draw)(FitDocumentState* d, const FitOutputBackEnd* backEnd, const WindowRect* rect);
  // The widest y label, which the picture's label offset makes room for.
  void (*probe)(const FitDocumentState* d, char* text, int size);
};

// The three accessors return addresses inside the document, valid as long as the document is.
ScatterWindowState* AmplitudeBlock(FitDocumentState* d) { return &d->amplitudeScatterWindow; }
ScatterWindowState* DurationBlock(FitDocumentState* d) { return &d->durationScatterWindow; }
ScatterWindowState* AmplitudeDurationBlock(FitDocumentState* d) { return &d->amplitudeDurationWindow; }

// The label of the highest whole tick of an amplitude axis.
void AmplitudeProbe(const ScatterWindowState* w, double unitsPerPicoampere, double perTick, char* text, int size) {
  // Whole tick steps that fit the plot height: 400 units at 20 units per pA and 2 pA per tick give
  // 10, which is formatted as "20.0". Layout must have stored the scale first.
  const double ticks = std::trunc((w->plotBottom - w->plotTop) / (unitsPerPicoampere * perTick));
  FormatDouble(ticks * perTick, 1, "f", text, size);
}
void AmplitudeScatterProbe(const FitDocumentState* d, char* text, int size) {
  AmplitudeProbe(&d->amplitudeScatterWindow, d->amplitudeScatter.yUnitsPerPicoampere, d->amplitudeScatter.yPerTick,
                 text, size);
}
void DurationScatterProbe(const FitDocumentState* d, char* text, int size) {
  // The exponent at the upper end of the axis, summed in 64 bits. One byte of the buffer is kept
  // for the terminator.
  const auto end = std::to_chars(text, text + size - 1,
                                 std::int64_t{d->durationScatter.yMinimumExponent} + d->durationScatter.yDecades)
                       .ptr;
  *end = '\0';
}
void AmplitudeDurationProbe(const FitDocumentState* d, char* text, int size) {
  AmplitudeProbe(&d->amplitudeDurationWindow, d->scatterPlot.yUnitsPerPicoampere, d->scatterPlot.yPerTick, text,
                 size);
}

// Binds layout and draw to the exported functions, so a direct call to one of them and a shared
// routine run the same code.
const ScatterKind kAmplitude{FitWindowKind::AmplitudeScatter, AmplitudeBlock, LayoutAmplitudeScatterPlot,
                             DrawAmplitudeScatter, AmplitudeScatterProbe};
const ScatterKind kDuration{FitWindowKind::DurationScatter, DurationBlock, LayoutDurationScatterPlot,
                            DrawDurationScatter, DurationScatterProbe};
const ScatterKind kAmplitudeDuration{FitWindowKind::AmplitudeDuration, AmplitudeDurationBlock,
                                     LayoutAmplitudeDurationPlot, DrawAmplitudeDuration, AmplitudeDurationProbe};

// Layout is repeated at each paint, because printing or a picture may have left scales for another
// rectangle in the document.
void Paint(const ScatterKind& k, WindowRecord* window, DrawingRecord* paint) {
  FitDocumentState* d = FitDocumentOf(window);
  const FitPaintMetrics m = BeginFitWindowPaint(d, window, paint, k.kind);
  DrawingRecord* dr = &d->outputDevice.drawingRecord;
  // The pen size is given in points, so it is converted at the resolution of the record that is
  // being painted.
  SetPenWidth(dr, PenPointsToDevice(d->penSize, GetPixelsPerInch(dr)));
  k.layout(d, &m.client, true);
  // Clipping covers the drawing alone and is lifted before the paint ends, so it does not stay on
  // the record.
  SetClipRect(dr, m.client.left, m.client.top, m.client.right, m.client.bottom);
  k.draw(d, &d->gdiBackEnd, &m.client);
  ResetClipRect(dr);
  EndFitWindowPaint(d);
}

// Returns null when the picture cannot be begun; otherwise the result of ending it.
PictureRecord* RenderMetafile(const ScatterKind& k, FitDocumentState* d) {
  ScatterWindowState* w = k.block(d);
  const WindowRect& r = d->exportRect;
  // A status left from an earlier output would make DrawInOrder stop after the x axis.
  d->outputDevice.status = 0;
  // The picture is recorded at the export resolution; the output device's
  // drawing record is not the picture's until it begins.
  k.layout(d, &r, false);
  // Without an open window there is no context to measure with, and the offset stays as layout set
  // it.
  if (w->window != nullptr) {
    // A picture measures no text: the window's own context measures the
    // widest y label, and the labels move that far from the axis.
    char probe[64];
    k.probe(d, probe, sizeof probe);
    // Must follow layout, which both resets this offset and stores the scale the probe computes
    // its label from.
    w->tickLabelOffset += ExportTextWidth(d, w->window, probe);
  }
  // The same setup goes to the begin and the end call, so keep it unchanged in between.
  const FitPictureSetup setup{FitPicturePen::BeforeFont, FitExportPenWidth(d), true};
  PictureRecord* picture = BeginFitExportPicture(d, setup);
  if (picture == nullptr) return nullptr;
  k.draw(d, &d->gdiBackEnd, &r);
  return EndFitExportPicture(d, setup, picture);
}

void Print(const ScatterKind& k, FitDocumentState* d, DrawingRecord* printer) {
  // The document's own record becomes a copy of the printer's for the length of the print, because
  // the drawers output through the document's device.
  DrawingRecord* dr = &d->outputDevice.drawingRecord;
  *dr = *printer;
  SetUpDrawingRecord(dr);
  // Pen and font are set after the record has been set up, and the restore at the end closes the
  // pair.
  SetPenWidth(dr, FitExportPenWidth(d));
  SetFontSize(dr, d->exportFontSize);
  d->outputDevice.status = 0;
  const WindowRect& r = d->exportRect;
  // Takes the export resolution for the marker size, although the record now describes the
  // printer.
  k.layout(d, &r, false);
  SetClipRect(dr, r.left, r.top, r.right, r.bottom);
  k.draw(d, &d->gdiBackEnd, &r);
  ResetClipRect(dr);
  RestoreDrawingRecord(dr);
}

// Draws through the caller's back end and sets no pen, font or clipping. The result is the device
// status, 0 unless something in the drawing reported otherwise.
std::int32_t DrawForExport(const ScatterKind& k, FitDocumentState* d, const FitOutputBackEnd* backEnd,
                           const WindowRect* rect) {
  d->outputDevice.status = 0;
  k.layout(d, rect, true);
  k.draw(d, backEnd, rect);
  return d->outputDevice.status;
}

void InitBlock(ScatterWindowState* w) {
  *w = ScatterWindowState{};
  // The colours are set after the block is reset to its defaults, which would otherwise wipe them.
  w->dataColor = kRed;
  w->labelColor = kBlack;
  w->axisColor = kBlack;
  w->backgroundColor = kWhite;
}

// The x axis, then the y axis and the points only while the output has not failed.
template <typename X, typename Y, typename Points>
void DrawInOrder(FitDocumentState* d, X x, Y y, Points points) {
  // The status is looked at between stages, not inside them: an x axis that fails halfway still
  // runs through its loop, and then the y axis and the points are skipped.
  x();
  if (d->outputDevice.status != 0) return;
  y();
  if (d->outputDevice.status != 0) return;
  points();
}

// The three exported unit initialisers all lead here, so whichever comes first does the work for
// all of them.
void InitWindowUnit() {
  static bool done = false;
  if (done) return;
  // Set before the calls below, so that a nested call returns at once instead of starting over.
  done = true;
  InitAmplitudeScatterUnit();
  InitDurationScatterUnit();
  InitScatterPlotUnit();
  InitFitAnalysisWindowsUnit();
}

}  // namespace

// ================================================================ Amplitude Scatter Plot

void InitAmplitudeScatterWindowState(ScatterWindowState* block) { InitBlock(block); }
// The window functions of each plot differ in nothing but the kind they pass on; changes to window
// behaviour belong in the shared machinery.
void OpenAmplitudeScatterWindow(WindowRecord* frame) { OpenFitWindow(frame, FitWindowKind::AmplitudeScatter); }
void DestroyAmplitudeScatterWindow(WindowRecord* w) { DestroyFitWindow(FitWindowKind::AmplitudeScatter, w); }
void RefreshAmplitudeScatterWindow(WindowRecord* w) { RefreshFitWindow(FitWindowKind::AmplitudeScatter, w); }
void PaintAmplitudeScatterWindow(WindowRecord* w, DrawingRecord* paint) { Paint(kAmplitude, w, paint); }
void RedrawAmplitudeScatterWindowIfPending(FitDocumentState* d) {
  RedrawFitWindowIfPending(FitWindowKind::AmplitudeScatter, d);
}
bool IsAmplitudeScatterWindow(const WindowRecord* w) { return IsFitWindow(FitWindowKind::AmplitudeScatter, w); }

// Writes its results into the document, so one set of scales exists per document and the latest
// layout replaces the one before.
void LayoutAmplitudeScatterPlot(FitDocumentState* d, const WindowRect* rect, bool useDeviceResolution) {
  AmplitudeScatterSettings& s = d->amplitudeScatter;
  ScatterWindowState* w = &d->amplitudeScatterWindow;
  s.symbolDeviceSize = LayoutArea(d, w, rect, useDeviceResolution, s.symbolSize);
  // Cut to whole units: 403 units over 5 intervals give 80, and the 3 units left over stay blank
  // at the right end.
  s.xUnitsPerTick = std::trunc((w->plotRight - w->plotLeft) / s.xTickCount);
  // The denominator is the whole range in pA. With 10 ticks of 2 pA, a height of 410 gives 20.5,
  // cut to 20 units per pA.
  s.yUnitsPerPicoampere = std::trunc((w->plotBottom - w->plotTop) / (s.yTickCount * s.yPerTick));
}

// The x axis gets the rectangle's height and the y axis its width, because each sizes its marks
// and label distances across its own direction.
void DrawAmplitudeScatter(FitDocumentState* d, const FitOutputBackEnd* b, const WindowRect* rect) {
  const AmplitudeScatterSettings* s = &d->amplitudeScatter;
  const ScatterWindowState* w = &d->amplitudeScatterWindow;
  FitOutputDevice* dev = &d->outputDevice;
  DrawInOrder(
      d, [&] { DrawAmplitudeScatterXAxis(s, w, b, dev, rect->bottom - rect->top); },
      [&] { DrawAmplitudeScatterYAxis(s, w, b, dev, rect->right - rect->left); },
      [&] { DrawAmplitudeScatterPoints(s, w, &d->sweeps, &d->levels, b, dev); });
}

void DrawAmplitudeScatterXAxis(const AmplitudeScatterSettings* s, const ScatterWindowState* w,
                               const FitOutputBackEnd* b, FitOutputDevice* dev, double height) {
  // The show flags are stored as numbers, and any value but 0 turns the part on.
  DrawLinearXAxis({b, dev, w}, height, XValueTitle(s->xValue), s->xMinimum, s->xTickCount, s->xValuePerTick,
                  s->xUnitsPerTick, s->showAxes != 0, s->showLabels != 0);
}

// The end of this scale has no tick: yTickCount ticks from the minimum.
void DrawAmplitudeScatterYAxis(const AmplitudeScatterSettings* s, const ScatterWindowState* w,
                               const FitOutputBackEnd* b, FitOutputDevice* dev, double width) {
  // With 10 ticks of 2 pA from 0 the labels run from 0.0 to 18.0, while the scale still covers 20
  // pA.
  DrawAmplitudeAxis({b, dev, w}, width, s->yMinimum, s->yTickCount, s->yPerTick, s->yUnitsPerPicoampere,
                    s->showAxes != 0, s->showLabels != 0);
}

// Levels of duration 0 have a point here too.
void DrawAmplitudeScatterPoints(const AmplitudeScatterSettings* s, const ScatterWindowState* w,
                                const FitSweepTable* sweeps, const LevelTable* levels, const FitOutputBackEnd* b,
                                FitOutputDevice* dev) {
  DrawPoints({b, dev, w}, levels, s->symbolDeviceSize, [&](const LevelRecord* level, double* x, double* y) {
    // Starts as the level's own tag, which stands unless one of the two sweep quantities is
    // chosen.
    double value = level->tagValue;
    if (s->xValue == ScatterSweepRelevant || s->xValue == ScatterSweepTag) {
      // Levels number their sweeps from 1, the table lookup counts from 0. A level whose sweep has
      // no record gets no point.
      const FitSweepRecord* sweep = GetFitSweepRecord(sweeps, level->sweep - 1);
      if (sweep == nullptr) return false;
      value = s->xValue == ScatterSweepRelevant ? sweep->relevantValue : sweep->tagValue;
    }
    *x = w->plotLeft + (value - s->xMinimum) * s->xUnitsPerTick / s->xValuePerTick;
    *y = w->plotBottom - (level->amplitude - s->yMinimum) / kPicoampere * s->yUnitsPerPicoampere;
    // A point outside the plot is reported as found too; DrawPoints sorts it out. For x, value 3
    // with minimum 1, 80 units and 0.5 per tick lies 320 units from the left edge.
    return true;
  });
}

PictureRecord* RenderAmplitudeScatterWindowMetafile(FitDocumentState* d) { return RenderMetafile(kAmplitude, d); }
void PrintAmplitudeScatterWindow(FitDocumentState* d, DrawingRecord* printer) { Print(kAmplitude, d, printer); }
// Unlike the picture and the print, the rectangle comes from the caller and not from the
// document's export rectangle.
std::int32_t DrawAmplitudeScatterWindowForExport(FitDocumentState* d, const FitOutputBackEnd* b,
                                                 const WindowRect* rect) {
  return DrawForExport(kAmplitude, d, b, rect);
}
void InitAmplitudeScatterWindowUnit() { InitWindowUnit(); }

// ================================================================ Duration Scatter Plot

void InitDurationScatterWindowState(ScatterWindowState* block) { InitBlock(block); }
void OpenDurationScatterWindow(WindowRecord* frame) { OpenFitWindow(frame, FitWindowKind::DurationScatter); }
void DestroyDurationScatterWindow(WindowRecord* w) { DestroyFitWindow(FitWindowKind::DurationScatter, w); }
void RefreshDurationScatterWindow(WindowRecord* w) { RefreshFitWindow(FitWindowKind::DurationScatter, w); }
void PaintDurationScatterWindow(WindowRecord* w, DrawingRecord* paint) { Paint(kDuration, w, paint); }
void RedrawDurationScatterWindowIfPending(FitDocumentState* d) {
  RedrawFitWindowIfPending(FitWindowKind::DurationScatter, d);
}
bool IsDurationScatterWindow(const WindowRecord* w) { return IsFitWindow(FitWindowKind::DurationScatter, w); }

// Keeps its scales in settings of its own, so laying out this plot leaves those of the other two
// windows alone.
void LayoutDurationScatterPlot(FitDocumentState* d, const WindowRect* rect, bool useDeviceResolution) {
  DurationScatterSettings& s = d->durationScatter;
  ScatterWindowState* w = &d->durationScatterWindow;
  s.symbolDeviceSize = LayoutArea(d, w, rect, useDeviceResolution, s.symbolSize);
  // Whole units per decade: a height of 410 over 8 decades gives 51, and 2 units remain above the
  // highest major tick.
  s.yUnitsPerDecade = std::trunc((w->plotBottom - w->plotTop) / s.yDecades);
  s.xUnitsPerTick = std::trunc((w->plotRight - w->plotLeft) / s.xTickCount);
}

void DrawDurationScatter(FitDocumentState* d, const FitOutputBackEnd* b, const WindowRect* rect) {
  const DurationScatterSettings* s = &d->durationScatter;
  const ScatterWindowState* w = &d->durationScatterWindow;
  FitOutputDevice* dev = &d->outputDevice;
  // The lambdas capture by reference, which is sound because DrawInOrder runs them before it
  // returns.
  DrawInOrder(
      d, [&] { DrawDurationScatterXAxis(s, w, b, dev, rect->bottom - rect->top); },
      [&] { DrawDurationScatterYAxis(s, w, b, dev, rect->right - rect->left); },
      [&] { DrawDurationScatterPoints(s, w, &d->sweeps, &d->levels, b, dev); });
}

void DrawDurationScatterXAxis(const DurationScatterSettings* s, const ScatterWindowState* w,
                              const FitOutputBackEnd* b, FitOutputDevice* dev, double height) {
  // Shares the linear axis with the amplitude scatter plot, but reads this window's own range and
  // flags.
  DrawLinearXAxis({b, dev, w}, height, XValueTitle(s->xValue), s->xMinimum, s->xTickCount, s->xValuePerTick,
                  s->xUnitsPerTick, s->showAxes != 0, s->showLabels != 0);
}

void DrawDurationScatterYAxis(const DurationScatterSettings* s, const ScatterWindowState* w,
                              const FitOutputBackEnd* b, FitOutputDevice* dev, double width) {
  // The true selects the vertical form, for which the extent has to be the rectangle's width.
  DrawLogAxis({b, dev, w}, true, width, s->yMinimumExponent, s->yDecades, s->yTicksPerDecade, s->yUnitsPerDecade,
              s->showAxes != 0, s->showLabels != 0);
}

void DrawDurationScatterPoints(const DurationScatterSettings* s, const ScatterWindowState* w,
                               const FitSweepTable* sweeps, const LevelTable* levels, const FitOutputBackEnd* b,
                               FitOutputDevice* dev) {
  // Taken once before the loop, since the edges do not change while points are drawn.
  const FitScatterPlotArea area = AreaOf(w);
  DrawPoints({b, dev, w}, levels, s->symbolDeviceSize, [&](const LevelRecord* level, double* x, double* y) {
    FitScatterPoint point{};
    // The locator gets the settings and area that the axes use, so markers and ticks match only
    // when both come from the same layout. A refused level is skipped.
    if (!LocateDurationScatterPoint(s, &area, sweeps, level, &point)) return false;
    *x = point.deviceX;
    *y = point.deviceY;
    return true;
  });
}

// Picture, print and export of this window are the shared routines with its own table row.
PictureRecord* RenderDurationScatterWindowMetafile(FitDocumentState* d) { return RenderMetafile(kDuration, d); }
void PrintDurationScatterWindow(FitDocumentState* d, DrawingRecord* printer) { Print(kDuration, d, printer); }
std::int32_t DrawDurationScatterWindowForExport(FitDocumentState* d, const FitOutputBackEnd* b,
                                                const WindowRect* rect) {
  return DrawForExport(kDuration, d, b, rect);
}
void InitDurationScatterWindowUnit() { InitWindowUnit(); }

// ================================================================ Amplitude/Duration

void InitAmplitudeDurationWindowState(ScatterWindowState* block) { InitBlock(block); }
void OpenAmplitudeDurationWindow(WindowRecord* frame) { OpenFitWindow(frame, FitWindowKind::AmplitudeDuration); }
void DestroyAmplitudeDurationWindow(WindowRecord* w) { DestroyFitWindow(FitWindowKind::AmplitudeDuration, w); }
void RefreshAmplitudeDurationWindow(WindowRecord* w) { RefreshFitWindow(FitWindowKind::AmplitudeDuration, w); }
void PaintAmplitudeDurationWindow(WindowRecord* w, DrawingRecord* paint) { Paint(kAmplitudeDuration, w, paint); }
void RedrawAmplitudeDurationWindowIfPending(FitDocumentState* d) {
  RedrawFitWindowIfPending(FitWindowKind::AmplitudeDuration, d);
}
bool IsAmplitudeDurationWindow(const WindowRecord* w) { return IsFitWindow(FitWindowKind::AmplitudeDuration, w); }

// The settings are the document's scatterPlot member, while the edges are kept in
// amplitudeDurationWindow.
void LayoutAmplitudeDurationPlot(FitDocumentState* d, const WindowRect* rect, bool useDeviceResolution) {
  ScatterPlotSettings& s = d->scatterPlot;
  ScatterWindowState* w = &d->amplitudeDurationWindow;
  s.symbolDeviceSize = LayoutArea(d, w, rect, useDeviceResolution, s.symbolSize);
  // The decades lie along x in this plot, so the width is divided, again down to whole units.
  s.xUnitsPerDecade = std::trunc((w->plotRight - w->plotLeft) / s.xDecades);
  // Divides by yTickCount steps although one tick more is drawn: 10 steps of 2 pA need 11 marks,
  // from 0 to 20 pA.
  s.yUnitsPerPicoampere = std::trunc((w->plotBottom - w->plotTop) / (s.yTickCount * s.yPerTick));
}

void DrawAmplitudeDuration(FitDocumentState* d, const FitOutputBackEnd* b, const WindowRect* rect) {
  const ScatterPlotSettings* s = &d->scatterPlot;
  const ScatterWindowState* w = &d->amplitudeDurationWindow;
  FitOutputDevice* dev = &d->outputDevice;
  DrawInOrder(
      d, [&] { DrawAmplitudeDurationXAxis(s, w, b, dev, rect->bottom - rect->top); },
      [&] { DrawAmplitudeDurationYAxis(s, w, b, dev, rect->right - rect->left); },
      [&] { DrawAmplitudeDurationPoints(s, w, &d->levels, b, dev); });
}

void DrawAmplitudeDurationXAxis(const ScatterPlotSettings* s, const ScatterWindowState* w,
                                const FitOutputBackEnd* b, FitOutputDevice* dev, double height) {
  // The false selects the horizontal form, for which the extent is the rectangle's height.
  DrawLogAxis({b, dev, w}, false, height, s->xMinimumExponent, s->xDecades, s->xTicksPerDecade, s->xUnitsPerDecade,
              s->showAxes != 0, s->showLabels != 0);
}

// This amplitude axis ends with a tick: yTickCount + 1 ticks.
void DrawAmplitudeDurationYAxis(const ScatterPlotSettings* s, const ScatterWindowState* w,
                                const FitOutputBackEnd* b, FitOutputDevice* dev, double width) {
  // Widened before the addition, so the largest count cannot overflow.
  DrawAmplitudeAxis({b, dev, w}, width, s->yMinimum, std::int64_t{s->yTickCount} + 1, s->yPerTick,
                    s->yUnitsPerPicoampere, s->showAxes != 0, s->showLabels != 0);
}

void DrawAmplitudeDurationPoints(const ScatterPlotSettings* s, const ScatterWindowState* w, const LevelTable* levels,
                                 const FitOutputBackEnd* b, FitOutputDevice* dev) {
  const FitScatterPlotArea area = AreaOf(w);
  DrawPoints({b, dev, w}, levels, s->symbolDeviceSize, [&](const LevelRecord* level, double* x, double* y) {
    FitScatterPoint point{};
    // Levels the locator refuses are skipped; those it places outside the plot are dropped by
    // DrawPoints.
    if (!LocateScatterPlotPoint(s, &area, level, &point)) return false;
    *x = point.deviceX;
    *y = point.deviceY;
    return true;
  });
}

PictureRecord* RenderAmplitudeDurationWindowMetafile(FitDocumentState* d) {
  return RenderMetafile(kAmplitudeDuration, d);
}
void PrintAmplitudeDurationWindow(FitDocumentState* d, DrawingRecord* printer) {
  Print(kAmplitudeDuration, d, printer);
}
std::int32_t DrawAmplitudeDurationWindowForExport(FitDocumentState* d, const FitOutputBackEnd* b,
                                                  const WindowRect* rect) {
  return DrawForExport(kAmplitudeDuration, d, b, rect);
}
// Also prepares the other two windows, and does nothing when any of the three has already been
// initialised.
void InitAmplitudeDurationWindowUnit() { InitWindowUnit(); }
