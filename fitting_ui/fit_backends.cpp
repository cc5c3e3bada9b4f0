// The fitting program's Illustrator and EPS back-ends.
#include "fitting_ui/fit_backends.h"

#include "common/output/file_output.h"
#include "common/output/postscript.h"
#include "fitting_ui/output_backend.h"

namespace {

// Adapts the pixel-size queries to the table. They do not go through the status check that Writes
// puts before the drawing entries.
template <auto Primitive>
using On = OnDevice<FitOutputDevice, Primitive>;

// A writing entry of a file back-end. A failed write closes the file, so
// after it the entry writes nothing and the first failure's error stays for
// the export to report (a write to the closed file would only say so).
template <auto Primitive>
struct Writes;
// Chosen by the primitive's signature: this one matches the shared library primitives, which take
// the core device, and relies on FitOutputDevice converting to it. The argument list is deduced,
// so Call gets the signature a table slot needs. A primitive that fits none of the specializations
// does not compile, because the general template has no body.
template <class... Args, void (*Primitive)(OutputDeviceCore*, Args...)>
struct Writes<Primitive> {
  static void Call(FitOutputDevice* device, Args... args) {
    if (device->status != 0) return;
    Primitive(device, args...);
  }
};
// The same guard for the entries written in this program, which take the full FitOutputDevice. The
// check is made once, on entry; an entry that writes several lines has to watch the status itself
// between them.
template <class... Args, void (*Primitive)(FitOutputDevice*, Args...)>
struct Writes<Primitive> {
  static void Call(FitOutputDevice* device, Args... args) {
    if (device->status != 0) return;
    Primitive(device, args...);
  }
};
// The frame entry gives the box the plot is laid out in, drawn or not.
template <DrawingRect (*Primitive)(OutputDeviceCore*, double, double, double, double)>
struct Writes<Primitive> {
  static DrawingRect Call(FitOutputDevice* device, double left, double top, double right, double bottom) {
    // After a failure the requested edges are still returned, limited to the device range, so the
    // caller can go on laying out the plot with a usable rectangle although nothing is written.
    if (device->status == 0) return Primitive(device, left, top, right, bottom);
    return DrawingRect{SaturateToDevice(left), SaturateToDevice(top), SaturateToDevice(right),
                       SaturateToDevice(bottom)};
  }
};

// One operator line of an entry that has written its path through the
// one-line primitives: written only while the status is still clear, and a
// failure forgets the file the library has closed.
void WriteOperatorLine(FitOutputDevice* device, const char* text) {
  if (device->status != 0) return;
  const int error = WritePostScriptLine(device->postScriptFile, text, 16);
  // The line writer hands its error back instead of storing it in the device, so it is recorded
  // here. Without this the later entries would see a clear status and go on writing.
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
  // Takes y before x, while Move and Line are called with x first. With size 6 at x 100, y 50, h
  // is 3: the pen moves to (97, 47), and lines follow to (103, 47), (103, 53), (97, 53) and back
  // to (97, 47).
  if (device->status != 0) return;
  const double h = size / 2;
  const double corners[4][2] = {{x + h, y - h}, {x + h, y + h}, {x - h, y + h}, {x - h, y - h}};
  Move(device, x - h, y - h);
  for (const auto& c : corners) {
    // Tested before each line, so the first pass catches a failed Move and the later ones a failed
    // corner.
    if (device->status != 0) return;
    Line(device, c[0], c[1]);
  }
  // The loop does not test the status after its last line; WriteOperatorLine does, so a path that
  // broke at the closing corner gets no fill operator.
  WriteOperatorLine(device, fill);
}

// A bar entry: the bars of the device's geometry handed to a primitive.
template <void (*Bars)(OutputDeviceCore*, const BarWalk*)>
void FitBars(FitOutputDevice* device, double plotLeft, double plotBottom, double plotRight, double plotTop,
             const FitHistogramBin* bins) {
  // The walk carries the bars' geometry to the shared primitive and exists only for this call.
  // Fill, frame and outline for both formats come through here, so they get their bars from the
  // same computation.
  BarWalk walk = FitBarWalk(device, plotLeft, plotBottom, plotRight, plotTop, bins);
  Bars(device, &walk);
}

// The curve entries: one point per bin, and no width line.
template <void (*Curve)(OutputDeviceCore*, const CurveWalk*, std::int32_t)>
void DurationCurve(FitOutputDevice* device, const FitDurationHistogramData* data, double plotLeft, double plotTop,
                   double plotBottom, std::int32_t first, std::int32_t end) {
  // FitCurvePoints serves both histogram kinds: the duration data goes in the first pointer and
  // the amplitude data in the second, with the unused one null. The walk is made from the address
  // of points, which therefore has to stay alive until Curve returns.
  FitCurvePoints points{data, nullptr, plotLeft, plotTop, plotBottom, first, end};
  CurveWalk curve = FitDurationCurveWalk(device, &points);
  Curve(device, &curve, 0);
}

template <void (*Curve)(OutputDeviceCore*, const CurveWalk*, std::int32_t)>
void AmplitudeCurve(FitOutputDevice* device, const FitAmplitudeHistogramData* data, double plotLeft, double plotTop,
                    double plotBottom, std::int32_t first, std::int32_t end) {
  // The mirror image of DurationCurve, with the data in the second pointer. Its walk is made from
  // the points alone, without the device.
  FitCurvePoints points{nullptr, data, plotLeft, plotTop, plotBottom, first, end};
  CurveWalk curve = FitAmplitudeCurveWalk(&points);
  Curve(device, &curve, 0);
}

}  // namespace

