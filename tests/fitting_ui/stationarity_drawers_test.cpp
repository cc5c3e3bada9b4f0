// The stationarity window's drawers on the recording back-end: the time
// axis and where the curve lies on it, the value axis chosen from the
// curve's range, and the tick loops' ends on degenerate plots.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fitting_ui/stationarity_window.h"
#include "framework/drawing.h"
#include "platform/gfx/gfx.h"
#include "tests/fitting_ui/fit_windows_fixture.h"
#include "tests/support/fit_output/fit_recorder.h"

namespace {

// 680 x 480: plot area 100 .. 595 wide (495 units) and 80 .. 400 high.
constexpr WindowRect kRect{0, 0, 680, 480};

class StationarityDrawersTest : public FitWindowsTest {
 protected:
  void SetUp() override {
    FitWindowsTest::SetUp();
    measure.dc = plat::CreateRecordingDc(800, 600);
    SetUpDrawingRecord(&measure);
    SetFontSize(&measure, 13);
  }
  void TearDown() override {
    RestoreDrawingRecord(&measure);
    plat::DeleteDc(static_cast<plat::Dc*>(measure.dc));
    FitWindowsTest::TearDown();
  }
  // A table of sweeps of `duration` s, levels spread over them.
  void LoadSweeps(double duration) {
    SeededTable t;
    t.sweeps = 2;
    t.eventsPerSweep = 6;
    t.duration = duration;
    t.start = duration * 0.1;
    t.step = duration * 0.1;
    ASSERT_TRUE(Load(SeededTableText(t)));
    document->outputDevice.drawingRecord = measure;
    ASSERT_DOUBLE_EQ(document->stationarity.longestSweep, duration);
  }
  std::vector<std::string> Draw(FitOutputRecorder& r, const WindowRect& rect = kRect) {
    PrepareStationarityPlot(document, &rect);
    DrawStationarity(document, r.table(), &rect);
    return r.Labels();
  }
  DrawingRecord measure{};
};

// tau 0.1 s of a 1 s sweep: the curve spans 0.3 .. 0.7 s of an axis labelled
// 0.000 and 1.000, one value per device unit.
TEST_F(StationarityDrawersTest, TheCurveSpansThreeTauFromEachEnd) {
  LoadSweeps(1.0);
  FitOutputRecorder r;
  const std::vector<std::string> labels = Draw(r);
  ASSERT_GE(labels.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + 4),
            (std::vector<std::string>{"Time (s)", "0.000", "1.000", "Probability"}));
  const StationarityData& s = document->stationarity;
  ASSERT_NE(s.curve, nullptr);
  // 0.4 s of 495 units per s; 1 - 6 x 0.1 falls a hair short of 0.4 in binary.
  EXPECT_NEAR(s.curvePointCount, 198, 1);
  ASSERT_EQ(r.Count(FitOperation::MoveTo), 1u);
  EXPECT_EQ(r.Count(FitOperation::LineTo), static_cast<std::size_t>(s.curvePointCount - 1));
  EXPECT_EQ(r.Count(FitOperation::Stroke), 1u);
  double firstX = 0, lastX = 0;
  for (const FitCall& c : r.calls) {
    if (c.operation == FitOperation::MoveTo) firstX = c.numbers[0];
    if (c.operation == FitOperation::LineTo) lastX = c.numbers[0];
  }
  EXPECT_DOUBLE_EQ(firstX, 100 + 0.3 * 495);
  EXPECT_DOUBLE_EQ(lastX, firstX + s.curvePointCount - 1);
  EXPECT_LE(lastX, 100 + 0.7 * 495);
}

// 6 tau longer than the sweep, or no selected sweep: titles and axis lines only.
TEST_F(StationarityDrawersTest, WithoutACurveOnlyTitlesAndAxisLinesAreDrawn) {
  for (double longest : {0.5, 0.0}) {
    LoadSweeps(1.0);
    document->stationarity.longestSweep = longest;
    FitOutputRecorder r;
    EXPECT_EQ(Draw(r), (std::vector<std::string>{"Time (s)", "Probability"})) << longest;
    EXPECT_EQ(document->stationarity.curve, nullptr);
    EXPECT_EQ(r.Count(FitOperation::Segment), 2u);
    EXPECT_EQ(r.Count(FitOperation::MoveTo), 0u);
  }
}

