// The fitting program's Illustrator and EPS back-ends.
#include "fitting_ui/fit_backends.h"

#include "common/output/file_output.h"
#include "common/output/postscript.h"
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

// A bar entry: the bars of the device's geometry handed to a primitive.
template <void (*Bars)(OutputDeviceCore*, const BarWalk*)>
void FitBars(FitOutputDevice* device, double plotLeft, double plotBottom, double plotRight, double plotTop,
             const FitHistogramBin* bins) {
  BarWalk walk = FitBarWalk(device, plotLeft, plotBottom, plotRight, plotTop, bins);
  Bars(device, &walk);
}

// The curve entries: one point per bin, and no width line.
template <void (*Curve)(OutputDeviceCore*, const CurveWalk*, std::int32_t)>
void DurationCurve(FitOutputDevice* device, const FitDurationHistogramData* data, double plotLeft, double plotTop,
                   double plotBottom, std::int32_t first, std::int32_t end) {
  FitCurvePoints points{data, nullptr, plotLeft, plotTop, plotBottom, first, end};
  CurveWalk curve = FitDurationCurveWalk(device, &points);
  Curve(device, &curve, 0);
}

template <void (*Curve)(OutputDeviceCore*, const CurveWalk*, std::int32_t)>
void AmplitudeCurve(FitOutputDevice* device, const FitAmplitudeHistogramData* data, double plotLeft, double plotTop,
                    double plotBottom, std::int32_t first, std::int32_t end) {
  FitCurvePoints points{nullptr, data, plotLeft, plotTop, plotBottom, first, end};
  CurveWalk curve = FitAmplitudeCurveWalk(&points);
  Curve(device, &curve, 0);
}

}  // namespace

// ---------------------------------------------------------------- Illustrator

void FillFitHistogramBarsIllustrator(FitOutputDevice* device, double plotLeft, double plotBottom, double plotRight,
                                     double plotTop, const FitHistogramBin* bins) {
  FitBars<FillBarsIllustrator>(device, plotLeft, plotBottom, plotRight, plotTop, bins);
}

void FrameFitHistogramBarsIllustrator(FitOutputDevice* device, double plotLeft, double plotBottom, double plotRight,
                                      double plotTop, const FitHistogramBin* bins) {
  FitBars<FrameBarsIllustrator>(device, plotLeft, plotBottom, plotRight, plotTop, bins);
}

void OutlineFitHistogramBarsIllustrator(FitOutputDevice* device, double plotLeft, double plotBottom, double plotRight,
                                        double plotTop, const FitHistogramBin* bins) {
  FitBars<OutlineBarsIllustrator>(device, plotLeft, plotBottom, plotRight, plotTop, bins);
}

void DrawDurationFitCurveIllustrator(FitOutputDevice* device, const FitDurationHistogramData* data, double plotLeft,
                                     double plotTop, double plotBottom, std::int32_t first, std::int32_t end) {
  DurationCurve<DrawCurveIllustrator>(device, data, plotLeft, plotTop, plotBottom, first, end);
}

void DrawAmplitudeFitCurveIllustrator(FitOutputDevice* device, const FitAmplitudeHistogramData* data, double plotLeft,
                                      double plotTop, double plotBottom, std::int32_t first, std::int32_t end) {
  AmplitudeCurve<DrawCurveIllustrator>(device, data, plotLeft, plotTop, plotBottom, first, end);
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
  FitBars<FillBarsEps>(device, plotLeft, plotBottom, plotRight, plotTop, bins);
}

void FrameFitHistogramBarsEps(FitOutputDevice* device, double plotLeft, double plotBottom, double plotRight,
                              double plotTop, const FitHistogramBin* bins) {
  FitBars<FrameBarsEps>(device, plotLeft, plotBottom, plotRight, plotTop, bins);
}

void OutlineFitHistogramBarsEps(FitOutputDevice* device, double plotLeft, double plotBottom, double plotRight,
                                double plotTop, const FitHistogramBin* bins) {
  FitBars<OutlineBarsEps>(device, plotLeft, plotBottom, plotRight, plotTop, bins);
}

void DrawDurationFitCurveEps(FitOutputDevice* device, const FitDurationHistogramData* data, double plotLeft,
                             double plotTop, double plotBottom, std::int32_t first, std::int32_t end) {
  DurationCurve<DrawCurveEps>(device, data, plotLeft, plotTop, plotBottom, first, end);
}

void DrawAmplitudeFitCurveEps(FitOutputDevice* device, const FitAmplitudeHistogramData* data, double plotLeft,
                              double plotTop, double plotBottom, std::int32_t first, std::int32_t end) {
  AmplitudeCurve<DrawCurveEps>(device, data, plotLeft, plotTop, plotBottom, first, end);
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
