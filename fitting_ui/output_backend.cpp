// The screen back-end of the fitting program's windows.
#include "fitting_ui/output_backend.h"

#include <algorithm>
#include <cstdint>

#include "common/output/screen_output.h"
#include "fitting/amplitude_histogram.h"
#include "fitting/duration_histogram.h"

namespace {

// Turns a shared screen primitive into a table entry for FitOutputDevice: FillFitGdiBackEnd stores
// On<...>::Call for each operation that needs nothing from the fit data.
template <auto Primitive>
using On = OnDevice<FitOutputDevice, Primitive>;

DrawingRecord* Drawing(FitOutputDevice* device) { return &device->drawingRecord; }

// The point callback of both curve walks; context must be the FitCurvePoints the walk was built
// with. k counts bins from 0 and the point sits at the middle of its bin: with barWidth 4 and k 2
// the offset is 2 + 8 = 10 units right of plotLeft. That offset is then turned back into an axis
// value, from which the fit function gives y.
void CurvePoint(const void* context, std::int32_t k, double* x, double* y) {
  const auto& c = *static_cast<const FitCurvePoints*>(context);
  // The duration data decides the case. When it is null the amplitude data is read without a
  // further test, so one of the two must be set.
  if (c.duration != nullptr) {
    const FitDurationHistogramData& d = *c.duration;
    const double offset = d.barWidth / 2 + k * d.barWidth;
    *x = c.plotLeft + offset;
    *y = GetFitDurationCurveY(&d, d.firstDecade + offset / d.decadeWidth, c.plotBottom, c.plotTop, d.unitsPerCount,
                              c.first, c.end);
    return;
  }
  const FitAmplitudeHistogramData& a = *c.amplitude;
  const double offset = a.barWidth / 2 + k * a.barWidth;
  *x = c.plotLeft + offset;
  *y = GetFitAmplitudeCurveY(&a, a.firstAmplitude + offset / a.unitsPerAmplitude, c.plotBottom, c.plotTop,
                             a.unitsPerCount, c.first, c.end);
}

// Brings a 64-bit count into the range of the walk's 32-bit field: a negative count becomes 0, and
// one above INT32_MAX stops there instead of wrapping.
std::int32_t ClampedCount(std::int64_t count) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(count, 0, INT32_MAX));
}

}  // namespace

// Describes the bars without copying them. The walk points into bins, which must stay alive while
// it is used; null bins give a count of 0 and no values.
BarWalk FitBarWalk(const FitOutputDevice* device, double plotLeft, double plotBottom, double plotRight,
                   double plotTop, const FitHistogramBin* bins) {
  BarWalk walk{};
  walk.left = plotLeft;
  walk.baseline = plotBottom;
  walk.rightLimit = plotRight;
  walk.topLimit = plotTop;
  walk.binCount = bins != nullptr ? device->binCount : 0;
  walk.binWidth = device->barWidth;
  walk.unitsPerValue = device->unitsPerCount;
  walk.scaleToPlot = device->squareRoot;
  walk.fullScaleValue = device->maximumValue;
  walk.values = bins != nullptr ? &bins[0].value : nullptr;
  // The stride is the size of a whole bin, so stepping from one value to the next passes over the
  // other members of FitHistogramBin.
  walk.valueStride = sizeof(FitHistogramBin);
  return walk;
}

CurveWalk FitDurationCurveWalk(const FitOutputDevice* device, FitCurvePoints* points) {
  // Without "Constrain to positive" the plot reaches as far below its axis
  // as above it, for components of negative area.
  const FitDurationHistogramData* d = points->duration;
  // With plotTop 100 and plotBottom 300 this is 200, which moves the lower limit of the curve to
  // 500; when constrained, the limit stays at 300.
  const double below = d != nullptr && !d->constrainToPositive ? points->plotBottom - points->plotTop : 0.0;
  return CurveWalk{d != nullptr ? ClampedCount(device->binCount) : 0, CurvePoint, points, points->plotTop,
                   points->plotBottom + below, 1};
}

CurveWalk FitAmplitudeCurveWalk(FitCurvePoints* points) {
  const FitAmplitudeHistogramData* a = points->amplitude;
  // Widened before the multiplication, so that the product of two large 32-bit factors cannot
  // overflow before ClampedCount limits it. 10 ticks of 5 bins give 50 points.
  const std::int64_t count = a != nullptr ? std::int64_t{a->ticks} * a->binsPerTick : 0;
  return CurveWalk{ClampedCount(count), CurvePoint, points, points->plotTop, points->plotBottom, 1};
}

