// The two fit-parameter windows: opening with the first component reset,
// the paint with the formula picture and the table, the immediate redraw of
// manual and automatic fitting, and file output.
#include "fitting_ui/fit_parameters_windows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "common/output/column_ruler.h"
#include "common/output/fit_parameter_columns.h"
#include "common/output/formula_bitmap.h"
#include "common/output/output_device.h"
#include "fitting/amplitude_histogram.h"
#include "fitting/duration_histogram.h"
#include "fitting/histogram_fit.h"
#include "fitting_ui/export_picture.h"
#include "fitting_ui/histogram_windows.h"
#include "fitting_ui/window_kinds.h"
#include "framework/base/decimal.h"
#include "framework/drawing.h"
#include "framework/window.h"
#include "numerics/fit/shared/fit_terms.h"

namespace {

// Also the divisor that cuts the flat list of DurationTexts into rows, so it has to equal both the
// number of headings and the number of cells per component there.
constexpr int kDurationTermColumns = 3;
// These strings are only measured, not drawn: they give the columns a width that does not depend
// on the current values, while the headings on screen come from DurationTexts.
constexpr const char* kDurationTemplates[kDurationTermColumns] = {"EETerm", "WeightEE", "TimeConstantEEE"};
// Sized for three values per component, as many as an amplitude term shows in its table (mean,
// weight, sd). The duration fit uses the same bound although its terms show only two.
constexpr std::int32_t kParameterCapacity = 3 * kFitComponentCapacity;

constexpr std::uint8_t kDurationFormulaBits[] = {
#include "fitting_ui/fit_parameters_formula_bits.inc"
};
// Rows are padded to whole bytes: 355 pixels give (355 + 7) / 8 = 45 bytes, the last of which
// holds only 3 pixels.
constexpr int kDurationFormulaStride = (kDurationFormulaBitmapWidth + 7) / 8;
// 45 bytes times 67 rows make 3015, so a bit table made for another picture size stops the build
// unless the header's width and height change with it.
static_assert(sizeof kDurationFormulaBits == static_cast<std::size_t>(kDurationFormulaStride) *
                                                 kDurationFormulaBitmapHeight,
              "the rows of the duration formula fill its table");

std::string Fixed3(double value) {
  char text[64];
  FormatDouble(value, 3, "f", text, sizeof text);
  return text;
}

std::string Exponent(double value, int decimals) {
  char text[64];
  FormatDouble(value, decimals, "E", text, sizeof text);
  return text;
}

// FormatInteger is given no size, so the buffer must fit the longest value: -2147483648 takes 11
// characters and the terminator.
std::string Integer(std::int32_t value) {
  char text[16];
  FormatInteger(value, text);
  return text;
}

// The table texts and the bitmap error message go through here, so one piece of drawing code
// serves the screen and the files; only the back end b differs. Alignment 0 is used for texts that
// start at x, 2 for texts that end there.
void Label(const FitOutputBackEnd* b, FitDocumentState* d, double x, double y, int alignment,
           const std::string& text) {
  b->DrawFitLabel(&d->outputDevice, x, y, alignment, text.c_str(), static_cast<std::int32_t>(text.size()));
}

// The term tables as drawn: the headings, then each component's cells.
std::vector<std::string> AmplitudeTexts(const FitAmplitudeHistogramData& a) {
  // The result is one flat list, row by row: text i belongs to row i / 4 and column i % 4, so each
  // component must add exactly four texts. Two components give 12 texts.
  std::vector<std::string> texts = {"Term", "Current", "Weight", "StdDev"};
  // The document's count is limited to the capacity of the components array before it is used as
  // the loop bound.
  const std::int32_t n = ClampTermCount(a.componentCount, kFitComponentCapacity);
  for (std::int32_t c = 0; c < n; ++c) {
    const FitAmplitudeComponent& k = a.components[c];
    // Components are indexed from 0 but numbered from 1 for the reader. The unit is part of the
    // cell, so the column layout, which measures these same texts, leaves room for it.
    texts.insert(texts.end(), {Integer(c + 1), Fixed3(k.mean) + "pA", Fixed3(k.weight), Fixed3(k.sd) + "pA"});
  }
  return texts;
}

// The list is built like that of AmplitudeTexts but with three texts per row: text 5 is the first
// component's time constant, in row 5 / 3 = 1 and column 5 % 3 = 2.
std::vector<std::string> DurationTexts(const FitDurationHistogramData& a) {
  std::vector<std::string> texts = {"Term", "Weight", "TimeConstant"};
  const std::int32_t n = ClampTermCount(a.componentCount, kFitComponentCapacity);
  for (std::int32_t c = 0; c < n; ++c) {
    const FitDurationComponent& k = a.components[c];
    texts.insert(texts.end(), {Integer(c + 1), Fixed3(k.weight), Exponent(k.timeConstant, 3) + "s"});
  }
  return texts;
}

// The two first lines, then the headings and the rows, one row height apart
// from 2.5 rows below the first line, each text right-aligned at its column.
void DrawTermTable(FitDocumentState* d, const FitOutputBackEnd* b, double x, double y, double rowHeight,
                   std::int32_t totalCount, double logLikelihood, const std::vector<std::string>& texts,
                   int columns, const double* columnRight) {
  Label(b, d, x, y, 0, "Events in histogram: " + Integer(totalCount));
  Label(b, d, x, y + rowHeight, 0, "Log likelihood: " + Exponent(logLikelihood, 4));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // The integer division is meant: with four columns, texts 0 to 3 are row 0, the headings, at y
    // + 2.5 row heights, and text 4 opens row 1 at y + 3.5.
    const double row = static_cast<double>(i / static_cast<std::size_t>(columns));
    Label(b, d, columnRight[i % static_cast<std::size_t>(columns)], y + (2.5 + row) * rowHeight, 2, texts[i]);
  }
}

