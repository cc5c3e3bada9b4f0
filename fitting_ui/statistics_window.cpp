// The "Statistics" window: column measuring, header, rows and the total line.
#include "fitting_ui/statistics_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "common/output/column_ruler.h"
#include "common/output/output_device.h"
#include "fitting/statistics.h"
#include "fitting_ui/export_picture.h"
#include "fitting_ui/window_kinds.h"
#include "framework/base/decimal.h"

namespace {

// Draws the table of level statistics and sends that one table to the screen, a metafile picture,
// a printer or an export back end. Each output route settles its row metrics and column edges
// first, the edges going into columnRight of the document's window state. It then passes two
// baselines and a row height to DrawStatisticsTable, which reads those edges back, so measuring
// has to come before drawing. Measuring and drawing skip the same rows, those with a zero count,
// so the widths fit what appears. The output device's status word decides after the header whether
// rows follow.
constexpr FitWindowKind kKind = FitWindowKind::Statistics;
constexpr int kHeaderLength = 15;
constexpr int kValueLength = 31;
constexpr RgbColor kBlue{0, 0, 65535};
constexpr RgbColor kBlack{0, 0, 0};
constexpr RgbColor kWhite{65535, 65535, 65535};

// Sizes both text arrays and bounds the loops over columnRight, so the array in the window state
// needs at least this many entries.
constexpr int kColumns = 11;
constexpr int kEventsColumn = 1;
constexpr int kDurationMaxColumn = 6;
constexpr const char* kTitles[kColumns] = {"Level",        "Events",       "P",           "Mean(s)",
                                           "Std.Dev.(s)",  "Minimum(s)",   "Maximum(s)",  "Mean(pA)",
                                           "Std.Dev.(pA)", "Minimum(pA)",  "Maximum(pA)"};
// The widths come from these texts (never drawn); two are widened by their values.
constexpr const char* kTemplates[kColumns] = {"LevelI",        "NumEvents",      "PROBABLE",       "DurationMean",
                                              "DurationStdEI", "DurationMinEI",  "DurationMaxEI",  "AmplitudeMean",
                                              "AmplitudeStdEI", "AmplitudeMinEI", "AmplitudeMaxEI"};

// A failed conversion gives an empty text, which leaves the cell blank. The buffer has room for
// the longest double in fixed notation: 309 digits before the point, a sign, the point and the few
// decimals used here.
std::string Fixed(double value, int decimals) {
  char text[352];
  if (FormatDouble(value, decimals, "f", text, sizeof text) < 0) return std::string();
  return text;
}

// The longest result, "-2147483648", takes 11 characters and the terminator, so 16 are enough.
std::string Integer(std::int32_t value) {
  char text[16];
  FormatInteger(value, text);
  return text;
}

// The eleven texts of a row, in column order.
void RowTexts(const StatisticsRow& r, std::string* texts) {
  // Amplitudes are divided down to the unit of their titles, so 2.5e-12 is shown as "2.50".
  // Durations are shown unscaled.
  constexpr double pA = 1e-12;
  texts[0] = Integer(r.levelNumber);
  texts[1] = Integer(r.levelCount);
  texts[2] = Fixed(r.probability, 4);
  texts[3] = Fixed(r.durationMean, 6);
  texts[4] = Fixed(r.durationStd, 6);
  texts[5] = Fixed(r.durationMin, 6);
  texts[6] = Fixed(r.durationMax, 6);
  texts[7] = Fixed(r.amplitudeMean / pA, 2);
  texts[8] = Fixed(r.amplitudeStd / pA, 2);
  texts[9] = Fixed(r.amplitudeMin / pA, 2);
  texts[10] = Fixed(r.amplitudeMax / pA, 2);
}

// DrawStatisticsRows walks the rows without repeating this test, so its caller has to make it
// first.
bool Drawn(const StatisticsData* data) { return !data->notAvailable && data->rows != nullptr; }

struct RowMetrics {
  int ascent;
  int height;
};

RowMetrics MetricsOf(DrawingRecord* dr, bool printerLeading) {
  int ascent = 0, descent = 0, leading = 0;
  GetFontAscentDescent(dr, &ascent, &descent, &leading);
  // A printer font that reports no leading gets a fifth of its height, rounded down: ascent 40 and
  // descent 12 give 10, so rows are 62 apart instead of 52.
  if (printerLeading && leading == 0) leading = static_cast<int>(std::trunc(0.2 * (ascent + descent)));
  return {ascent, ascent + descent + leading};
}

// Row height and columns measured on the window's own context in the export
// font; nothing measured while the window is closed.
RowMetrics MeasureOnWindow(FitDocumentState* d, int left, OutputFontSizes sizes) {
  WindowRecord* window = d->statisticsWindow.window;
  // On this early return columnRight keeps the edges of the last measurement.
  if (window == nullptr) return RowMetrics{0, 0};
  OutputColumnRuler measure(window, sizes);
  MeasureStatisticsColumns(&d->statistics, d->statisticsWindow.columnRight, measure.ruler(), left);
  return MetricsOf(measure.layout(), false);
}

}  // namespace

