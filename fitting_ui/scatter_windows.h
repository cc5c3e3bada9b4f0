// The three scatter windows: "Amplitude Scatter Plot" (amplitude against a
// level or sweep quantity), "Duration Scatter Plot" (log duration against
// the same quantity) and "Amplitude/Duration" (amplitude against log
// duration). One implementation; each window is a configuration of it. Every
// drawer draws through a FitOutputBackEnd with the document's output device,
// so screen, printer, pictures and files share it.
#pragma once

#include <cstdint>

#include "fitting/document.h"
#include "framework/drawing.h"
#include "framework/picture.h"
#include "framework/window.h"

// ---------------------------------------------------------------- Amplitude Scatter Plot
void InitAmplitudeScatterWindowState(ScatterWindowState* block);
// Takes the frame window, whereas the destroy, refresh and paint functions take the scatter window
// itself.
void OpenAmplitudeScatterWindow(WindowRecord* frame);
void DestroyAmplitudeScatterWindow(WindowRecord* window);
void RefreshAmplitudeScatterWindow(WindowRecord* window);
// Lays the plot out for the client area before drawing, so the caller need not.
void PaintAmplitudeScatterWindow(WindowRecord* window, DrawingRecord* paint);
// useDeviceResolution: the output device's drawing record gives the
// resolution; otherwise the export (printer) resolution does.
void LayoutAmplitudeScatterPlot(FitDocumentState* document, const WindowRect* rect, bool useDeviceResolution);
// Draws with the edges and scales already stored. Call the layout function first with the same
// rectangle; otherwise the drawing uses those of an earlier output.
void DrawAmplitudeScatter(FitDocumentState* document, const FitOutputBackEnd* backEnd, const WindowRect* rect);
// The height is that of the whole rectangle, not of the plot area. Tick marks are a 48th of it
// long, and labels and title hang a 15th and a 7th of it below the axis.
void DrawAmplitudeScatterXAxis(const AmplitudeScatterSettings* settings, const ScatterWindowState* block,
                               const FitOutputBackEnd* backEnd, FitOutputDevice* device, double height);
// The width is that of the whole rectangle and sets the length of the tick marks.
void DrawAmplitudeScatterYAxis(const AmplitudeScatterSettings* settings, const ScatterWindowState* block,
                               const FitOutputBackEnd* backEnd, FitOutputDevice* device, double width);
// Plots levels whose flags are 0 and whose point falls within the block's plot edges. A level
// without a sweep record is left out when the x value is a sweep quantity.
void DrawAmplitudeScatterPoints(const AmplitudeScatterSettings* settings, const ScatterWindowState* block,
                                const FitSweepTable* sweeps, const LevelTable* levels,
                                const FitOutputBackEnd* backEnd, FitOutputDevice* device);
// Draws into the document's export rectangle. The result is null if the picture cannot be begun,
// so check it before use.
PictureRecord* RenderAmplitudeScatterWindowMetafile(FitDocumentState* document);
// Copies the printer's record into the document's output device for the duration of the call and
// draws into the export rectangle.
void PrintAmplitudeScatterWindow(FitDocumentState* document, DrawingRecord* printer);
// Clears the device status, lays out for the given rectangle, draws, and returns the status; 0
// means that no failure was reported.
std::int32_t DrawAmplitudeScatterWindowForExport(FitDocumentState* document, const FitOutputBackEnd* backEnd,
                                                 const WindowRect* rect);
void RedrawAmplitudeScatterWindowIfPending(FitDocumentState* document);
bool IsAmplitudeScatterWindow(const WindowRecord* window);

