// The bar walk and the integer conversions shared by every drawing primitive.
#include "common/output/output_device.h"

#include <algorithm>
#include <cmath>

namespace {

// Edges are computed as left + n x width, whose rounding can put an exact
// last edge a few ulps past the limit; this share of the widths absorbs it.
constexpr double kEdgeTolerance = 1e-9;

double BinValue(const BarWalk& walk, std::int32_t n) {
  if (!walk.values) return 0.0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(walk.values);
  return *reinterpret_cast<const double*>(bytes + static_cast<std::ptrdiff_t>(n) * walk.valueStride);
}

}  // namespace

WalkBar BarOfWalk(const BarWalk& walk, std::int32_t n) {
  WalkBar bar;
  bar.left = walk.left + (n - 1) * walk.binWidth;
  bar.right = walk.left + n * walk.binWidth;
  double value = BinValue(walk, n);
  double height = walk.scaleToPlot ? (walk.baseline - walk.topLimit) * (value / walk.fullScaleValue)
                                   : value * walk.unitsPerValue;
  if (std::isnan(height)) height = 0.0;
  bar.top = walk.baseline - height;
  if (bar.top < walk.topLimit) bar.top = walk.topLimit;
  return bar;
}

bool BarFitsWalk(const BarWalk& walk, const WalkBar& bar) {
  double span = std::max(std::fabs(walk.binWidth), std::fabs(walk.rightLimit - walk.left));
  return bar.right <= walk.rightLimit + kEdgeTolerance * span;
}

bool ClipCurveSegment(const CurveWalk& curve, double y0, double y1, double* t0, double* t1) {
  *t0 = 0.0;
  *t1 = 1.0;
  if (curve.banded == 0) return true;
  const double top = curve.bandTop, bottom = curve.bandBottom;
  if (y0 == y1) return top <= y0 && y0 <= bottom;
  // Where the segment meets the two edges, in shares of its length.
  const double atTop = (top - y0) / (y1 - y0), atBottom = (bottom - y0) / (y1 - y0);
  *t0 = std::max(0.0, std::min(atTop, atBottom));
  *t1 = std::min(1.0, std::max(atTop, atBottom));
  // A point on the band's edge is inside it: the shares are exact there.
  if (top <= y0 && y0 <= bottom) *t0 = 0.0;
  if (top <= y1 && y1 <= bottom) *t1 = 1.0;
  return *t0 < *t1;
}

std::int32_t SaturateToDevice(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

double LimitScreenCoordinate(double value) {
  if (std::isnan(value)) return kScreenCoordinateLimit;
  return std::clamp(value, -kScreenCoordinateLimit, kScreenCoordinateLimit);
}

OutputFontSizes LayoutFontSizesForOutput(std::int32_t fontSize, double scale, bool eps) {
  if (!eps || !(scale > 0)) return {fontSize, fontSize};
  // The window's size as the window computes it from its pixels per inch;
  // a page size that is a whole number of pixels needs no rounding up.
  const double pixelsPerInch = scale * 72.0;
  const double pageSize = fontSize * pixelsPerInch / 72.0;
  return {FontPointsToDevice(fontSize, pixelsPerInch), SaturateToDevice(std::ceil(pageSize - 1e-9))};
}