void InitStatisticsWindowState(StatisticsWindowState* w) {
  *w = StatisticsWindowState{};
  // The assignment above resets the whole state, so the colours have to be set after it.
  w->headerColor = kBlue;
  w->othersColor = kBlack;
  w->backgroundColor = kWhite;
}

void OpenStatisticsWindow(WindowRecord* frame) { OpenFitWindow(frame, kKind); }
void DestroyStatisticsWindow(WindowRecord* w) { DestroyFitWindow(kKind, w); }
void RefreshStatisticsWindow(WindowRecord* w) { RefreshFitWindow(kKind, w); }
void RedrawStatisticsWindowIfPending(FitDocumentState* d) { RedrawFitWindowIfPending(kKind, d); }
bool IsStatisticsWindow(const WindowRecord* w) { return IsFitWindow(kKind, w); }

double MeasureStatisticsColumns(const StatisticsData* data, double* columnRight, DrawingRecord* drawing, int left) {
  return MeasureStatisticsColumns(data, columnRight, RulerOn(drawing), left);
}

double MeasureStatisticsColumns(const StatisticsData* data, double* columnRight, const ColumnRuler& measure,
                                int left) {
  // Both widths start at their template's width, so the values can widen a column but not narrow
  // it.
  int durationMax = measure.Width(kTemplates[kDurationMaxColumn]);
  int events = measure.Width(kTemplates[kEventsColumn]);
  if (Drawn(data)) {
    for (std::int32_t i = 0; i < data->rowCount; ++i) {
      const StatisticsRow& r = data->rows[i];
      // DrawStatisticsRows leaves out these rows too; a text that is not drawn must not widen a
      // column.
      if (r.levelCount == 0) continue;
      durationMax = std::max(durationMax, measure.Width(Fixed(r.durationMax, 6)));
      events = std::max(events, measure.Width(Integer(r.levelCount)));
    }
  }
  double width = measure.Template(kTemplates[0]);
  // The edges are running sums: with left 10 and widths 40 and 60, the first two are 50 and 110. A
  // wider column therefore moves every column after it.
  columnRight[0] = left + width;
  for (int c = 1; c < kColumns; ++c) {
    width = c == kEventsColumn        ? measure.Column(kTemplates[c], events)
            : c == kDurationMaxColumn ? measure.Column(kTemplates[c], durationMax)
                                      : measure.Template(kTemplates[c]);
    columnRight[c] = columnRight[c - 1] + width;
  }
  return width;
}

// Takes two text rows. The group names share the edges of the two mean columns, 3 and 7, and the
// column titles follow one row height lower.
void DrawStatisticsHeader(const StatisticsWindowState* w, const FitOutputBackEnd* b, FitOutputDevice* dev,
                          double baseline, double rowHeight) {
  b->SetFitDrawColor(dev, " k", 2, w->headerColor);
  b->DrawFitLabel(dev, w->columnRight[3], baseline, 2, "Duration", kHeaderLength);
  b->DrawFitLabel(dev, w->columnRight[7], baseline, 2, "Amplitude", kHeaderLength);
  for (int c = 0; c < kColumns; ++c)
    b->DrawFitLabel(dev, w->columnRight[c], baseline + rowHeight, 2, kTitles[c], kHeaderLength);
}

void DrawStatisticsRows(const StatisticsData* data, const StatisticsWindowState* w, const FitOutputBackEnd* b,
                        FitOutputDevice* dev, double baseline, double rowHeight) {
  b->SetFitDrawColor(dev, " k", 2, w->othersColor);
  double y = baseline;
  std::string texts[kColumns];
  for (std::int32_t i = 0; i < data->rowCount; ++i) {
    const StatisticsRow& r = data->rows[i];
    if (r.levelCount == 0) continue;
    RowTexts(r, texts);
    for (int c = 0; c < kColumns; ++c) b->DrawFitLabel(dev, w->columnRight[c], y, 2, texts[c].c_str(), kValueLength);
    // Advances only after a drawn row, so a level without events leaves no gap in the table.
    y += rowHeight;
  }
  const std::string total = "Total events: " + Integer(data->selectedLevelCount);
  // y is already one row past the last drawn one, and the extra row height leaves a blank line.
  // With rows at 60, 80 and 100 the total stands at 140. With no drawn row it stands one row below
  // the first baseline.
  b->DrawFitLabel(dev, w->columnRight[0], y + rowHeight, 0, total.c_str(), kValueLength);
}

