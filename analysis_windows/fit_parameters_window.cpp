// The Fit Parameters windows: opening (which starts the fit mode), the
// formula picture and the term table, and the window on its outputs.
#include "analysis_windows/fit_parameters_window.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/document.h"
#include "analysis/histogram.h"
#include "analysis/histogram_fit_target.h"
#include "common/output/column_ruler.h"
#include "common/output/fit_parameter_columns.h"
#include "common/output/formula_bitmap.h"
#include "analysis_windows/window_kinds.h"
#include "analysis_windows/window_services.h"
#include "framework/base/decimal.h"
#include "numerics/fit/fit_methods.h"

namespace {

// Draws the mixture formula picture and the term table for either histogram, picked by
// HistogramId, and resets the terms when the fit mode starts and ends. Screen, metafile and
// printer output go through DrawFitParameters, which places the picture and then calls
// DrawFitTable; vector export calls DrawFitTable directly. The table's column edges live in the
// histogram's window state, so each output lays them out for its own rectangle and font before it
// draws. All outputs share the document's one output device and its drawing record. The named
// twins at the end pass a fixed id to the functions above them.
constexpr double kAmperesPerPicoampere = 1e-12;
// Illustrator and EPS files carry no picture: a blank box 323 units wide and
// this high stands in for the formula.
constexpr int kExportFormulaHeight = 48;

// Any id but Sweep maps to the selection window, so a further histogram would need its own case
// here.
WindowKind FitKindOf(HistogramId id) {
  return id == HistogramId::Sweep ? WindowKind::SweepFitParameters : WindowKind::SelectionFitParameters;
}

// A negative result from FormatDouble empties the buffer, so the caller gets an empty string
// instead of unfinished characters. The current and deviation cells then still show their unit.
std::string Fixed(double value, int decimals, const char* conversion) {
  char buffer[64];
  if (FormatDouble(value, decimals, conversion, buffer, sizeof buffer) < 0) buffer[0] = '\0';
  return buffer;
}

// The longest value, -2147483648, takes 11 characters and a terminator, which fits the 16 bytes.
std::string Integer(std::int32_t value) {
  char buffer[16];
  FormatInteger(value, buffer);
  return buffer;
}

// Alignment 2 ends the text at x, as the table cells need against their right edges; the
// free-standing lines pass 0 and start at x.
void Text(const OutputBackEnd* backEnd, OutputDevice* device, double x, double y, std::int32_t alignment,
          const std::string& text) {
  backEnd->drawText(device, x, y, alignment, text.c_str(), static_cast<std::int32_t>(text.size()));
}

// The term table as drawn: the headings, then each term's number, current,
// weight and deviation.
std::vector<std::string> TermTexts(const AmplitudeHistogram& h) {
  // LayoutColumns measures these texts and DrawFitTable draws them, finding a cell's column from
  // its index alone. The headings and each term's cells must therefore keep the same number and
  // order.
  std::vector<std::string> texts = {"Term", "Current", "Weight", "StdDev"};
  const std::int32_t terms = TermCountOf(h);
  for (std::int32_t i = 0; i < terms; ++i) {
    const HistogramFitTerm& t = h.terms[i];
    texts.push_back(Integer(i + 1));
    // Currents are held in amperes: 2.5e-12 is shown as 2.500pA.
    texts.push_back(Fixed(t.current / kAmperesPerPicoampere, 3, "f") + "pA");
    texts.push_back(Fixed(t.weight, 3, "f"));
    texts.push_back(Fixed(t.stdDev / kAmperesPerPicoampere, 3, "f") + "pA");
  }
  return texts;
}

// Writes the right edges into the window state, where DrawFitTable reads them. It has to run again
// whenever the terms, the font or the rectangle change, because the widths come from the texts
// themselves.
void LayoutColumns(DocumentState* document, HistogramId id, const ColumnRuler& ruler, const WindowRect& rect) {
  LayoutSelectionFitColumns(ruler, HistogramStateOf(document, id)->columnRight, &rect,
                            TermTexts(*HistogramOf(document, id)));
}

// The line height of the screen, printer and picture: fonts there report no
// leading, and the lines get a fifth of the font's height as air.
std::int32_t SpacedLineHeight(DrawingRecord* drawing) {
  int ascent = 0, descent = 0, leading = 0;
  GetFontAscentDescent(drawing, &ascent, &descent, &leading);
  // An ascent of 13 and a descent of 4 give 0.2 * 17 = 3.4, cut to 3, so the line is 20 high. A
  // font less than 5 units high gets no extra space.
  if (leading == 0) leading = static_cast<int>(0.2 * (ascent + descent));
  return ascent + descent + leading;
}

// Takes the leading as the font reports it, even when it is 0. Vector export uses this height, the
// other outputs the spaced one.
std::int32_t PlainLineHeight(DrawingRecord* drawing) {
  int ascent = 0, descent = 0, leading = 0;
  GetFontAscentDescent(drawing, &ascent, &descent, &leading);
  return ascent + descent + leading;
}

// Measures with the output font on the window's own drawing context (the
// frame's while the window is closed): the column edges for rect, and a line
// height.
std::int32_t MeasureOutputColumns(DocumentState* document, HistogramId id, const WindowRect& rect, bool spaced,
                                  const OutputBackEnd* backEnd = nullptr) {
  HistogramWindowState& s = *HistogramStateOf(document, id);
  // A closed window has no drawing context to measure on, so the frame stands in; metafile and
  // export output thus work without an open window.
  OutputColumnRuler measure(s.fitWindow != nullptr ? s.fitWindow : DocumentFrame(document),
                            LayoutFontSizes(document, backEnd));
  const std::int32_t lineHeight = spaced ? SpacedLineHeight(measure.layout()) : PlainLineHeight(measure.layout());
  // Besides returning the line height, this call replaces the column edges of the last screen
  // drawing. DrawOnScreen lays the columns out again each time and so does not depend on them.
  LayoutColumns(document, id, measure.ruler(), rect);
  return lineHeight;
}

// The screen steps after the drawing record is set up: the resolution, the
// window's own background, the font, the columns and the content, clipped.
void DrawOnScreen(DocumentState* document, HistogramId id, WindowRecord* window) {
  HistogramWindowState& s = *HistogramStateOf(document, id);
  DrawingRecord* dr = &document->outputDevice.drawingRecord;
  // Stored before DrawFitParameters runs, which divides by it. The same value is passed as the
  // resolution below, so the picture is drawn at scale 1.
  document->screenResolution = GetPixelsPerInch(dr);
  WindowRect client;
  GetClientBounds(window, &client);
  SetClipRect(dr, client.left, client.top, client.right, client.bottom);
  SetBackgroundColor(dr, s.fitBackgroundColor);
  EraseRect(dr, client.left, client.top, client.right, client.bottom);
  // The font must be set before the next two steps, since both the line height and the column
  // widths are measured with it.
  SetFontSize(dr, FontPointsToDevice(document->fontSize, document->screenResolution));
  const std::int32_t lineHeight = SpacedLineHeight(dr);
  LayoutColumns(document, id, RulerOn(dr), client);
  DrawFitParameters(document, id, client, document->screenResolution, lineHeight);
  ResetClipRect(dr);
}

// The histogram draws its fit curves and handles only while its Fit Parameters window exists, so
// opening or closing that window changes the histogram's picture too.
void RefreshHistogramOf(DocumentState* document, HistogramId id) {
  RefreshAnalysisWindow(id == HistogramId::Sweep ? WindowKind::SweepHistogram : WindowKind::SelectionHistogram,
                        HistogramStateOf(document, id)->window);
}

// Runs for a newly created window. Whatever an earlier fit left in the first term is overwritten;
// the term count is not set here but relied on to be one already.
void StartFitMode(WindowRecord* window, HistogramId id) {
  DocumentState* document = DocumentOf(window);
  AmplitudeHistogram& h = *HistogramOf(document, id);
  // Closing the window left one term; it starts at the axis's left end.
  h.terms[0] = HistogramFitTerm{0.0, h.origin, h.tickStep, 0.0};
  // Comes after the term is written, because the histogram draws from the terms array.
  RefreshHistogramOf(document, id);
}

// Takes the document and not a window, because it runs after the window has been destroyed.
void EndFitMode(DocumentState* document, HistogramId id) {
  // The Fit Parameters window governs its histogram's fit items.
  UpdateAnalysisWindowMenuItems(document);
  // Only the count goes back. The old values stay in the array until StartFitMode overwrites the
  // first term at the next opening.
  HistogramOf(document, id)->termCount = 1;
  RefreshHistogramOf(document, id);
}

}  // namespace

