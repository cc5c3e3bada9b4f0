// The Selection menu: Load builds the table and shows its current segment,
// Unload empties it, Deselect Failed removes the failed segments' pairs from
// their sweeps, Display sets the columns; the segments fit reads the table.
#include <gtest/gtest.h>

#include <vector>

#include "analysis_commands/selection_commands.h"
#include "numerics/fit/fit_methods.h"
#include "resources/vyr/dialog_selection.h"
#include "tests/analysis_commands/selection_fixture.h"

namespace {

using plat::testing::DialogDriver;
using Bounds = std::vector<double>;

class SelectionCommandsTest : public SelectionTest {
 protected:
  // File 0: a sweep with two segments and one with one; file 1: one sweep
  // with one segment. Five segments of 200, 100, 300 and 400 samples.
  void BuildFiles() {
    AddFile({Sweep({0.01, 0.03, 0.05, 0.06}), Sweep({0.02, 0.05})});
    AddFile({Sweep({0.04, 0.08})});
    Start();
  }
  const SelectedSegmentTable& Table() { return document->selectedSegments; }
};

TEST_F(SelectionCommandsTest, LoadShowsTheCurrentSegmentAndKeepsAValidIndex) {
  // Samples of a few pA fall within the histogram's range.
  frontEnd.source().sample = [](std::int32_t, std::int32_t i) { return 1e-12 * (i % 5); };
  BuildFiles();
  LoadSelectedSegments(frame);
  ASSERT_EQ(Table().count, 4);
  EXPECT_EQ(Table().currentSegment, 0);
  EXPECT_EQ(document->selectionWindow.firstVisibleRow, 0);
  EXPECT_GT(document->selectionHistogram.includedCount, 0) << "the Selection Histogram follows the table";
  // The first segment lies in the current sweep: only the view moves.
  EXPECT_EQ(document->fileTable.currentFile, 0);
  EXPECT_EQ(document->leakTemplate.currentSweep, 1);
  EXPECT_DOUBLE_EQ(document->dataWindow.displayStart, Table().records[0].startTime);

  // A valid current index stays across a second Load, which gives the same table.
  std::vector<std::int32_t> counts;
  for (std::int32_t s = 0; s < Table().count; ++s) counts.push_back(Table().records[s].sampleCount);
  document->selectedSegments.currentSegment = 3;
  LoadSelectedSegments(frame);
  ASSERT_EQ(Table().count, 4);
  for (std::int32_t s = 0; s < Table().count; ++s) EXPECT_EQ(Table().records[s].sampleCount, counts[s]) << s;
  EXPECT_EQ(Table().currentSegment, 3);
  // Segment 3 lies in the other file, which becomes current with its sweep.
  EXPECT_EQ(document->fileTable.currentFile, 1);
  EXPECT_EQ(document->leakTemplate.currentSweep, 1);
  EXPECT_DOUBLE_EQ(document->dataWindow.displayStart, Table().records[3].startTime);

  // Segment 2 lies in another sweep of file 0.
  document->selectedSegments.currentSegment = 2;
  LoadSelectedSegments(frame);
  EXPECT_EQ(document->fileTable.currentFile, 0);
  EXPECT_EQ(document->leakTemplate.currentSweep, 2);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SelectionCommandsTest, LoadWithoutSegmentsAndUnloadLeaveAnEmptyTable) {
  AddFile({Sweep(), Sweep()});
  Start();
  for (std::int32_t i = 1; i <= 2; ++i) Record(0, i).boundaryCount = 0;
  LoadSelectedSegments(frame);
  EXPECT_EQ(Table().count, 0);
  EXPECT_EQ(document->selectionWindow.firstVisibleRow, -1);
  EXPECT_TRUE(messages.shown.empty()) << "no segment is no error";

  SetBoundaries(&Record(0, 2), {0.01, 0.02});
  LoadSelectedSegments(frame);
  ASSERT_EQ(Table().count, 1);
  EXPECT_EQ(document->selectionWindow.firstVisibleRow, 0);
  UnloadSelection(frame);
  EXPECT_EQ(Table().count, 0);
  EXPECT_EQ(Table().records, nullptr);
  EXPECT_EQ(document->selectionWindow.firstVisibleRow, -1);
  EXPECT_EQ(document->selectionHistogram.includedCount, 0);
}

TEST_F(SelectionCommandsTest, DeselectFailedRemovesOnlyTheFailedPairs) {
  struct Case {
    const char* name;
    std::vector<int> failed;  // segments marked failed
    Bounds sweep1, sweep2, other;
  };
  const Case cases[] = {
      {"none failed", {}, {0.01, 0.03, 0.05, 0.06}, {0.02, 0.05}, {0.04, 0.08}},
      {"the first of two pairs", {0}, {0.05, 0.06}, {0.02, 0.05}, {0.04, 0.08}},
      {"the second of two pairs", {1}, {0.01, 0.03}, {0.02, 0.05}, {0.04, 0.08}},
      {"both pairs of a sweep and another file's", {0, 1, 3}, {}, {0.02, 0.05}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeFileTable(frame);
    ASSERT_TRUE(AllocateFileTable(frame));
    BuildFiles();
    LoadSelectedSegments(frame);
    ASSERT_EQ(Table().count, 4);
    for (int s : c.failed) document->selectedSegments.records[s].status = kSegmentFailed;
    document->fileTable.eventsSaved = 1;
    DeselectFailedSegments(frame);
    EXPECT_EQ(BoundsOf(0, 1), c.sweep1);
    EXPECT_EQ(BoundsOf(0, 2), c.sweep2);
    EXPECT_EQ(BoundsOf(1, 1), c.other);
    EXPECT_EQ(Table().count, 4) << "the table waits for the next Load";
    EXPECT_EQ(document->fileTable.eventsSaved, c.failed.empty() ? 1 : 0);
  }
}

TEST_F(SelectionCommandsTest, DeselectFailedSkipsSegmentsWhoseSweepIsGone) {
  BuildFiles();
  LoadSelectedSegments(frame);
  document->selectedSegments.records[0].status = kSegmentFailed;
  document->selectedSegments.records[0].fileIndex = 5;
  document->selectedSegments.records[1].status = kSegmentFailed;
  document->selectedSegments.records[1].sweepIndex = 40;
  document->selectedSegments.records[2].status = kSegmentFailed;
  Record(0, 2).boundaryCount = 0;  // no pair to find
  DeselectFailedSegments(frame);
  EXPECT_EQ(BoundsOf(0, 1), (Bounds{0.01, 0.03, 0.05, 0.06}));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SelectionCommandsTest, DisplayDialogAppliesAllFlagsOnOkOnly) {
  for (std::uint8_t& flag : document->selectionWindow.showFlags) flag = 1;
  h.OnModal(kSelectionDisplayDialogId, [](DialogDriver& d) {
    EXPECT_TRUE(d.Checked(kSelectionDisplayDuration));
    for (int item : {4, 6, 7, 8, 9, 10, 11, 12, 13}) d.Click(item);
    EXPECT_FALSE(d.Checked(kSelectionDisplayLikelihood));
    d.Click(kSelectionDisplayCancel);
  });
  DoSelectionDisplay(frame);
  for (std::uint8_t flag : document->selectionWindow.showFlags) EXPECT_EQ(flag, 1);
  h.OnModal(kSelectionDisplayDialogId, [](DialogDriver& d) {
    for (int item : {4, 6, 7, 8, 9, 10, 11, 12, 13}) d.Click(item);
    d.Click(kSelectionDisplayLikelihood);  // on again
    d.Click(kSelectionDisplayOk);
  });
  DoSelectionDisplay(frame);
  const std::uint8_t expected[kSelectionShowFlags] = {0, 0, 0, 0, 0, 0, 0, 0, 1};
  for (int k = 0; k < kSelectionShowFlags; ++k) EXPECT_EQ(document->selectionWindow.showFlags[k], expected[k]) << k;
  EXPECT_EQ(h.PendingScripts(), 0u);
}

// The exponential fit of segments reads the selected segments as they are
// gathered for its target: with the curve 0 and offset c, its residual is
// the sum of (sample - c)^2.
TEST_F(SelectionCommandsTest, TheSegmentsFitReadsTheSelectedSegments) {
  frontEnd.source().sample = [](std::int32_t sweep, std::int32_t i) { return 1e-12 * (sweep + 1) + 1e-15 * i; };
  BuildFiles();
  EXPECT_TRUE(GatherSegmentFitData(frame).empty());
  LoadSelectedSegments(frame);
  const std::vector<SegmentFitData> segments = GatherSegmentFitData(frame);
  ASSERT_EQ(segments.size(), 4u);
  double expected = 0;
  const double c = 1e-12;
  for (std::int32_t s = 0; s < 4; ++s) {
    const SegmentFitData& data = segments[s];
    const SelectedSegment& segment = Table().records[s];
    EXPECT_EQ(data.samples, segment.samples);
    EXPECT_EQ(data.count, segment.sampleCount);
    EXPECT_EQ(data.interval, Table().convertedInterval);
    for (std::int32_t i = 0; i < segment.sampleCount; ++i) {
      expected += (segment.samples[i] - c) * (segment.samples[i] - c);
    }
  }
  ExponentialFitTarget target{};
  target.segments = segments.data();
  target.segmentCount = static_cast<std::int32_t>(segments.size());
  const double p[3] = {0.0, 1.0, c};
  EXPECT_DOUBLE_EQ(ComputeSegmentsExpFitResidual(&target, p, 3), expected);
}

}  // namespace