TEST_F(StationarityDrawersTest, LongSweepsGetWholeSecondLabels) {
  LoadSweeps(60.0);
  FitOutputRecorder r;
  const std::vector<std::string> labels = Draw(r);
  EXPECT_EQ(document->stationarityWindow.xLabelDecimals, 0);
  EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + 8),
            (std::vector<std::string>{"Time (s)", "0", "10", "20", "30", "40", "50", "60"}));
}

// One value per device unit: a wider window has more values.
TEST_F(StationarityDrawersTest, AWiderWindowGivesMoreCurveValues) {
  LoadSweeps(1.0);
  FitOutputRecorder r;
  Draw(r);
  const std::int32_t narrow = document->stationarity.curvePointCount;
  FitOutputRecorder wide;
  Draw(wide, WindowRect{0, 0, 1360, 480});
  EXPECT_GT(document->stationarity.curvePointCount, narrow);
  EXPECT_EQ(wide.Count(FitOperation::LineTo), static_cast<std::size_t>(document->stationarity.curvePointCount - 1));
}

TEST_F(StationarityDrawersTest, StepsAreOneTwoOrFiveTimesAPowerOfTen) {
  const struct {
    double q;
    bool floorExponent;
    double step;
  } cases[] = {
      {0.06, false, 0.1}, {0.2, false, 1},   {4, false, 2},      {12, false, 10}, {60, false, 50},
      {0.0, false, 1},    {0.7 / 3, true, 0.2}, {2, true, 2},     {0.06, true, 0.05}, {300, true, 200},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(ChooseStationarityStep(c.q, c.floorExponent), c.step) << c.q << " " << c.floorExponent;
}

// The value axis from the curve's range: start, step and the units per step
// on the 320 units of the plot.
TEST_F(StationarityDrawersTest, TheValueAxisFollowsTheCurvesRange) {
  const struct {
    double minimum, maximum;
    double start, step, units;
  } cases[] = {
      {1, 4, 1, 1, 106},          // level numbers: 3 intervals
      {0.2, 0.9, 0.2, 0.2, 80},   // probabilities: 4 intervals of 0.2
      {2, 2, 2, 2, 320},          // a flat curve: one interval from its value
      {-3, -3, -4, 2, 320},       // a flat curve below 0: the step of its magnitude
      {0, 0, 0, 1, 320},
  };
  document->stationarityWindow.plotTop = 80;
  document->stationarityWindow.plotBottom = 400;
  for (const auto& c : cases) {
    StationarityData& s = document->stationarity;
    s.yMinimum = c.minimum;
    s.yMaximum = c.maximum;
    ChooseStationarityTicks(document);
    EXPECT_NEAR(s.yMinimum, c.start, 1e-12) << c.minimum << " .. " << c.maximum;
    EXPECT_NEAR(s.yStep, c.step, 1e-12) << c.minimum << " .. " << c.maximum;
    EXPECT_EQ(s.yUnitsPerTick, c.units) << c.minimum << " .. " << c.maximum;
  }
}

// A plot lower than its number of value intervals has steps of 0 units:
// the value axis draws its first tick and ends.
TEST_F(StationarityDrawersTest, APlotTooLowForOneTickStillEnds) {
  LoadSweeps(1.0);
  document->stationarity.plotType = StationarityLevel;
  FitOutputRecorder r;
  const WindowRect low{0, 0, 680, 1};
  Draw(r, low);
  ASSERT_NE(document->stationarity.curve, nullptr);
  EXPECT_EQ(document->stationarity.yUnitsPerTick, 0);
  const std::vector<std::string> labels = r.Labels();
  const auto title = std::find(labels.begin(), labels.end(), "Level");
  ASSERT_NE(title, labels.end());
  EXPECT_EQ(labels.end() - title, 2) << "the title and one value label";
}

TEST_F(StationarityDrawersTest, AmplitudeValuesAreLabelledInExponentForm) {
  LoadSweeps(1.0);
  document->stationarity.plotType = StationarityAmplitude;
  FitOutputRecorder r;
  const std::vector<std::string> labels = Draw(r);
  const auto title = std::find(labels.begin(), labels.end(), "Amplitude (A)");
  ASSERT_NE(title, labels.end());
  ASSERT_GT(labels.end() - title, 1);
  EXPECT_NE(title[1].find('E'), std::string::npos) << title[1];
}

}  // namespace
