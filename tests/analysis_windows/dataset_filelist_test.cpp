// The Dataset and Filelist windows: the rows of each kind of sweep record,
// a click or a key that makes a sweep or a file current (and those that do
// nothing), GoToSweep redrawing two rows, and Filelist > Remove: which file
// becomes current, the question, and a selected-segment table that names
// removed or moved files going with them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "analysis/detection.h"
#include "analysis/document.h"
#include "analysis/selected_segments.h"
#include "tests/analysis_windows/list_window_fixture.h"

namespace {

class DatasetFilelistTest : public ListWindowTest {
 protected:
  // A header record, then two sweeps of which the second continues the
  // first, then a third sweep.
  void OpenFourRecords(const std::string& path) {
    TestSweep continued = SweepOf(0.1, 1000);
    continued.continuation = true;
    OpenFile(path, {SweepOf(0.0, 1000), continued, SweepOf(0.2, 500, 2e-4)});
  }
  std::string CurrentPath() { return document->fileTable.records[document->fileTable.currentFile].path; }
  static std::vector<std::vector<std::string>> Cells(const std::vector<OutputCall>& calls) {
    std::vector<std::vector<std::string>> rows;
    for (const OutputCall& c : calls) {
      if (c.operation == OutputOperation::PaintSelectedRow || c.operation == OutputOperation::PaintPlainRow)
        rows.emplace_back();
      else if (c.operation == OutputOperation::DrawText && !rows.empty())
        rows.back().push_back(c.text);
    }
    return rows;
  }
};

TEST_F(DatasetFilelistTest, DatasetRowsShowEachKindOfRecord) {
  OpenFourRecords("records.abf");
  WindowRecord* window = document->datasetWindow.window;
  ASSERT_NE(window, nullptr) << "Open Data opens the Dataset window";
  EXPECT_EQ(plat::GetWindowText(window->hwnd), "records.abf");
  SweepTable& table = document->fileTable.records[0].sweeps;
  table.records[0].holdingLevel = -0.06;
  table.records[0].bandwidth = 5000;
  std::strcpy(table.records[0].name, "Trail");
  table.records[1].relevantValue = 0.000123;
  table.records[1].tagValue = 2.5;
  const auto calls = Record([&] { RefreshDatasetWindow(window); });
  const std::vector<std::vector<std::string>> expected = {
      {" Series:", "  Holding: -60.0 mV;  Bandwidth: 5.0 kHz ", "Trail"},
      {"Sweep", "100.00", "1000", "0.000000", "0.100000", "1.23E-04", "2.500000", "Episode 1"},
      {"Continuation", "100.00", "1000", "0.000000", "0.100000", "0.00E+00", "0.000000", "Episode 2"},
      {"Sweep", "200.00", "500", "0.000000", "0.100000", "0.00E+00", "0.000000", "Episode 3"},
  };
  EXPECT_EQ(Cells(calls), expected);
  const std::vector<DrawnRow> rows = RowsOf(calls);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_TRUE(rows[1].selected);  // the first sweep is current
  // The header row is drawn in the other-entries colour.
  const RgbColor other = document->datasetWindow.otherEntriesColor;
  bool otherColour = false;
  for (const OutputCall& c : calls)
    otherColour = otherColour || (c.operation == OutputOperation::SetColor && c.colors[0].red == other.red &&
                                  c.colors[0].green == other.green && c.colors[0].blue == other.blue);
  EXPECT_TRUE(otherColour);
}

// A click on another sweep's row loads it; a click on the current sweep, on
// the header record or below the last record reads nothing.
TEST_F(DatasetFilelistTest, AClickOnASweepRowLoadsItAndOtherClicksDoNothing) {
  OpenFourRecords("clicks.abf");
  OpenDatasetWindow(frame);  // View > Dataset brings it over the plot
  h.Pump();
  WindowRecord* window = document->datasetWindow.window;
  ASSERT_NE(window, nullptr);
  ResizeForRows(kDatasetListKind, window, 8);
  const int rowHeight = RowHeight(kDatasetListKind, window);
  const int top = document->datasetWindow.rowArea.top;
  struct Click {
    int row;
    std::int32_t expectedSweep;
    bool reads;
  };
  const Click clicks[] = {{0, 1, false}, {1, 1, false}, {3, 3, true}, {6, 3, false}, {2, 2, true}};
  for (const Click& c : clicks) {
    SCOPED_TRACE(c.row);
    const int reads = frontEnd.source().reads;
    h.ClickClient(window->hwnd, plat::Point{10, top + c.row * rowHeight + 1});
    h.Pump();
    EXPECT_EQ(document->leakTemplate.currentSweep, c.expectedSweep);
    EXPECT_EQ(frontEnd.source().reads > reads, c.reads);
  }
}

// Up and Down step over header records through the sweeps and their
// continuations, and stop at the ends.
TEST_F(DatasetFilelistTest, DatasetKeysStepThroughTheSweepsOnly) {
  OpenFourRecords("keys.abf");
  WindowRecord* window = document->datasetWindow.window;
  ASSERT_NE(window, nullptr);
  struct Step {
    int key;
    std::int32_t expected;
  };
  const Step steps[] = {{kListKeyUp, 1}, {kListKeyDown, 2}, {kListKeyDown, 3}, {kListKeyDown, 3},
                        {kListKeyUp, 2}, {kListKeyUp, 1},   {kListKeyUp, 1}};
  for (const Step& s : steps) {
    EXPECT_EQ(window->typeTable->OnKeyDown(window, s.key), 1);
    h.Pump();
    EXPECT_EQ(document->leakTemplate.currentSweep, s.expected);
  }
}

TEST_F(DatasetFilelistTest, GoToSweepRedrawsTheOldAndTheNewRowOnly) {
  OpenFourRecords("goto.abf");
  WindowRecord* window = document->datasetWindow.window;
  ASSERT_NE(window, nullptr);
  const auto calls = Record([&] {
    GoToSweep(document, 3);
    RedrawPendingWindows(document);
  });
  const std::vector<DrawnRow> rows = RowsOf(calls);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_FALSE(rows[0].selected);
  EXPECT_TRUE(rows[1].selected);
  EXPECT_EQ(document->leakTemplate.currentSweep, 3);
}

// The Detection dialog's Next moves to the next sweep through the open
// Dataset window: two rows are drawn again, not the whole table.
TEST_F(DatasetFilelistTest, DetectionNextMovesTheCurrentRowOnly) {
  OpenFourRecords("next.abf");
  ASSERT_NE(document->datasetWindow.window, nullptr);
  OpenDetectionDialog(frame);
  ASSERT_NE(document->dataWindow.detectionDialog, nullptr);
  const auto calls = Record([&] { DoDetectionAction(document->dataWindow.detectionDialog, kDetectionNext); });
  CloseDetectionDialog(document);
  const std::vector<DrawnRow> rows = RowsOf(calls);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_FALSE(rows[0].selected);
  EXPECT_TRUE(rows[1].selected);
  EXPECT_EQ(document->leakTemplate.currentSweep, 2);
}

struct RemoveCase {
  const char* name;
  std::int32_t current;  // the file removed
  std::string expectedPath;
};

// The file after the removed one becomes current, or the new last one; its
// first sweep is loaded and the event table counts as changed.
TEST_F(DatasetFilelistTest, RemovingAFileMakesItsSuccessorOrTheNewLastCurrent) {
  const RemoveCase cases[] = {
      {"Last", 2, "second (copy).abf"},
      {"First", 0, "second (copy).abf"},
      {"Middle", 1, "third.abf"},
  };
  for (const RemoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* path : {"first.abf", "second (copy).abf", "third.abf"}) OpenFile(path, {SweepOf(0.0, 100)});
    OpenFilelistWindow(frame);
    h.Pump();
    SelectFilelistEntry(frame, c.current, -1);
    RedrawPendingWindows(document);
    document->fileTable.eventsSaved = 1;
    messages.Clear();
    messages.answers.push_back(MessageBoxAnswerYes);
    RemoveCurrentFile(frame);
    h.Pump();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Are you sure you want to remove the current file from the file list?");
    EXPECT_EQ(document->fileTable.count, 2);
    EXPECT_EQ(CurrentPath(), c.expectedPath);
    EXPECT_EQ(document->leakTemplate.currentSweep, 1);
    EXPECT_EQ(document->fileTable.eventsSaved, 0);
    EXPECT_EQ(plat::GetWindowText(document->datasetWindow.window->hwnd), c.expectedPath);
    CloseAllAnalysisWindows(document);
    CloseDataFiles(frame, 0, document->fileTable.count);
  }
}

