// The fitting program's Illustrator and EPS back-ends: the shared PostScript
// primitives of the output library in the slots of a FitOutputBackEnd, and
// the entries that only this program writes (bars and fit curves read from
// its histogram data, the marker square, and the Illustrator clip that opens
// a group the exporter closes with "Q").
//
// Write status as in the output library: an entry stops at its first failed
// line and keeps that error in the device's status; a failed line has closed
// the file and the handle is cleared, so every later entry fails as well.
#pragma once

#include "fitting/window_blocks.h"

void FillFitIllustratorBackEnd(FitOutputBackEnd* table);
void FillFitEpsBackEnd(FitOutputBackEnd* table);

// ---------------------------------------------------------------- Illustrator
void FillFitHistogramBarsIllustrator(FitOutputDevice* device, double plotLeft, double plotBottom,
                                     double plotRight, double plotTop, const FitHistogramBin* bins);
void FrameFitHistogramBarsIllustrator(FitOutputDevice* device, double plotLeft, double plotBottom,
                                      double plotRight, double plotTop, const FitHistogramBin* bins);
void OutlineFitHistogramBarsIllustrator(FitOutputDevice* device, double plotLeft, double plotBottom,
                                        double plotRight, double plotTop, const FitHistogramBin* bins);
// The curves write no width line.
void DrawDurationFitCurveIllustrator(FitOutputDevice* device, const FitDurationHistogramData* data,
                                     double plotLeft, double plotTop, double plotBottom, std::int32_t first,
                                     std::int32_t end);
void DrawAmplitudeFitCurveIllustrator(FitOutputDevice* device, const FitAmplitudeHistogramData* data,
                                      double plotLeft, double plotTop, double plotBottom, std::int32_t first,
                                      std::int32_t end);
// The closed square path and "F"; a marker of no size is five equal corners.
void DrawFitMarkerIllustrator(FitOutputDevice* device, double y, double x, double size);
// "q", then the clip path: the group stays open until the exporter's "Q".
void BeginFitClipIllustrator(FitOutputDevice* device, std::int32_t left, std::int32_t top, std::int32_t right,
                             std::int32_t bottom);

// ---------------------------------------------------------------- EPS
void FillFitHistogramBarsEps(FitOutputDevice* device, double plotLeft, double plotBottom, double plotRight,
                             double plotTop, const FitHistogramBin* bins);
void FrameFitHistogramBarsEps(FitOutputDevice* device, double plotLeft, double plotBottom, double plotRight,
                              double plotTop, const FitHistogramBin* bins);
void OutlineFitHistogramBarsEps(FitOutputDevice* device, double plotLeft, double plotBottom, double plotRight,
                                double plotTop, const FitHistogramBin* bins);
void DrawDurationFitCurveEps(FitOutputDevice* device, const FitDurationHistogramData* data, double plotLeft,
                             double plotTop, double plotBottom, std::int32_t first, std::int32_t end);
void DrawAmplitudeFitCurveEps(FitOutputDevice* device, const FitAmplitudeHistogramData* data, double plotLeft,
                              double plotTop, double plotBottom, std::int32_t first, std::int32_t end);
// The closed square path and "fill".
void DrawFitMarkerEps(FitOutputDevice* device, double y, double x, double size);
