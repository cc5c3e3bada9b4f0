// The scatter drawers on the recording back-end: the axes' labels and ticks,
// which levels get a marker and where, the marker size, and the drawing's
// stop after a failed write.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fitting_ui/scatter_windows.h"
#include "framework/drawing.h"
#include "platform/gfx/gfx.h"
#include "tests/fitting_ui/fit_windows_fixture.h"
#include "tests/support/fit_output/fit_recorder.h"

namespace {

// 800 x 480: plot area 100 .. 700 wide and 80 .. 400 high.
constexpr WindowRect kRect{0, 0, 800, 480};

class ScatterDrawersTest : public FitWindowsTest {
 protected:
  void SetUp() override {
    FitWindowsTest::SetUp();
    measure.dc = plat::CreateRecordingDc(800, 600);
    SetUpDrawingRecord(&measure);
    SetFontSize(&measure, 13);
    document->outputDevice.drawingRecord = measure;
    document->levels.capacity = 16;
    document->events.capacity = 16;
    document->sweeps.capacity = 4;
    ASSERT_EQ(AllocateFitDocumentTables(frame), 0);
    for (int i = 0; i < 2; ++i) {
      FitSweepRecord& s = document->sweeps.records[i];
      s = FitSweepRecord{};
      s.relevantValue = 10.0 * (i + 1);
      s.tagValue = 20.0 * (i + 1);
    }
    document->sweeps.count = 2;
  }
  void TearDown() override {
    RestoreDrawingRecord(&measure);
    plat::DeleteDc(static_cast<plat::Dc*>(measure.dc));
    FitWindowsTest::TearDown();
  }
  void AddLevel(double amplitude, double duration, double tag, std::int32_t sweep = 1, std::uint32_t flags = 0) {
    LevelRecord& l = document->levels.records[document->levels.count++];
    l = LevelRecord{};
    l.levelFlags = flags;
    l.amplitude = amplitude;
    l.duration = duration;
    l.tagValue = tag;
    l.sweep = sweep;
  }
  double Ppi() { return GetPixelsPerInch(&measure); }
  // Markers drawn as (x, y, size).
  static std::vector<std::vector<double>> Markers(const FitOutputRecorder& r) {
    std::vector<std::vector<double>> m;
    for (const FitCall& c : r.calls)
      if (c.operation == FitOperation::Marker) m.push_back({c.numbers[1], c.numbers[0], c.numbers[2]});
    return m;
  }
  DrawingRecord measure{};
};

const std::vector<std::string> kXLabels = {"Sweep Relevant Value", "-5.00E+00", "5.00E+00", "1.50E+01",
                                           "2.50E+01",             "3.50E+01",  "4.50E+01"};

// The default linear axes: six x labels (one tick more than the count), and
// four y labels in the Amplitude Scatter Plot but five in Amplitude/Duration.
TEST_F(ScatterDrawersTest, LinearAxesLabelTheirTicks) {
  LayoutAmplitudeScatterPlot(document, &kRect, true);
  {
    FitOutputRecorder r;
    DrawAmplitudeScatter(document, r.table(), &kRect);
    std::vector<std::string> expected = kXLabels;
    for (const char* y : {"Amplitude (pA)", "0.0", "1.0", "2.0", "3.0"}) expected.push_back(y);
    EXPECT_EQ(r.Labels(), expected);
    // An axis line and a tick per label on each axis.
    EXPECT_EQ(r.Count(FitOperation::Segment), 2u + 6u + 4u);
  }
  LayoutAmplitudeDurationPlot(document, &kRect, true);
  FitOutputRecorder r;
  DrawAmplitudeDurationYAxis(&document->scatterPlot, &document->amplitudeDurationWindow, r.table(),
                             &document->outputDevice, 800);
  EXPECT_EQ(r.Labels(), (std::vector<std::string>{"Amplitude (pA)", "0.0", "1.0", "2.0", "3.0", "4.0"}));
  // The last tick is at the end of the scale: 4 ticks of 80 units each.
  const FitCall& last = r.calls.back();
  ASSERT_EQ(last.operation, FitOperation::Label);
  EXPECT_EQ(last.numbers[1], 400 - 4 * 80);
}

TEST_F(ScatterDrawersTest, XTitleFollowsTheXValue) {
  const char* titles[] = {"Level Tag Value", "Sweep Relevant Value", "Sweep Tag Value"};
  for (std::uint8_t value = 0; value < 3; ++value) {
    document->amplitudeScatter.xValue = value;
    document->durationScatter.xValue = value;
    LayoutAmplitudeScatterPlot(document, &kRect, true);
    LayoutDurationScatterPlot(document, &kRect, true);
    FitOutputRecorder r;
    DrawAmplitudeScatterXAxis(&document->amplitudeScatter, &document->amplitudeScatterWindow, r.table(),
                              &document->outputDevice, 480);
    DrawDurationScatterXAxis(&document->durationScatter, &document->durationScatterWindow, r.table(),
                             &document->outputDevice, 480);
    const std::vector<std::string> labels = r.Labels();
    ASSERT_EQ(labels.size(), 14u);
    EXPECT_EQ(labels[0], titles[value]);
    EXPECT_EQ(labels[7], titles[value]);
  }
}

// The x value of a level: its own tag, or its sweep's relevant or tag value.
TEST_F(ScatterDrawersTest, PointsTakeTheirXValueFromTheLevelOrItsSweep) {
  AddLevel(1e-12, 0.01, 5.0, 2);
  const double expectedX[] = {5.0, 20.0, 40.0};
  for (std::uint8_t value = 0; value < 3; ++value) {
    document->amplitudeScatter.xValue = value;
    LayoutAmplitudeScatterPlot(document, &kRect, true);
    FitOutputRecorder r;
    DrawAmplitudeScatterPoints(&document->amplitudeScatter, &document->amplitudeScatterWindow, &document->sweeps,
                               &document->levels, r.table(), &document->outputDevice);
    const auto m = Markers(r);
    ASSERT_EQ(m.size(), 1u) << int(value);
    EXPECT_DOUBLE_EQ(m[0][0], 100 + (expectedX[value] + 5) * 120 / 10) << int(value);
    EXPECT_DOUBLE_EQ(m[0][1], 400 - 80) << int(value);
  }
}

// Edges belong to the plot; a hair beyond them drops the point. Unselected
// levels have none.
TEST_F(ScatterDrawersTest, PointsOnTheEdgesAreDrawnAndThoseJustOutsideAreNot) {
  document->amplitudeScatter.xValue = 0;
  struct Case {
    double amplitude;
    double tag;
    std::uint32_t flags;
    bool drawn;
  };
  const Case cases[] = {
      {0.0, -5.0, 0, true},      {4e-12, 45.0, 0, true},    {0.0, 45.0001, 0, false},
      {-1e-15, 0.0, 0, false},   {4.001e-12, 0.0, 0, false}, {0.0, -5.0001, 0, false},
      {2e-12, 20.0, 2, false},   {2e-12, 20.0, 0, true},
  };
  for (const Case& c : cases) AddLevel(c.amplitude, 0.01, c.tag, 1, c.flags);
  LayoutAmplitudeScatterPlot(document, &kRect, true);
  FitOutputRecorder r;
  DrawAmplitudeScatterPoints(&document->amplitudeScatter, &document->amplitudeScatterWindow, &document->sweeps,
                             &document->levels, r.table(), &document->outputDevice);
  std::vector<std::vector<double>> expected;
  for (const Case& c : cases)
    if (c.drawn) expected.push_back({100 + (c.tag + 5) * 12, 400 - c.amplitude / 1e-12 * 80});
  auto m = Markers(r);
  ASSERT_EQ(m.size(), expected.size());
  for (std::size_t i = 0; i < m.size(); ++i) {
    EXPECT_NEAR(m[i][0], expected[i][0], 1e-9) << i;
    EXPECT_NEAR(m[i][1], expected[i][1], 1e-9) << i;
  }
}

// A level of duration 0 has no logarithm: it is left out of both duration plots.
TEST_F(ScatterDrawersTest, DurationZeroLevelsAppearOnlyInTheAmplitudeScatterPlot) {
  document->amplitudeScatter.xValue = 0;
  document->durationScatter.xValue = 0;
  AddLevel(1e-12, 0.0, 0.0);
  AddLevel(1e-12, 1e-3, 0.0);
  LayoutAmplitudeScatterPlot(document, &kRect, true);
  LayoutDurationScatterPlot(document, &kRect, true);
  LayoutAmplitudeDurationPlot(document, &kRect, true);
  FitOutputRecorder a;
  DrawAmplitudeScatterPoints(&document->amplitudeScatter, &document->amplitudeScatterWindow, &document->sweeps,
                             &document->levels, a.table(), &document->outputDevice);
  EXPECT_EQ(Markers(a).size(), 2u);
  FitOutputRecorder d;
  DrawDurationScatterPoints(&document->durationScatter, &document->durationScatterWindow, &document->sweeps,
                            &document->levels, d.table(), &document->outputDevice);
  ASSERT_EQ(Markers(d).size(), 1u);
  // 1 ms is two decades above 1e-5 s, of four on 320 units.
  EXPECT_DOUBLE_EQ(Markers(d)[0][1], 400 - 2 * 80);
  FitOutputRecorder ad;
  DrawAmplitudeDurationPoints(&document->scatterPlot, &document->amplitudeDurationWindow, &document->levels,
                              ad.table(), &document->outputDevice);
  ASSERT_EQ(Markers(ad).size(), 1u);
  EXPECT_DOUBLE_EQ(Markers(ad)[0][0], 100 + 2 * 120);
}

// Marker sides are even whole device units: 7 draws 6, and below 2 a point.
TEST_F(ScatterDrawersTest, MarkerSidesAreEvenWholeUnits) {
  document->amplitudeScatter.xValue = 0;
  AddLevel(1e-12, 0.01, 0.0);
  const struct {
    double units;
    double side;
  } cases[] = {{7.5, 6}, {8.2, 8}, {1.9, 0}, {0.5, 0}};
  for (const auto& c : cases) {
    document->amplitudeScatter.symbolSize = c.units * 2.54 / Ppi();
    LayoutAmplitudeScatterPlot(document, &kRect, true);
    EXPECT_EQ(document->amplitudeScatter.symbolDeviceSize, c.side) << c.units;
    FitOutputRecorder r;
    DrawAmplitudeScatterPoints(&document->amplitudeScatter, &document->amplitudeScatterWindow, &document->sweeps,
                               &document->levels, r.table(), &document->outputDevice);
    ASSERT_EQ(Markers(r).size(), 1u);
    EXPECT_EQ(Markers(r)[0][2], c.side);
  }
  // Printing takes the printer's resolution instead of the device's.
  document->exportResolution = 2 * Ppi();
  document->amplitudeScatter.symbolSize = 7.5 * 2.54 / Ppi();
  LayoutAmplitudeScatterPlot(document, &kRect, false);
  EXPECT_EQ(document->amplitudeScatter.symbolDeviceSize, 14);
}

// Four decades from 1e-5: labels -5 .. -1 at five major ticks, each decade
// with its minor ticks up to the next decade.
TEST_F(ScatterDrawersTest, LogAxesLabelTheirDecades) {
  LayoutDurationScatterPlot(document, &kRect, true);
  {
    FitOutputRecorder r;
    DrawDurationScatterYAxis(&document->durationScatter, &document->durationScatterWindow, r.table(),
                             &document->outputDevice, 800);
    EXPECT_EQ(r.Labels(), (std::vector<std::string>{"log Duration (s)", "-5", "-4", "-3", "-2", "-1"}));
    // Axis line, 5 major ticks, 5 minor ticks in each of the 4 decades (the
    // fifth of each on the next decade's tick); above the last decade none.
    EXPECT_EQ(r.Count(FitOperation::Segment), 1u + 5u + 4u * 5u);
  }
  // The Amplitude/Duration x axis of 5 decades of 120 units from 1e-5.
  LayoutAmplitudeDurationPlot(document, &kRect, true);
  FitOutputRecorder r;
  DrawAmplitudeDurationXAxis(&document->scatterPlot, &document->amplitudeDurationWindow, r.table(),
                             &document->outputDevice, 480);
  EXPECT_EQ(r.Labels(), (std::vector<std::string>{"log Duration (s)", "-5", "-4", "-3", "-2", "-1", "0"}));
  std::vector<double> labelX;
  for (const FitCall& c : r.calls)
    if (c.operation == FitOperation::Label && c.text != "log Duration (s)") labelX.push_back(c.numbers[0]);
  EXPECT_EQ(labelX, (std::vector<double>{100, 220, 340, 460, 580, 700}));
}

// Axes off and labels on: titles and labels without a line; both off: markers only.
TEST_F(ScatterDrawersTest, AxesAndLabelsAreSwitchedApart) {
  document->amplitudeScatter.xValue = 0;
  AddLevel(1e-12, 0.01, 0.0);
  document->amplitudeScatter.showAxes = 0;
  LayoutAmplitudeScatterPlot(document, &kRect, true);
  {
    FitOutputRecorder r;
    DrawAmplitudeScatter(document, r.table(), &kRect);
    EXPECT_EQ(r.Count(FitOperation::Segment), 0u);
    EXPECT_EQ(r.Labels().size(), 12u);
    EXPECT_EQ(r.Count(FitOperation::Marker), 1u);
  }
  document->amplitudeScatter.showLabels = 0;
  FitOutputRecorder r;
  DrawAmplitudeScatter(document, r.table(), &kRect);
  EXPECT_EQ(r.Count(FitOperation::Segment), 0u);
  EXPECT_EQ(r.Count(FitOperation::Label), 0u);
  EXPECT_EQ(r.Count(FitOperation::Marker), 1u);
}

// A failed write during the x axis stops the drawing before the y axis.
TEST_F(ScatterDrawersTest, AFailedWriteStopsTheDrawingAfterTheXAxis) {
  document->amplitudeScatter.xValue = 0;
  AddLevel(1e-12, 0.01, 0.0);
  LayoutAmplitudeScatterPlot(document, &kRect, true);
  document->outputDevice.status = 0;
  FitOutputRecorder r;
  r.failFromCall = 3;
  DrawAmplitudeScatter(document, r.table(), &kRect);
  EXPECT_NE(document->outputDevice.status, 0);
  for (const std::string& label : r.Labels()) EXPECT_NE(label, "Amplitude (pA)");
  EXPECT_EQ(r.Count(FitOperation::Marker), 0u);
  document->outputDevice.status = 0;
}

// A scale of more picoamperes than device units puts every y tick on the x
// axis; a tick count from a preferences file far beyond the device units of
// the axis draws a bounded number of ticks instead of billions.
TEST_F(ScatterDrawersTest, DegenerateScalesStillEndQuickly) {
  document->amplitudeScatter.yPerTick = 1000;
  LayoutAmplitudeScatterPlot(document, &kRect, true);
  EXPECT_EQ(document->amplitudeScatter.yUnitsPerPicoampere, 0);
  {
    FitOutputRecorder r;
    DrawAmplitudeScatterYAxis(&document->amplitudeScatter, &document->amplitudeScatterWindow, r.table(),
                              &document->outputDevice, 800);
    int ticks = 0;
    for (const FitCall& c : r.calls)
      if (c.operation == FitOperation::Segment && c.numbers[1] == c.numbers[3]) {
        EXPECT_EQ(c.numbers[1], 400);
        ++ticks;
      }
    EXPECT_EQ(ticks, 4);
  }
  document->amplitudeScatter.xTickCount = 2147483647;
  document->durationScatter.yDecades = 2147483647;
  document->durationScatter.yTicksPerDecade = 2147483647;
  LayoutAmplitudeScatterPlot(document, &kRect, true);
  LayoutDurationScatterPlot(document, &kRect, true);
  FitOutputRecorder r;
  DrawAmplitudeScatterXAxis(&document->amplitudeScatter, &document->amplitudeScatterWindow, r.table(),
                            &document->outputDevice, 480);
  DrawDurationScatterYAxis(&document->durationScatter, &document->durationScatterWindow, r.table(),
                           &document->outputDevice, 800);
  EXPECT_LT(r.calls.size(), 100000u);
}

}  // namespace
