// The Data window: its operations as a window kind, the layout of its plot,
// the two text lines, the grid and frame, and the window drawn on the
// screen, as a metafile picture, on a printer page and into a file.
#include "analysis_windows/data_window.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "analysis/data_view.h"
#include "analysis/detection.h"
#include "analysis/document.h"
#include "analysis/ui_hooks.h"
#include "analysis_windows/data_window_scroll.h"
#include "analysis_windows/data_window_traces.h"
#include "analysis_windows/window_kinds.h"
#include "analysis_windows/window_services.h"
#include "framework/base/decimal.h"

namespace {


// The longest texts of the two lines.
constexpr std::size_t kScaleTextMax = 127;
constexpr std::size_t kReadoutTextMax = 287;
constexpr std::size_t kIterationTextMax = 47;

// Ticks of the grid style Ticks reach this far into the plot.
constexpr double kTickLength = 5.0;

// DrawDataGrid returns at once for DataGridNone. A value outside these three draws the frame
// without lines or ticks.
enum DataGridStyle : std::uint8_t { DataGridLines = 0, DataGridTicks = 1, DataGridNone = 2 };

// Scale units by zoom index: the first index of each range and its text.
struct ScaleUnit {
  std::int32_t firstIndex;
  const char* text;
};
// The entries ascend by first index and start at 0, as UnitOf needs: index 20 reads nA/div and
// index 21 uA/div.
constexpr ScaleUnit kCurrentUnits[] = {
    {0, "  pA/div"}, {12, "  nA/div"}, {21, "  uA/div"}, {30, "  mA/div"}, {39, "  A/div"}};
constexpr ScaleUnit kTimeUnits[] = {{0, "  us/div"}, {9, "  ms/div"}, {21, "  s/div"}};

// The last entry whose first index is not above the given one wins, so a table out of order would
// give wrong units. Time index 8 gives us/div and 9 gives ms/div. An index below the first entry
// falls back to that entry.
template <std::size_t N>
const char* UnitOf(const ScaleUnit (&units)[N], std::int32_t index) {
  const char* text = units[0].text;
  for (const ScaleUnit& u : units)
    if (index >= u.firstIndex) text = u.text;
  return text;
}

void AppendFixed(std::string* text, double value, int decimals) {
  // The largest double has 309 digits before the point. With a sign, the point and the six
  // decimals used at most here, that makes 317 characters, so the buffer has room to spare.
  char buffer[400];
  // A number that can't be formatted adds nothing, and the text around it still appears.
  if (FormatDouble(value, decimals, "f", buffer, sizeof buffer) < 0) buffer[0] = '\0';
  text->append(buffer);
}

std::string Cut(std::string text, std::size_t max) {
  if (text.size() > max) text.resize(max);
  return text;
}

void DrawLine(DocumentState* document, const OutputBackEnd* backEnd, double x, double y, const std::string& text,
              std::size_t max) {
  backEnd->drawText(&document->outputDevice, x, y, 0, text.c_str(), static_cast<std::int32_t>(max));
}

// Takes one text line off the top and one off the bottom and keeps the full width: a client from 0
// to 300 with a line of 16 gives a plot from 16 to 284. The drawing routines and the layout must
// use the same line height, or traces and grid drift apart.
WindowRect PlotOf(WindowRect r, int lineHeight) {
  r.top += lineHeight;
  r.bottom -= lineHeight;
  return r;
}

// The pen width and font size come from the document's output settings, not from the screen's.
// They are set after the general set-up, on a record that must already have its context.
void SetUpOutputRecord(DocumentState* document) {
  DrawingRecord* drawing = &document->outputDevice.drawingRecord;
  SetUpDrawingRecord(drawing);
  SetPenWidth(drawing, PenWidthToDevice(document->outputPenWidth));
  SetFontSize(drawing, document->outputFontSize);
}

// What a metafile and a printer page share: the window inside the export
// rectangle through the screen back-end, without background or iteration.
void DrawDataWindow(DocumentState* document, const WindowFontMetrics& m) {
  // Expects LayoutDataWindow to have run for this same rectangle and line height, since the traces
  // are scaled by what it stored.
  const WindowRect r = document->exportRect;
  const int L = m.LineHeight();
  const OutputBackEnd* screen = &document->screenBackEnd;
  DrawDataStatusLine(document, screen, r.left, m.FirstBaseline(), (r.right - r.left) / 2.0, r.bottom - m.descent);
  // The grid is drawn before the clip is set, so the frame's right line is put at r.right - 1 to
  // stay inside the export rectangle by itself.
  DrawDataGrid(&document->dataWindow, screen, &document->outputDevice, r.left, r.top + L, r.right - 1, r.bottom - L);
  const WindowRect plot = PlotOf(r, L);
  screen->setClip(&document->outputDevice, plot.left, plot.top, plot.right, plot.bottom);
  DrawDataTraces(document, screen, plot);
  screen->clearClip(&document->outputDevice);
}

}  // namespace

