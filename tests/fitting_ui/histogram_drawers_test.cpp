// The histogram drawers on the recording back-end: bar geometry from the
// plot width and the bin count, the count axis on both scales, the decade
// labels, the half-height plot of an unconstrained duration fit, the handles
// of the components on the axis, and the curves each fit display draws.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "fitting/document.h"
#include "fitting_ui/histogram_windows.h"
#include "fitting_ui/window_kinds.h"
#include "tests/support/fit_output/fit_recorder.h"

namespace {

// A document without windows, the bins its histograms point at and the
// recorder it draws into: the drawers need only the document's blocks.
struct Plot {
  Plot() {
    ResetFitDocumentState(&d);
    InitFitWindowStates(&d);
  }

  // An axis from -10 pA at 1 pA a tick, every bin holding `value` counts,
  // with axes and labels.
  FitAmplitudeHistogramData& Amplitude(int ticks, int binsPerTick, double value) {
    FitAmplitudeHistogramData& a = d.amplitudeHistogram;
    SetBins(ticks * binsPerTick, value);
    a.firstAmplitude = -10;
    a.tickWidth = 1;
    a.ticks = ticks;
    a.binsPerTick = binsPerTick;
    a.bins = bins.data();
    a.maximumValue = value;
    a.countsPerTick = 10;
    a.minimumTicks = 1;
    a.showAxes = 1;
    a.showLabels = 1;
    return a;
  }

  // Ten bins a decade, every bin holding `value` counts, constrained to
  // positive values.
  FitDurationHistogramData& Duration(int firstDecade, int decades, int ticksPerDecade, double value,
                                     int countsPerTick) {
    FitDurationHistogramData& a = d.durationHistogram;
    SetBins(decades * 10, value);
    a.firstDecade = firstDecade;
    a.decades = decades;
    a.binsPerDecade = 10;
    a.ticksPerDecade = ticksPerDecade;
    a.bins = bins.data();
    a.maximumValue = value;
    a.countsPerTick = countsPerTick;
    a.minimumTicks = 1;
    a.constrainToPositive = 1;
    return a;
  }

  void DrawAmplitude(const WindowRect& rect) {
    LayoutAmplitudeHistogramPlot(&d, r.table(), &rect);
    DrawAmplitudeHistogram(&d, r.table(), &rect);
  }

  std::vector<FitCall> Calls(FitOperation op) const {
    std::vector<FitCall> out;
    for (const FitCall& c : r.calls)
      if (c.operation == op) out.push_back(c);
    return out;
  }

  FitDocumentState d{};
  std::vector<FitHistogramBin> bins;
  FitOutputRecorder r;

