// The document's tables: defaults, allocation at the configured capacity,
// access by index, freeing that is safe at any time, and the messages of an
// allocation that fails.
#include <gtest/gtest.h>

#include <limits>

#include "fitting/level_filters.h"
#include "fitting/selection.h"
#include "fitting/view_hooks.h"
#include "platform/sys/sys.h"
#include "tests/fitting/fit_document_fixture.h"

namespace {

// Checks the life of the document's event, level, sweep and file tables: defaults, allocation,
// bounded access, discarding, freeing and failure messages. Each test builds its own fixture or
// table, so no state passes from one to the next. Configured capacity, allocated memory and the
// count of used rows are separate things: allocation follows the capacity, access stops at the
// count, and freeing drops the memory but keeps the capacity. The last test also swaps the global
// view hooks and has to put them back.
TEST(FitTablesTest, ResetGivesTheDocumentDefaults) {
  FitDocumentFixture f;
  const FitDocumentState* d = f.document();
  EXPECT_EQ(d->events.capacity, 8000);
  EXPECT_EQ(d->levels.capacity, 8000);
  EXPECT_EQ(d->sweeps.capacity, 1000);
  EXPECT_EQ(d->files.capacity, 100);
  EXPECT_EQ(d->events.levelAmplitudeMode, LevelAmplitudeDeltaMagnitude);
  EXPECT_EQ(d->levels.multipleOpenings, MultipleOpeningsHighest);
  EXPECT_EQ(d->levels.tagValueSource, TagValueEvent);
  EXPECT_EQ(d->levels.levelRange, LevelRangeRelevantSegment);
  EXPECT_EQ(d->levels.criteria[LevelSetLevel].positionKind, PositionAllButFirstAndLast);
  EXPECT_EQ(d->levels.criteria[LevelSetPreceding].positionKind, PositionAll);
  EXPECT_DOUBLE_EQ(d->levels.criteria[LevelSetFollowing].amplitudeHigh, 5e-12);
  EXPECT_DOUBLE_EQ(d->levels.criteria[LevelSetFollowing].durationHigh, 0.005);
  EXPECT_EQ(d->sweeps.criteria.fileHigh, 3);
  EXPECT_EQ(d->sweeps.criteria.indexHigh, 1000);
  EXPECT_EQ(d->fontSize, 10);
  EXPECT_DOUBLE_EQ(d->penSize, 0.25);
  EXPECT_EQ(d->lineSearchIterationLimit, 20);
  EXPECT_EQ(d->limitToWindow, 1);
  EXPECT_EQ(d->saveLevelsType, 1);
}

TEST(FitTablesTest, AllocationPointsEverySlotAtItselfAndAccessStopsAtTheCount) {
  // The first number sizes the event and the level table alike, the second the sweep table; the
  // file table stays at its default of 100.
  FitDocumentFixture f({5, 3});
  FitDocumentState* d = f.document();
  for (std::int32_t i = 0; i < 5; ++i) EXPECT_EQ(d->events.pointers[i], &d->events.records[i]);
  for (std::int32_t i = 0; i < 5; ++i) EXPECT_EQ(d->levels.pointers[i], &d->levels.records[i]);
  for (std::int32_t i = 0; i < 100; ++i) EXPECT_EQ(d->files.pointers[i], &d->files.records[i]);
  // Only the count moves. Index 2 is then refused although five slots are allocated, and index 0
  // of the other tables is refused because their counts are still 0.
  d->events.count = 2;
  EXPECT_EQ(GetFitEventRecord(&d->events, 1), &d->events.records[1]);
  EXPECT_EQ(GetFitEventRecord(&d->events, 2), nullptr);
  EXPECT_EQ(GetFitEventRecord(&d->events, -1), nullptr);
  EXPECT_EQ(GetFitSweepRecord(&d->sweeps, 0), nullptr);
  EXPECT_EQ(GetLevelRecord(&d->levels, 0), nullptr);
  EXPECT_EQ(GetFitFileRecord(&d->files, 0), nullptr);
}

TEST(FitTablesTest, FreeingIsSafeBeforeAllocationAndTwice) {
  FitDocumentFixture f({8000, 4});
  FitDocumentState* d = f.document();
  // Both records must count as used while they are given segments, which they own from then on.
  d->sweeps.count = 2;
  ASSERT_TRUE(SetFitSweepSegments(d->sweeps.pointers[0], 3));
  ASSERT_TRUE(SetFitSweepSegments(d->sweeps.pointers[1], 1));
  d->sweeps.count = 1;  // an undo that lowered the count still frees nothing twice
  FreeFitDocumentTables(d);
  // The second call finds the pointers the first one cleared; without that clearing it would free
  // the same blocks again.
  FreeFitDocumentTables(d);
  EXPECT_EQ(d->sweeps.records, nullptr);
  EXPECT_EQ(d->sweeps.capacity, 4);  // the configured size stays for the next Open
}

// A valid range of at least one event empties the whole table, even the events before it: first 1
// with 2 events takes 3 down to 0. An empty range, a start at or before the table's limits, or an
// end past the count (1 + 3 = 4) changes nothing.
TEST(FitTablesTest, DiscardEmptiesOnlyForARangeInsideTheTable) {
  FitEventTable table{};
  ResetFitEventTable(&table);
  struct Case {
    std::int32_t first, n, countAfter;
  };
  for (Case c : {Case{0, 3, 0}, Case{1, 2, 0}, Case{0, 0, 3}, Case{3, 1, 3}, Case{-1, 2, 3}, Case{1, 3, 3}}) {
    // Set again for each case, since the one before may have emptied the table.
    table.count = 3;
    DiscardFitEventRange(&table, c.first, c.n);
    EXPECT_EQ(table.count, c.countAfter) << c.first << " " << c.n;
  }
}

// Each failing allocation names its table, and no table stays allocated.
TEST(FitTablesTest, AFailedAllocationNamesItsTableAndFreesTheOthers) {
  // Shared by the event, level and sweep messages. The file message ends differently and names no
  // entry setting.
  const std::string tableHint =
      ". You can increase the amount of memory available either select \"Settings\" in \"File\" menu, reduce "
      "\"Event entries\" or \"Sweep entries\" or quit some other programs.";
  struct Case {
    // The cases fit two allocations a table, in the order event, level, sweep, file: 1 and 2
    // belong to events, 4 to levels, 5 to sweeps and 8 to files.
    long failing;  // the n-th allocation of the four tables fails
    std::string message;
  };
  const std::vector<Case> cases = {
      {1, "Insufficient memory for event table" + tableHint},
      {2, "Insufficient memory for event table" + tableHint},
      {4, "Insufficient memory for level table" + tableHint},
      {5, "Insufficient memory for Sweep table" + tableHint},
      {8, "Insufficient memory for File table. You can increase the amount of memory by quiting some other programs."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    FitDocumentFixture f;
    FitDocumentState* d = f.document();
    // The fixture comes with its tables allocated. They are freed first, so that the call under
    // test starts from nothing.
    FreeFitDocumentTables(d);
    // Armed directly before the call, because the count starts here and any allocation in between
    // would shift which table fails.
    plat::ArmAllocationFailure(c.failing);
    EXPECT_EQ(AllocateFitDocumentTables(f.frame()), -1);
    plat::ArmAllocationFailure(0);
    // All or nothing: when the eighth allocation fails, the three tables already complete must be
    // released too.
    EXPECT_EQ(d->events.records, nullptr);
    EXPECT_EQ(d->levels.pointers, nullptr);
    EXPECT_EQ(d->sweeps.records, nullptr);
    EXPECT_EQ(d->files.records, nullptr);
    ASSERT_EQ(f.messages().size(), 1u);
    EXPECT_EQ(f.messages()[0].text, c.message);
  }
}

// A configured capacity whose block would not fit is refused like a failed
// allocation, without asking the system for it.
TEST(FitTablesTest, ACapacityTooLargeForItsBlockIsRefusedWithTheTableMessage) {
  FitDocumentFixture f;
  FitDocumentState* d = f.document();
  FreeFitDocumentTables(d);
  // Sweeps come after events and levels, so the null event records below also show that the
  // earlier tables were released again.
  d->sweeps.capacity = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(AllocateFitDocumentTables(f.frame()), -1);
  EXPECT_EQ(d->events.records, nullptr);
  ASSERT_EQ(f.messages().size(), 1u);
  // A search from position 0 that returns 0 means the message starts with this text.
  EXPECT_EQ(f.messages()[0].text.rfind("Insufficient memory for Sweep table.", 0), 0u);
}

// Settings > Reset: every mode off, positions back, ranges kept, and the
// windows that show levels and sweeps redrawn.
TEST(FitTablesTest, ResetOfTheFiltersKeepsTheRangesAndRedrawsTheLevelWindows) {
  // Static because the hook below is a lambda without captures, which could not reach an ordinary
  // local variable.
  static std::uint32_t redrawn = 0;
  FitViewHooks hooks{};
  hooks.redrawWindows = [](WindowRecord*, std::uint32_t windows) { redrawn |= windows; };
  // The installed hooks live on this test's stack, so the previous ones must be restored before it
  // returns. That happens before the first check.
  const FitViewHooks* previous = SetFitViewHooks(&hooks);
  FitDocumentFixture f;
  FitDocumentState* d = f.document();
  SetLevelAmplitudeCriterion(&d->levels.criteria[LevelSetPreceding], 1e-12, 2e-12, FilterExclude);
  // Neither this position nor the next is the default of its set, so a reset that skipped one
  // would show.
  d->levels.criteria[LevelSetLevel].positionKind = PositionLast;
  d->levels.criteria[LevelSetFollowing].positionKind = PositionFirst;
  d->sweeps.criteria.tagMode = FilterInclude;
  ResetLevelAndSweepFilters(f.frame());
  SetFitViewHooks(previous);
  EXPECT_EQ(d->levels.criteria[LevelSetPreceding].amplitudeMode, FilterSelectAll);
  // The upper limit set above survives; only the mode went back to selecting all.
  EXPECT_DOUBLE_EQ(d->levels.criteria[LevelSetPreceding].amplitudeHigh, 2e-12);
  EXPECT_EQ(d->levels.criteria[LevelSetLevel].positionKind, PositionAllButFirstAndLast);
  EXPECT_EQ(d->levels.criteria[LevelSetFollowing].positionKind, PositionAll);
  EXPECT_EQ(d->sweeps.criteria.tagMode, FilterSelectAll);
  // Compared for equality, so a window redrawn without need fails the test just as a missing one
  // does.
  EXPECT_EQ(redrawn, FitWindowLevel | FitWindowAmplitudeHistogram | FitWindowAmplitudeFitParameters |
                         FitWindowDurationHistogram | FitWindowDurationFitParameters | FitWindowAmplitudeScatter |
                         FitWindowDurationScatter | FitWindowAmplitudeDuration | FitWindowStationarity |
                         FitWindowStatistics | FitWindowSweep);
}

}  // namespace
