// The fitting program's screen back-end: the shared screen primitives of the
// output library in the slots of a FitOutputBackEnd, and what only the
// fitting program draws (a segment without the coordinate limit, bars and
// fit curves read from its histogram data, the marker square). The same
// table serves the screen, the printer and metafile pictures.
#pragma once

#include "fitting/window_blocks.h"

// Fills every slot with the screen implementation.
void FillFitGdiBackEnd(FitOutputBackEnd* table);

// The fitting program's own screen entries.
void DrawFitSegmentGdi(FitOutputDevice* device, double x1, double y1, double x2, double y2);
void FillFitHistogramBarsGdi(FitOutputDevice* device, double plotLeft, double plotBottom, double plotRight,
                             double plotTop, const FitHistogramBin* bins);
void FrameFitHistogramBarsGdi(FitOutputDevice* device, double plotLeft, double plotBottom, double plotRight,
                              double plotTop, const FitHistogramBin* bins);
void OutlineFitHistogramBarsGdi(FitOutputDevice* device, double plotLeft, double plotBottom, double plotRight,
                                double plotTop, const FitHistogramBin* bins);
void DrawDurationFitCurveGdi(FitOutputDevice* device, const FitDurationHistogramData* data, double plotLeft,
                             double plotTop, double plotBottom, std::int32_t first, std::int32_t end);
void DrawAmplitudeFitCurveGdi(FitOutputDevice* device, const FitAmplitudeHistogramData* data, double plotLeft,
                              double plotTop, double plotBottom, std::int32_t first, std::int32_t end);
void DrawFitMarkerGdi(FitOutputDevice* device, double y, double x, double size);

// The walks the bar and curve entries of every back-end hand to the shared
// primitives: the bars 1 .. binCount of the device's geometry, and one curve
// point per bin at the middle of the bin, the curve drawn within the plot's
// height.
BarWalk FitBarWalk(const FitOutputDevice* device, double plotLeft, double plotBottom, double plotRight,
                   double plotTop, const FitHistogramBin* bins);

struct FitCurvePoints {
  const FitDurationHistogramData* duration;    // one of the two is set
  const FitAmplitudeHistogramData* amplitude;
  double plotLeft;
  double plotTop;
  double plotBottom;
  std::int32_t first;
  std::int32_t end;
};
CurveWalk FitDurationCurveWalk(const FitOutputDevice* device, FitCurvePoints* points);
CurveWalk FitAmplitudeCurveWalk(FitCurvePoints* points);

void InitFitBarPrimitivesUnit();