// ---------------------------------------------------------------- Illustrator

void FillFitHistogramBarsIllustrator(FitOutputDevice* device, double plotLeft, double plotBottom, double plotRight,
                                     double plotTop, const FitHistogramBin* bins) {
  // A direct call has no status check of its own; that is added by the table slot, which reaches
  // this function through Writes.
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
  // The format is chosen by the template argument alone; the EPS entry uses the same DurationCurve
  // with DrawCurveEps.
  DurationCurve<DrawCurveIllustrator>(device, data, plotLeft, plotTop, plotBottom, first, end);
}

void DrawAmplitudeFitCurveIllustrator(FitOutputDevice* device, const FitAmplitudeHistogramData* data, double plotLeft,
                                      double plotTop, double plotBottom, std::int32_t first, std::int32_t end) {
  AmplitudeCurve<DrawCurveIllustrator>(device, data, plotLeft, plotTop, plotBottom, first, end);
}

void DrawFitMarkerIllustrator(FitOutputDevice* device, double y, double x, double size) {
  // The pen primitives and the operator text have to belong to the same format; the EPS marker
  // pairs its own primitives with "fill".
  MarkerSquare<MovePenToIllustrator, DrawLineToIllustrator>(device, y, x, size, "F");
}

void BeginFitClipIllustrator(FitOutputDevice* device, std::int32_t left, std::int32_t top, std::int32_t right,
                             std::int32_t bottom) {
  // Written before the clip so that the exporter's closing "Q" ends the clip together with the
  // group.
  WriteOperatorLine(device, "q");
  // WriteOperatorLine returns nothing, so a failed "q" shows only in the status. Going on would
  // put a clip after a group that was never opened.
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
  // Same square and same stopping rule as the Illustrator marker, since both use MarkerSquare.
  MarkerSquare<MovePenToEps, DrawLineToEps>(device, y, x, size, "fill");
}

// ---------------------------------------------------------------- tables

void FillFitIllustratorBackEnd(FitOutputBackEnd* t) {
  // Both table fillers make this call, so either back-end can be set up without the other having
  // been filled first.
  InitPostScriptModule();
  t->DrawFitSegment = Writes<DrawSegmentIllustrator>::Call;
  t->MoveFitPenTo = Writes<MovePenToIllustrator>::Call;
  t->DrawFitLineTo = Writes<DrawLineToIllustrator>::Call;
  t->StrokeFitPath = Writes<StrokePathIllustrator>::Call;
  t->DrawFitLabel = Writes<DrawTextIllustrator>::Call;
  // The bar, curve and marker slots take this program's own entries, while the segment, pen,
  // label, box and colour slots take library primitives directly. Writes covers both kinds.
  t->FillFitHistogramBars = Writes<FillFitHistogramBarsIllustrator>::Call;
  t->FrameFitHistogramBars = Writes<FrameFitHistogramBarsIllustrator>::Call;
  t->OutlineFitHistogramBars = Writes<OutlineFitHistogramBarsIllustrator>::Call;
  t->FrameFitBox = Writes<FrameBoxIllustrator>::Call;
  t->DrawDurationFitCurve = Writes<DrawDurationFitCurveIllustrator>::Call;
  t->DrawAmplitudeFitCurve = Writes<DrawAmplitudeFitCurveIllustrator>::Call;
  t->DrawFitMarker = Writes<DrawFitMarkerIllustrator>::Call;
  t->SetFitDrawColor = Writes<SetDrawColorIllustrator>::Call;
  t->BeginFitClip = Writes<BeginFitClipIllustrator>::Call;
  t->QueryFitPixelSize = On<QueryPixelSizeIllustrator>::Call;
}

// Sets the same slots as the Illustrator filler, in the same order. A slot added to the table
// needs an entry in both, or one format is left without it.
void FillFitEpsBackEnd(FitOutputBackEnd* t) {
  InitPostScriptModule();
  t->DrawFitSegment = Writes<DrawSegmentEps>::Call;
  t->MoveFitPenTo = Writes<MovePenToEps>::Call;
  t->DrawFitLineTo = Writes<DrawLineToEps>::Call;
  t->StrokeFitPath = Writes<StrokePathEps>::Call;
  t->DrawFitLabel = Writes<DrawTextEps>::Call;
  t->FillFitHistogramBars = Writes<FillFitHistogramBarsEps>::Call;
  t->FrameFitHistogramBars = Writes<FrameFitHistogramBarsEps>::Call;
  t->OutlineFitHistogramBars = Writes<OutlineFitHistogramBarsEps>::Call;
  t->FrameFitBox = Writes<FrameBoxEps>::Call;
  t->DrawDurationFitCurve = Writes<DrawDurationFitCurveEps>::Call;
  t->DrawAmplitudeFitCurve = Writes<DrawAmplitudeFitCurveEps>::Call;
  t->DrawFitMarker = Writes<DrawFitMarkerEps>::Call;
  t->SetFitDrawColor = Writes<SetDrawColorEps>::Call;
  // Uses the library's clip directly, unlike the Illustrator table, whose own entry first writes
  // the "q" line.
  t->BeginFitClip = Writes<BeginClipEps>::Call;
  // Like its Illustrator counterpart, this slot skips the status check, since it is a query and
  // not one of the drawing entries.
  t->QueryFitPixelSize = On<QueryPixelSizeEps>::Call;
}
