// The "Stationarity" window: a quantity of the selected levels smoothed over
// the time within the sweep, drawn against that time. The curve is rebuilt
// for every drawing at the resolution of the device drawn on (one value per
// device unit of the time axis), so a change of levels, settings or style
// only has to mark the window.
#pragma once

#include <cstdint>

#include "fitting/document.h"
#include "framework/drawing.h"
#include "framework/picture.h"
#include "framework/window.h"

void InitStationarityWindowState(StationarityWindowState* block);
void OpenStationarityWindow(WindowRecord* frame);
void DestroyStationarityWindow(WindowRecord* window);
void RefreshStationarityWindow(WindowRecord* window);
void PaintStationarityWindow(WindowRecord* window, DrawingRecord* paint);

// Layout, a new curve for the rectangle and the value axis. Without a curve
// (6 tau longer than the longest selected sweep, no selected sweep, no
// memory) the axes are drawn with titles and lines only.
void PrepareStationarityPlot(FitDocumentState* document, const WindowRect* rect);
// Plot area, time step and time scale; the last time label is measured with
// the output device's drawing record.
void LayoutStationarityPlot(FitDocumentState* document, const WindowRect* rect);
// Value step, axis start and value scale from the curve's extremes.
void ChooseStationarityTicks(FitDocumentState* document);
// The step of an axis for a positive quantity q: 1, 2 or 5 times 10^e.
// floorExponent: e = floor(log10 q), else e = trunc(log10 q) (so that any q
// below 1 gets 10^e with e rounded toward zero); 1 for q that is not positive.
double ChooseStationarityStep(double q, bool floorExponent);

void DrawStationarity(FitDocumentState* document, const FitOutputBackEnd* backEnd, const WindowRect* rect);
void DrawStationarityXAxis(FitDocumentState* document, const FitOutputBackEnd* backEnd, const WindowRect* rect);
void DrawStationarityYAxis(FitDocumentState* document, const FitOutputBackEnd* backEnd, const WindowRect* rect);
void DrawStationaritySeries(FitDocumentState* document, const FitOutputBackEnd* backEnd);

PictureRecord* RenderStationarityWindowMetafile(FitDocumentState* document);
void PrintStationarityWindow(FitDocumentState* document, DrawingRecord* printer);
std::int32_t DrawStationarityWindowForExport(FitDocumentState* document, const FitOutputBackEnd* backEnd,
                                             const WindowRect* rect);
void RedrawStationarityWindowIfPending(FitDocumentState* document);
bool IsStationarityWindow(const WindowRecord* window);
void InitStationarityWindowUnit();
