// Data > Selection: Apply To over series, files, counts and sampling
// intervals with clipping; Deselect, Restore and Select Sweep; stepping
// through the sweeps; and the event table's saved flag after each edit.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "analysis_commands/file_commands.h"
#include "analysis_commands/selection_apply_to_dialog.h"
#include "analysis_commands/sweep_selection_commands.h"
#include "analysis/file_choice.h"
#include "resources/vyr/dialog_selection.h"
#include "tests/analysis_commands/selection_fixture.h"

namespace {

using plat::testing::DialogDriver;
using Bounds = std::vector<double>;

const Bounds kSource = {0.01, 0.03};

// Answers the Apply To dialog with a mode (0 to 2) and a count text.
void AnswerApplyTo(plat::testing::Harness& h, int mode, const char* count) {
  h.OnModal(kSelectionApplyToDialogId, [mode, count](DialogDriver& d) {
    d.Click(kApplyToAllRemaining + mode);
    d.Type(kApplyToSweepCount, count);
    d.Click(kApplyToApply);
  });
}

class SweepSelectionTest : public SelectionTest {
 protected:
  // Every record's boundaries, by (file, record).
  std::map<std::pair<int, int>, Bounds> AllBounds() {
    std::map<std::pair<int, int>, Bounds> all;
    for (int f = 0; f < document->fileTable.count; ++f) {
      for (int i = 0; i < document->fileTable.records[f].sweeps.count; ++i) all[{f, i}] = BoundsOf(f, i);
    }
    return all;
  }
};

TEST_F(SweepSelectionTest, ApplyToReachesTheChosenSweepsAndClipsAtTheirEnds) {
  struct Changed {
    int file, record;
    Bounds bounds;
  };
  struct Case {
    const char* name;
    std::vector<std::vector<RecordSpec>> files;  // the source is file 0, record 1
    int mode;
    const char* count;
    std::vector<Changed> changed;  // every other record keeps what it had
  };
  const RecordSpec other = Sweep({}, 1000, 2e-4);
  // The ends of the shorter sweeps, as the program computes them.
  const double end800 = 800 * 1e-4;
  const double end600 = 600 * 1e-4;
  const Bounds pairs = {0.01, 0.03, 0.05, end800, 0.12, 0.15};
  const Case cases[] = {
      {"the series ends at the next header",
       {{Sweep(kSource), Sweep(), Sweep(), Header(), Sweep()}},
       1, "10",
       {{0, 2, kSource}, {0, 3, kSource}}},
      {"a single series reaches the file's end, not the next file",
       {{Sweep(kSource), Sweep(), Sweep()}, {Sweep()}},
       1, "10",
       {{0, 2, kSource}, {0, 3, kSource}}},
      {"a count beyond the later sweeps reaches the later files",
       {{Sweep(kSource), Sweep(), Header(), Sweep()}, {Sweep(), Sweep()}},
       2, "10",
       {{0, 2, kSource}, {0, 4, kSource}, {1, 1, kSource}, {1, 2, kSource}}},
      {"the count runs on over series",
       {{Sweep(kSource), Sweep(), Header(), Sweep(), Sweep()}},
       2, "2",
       {{0, 2, kSource}, {0, 4, kSource}}},
      {"another interval ends the series (mode 1)",
       {{Sweep(kSource), Sweep(), other, Sweep(), Header(), Sweep()}},
       1, "10",
       {{0, 2, kSource}}},
      {"another interval ends the series (all remaining)",
       {{Sweep(kSource), Sweep(), other, Sweep(), Header(), Sweep()}},
       0, "10",
       {{0, 2, kSource}, {0, 6, kSource}}},
      {"a sweep left out by its interval is not counted",
       {{Sweep(kSource), Sweep(), other, Sweep(), Header(), Sweep(), Sweep()}},
       2, "2",
       {{0, 2, kSource}, {0, 6, kSource}}},
      {"shorter targets cut an end and drop the later pairs",
       {{Sweep(pairs, 2000), Sweep({}, 1000), Sweep({}, 600), Sweep({}, 400), Sweep({}, 800)}},
       0, "10",
       {{0, 2, {0.01, 0.03, 0.05, end800}},
        {0, 3, {0.01, 0.03, 0.05, end600}},
        {0, 4, {0.01, 0.03}},
        {0, 5, {0.01, 0.03, 0.05, end800}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeFileTable(frame);
    ASSERT_TRUE(AllocateFileTable(frame));
    for (const auto& file : c.files) AddFile(file);
    Start();
    auto expected = AllBounds();
    for (const Changed& x : c.changed) expected[{x.file, x.record}] = x.bounds;
    document->fileTable.eventsSaved = 1;
    AnswerApplyTo(h, c.mode, c.count);
    ApplySelectionToSweeps(frame);
    EXPECT_EQ(AllBounds(), expected);
    EXPECT_EQ(document->leakTemplate.applyToMode, c.mode);
    EXPECT_EQ(document->fileTable.eventsSaved, 0) << "the stored segments changed";
    EXPECT_EQ(h.PendingScripts(), 0u);
  }
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SweepSelectionTest, ApplyToDialogKeepsOnlyAValidCount) {
  AddFile({Sweep(kSource), Sweep()});
  Start();
  document->leakTemplate.applyToMode = 2;
  document->leakTemplate.applyToSweepCount = 7;
  // Starts with the document's choice; a bad count greys Apply whatever the
  // mode; Cancel stores nothing.
  h.OnModal(kSelectionApplyToDialogId, [](DialogDriver& d) {
    EXPECT_TRUE(d.Checked(kApplyToCount));
    EXPECT_FALSE(d.Checked(kApplyToSeries));
    EXPECT_EQ(d.Text(kApplyToSweepCount), "7");
    for (const char* bad : {"0", "", "-3", "2147483648", "x"}) {
      d.Type(kApplyToSweepCount, bad);
      EXPECT_FALSE(d.Enabled(kApplyToApply)) << bad;
    }
    d.Click(kApplyToAllRemaining);
    EXPECT_FALSE(d.Enabled(kApplyToApply));
    d.Type(kApplyToSweepCount, "2147483647");
    EXPECT_TRUE(d.Enabled(kApplyToApply));
    d.Click(kApplyToCancel);
  });
  EXPECT_FALSE(RunSelectionApplyToDialog(frame));
  EXPECT_EQ(document->leakTemplate.applyToMode, 2);
  EXPECT_EQ(document->leakTemplate.applyToSweepCount, 7);
  EXPECT_EQ(BoundsOf(0, 2), Bounds{});
  // A bad count typed after a good one leaves the good one to Apply.
  h.OnModal(kSelectionApplyToDialogId, [](DialogDriver& d) {
    d.Click(kApplyToSeries);
    d.Type(kApplyToSweepCount, "12");
    d.Type(kApplyToSweepCount, "0");
    d.Key(plat::kVkReturn);  // the greyed default button takes no Enter
    EXPECT_TRUE(d.Open());
    d.Type(kApplyToSweepCount, "12");
    d.Click(kApplyToApply);
  });
  EXPECT_TRUE(RunSelectionApplyToDialog(frame));
  EXPECT_EQ(document->leakTemplate.applyToMode, 1);
  EXPECT_EQ(document->leakTemplate.applyToSweepCount, 12);
}

TEST_F(SweepSelectionTest, EditingCommandsChangeTheCurrentSweepOrAskFirst) {
  struct Case {
    const char* name;
    void (*command)(WindowRecord*);
    int answer;            // to question 430 (0: none asked)
    int message;           // shown instead of a change (0: none)
    Bounds current;        // the current sweep (file 1, record 2) afterwards
    Bounds first;          // file 0, record 1 afterwards
  };
  // File 0: one sweep with two pairs. File 1: a sweep without segments, then
  // the current sweep, shorter, whose reader set (0.02, 0.04).
  const Bounds two = {0.01, 0.03, 0.05, 0.15};
  const Bounds own = {0.005, 0.015};
  const Case cases[] = {
      {"Deselect Sweep", DeselectSweep, 0, 0, {}, two},
      {"Deselect All, No", DeselectAllSweeps, MessageBoxAnswerNo, 0, own, two},
      {"Deselect All, Yes", DeselectAllSweeps, MessageBoxAnswerYes, 0, {}, {}},
      {"Restore Sweep, No", RestoreSweep, MessageBoxAnswerNo, 0, own, two},
      {"Restore Sweep, Yes", RestoreSweep, MessageBoxAnswerYes, 0, {0.02, 0.04}, two},
      {"Restore All", RestoreAllSweeps, MessageBoxAnswerYes, 0, {0.02, 0.04}, {}},
      {"Select Sweep takes the earlier file's pairs, clipped", SelectSweep, 0, 0, {0.01, 0.03, 0.05, 0.08}, two},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeFileTable(frame);
    ASSERT_TRUE(AllocateFileTable(frame));
    AddFile({Sweep(two, 2000)});
    RecordSpec current = Sweep(own, 800);
    current.defaultStart = 0.02;
    current.defaultEnd = 0.04;
    AddFile({Sweep(), current});
    Start();
    MakeCurrent(1, 2);
    document->fileTable.eventsSaved = 1;
    messages.Clear();
    if (c.answer != 0) messages.answers = {c.answer};
    c.command(frame);
    EXPECT_EQ(BoundsOf(1, 2), c.current);
    EXPECT_EQ(BoundsOf(0, 1), c.first);
    EXPECT_EQ(BoundsOf(1, 1), Bounds{});
    const bool declined = c.answer == MessageBoxAnswerNo;
    EXPECT_EQ(messages.Ids(), c.answer != 0 ? std::vector<int>{430} : std::vector<int>{});
    EXPECT_EQ(document->fileTable.eventsSaved, declined ? 1 : 0);
  }
}

TEST_F(SweepSelectionTest, RestoreWithoutAReaderSegmentLeavesNone) {
  AddFile({Sweep({0.01, 0.02}), Sweep({0.01, 0.02})});
  Start();
  messages.answers = {MessageBoxAnswerYes, MessageBoxAnswerYes};
  RestoreSweep(frame);
  EXPECT_EQ(BoundsOf(0, 1), Bounds{});
  EXPECT_EQ(BoundsOf(0, 2), (Bounds{0.01, 0.02}));
  RestoreAllSweeps(frame);
  EXPECT_EQ(BoundsOf(0, 2), Bounds{});
}

TEST_F(SweepSelectionTest, MissingSegmentsStopSelectAndApplyWithTheirMessages) {
  AddFile({Sweep(kSource), Sweep()});
  AddFile({Sweep()});
  Start();
  // Select Sweep on the first sweep of the first file has nothing before it.
  SelectSweep(frame);
  EXPECT_EQ(messages.Ids(), std::vector<int>{413});
  EXPECT_EQ(BoundsOf(0, 1), kSource);
  // Deselect Sweep, then Apply To: nothing to apply, no dialog.
  messages.Clear();
  DeselectSweep(frame);
  ApplySelectionToSweeps(frame);
  EXPECT_EQ(messages.Ids(), std::vector<int>{424});
  // Without any earlier segment, later files search back to the first.
  MakeCurrent(1, 1);
  messages.Clear();
  SelectSweep(frame);
  EXPECT_EQ(messages.Ids(), std::vector<int>{413});
}

TEST_F(SweepSelectionTest, CommandsWithoutACurrentSweepDoNothing) {
  AddFile({Sweep(kSource), Sweep()});
  document->fileTable.eventsSaved = 1;
  for (auto command : {ApplySelectionToSweeps, DeselectSweep, DeselectAllSweeps, RestoreSweep, RestoreAllSweeps,
                       SelectSweep, GoToNextSweep, GoToPreviousSweep}) {
    command(frame);
  }
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(BoundsOf(0, 1), kSource);
  EXPECT_EQ(document->fileTable.eventsSaved, 1);
}

TEST_F(SweepSelectionTest, NextAndPreviousSweepStayInTheCurrentFile) {
  AddFile({Sweep(), Header(), Sweep()});
  AddFile({Sweep()});
  Start();
  ASSERT_EQ(document->leakTemplate.currentSweep, 1);
  GoToPreviousSweep(frame);
  EXPECT_EQ(document->leakTemplate.currentSweep, 1) << "nothing before the first sweep";
  GoToNextSweep(frame);
  EXPECT_EQ(document->leakTemplate.currentSweep, 3) << "the series header is passed over";
  EXPECT_EQ(document->dataSettings.loadedPoints, 1000);
  GoToNextSweep(frame);
  EXPECT_EQ(document->fileTable.currentFile, 0) << "never into the next file";
  EXPECT_EQ(document->leakTemplate.currentSweep, 3);
  GoToPreviousSweep(frame);
  EXPECT_EQ(document->leakTemplate.currentSweep, 1);
  EXPECT_TRUE(messages.shown.empty());
}

// The segments are saved with the events: after a save, a deselection must
// make File > New ask before it drops them.
TEST_F(SweepSelectionTest, DeselectAfterASaveMakesNewAsk) {
  AddFile({Sweep(kSource), Sweep()});
  Start();
  static std::string path;
  path = (Scratch() / "saved.evt").string();
  const FileChooser previous = SetFileChooser([](WindowRecord*, char* chosen, const char*, const char*, int) {
    CopyPathString(chosen, path.c_str());
    return 1;
  });
  ASSERT_EQ(SaveEventsAs(frame), 0);
  SetFileChooser(previous);
  ASSERT_EQ(document->fileTable.eventsSaved, 1);
  DeselectSweep(frame);
  messages.answers = {MessageBoxAnswerCancel};
  NewDocument(frame);
  EXPECT_EQ(messages.Ids(), std::vector<int>{400});
  EXPECT_EQ(document->fileTable.count, 1) << "Cancel keeps the document";
}

}  // namespace
