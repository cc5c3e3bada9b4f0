// The placement of a fitted term's peak and width handles on a histogram
// plot, shared by both programs' histogram windows.
#include "common/output/term_handles.h"

#include <algorithm>
#include <cmath>

namespace {

// v within [low, high]; a value that is no number goes to low.
double Within(double v, double low, double high) {
  if (!(v >= low)) return low;
  return v > high ? high : v;
}

// Where the width box's left edge may go at one end of the bar.
struct EndRange {
  double low;
  double high;
  bool Room() const { return low <= high; }
  bool Holds(double v) const { return low <= v && v <= high; }
};

}  // namespace

bool LocateTermHandles(const TermHandleAxis& axis, double x, double half, WidthBoxEnd first,
                       TermHandleSpots* spots) {
  if (std::isnan(x)) return false;
  if (std::isnan(half)) half = 0;
  const double s = axis.handleSize;
  const double left = axis.plotLeft;
  const double end = std::max(axis.axisEnd, left);
  const double right = axis.plotRight;
  const double peak = Within(x, left, end);
  spots->peakX = peak;
  // The bar over the axis only: a term at one of its ends would otherwise
  // draw half its bar over the count labels.
  spots->barLeft = Within(x - half, left, end);
  spots->barRight = Within(x + half, left, end);

  // A width box keeps half a box clear of the peak box's centre, and of the
  // mean itself when that lies beyond the axis, so that its size always
  // comes out positive from where it stands.
  const EndRange rightRange{std::max(left, std::max(peak, x) + s / 2), right - s};
  const EndRange leftRange{left, std::min(right, std::min(peak, x) - s / 2) - s};
  const double rightEnd = x + half, leftEnd = x - half - s;
  auto place = [&](WidthBoxEnd at, double widthLeft) {
    const EndRange& range = at == WidthBoxEnd::Right ? rightRange : leftRange;
    spots->widthEnd = at;
    spots->widthLeft = widthLeft;
    spots->widthLow = range.low;
    spots->widthHigh = range.high;
    return true;
  };
  const WidthBoxEnd second = first == WidthBoxEnd::Right ? WidthBoxEnd::Left : WidthBoxEnd::Right;
  for (const WidthBoxEnd at : {first, second}) {
    const bool atRight = at == WidthBoxEnd::Right;
    const EndRange& range = atRight ? rightRange : leftRange;
    const double barEnd = atRight ? rightEnd : leftEnd;
    if (range.Room() && range.Holds(barEnd)) return place(at, barEnd);
  }
  // Neither end of the bar lies where its box can stand: the box stands at
  // the edge of a range. A bar wholly right of the plot, or a peak with no
  // room right of it, gets the box at its left end.
  const bool barRightOfPlot = rightEnd > rightRange.high && leftEnd > leftRange.high;
  if (rightRange.Room() && !(barRightOfPlot && leftRange.Room()))
    return place(WidthBoxEnd::Right, Within(rightEnd, rightRange.low, rightRange.high));
  if (leftRange.Room()) return place(WidthBoxEnd::Left, Within(leftEnd, leftRange.low, leftRange.high));
  // A plot without room for a box on either side of its peak: where the
  // bar ends, and no drag moves it.
  spots->widthEnd = WidthBoxEnd::Right;
  spots->widthLeft = spots->widthLow = spots->widthHigh = rightEnd;
  return true;
}

double HalfBarOfWidthBox(const TermHandleAxis& axis, double x, WidthBoxEnd end, double widthLeft) {
  return end == WidthBoxEnd::Right ? widthLeft - x : x - (widthLeft + axis.handleSize);
}

WidthBoxEnd WidthBoxEndOf(double peakLeft, double peakRight, double widthLeft, double widthRight) {
  return widthLeft + widthRight < peakLeft + peakRight ? WidthBoxEnd::Left : WidthBoxEnd::Right;
}
