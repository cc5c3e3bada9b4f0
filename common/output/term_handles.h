// Where the drag handles of a fitted term sit on a histogram plot: the one
// placement both programs draw their handles at, hit-test them at and drag
// them from, so that every handle stays on the plot where the mouse reaches
// it, whatever the term's mean and width.
#pragma once

// A peak handle's box is this share of the plot's width on either side of
// its centre: each histogram window draws its handles with the half side
// (plot right - plot left) / kHandleSizesPerPlot.
inline constexpr double kHandleSizesPerPlot = 80.0;

// The half side of the handle boxes of a plot, and the plot's right edge
// again from it.
inline double TermHandleSize(double plotLeft, double plotRight) {
  return (plotRight - plotLeft) / kHandleSizesPerPlot;
}
inline double PlotRightOfHandles(double plotLeft, double handleSize) {
  return plotLeft + handleSize * kHandleSizesPerPlot;
}

// The end of a term's width bar at which its width box stands: the right
// end, unless that lies beyond the plot and the left end does not.
enum class WidthBoxEnd : int { Right = 0, Left = 1 };

// The x geometry of one plot, in device units: the plot's left and right
// edges, the end of its x axis (left of the right edge when the bins are
// whole device units) and the handles' half side s. A width box is s wide.
struct TermHandleAxis {
  double plotLeft;
  double axisEnd;
  double plotRight;
  double handleSize;
};

// Where one term's handles go, in device units.
struct TermHandleSpots {
  double peakX;     // the peak box's centre: the mean, or the axis end nearest it
  double barLeft;   // the width bar, over the axis
  double barRight;
  WidthBoxEnd widthEnd;
  double widthLeft;  // the width box's left edge
  // How far the width box's left edge may go at its end: within the plot,
  // and at least half a box clear of the peak box's centre, so that the part
  // of it the peak box leaves free can be grasped.
  double widthLow;
  double widthHigh;
};

// The handles of a term whose mean lies at x, with a width bar of half
// length `half` on either side of it. The peak box stands on the axis, at
// its end when the mean lies beyond it. The width box stands at an end of
// the bar that lies in that end's range, the `first` end tried first; when
// neither does, it stands at the edge of a range: the right one's, unless
// the whole bar lies right of it or there is no room right of the peak. A
// drawing tries the right end first; a width drag tries the end its box
// stands at, so the box never changes sides under the mouse. False for a
// mean that is no number: such a term has no place on the plot.
bool LocateTermHandles(const TermHandleAxis& axis, double x, double half, WidthBoxEnd first,
                       TermHandleSpots* spots);

// The end a drawn width box stands at, from the boxes as drawn: the left
// end when its centre lies left of the peak box's centre.
WidthBoxEnd WidthBoxEndOf(double peakLeft, double peakRight, double widthLeft, double widthRight);

// The half bar length that puts the width box's left edge at widthLeft, at
// the end `end` of the bar of a term whose mean lies at x.
double HalfBarOfWidthBox(const TermHandleAxis& axis, double x, WidthBoxEnd end, double widthLeft);