// The columns of the window's table against a rectangle.
void LayoutColumns(const ColumnRuler& ruler, FitDocumentState* d, const WindowRect* rect, bool amplitude) {
  // Fills fitColumnRight in the window's state, which the table drawing reads later. Screen,
  // printer and files share that one array, so it has to be laid out again for each target's font
  // before drawing. The amplitude layout takes the whole rectangle, the duration layout only its
  // left edge.
  if (amplitude) {
    LayoutSelectionFitColumns(ruler, d->amplitudeHistogramWindow.fitColumnRight, rect,
                              AmplitudeTexts(d->amplitudeHistogram));
  } else {
    MeasureDurationFitColumns(ruler, d->durationHistogramWindow.fitColumnRight, rect->left,
                              DurationTexts(d->durationHistogram));
  }
}

struct FitWindowMetrics {
  int rowHeight;
  WindowRect client;
};

// Font at the screen's resolution and a row height that has a leading.
int RowHeightOf(DrawingRecord* dr) {
  int ascent = 0, descent = 0, leading = 0;
  GetFontAscentDescent(dr, &ascent, &descent, &leading);
  // Rows would touch when the font reports no leading, so a fifth of its height is added: ascent
  // 11 and descent 3 give trunc(2.8) = 2 and a row of 16.
  if (leading == 0) leading = static_cast<int>(std::trunc(0.2 * (ascent + descent)));
  return ascent + descent + leading;
}

