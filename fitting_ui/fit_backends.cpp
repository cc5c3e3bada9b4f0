// The fitting program's Illustrator and EPS back-ends.
#include "fitting_ui/fit_backends.h"

#include "analysis_windows/output/file_output.h"
#include "analysis_windows/output/postscript.h"
#include "fitting_ui/output_backend.h"

namespace {

template <auto Primitive>
using On = OnDevice<FitOutputDevice, Primitive>;

// One operator line of an entry that has written its path through the
// one-line primitives: written only while the status is still clear, and a
// failure forgets the file the library has closed.
void WriteOperatorLine(FitOutputDevice* device, const char* text) {
  if (device->status != 0) return;
  const int error = WritePostScriptLine(device->postScriptFile, text, 16);
  if (error != 0) {
    device->status = error;
    device->postScriptFile = kNoFileHandle;
  }
}

// The five corners of a marker square, the first repeated to close it. The
// one-line primitives store their result, so a failed corner stops the rest;
// after an earlier failure nothing is written and that error stays.
template <auto Move, auto Line>
void MarkerSquare(FitOutputDevice* device, double y, double x, double size, const char* fill) {
  if (device->status != 0) return;
  const double h = size / 2;
  const double corners[4][2] = {{x + h, y - h}, {x + h, y + h}, {x - h, y + h}, {x - h, y - h}};
  Move(device, x - h, y - h);
  for (const auto& c : corners) {
    if (device->status != 0) return;
    Line(device, c[0], c[1]);
  }
  WriteOperatorLine(device, fill);
}

}  // namespace

// ---------------------------------------------------------------- Illustrator

void FillFitHistogramBarsIllustrator(FitOutputDevice* device, double plotLeft, double plotBottom,
                                     double plotRight, double plotTop, const FitHistogramBin* bins) {
  BarWalk walk = FitBarWalk(device, plotLeft, plotBottom, plotRight, plotTop, bins);
  FillBarsIllustrator(device, &walk);
}

void FrameFitHistogramBarsIllustrator(FitOutputDevice* device, double plotLeft, double plotBottom,
                                      double plotRight, double plotTop, const FitHistogramBin* bins) {
  BarWalk walk = FitBarWalk(device, plotLeft, plotBottom, plotRight, plotTop, bins);
  FrameBarsIllustrator(device, &walk);
}

void OutlineFitHistogramBarsIllustrator(FitOutputDevice* device, double plotLeft, double plotBottom,
                                        double plotRight, double plotTop, const FitHistogramBin* bins) {
  BarWalk walk = FitBarWalk(device, plotLeft, plotBottom, plotRight, plotTop, bins);
  OutlineBarsIllustrator(device, &walk);
}

void DrawDurationFitCurveIllustrator(FitOutputDevice* device, const FitDurationHistogramData* data,
                                     double plotLeft, double plotTop, double plotBottom, std::int32_t first,
                                     std::int32_t end) {
  FitCurvePoints points{data, nullptr, plotLeft, plotTop, plotBottom, first, end};
  CurveWalk curve = FitDurationCurveWalk(device, &points);
  DrawCurveIllustrator(device, &curve, 0);
}

void DrawAmplitudeFitCurveIllustrator(FitOutputDevice* device, const FitAmplitudeHistogramData* data,
                                      double plotLeft, double plotTop, double plotBottom, std::int32_t first,
                                      std::int32_t end) {
  FitCurvePoints points{nullptr, data, plotLeft, plotTop, plotBottom, first, end};
  CurveWalk curve = FitAmplitudeCurveWalk(&points);
  DrawCurveIllustrator(device, &curve, 0);
}

void DrawFitMarkerIllustrator(FitOutputDevice* device, double y, double x, double size) {
  MarkerSquare<MovePenToIllustrator, DrawLineToIllustrator>(device, y, x, size, "F");
}

void BeginFitClipIllustrator(FitOutputDevice* device, std::int32_t left, std::int32_t top, std::int32_t right,
                             std::int32_t bottom) {
  WriteOperatorLine(device, "q");
  if (device->status != 0) return;
  BeginClipIllustrator(device, left, top, right, bottom);
}

// ---------------------------------------------------------------- EPS

void FillFitHistogramBarsEps(FitOutputDevice* device, double plotLeft, double plotBottom, double plotRight,
                             double plotTop, const FitHistogramBin* bins) {
  BarWalk walk = FitBarWalk(device, plotLeft, plotBottom, plotRight, plotTop, bins);
  FillBarsEps(device, &walk);
}

