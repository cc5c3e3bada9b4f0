// The "Amplitude Histogram" and "Duration Histogram" windows: the histograms
// of the selected levels as bars with axes and labels, and while the
// histogram's fit-parameters window is open the fitted mixture (sum curve,
// component curves and the drag handles of each component, on the plot).
// The drawers draw through any FitOutputBackEnd; each drawing rewrites the
// plot rectangle, the layout results and the handle records in the device
// units of its target. The commands of the two window menus are in
// histogram_commands.h.
#pragma once

#include <cstdint>

#include "common/output/term_handles.h"
#include "fitting/document.h"
#include "framework/picture.h"

// ---------------------------------------------------------------- amplitude
void InitAmplitudeHistogramWindowState(FitDocumentState* document);
void OpenAmplitudeHistogramWindow(WindowRecord* caller);
void RefreshAmplitudeHistogramWindow(WindowRecord* window);
bool IsAmplitudeHistogramWindow(const WindowRecord* window);
void PaintAmplitudeHistogramWindow(WindowRecord* window, DrawingRecord* paint);
// Vertical layout (which runs the horizontal one) on a rectangle.
void LayoutAmplitudeHistogramPlot(FitDocumentState* document, const FitOutputBackEnd* backEnd,
                                  const WindowRect* rect);
void LayoutAmplitudeHistogramAxis(FitDocumentState* document, const FitOutputBackEnd* backEnd,
                                  const WindowRect* rect);
// Axes, bars and (while the fit window is open) the fit, after a layout on
// the same rectangle; stops as soon as the output status is set.
void DrawAmplitudeHistogram(FitDocumentState* document, const FitOutputBackEnd* backEnd, const WindowRect* rect);
void DrawAmplitudeHistogramBars(FitDocumentState* document, const FitOutputBackEnd* backEnd);
void DrawAmplitudeHistogramFit(FitDocumentState* document, const FitOutputBackEnd* backEnd);
// One component's peak box, width bar and width box; returns the peak box,
// the width box through widthBox. The width box is tried at the end `first`
// of its bar first (a drawing's right end, a width drag's own end).
WindowRect DrawAmplitudeFitTerm(FitDocumentState* document, const FitOutputBackEnd* backEnd, std::int32_t component,
                                double plotBottom, double plotTop, double plotLeft, double handleSize,
                                WindowRect* widthBox, WidthBoxEnd first = WidthBoxEnd::Right);
// Where the handles of an amplitude component stand on a plot laid out with
// its left edge at plotLeft and handles of half side handleSize, with the
// plot's x geometry they were found in; false for a component whose mean
// has no place on the plot.
bool LocateAmplitudeTermHandles(const FitAmplitudeHistogramData& histogram, std::int32_t component, double plotLeft,
                                double handleSize, WidthBoxEnd first, TermHandleAxis* axis, TermHandleSpots* spots);
// The device x of a component's mean (time constant) on a plot laid out with
// its left edge at plotLeft.
double ComponentX(const FitAmplitudeHistogramData& histogram, std::int32_t component, double plotLeft);
double ComponentX(const FitDurationHistogramData& histogram, std::int32_t component, double plotLeft);
// A mean (pA) or a time constant (s) kept on its axis, from "Minimum" to
// the last tick: where the mouse puts a component.
double AmplitudeOnAxis(const FitAmplitudeHistogramData& histogram, double pA);
double TimeConstantOnAxis(const FitDurationHistogramData& histogram, double seconds);
// The picture over exportRect at exportResolution; null (status -1) when it
// cannot be begun, status -1 too when it cannot be closed.
PictureRecord* RenderAmplitudeHistogramWindowMetafile(FitDocumentState* document);
void PrintAmplitudeHistogramWindow(FitDocumentState* document, DrawingRecord* printer);
std::int32_t DrawAmplitudeHistogramWindowForExport(FitDocumentState* document, const FitOutputBackEnd* backEnd,
                                                   const WindowRect* rect);

// ---------------------------------------------------------------- duration
void InitDurationHistogramWindowState(FitDocumentState* document);
void OpenDurationHistogramWindow(WindowRecord* caller);
void RefreshDurationHistogramWindow(WindowRecord* window);
bool IsDurationHistogramWindow(const WindowRecord* window);
void PaintDurationHistogramWindow(WindowRecord* window, DrawingRecord* paint);
// The duration histogram built where it is not yet, nor was refused; the
// layout does it first when the histogram has no bins.
void BuildDurationHistogramOnce(WindowRecord* frame);
void LayoutDurationHistogramPlot(FitDocumentState* document, const FitOutputBackEnd* backEnd,
                                 const WindowRect* rect);
void LayoutDurationHistogramAxis(FitDocumentState* document, const FitOutputBackEnd* backEnd,
                                 const WindowRect* rect);
void DrawDurationHistogram(FitDocumentState* document, const FitOutputBackEnd* backEnd, const WindowRect* rect);
void DrawDurationHistogramBars(FitDocumentState* document, const FitOutputBackEnd* backEnd);
void DrawDurationHistogramFit(FitDocumentState* document, const FitOutputBackEnd* backEnd);
WindowRect DrawDurationFitTerm(FitDocumentState* document, const FitOutputBackEnd* backEnd, std::int32_t component,
                               double plotBottom, double plotTop, double plotLeft, double handleSize);
// The picture over exportRect at exportResolution; null (status -1) when it
// cannot be begun, status -1 too when it cannot be closed.
PictureRecord* RenderDurationHistogramWindowMetafile(FitDocumentState* document);
void PrintDurationHistogramWindow(FitDocumentState* document, DrawingRecord* printer);
std::int32_t DrawDurationHistogramWindowForExport(FitDocumentState* document, const FitOutputBackEnd* backEnd,
                                                  const WindowRect* rect);

// The fit curve of components first .. end - 1 of either histogram through
// the back-end's entry for it, on the plot of the histogram's last layout.
void DrawHistogramFitCurve(FitDocumentState* document, const FitOutputBackEnd* backEnd,
                           const FitAmplitudeHistogramData& data, std::int32_t first, std::int32_t end);
void DrawHistogramFitCurve(FitDocumentState* document, const FitOutputBackEnd* backEnd,
                           const FitDurationHistogramData& data, std::int32_t first, std::int32_t end);

// The kinds' slots: manual fitting's mouse entries and the close of the
// fit window with its histogram.
void FillAmplitudeHistogramWindowSlots(WindowTypeTable* table);
void FillDurationHistogramWindowSlots(WindowTypeTable* table);
void AfterAmplitudeHistogramDestroyed(FitDocumentState* document);
void AfterDurationHistogramDestroyed(FitDocumentState* document);

// The per-iteration drawing of the automatic fits (installed with the windows).
void InstallFitIterationDrawing();

void InitHistogramWindowsUnit();