// Draws the header into an open fit window at once (its DC, not a paint).
void RedrawNow(FitDocumentState* d, WindowRecord* window, const RgbColor& background, bool amplitude) {
  // The record is null while the fit window is closed, so the fitting code can ask for a redraw
  // without checking first.
  if (window == nullptr) return;
  // The document's own drawing record is used because the header functions and Label draw through
  // d->outputDevice and take no record of their own.
  DrawingRecord* dr = &d->outputDevice.drawingRecord;
  // The set-up steps are undone in reverse order at the end of the function. An early return added
  // between them would leave the window's drawing open.
  BeginWindowDrawing(window, dr);
  SetUpDrawingRecord(dr);
  // Kept in the document and not in a local: FormulaBox divides by it, also later when printing or
  // exporting.
  d->screenResolution = GetPixelsPerInch(dr);
  WindowRect client;
  GetClientBounds(window, &client);
  SetClipRect(dr, client.left, client.top, client.right, client.bottom);
  SetBackgroundColor(dr, background);
  EraseRect(dr, client.left, client.top, client.right, client.bottom);
  // The font size must be set before the next two steps, since the row height and the column
  // widths are both measured with the record's font.
  SetFontSize(dr, FontPointsToDevice(d->fontSize, d->screenResolution));
  const int rowHeight = RowHeightOf(dr);
  LayoutColumns(RulerOn(dr), d, &client, amplitude);
  if (amplitude) {
    DrawAmplitudeFitHeader(d, &client, d->screenResolution, rowHeight);
  } else {
    DrawDurationFitHeader(d, &client, d->screenResolution, rowHeight);
  }
  ResetClipRect(dr);
  RestoreDrawingRecord(dr);
  EndWindowDrawing(window, dr);
}

void Paint(WindowRecord* window, DrawingRecord* paint, bool amplitude) {
  FitDocumentState* d = FitDocumentOf(window);
  FitHistogramWindowState& w = amplitude ? d->amplitudeHistogramWindow : d->durationHistogramWindow;
  // The paint record is copied into the document's output device, where the header code draws.
  // There is no begin or end of window drawing here, as in RedrawNow, because the caller supplies
  // a record that is already open.
  DrawingRecord* dr = &d->outputDevice.drawingRecord;
  *dr = *paint;
  SetUpDrawingRecord(dr);
  d->screenResolution = GetPixelsPerInch(dr);
  WindowRect client;
  GetClientBounds(window, &client);
  SetBackgroundColor(dr, w.fitBackgroundColor);
  EraseRect(dr, client.left, client.top, client.right, client.bottom);
  SetFontSize(dr, FontPointsToDevice(d->fontSize, d->screenResolution));
  const int rowHeight = RowHeightOf(dr);
  // Must come before the header is drawn, because the table takes its column edges from the
  // window's state and measures nothing itself.
  LayoutColumns(RulerOn(dr), d, &client, amplitude);
  SetClipRect(dr, client.left, client.top, client.right, client.bottom);
  if (amplitude)
    DrawAmplitudeFitHeader(d, &client, d->screenResolution, rowHeight);
  else
    DrawDurationFitHeader(d, &client, d->screenResolution, rowHeight);
  ResetClipRect(dr);
  RestoreDrawingRecord(dr);
}

// The formula box scaled from the screen's resolution to the target's.
DrawingRect FormulaBox(const FitDocumentState* d, const WindowRect* rect, double resolution, int width,
                       int height) {
  // A screen resolution of 0, when none has been recorded yet, gives scale 1 instead of a division
  // by zero. With the screen at 96 and a printer at 600 the scale is 6.25, so the duration picture
  // of 355 by 67 becomes 2218 by 418.
  const double scale = d->screenResolution > 0 ? resolution / d->screenResolution : 1.0;
  return DrawingRect{rect->left, rect->top, rect->left + static_cast<int>(std::trunc(width * scale)),
                     rect->top + static_cast<int>(std::trunc(height * scale))};
}

}  // namespace

void RegisterFitFormulaBitmaps(InstanceHandle instance) {
  // Runs on every call, ahead of the instance check below, which covers only the duration picture.
  RegisterFormulaBitmap(instance);
  static const BitmapResource kDuration{kDurationFormulaBitmapId, kDurationFormulaBitmapWidth,
                                        kDurationFormulaBitmapHeight, kDurationFormulaStride,
                                        kDurationFormulaBits};
  // The framework keeps every registration: an instance is given it once.
  static std::vector<InstanceHandle> registered;
  if (std::find(registered.begin(), registered.end(), instance) != registered.end()) return;
  registered.push_back(instance);
  RegisterBitmapResources(instance, &kDuration, 1);
}