void FrameFitHistogramBarsEps(FitOutputDevice* device, double plotLeft, double plotBottom, double plotRight,
                              double plotTop, const FitHistogramBin* bins) {
  BarWalk walk = FitBarWalk(device, plotLeft, plotBottom, plotRight, plotTop, bins);
  FrameBarsEps(device, &walk);
}

void OutlineFitHistogramBarsEps(FitOutputDevice* device, double plotLeft, double plotBottom, double plotRight,
                                double plotTop, const FitHistogramBin* bins) {
  BarWalk walk = FitBarWalk(device, plotLeft, plotBottom, plotRight, plotTop, bins);
  OutlineBarsEps(device, &walk);
}

void DrawDurationFitCurveEps(FitOutputDevice* device, const FitDurationHistogramData* data, double plotLeft,
                             double plotTop, double plotBottom, std::int32_t first, std::int32_t end) {
  FitCurvePoints points{data, nullptr, plotLeft, plotTop, plotBottom, first, end};
  CurveWalk curve = FitDurationCurveWalk(device, &points);
  DrawCurveEps(device, &curve, 0);
}

void DrawAmplitudeFitCurveEps(FitOutputDevice* device, const FitAmplitudeHistogramData* data, double plotLeft,
                              double plotTop, double plotBottom, std::int32_t first, std::int32_t end) {
  FitCurvePoints points{nullptr, data, plotLeft, plotTop, plotBottom, first, end};
  CurveWalk curve = FitAmplitudeCurveWalk(&points);
  DrawCurveEps(device, &curve, 0);
}

void DrawFitMarkerEps(FitOutputDevice* device, double y, double x, double size) {
  MarkerSquare<MovePenToEps, DrawLineToEps>(device, y, x, size, "fill");
}

// ---------------------------------------------------------------- tables

void FillFitIllustratorBackEnd(FitOutputBackEnd* t) {
  InitPostScriptModule();
  t->DrawFitSegment = On<DrawSegmentIllustrator>::Call;
  t->MoveFitPenTo = On<MovePenToIllustrator>::Call;
  t->DrawFitLineTo = On<DrawLineToIllustrator>::Call;
  t->StrokeFitPath = On<StrokePathIllustrator>::Call;
  t->DrawFitLabel = On<DrawTextIllustrator>::Call;
  t->FillFitHistogramBars = FillFitHistogramBarsIllustrator;
  t->FrameFitHistogramBars = FrameFitHistogramBarsIllustrator;
  t->OutlineFitHistogramBars = OutlineFitHistogramBarsIllustrator;
  t->FrameFitBox = On<FrameBoxIllustrator>::Call;
  t->DrawDurationFitCurve = DrawDurationFitCurveIllustrator;
  t->DrawAmplitudeFitCurve = DrawAmplitudeFitCurveIllustrator;
  t->DrawFitMarker = DrawFitMarkerIllustrator;
  t->SetFitDrawColor = On<SetDrawColorIllustrator>::Call;
  t->BeginFitClip = BeginFitClipIllustrator;
  t->QueryFitPixelSize = On<QueryPixelSizeIllustrator>::Call;
}

void FillFitEpsBackEnd(FitOutputBackEnd* t) {
  InitPostScriptModule();
  t->DrawFitSegment = On<DrawSegmentEps>::Call;
  t->MoveFitPenTo = On<MovePenToEps>::Call;
  t->DrawFitLineTo = On<DrawLineToEps>::Call;
  t->StrokeFitPath = On<StrokePathEps>::Call;
  t->DrawFitLabel = On<DrawTextEps>::Call;
  t->FillFitHistogramBars = FillFitHistogramBarsEps;
  t->FrameFitHistogramBars = FrameFitHistogramBarsEps;
  t->OutlineFitHistogramBars = OutlineFitHistogramBarsEps;
  t->FrameFitBox = On<FrameBoxEps>::Call;
  t->DrawDurationFitCurve = DrawDurationFitCurveEps;
  t->DrawAmplitudeFitCurve = DrawAmplitudeFitCurveEps;
  t->DrawFitMarker = DrawFitMarkerEps;
  t->SetFitDrawColor = On<SetDrawColorEps>::Call;
  t->BeginFitClip = On<BeginClipEps>::Call;
  t->QueryFitPixelSize = On<QueryPixelSizeEps>::Call;
}