// ---------------------------------------------------------------- both, by id

void OpenFitParametersWindow(WindowRecord* frame, HistogramId id) { OpenAnalysisWindow(frame, FitKindOf(id)); }

// The window kinds' rows pass just a window or a document, so the choice of function is what tells
// the two histograms apart.
void StartSweepFitMode(WindowRecord* window) { StartFitMode(window, HistogramId::Sweep); }
void StartSelectionFitMode(WindowRecord* window) { StartFitMode(window, HistogramId::Selection); }
void EndSweepFitMode(DocumentState* document) { EndFitMode(document, HistogramId::Sweep); }
void EndSelectionFitMode(DocumentState* document) { EndFitMode(document, HistogramId::Selection); }

void PaintFitParametersWindow(HistogramId id, WindowRecord* window, DrawingRecord* paint) {
  DocumentState* document = DocumentOf(window);
  // The client rectangle this returns is not used: DrawOnScreen fetches it itself, since
  // RedrawFitParameters has none to hand over.
  BeginAnalysisWindowPaint(document, window, paint, FitKindOf(id), false);
  DrawOnScreen(document, id, window);
  EndAnalysisWindowPaint(document);
}

// Draws outside a paint request, so it obtains the window's drawing context itself and gives it
// back. With the window closed it does nothing, and callers need not check first.
void RedrawFitParameters(DocumentState* document, HistogramId id) {
  WindowRecord* window = HistogramStateOf(document, id)->fitWindow;
  if (window == nullptr) return;
  DrawingRecord* dr = &document->outputDevice.drawingRecord;
  BeginWindowDrawing(window, dr);
  SetUpDrawingRecord(dr);
  DrawOnScreen(document, id, window);
  // Undone in reverse order: the record is restored while the window's drawing context is still
  // held.
  RestoreDrawingRecord(dr);
  EndWindowDrawing(window, dr);
}

