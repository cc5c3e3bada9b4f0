// The two Fit Parameters windows, one beside each histogram window: the
// picture of the mixture formula, the number of data points, the log
// likelihood of the fit against a perfect one and the table of terms. An
// open Fit Parameters window is its histogram's fit mode: the histogram
// draws the fit and its handles, the mouse edits the terms and Automatic Fit
// runs. Drawn on the screen, for vector export, as a metafile picture and on
// a printer.
#pragma once

#include <cstdint>

#include "analysis_windows/histogram_window.h"
#include "framework/drawing.h"
#include "framework/picture.h"
#include "framework/window.h"

struct DocumentState;
struct OutputBackEnd;

// ---------------------------------------------------------------- both, by id
// Opens the window, or brings it to the front; a new window starts the fit
// with one term at the left end of the amplitude axis, one tick wide and
// without height.
void OpenFitParametersWindow(WindowRecord* frame, HistogramId id);
// Draws the open window at once (during and after mouse edits and fits).
void RedrawFitParameters(DocumentState* document, HistogramId id);
void PaintFitParametersWindow(HistogramId id, WindowRecord* window, DrawingRecord* paint);
// The formula picture in a box scaled by resolution / screenResolution and
// the table below it; the picture's error text in its place when it cannot
// be drawn.
void DrawFitParameters(DocumentState* document, HistogramId id, WindowRect rect, double resolution,
                       std::int32_t lineHeight);
// The two text lines and the term table, the first baseline at (x, y).
void DrawFitTable(DocumentState* document, HistogramId id, const OutputBackEnd* backEnd, double x, double y,
                  double lineHeight);
// The log likelihood of the histogram's terms less that of a perfect fit.
double ComputeFitLogLikelihoodRatio(DocumentState* document, HistogramId id);
PictureRecord* RenderFitParametersWindowMetafile(DocumentState* document, HistogramId id);
void PrintFitParametersWindow(DocumentState* document, HistogramId id, DrawingRecord* printer);
std::int32_t DrawFitParametersWindowForExport(DocumentState* document, HistogramId id,
                                              const OutputBackEnd* backEnd, WindowRect rect);

// What the window kinds' rows run: after creation, and after destruction
// (the fit goes back to one term and the fit items are greyed).
void StartSweepFitMode(WindowRecord* window);
void StartSelectionFitMode(WindowRecord* window);
void EndSweepFitMode(DocumentState* document);
void EndSelectionFitMode(DocumentState* document);

// ---------------------------------------------------------------- named twins
void OpenSweepFitParametersWindow(WindowRecord* frame);
void DestroySweepFitParametersWindow(WindowRecord* window);
void RedrawSweepFitParametersWindowIfPending(DocumentState* document);
bool IsSweepFitParametersWindow(const WindowRecord* window);
void PaintSweepFitParametersWindow(WindowRecord* window, DrawingRecord* paint);
void RedrawSweepFitParameters(DocumentState* document);
void DrawSweepFitParameters(DocumentState* document, WindowRect rect, double resolution, std::int32_t lineHeight);
void DrawSweepFitTable(DocumentState* document, const OutputBackEnd* backEnd, double x, double y,
                       double lineHeight);
PictureRecord* RenderSweepFitParametersWindowMetafile(DocumentState* document);
void PrintSweepFitParametersWindow(DocumentState* document, DrawingRecord* printer);
std::int32_t DrawSweepFitParametersWindowForExport(DocumentState* document, const OutputBackEnd* backEnd,
                                                   WindowRect rect);

void OpenSelectionFitParametersWindow(WindowRecord* frame);
void DestroySelectionFitParametersWindow(WindowRecord* window);
void RedrawSelectionFitParametersWindowIfPending(DocumentState* document);
bool IsSelectionFitParametersWindow(const WindowRecord* window);
void PaintSelectionFitParametersWindow(WindowRecord* window, DrawingRecord* paint);
void RedrawSelectionFitParameters(DocumentState* document);
void DrawSelectionFitParameters(DocumentState* document, WindowRect rect, double resolution,
                                std::int32_t lineHeight);
void DrawSelectionFitTable(DocumentState* document, const OutputBackEnd* backEnd, double x, double y,
                           double lineHeight);
PictureRecord* RenderSelectionFitParametersWindowMetafile(DocumentState* document);
void PrintSelectionFitParametersWindow(DocumentState* document, DrawingRecord* printer);
std::int32_t DrawSelectionFitParametersWindowForExport(DocumentState* document, const OutputBackEnd* backEnd,
                                                       WindowRect rect);

void InitSweepFitParametersWindowUnit();
void InitSelectionFitParametersWindowUnit();