// ---------------------------------------------------------------- open and close

void OpenAmplitudeFitParametersWindow(WindowRecord* caller) {
  FitDocumentState* d = FitDocumentOf(caller);
  // Has to be noted before OpenFitWindow, since afterwards a window that was already open looks
  // like a new one. Choosing the command again must not throw away the component values being
  // fitted.
  const bool wasOpen = d->amplitudeHistogramWindow.fitWindow != nullptr;
  // The pictures are registered before the window exists because its paint draws them by resource
  // id.
  RegisterFitFormulaBitmaps(d->instance);
  OpenFitWindow(caller, FitWindowKind::AmplitudeFitParameters);
  // The second test covers a window that could not be opened: the component, the menus and the
  // histogram then stay as they were.
  if (wasOpen || d->amplitudeHistogramWindow.fitWindow == nullptr) return;
  FitAmplitudeHistogramData& a = d->amplitudeHistogram;
  a.components[0] = FitAmplitudeComponent{0, a.firstAmplitude + 1.0, a.tickWidth, 0};
  // The menus and the histogram come after the component reset, so the redraw already shows the
  // new first component.
  UpdateFitWindowMenuItems(d);
  RefreshAmplitudeHistogramWindow(d->amplitudeHistogramWindow.window);
}

void OpenDurationFitParametersWindow(WindowRecord* caller) {
  FitDocumentState* d = FitDocumentOf(caller);
  // Same rule as for amplitudes: the earlier state is taken first, and only a window that is newly
  // there resets the first term.
  const bool wasOpen = d->durationHistogramWindow.fitWindow != nullptr;
  RegisterFitFormulaBitmaps(d->instance);
  OpenFitWindow(caller, FitWindowKind::DurationFitParameters);
  if (wasOpen || d->durationHistogramWindow.fitWindow == nullptr) return;
  FitDurationHistogramData& a = d->durationHistogram;
  // A term below or beyond the included bins leaves the likelihood flat, so
  // the first term starts in their middle.
  a.components[0] = FitDurationComponent{0, GetFitDurationStartingTimeConstant(&a), 0};
  UpdateFitWindowMenuItems(d);
  RefreshDurationHistogramWindow(d->durationHistogramWindow.window);
}

// Only the window is dealt with here. The component count, the menus and the histogram are put
// right in AfterAmplitudeFitParametersDestroyed.
void DestroyAmplitudeFitParametersWindow(WindowRecord* window) {
  DestroyFitWindow(FitWindowKind::AmplitudeFitParameters, window);
}
void DestroyDurationFitParametersWindow(WindowRecord* window) {
  DestroyFitWindow(FitWindowKind::DurationFitParameters, window);
}
bool IsAmplitudeFitParametersWindow(const WindowRecord* window) {
  return IsFitWindow(FitWindowKind::AmplitudeFitParameters, window);
}
bool IsDurationFitParametersWindow(const WindowRecord* window) {
  return IsFitWindow(FitWindowKind::DurationFitParameters, window);
}

void AfterAmplitudeFitParametersDestroyed(FitDocumentState* d) {
  // The count drops to 1 before the redraw, so the histogram is drawn with the single term. The
  // values of the other components are not cleared, only left out of the count.
  d->amplitudeHistogram.componentCount = 1;
  UpdateFitWindowMenuItems(d);
  RefreshAmplitudeHistogramWindow(d->amplitudeHistogramWindow.window);
}

void AfterDurationFitParametersDestroyed(FitDocumentState* d) {
  d->durationHistogram.componentCount = 1;
  UpdateFitWindowMenuItems(d);
  RefreshDurationHistogramWindow(d->durationHistogramWindow.window);
}