// The columns must already be laid out for this rectangle and font. The screen back-end serves
// screen, picture and printer alike, because the device's drawing record decides where the output
// goes.
void DrawFitParameters(DocumentState* document, HistogramId id, WindowRect rect, double resolution,
                       std::int32_t lineHeight) {
  OutputDevice* out = &document->outputDevice;
  // The picture keeps its size on paper: its pixels are screen pixels. A
  // resolution not yet measured counts as the drawing's own.
  const double scale = document->screenResolution > 0 ? resolution / document->screenResolution : 1.0;
  DrawingRect box{rect.left, rect.top, 0, 0};
  // Printing at 600 units per inch with a 96 per inch screen gives a scale of 6.25, so 100 picture
  // pixels cover 625 printer units.
  box.right = box.left + SaturateToDevice(std::trunc(kFormulaBitmapWidth * scale));
  box.bottom = box.top + SaturateToDevice(std::trunc(kFormulaBitmapHeight * scale));
  // The picture's set bits take the background colour: the window's own in
  // every output, as the screen shows it.
  SetBackgroundColor(&out->drawingRecord, HistogramStateOf(document, id)->fitBackgroundColor);
  // A nonzero result is an error code. The message then replaces the table as well as the picture.
  const int error = DrawBitmapResource(document->instance, &out->drawingRecord, kFormulaBitmapId, &box);
  if (error == 0) {
    // The table starts one line height in from the picture's left edge and half a line below it;
    // for a line height of 21 the integer division gives 10.
    DrawFitTable(document, id, &document->screenBackEnd, box.left + lineHeight, box.bottom + lineHeight / 2,
                 lineHeight);
  } else {
    Text(&document->screenBackEnd, out, rect.left + 10, lineHeight, 0,
         "Fail in loading the resource bitmap! Error code " + Integer(error));
  }
}