// ---------------------------------------------------------------- the window

void OpenDataWindow(WindowRecord* window) { OpenAnalysisWindow(DocumentFrame(DocumentOf(window)), WindowKind::Data); }
void DestroyDataWindow(WindowRecord* window) { DestroyAnalysisWindow(WindowKind::Data, window); }

// The flag falls after the refresh, so a request raised while refreshing is taken as served by it.
void RedrawDataWindowIfPending(DataWindowState* state) {
  if (!state->redrawPending) return;
  RefreshDataWindow(state->window);
  state->redrawPending = 0;
}

bool IsDataWindow(const WindowRecord* window) { return IsAnalysisWindow(WindowKind::Data, window); }

void IgnoreDataDrag(WindowRecord*, std::int32_t, std::int32_t) {}

// The dialogs that work on the window's sweep go with it.
void CloseDataWindowDialogs(DocumentState* document) {
  CloseDetectionDialog(document);
  UiCloseCorrectionDialog(document);
}

// The hit boxes belong to the window's last drawing.
void ForgetDataWindowHitBoxes(DocumentState* document) {
  // The pointer, the capacity and the dragged index are reset together. The mouse code takes a
  // null pointer as "no boundary can be hit", and a second call finds nothing left to free.
  DataWindowState& s = document->dataWindow;
  s.draggedBoundary = 0;
  s.boundaryBoxCapacity = 0;
  if (s.boundaryBoxes != nullptr) FreeLocalMemory(s.boundaryBoxes);
  s.boundaryBoxes = nullptr;
}

void FinishDataWindowOpen(WindowRecord* window) {
  DocumentOf(window)->dataWindow.dragTracker = IgnoreDataDrag;
  UpdateDataHorizontalScrollRange(window);
  UpdateDataVerticalScrollRange(window);
}

// ---------------------------------------------------------------- layout

void LayoutDataWindow(DocumentState* document, WindowRect plot) {
  // Stores the scales that drawing and mouse both convert with, so it has to run before anything
  // is placed in the plot. With 10 divisions over 800 units and 1 ms per division, one unit is 1
  // ms / 80 = 12.5 us.
  DataWindowState& s = document->dataWindow;
  s.secondsPerPixel = GetDataTimePerDivision(document) /
                      ((static_cast<double>(plot.right) - plot.left) / s.horizontalDivisions);
  s.amperesPerPixel = GetDataCurrentPerDivision(document) /
                      ((static_cast<double>(plot.bottom) - plot.top) / s.verticalDivisions);
}

// The display start falls on `left`. With a start of 2 s and 1 ms per unit, a time of 2.05 s lies
// 50 units to the right of it.
double DataTimeToX(const DataWindowState& s, double left, double time) {
  return left + (time - s.displayStart) / s.secondsPerPixel;
}

// Device y grows downwards while current grows upwards, hence the subtraction. With a top current
// of 10 pA and 0.1 pA per unit, 4 pA lies 100 - 40 = 60 units below `top`.
double DataCurrentToY(const DataWindowState& s, double top, double current) {
  return top + s.topCurrent / s.amperesPerPixel - current / s.amperesPerPixel;
}

// ---------------------------------------------------------------- texts