void PaintAmplitudeFitParametersWindow(WindowRecord* window, DrawingRecord* paint) { Paint(window, paint, true); }
void PaintDurationFitParametersWindow(WindowRecord* window, DrawingRecord* paint) { Paint(window, paint, false); }

// ---------------------------------------------------------------- drawing

void MeasureDurationFitColumns(const ColumnRuler& ruler, double columnRight[3], int left,
                               std::span<const std::string> texts) {
  // Writes one edge per template. The 3 in the parameter's type is not checked by the compiler,
  // which sees a plain pointer, so callers must supply room for three values.
  LayoutFitTermColumns(ruler, kDurationTemplates, texts, left, columnRight);
}

void DrawAmplitudeFitHeader(FitDocumentState* d, const WindowRect* rect, double resolution, std::int32_t rowHeight) {
  const DrawingRect box = FormulaBox(d, rect, resolution, kFormulaBitmapWidth, kFormulaBitmapHeight);
  const int result = DrawBitmapResource(d->instance, &d->outputDevice.drawingRecord, kFormulaBitmapId, &box);
  // Here 0 means the picture was drawn. Any other code is shown as a message in place of the
  // picture, and the table is left out.
  if (result != 0) {
    const std::string text = "Fail in loading the resource bitmap! Error code " + Integer(result);
    Label(&d->gdiBackEnd, d, box.left + 10, rowHeight, 0, text);
    return;
  }
  // The header draws with the GDI back end only; file output with another back end calls
  // DrawAmplitudeFitTable directly from Export.
  DrawAmplitudeFitTable(d, &d->gdiBackEnd, box.left + rowHeight, box.bottom + rowHeight / 2, rowHeight);
}

void DrawDurationFitHeader(FitDocumentState* d, const WindowRect* rect, double resolution, std::int32_t rowHeight) {
  const DrawingRect box =
      FormulaBox(d, rect, resolution, kDurationFormulaBitmapWidth, kDurationFormulaBitmapHeight);
  if (DrawBitmapResource(d->instance, &d->outputDevice.drawingRecord, kDurationFormulaBitmapId, &box) == 1) return;
  // The table is set in by one row height and starts half a row below the picture: at scale 1,
  // with the rectangle at 0, 0 and rows of 16, that is x = 16 and y = 67 + 8 = 75.
  DrawDurationFitTable(d, &d->gdiBackEnd, box.left + rowHeight, box.bottom + rowHeight / 2, rowHeight);
}

double AmplitudeFitLogLikelihood(const FitAmplitudeHistogramData* data) {
  double p[kParameterCapacity];
  GetFitAmplitudeParameters(data, p, kParameterCapacity);
  // The objective is the distance below the saturated log likelihood, so its sign is turned and
  // that value added back: an objective of 12.5 and a saturated value of -300 give -312.5, and an
  // objective of 0 gives the saturated value itself.
  return -ComputeFitAmplitudeObjective(data, p, kParameterCapacity) +
         ComputeFitAmplitudeSaturatedLogLikelihood(data);
}

double DurationFitLogLikelihood(const FitDurationHistogramData* data) {
  double p[kParameterCapacity];
  // The parameters are collected from the current components on each call, not kept from the last
  // fit, so the value shown follows manual changes too.
  GetFitDurationParameters(data, p, kParameterCapacity);
  return -ComputeFitDurationObjective(data, p, kParameterCapacity) + ComputeFitDurationSaturatedLogLikelihood(data);
}

// The column edges must already have been laid out for the target of b; this function only reads
// them.
void DrawAmplitudeFitTable(FitDocumentState* d, const FitOutputBackEnd* b, double x, double y, double rowHeight) {
  const FitAmplitudeHistogramData& a = d->amplitudeHistogram;
  DrawTermTable(d, b, x, y, rowHeight, a.totalCount, AmplitudeFitLogLikelihood(&a), AmplitudeTexts(a),
                kGaussianTermColumns, d->amplitudeHistogramWindow.fitColumnRight);
}

