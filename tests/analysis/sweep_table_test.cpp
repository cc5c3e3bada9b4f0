/*
 * These tests check the table of sweep records and the relevant segments each sweep carries. A
 * table has a fixed capacity set when it is allocated, and adding a sweep also allocates its event
 * and boundary lists. Boundaries are a sorted list of times relative to the sweep's start, read in
 * pairs as segment start and end, and the lookups turn them into indexes, absolute times or sample
 * ranges. The last test walks a file's records and groups each sweep with its continuations.
 */
#include "analysis/sweep_table.h"

#include <utility>

#include "tests/analysis/test_support.h"

namespace {

using SweepTableTest = DocumentTest;

// Builds a record outside a table, 1000 samples at 0.1 ms and so 0.1 s long. The static list owns
// the boundaries, so the record's pointer stays valid after the return. It also survives growth of
// the outer vector, since moving an inner vector keeps its storage. Such a record must not be
// passed to functions that grow or free its boundaries.
SweepRecord MakeSweep(double start, std::vector<double> boundaries) {
  SweepRecord r{};
  r.kind = SweepKindSweep;
  r.startTime = start;
  r.sampleCount = 1000;
  r.samplingInterval = 1e-4;
  static std::vector<std::vector<double>> keep;
  keep.push_back(std::move(boundaries));
  r.boundaries = keep.back().data();
  r.boundaryCount = static_cast<std::int32_t>(keep.back().size());
  r.boundaryCapacity = r.boundaryCount;
  return r;
}

// The header takes a place as well, so a capacity of 2 leaves room for one sweep.
TEST_F(SweepTableTest, AFullTableRefusesWithMessage412) {
  SweepTable table{};
  ASSERT_TRUE(AllocateSweepTable(frame, &table, 2));
  EXPECT_EQ(AddSweepRecord(frame, &table, 0.0, SweepKindFileHeader), 0);
  EXPECT_EQ(AddSweepRecord(frame, &table, 0.0, SweepKindSweep), 1);
  EXPECT_EQ(AddSweepRecord(frame, &table, 1.0, SweepKindSweep), -1);
  EXPECT_EQ(table.count, 2);
  ASSERT_EQ(messages.Ids(), std::vector<int>{412});
  EXPECT_EQ(messages.shown[0].text,
            "The dataset table is full! Select \"Settings\" under \"File\" menu, and increase  "
            "\"Dataset table entries\".");
  // A sweep record starts with an empty event list and room for 4 boundaries.
  EXPECT_EQ(table.records[1].events.capacity, 128);
  EXPECT_EQ(table.records[1].boundaryCapacity, 4);
  EXPECT_EQ(table.records[0].boundaries, nullptr);
  FreeSweepTable(frame, &table);
  EXPECT_EQ(table.records, nullptr);
}

TEST_F(SweepTableTest, AllocationFailuresLeaveTheTableAsItWas) {
  struct Case {
    long failingAllocation;  // 1: the event list, 2: the boundary list
    std::vector<int> ids;
    std::string named;
  };
  const Case cases[] = {{1, {409}, "event table"}, {2, {453}, ""}};
  for (const Case& c : cases) {
    SweepTable table{};
    ASSERT_TRUE(AllocateSweepTable(frame, &table, 4));
    messages.Clear();
    // Armed after the table exists, so the count covers only the lists of the new record. The
    // record may be counted only once both lists exist.
    plat::ArmAllocationFailure(c.failingAllocation);
    EXPECT_EQ(AddSweepRecord(frame, &table, 0.0, SweepKindSweep), -1);
    plat::ArmAllocationFailure(0);
    EXPECT_EQ(table.count, 0);
    EXPECT_EQ(messages.Ids(), c.ids);
    if (!c.named.empty()) {
      EXPECT_NE(messages.shown[0].text.find(c.named), std::string::npos);
    }
    FreeSweepTable(frame, &table);
  }
  SweepTable table{};
  plat::ArmAllocationFailure(1);
  messages.Clear();
  EXPECT_FALSE(AllocateSweepTable(frame, &table, 4));
  ASSERT_EQ(messages.Ids(), std::vector<int>{409});
  EXPECT_NE(messages.shown[0].text.find("the sweep table."), std::string::npos);
}

TEST_F(SweepTableTest, BoundaryListGrowsOnlyUpward) {
  SweepTable table{};
  ASSERT_TRUE(AllocateSweepTable(frame, &table, 1));
  SweepRecord* r = &table.records[AddSweepRecord(frame, &table, 10.0, SweepKindSweep)];
  // Times go in as absolute and are stored relative to the start of 10.0, so 10.3 becomes 0.3.
  for (double t : {10.3, 10.1, 10.2, 10.1}) InsertSegmentBoundary(r, t);
  ASSERT_EQ(r->boundaryCount, 4);
  // Sorted, and an equal boundary goes after the one already there.
  std::vector<double> expected{0.1, 0.1, 0.2, 0.3};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(r->boundaries[i], expected[i], 1e-12);
  InsertSegmentBoundary(r, 10.4);  // full: the caller must grow first; nothing is written past the end
  EXPECT_EQ(r->boundaryCount, 4);
  // A capacity equal to the present one is an error with a message, not a success without effect.
  EXPECT_FALSE(GrowSegmentBoundaries(frame, r, 4));
  EXPECT_EQ(messages.Ids(), std::vector<int>{494});
  ASSERT_TRUE(GrowSegmentBoundaries(frame, r, 8));
  InsertSegmentBoundary(r, 10.4);
  EXPECT_EQ(r->boundaryCount, 5);
  EXPECT_NEAR(r->boundaries[0], 0.1, 1e-12);
  DeleteSegmentBoundary(r, 0);
  DeleteSegmentBoundary(r, 7);  // outside: nothing
  EXPECT_EQ(r->boundaryCount, 4);
  FreeSweepTable(frame, &table);
}

// The result is the index of the segment's first boundary, so the second segment is 2. The segment
// found is the first whose end lies after the time: 0.3, in the gap, gives the next one, and 0.5,
// exactly on the last end, gives none.
TEST_F(SweepTableTest, FindRelevantSegment) {
  // Segments [0.1, 0.2] and [0.4, 0.5], relative times.
  SweepRecord r = MakeSweep(5.0, {0.1, 0.2, 0.4, 0.5});
  struct Case {
    double time;
    int index;
  };
  for (const Case& c : {Case{0.0, 0}, Case{0.15, 0}, Case{0.3, 2}, Case{0.45, 2}, Case{0.5, -1}, Case{0.7, -1}}) {
    EXPECT_EQ(FindRelevantSegment(&r, c.time), c.index) << c.time;
  }
  SweepRecord odd = MakeSweep(0.0, {0.1, 0.2, 0.4});
  EXPECT_EQ(FindRelevantSegment(&odd, 0.3), -1) << "an unpaired boundary is no segment";
  SweepRecord empty = MakeSweep(0.0, {});
  EXPECT_EQ(FindRelevantSegment(&empty, 0.0), -1);
}

// These lookups take and return absolute times, unlike the one above. The boundaries follow the
// start time alone, 5.0 + 0.1 = 5.1, while the record's end also includes the time offset: 5.0 +
// 0.001 + 0.1 = 5.101.
TEST_F(SweepTableTest, NeighbouringBoundaries) {
  SweepRecord r = MakeSweep(5.0, {0.1, 0.2});
  r.timeOffset = 0.001;
  EXPECT_NEAR(GetNextSegmentBoundary(&r, 5.0), 5.1, 1e-12);
  EXPECT_NEAR(GetNextSegmentBoundary(&r, 5.1 + 5e-11), 5.2, 1e-12) << "on a boundary within 1e-10";
  EXPECT_NEAR(GetNextSegmentBoundary(&r, 5.25), 5.0 + 0.001 + 1000 * 1e-4, 1e-12) << "the record's end";
  EXPECT_NEAR(GetPreviousSegmentBoundary(&r, 5.2 - 5e-11), 5.1, 1e-12);
  EXPECT_NEAR(GetPreviousSegmentBoundary(&r, 5.05), 5.0, 1e-12) << "the record's start";
}

// Segments are numbered from 1, so segment 2 uses boundaries 2 and 3. The start rounds up and the
// end rounds down, which keeps the range inside the segment: 10.5 becomes 11 and 20.5 becomes 20.
// A boundary exactly on a sample includes it.
TEST_F(SweepTableTest, MapSegmentToSamples) {
  // Loaded data start at 1.0 s, 1 ms apart, 100 points.
  struct Case {
    std::vector<double> boundaries;  // relative to a record start of 1.0
    int k;
    int first, last;
  };
  const Case cases[] = {
      {{0.010, 0.020}, 1, 10, 20},
      {{0.0105, 0.0205}, 1, 11, 20},   // starts between samples: the later one
      {{-0.5, 0.0052}, 1, 0, 5},       // before the data: clamped to the first sample
      {{0.050, 5.0}, 1, 50, 99},       // past the data: the last loaded sample
      {{0.0, 0.01, 0.02, 0.03}, 2, 20, 30},
      {{0.0, 0.01}, 2, 0, -1},         // no such segment: an empty range
  };
  for (const Case& c : cases) {
    SweepRecord r = MakeSweep(1.0, c.boundaries);
    // The start value -7 is no possible result, so an output left unwritten would show up. A
    // missing segment gives 0 and -1, for which last - first + 1 is 0.
    int first = -7, last = -7;
    MapSegmentToSamples(&r, 1.0, 1e-3, 100, c.k, &first, &last);
    EXPECT_EQ(first, c.first) << c.boundaries[0];
    EXPECT_EQ(last, c.last) << c.boundaries[0];
  }
}

struct Group {
  int number, first, n;
  bool operator==(const Group&) const = default;
};

// The number is shared between calls and belongs to the callback to advance. It moves on only for
// a group with records, so the opening call with n = 0 uses up no number.
int RecordGroup(WindowRecord*, void* argument, std::int32_t, std::int32_t* number, std::int32_t first,
                std::int32_t n) {
  static_cast<std::vector<Group>*>(argument)->push_back({*number, first, n});
  if (n > 0) ++*number;
  return 0;
}

TEST_F(SweepTableTest, ForEachSweepGroupsContinuations) {
  ASSERT_TRUE(AllocateFileTable(frame));
  std::int32_t file = AddDataFileRecord(frame, "a.abf", 6, DataFilePClamp);
  ASSERT_EQ(file, 0);
  SweepTable* t = &document->fileTable.records[0].sweeps;
  // header, sweep, continuation, continuation, sweep, header, sweep
  struct Add {
    std::uint8_t kind;
    bool continuation;
  };
  for (Add a : {Add{1, false}, Add{2, false}, Add{2, true}, Add{2, true}, Add{2, false}, Add{1, false}, Add{2, false}}) {
    std::int32_t i = AddSweepRecord(frame, t, 0.0, a.kind);
    t->records[i].continuation = a.continuation;
  }
  std::vector<Group> groups;
  EXPECT_EQ(ForEachSweep(frame, 0, RecordGroup, &groups), 0);
  // The walk opens with one call of n = 0 at index 0. Records 1 to 3 form one group, because 2 and
  // 3 continue 1. The header at index 5 gets no call, so the number goes from 2 at record 4 to 3
  // at record 6.
  EXPECT_EQ(groups, (std::vector<Group>{{1, 0, 0}, {1, 1, 3}, {2, 4, 1}, {3, 6, 1}}));
  EXPECT_EQ(ForEachSweep(frame, 1, RecordGroup, &groups), -1);
  EXPECT_EQ(messages.Ids(), std::vector<int>{414});
}

}  // namespace
