// The stationarity curve: the selected levels' values smoothed over the
// time in the sweep, and its Export Text rows.
#include <cmath>
#include <string>
#include <vector>

#include "fitting/stationarity.h"
#include "platform/sys/sys.h"
#include "tests/fitting/analysis_fixture.h"

namespace {

class StationarityTest : public FitAnalysisTest {
 protected:
  StationarityData& s() { return document->stationarity; }
  // Points every 1 ms from 3 tau = 30 ms, over a sweep of 1 s.
  void Layout(std::int32_t points = 941) {
    s().tau = 0.01;
    s().xStep = 0.1;
    s().xUnitsPerTick = 100.0;
    s().longestSweep = 1.0;
    ASSERT_TRUE(AllocateStationarityPlot(&frame, points));
  }
  // Value of the point at time g.
  double At(double g) { return s().curve[static_cast<int>(std::lround((g - 0.03) / 0.001))]; }
};

TEST_F(StationarityTest, CoveredTimeGivesOneAndAHalfCoverGivesAHalf) {
  AddSweep(1.0);
  AddLevel(1e-12, 0.5, 1, 1, 0.0);
  AddLevel(1e-12, 0.5, 0, 1, 0.5);
  Layout();
  ComputeStationarity(document);
  // Every point whose kernel lies inside the sweep sees it fully covered.
  for (double g = 0.03; g <= 0.97 + 1e-9; g += 0.001) EXPECT_NEAR(At(g), 1.0, 1e-6) << g;
  EXPECT_NEAR(s().yMaximum, 1.0, 1e-6);
  EXPECT_NEAR(s().yMinimum, 1.0, 1e-6);
  // Covered from T/2 on: half at T/2, none before 3 tau ahead of it, all after.
  document->levels.records[0].levelFlags = LevelFlagPosition;
  Layout();
  ComputeStationarity(document);
  EXPECT_NEAR(At(0.5), 0.5, 1e-6);
  EXPECT_NEAR(At(0.46), 0.0, 1e-12);
  EXPECT_NEAR(At(0.6), 1.0, 1e-6);
  EXPECT_LT(At(0.49), 0.5);
}

TEST_F(StationarityTest, ValuesSweepsAndLevelsBeyondTheLongestSweep) {
  AddSweep(1.0);
  AddSweep(1.0);
  AddLevel(2e-12, 1.0, 3, 1, 0.0);
  struct Case {
    std::uint8_t type;
    double value;  // at an interior point, per selected sweep
  } cases[] = {{StationarityOne, 0.5}, {StationarityAmplitude, 1e-12}, {StationarityDuration, 0.5}, {StationarityLevel, 1.5}};
  for (const Case& c : cases) {
    s().plotType = c.type;
    Layout();
    ComputeStationarity(document);
    EXPECT_NEAR(At(0.5), c.value, 1e-6 * c.value) << int(c.type);
  }
  // A level starting at the end of the longest sweep adds nothing.
  s().plotType = StationarityOne;
  AddLevel(1e-12, 0.5, 1, 2, 1.0);
  Layout();
  ComputeStationarity(document);
  EXPECT_NEAR(At(0.97), 0.5, 1e-6);
}

TEST_F(StationarityTest, CurveMemoryAndExportRows) {
  AddSweep(1.0);
  AddLevel(1e-12, 1.0, 1, 1, 0.0);
  Layout(3);
  ComputeStationarity(document);
  FileHandle file = OpenScratch();
  EXPECT_EQ(WriteStationarityText(&s(), &file), 0);
  // Times from 3 tau in whole steps.
  EXPECT_EQ(ReadRows(file), (std::vector<std::string>{"3.00E-02\t1.00E+00", "3.10E-02\t1.00E+00",
                                                      "3.20E-02\t1.00E+00"}));
  FileHandle full = OpenFullDevice();
  EXPECT_NE(WriteStationarityText(&s(), &full), 0);
  EXPECT_EQ(full, kNoFileHandle);
  // No memory: the message names the plot, and no curve is left to draw.
  ExpectMessage();
  plat::ArmAllocationFailure(1);
  EXPECT_FALSE(AllocateStationarityPlot(&frame, 1000));
  plat::ArmAllocationFailure(0);
  EXPECT_EQ(s().curve, nullptr);
  EXPECT_EQ(s().curvePointCount, 0);
  ComputeStationarity(document);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("stationary plot"), std::string::npos) << messages[0];
  // The erfc difference of the kernel's full width.
  EXPECT_NEAR(ComputeErfcDifference(-3.0, 3.0), std::erfc(3.0) - std::erfc(-3.0), 1e-14);
}

}  // namespace