void DrawDurationFitTable(FitDocumentState* d, const FitOutputBackEnd* b, double x, double y, double rowHeight) {
  const FitDurationHistogramData& a = d->durationHistogram;
  DrawTermTable(d, b, x, y, rowHeight, a.totalCount, DurationFitLogLikelihood(&a), DurationTexts(a),
                kDurationTermColumns, d->durationHistogramWindow.fitColumnRight);
}

void RedrawAmplitudeFitParameters(FitDocumentState* d) {
  RedrawNow(d, d->amplitudeHistogramWindow.fitWindow, d->amplitudeHistogramWindow.fitBackgroundColor, true);
}
void RedrawDurationFitParameters(FitDocumentState* d) {
  RedrawNow(d, d->durationHistogramWindow.fitWindow, d->durationHistogramWindow.fitBackgroundColor, false);
}

// ---------------------------------------------------------------- file output

namespace {

std::int32_t Export(FitDocumentState* d, const FitOutputBackEnd* backEnd, const WindowRect* rect, bool amplitude) {
  FitHistogramWindowState& w = amplitude ? d->amplitudeHistogramWindow : d->durationHistogramWindow;
  // Export also works with the fit window closed: the frame window then serves for measuring. With
  // neither window the row height stays 0 and the columns keep their last edges.
  WindowRecord* window = w.fitWindow != nullptr ? w.fitWindow : d->frameWindow;
  int rowHeight = 0;
  if (window != nullptr) {
    // Measuring uses font sizes made for the output's scale and kind of file, so that the column
    // edges fit the exported text and not the text on screen.
    OutputColumnRuler measure(
        window, LayoutFontSizesForOutput(d->exportFontSize, d->outputDevice.scale, backEnd == &d->epsBackEnd));
    int ascent = 0, descent = 0, leading = 0;
    GetFontAscentDescent(measure.layout(), &ascent, &descent, &leading);
    // The font's leading is taken as reported, without the fallback of RowHeightOf, so rows in a
    // file can be closer together than on screen.
    rowHeight = ascent + descent + leading;
    LayoutColumns(measure.ruler(), d, rect, amplitude);
  }
  // Cleared first so that the status returned at the end belongs to this export alone.
  d->outputDevice.status = 0;
  // No picture in files: its box stays empty.
  const int boxBottom = rect->top + (amplitude ? 48 : 39);
  backEnd->BeginFitClip(&d->outputDevice, rect->left, rect->top, rect->right, rect->bottom);
  if (amplitude)
    DrawAmplitudeFitTable(d, backEnd, rect->left + rowHeight, boxBottom + rowHeight / 2, rowHeight);
  else
    DrawDurationFitTable(d, backEnd, rect->left + rowHeight, boxBottom + rowHeight / 2, rowHeight);
  return d->outputDevice.status;
}

void DrawHeader(FitDocumentState* d, const WindowRect* rect, double resolution, int rowHeight, bool amplitude) {
  if (amplitude)
    DrawAmplitudeFitHeader(d, rect, resolution, rowHeight);
  else
    DrawDurationFitHeader(d, rect, resolution, rowHeight);
}

// The printer's page: the formula picture scaled from the screen to the
// printer's resolution, the table below it. The status is left as it is.
void Print(FitDocumentState* d, DrawingRecord* printer, bool amplitude) {
  const FitHistogramWindowState& w = amplitude ? d->amplitudeHistogramWindow : d->durationHistogramWindow;
  DrawingRecord* dr = &d->outputDevice.drawingRecord;
  *dr = *printer;
  SetUpDrawingRecord(dr);
  // The size is set as it stands, while the window drawing first converts fontSize from points to
  // device units.
  SetFontSize(dr, d->exportFontSize);
  const int rowHeight = RowHeightOf(dr);
  const WindowRect& r = d->exportRect;
  {
    // The inner block ends the ruler's life before the clip is set and the drawing starts on the
    // same printer record.
    OutputColumnRuler measure(w.fitWindow != nullptr ? w.fitWindow : d->frameWindow, d->fontSize, dr);
    LayoutColumns(measure.ruler(), d, &r, amplitude);
  }
  SetClipRect(dr, r.left, r.top, r.right, r.bottom);
  DrawHeader(d, &r, d->exportResolution, rowHeight, amplitude);
  ResetClipRect(dr);
  RestoreDrawingRecord(dr);
}

// A picture measures every text 0 wide, so a right-aligned text would start
// at its column's right edge: the edges move one column to the right (the
// first to 0) and each column's texts start at its left edge instead.
PictureRecord* RenderMetafile(FitDocumentState* d, bool amplitude) {
  FitHistogramWindowState& w = amplitude ? d->amplitudeHistogramWindow : d->durationHistogramWindow;
  const WindowRect& r = d->exportRect;
  const int columns = amplitude ? 4 : 3;
  int rowHeight = 0;
  WindowRecord* window = w.fitWindow != nullptr ? w.fitWindow : d->frameWindow;
  if (window != nullptr) {
    // Row height and columns are measured on an open window before the picture begins. A local
    // record is used, so the document's output device is left alone meanwhile.
    DrawingRecord own{};
    BeginWindowDrawing(window, &own);
    SetUpDrawingRecord(&own);
    SetFontSize(&own, d->exportFontSize);
    rowHeight = RowHeightOf(&own);
    LayoutColumns(RulerOn(&own), d, &r, amplitude);
    RestoreDrawingRecord(&own);
    EndWindowDrawing(window, &own);
  }
  // Runs from the last column down so that each edge is read before it is overwritten: edges 40,
  // 90, 150 become 0, 40, 90. Going upwards would copy the first edge into all of them. The moved
  // edges stay in the window's state until the next LayoutColumns.
  for (int c = columns - 1; c > 0; --c) w.fitColumnRight[c] = w.fitColumnRight[c - 1];
  w.fitColumnRight[0] = 0;
  d->outputDevice.status = 0;
  const FitPictureSetup setup{FitPicturePen::None, 0, true};
  PictureRecord* picture = BeginFitExportPicture(d, setup);
  // No picture was begun, so EndFitExportPicture must not be called.
  if (picture == nullptr) return nullptr;
  // The clipboard picture keeps the formula at its screen size.
  const double resolution = d->graphFileType == FitGraphClipboard ? d->screenResolution : d->exportResolution;
  DrawHeader(d, &r, resolution, rowHeight, amplitude);
  return EndFitExportPicture(d, setup, picture);
}

}  // namespace

std::int32_t DrawAmplitudeFitParametersWindowForExport(FitDocumentState* document, const FitOutputBackEnd* backEnd,
                                                       const WindowRect* rect) {
  return Export(document, backEnd, rect, true);
}
std::int32_t DrawDurationFitParametersWindowForExport(FitDocumentState* document, const FitOutputBackEnd* backEnd,
                                                      const WindowRect* rect) {
  return Export(document, backEnd, rect, false);
}

void InitFitParametersWindowsUnit() {
  static bool done = false;
  if (done) return;
  // Set before the nested call, so that a call coming back here during initialisation returns at
  // once.
  done = true;
  InitHistogramFitUnit();
}

void PrintAmplitudeFitParametersWindow(FitDocumentState* document, DrawingRecord* printer) {
  Print(document, printer, true);
}
void PrintDurationFitParametersWindow(FitDocumentState* document, DrawingRecord* printer) {
  Print(document, printer, false);
}
PictureRecord* RenderAmplitudeFitParametersWindowMetafile(FitDocumentState* document) {
  return RenderMetafile(document, true);
}
PictureRecord* RenderDurationFitParametersWindowMetafile(FitDocumentState* document) {
  return RenderMetafile(document, false);
}
