// The statistics table on the recording back-end: which rows are drawn, the
// formats of their values, where the total line stands, and the columns
// that widen with their values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fitting/statistics.h"
#include "fitting_ui/statistics_window.h"
#include "framework/base/files.h"
#include "framework/drawing.h"
#include "framework/picture.h"
#include "platform/gfx/gfx.h"
#include "tests/fitting_ui/fit_windows_fixture.h"
#include "tests/support/fit_output/fit_recorder.h"

namespace {

const std::vector<std::string> kHeader = {"Duration",    "Amplitude",  "Level",       "Events",
                                          "P",           "Mean(s)",    "Std.Dev.(s)", "Minimum(s)",
                                          "Maximum(s)",  "Mean(pA)",   "Std.Dev.(pA)", "Minimum(pA)",
                                          "Maximum(pA)"};

class StatisticsDrawersTest : public FitWindowsTest {
 protected:
  void SetUp() override {
    FitWindowsTest::SetUp();
    measure.dc = plat::CreateRecordingDc(800, 600);
    SetUpDrawingRecord(&measure);
    SetFontSize(&measure, 13);
    document->outputDevice.drawingRecord = measure;
  }
  void TearDown() override {
    RestoreDrawingRecord(&measure);
    plat::DeleteDc(static_cast<plat::Dc*>(measure.dc));
    FitWindowsTest::TearDown();
  }
  int Width(const std::string& text) {
    return GetTextWidth(&measure, text.c_str(), static_cast<int>(text.size()));
  }
  // Rows on the document's local heap, as the statistics keep them.
  void SetRows(const std::vector<StatisticsRow>& rows, std::int32_t total) {
    StatisticsData& s = document->statistics;
    FreeStatisticsRows(&s);
    s.rows = static_cast<StatisticsRow*>(AllocLocalMemory(rows.size() * sizeof(StatisticsRow)));
    ASSERT_NE(s.rows, nullptr);
    std::memcpy(s.rows, rows.data(), rows.size() * sizeof(StatisticsRow));
    s.rowCount = static_cast<std::int32_t>(rows.size());
    s.selectedLevelCount = total;
    s.notAvailable = 0;
  }
  std::vector<std::string> Draw(FitOutputRecorder& r) {
    MeasureStatisticsColumns(&document->statistics, document->statisticsWindow.columnRight, &measure, 5);
    DrawStatisticsTable(document, r.table(), 20, 60, 16);
    return r.Labels();
  }
  DrawingRecord measure{};
};

StatisticsRow Row(std::int32_t level, std::int32_t count, double amplitude) {
  return StatisticsRow{level, count, 0.0125, 0.001, 0.01, 0.015, amplitude, 0.5e-12, 1e-12, 3e-12, 0.123456};
}

// Rows of count 0 leave no gap; amplitudes in pA with 2 decimals, durations
// with 6 and the probability with 4; the total stands one empty row below,
// left-aligned at the Level column's right edge.
TEST_F(StatisticsDrawersTest, RowsShowTheirValuesAndTheTotalFollowsAfterAnEmptyRow) {
  SetRows({Row(0, 3, 2.5e-12), Row(1, 0, 0.0), Row(2, 1, -1e-12)}, 4);
  FitOutputRecorder r;
  const std::vector<std::string> labels = Draw(r);
  std::vector<std::string> expected = kHeader;
  for (const char* t : {"0", "3", "0.1235", "0.012500", "0.001000", "0.010000", "0.015000", "2.50", "0.50", "1.00",
                        "3.00"})
    expected.push_back(t);
  for (const char* t : {"2", "1", "0.1235", "0.012500", "0.001000", "0.010000", "0.015000", "-1.00", "0.50", "1.00",
                        "3.00"})
    expected.push_back(t);
  expected.push_back("Total events: 4");
  EXPECT_EQ(labels, expected);

  std::vector<double> baselines;
  for (const FitCall& c : r.calls)
    if (c.operation == FitOperation::Label) baselines.push_back(c.numbers[1]);
  EXPECT_EQ(baselines[0], 20);
  EXPECT_EQ(baselines[2], 36);
  EXPECT_EQ(baselines[13], 60);
  EXPECT_EQ(baselines[24], 76);
  const FitCall& total = r.calls.back();
  EXPECT_EQ(total.numbers, (std::vector<double>{document->statisticsWindow.columnRight[0], 60 + 3 * 16, 0, 31}));
}

// Header blue, rows and total black.
TEST_F(StatisticsDrawersTest, HeaderAndRowsTakeTheirColours) {
  SetRows({Row(1, 2, 1e-12)}, 2);
  FitOutputRecorder r;
  Draw(r);
  std::vector<RgbColor> colors;
  for (const FitCall& c : r.calls)
    if (c.operation == FitOperation::SetColor) colors.push_back(c.color);
  ASSERT_EQ(colors.size(), 2u);
  EXPECT_EQ(colors[0].blue, 65535);
  EXPECT_EQ(colors[0].red, 0);
  EXPECT_EQ(colors[1].blue, 0);
}

TEST_F(StatisticsDrawersTest, NotAvailableShowsTheTwoHeaderRowsOnly) {
  SetRows({Row(1, 2, 1e-12)}, 2);
  document->statistics.notAvailable = 1;
  FitOutputRecorder r;
  EXPECT_EQ(Draw(r), kHeader);
  // The widths come from the templates alone.
  const double* right = document->statisticsWindow.columnRight;
  EXPECT_EQ(right[0], 5 + Width("LevelI"));
  EXPECT_EQ(right[1] - right[0], Width("NumEvents"));
  EXPECT_EQ(right[6] - right[5], Width("DurationMaxEI"));
}

// A duration maximum wider than its template widens its column and moves
// every column to its right; a narrower one changes nothing.
TEST_F(StatisticsDrawersTest, AWideValueWidensItsColumnAndMovesTheRest) {
  SetRows({Row(1, 2, 1e-12)}, 2);
  FitOutputRecorder narrow;
  Draw(narrow);
  const std::vector<double> before(document->statisticsWindow.columnRight,
                                   document->statisticsWindow.columnRight + 11);
  EXPECT_EQ(before[6] - before[5], Width("DurationMaxEI"));

  StatisticsRow wide = Row(1, 2, 1e-12);
  wide.durationMax = 123456789.5;
  SetRows({wide}, 2);
  FitOutputRecorder r;
  Draw(r);
  const double* after = document->statisticsWindow.columnRight;
  const int grown = Width("123456789.500000") - Width("DurationMaxEI");
  ASSERT_GT(grown, 0);
  for (int c = 0; c < 6; ++c) EXPECT_EQ(after[c], before[c]) << c;
  for (int c = 6; c < 11; ++c) EXPECT_EQ(after[c], before[c] + grown) << c;
}

// The picture keeps the screen's column edges: each value stands right-
// aligned at its own column's edge and "Total events:" starts at the Level
// column's, not at the picture's left edge.
TEST_F(StatisticsDrawersTest, ThePictureKeepsTheColumnEdgesOfTheScreen) {
  SetRows({Row(1, 2, 1e-12)}, 2);
  OpenStatisticsWindow(frame);
  ASSERT_NE(document->statisticsWindow.window, nullptr);
  document->exportRect = WindowRect{0, 0, 560, 300};
  document->exportResolution = 96;
  document->exportFontSize = 13;
  document->outputDevice.pictureFileName[0] = '\0';
  PictureRecord* picture = RenderStatisticsWindowMetafile(document);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(document->outputDevice.status, 0);
  DisposePicture(frame, picture);
  const double* right = document->statisticsWindow.columnRight;
  EXPECT_EQ(right[0], Width("LevelI"));
  EXPECT_EQ(right[1] - right[0], Width("NumEvents"));
  EXPECT_EQ(right[10] - right[9], Width("AmplitudeMaxEI"));
  DestroyStatisticsWindow(document->statisticsWindow.window);
}

}  // namespace