// ---------------------------------------------------------------- Duration Scatter Plot
void InitDurationScatterWindowState(ScatterWindowState* block);
void OpenDurationScatterWindow(WindowRecord* frame);
void DestroyDurationScatterWindow(WindowRecord* window);
void RefreshDurationScatterWindow(WindowRecord* window);
void PaintDurationScatterWindow(WindowRecord* window, DrawingRecord* paint);
// Stores the scales in the document's duration scatter settings and the edges in that window's
// block, replacing those of the previous layout.
void LayoutDurationScatterPlot(FitDocumentState* document, const WindowRect* rect, bool useDeviceResolution);
// Needs a preceding layout. After a failed x axis the y axis and points are not drawn, and after a
// failed y axis the points are not.
void DrawDurationScatter(FitDocumentState* document, const FitOutputBackEnd* backEnd, const WindowRect* rect);
void DrawDurationScatterXAxis(const DurationScatterSettings* settings, const ScatterWindowState* block,
                              const FitOutputBackEnd* backEnd, FitOutputDevice* device, double height);
// A logarithmic axis: one major tick per decade, labelled with the bare exponent, so -3 stands for
// a millisecond.
void DrawDurationScatterYAxis(const DurationScatterSettings* settings, const ScatterWindowState* block,
                              const FitOutputBackEnd* backEnd, FitOutputDevice* device, double width);
// Needs the sweep table because x may be a quantity of the level's sweep.
void DrawDurationScatterPoints(const DurationScatterSettings* settings, const ScatterWindowState* block,
                               const FitSweepTable* sweeps, const LevelTable* levels, const FitOutputBackEnd* backEnd,
                               FitOutputDevice* device);
PictureRecord* RenderDurationScatterWindowMetafile(FitDocumentState* document);
void PrintDurationScatterWindow(FitDocumentState* document, DrawingRecord* printer);
std::int32_t DrawDurationScatterWindowForExport(FitDocumentState* document, const FitOutputBackEnd* backEnd,
                                                const WindowRect* rect);
void RedrawDurationScatterWindowIfPending(FitDocumentState* document);
bool IsDurationScatterWindow(const WindowRecord* window);

// ---------------------------------------------------------------- Amplitude/Duration
void InitAmplitudeDurationWindowState(ScatterWindowState* block);
void OpenAmplitudeDurationWindow(WindowRecord* frame);
void DestroyAmplitudeDurationWindow(WindowRecord* window);
void RefreshAmplitudeDurationWindow(WindowRecord* window);
void PaintAmplitudeDurationWindow(WindowRecord* window, DrawingRecord* paint);
// Works on the document's scatterPlot settings, which belong to this window.
void LayoutAmplitudeDurationPlot(FitDocumentState* document, const WindowRect* rect, bool useDeviceResolution);
void DrawAmplitudeDuration(FitDocumentState* document, const FitOutputBackEnd* backEnd, const WindowRect* rect);
void DrawAmplitudeDurationXAxis(const ScatterPlotSettings* settings, const ScatterWindowState* block,
                                const FitOutputBackEnd* backEnd, FitOutputDevice* device, double height);
// Has one tick more than the amplitude axis of the first window, so the end of the scale is
// marked.
void DrawAmplitudeDurationYAxis(const ScatterPlotSettings* settings, const ScatterWindowState* block,
                                const FitOutputBackEnd* backEnd, FitOutputDevice* device, double width);
// Has no sweep table among its parameters, as amplitude and duration both belong to the level.
void DrawAmplitudeDurationPoints(const ScatterPlotSettings* settings, const ScatterWindowState* block,
                                 const LevelTable* levels, const FitOutputBackEnd* backEnd, FitOutputDevice* device);
PictureRecord* RenderAmplitudeDurationWindowMetafile(FitDocumentState* document);
void PrintAmplitudeDurationWindow(FitDocumentState* document, DrawingRecord* printer);
// The rectangle is the caller's; the marker size follows the output device's resolution, not the
// export resolution.
std::int32_t DrawAmplitudeDurationWindowForExport(FitDocumentState* document, const FitOutputBackEnd* backEnd,
                                                  const WindowRect* rect);
void RedrawAmplitudeDurationWindowIfPending(FitDocumentState* document);
bool IsAmplitudeDurationWindow(const WindowRecord* window);

// Each of these three calls initialises the units of all three windows once, so their order is
// free and repeats do nothing.
void InitAmplitudeScatterWindowUnit();
void InitDurationScatterWindowUnit();
void InitAmplitudeDurationWindowUnit();