std::string DataCurrentScaleText(const DataWindowState& s) {
  // One clamped index picks both the number and its unit, so the two can't disagree and an index
  // out of range shows an end of the table.
  const std::int32_t i = std::clamp(s.currentZoomIndex, 0, kCurrentZoomSteps - 1);
  std::string text = "  Y: ";
  AppendFixed(&text, s.currentPerDivisionTable[i], 1);
  text += UnitOf(kCurrentUnits, i);
  return Cut(text, kScaleTextMax);
}

std::string DataTimeScaleText(const DataWindowState& s) {
  const std::int32_t i = std::clamp(s.timeZoomIndex, 0, kTimeZoomSteps - 1);
  std::string text = "  X: ";
  AppendFixed(&text, s.timePerDivisionTable[i], 1);
  text += UnitOf(kTimeUnits, i);
  return Cut(text, kScaleTextMax);
}

std::string DataDisplayStartText(const DataWindowState& s) {
  std::string text = "  Display start: ";
  AppendFixed(&text, s.displayStart, 6);
  text += "s";
  return Cut(text, kScaleTextMax);
}

std::string DataProposalReadoutText(const DataWindowState& s) {
  const StepProposal& p = s.proposal;
  std::string text = "  Display start: ";
  AppendFixed(&text, s.displayStart, 6);
  text += "s  Proposed: ";
  AppendFixed(&text, p.proposalTime, 6);
  text += "s";
  if (p.proposalFlags & kProposalUnresolved) text += "(Unresolved)";
  text += ": ";
  // Levels are held in amperes and shown in picoamperes: 2.5e-12 reads "2.50".
  AppendFixed(&text, p.proposalBefore / 1e-12, 2);
  text += " pA ";
  if (p.proposalFlags & kProposalPreNoisy) text += "(Uncertain) ";
  text += "->";
  AppendFixed(&text, p.proposalAfter / 1e-12, 2);
  text += " pA";
  // Any one of these three bits marks the level after the step as uncertain, while the level
  // before it depends on a single bit.
  constexpr std::uint32_t kAfterUncertain = kProposalNoPostRoom | (1u << 15) | kProposalPostNoisy;
  if (p.proposalFlags & kAfterUncertain) text += "(Uncertain)";
  text += ";   Level: " + std::to_string(p.proposalLevel);
  return Cut(text, kReadoutTextMax);
}

std::string DataIterationText(std::int32_t iterationCount) {
  // Widened to 64 bits before adding one, so the largest 32-bit count doesn't overflow. A count of
  // 0 reads "Iteration: 1".
  return Cut("Iteration: " + std::to_string(static_cast<std::int64_t>(iterationCount) + 1), kIterationTextMax);
}

void DrawDataStatusLine(DocumentState* document, const OutputBackEnd* backEnd, double x, double yTop, double xMid,
                        double yBottom) {
  DataWindowState& s = document->dataWindow;
  // With hidden labels the colour isn't set either, so a text drawn next appears in whatever
  // colour was set before.
  if (!s.showLabels) return;
  OutputDevice* device = &document->outputDevice;
  // Lines and texts alike take the stroke colour's operator.
  backEnd->setColor(device, kStrokeColorOperator, kColorOperatorCapacity, s.labelColor);
  DrawTimeScale(&s, backEnd, device, xMid, yTop);
  DrawCurrentScale(&s, backEnd, device, x, yTop);
  // The bottom line holds one of two texts. Both begin with the display start, so it stays
  // readable during detection.
  if (s.detectionMode != kDetectionModeOff) {
    DrawProposalReadout(document, backEnd, x, yBottom);
  } else {
    DrawDisplayStart(document, backEnd, x, yBottom);
  }
}

// Sets no colour itself. The status line and the zoom drags in the mouse code both call it and
// choose the colour first.
void DrawTimeScale(DataWindowState* s, const OutputBackEnd* backEnd, OutputDevice* device, double x, double y) {
  const std::string text = DataTimeScaleText(*s);
  backEnd->drawText(device, x, y, 0, text.c_str(), static_cast<std::int32_t>(kScaleTextMax));
}