TEST_F(DatasetFilelistTest, RemoveAskedNoOrWithOneFileChangesNothing) {
  OpenFile("only.abf", {SweepOf(0.0, 100)});
  RemoveCurrentFile(frame);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(document->fileTable.count, 1);
  OpenFile("other.abf", {SweepOf(0.0, 100)});
  messages.answers.push_back(MessageBoxAnswerNo);
  RemoveCurrentFile(frame);
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(document->fileTable.count, 2);
  EXPECT_EQ(CurrentPath(), "other.abf");
}

// The selected segments name their files by index: a table with a segment
// of the removed file or of a later one is unloaded; one that names only
// earlier files stays.
TEST_F(DatasetFilelistTest, RemovalUnloadsASelectionNamingTheRemovedOrALaterFile) {
  struct SelectionCase {
    const char* name;
    std::vector<std::int32_t> files;
    bool unloaded;
  };
  const SelectionCase cases[] = {
      {"OfTheRemovedFile", {0, 1}, true},
      {"OfALaterFile", {0, 2}, true},
      {"OfEarlierFilesOnly", {0, 0}, false},
  };
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* path : {"a.abf", "b.abf", "c.abf"}) OpenFile(path, {SweepOf(0.0, 100)});
    ASSERT_TRUE(AllocateSelectedSegments(frame, static_cast<std::int32_t>(c.files.size())));
    SelectedSegmentTable& table = document->selectedSegments;
    for (std::int32_t f : c.files) table.records[table.count++].fileIndex = f;
    table.currentSegment = 0;
    document->selectionWindow.firstVisibleRow = 0;
    SelectFilelistEntry(frame, 1, -1);
    messages.answers.push_back(MessageBoxAnswerYes);
    RemoveCurrentFile(frame);
    EXPECT_EQ(document->selectedSegments.records == nullptr, c.unloaded);
    EXPECT_EQ(document->selectionWindow.firstVisibleRow, c.unloaded ? -1 : 0);
    FreeSelectedSegmentTable(frame);
    CloseAllAnalysisWindows(document);
    CloseDataFiles(frame, 0, document->fileTable.count);
  }
}