double ComputeFitLogLikelihoodRatio(DocumentState* document, HistogramId id) {
  const AmplitudeHistogram& h = *HistogramOf(document, id);
  // The whole array goes to the likelihood function, so the slots past the last term must be zero,
  // which gives them no weight.
  double p[kFitParameterCapacity] = {};
  // Each term takes three slots, so a third of the capacity is the most terms that fit; the clamp
  // keeps the loop inside the array.
  const std::int32_t terms = ClampTermCount(h.termCount, kFitParameterCapacity / 3);
  for (std::int32_t j = 0; j < terms; ++j) {
    p[3 * j] = h.terms[j].weight;
    p[3 * j + 1] = h.terms[j].current;
    p[3 * j + 2] = h.terms[j].stdDev;
  }
  const bool sweep = id == HistogramId::Sweep;
  HistogramFitTarget fit;
  // When no target can be built the result is 0, the same number a perfect fit would give.
  if (!BuildHistogramFitTarget(document, sweep ? kSweepHistogramFit : kSelectionHistogramFit, &fit)) return 0.0;
  const double objective = ComputeMixtureNegLogLikelihood(&fit.target.histogram, p, kFitParameterCapacity);
  // Uses the same target as the objective, so the two values can be compared. A perfect value of
  // 1200 and a fit value of 1250 give -50; the nearer to 0, the better the fit.
  const double perfect = sweep ? ComputeSweepHistogramSaturatedLikelihood(&fit.target.histogram)
                               : ComputeSelectionHistogramSaturatedLikelihood(&fit.target.histogram);
  // Both values are negative log likelihoods: the fit's log likelihood less
  // the perfect fit's is the perfect value less the fit's.
  return perfect - objective;
}

void DrawFitTable(DocumentState* document, HistogramId id, const OutputBackEnd* backEnd, double x, double y,
                  double lineHeight) {
  const AmplitudeHistogram& h = *HistogramOf(document, id);
  const HistogramWindowState& s = *HistogramStateOf(document, id);
  OutputDevice* out = &document->outputDevice;
  Text(backEnd, out, x, y, 0, "Data points in histogram: " + Integer(h.includedCount));
  // Computed anew at each drawing, so the figure follows the terms while the mouse edits them.
  Text(backEnd, out, x, y + lineHeight, 0,
       "Log likelihood: " + Fixed(ComputeFitLogLikelihoodRatio(document, id), 2, "E"));
  // With a line height of 20 the text lines stand at y and y + 20, the headings at y + 50 and the
  // first term at y + 70.
  const double header = y + 2.5 * lineHeight;
  const std::vector<std::string> texts = TermTexts(h);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // With the four columns of TermTexts, text 6 falls in row 1, column 2: the first term's
    // weight.
    const std::size_t row = i / kGaussianTermColumns;
    Text(backEnd, out, s.columnRight[i % kGaussianTermColumns], header + row * lineHeight, 2, texts[i]);
  }
}