void DrawCurrentScale(DataWindowState* s, const OutputBackEnd* backEnd, OutputDevice* device, double x, double y) {
  const std::string text = DataCurrentScaleText(*s);
  backEnd->drawText(device, x, y, 0, text.c_str(), static_cast<std::int32_t>(kScaleTextMax));
}

void DrawDisplayStart(DocumentState* document, const OutputBackEnd* backEnd, double x, double y) {
  DrawLine(document, backEnd, x, y, DataDisplayStartText(document->dataWindow), kScaleTextMax);
}

void DrawProposalReadout(DocumentState* document, const OutputBackEnd* backEnd, double x, double y) {
  DrawLine(document, backEnd, x, y, DataProposalReadoutText(document->dataWindow), kReadoutTextMax);
}

// ---------------------------------------------------------------- grid

void DrawDataGrid(DataWindowState* s, const OutputBackEnd* backEnd, OutputDevice* device, double left, double top,
                  double right, double bottom) {
  // This leaves before the frame as well, so the style None shows neither grid nor frame.
  if (s->gridStyle == DataGridNone) return;
  auto segment = [&](double x1, double y1, double x2, double y2) { backEnd->drawSegment(device, x1, y1, x2, y2); };
  if (s->gridStyle == DataGridLines || s->gridStyle == DataGridTicks) {
    const bool lines = s->gridStyle == DataGridLines;
    const double h = (bottom - top) / s->verticalDivisions;
    const double w = (right - left) / s->horizontalDivisions;
    backEnd->setColor(device, kStrokeColorOperator, kColorOperatorCapacity, s->gridColor);
    // Starts at 1 and stops before the last division because the frame draws the edges. A height
    // of 240 in 6 divisions gives lines at 40, 80, 120, 160 and 200 below the top.
    for (std::int32_t k = 1; k < s->verticalDivisions; ++k) {
      const double y = top + k * h;
      if (lines) {
        segment(left, y, right, y);
      } else {
        segment(left, y, left + kTickLength, y);
        segment(right - kTickLength, y, right, y);
      }
    }
    for (std::int32_t k = 1; k < s->horizontalDivisions; ++k) {
      const double x = left + k * w;
      if (lines) {
        // Vertical lines end at bottom - 1, the row where the frame's lower line runs.
        segment(x, top, x, bottom - 1);
      } else {
        segment(x, top, x, top + kTickLength);
        segment(x, bottom - kTickLength, x, bottom - 1);
      }
    }
  }
  // The frame comes last so that its colour covers the ends of the grid lines that touch it.
  backEnd->setColor(device, kStrokeColorOperator, kColorOperatorCapacity, s->frameColor);
  segment(left, top, right, top);
  segment(left, top, left, bottom - 1);
  segment(right, top, right, bottom - 1);
  segment(left, bottom - 1, right, bottom - 1);
}

// ---------------------------------------------------------------- outputs

void PaintDataWindow(WindowRecord* window, DrawingRecord* drawing) {
  DocumentState* document = DocumentOf(window);
  DataWindowState& s = document->dataWindow;
  const WindowRect client = BeginAnalysisWindowPaint(document, window, drawing, WindowKind::Data, true);
  UpdateDataHorizontalScrollPosition(window, s.displayStart);
  UpdateDataVerticalScrollPosition(window, s.topCurrent);
  OutputDevice* device = &document->outputDevice;
  const WindowFontMetrics m = MeasureWindowFont(&device->drawingRecord);
  const int L = m.LineHeight();
  const WindowRect plot = PlotOf(client, L);
  // Must follow the font measurement, which fixes the plot's height, and come before the traces,
  // which read the stored scales. The mouse code converts with these same scales until the next
  // layout.
  LayoutDataWindow(document, plot);
  const OutputBackEnd* screen = &document->screenBackEnd;
  const double middle = (plot.right - plot.left) / 2.0;
  // PlotOf took one line off the bottom, so plot.bottom + L is the client's bottom again and the
  // text's descent just fits above it.
  DrawDataStatusLine(document, screen, plot.left, m.FirstBaseline(), middle, plot.bottom + L - m.descent);
  // An HMM run shows its progress on the plot's second text line, in the
  // colour set last.
  if (document->dataSettings.hmmTrace != nullptr) {
    // Half a line of margin, then the baseline of the second line: with L 16, ascent 12 and
    // leading 1 it lies at 8 + 12 + 16 + 1 = 37.
    DrawLine(document, screen, middle, L / 2.0 + m.ascent + L + m.leading,
             DataIterationText(document->kineticModel.hmmIterationCount), kIterationTextMax);
  }
  screen->setClip(device, plot.left, plot.top, plot.right, plot.bottom);
  DrawDataGrid(&s, screen, device, plot.left, plot.top, plot.right, plot.bottom);
  DrawDataTraces(document, screen, plot);
  screen->clearClip(device);
  EndAnalysisWindowPaint(document);
}

