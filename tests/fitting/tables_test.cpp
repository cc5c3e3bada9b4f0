// The document's tables: defaults, allocation at the configured capacity,
// access by index and freeing that is safe at any time.
#include <gtest/gtest.h>

#include <memory>

#include "fitting/document.h"

namespace {

struct DocumentDeleter {
  void operator()(FitDocumentState* d) const {
    FreeFitDocumentTables(d);
    delete d;
  }
};
using Document = std::unique_ptr<FitDocumentState, DocumentDeleter>;

Document NewDocument(WindowRecord* frame) {
  Document d(new FitDocumentState{});
  ResetFitDocumentState(d.get());
  frame->ownerData = d.get();
  d->frameWindow = frame;
  return d;
}

TEST(FitTablesTest, ResetGivesTheDocumentDefaults) {
  WindowRecord frame{};
  Document d = NewDocument(&frame);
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
  EXPECT_EQ(d->events.records, nullptr);
}

TEST(FitTablesTest, AllocationPointsEverySlotAtItselfAndAccessStopsAtTheCount) {
  WindowRecord frame{};
  Document d = NewDocument(&frame);
  d->events.capacity = 5;
  d->levels.capacity = 6;
  d->sweeps.capacity = 3;
  ASSERT_EQ(AllocateFitDocumentTables(&frame), 0);
  for (std::int32_t i = 0; i < 5; ++i) EXPECT_EQ(d->events.pointers[i], &d->events.records[i]);
  for (std::int32_t i = 0; i < 6; ++i) EXPECT_EQ(d->levels.pointers[i], &d->levels.records[i]);
  for (std::int32_t i = 0; i < 100; ++i) EXPECT_EQ(d->files.pointers[i], &d->files.records[i]);
  d->events.count = 2;
  EXPECT_EQ(GetFitEventRecord(&d->events, 1), &d->events.records[1]);
  EXPECT_EQ(GetFitEventRecord(&d->events, 2), nullptr);
  EXPECT_EQ(GetFitEventRecord(&d->events, -1), nullptr);
  EXPECT_EQ(GetFitSweepRecord(&d->sweeps, 0), nullptr);
}

TEST(FitTablesTest, FreeingIsSafeBeforeAllocationAndTwice) {
  WindowRecord frame{};
  Document d = NewDocument(&frame);
  FreeFitDocumentTables(d.get());
  d->sweeps.capacity = 4;
  ASSERT_EQ(AllocateFitDocumentTables(&frame), 0);
  d->sweeps.count = 2;
  ASSERT_TRUE(SetFitSweepSegments(d->sweeps.pointers[0], 3));
  ASSERT_TRUE(SetFitSweepSegments(d->sweeps.pointers[1], 1));
  FreeFitDocumentTables(d.get());
  FreeFitDocumentTables(d.get());
  EXPECT_EQ(d->sweeps.records, nullptr);
  EXPECT_EQ(d->sweeps.capacity, 4);  // the configured size stays for the next Open
}

TEST(FitTablesTest, DiscardEmptiesOnlyForARangeInsideTheTable) {
  FitEventTable table{};
  ResetFitEventTable(&table);
  struct Case {
    std::int32_t first, n, countAfter;
  };
  for (Case c : {Case{0, 3, 0}, Case{1, 2, 0}, Case{0, 0, 3}, Case{3, 1, 3}, Case{-1, 2, 3}, Case{1, 3, 3}}) {
    table.count = 3;
    DiscardFitEventRange(&table, c.first, c.n);
    EXPECT_EQ(table.count, c.countAfter) << c.first << " " << c.n;
  }
}

}  // namespace
