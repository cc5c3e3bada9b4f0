// The analysis program's back-end tables: the shared primitives put into the
// 17 slots, with the bar and fit-curve entries reading the document's
// histogram records.
#include "analysis_windows/output_tables.h"

#include <algorithm>

#include "analysis/histogram.h"
#include "common/output/file_output.h"
#include "common/output/screen_output.h"

namespace {

// Builds three tables of function pointers with equal signatures, so drawing code can work through
// a table without knowing the output format. Primitives whose arguments already suit a slot go in
// through this adapter. Bars and fit curves need a step between: the histogram data is first
// described in a walk structure, which the primitive of the format then steps through. Those
// structures live on the stack of the adapting function, so a primitive must be done with them
// when it returns. The row entries differ by medium, painting boxes on the screen and setting just
// the text colour in files.
template <auto Primitive>
using On = OnDevice<OutputDevice, Primitive>;

// Gathers the bar geometry from the arguments and the scale from the device, so bin count, bin
// width and count scale must be set on the device before bars are drawn.
BarWalk BarsOf(const OutputDevice* device, double left, double baseline, double rightLimit,
               double topLimit, const HistogramBin* bins) {
  BarWalk walk{};
  walk.left = left;
  walk.baseline = baseline;
  walk.rightLimit = rightLimit;
  walk.topLimit = topLimit;
  // Without bins the count is 0, which goes with the null values pointer below: there is nothing
  // to read.
  walk.binCount = bins ? device->binCount : 0;
  walk.binWidth = device->binWidth;
  walk.unitsPerValue = device->countScale;
  walk.values = bins ? &bins[0].value : nullptr;
  // The stride is the size of a whole bin, so value k lies k bins after the first value and the
  // primitive need not know the HistogramBin type.
  walk.valueStride = sizeof(HistogramBin);
  return walk;
}

template <void (*Primitive)(OutputDeviceCore*, const BarWalk*)>
void Bars(OutputDevice* device, double left, double baseline, double rightLimit, double topLimit,
          const HistogramBin* bins) {
  BarWalk walk = BarsOf(device, left, baseline, rightLimit, topLimit, bins);
  Primitive(device, &walk);
}

using CurveEvaluation = double (*)(const AmplitudeHistogram*, double, double, double, double,
                                   std::int32_t, std::int32_t);

// One point per bin at the bin's middle; the evaluation gives the device y of
// the terms' expected count there.
struct FitCurvePoints {
  const AmplitudeHistogram* histogram;
  CurveEvaluation evaluate;
  double left;
  double top;
  double bottom;
  std::int32_t firstTerm;
  std::int32_t endTerm;
};

// The context must point to a FitCurvePoints, as the cast is unchecked; FitCurve below passes one.
void FitCurvePoint(const void* context, std::int32_t k, double* x, double* y) {
  const auto& c = *static_cast<const FitCurvePoints*>(context);
  const AmplitudeHistogram& h = *c.histogram;
  // binWidth is in device units and xScale converts them to histogram values. With binWidth 4, k =
  // 2 gives offset 10; left 50 puts x at 60, and origin -1 with xScale 20 evaluates the curve at
  // -0.5.
  double offset = (k + 0.5) * h.binWidth;
  *x = c.left + offset;
  *y = c.evaluate(&h, h.origin + offset / h.xScale, c.bottom, c.top, h.countScale, c.firstTerm,
                  c.endTerm);
}

template <CurveEvaluation Evaluate, class Draw>
void FitCurve(OutputDevice* device, const AmplitudeHistogram* histogram, double left, double top,
              double bottom, std::int32_t firstTerm, std::int32_t endTerm, Draw draw) {
  // A document without this histogram draws no curve, and the evaluation is not reached.
  if (!histogram) return;
  FitCurvePoints points{histogram, Evaluate, left, top, bottom, firstTerm, endTerm};
  // Multiplied in 64 bits because two 32-bit counts can overflow: 100000 ticks of 50000 bins make
  // 5000000000, which is then clamped to INT32_MAX. A negative product becomes 0 points.
  std::int64_t count = std::int64_t{histogram->tickCount} * histogram->binsPerTick;
  // Drawn within the plot's height: a peak above the plot would otherwise
  // run into the titles and labels around it.
  CurveWalk curve{static_cast<std::int32_t>(std::clamp<std::int64_t>(count, 0, INT32_MAX)),
                  FitCurvePoint, &points, top, bottom, 1};
  // The walk points at the local points record, so both are valid just for the length of this
  // call.
  draw(device, &curve);
}

template <CurveEvaluation Evaluate>
void ScreenFitCurve(OutputDevice* device, const AmplitudeHistogram* histogram, double left,
                    double top, double bottom, std::int32_t firstTerm, std::int32_t endTerm) {
  FitCurve<Evaluate>(device, histogram, left, top, bottom, firstTerm, endTerm, DrawCurveGdi);
}

// The lambda supplies the file primitive's third argument, which the two-argument call in FitCurve
// does not pass.
template <CurveEvaluation Evaluate>
void IllustratorFitCurve(OutputDevice* device, const AmplitudeHistogram* histogram, double left,
                         double top, double bottom, std::int32_t firstTerm, std::int32_t endTerm) {
  FitCurve<Evaluate>(device, histogram, left, top, bottom, firstTerm, endTerm,
                     [](OutputDeviceCore* d, const CurveWalk* c) { DrawCurveIllustrator(d, c, 1); });
}

template <CurveEvaluation Evaluate>
void EpsFitCurve(OutputDevice* device, const AmplitudeHistogram* histogram, double left, double top,
                 double bottom, std::int32_t firstTerm, std::int32_t endTerm) {
  FitCurve<Evaluate>(device, histogram, left, top, bottom, firstTerm, endTerm,
                     [](OutputDeviceCore* d, const CurveWalk* c) { DrawCurveEps(d, c, 1); });
}

void ScreenSelectedRow(OutputDevice* device, RgbColor first, RgbColor second, const char*,
                       std::int32_t, WindowRect row) {
  PaintRowGdi(device, first, second, row);
}

// The same painting as for the selected row with the two colours exchanged, which turns the
// highlighted look into the plain one.
void ScreenPlainRow(OutputDevice* device, RgbColor first, RgbColor second, const char*, std::int32_t,
                    WindowRect row) {
  PaintRowGdi(device, second, first, row);
}

// In files a row is no box: its text is written in the entries colour.
template <void (*SetColor)(OutputDeviceCore*, const char*, std::int32_t, RgbColor)>
void FileRow(OutputDevice* device, RgbColor first, RgbColor, const char* op, std::int32_t capacity,
             WindowRect) {
  // Both row slots of the file tables use this function, so the current entry looks like the
  // others in a file; the second colour and the rectangle are ignored.
  SetColor(device, op, capacity, first);
}

// Keeps the slot callable: drawing code calls clearClip without testing it for null.
void NoClip(OutputDevice*) {}

}  // namespace