PictureRecord* RenderDataWindowMetafile(DocumentState* document) {
  OutputDevice& out = document->outputDevice;
  // Cleared first so that a failure of an earlier output isn't reported for this one.
  out.status = 0;
  const WindowFontMetrics m = MeasureOutputFont(document, document->dataWindow.window);
  const WindowRect& r = document->exportRect;
  LayoutDataWindow(document, PlotOf(r, m.LineHeight()));
  PictureRecord* picture =
      BeginPicture(DocumentFrame(document), &out.drawingRecord, out.pictureFileName, r.left, r.top, r.right,
                   r.bottom, static_cast<int>(std::trunc(document->exportResolution)));
  if (picture == nullptr) {
    out.status = -1;
    return nullptr;
  }
  // The pen and font are made after BeginPicture has succeeded, because they belong to the
  // recording context and not to the one before it.
  SetUpOutputRecord(document);
  DrawDataWindow(document, m);
  // A failed end still returns the picture pointer, so a caller has to look at the status word and
  // not just test for null.
  if (EndPicture(&out.drawingRecord, picture) == 0) out.status = -1;
  // The recording context is closed; the pen and font the record made go as well.
  RestoreDrawingRecord(&out.drawingRecord);
  return picture;
}

void PrintDataWindow(DocumentState* document, DrawingRecord* printer) {
  OutputDevice& out = document->outputDevice;
  // Works on a copy in the output device, through which the shared drawing routines draw. The
  // caller's own record isn't changed by the set-up.
  out.drawingRecord = *printer;
  SetUpOutputRecord(document);
  // Measured after the output font is set on the printer, since that font's height there decides
  // the plot's size.
  const WindowFontMetrics m = MeasureWindowFont(&out.drawingRecord);
  LayoutDataWindow(document, PlotOf(document->exportRect, m.LineHeight()));
  DrawDataWindow(document, m);
  RestoreDrawingRecord(&out.drawingRecord);
  // The layout now holds the printer's scales, which the mouse must not use.
  document->dataWindow.redrawPending = 1;
}

std::int32_t DrawDataWindowForExport(DocumentState* document, const OutputBackEnd* backEnd, WindowRect rect) {
  const WindowFontMetrics m = MeasureOutputFont(document, document->dataWindow.window);
  OutputDevice* device = &document->outputDevice;
  // The status is cleared first because the checks below stop at any value other than 0, even one
  // left from an earlier output.
  device->status = 0;
  const int L = m.LineHeight();
  const WindowRect plot = PlotOf(rect, L);
  LayoutDataWindow(document, plot);
  DrawDataStatusLine(document, backEnd, plot.left, m.FirstBaseline(), (plot.right - plot.left) / 2.0,
                     plot.bottom + L - m.descent);
  // A write error ends the drawing after the stage in which it arose, so nothing more is sent to a
  // file that has already failed.
  if (device->status != 0) return device->status;
  DrawDataGrid(&document->dataWindow, backEnd, device, plot.left, plot.top, plot.right, plot.bottom);
  if (device->status != 0) return device->status;
  backEnd->setClip(device, plot.left, plot.top, plot.right, plot.bottom);
  DrawDataTraces(document, backEnd, plot);
  // Runs even if the traces failed, so that setClip always has its counterpart. The status
  // returned is the one after this call.
  backEnd->clearClip(device);
  return device->status;
}

void InitDataWindowUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  InitWindowTableUnit();
}