// Sets the pen itself before drawing, so the segment does not depend on where an earlier call left
// it.
void DrawFitSegmentGdi(FitOutputDevice* device, double x1, double y1, double x2, double y2) {
  SetPenPosition(Drawing(device), SaturateToDevice(x1), SaturateToDevice(y1));
  DrawPenLine(Drawing(device), SaturateToDevice(x2), SaturateToDevice(y2));
}

void FillFitHistogramBarsGdi(FitOutputDevice* device, double plotLeft, double plotBottom, double plotRight,
                             double plotTop, const FitHistogramBin* bins) {
  // Filling, framing and outlining build the same walk from the same arguments, so the three
  // styles cover the same bars.
  BarWalk walk = FitBarWalk(device, plotLeft, plotBottom, plotRight, plotTop, bins);
  FillBarsGdi(device, &walk);
}

void FrameFitHistogramBarsGdi(FitOutputDevice* device, double plotLeft, double plotBottom, double plotRight,
                              double plotTop, const FitHistogramBin* bins) {
  BarWalk walk = FitBarWalk(device, plotLeft, plotBottom, plotRight, plotTop, bins);
  FrameBarsGdi(device, &walk);
}

void OutlineFitHistogramBarsGdi(FitOutputDevice* device, double plotLeft, double plotBottom, double plotRight,
                                double plotTop, const FitHistogramBin* bins) {
  BarWalk walk = FitBarWalk(device, plotLeft, plotBottom, plotRight, plotTop, bins);
  OutlineBarsGdi(device, &walk);
}

void DrawDurationFitCurveGdi(FitOutputDevice* device, const FitDurationHistogramData* data, double plotLeft,
                             double plotTop, double plotBottom, std::int32_t first, std::int32_t end) {
  // The walk keeps the address of points, so points must live until the curve is drawn. The null
  // member selects the case in CurvePoint.
  FitCurvePoints points{data, nullptr, plotLeft, plotTop, plotBottom, first, end};
  CurveWalk curve = FitDurationCurveWalk(device, &points);
  DrawCurveGdi(device, &curve);
}

void DrawAmplitudeFitCurveGdi(FitOutputDevice* device, const FitAmplitudeHistogramData* data, double plotLeft,
                              double plotTop, double plotBottom, std::int32_t first, std::int32_t end) {
  FitCurvePoints points{nullptr, data, plotLeft, plotTop, plotBottom, first, end};
  CurveWalk curve = FitAmplitudeCurveWalk(&points);
  DrawCurveGdi(device, &curve);
}

// A marker of no size is one point, drawn as a line from the point to itself.
void DrawFitMarkerGdi(FitOutputDevice* device, double y, double x, double size) {
  const double h = size / 2;
  if (h == 0) {
    SetPenPosition(Drawing(device), SaturateToDevice(x), SaturateToDevice(y));
    DrawPenLine(Drawing(device), SaturateToDevice(x), SaturateToDevice(y));
    return;
  }
  // The square is centred on the point, and y comes before x in the parameters: size 6 at x 20, y
  // 30 spans 17 to 23 across and 27 to 33 down.
  DrawingRect box{SaturateToDevice(x - h), SaturateToDevice(y - h), SaturateToDevice(x + h),
                  SaturateToDevice(y + h)};
  DrawFilledRect(Drawing(device), &box);
}

// Stores only function addresses; the device comes with each later call, so none has to exist yet.
void FillFitGdiBackEnd(FitOutputBackEnd* t) {
  t->DrawFitSegment = DrawFitSegmentGdi;
  t->MoveFitPenTo = On<MovePenToGdi>::Call;
  t->DrawFitLineTo = On<DrawLineToGdi>::Call;
  t->StrokeFitPath = On<StrokePathGdi>::Call;
  t->DrawFitLabel = On<DrawTextGdi>::Call;
  t->FillFitHistogramBars = FillFitHistogramBarsGdi;
  t->FrameFitHistogramBars = FrameFitHistogramBarsGdi;
  t->OutlineFitHistogramBars = OutlineFitHistogramBarsGdi;
  t->FrameFitBox = On<FrameBoxGdi>::Call;
  t->DrawDurationFitCurve = DrawDurationFitCurveGdi;
  t->DrawAmplitudeFitCurve = DrawAmplitudeFitCurveGdi;
  t->DrawFitMarker = DrawFitMarkerGdi;
  t->SetFitDrawColor = On<SetDrawColorGdi>::Call;
  t->BeginFitClip = On<BeginClipGdi>::Call;
  t->QueryFitPixelSize = On<QueryPixelSizeGdi>::Call;
}

void InitFitBarPrimitivesUnit() {
  static bool done = false;
  if (done) return;
  done = true;
}
