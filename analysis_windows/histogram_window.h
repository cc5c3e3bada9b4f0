// The two amplitude-histogram windows, "Sweep Histogram" and "Selection
// Histogram": one design on two document blocks. Each lays out its
// histogram in a plot, draws an amplitude axis in pA, a count axis and the
// bars, and, while its Fit Parameters window is open, the fitted mixture and
// the handles of its terms; all through an output back-end, so the same
// routines paint the screen, print, fill a metafile picture and write
// Illustrator and EPS files. The mouse side is histogram_window_mouse.h.
#pragma once

#include <cstdint>

#include "common/output/term_handles.h"
#include "framework/drawing.h"
#include "framework/picture.h"
#include "framework/window.h"

struct AmplitudeHistogram;
struct DocumentState;
struct HistogramWindowState;
struct OutputBackEnd;
struct OutputDevice;

// Which of the two; the numbers are those of the fit kinds of the histograms.
enum class HistogramId : int { Sweep = 0, Selection = 1 };

AmplitudeHistogram* HistogramOf(DocumentState* document, HistogramId id);
HistogramWindowState* HistogramStateOf(DocumentState* document, HistogramId id);

// ---------------------------------------------------------------- both, by id
void LayoutHistogram(DocumentState* document, HistogramId id, const OutputBackEnd* backEnd, WindowRect rect);
// Axes, bars and, while the Fit Parameters window is open, the fit; for the
// layout of the same rectangle.
void DrawHistogram(DocumentState* document, HistogramId id, const OutputBackEnd* backEnd, WindowRect rect);
void DrawHistogramXAxis(AmplitudeHistogram* histogram, HistogramWindowState* state, const OutputBackEnd* backEnd,
                        OutputDevice* device, double extent);
void DrawHistogramYAxis(AmplitudeHistogram* histogram, HistogramWindowState* state, const OutputBackEnd* backEnd,
                        OutputDevice* device, double extent);
void DrawHistogramBars(AmplitudeHistogram* histogram, HistogramWindowState* state, const OutputBackEnd* backEnd,
                       OutputDevice* device);
// The fit curves and the term handles; records the handle boxes.
void DrawHistogramFitTerms(HistogramId id, AmplitudeHistogram* histogram, HistogramWindowState* state,
                           const OutputBackEnd* backEnd, OutputDevice* device);
// The sum curve of all terms, or the curve of terms first .. end - 1.
void DrawHistogramFitCurve(HistogramId id, AmplitudeHistogram* histogram, HistogramWindowState* state,
                           const OutputBackEnd* backEnd, OutputDevice* device, std::int32_t first,
                           std::int32_t end);
// One term's peak box, width bar and width box; the boxes as drawn. The
// width box is tried at the end `first` of its bar first (a drawing's
// right end, a width drag's own end).
WindowRect PlaceTermHandles(const AmplitudeHistogram* histogram, const OutputBackEnd* backEnd, OutputDevice* device,
                            std::int32_t term, double plotBottom, double plotTop, double plotLeft, double handleSize,
                            WindowRect* widthBox, WidthBoxEnd first = WidthBoxEnd::Right);
// Where the handles of a term stand on a plot laid out with its left edge at
// plotLeft and handles of half side handleSize, with the plot's x geometry
// they were found in; false for a term whose mean has no place on the plot.
bool LocateHistogramTermHandles(const AmplitudeHistogram* histogram, std::int32_t term, double plotLeft,
                                double handleSize, WidthBoxEnd first, TermHandleAxis* axis, TermHandleSpots* spots);
// The device x of a term's mean on a plot laid out with its left edge at plotLeft.
double TermMeanX(const AmplitudeHistogram* histogram, std::int32_t term, double plotLeft);
// An amplitude (A) kept on the axis, origin .. origin + tickCount x tickStep:
// where the mouse puts a term's mean.
double AmplitudeOnAxis(const AmplitudeHistogram* histogram, double amperes);
void PaintHistogramWindow(HistogramId id, WindowRecord* window, DrawingRecord* paint);
PictureRecord* RenderHistogramWindowMetafile(DocumentState* document, HistogramId id);
void PrintHistogramWindow(DocumentState* document, HistogramId id, DrawingRecord* printer);
std::int32_t DrawHistogramWindowForExport(DocumentState* document, HistogramId id, const OutputBackEnd* backEnd,
                                          WindowRect rect);
// The automatic fit's display of one iteration: the plot with the fit, drawn
// at once with the window's last layout, and "Iteration:  " with the
// 1-based iteration number; nothing while the window is closed.
void DrawHistogramFitIteration(DocumentState* document, HistogramId id, std::int32_t iteration);

// ---------------------------------------------------------------- Sweep Histogram
void OpenSweepHistogramWindow(WindowRecord* frame);
void DestroySweepHistogramWindow(WindowRecord* window);
void RedrawSweepHistogramWindowIfPending(DocumentState* document);
bool IsSweepHistogramWindow(const WindowRecord* window);
void PaintSweepHistogramWindow(WindowRecord* window, DrawingRecord* paint);
void LayoutSweepHistogram(DocumentState* document, const OutputBackEnd* backEnd, WindowRect rect);
void DrawSweepHistogram(DocumentState* document, const OutputBackEnd* backEnd, WindowRect rect);
void DrawSweepFitTerms(AmplitudeHistogram* histogram, HistogramWindowState* state, const OutputBackEnd* backEnd,
                       OutputDevice* device);
WindowRect PlaceSweepTermHandles(const AmplitudeHistogram* histogram, const OutputBackEnd* backEnd,
                                 OutputDevice* device, std::int32_t term, double plotBottom, double plotTop,
                                 double plotLeft, double handleSize, WindowRect* widthBox);
PictureRecord* RenderSweepHistogramWindowMetafile(DocumentState* document);
void PrintSweepHistogramWindow(DocumentState* document, DrawingRecord* printer);
std::int32_t DrawSweepHistogramWindowForExport(DocumentState* document, const OutputBackEnd* backEnd,
                                               WindowRect rect);

// ---------------------------------------------------------------- Selection Histogram
void OpenSelectionHistogramWindow(WindowRecord* frame);
void DestroySelectionHistogramWindow(WindowRecord* window);
void RedrawSelectionHistogramWindowIfPending(DocumentState* document);
bool IsSelectionHistogramWindow(const WindowRecord* window);
void PaintSelectionHistogramWindow(WindowRecord* window, DrawingRecord* paint);
void LayoutSelectionHistogram(DocumentState* document, const OutputBackEnd* backEnd, WindowRect rect);
void DrawSelectionHistogram(DocumentState* document, const OutputBackEnd* backEnd, WindowRect rect);
void DrawSelectionFitTerms(AmplitudeHistogram* histogram, HistogramWindowState* state,
                           const OutputBackEnd* backEnd, OutputDevice* device);
WindowRect PlaceSelectionTermHandles(const AmplitudeHistogram* histogram, const OutputBackEnd* backEnd,
                                     OutputDevice* device, std::int32_t term, double plotBottom, double plotTop,
                                     double plotLeft, double handleSize, WindowRect* widthBox);
PictureRecord* RenderSelectionHistogramWindowMetafile(DocumentState* document);
void PrintSelectionHistogramWindow(DocumentState* document, DrawingRecord* printer);
std::int32_t DrawSelectionHistogramWindowForExport(DocumentState* document, const OutputBackEnd* backEnd,
                                                   WindowRect rect);

void InitSweepHistogramWindowUnit();
void InitSelectionHistogramWindowUnit();