void DrawStatisticsTable(FitDocumentState* d, const FitOutputBackEnd* b, std::int32_t headerBaseline,
                         std::int32_t firstBaseline, std::int32_t rowHeight) {
  DrawStatisticsHeader(&d->statisticsWindow, b, &d->outputDevice, headerBaseline, rowHeight);
  // A device that failed in the header gets no further output, and statistics that are not
  // available leave the header standing alone.
  if (d->outputDevice.status != 0 || !Drawn(&d->statistics)) return;
  DrawStatisticsRows(&d->statistics, &d->statisticsWindow, b, &d->outputDevice, firstBaseline, rowHeight);
}

void PaintStatisticsWindow(WindowRecord* window, DrawingRecord* paint) {
  FitDocumentState* d = FitDocumentOf(window);
  const FitPaintMetrics m = BeginFitWindowPaint(d, window, paint, kKind);
  DrawingRecord* dr = &d->outputDevice.drawingRecord;
  // Measured again at each paint, because the outputs below overwrite the same edges with those of
  // their own font.
  MeasureStatisticsColumns(&d->statistics, d->statisticsWindow.columnRight, dr, m.client.left);
  SetClipRect(dr, m.client.left, m.client.top, m.client.right, m.client.bottom);
  // With top 0, ascent 12 and row height 16, the header baselines are 12 and 28 and the first row
  // stands at 48, a little more than one row below the titles.
  DrawStatisticsTable(d, &d->gdiBackEnd, m.client.top + m.ascent, m.client.top + 3 * m.rowHeight, m.rowHeight);
  ResetClipRect(dr);
  EndFitWindowPaint(d);
}

PictureRecord* RenderStatisticsWindowMetafile(FitDocumentState* d) {
  const WindowRect& r = d->exportRect;
  d->outputDevice.status = 0;
  // Measured on the window before the picture is begun; the drawing calls below depend on these
  // edges and metrics.
  const RowMetrics m = MeasureOnWindow(d, r.left, {d->exportFontSize, d->exportFontSize});
  const FitPictureSetup setup{FitPicturePen::None, 0, true};
  PictureRecord* picture = BeginFitExportPicture(d, setup);
  if (picture == nullptr) return nullptr;
  DrawStatisticsTable(d, &d->gdiBackEnd, r.top + m.ascent, r.top + 3 * m.height, m.height);
  return EndFitExportPicture(d, setup, picture);
}

void PrintStatisticsWindow(FitDocumentState* d, DrawingRecord* printer) {
  const WindowRect& r = d->exportRect;
  DrawingRecord* dr = &d->outputDevice.drawingRecord;
  *dr = *printer;
  // Works on the device's own copy of the printer's record. The font size has to be set before the
  // metrics are read, and RestoreDrawingRecord at the end pairs with this call.
  SetUpDrawingRecord(dr);
  SetFontSize(dr, d->exportFontSize);
  const RowMetrics m = MetricsOf(dr, true);
  d->outputDevice.status = 0;
  {
    // The inner scope ends the ruler before clipping and drawing begin on the same record.
    OutputColumnRuler measure(d->statisticsWindow.window, d->fontSize, dr);
    MeasureStatisticsColumns(&d->statistics, d->statisticsWindow.columnRight, measure.ruler(), r.left);
  }
  SetClipRect(dr, r.left, r.top, r.right, r.bottom);
  DrawStatisticsTable(d, &d->gdiBackEnd, r.top + m.ascent, r.top + 3 * m.height, m.height);
  ResetClipRect(dr);
  RestoreDrawingRecord(dr);
}

std::int32_t DrawStatisticsWindowForExport(FitDocumentState* d, const FitOutputBackEnd* b, const WindowRect* rect) {
  // The EPS back end is recognised by its address, and the layout font sizes depend on that as
  // well as on the device scale.
  const RowMetrics m = MeasureOnWindow(
      d, rect->left, LayoutFontSizesForOutput(d->exportFontSize, d->outputDevice.scale, b == &d->epsBackEnd));
  // Cleared before the clip is begun, so the returned status covers the clip as well as the table.
  d->outputDevice.status = 0;
  b->BeginFitClip(&d->outputDevice, rect->left, rect->top, rect->right, rect->bottom);
  DrawStatisticsTable(d, b, rect->top + m.ascent, rect->top + 3 * m.height, m.height);
  return d->outputDevice.status;
}

void InitStatisticsWindowUnit() {
  static bool done = false;
  if (done) return;
  // Set before the calls below, so a unit that leads back here during its own set-up returns at
  // once instead of recursing.
  done = true;
  InitStatisticsUnit();
  InitFitAnalysisWindowsUnit();
}
