// The screen primitives on the core's drawing record.
#include "common/output/screen_output.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr double kOutlineLimit = 65535.0;

DrawingRecord* Drawing(OutputDeviceCore* device) { return &device->drawingRecord; }

void MovePen(OutputDeviceCore* device, double x, double y) {
  SetPenPosition(Drawing(device), SaturateToDevice(x), SaturateToDevice(y));
}

void LinePen(OutputDeviceCore* device, double x, double y) {
  DrawPenLine(Drawing(device), SaturateToDevice(x), SaturateToDevice(y));
}

DrawingRect DeviceRect(double left, double top, double right, double bottom) {
  return DrawingRect{SaturateToDevice(left), SaturateToDevice(top), SaturateToDevice(right),
                     SaturateToDevice(bottom)};
}

// Bars are numbered from 1, and the walk ends at the first one that does not fit: bars after it
// are not tried, even if they would fit. A binCount of zero or less draws nothing.
template <class DrawBar>
void ForEachBar(const BarWalk& walk, DrawBar draw) {
  for (std::int32_t n = 1; n <= walk.binCount; ++n) {
    WalkBar bar = BarOfWalk(walk, n);
    if (!BarFitsWalk(walk, bar)) break;
    draw(bar);
  }
}

}  // namespace

// The result is the caller's own pointer, so the factor can be read from either and lives as long
// as the caller's variable.
double* QueryPixelSizeGdi(OutputDeviceCore*, double* factor) {
  *factor = 1.0;
  return factor;
}

void DrawSegmentGdi(OutputDeviceCore* device, double x1, double y1, double x2, double y2) {
  MovePen(device, LimitScreenCoordinate(x1), y1);
  LinePen(device, LimitScreenCoordinate(x2), y2);
}

void MovePenToGdi(OutputDeviceCore* device, double x, double y) {
  MovePen(device, LimitScreenCoordinate(x), LimitScreenCoordinate(y));
}

void DrawLineToGdi(OutputDeviceCore* device, double x, double y) {
  LinePen(device, LimitScreenCoordinate(x), LimitScreenCoordinate(y));
}

void StrokePathGdi(OutputDeviceCore*) {}

void BeginClipGdi(OutputDeviceCore* device, std::int32_t left, std::int32_t top, std::int32_t right,
                  std::int32_t bottom) {
  SetClipRect(Drawing(device), left, top, right, bottom);
}

void EndClipGdi(OutputDeviceCore* device) { ResetClipRect(Drawing(device)); }

void SetDrawColorGdi(OutputDeviceCore* device, const char*, std::int32_t, RgbColor color) {
  SetForegroundColor(Drawing(device), color);
}

void DrawTextGdi(OutputDeviceCore* device, double x, double y, std::int32_t alignment,
                 const char* text, std::int32_t maxLength) {
  // A null text or a maxLength of zero or less counts as length 0. The pen is still moved, and the
  // run is drawn with no characters.
  int length = (text && maxLength > 0) ? static_cast<int>(strnlen(text, maxLength)) : 0;
  // Held in 64 bits because x may already be saturated at the low end: -2147483648 less a width of
  // 50 would overflow an int. The clamp below brings it back to -2147483648.
  std::int64_t start = SaturateToDevice(x);
  // The pen takes the left end of the text, so text ending at x = 200 with a width of 50 starts at
  // 150.
  if (alignment != 0 && length > 0) start -= GetTextWidth(Drawing(device), text, length);
  start = std::clamp<std::int64_t>(start, INT32_MIN, INT32_MAX);
  SetPenPosition(Drawing(device), static_cast<int>(start), SaturateToDevice(y));
  DrawTextRun(Drawing(device), text, length);
}

void FillBarsGdi(OutputDeviceCore* device, const BarWalk* walk) {
  ForEachBar(*walk, [&](const WalkBar& bar) {
    DrawingRect box = DeviceRect(bar.left, bar.top, bar.right, walk->baseline);
    DrawFilledRect(Drawing(device), &box);
  });
}

void FrameBarsGdi(OutputDeviceCore* device, const BarWalk* walk) {
  ForEachBar(*walk, [&](const WalkBar& bar) {
    DrawingRect box = DeviceRect(bar.left, bar.top, bar.right, walk->baseline);
    DrawRectOutline(Drawing(device), &box);
  });
}

void OutlineBarsGdi(OutputDeviceCore* device, const BarWalk* walk) {
  // The limits go into a copy, as the caller's walk is const and may be used again.
  BarWalk limited = *walk;
  limited.rightLimit = std::min(limited.rightLimit, kOutlineLimit);
  limited.baseline = std::min(limited.baseline, kOutlineLimit);
  MovePen(device, limited.left, limited.baseline);
  // Without any bar the closing line runs from the start point back to itself.
  double end = limited.left;
  ForEachBar(limited, [&](const WalkBar& bar) {
    // With left 10, baseline 100 and adjoining bars 10 to 20 at top 80 and 20 to 30 at top 60, the
    // pen goes (10,100), (10,80), (20,80), (20,60), (30,60), and the closing line ends at
    // (30,100).
    LinePen(device, bar.left, bar.top);
    LinePen(device, bar.right, bar.top);
    end = bar.right;
  });
  LinePen(device, end, limited.baseline);
}

DrawingRect FrameBoxGdi(OutputDeviceCore* device, double left, double top, double right,
                        double bottom) {
  DrawingRect box = DeviceRect(left, top, right, bottom);
  DrawRectOutline(Drawing(device), &box);
  return box;
}

// Both coordinates of every point, the first included, are limited before the conversion to
// integers.
void DrawCurveGdi(OutputDeviceCore* device, const CurveWalk* curve) {
  ForEachCurvePiece(
      *curve, [&](double x, double y) { MovePen(device, LimitScreenCoordinate(x), LimitScreenCoordinate(y)); },
      [&](double x, double y) { LinePen(device, LimitScreenCoordinate(x), LimitScreenCoordinate(y)); }, [] {});
}

void PaintRowGdi(OutputDeviceCore* device, RgbColor boxColor, RgbColor textColor, DrawingRect box) {
  // The fill uses the colour current at that moment, so the box colour must be set first. The text
  // colour stays set on return; the earlier colour is not restored.
  SetForegroundColor(Drawing(device), boxColor);
  DrawFilledRect(Drawing(device), &box);
  SetForegroundColor(Drawing(device), textColor);
}