PictureRecord* RenderFitParametersWindowMetafile(DocumentState* document, HistogramId id) {
  HistogramWindowState& s = *HistogramStateOf(document, id);
  OutputDevice& out = document->outputDevice;
  const WindowRect& r = document->exportRect;
  // Measured before the picture is begun, because text widths cannot be had from the picture
  // itself.
  const std::int32_t lineHeight = MeasureOutputColumns(document, id, r, true);
  out.status = 0;
  // Text on a picture measures 0 wide, so a right-aligned text starts at its
  // anchor: with each anchor moved one column left, every column's texts
  // start at that column's left edge.
  s.columnRight[3] = s.columnRight[2];
  // The edges move from the last column to the first, so each is read before it is overwritten:
  // 50, 120, 190, 260 become 0, 50, 120, 190.
  s.columnRight[2] = s.columnRight[1];
  s.columnRight[1] = s.columnRight[0];
  // The shifted edges stay in the window state afterwards; the other outputs lay out their own
  // before drawing.
  s.columnRight[0] = 0;
  // File type 1 takes the screen's resolution, which makes the picture scale 1 in
  // DrawFitParameters.
  const double resolution = document->graphFileType == 1 ? document->screenResolution : document->exportResolution;
  PictureRecord* picture = BeginPicture(DocumentFrame(document), &out.drawingRecord, out.pictureFileName, r.left,
                                        r.top, r.right, r.bottom, static_cast<int>(std::trunc(resolution)));
  // Nothing has been set up on the record yet, so this exit has nothing to restore.
  if (picture == nullptr) {
    out.status = -1;
    return nullptr;
  }
  SetUpDrawingRecord(&out.drawingRecord);
  SetFontSize(&out.drawingRecord, document->outputFontSize);
  SetClipRect(&out.drawingRecord, r.left, r.top, r.right, r.bottom);
  DrawFitParameters(document, id, r, resolution, lineHeight);
  ResetClipRect(&out.drawingRecord);
  // The picture is returned in this case too; the caller learns of the failure from the status.
  if (EndPicture(&out.drawingRecord, picture) == 0) out.status = -1;
  RestoreDrawingRecord(&out.drawingRecord);
  return picture;
}

void PrintFitParametersWindow(DocumentState* document, HistogramId id, DrawingRecord* printer) {
  HistogramWindowState& s = *HistogramStateOf(document, id);
  OutputDevice& out = document->outputDevice;
  const WindowRect& r = document->exportRect;
  // Copying the printer's record into the shared device makes the screen back-end draw on the
  // printer.
  out.drawingRecord = *printer;
  SetUpDrawingRecord(&out.drawingRecord);
  SetFontSize(&out.drawingRecord, document->outputFontSize);
  // Read from the printer record after its font is set, so that line spacing is in printer units.
  const std::int32_t lineHeight = SpacedLineHeight(&out.drawingRecord);
  {
    // Widths are measured on the window's or frame's context with the printer's record as a
    // further input. The braces end the ruler's life before drawing starts.
    OutputColumnRuler measure(s.fitWindow != nullptr ? s.fitWindow : DocumentFrame(document), document->fontSize,
                              &out.drawingRecord);
    LayoutColumns(document, id, measure.ruler(), r);
  }
  SetClipRect(&out.drawingRecord, r.left, r.top, r.right, r.bottom);
  DrawFitParameters(document, id, r, document->exportResolution, lineHeight);
  ResetClipRect(&out.drawingRecord);
  RestoreDrawingRecord(&out.drawingRecord);
}

std::int32_t DrawFitParametersWindowForExport(DocumentState* document, HistogramId id,
                                              const OutputBackEnd* backEnd, WindowRect rect) {
  const std::int32_t lineHeight = MeasureOutputColumns(document, id, rect, false, backEnd);
  OutputDevice* out = &document->outputDevice;
  out->status = 0;
  const int boxBottom = rect.top + kExportFormulaHeight;
  backEnd->setClip(out, rect.left, rect.top, rect.right, rect.bottom);
  // With a line height of 12 the first baseline lies 48 + 6 = 54 units below the top of the
  // rectangle and 12 units in from its left.
  DrawFitTable(document, id, backEnd, rect.left + lineHeight, boxBottom + lineHeight / 2, lineHeight);
  return out->status;
}

// ---------------------------------------------------------------- named twins