 private:
  void SetBins(int n, double value) {
    bins.assign(n + 2, FitHistogramBin{});
    for (int k = 1; k <= n; ++k) bins[k] = FitHistogramBin{static_cast<std::int32_t>(value), value, 0};
  }
};

TEST(HistogramDrawers, BarsAreWholeUnitsAndEndLeftOfThePlotRight) {
  Plot p;
  p.Amplitude(5, 20, 30);
  p.DrawAmplitude(WindowRect{0, 0, 540, 400});
  const FitHistogramWindowState& w = p.d.amplitudeHistogramWindow;
  EXPECT_EQ(p.d.outputDevice.binCount, 100);
  EXPECT_EQ(p.d.outputDevice.barWidth, 4.0);
  EXPECT_DOUBLE_EQ(w.plotRight - (w.plotLeft + 100 * p.d.outputDevice.barWidth), 5.0);
  ASSERT_EQ(p.r.Count(FitOperation::FillBars), 1u);
  // Six x labels, -10.0 .. -5.0.
  std::vector<std::string> xLabels;
  for (const FitCall& c : p.Calls(FitOperation::Label))
    if (c.text.find('.') != std::string::npos) xLabels.push_back(c.text);
  EXPECT_EQ(xLabels, (std::vector<std::string>{"-10.0", "-9.0", "-8.0", "-7.0", "-6.0", "-5.0"}));
}

TEST(HistogramDrawers, APlotNarrowerThanTheBinsUsesTheUnroundedWidth) {
  Plot p;
  p.Amplitude(5, 20, 30);
  const WindowRect rect{0, 0, 80, 300};  // a 60-unit plot for 100 bins
  LayoutAmplitudeHistogramPlot(&p.d, p.r.table(), &rect);
  const FitHistogramWindowState& w = p.d.amplitudeHistogramWindow;
  EXPECT_DOUBLE_EQ(p.d.outputDevice.barWidth, (w.plotRight - w.plotLeft) / 100);
  EXPECT_DOUBLE_EQ(p.d.amplitudeHistogram.tickSpacing, 20 * p.d.outputDevice.barWidth);
}

TEST(HistogramDrawers, CountLabelsFollowTheScale) {
  struct Case {
    bool squareRoot;
    double maximum;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {false, 30, {"0", "10", "20", "30"}},
      // Square-root scale: the maximum is the root of 100 counts; ticks every 25 counts.
      {true, 10, {"0", "25", "50", "75", "100"}},
  };
  for (const Case& c : cases) {
    Plot p;
    FitAmplitudeHistogramData& a = p.Amplitude(5, 2, c.maximum);
    a.squareRootScale = c.squareRoot;
    a.countsPerTick = c.squareRoot ? 25 : 10;
    p.DrawAmplitude(WindowRect{0, 0, 540, 420});
    const FitHistogramWindowState& w = p.d.amplitudeHistogramWindow;
    std::vector<std::string> counts;
    std::vector<double> ys;
    for (const FitCall& c2 : p.Calls(FitOperation::Label)) {
      if (c2.numbers[2] == 2) {  // right-aligned: the count labels
        counts.push_back(c2.text);
        ys.push_back(c2.numbers[1]);
      }
    }
    EXPECT_EQ(counts, c.labels) << "square root " << c.squareRoot;
    ASSERT_FALSE(ys.empty());
    EXPECT_DOUBLE_EQ(ys.front(), w.plotBottom);
    EXPECT_NEAR(ys.back(), w.plotTop, 1e-9);
    if (c.squareRoot) {
      EXPECT_NEAR(ys[1], w.plotBottom - (w.plotBottom - w.plotTop) * 0.5, 1e-9);
    }
  }
}

// Counts per tick far below the tallest bar (bins per decade lowered after
// the last Autoscale) put the ticks closer than a label is high: the labels
// keep at least their own height apart instead of running into a band.
TEST(HistogramDrawers, CountLabelsKeepTheirHeightApart) {
  for (std::uint8_t constrain : {1, 0}) {
    Plot p;
    p.Duration(-5, 4, 4, 2000, 1).constrainToPositive = constrain;
    p.d.durationHistogram.showAxes = 1;
    p.d.durationHistogram.showLabels = 1;
    p.d.outputDevice.fontSize = 12;
    const WindowRect rect{0, 0, 600, 400};
    LayoutDurationHistogramPlot(&p.d, p.r.table(), &rect);
    DrawDurationHistogram(&p.d, p.r.table(), &rect);
    const FitHistogramWindowState& w = p.d.durationHistogramWindow;
    // The label positions on each side of the axis, from the axis outwards;
    // a mirrored plot draws its 0 for both sides at the axis.
    std::set<double> above, below;
    for (const FitCall& c : p.Calls(FitOperation::Label)) {
      if (c.numbers[2] != 2) continue;  // right-aligned: the count labels
      (c.numbers[1] <= w.plotBottom ? above : below).insert(c.numbers[1]);
    }
    SCOPED_TRACE(constrain ? "constrained" : "mirrored");
    ASSERT_GT(above.size(), 5u);
    EXPECT_DOUBLE_EQ(*above.rbegin(), w.plotBottom) << "0 stays at the axis";
    for (auto y = std::next(above.begin()); y != above.end(); ++y) EXPECT_GE(*y - *std::prev(y), 12.0) << *y;
    below.insert(w.plotBottom);
    for (auto y = std::next(below.begin()); y != below.end(); ++y) EXPECT_GE(*y - *std::prev(y), 12.0) << *y;
    EXPECT_EQ(below.size() == 1, constrain == 1);
    // Every tick is still drawn.
    EXPECT_GT(p.r.Count(FitOperation::Segment), 2000u);
  }
}

TEST(HistogramDrawers, DecadeLabelsWithOrWithoutAxes) {
  for (std::uint8_t axes : {0, 1}) {
    Plot p;
    FitDurationHistogramData& a = p.Duration(-5, 4, 4, 7, 5);
    a.showAxes = axes;
    a.showLabels = 1;
    const WindowRect rect{0, 0, 600, 400};
    LayoutDurationHistogramPlot(&p.d, p.r.table(), &rect);
    DrawDurationHistogram(&p.d, p.r.table(), &rect);
    std::vector<std::string> decades;
    for (const FitCall& c : p.Calls(FitOperation::Label))
      if (c.numbers[2] == 0 && c.text != "Counts" && c.text != "log Duration (s)") decades.push_back(c.text);
    EXPECT_EQ(decades, (std::vector<std::string>{"-5", "-4", "-3", "-2", "-1"})) << "axes " << int(axes);
    EXPECT_EQ(p.r.Count(FitOperation::Segment) > 0, axes == 1);
  }
}

TEST(HistogramDrawers, AnUnconstrainedDurationFitPutsTheAxisHalfWayDown) {
  for (std::uint8_t constrain : {1, 0}) {
    Plot p;
    p.Duration(-4, 2, 1, 4, 2).constrainToPositive = constrain;
    const WindowRect rect{0, 0, 600, 600};
    LayoutDurationHistogramPlot(&p.d, p.r.table(), &rect);
    const FitHistogramWindowState& w = p.d.durationHistogramWindow;
    const double full = 600 / 1.2;
    EXPECT_DOUBLE_EQ(w.plotBottom, constrain ? full : 100 + (full - 100) / 2);
  }
}

// Every component gets handles, in component order: on its mean when that
// lies on the axis, and at the axis's end nearest it when it lies beyond,
// where the mouse can drag it back or remove it; a component beyond the
// axis keeps its own curve.
TEST(HistogramDrawers, EveryComponentGetsHandlesOnTheAxis) {
  const WindowRect rect{0, 0, 540, 400};
  {
    Plot p;
    FitAmplitudeHistogramData& a = p.Amplitude(5, 20, 30);
    a.widthHandleScale = 1;
    a.componentCount = 3;
    a.components[0] = FitAmplitudeComponent{0.2, -20, 1, 100};  // left of the axis
    a.components[1] = FitAmplitudeComponent{0.5, -8, 0.5, 200};
    a.components[2] = FitAmplitudeComponent{0.3, 100, 0.5, 100};  // right of it
    a.fitDisplay = FitShowComponents;
    LayoutAmplitudeHistogramPlot(&p.d, p.r.table(), &rect);
    DrawAmplitudeHistogramFit(&p.d, p.r.table());
    const FitHistogramWindowState& w = p.d.amplitudeHistogramWindow;
    const double centres[] = {w.plotLeft, w.plotLeft + 2 * a.unitsPerAmplitude,
                              w.plotLeft + a.ticks * a.tickSpacing};
    ASSERT_EQ(a.handleCount, 3);
    for (int h = 0; h < 3; ++h) {
      SCOPED_TRACE(h);
      EXPECT_EQ(a.peakHandles[h].component, h);
      EXPECT_EQ(a.widthHandles[h].component, h);
      EXPECT_NEAR((a.peakHandles[h].left + a.peakHandles[h].right) / 2.0, centres[h], 1.0);
      EXPECT_GE(a.widthHandles[h].left, std::floor(w.plotLeft));
      EXPECT_LE(a.widthHandles[h].right, std::ceil(w.plotRight));
    }
    // The width box right of the peak where the bar's right end is on the plot.
    EXPECT_GT(a.widthHandles[1].left, a.peakHandles[1].left);
    EXPECT_EQ(p.r.Count(FitOperation::AmplitudeCurve), 3u);
  }
  {
    Plot p;
    FitDurationHistogramData& a = p.Duration(-5, 4, 1, 9, 3);
    a.componentCount = 3;
    a.components[0] = FitDurationComponent{0.2, 1e-9, 50};  // left of the axis
    a.components[1] = FitDurationComponent{0.5, 1e-3, 50};
    a.components[2] = FitDurationComponent{0.3, 1e3, 50};  // right of it
    a.fitDisplay = FitShowComponents;
    LayoutDurationHistogramPlot(&p.d, p.r.table(), &rect);
    DrawDurationHistogramFit(&p.d, p.r.table());
    const FitHistogramWindowState& w = p.d.durationHistogramWindow;
    const double centres[] = {w.plotLeft, w.plotLeft + 2 * a.decadeWidth, w.plotLeft + a.decades * a.decadeWidth};
    ASSERT_EQ(a.handleCount, 3);
    for (int h = 0; h < 3; ++h) {
      EXPECT_EQ(a.handles[h].component, h);
      EXPECT_NEAR((a.handles[h].left + a.handles[h].right) / 2.0, centres[h], 1.0) << h;
    }
    EXPECT_EQ(p.r.Count(FitOperation::DurationCurve), 3u);
  }
}

// A component at the axis's left end, one whose peak lies far above the
// plot, one whose area is no number, one at the right end and one wider
// than the plot: the handles stay on the plot, where the mouse reaches them,
// the width boxes within its width and the width bars over the axis rather
// than over the count labels.
TEST(HistogramDrawers, HandlesAndWidthBarsStayOnThePlot) {
  Plot p;
  FitAmplitudeHistogramData& a = p.Amplitude(5, 20, 30);
  a.widthHandleScale = 1;
  a.componentCount = 5;
  a.components[0] = FitAmplitudeComponent{0.4, -10, 2, 100};      // at the left end, 2 pA wide
  a.components[1] = FitAmplitudeComponent{0.3, -8, 0.01, 1e9};    // a spike
  a.components[2] = FitAmplitudeComponent{0.3, -6, 0.5, HUGE_VAL};
  a.components[3] = FitAmplitudeComponent{0.3, -5, 2, 100};       // at the right end, 2 pA wide
  a.components[4] = FitAmplitudeComponent{0.3, -7.5, 40, 100};    // wider than the plot
  a.fitDisplay = FitShowComponents;
  const WindowRect rect{0, 0, 540, 400};
  LayoutAmplitudeHistogramPlot(&p.d, p.r.table(), &rect);
  DrawAmplitudeHistogramFit(&p.d, p.r.table());
  const FitHistogramWindowState& w = p.d.amplitudeHistogramWindow;
  ASSERT_EQ(a.handleCount, 5);
  for (int h = 0; h < 5; ++h) {
    SCOPED_TRACE(h);
    const double y = (a.peakHandles[h].top + a.peakHandles[h].bottom) / 2.0;
    EXPECT_GE(y, std::floor(w.plotTop));
    EXPECT_LE(y, std::ceil(w.plotBottom));
    // The width box within the plot's width, and not under the peak box.
    const FitTermHandleRecord& width = a.widthHandles[h];
    EXPECT_GE(width.left, std::floor(w.plotLeft));
    EXPECT_LE(width.right, std::ceil(w.plotRight));
    EXPECT_TRUE(width.right > a.peakHandles[h].right || width.left < a.peakHandles[h].left);
  }
  const double axisEnd = w.plotLeft + a.ticks * a.tickSpacing;
  const std::vector<FitCall> bars = p.Calls(FitOperation::Segment);
  ASSERT_EQ(bars.size(), 5u);
  for (const FitCall& bar : bars) {
    EXPECT_GE(std::min(bar.numbers[0], bar.numbers[2]), w.plotLeft);
    EXPECT_LE(std::max(bar.numbers[0], bar.numbers[2]), axisEnd);
  }
}

TEST(HistogramDrawers, FitDisplayChoosesTheCurves) {
  struct Case {
    std::uint8_t display;
    std::vector<std::pair<int, int>> curves;  // first, end
  };
  const Case cases[] = {
      {FitShowSum, {{0, 2}}},
      {FitShowComponents, {{0, 1}, {1, 2}}},
      {FitShowBoth, {{0, 2}, {0, 1}, {1, 2}}},
  };
  for (const Case& c : cases) {
    Plot p;
    FitDurationHistogramData& a = p.Duration(-5, 4, 1, 9, 3);
    a.componentCount = 2;
    a.components[0] = FitDurationComponent{0.5, 1e-4, 50};
    a.components[1] = FitDurationComponent{0.5, 1e-2, 50};
    a.fitDisplay = c.display;
    const WindowRect rect{0, 0, 600, 400};
    LayoutDurationHistogramPlot(&p.d, p.r.table(), &rect);
    p.r.calls.clear();
    DrawDurationHistogramFit(&p.d, p.r.table());
    std::vector<std::pair<int, int>> curves;
    for (const FitCall& call : p.Calls(FitOperation::DurationCurve))
      curves.emplace_back(static_cast<int>(call.numbers[3]), static_cast<int>(call.numbers[4]));
    EXPECT_EQ(curves, c.curves) << "display " << int(c.display);
    EXPECT_EQ(a.handleCount, 2);
    // The fit colour is chosen before anything of the fit.
    ASSERT_FALSE(p.r.calls.empty());
    EXPECT_EQ(p.r.calls.front().operation, FitOperation::SetColor);
    EXPECT_EQ(p.r.calls.front().text, " K");
  }
}

}  // namespace
