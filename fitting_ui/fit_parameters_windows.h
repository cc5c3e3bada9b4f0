// The "Amplitude Fit Parameters" and "Duration Fit Parameters" windows: the
// formula picture, the events in the histogram, the log likelihood of the
// current components and one row per component. A window's being open is
// the fitting switch of its histogram: the fit is drawn and editable, and
// Automatic Fit is enabled; closing it leaves the fit its first component.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/output/column_ruler.h"
#include "fitting/document.h"
#include "framework/picture.h"

// The duration formula picture: monochrome bitmap resource 601.
inline constexpr int kDurationFormulaBitmapId = 601;
inline constexpr int kDurationFormulaBitmapWidth = 355;
inline constexpr int kDurationFormulaBitmapHeight = 67;
// Registers the formula pictures of both fit windows (600, shared with the
// analysis program, and 601) with the instance (once).
void RegisterFitFormulaBitmaps(InstanceHandle instance);

// Opening resets the first component (the histogram's first tick and one
// tick wide; the duration's second decade) and redraws the histogram.
void OpenAmplitudeFitParametersWindow(WindowRecord* caller);
void OpenDurationFitParametersWindow(WindowRecord* caller);
void DestroyAmplitudeFitParametersWindow(WindowRecord* window);
void DestroyDurationFitParametersWindow(WindowRecord* window);
bool IsAmplitudeFitParametersWindow(const WindowRecord* window);
bool IsDurationFitParametersWindow(const WindowRecord* window);
void PaintAmplitudeFitParametersWindow(WindowRecord* window, DrawingRecord* paint);
void PaintDurationFitParametersWindow(WindowRecord* window, DrawingRecord* paint);

// Column right edges of the duration table: each the previous (the first:
// left) plus the width of the column's template, or of its widest text and a
// space (LayoutFitTermColumns). The amplitude table's are
// LayoutSelectionFitColumns, shared with the analysis program.
void MeasureDurationFitColumns(const ColumnRuler& ruler, double columnRight[3], int left,
                               std::span<const std::string> texts);

// The formula picture at the rectangle's top left, scaled by resolution /
// screenResolution, then the table below it (screen drawing only).
void DrawAmplitudeFitHeader(FitDocumentState* document, const WindowRect* rect, double resolution,
                            std::int32_t rowHeight);
void DrawDurationFitHeader(FitDocumentState* document, const WindowRect* rect, double resolution,
                           std::int32_t rowHeight);
// Events, log likelihood, headings and rows from (x, y), in the current colour.
void DrawAmplitudeFitTable(FitDocumentState* document, const FitOutputBackEnd* backEnd, double x, double y,
                           double rowHeight);
void DrawDurationFitTable(FitDocumentState* document, const FitOutputBackEnd* backEnd, double x, double y,
                          double rowHeight);
// The log likelihood the windows show: -objective + the saturated value.
double AmplitudeFitLogLikelihood(const FitAmplitudeHistogramData* data);
double DurationFitLogLikelihood(const FitDurationHistogramData* data);

// Immediate redraw of an open fit window (while dragging and fitting).
void RedrawAmplitudeFitParameters(FitDocumentState* document);
void RedrawDurationFitParameters(FitDocumentState* document);

// Printing draws the formula scaled to exportResolution and the table into
// exportRect; the picture puts each column's texts at its left edge (a
// picture measures no text). Null (status -1) when it cannot be begun.
void PrintAmplitudeFitParametersWindow(FitDocumentState* document, DrawingRecord* printer);
void PrintDurationFitParametersWindow(FitDocumentState* document, DrawingRecord* printer);
PictureRecord* RenderAmplitudeFitParametersWindowMetafile(FitDocumentState* document);
PictureRecord* RenderDurationFitParametersWindowMetafile(FitDocumentState* document);
std::int32_t DrawAmplitudeFitParametersWindowForExport(FitDocumentState* document, const FitOutputBackEnd* backEnd,
                                                       const WindowRect* rect);
std::int32_t DrawDurationFitParametersWindowForExport(FitDocumentState* document, const FitOutputBackEnd* backEnd,
                                                      const WindowRect* rect);

// After the window is gone: one component, Automatic Fit greyed, the histogram redrawn.
void AfterAmplitudeFitParametersDestroyed(FitDocumentState* document);
void AfterDurationFitParametersDestroyed(FitDocumentState* document);

void InitFitParametersWindowsUnit();