void OpenSweepFitParametersWindow(WindowRecord* frame) { OpenFitParametersWindow(frame, HistogramId::Sweep); }
void DestroySweepFitParametersWindow(WindowRecord* window) {
  DestroyAnalysisWindow(WindowKind::SweepFitParameters, window);
}
void RedrawSweepFitParametersWindowIfPending(DocumentState* document) {
  RedrawAnalysisWindowIfPending(WindowKind::SweepFitParameters, document);
}
bool IsSweepFitParametersWindow(const WindowRecord* window) {
  return IsAnalysisWindow(WindowKind::SweepFitParameters, window);
}
void PaintSweepFitParametersWindow(WindowRecord* window, DrawingRecord* paint) {
  PaintFitParametersWindow(HistogramId::Sweep, window, paint);
}
void RedrawSweepFitParameters(DocumentState* document) { RedrawFitParameters(document, HistogramId::Sweep); }
void DrawSweepFitParameters(DocumentState* document, WindowRect rect, double resolution, std::int32_t lineHeight) {
  DrawFitParameters(document, HistogramId::Sweep, rect, resolution, lineHeight);
}
void DrawSweepFitTable(DocumentState* document, const OutputBackEnd* backEnd, double x, double y,
                       double lineHeight) {
  DrawFitTable(document, HistogramId::Sweep, backEnd, x, y, lineHeight);
}
PictureRecord* RenderSweepFitParametersWindowMetafile(DocumentState* document) {
  return RenderFitParametersWindowMetafile(document, HistogramId::Sweep);
}
void PrintSweepFitParametersWindow(DocumentState* document, DrawingRecord* printer) {
  PrintFitParametersWindow(document, HistogramId::Sweep, printer);
}
std::int32_t DrawSweepFitParametersWindowForExport(DocumentState* document, const OutputBackEnd* backEnd,
                                                   WindowRect rect) {
  return DrawFitParametersWindowForExport(document, HistogramId::Sweep, backEnd, rect);
}

void OpenSelectionFitParametersWindow(WindowRecord* frame) {
  OpenFitParametersWindow(frame, HistogramId::Selection);
}
void DestroySelectionFitParametersWindow(WindowRecord* window) {
  DestroyAnalysisWindow(WindowKind::SelectionFitParameters, window);
}
void RedrawSelectionFitParametersWindowIfPending(DocumentState* document) {
  RedrawAnalysisWindowIfPending(WindowKind::SelectionFitParameters, document);
}
bool IsSelectionFitParametersWindow(const WindowRecord* window) {
  return IsAnalysisWindow(WindowKind::SelectionFitParameters, window);
}
void PaintSelectionFitParametersWindow(WindowRecord* window, DrawingRecord* paint) {
  PaintFitParametersWindow(HistogramId::Selection, window, paint);
}
void RedrawSelectionFitParameters(DocumentState* document) {
  RedrawFitParameters(document, HistogramId::Selection);
}
void DrawSelectionFitParameters(DocumentState* document, WindowRect rect, double resolution,
                                std::int32_t lineHeight) {
  DrawFitParameters(document, HistogramId::Selection, rect, resolution, lineHeight);
}
void DrawSelectionFitTable(DocumentState* document, const OutputBackEnd* backEnd, double x, double y,
                           double lineHeight) {
  DrawFitTable(document, HistogramId::Selection, backEnd, x, y, lineHeight);
}
PictureRecord* RenderSelectionFitParametersWindowMetafile(DocumentState* document) {
  return RenderFitParametersWindowMetafile(document, HistogramId::Selection);
}
void PrintSelectionFitParametersWindow(DocumentState* document, DrawingRecord* printer) {
  PrintFitParametersWindow(document, HistogramId::Selection, printer);
}
std::int32_t DrawSelectionFitParametersWindowForExport(DocumentState* document, const OutputBackEnd* backEnd,
                                                       WindowRect rect) {
  return DrawFitParametersWindowForExport(document, HistogramId::Selection, backEnd, rect);
}

// The flag is set before the other units are called, so a call that leads back here returns at
// once. Both functions of this kind call InitFitObjectiveUnit, which must therefore tolerate a
// second call.
void InitSweepFitParametersWindowUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  InitSweepHistogramWindowUnit();
  InitFitObjectiveUnit();
}

void InitSelectionFitParametersWindowUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  InitSelectionHistogramWindowUnit();
  InitFitObjectiveUnit();
}
