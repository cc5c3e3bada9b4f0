// The histogram drawers on the recording back-end: bar geometry from the
// plot width and the bin count, the count axis on both scales, the decade
// labels, the half-height plot of an unconstrained duration fit, the handles
// of the components on the axis, and the curves each fit display draws.
#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "fitting/document.h"
#include "fitting_ui/histogram_windows.h"
#include "fitting_ui/window_set.h"
#include "tests/support/fit_output/fit_recorder.h"

namespace {

// A document without windows: the drawers need only its blocks.
struct Document {
  Document() {
    ResetFitDocumentState(&d);
    InitFitWindowStates(&d);
  }
  FitDocumentState d{};
};

std::vector<FitHistogramBin> Bins(int n, double value) {
  std::vector<FitHistogramBin> bins(n + 2);
  for (int k = 1; k <= n; ++k) bins[k] = FitHistogramBin{static_cast<std::int32_t>(value), value, 0};
  return bins;
}

void SetAmplitude(FitDocumentState& d, int ticks, int binsPerTick, std::vector<FitHistogramBin>& bins) {
  FitAmplitudeHistogramData& a = d.amplitudeHistogram;
  a.firstAmplitude = -10;
  a.tickWidth = 1;
  a.ticks = ticks;
  a.binsPerTick = binsPerTick;
  a.bins = bins.data();
  a.maximumValue = bins[1].value;
  a.countsPerTick = 10;
  a.minimumTicks = 1;
  a.showAxes = 1;
  a.showLabels = 1;
}

std::vector<FitCall> CallsOf(const FitOutputRecorder& r, FitOperation op) {
  std::vector<FitCall> out;
  for (const FitCall& c : r.calls)
    if (c.operation == op) out.push_back(c);
  return out;
}

TEST(HistogramDrawers, BarsAreWholeUnitsAndEndLeftOfThePlotRight) {
  Document doc;
  FitDocumentState& d = doc.d;
  auto bins = Bins(100, 30);
  SetAmplitude(d, 5, 20, bins);
  FitOutputRecorder r;
  const WindowRect rect{0, 0, 540, 400};
  LayoutAmplitudeHistogramPlot(&d, r.table(), &rect);
  DrawAmplitudeHistogram(&d, r.table(), &rect);
  const FitHistogramWindowState& w = d.amplitudeHistogramWindow;
  EXPECT_EQ(d.outputDevice.binCount, 100);
  EXPECT_EQ(d.outputDevice.barWidth, 4.0);
  EXPECT_DOUBLE_EQ(w.plotRight - (w.plotLeft + 100 * d.outputDevice.barWidth), 5.0);
  ASSERT_EQ(r.Count(FitOperation::FillBars), 1u);
  // Six x labels, -10.0 .. -5.0.
  std::vector<std::string> xLabels;
  for (const FitCall& c : CallsOf(r, FitOperation::Label))
    if (c.text.find('.') != std::string::npos) xLabels.push_back(c.text);
  EXPECT_EQ(xLabels, (std::vector<std::string>{"-10.0", "-9.0", "-8.0", "-7.0", "-6.0", "-5.0"}));
}

TEST(HistogramDrawers, APlotNarrowerThanTheBinsUsesTheUnroundedWidth) {
  Document doc;
  FitDocumentState& d = doc.d;
  auto bins = Bins(100, 30);
  SetAmplitude(d, 5, 20, bins);
  FitOutputRecorder r;
  const WindowRect rect{0, 0, 80, 300};  // a 60-unit plot for 100 bins
  LayoutAmplitudeHistogramPlot(&d, r.table(), &rect);
  const FitHistogramWindowState& w = d.amplitudeHistogramWindow;
  EXPECT_DOUBLE_EQ(d.outputDevice.barWidth, (w.plotRight - w.plotLeft) / 100);
  EXPECT_DOUBLE_EQ(d.amplitudeHistogram.tickSpacing, 20 * d.outputDevice.barWidth);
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
    Document doc;
    FitDocumentState& d = doc.d;
    auto bins = Bins(10, c.maximum);
    SetAmplitude(d, 5, 2, bins);
    d.amplitudeHistogram.squareRootScale = c.squareRoot;
    d.amplitudeHistogram.countsPerTick = c.squareRoot ? 25 : 10;
    FitOutputRecorder r;
    const WindowRect rect{0, 0, 540, 420};
    LayoutAmplitudeHistogramPlot(&d, r.table(), &rect);
    DrawAmplitudeHistogram(&d, r.table(), &rect);
    const FitHistogramWindowState& w = d.amplitudeHistogramWindow;
    std::vector<std::string> counts;
    std::vector<double> ys;
    for (const FitCall& c2 : CallsOf(r, FitOperation::Label)) {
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

TEST(HistogramDrawers, DecadeLabelsWithOrWithoutAxes) {
  for (std::uint8_t axes : {0, 1}) {
    Document doc;
    FitDocumentState& d = doc.d;
    FitDurationHistogramData& a = d.durationHistogram;
    auto bins = Bins(40, 7);
    a.firstDecade = -5;
    a.decades = 4;
    a.binsPerDecade = 10;
    a.ticksPerDecade = 4;
    a.bins = bins.data();
    a.maximumValue = 7;
    a.countsPerTick = 5;
    a.minimumTicks = 1;
    a.constrainToPositive = 1;
    a.showAxes = axes;
    a.showLabels = 1;
    FitOutputRecorder r;
    const WindowRect rect{0, 0, 600, 400};
    LayoutDurationHistogramPlot(&d, r.table(), &rect);
    DrawDurationHistogram(&d, r.table(), &rect);
    std::vector<std::string> decades;
    for (const FitCall& c : CallsOf(r, FitOperation::Label))
      if (c.numbers[2] == 0 && c.text != "Counts" && c.text != "log Duration (s)") decades.push_back(c.text);
    EXPECT_EQ(decades, (std::vector<std::string>{"-5", "-4", "-3", "-2", "-1"})) << "axes " << int(axes);
    EXPECT_EQ(r.Count(FitOperation::Segment) > 0, axes == 1);
  }
}

TEST(HistogramDrawers, AnUnconstrainedDurationFitPutsTheAxisHalfWayDown) {
  for (std::uint8_t constrain : {1, 0}) {
    Document doc;
    FitDocumentState& d = doc.d;
    FitDurationHistogramData& a = d.durationHistogram;
    auto bins = Bins(20, 4);
    a.firstDecade = -4;
    a.decades = 2;
    a.binsPerDecade = 10;
    a.ticksPerDecade = 1;
    a.bins = bins.data();
    a.maximumValue = 4;
    a.countsPerTick = 2;
    a.minimumTicks = 1;
    a.constrainToPositive = constrain;
    FitOutputRecorder r;
    const WindowRect rect{0, 0, 600, 600};
    LayoutDurationHistogramPlot(&d, r.table(), &rect);
    const FitHistogramWindowState& w = d.durationHistogramWindow;
    const double full = 600 / 1.2;
    EXPECT_DOUBLE_EQ(w.plotBottom, constrain ? full : 100 + (full - 100) / 2);
  }
}

TEST(HistogramDrawers, OnlyComponentsOnTheAxisGetHandles) {
  Document doc;
  FitDocumentState& d = doc.d;
  auto bins = Bins(100, 30);
  SetAmplitude(d, 5, 20, bins);
  FitAmplitudeHistogramData& a = d.amplitudeHistogram;
  a.widthHandleScale = 1;
  a.componentCount = 3;
  a.components[0] = FitAmplitudeComponent{0.2, -20, 1, 100};  // left of the axis
  a.components[1] = FitAmplitudeComponent{0.5, -8, 0.5, 200};
  a.components[2] = FitAmplitudeComponent{0.3, -6, 0.5, 100};
  a.fitDisplay = FitShowComponents;
  FitOutputRecorder r;
  const WindowRect rect{0, 0, 540, 400};
  LayoutAmplitudeHistogramPlot(&d, r.table(), &rect);
  DrawAmplitudeHistogramFit(&d, r.table());
  ASSERT_EQ(a.handleCount, 2);
  EXPECT_EQ(a.peakHandles[0].component, 1);
  EXPECT_EQ(a.widthHandles[0].component, 1);
  EXPECT_EQ(a.peakHandles[1].component, 2);
  // The handle sits on the component's mean, its width box right of it.
  const FitHistogramWindowState& w = d.amplitudeHistogramWindow;
  const double x = w.plotLeft + 2 * a.unitsPerAmplitude;
  EXPECT_NEAR((a.peakHandles[0].left + a.peakHandles[0].right) / 2.0, x, 1.0);
  EXPECT_GT(a.widthHandles[0].left, a.peakHandles[0].left);
  // The component outside still has its own curve.
  EXPECT_EQ(r.Count(FitOperation::AmplitudeCurve), 3u);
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
    Document doc;
    FitDocumentState& d = doc.d;
    FitDurationHistogramData& a = d.durationHistogram;
    auto bins = Bins(40, 9);
    a.firstDecade = -5;
    a.decades = 4;
    a.binsPerDecade = 10;
    a.ticksPerDecade = 1;
    a.bins = bins.data();
    a.maximumValue = 9;
    a.countsPerTick = 3;
    a.minimumTicks = 1;
    a.constrainToPositive = 1;
    a.componentCount = 2;
    a.components[0] = FitDurationComponent{0.5, 1e-4, 50};
    a.components[1] = FitDurationComponent{0.5, 1e-2, 50};
    a.fitDisplay = c.display;
    FitOutputRecorder r;
    const WindowRect rect{0, 0, 600, 400};
    LayoutDurationHistogramPlot(&d, r.table(), &rect);
    r.calls.clear();
    DrawDurationHistogramFit(&d, r.table());
    std::vector<std::pair<int, int>> curves;
    for (const FitCall& call : CallsOf(r, FitOperation::DurationCurve))
      curves.emplace_back(static_cast<int>(call.numbers[3]), static_cast<int>(call.numbers[4]));
    EXPECT_EQ(curves, c.curves) << "display " << int(c.display);
    EXPECT_EQ(a.handleCount, 2);
    // The fit colour is chosen before anything of the fit.
    ASSERT_FALSE(r.calls.empty());
    EXPECT_EQ(r.calls.front().operation, FitOperation::SetColor);
    EXPECT_EQ(r.calls.front().text, " K");
  }
}

}  // namespace
