// The table drawers on the recording back-end: the texts and places of the
// header and the rows, the colour rules, and the column widths that follow
// the data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fitting/event_table.h"
#include "fitting/level_table.h"
#include "fitting/sweep_table.h"
#include "fitting_ui/table_windows.h"
#include "framework/drawing.h"
#include "platform/gfx/gfx.h"
#include "tests/fitting_ui/fit_windows_fixture.h"
#include "tests/support/fit_output/fit_recorder.h"

namespace {

// Colours are compared by exact channel values, so a drawer that takes another shade of grey or
// blue needs the same change here.
constexpr RgbColor kBlack{0, 0, 0};
constexpr RgbColor kGrey{49152, 49152, 49152};
constexpr RgbColor kBlue{0, 0, 65535};

bool Same(RgbColor a, RgbColor b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

// Runs the drawers without an open window: the tests fill the tables and the window state by hand,
// measure the columns where the edges matter, and read back the calls the recorder kept.
class TableDrawersTest : public FitWindowsTest {
 protected:
  void SetUp() override {
    FitWindowsTest::SetUp();
    measure.dc = plat::CreateRecordingDc(800, 600);
    SetUpDrawingRecord(&measure);
    SetFontSize(&measure, 13);
    // Copied last, so that the document's record carries the same device context and font size;
    // widths measured with `measure` then agree with the document's own drawing.
    document->outputDevice.drawingRecord = measure;
  }
  void TearDown() override {
    // The record is restored while its device context still exists; the context is deleted only
    // after that.
    RestoreDrawingRecord(&measure);
    plat::DeleteDc(static_cast<plat::Dc*>(measure.dc));
    FitWindowsTest::TearDown();
  }
  int Width(const char* text) { return GetTextWidth(&measure, text, static_cast<int>(std::strlen(text))); }
  // The capacities must be set before the tables are allocated; events and levels share one
  // number. A failed ASSERT leaves this helper only, and the calling test goes on.
  void Allocate(int events, int sweeps) {
    document->events.capacity = events;
    document->levels.capacity = events;
    document->sweeps.capacity = sweeps;
    ASSERT_EQ(AllocateFitDocumentTables(frame), 0);
  }
  // The colour set before each row, read from the SetColor that precedes
  // each row's first label.
  std::vector<RgbColor> RowColors(const FitOutputRecorder& r, std::size_t headerLabels, int columns) {
    // Rows are found by counting labels: past the header, a label whose distance from it divides
    // by `columns` starts a row. With 9 header labels and 6 columns these are labels 9, 15, 21 and
    // so on, so a drawer that gains a column needs new counts in the callers. A row without a
    // SetColor of its own gets the colour still in force.
    std::vector<RgbColor> colors;
    RgbColor current{};
    std::size_t labels = 0;
    for (const FitCall& c : r.calls) {
      if (c.operation == FitOperation::SetColor) current = c.color;
      if (c.operation != FitOperation::Label) continue;
      if (labels >= headerLabels && (labels - headerLabels) % columns == 0) colors.push_back(current);
      ++labels;
    }
    return colors;
  }
  DrawingRecord measure{};
};

TEST_F(TableDrawersTest, AnEventRowShowsItsValuesInTheirFormatsRightAlignedUnderABlueHeader) {
  Allocate(4, 4);
  FitEventRecord& e = document->events.records[0];
  // The fields stand in the order of the row's columns. Amplitudes are kept in amperes and drawn
  // in pA, so -2.5e-12 becomes "-2.50".
  e = FitEventRecord{1, 1.5, -2.5e-12, 0.0, 1, 0.0};
  document->events.count = 1;
  document->eventWindow.visibleRows = 10;
  // Sets columnRight, starting 5 units in; the drawer places its labels at these edges, so the
  // measurement has to come first.
  MeasureFitEventColumns(document, &measure, 5);
  FitOutputRecorder r;
  DrawFitEventTable(document, r.table(), 20, 60, 16);

  const std::vector<std::string> expected = {"Pre",   "Post", "Tag",      "Sweep", "Transition(s)", "Amplitude(pA)",
                                             "Amplitude(pA)", "Level", "Value", "1",     "1.500000",
                                             "-2.50", "0.00", "1",        "0.0000"};
  EXPECT_EQ(r.Labels(), expected);
  const double* right = document->eventWindow.columnRight;
  EXPECT_EQ(right[0], 5 + Width("EESweep"));
  EXPECT_EQ(right[5] - right[4], Width("TagValueEEE"));
  // Nine header labels come first, so index 9 is the row's first value, 10 its time and 14 its
  // last. The second number is the baseline: 20 and 20 + 16 for the header, 60 for the first row.
  std::vector<std::vector<double>> rowPlaces;
  for (const FitCall& c : r.calls)
    if (c.operation == FitOperation::Label) rowPlaces.push_back(c.numbers);
  // Groups over columns 2, 3 and 5 on the first header row, titles on the
  // second, values on the first value row; every label ends at its column's edge.
  EXPECT_EQ(rowPlaces[0], (std::vector<double>{right[2], 20, 2, 15}));
  EXPECT_EQ(rowPlaces[2], (std::vector<double>{right[5], 20, 2, 15}));
  EXPECT_EQ(rowPlaces[3], (std::vector<double>{right[0], 36, 2, 15}));
  EXPECT_EQ(rowPlaces[10], (std::vector<double>{right[1], 60, 2, 63}));
  EXPECT_EQ(rowPlaces[14], (std::vector<double>{right[5], 60, 2, 31}));
  ASSERT_EQ(r.Count(FitOperation::SetColor), 2u);
  // Blue has to be in force before the first header label, so the colour change is the recorder's
  // very first call.
  EXPECT_TRUE(Same(r.calls[0].color, kBlue));
  EXPECT_EQ(r.calls[0].text, " k");
  EXPECT_TRUE(Same(RowColors(r, 9, 6)[0], kBlack));
}

// Only the Level set's flag word selects a level; a sweep's one flag word
// selects it.
TEST_F(TableDrawersTest, RowColoursFollowTheFirstFlagWordOnly) {
  struct Case {
    std::uint32_t levelFlags, preceding, following;
    RgbColor expected;
  };
  // The first three cases leave levelFlags at 0 and at most flag a neighbour, so they stay black.
  // The last three set a single, different bit in levelFlags, and each of these bits alone turns
  // the row grey.
  const Case cases[] = {
      {0, 0, 0, kBlack},         {0, 4, 0x100, kBlack}, {0, 0, 0x200, kBlack},
      {2, 0, 0, kGrey},          {64, 0, 0, kGrey},     {0x100, 0, 0, kGrey},
  };
  const int n = static_cast<int>(sizeof cases / sizeof cases[0]);
  Allocate(n, n);
  for (int i = 0; i < n; ++i) {
    LevelRecord& l = document->levels.records[i];
    l.levelFlags = cases[i].levelFlags;
    l.precedingFlags = cases[i].preceding;
    l.followingFlags = cases[i].following;
    l.sweep = 1;
    FitSweepRecord& s = document->sweeps.records[i];
    // The neighbours' flags of a case have no place in a sweep record, so its expected colour
    // rests on levelFlags alone.
    s.flags = cases[i].levelFlags;
  }
  document->levels.count = n;
  document->sweeps.count = n;
  // No window has been sized here, so the visible rows are set by hand; with fewer than n the
  // later cases would not be drawn.
  document->levelWindow.visibleRows = n;
  document->sweepWindow.visibleRows = n;
  {
    FitOutputRecorder r;
    DrawLevelTable(document, r.table(), 20, 60, 16);
    const std::vector<RgbColor> colors = RowColors(r, 11, 8);
    ASSERT_EQ(colors.size(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) EXPECT_TRUE(Same(colors[i], cases[i].expected)) << "level " << i;
  }
  {
    FitOutputRecorder r;
    DrawFitSweepTable(document, r.table(), 20, 60, 16);
    const std::vector<RgbColor> colors = RowColors(r, 13, 9);
    ASSERT_EQ(colors.size(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) EXPECT_TRUE(Same(colors[i], cases[i].expected)) << "sweep " << i;
  }
}

TEST_F(TableDrawersTest, TheSweepIndexCountsRowsAndTheRelevantValueIsInExponentForm) {
  Allocate(4, 4);
  // No sweep number equals its row's position, so an index taken from the wrong field shows up.
  const int numbers[] = {7, 3, 9};
  for (int i = 0; i < 3; ++i) {
    FitSweepRecord& s = document->sweeps.records[i];
    s.file = 2;
    s.sweepNumber = numbers[i];
    s.duration = 0.5;
    s.relevantEnd = 0.5;
    s.relevantValue = 1.5e-3;
    s.tagValue = 0.25;
  }
  document->sweeps.count = 3;
  document->sweepWindow.firstRow = 1;
  document->sweepWindow.visibleRows = 10;
  FitOutputRecorder r;
  DrawFitSweepTable(document, r.table(), 20, 60, 16);
  const std::vector<std::string> labels = r.Labels();
  // firstRow counts from 0, so 1 leaves out the first sweep. Two records remain although ten rows
  // would fit: 13 header labels and 2 x 9 values.
  ASSERT_EQ(labels.size(), 13u + 2 * 9);
  // Rows 2 and 3 of the table: the index is the position, not the sweep number.
  EXPECT_EQ(std::vector<std::string>(labels.begin() + 13, labels.begin() + 22),
            (std::vector<std::string>{"2", "2", "3", "0.000000", "0.500000", "0.000000", "0.500000", "1.50E-03",
                                      "0.2500"}));
  // Label 22 is 13 + 9, the first of the second row drawn; two labels further on stands its sweep
  // number.
  EXPECT_EQ(labels[22], "3");
  EXPECT_EQ(labels[24], "9");
}

TEST_F(TableDrawersTest, TheDurationColumnIsAsWideAsTheWidestDurationInView) {
  Allocate(4, 30);
  for (int i = 0; i < 20; ++i) {
    FitSweepRecord& s = document->sweeps.records[i];
    s.file = 1;
    s.sweepNumber = i + 1;
    // Record 15 lies outside the first view (records 0 to 9) and inside the second (10 to 19), so
    // the scroll position alone decides the width.
    s.duration = i == 15 ? 123456789.25 : 1.0;
  }
  document->sweeps.count = 20;
  FitSweepWindowState& w = document->sweepWindow;
  w.visibleRows = 10;
  const int wide = Width("123456789.250000");
  // If the value were no wider than the template, both views would measure the same and the checks
  // below would prove nothing.
  ASSERT_GT(wide, Width("EEEDurationEs"));

  w.firstRow = 0;
  MeasureFitSweepColumns(document, &measure, 0);
  // A copy, because the next measurement overwrites columnRight.
  const double narrowRight[9] = {w.columnRight[0], w.columnRight[1], w.columnRight[2], w.columnRight[3],
                                 w.columnRight[4], w.columnRight[5], w.columnRight[6], w.columnRight[7],
                                 w.columnRight[8]};
  EXPECT_EQ(narrowRight[4] - narrowRight[3], Width("EEEDurationEs"));

  w.firstRow = 10;
  MeasureFitSweepColumns(document, &measure, 0);
  EXPECT_EQ(w.columnRight[4] - w.columnRight[3], wide);
  // The fifth column grows, so its right edge and those after it move by the same amount, while
  // the four edges before it stay.
  const double shift = wide - Width("EEEDurationEs");
  for (int c = 0; c < 4; ++c) EXPECT_EQ(w.columnRight[c], narrowRight[c]) << c;
  for (int c = 4; c < 9; ++c) EXPECT_EQ(w.columnRight[c], narrowRight[c] + shift) << c;
}

// The time column widens to the last record's time; an empty table keeps
// its templates and draws its header alone.
TEST_F(TableDrawersTest, TheTimeColumnFollowsTheLastRecordAndAnEmptyTableDrawsItsHeaderOnly) {
  Allocate(4, 4);
  FitEventWindowState& w = document->eventWindow;
  w.visibleRows = 10;
  MeasureFitEventColumns(document, &measure, 0);
  EXPECT_EQ(w.columnRight[1] - w.columnRight[0], Width("EEETransitionE"));
  {
    FitOutputRecorder r;
    DrawFitEventTable(document, r.table(), 20, 60, 16);
    EXPECT_EQ(r.Labels().size(), 9u);
  }
  document->events.records[0] = FitEventRecord{1, 0.5, 0, 0, 0, 0};
  document->events.records[1] = FitEventRecord{1, 1234567.125, 0, 0, 0, 0};
  document->events.count = 2;
  MeasureFitEventColumns(document, &measure, 0);
  // The expected width is that of the time with 6 decimals and three more letters, so the digits
  // do not fill the column.
  EXPECT_EQ(w.columnRight[1] - w.columnRight[0], Width("1234567.125000sTE"));
}

// A file back-end that failed during the header leaves the rows out.
TEST_F(TableDrawersTest, AFailedWriteInTheHeaderSkipsTheRows) {
  Allocate(4, 4);
  document->events.records[0] = FitEventRecord{1, 0.5, 0, 0, 0, 0};
  document->events.count = 1;
  document->eventWindow.visibleRows = 10;
  document->outputDevice.status = 0;
  FitOutputRecorder r;
  // Calls fail from the third on, in the middle of the header. The header still issues its nine
  // labels; the error status then keeps the one row from being drawn.
  r.failFromCall = 3;
  DrawFitEventTable(document, r.table(), 20, 60, 16);
  EXPECT_EQ(r.Labels().size(), 9u);
  EXPECT_EQ(document->outputDevice.status, EIO);
  document->outputDevice.status = 0;
}

}  // namespace
