// The device core that both programs' output records begin with, and the
// descriptions of bars and curves that the shared drawing primitives walk.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "framework/base/files.h"
#include "framework/drawing.h"

inline constexpr int kOutputFontNameSize = 32;

// What every drawing primitive needs of an output record: the drawing record
// of the screen, printer and metafile primitives, and the open file and its
// settings for the Illustrator and EPS primitives. The analysis program's
// OutputDevice and the fitting program's FitOutputDevice both start with it,
// so one set of primitives serves both.
struct OutputDeviceCore {
  DrawingRecord drawingRecord;
  FileHandle postScriptFile;  // cleared by the primitives when a write failed and closed it
  char pictureFileName[kPathBufferSize];  // empty: a picture in memory
  std::int32_t status;        // 0, or the error of the first failed write
  char fontName[kOutputFontNameSize];  // the font named in file text
  std::int32_t fontSize;      // points
  double lineWidth;           // points, written before file strokes
  double scale;               // EPS: device units per point
  double pageHeight;          // output units; file output flips y about it
};

// A row of histogram bars. Bar n (1 .. binCount) spans left + (n - 1) x
// binWidth .. left + n x binWidth; the walk ends before the first bar whose
// right edge passes rightLimit by more than a rounding tolerance. A bar's top
// is baseline - height, but never above topLimit (y grows downwards).
struct BarWalk {
  double left;
  double baseline;
  double rightLimit;
  double topLimit;
  std::int32_t binCount;
  double binWidth;
  // Heights: value x unitsPerValue, or with scaleToPlot set the share
  // value / fullScaleValue of the plot height (baseline - topLimit).
  double unitsPerValue;
  std::int32_t scaleToPlot;
  double fullScaleValue;
  // The value of bin n lies n x valueStride bytes after values, so the walk
  // reads a field of either program's bin records in place.
  const double* values;
  std::ptrdiff_t valueStride;
};

// A curve of pointCount points; point k is asked of the caller's function.
// With banded set, the curve is drawn only within the band bandTop <= y <=
// bandBottom (a plot's height): a stretch beyond it is cut off where the
// curve crosses the band's edge, so that a fit's peak above the plot or a
// term below its axis never reaches the labels around it.
struct CurveWalk {
  std::int32_t pointCount;
  void (*point)(const void* context, std::int32_t k, double* x, double* y);
  const void* context;
  double bandTop;
  double bandBottom;
  std::int32_t banded;
};

// The pieces of a curve to draw: begin(x, y) starts each piece and to(x, y)
// carries it to each further point, end() closes it. A point that is not a
// finite number has no place on the page and breaks the curve; within a
// band, so does each stretch beyond the band. A piece of a single point
// draws nothing and is left out.
template <class Begin, class To, class End>
void ForEachCurvePiece(const CurveWalk& curve, Begin begin, To to, End end);

// One bar of a walk, in device units.
struct WalkBar {
  double left;
  double right;
  double top;
};

// Bar n of the walk (1-based) and whether it still fits before the limit.
WalkBar BarOfWalk(const BarWalk& walk, std::int32_t n);
bool BarFitsWalk(const BarWalk& walk, const WalkBar& bar);

// Conversions into integer device coordinates: truncation toward zero that
// saturates at the ends of the i32 range (not a number gives 0).
std::int32_t SaturateToDevice(double value);
// The screen's coordinate limit for pen positions and curve points: values
// beyond +-32000 (and not a number) are limited to +-32000 (+32000).
inline constexpr double kScreenCoordinateLimit = 32000.0;
double LimitScreenCoordinate(double value);

// The font sizes, in display pixels, that a window's text written to a
// file is laid out with. An EPS file sets its text in points while its
// coordinates are display pixels divided by the device's scale (display
// pixels per point). Its lines, and the columns their width templates
// govern, keep the window's own size (the point size at that many pixels per
// point, truncated as the window truncates it), so that a table that fits
// the window fits the page. Texts, and the templates they are compared with,
// are measured as many pixels wide as the page sets them, rounded up:
// measured narrower, a long right-aligned text would begin before its column
// (a long path left of the picture). Other outputs, and a scale not yet set,
// keep fontSize for both (column_ruler.h).
struct OutputFontSizes {
  std::int32_t layout;  // lines and the columns their templates govern
  std::int32_t texts;   // texts, and templates compared with them
};
OutputFontSizes LayoutFontSizesForOutput(std::int32_t fontSize, double scale, bool eps);

// The part of the segment (x0, y0) - (x1, y1) within the curve's band, as
// the shares t0 <= t1 of its length at which it enters and leaves it; false
// when none of it lies there.
bool ClipCurveSegment(const CurveWalk& curve, double y0, double y1, double* t0, double* t1);

template <class Begin, class To, class End>
void ForEachCurvePiece(const CurveWalk& curve, Begin begin, To to, End end) {
  bool previous = false, open = false;
  double px = 0.0, py = 0.0;  // the previous point
  for (std::int32_t k = 0; k < curve.pointCount; ++k) {
    double x = 0.0, y = 0.0;
    curve.point(curve.context, k, &x, &y);
    if (!std::isfinite(x) || !std::isfinite(y)) {
      if (open) end();
      open = previous = false;
      continue;
    }
    double t0 = 0.0, t1 = 1.0;
    if (previous && ClipCurveSegment(curve, py, y, &t0, &t1)) {
      // The ends of the visible part: the points themselves where the
      // segment does not cross the band's edge.
      const double ax = t0 == 0.0 ? px : px + t0 * (x - px), ay = t0 == 0.0 ? py : py + t0 * (y - py);
      const double bx = t1 == 1.0 ? x : px + t1 * (x - px), by = t1 == 1.0 ? y : py + t1 * (y - py);
      if (!open || t0 != 0.0) {
        if (open) end();
        begin(ax, ay);
        open = true;
      }
      to(bx, by);
      if (t1 != 1.0) {
        end();
        open = false;
      }
    } else if (open) {
      end();
      open = false;
    }
    px = x;
    py = y;
    previous = true;
  }
  if (open) end();
}

// Fills a table slot that takes a program's own record (which begins with
// the core) from a primitive that takes the core:
//   table->moveTo = OnDevice<OutputDevice, MovePenToGdi>::Call;
template <class Device, auto Primitive>
struct OnDevice;
template <class Device, class Result, class... Args, Result (*Primitive)(OutputDeviceCore*, Args...)>
struct OnDevice<Device, Primitive> {
  static Result Call(Device* device, Args... args) { return Primitive(device, args...); }
};