// Writes all 17 slots but does not clear the table first, so a slot added to OutputBackEnd must be
// filled in each of the three functions.
void FillScreenBackEnd(OutputBackEnd* t) {
  t->getDeviceFactor = On<QueryPixelSizeGdi>::Call;
  t->drawSegment = On<DrawSegmentGdi>::Call;
  t->moveTo = On<MovePenToGdi>::Call;
  t->lineTo = On<DrawLineToGdi>::Call;
  t->strokePath = On<StrokePathGdi>::Call;
  t->setClip = On<BeginClipGdi>::Call;
  t->clearClip = On<EndClipGdi>::Call;
  t->setColor = On<SetDrawColorGdi>::Call;
  t->drawText = On<DrawTextGdi>::Call;
  t->drawFilledBars = Bars<FillBarsGdi>;
  t->drawFramedBars = Bars<FrameBarsGdi>;
  t->drawOutlineBars = Bars<OutlineBarsGdi>;
  t->frameRect = On<FrameBoxGdi>::Call;
  // The two curve slots share their drawing and differ in the evaluation function compiled into
  // each.
  t->drawSweepFitCurve = ScreenFitCurve<ComputeSweepFitResidual>;
  t->drawSelectionFitCurve = ScreenFitCurve<ComputeSelectionFitResidual>;
  t->paintSelectedRow = ScreenSelectedRow;
  t->paintPlainRow = ScreenPlainRow;
}

void FillIllustratorBackEnd(OutputBackEnd* t) {
  t->getDeviceFactor = On<QueryPixelSizeIllustrator>::Call;
  t->drawSegment = On<DrawSegmentIllustrator>::Call;
  t->moveTo = On<MovePenToIllustrator>::Call;
  t->lineTo = On<DrawLineToIllustrator>::Call;
  t->strokePath = On<StrokePathIllustrator>::Call;
  t->setClip = On<BeginClipIllustrator>::Call;
  t->clearClip = NoClip;
  t->setColor = On<SetDrawColorIllustrator>::Call;
  t->drawText = On<DrawTextIllustrator>::Call;
  t->drawFilledBars = Bars<FillBarsIllustrator>;
  t->drawFramedBars = Bars<FrameBarsIllustrator>;
  t->drawOutlineBars = Bars<OutlineBarsIllustrator>;
  t->frameRect = On<FrameBoxIllustrator>::Call;
  t->drawSweepFitCurve = IllustratorFitCurve<ComputeSweepFitResidual>;
  t->drawSelectionFitCurve = IllustratorFitCurve<ComputeSelectionFitResidual>;
  t->paintSelectedRow = FileRow<SetDrawColorIllustrator>;
  t->paintPlainRow = FileRow<SetDrawColorIllustrator>;
}

void FillEpsBackEnd(OutputBackEnd* t) {
  t->getDeviceFactor = On<QueryPixelSizeEps>::Call;
  t->drawSegment = On<DrawSegmentEps>::Call;
  t->moveTo = On<MovePenToEps>::Call;
  t->lineTo = On<DrawLineToEps>::Call;
  t->strokePath = On<StrokePathEps>::Call;
  t->setClip = On<BeginClipEps>::Call;
  t->clearClip = NoClip;
  t->setColor = On<SetDrawColorEps>::Call;
  t->drawText = On<DrawTextEps>::Call;
  t->drawFilledBars = Bars<FillBarsEps>;
  t->drawFramedBars = Bars<FrameBarsEps>;
  t->drawOutlineBars = Bars<OutlineBarsEps>;
  t->frameRect = On<FrameBoxEps>::Call;
  t->drawSweepFitCurve = EpsFitCurve<ComputeSweepFitResidual>;
  t->drawSelectionFitCurve = EpsFitCurve<ComputeSelectionFitResidual>;
  t->paintSelectedRow = FileRow<SetDrawColorEps>;
  t->paintPlainRow = FileRow<SetDrawColorEps>;
}