// When the file that becomes current has no sweep, nothing of it can be
// loaded: no sweep stays current and every window is drawn anew.
TEST_F(DatasetFilelistTest, RemovalLeavingAFileWithoutSweepsClearsTheLoadedSweep) {
  OpenFile("with.abf", {SweepOf(0.0, 100)});
  AddEvents(3);
  OpenFile("without.abf", {SweepOf(0.0, 100)});
  SweepTable& table = document->fileTable.records[1].sweeps;
  for (std::int32_t i = 0; i < table.count; ++i) MakeHeaderRecord(&table.records[i]);
  SelectFilelistEntry(frame, 0, -1);
  document->fileTable.selectedEvent = 1;
  messages.answers.push_back(MessageBoxAnswerYes);
  RemoveCurrentFile(frame);
  EXPECT_EQ(document->fileTable.count, 1);
  EXPECT_EQ(document->fileTable.currentFile, 0);
  EXPECT_EQ(document->leakTemplate.currentSweep, -1);
  EXPECT_EQ(document->dataSettings.loadedPoints, 0);
  EXPECT_EQ(document->fileTable.selectedEvent, -1);
  EXPECT_EQ(document->eventsWindow.firstVisibleRow, -1);
}

// A click on another file's row, and Up and Down, make that file current
// with its first sweep; Backspace asks to remove the current file.
TEST_F(DatasetFilelistTest, FilelistClicksAndKeysChooseFiles) {
  for (const char* path : {"one.abf", "two.abf", "three.abf"}) OpenFile(path, {SweepOf(0.0, 100), SweepOf(1, 100)});
  OpenFilelistWindow(frame);
  h.Pump();
  WindowRecord* window = document->filelistWindow.window;
  ASSERT_NE(window, nullptr);
  const int rowHeight = RowHeight(kFilelistListKind, window);
  const int top = document->filelistWindow.rowArea.top;
  h.ClickClient(window->hwnd, plat::Point{10, top + rowHeight / 2});
  h.Pump();
  EXPECT_EQ(CurrentPath(), "one.abf");
  EXPECT_EQ(document->leakTemplate.currentSweep, 1);
  h.ClickClient(window->hwnd, plat::Point{10, top + 5 * rowHeight + 1});  // below the last file
  h.Pump();
  EXPECT_EQ(CurrentPath(), "one.abf");
  struct Step {
    int key;
    const char* expected;
  };
  const Step steps[] = {{kListKeyUp, "one.abf"},     {kListKeyDown, "two.abf"}, {kListKeyDown, "three.abf"},
                        {kListKeyDown, "three.abf"}, {kListKeyUp, "two.abf"}};
  for (const Step& s : steps) {
    EXPECT_EQ(window->typeTable->OnKeyDown(window, s.key), 1);
    h.Pump();
    EXPECT_EQ(CurrentPath(), s.expected);
  }
  messages.answers.push_back(MessageBoxAnswerYes);
  EXPECT_EQ(window->typeTable->OnKeyDown(window, kListKeyBackspace), 1);
  h.Pump();
  EXPECT_EQ(document->fileTable.count, 2);
  EXPECT_EQ(CurrentPath(), "three.abf");
}

}  // namespace
