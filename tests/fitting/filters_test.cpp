// Level and sweep filters on three sweeps of 1, 2 and 4 levels.
#include <gtest/gtest.h>

#include <vector>

#include "fitting/level_filters.h"
#include "fitting/sweep_filters.h"
#include "tests/fitting/fit_document_fixture.h"

namespace {

// Sweeps 1, 2, 3 (of files 1, 2, 2) holding 1, 2 and 4 levels; level i has
// amplitude i pA, duration i ms, level number i and tag value i.
class FilterTest : public ::testing::Test {
 protected:
  // Each record goes into the slot at the current count, which then grows by one. The slots
  // already exist because the member f allocates the tables when it is constructed, before SetUp
  // runs.
  void SetUp() override {
    d = f.document();
    const std::int32_t sweepOf[] = {1, 2, 2, 3, 3, 3, 3};
    for (std::int32_t i = 0; i < 7; ++i) {
      LevelRecord* l = d->levels.pointers[d->levels.count++];
      *l = LevelRecord{};
      l->sweep = sweepOf[i];
      l->amplitude = i * 1e-12;
      l->duration = i * 1e-3;
      l->level = i;
      l->tagValue = i;
    }
    for (std::int32_t s = 0; s < 3; ++s) {
      FitSweepRecord* r = d->sweeps.pointers[d->sweeps.count++];
      *r = FitSweepRecord{};
      r->file = s == 0 ? 1 : 2;
      // Numbers restart with the file, so the sweeps are file 1 number 1, file 2 number 1 and file
      // 2 number 2. File and number can therefore disagree about a sweep.
      r->sweepNumber = s == 0 ? 1 : s;
      r->relevantValue = s;
      r->tagValue = 10 * s;
    }
    // Every set starts without a position restriction, so the flags a test sees come only from the
    // criteria it turns on itself.
    for (LevelFilterCriteria& set : d->levels.criteria) set.positionKind = PositionAll;
  }
  std::vector<std::uint32_t> Words(int k) const {
    std::vector<std::uint32_t> out;
    for (std::int32_t i = 0; i < d->levels.count; ++i) out.push_back(*LevelFlagWord(d->levels.pointers[i], k));
    return out;
  }
  void Apply() {
    // Clearing comes first so that no case depends on bits left by the case before it.
    ClearLevelFilterFlags(&d->levels);
    ApplyLevelFilters(&d->levels);
  }
  FitDocumentFixture f;
  // Borrowed from f, which frees the document when the test object is destroyed.
  FitDocumentState* d = nullptr;
};

// A set bit marks a dropped level, so a zero in the expected tables is a level that is kept.
constexpr std::uint32_t P = LevelFlagPosition;

TEST_F(FilterTest, EachPositionKindMarksItsLevelsWithinEverySweep) {
  struct Case {
    LevelPositionKind kind;
    std::vector<std::uint32_t> word0;
  };
  // Levels 0, then 1 and 2, then 3 to 6 form the three sweeps. A lone level is both first and
  // last, so level 0 is dropped by each kind that leaves out either end. Without first and last,
  // the sweep of two also loses everything and only levels 4 and 5 remain.
  const std::vector<Case> cases = {
      {PositionAll, {0, 0, 0, 0, 0, 0, 0}},
      {PositionAllButFirst, {P, P, 0, P, 0, 0, 0}},
      {PositionAllButFirstAndLast, {P, P, P, P, 0, 0, P}},
      {PositionAllButLast, {P, 0, P, 0, 0, 0, P}},
      {PositionFirst, {0, 0, P, 0, P, P, P}},
      {PositionFirstAndLast, {0, 0, 0, 0, P, P, 0}},
      {PositionLast, {0, P, 0, P, P, P, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    d->levels.criteria[LevelSetLevel].positionKind = c.kind;
    Apply();
    EXPECT_EQ(Words(LevelSetLevel), c.word0);
  }
}

TEST_F(FilterTest, RangesIncludeAndExcludeTheirClosedInterval) {
  constexpr std::uint32_t A = LevelFlagAmplitude;
  constexpr std::uint32_t D = LevelFlagDuration;
  constexpr std::uint32_t L = LevelFlagLevel;
  constexpr std::uint32_t T = LevelFlagTag;
  struct Case {
    const char* claim;
    bool (*set)(LevelFilterCriteria*, double, double, std::uint8_t);
    double low, high;
    std::uint8_t mode;
    std::vector<std::uint32_t> word0;
  };
  // The bounds 2e-12 and 4e-12 match levels 2 and 4 exactly, since multiplying by a power of two
  // does not round; the closed ends can be tested without a tolerance. The swapped tag range 5, 1
  // becomes 1 to 5, which leaves levels 0 and 6 outside.
  const std::vector<Case> cases = {
      {"Include keeps the ends", SetLevelAmplitudeCriterion, 2e-12, 4e-12, FilterInclude, {A, A, 0, 0, 0, A, A}},
      {"Exclude drops the ends", SetLevelAmplitudeCriterion, 2e-12, 4e-12, FilterExclude, {0, 0, A, A, A, 0, 0}},
      {"Include with low = high keeps that value only", SetLevelDurationCriterion, 3e-3, 3e-3, FilterInclude,
       {D, D, D, 0, D, D, D}},
      {"a swapped range is stored ordered", SetLevelTagCriterion, 5, 1, FilterInclude, {T, 0, 0, 0, 0, 0, T}},
      {"Select All marks nothing", SetLevelAmplitudeCriterion, 2e-12, 4e-12, FilterSelectAll, {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.claim);
    LevelFilterCriteria& set = d->levels.criteria[LevelSetLevel];
    ResetLevelFilterCriteria(&set, PositionAll);
    // A setter returns whether it changed the criteria. For Select All either answer is accepted,
    // as the reset just before may already have left the set in that state.
    EXPECT_TRUE(c.set(&set, c.low, c.high, c.mode) || c.mode == FilterSelectAll);
    Apply();
    EXPECT_EQ(Words(LevelSetLevel), c.word0);
  }
  // The last case left this set reset with Select All, so only the level number criterion can mark
  // anything below.
  LevelFilterCriteria& set = d->levels.criteria[LevelSetLevel];
  EXPECT_TRUE(SetLevelNumberCriterion(&set, 6, 1, FilterExclude));
  EXPECT_EQ(set.levelLow, 1);
  EXPECT_EQ(set.levelHigh, 6);
  EXPECT_FALSE(SetLevelNumberCriterion(&set, 1, 6, FilterExclude));  // nothing changed
  Apply();
  EXPECT_EQ(Words(LevelSetLevel), (std::vector<std::uint32_t>{0, L, L, L, L, L, L}));
  EXPECT_FALSE(SetLevelPositionCriterion(&set, PositionAll));
  EXPECT_TRUE(SetLevelPositionCriterion(&set, PositionLast));
}

// A level whose neighbour fails the Preceding (Following) set is dropped; a
// level with no neighbour on that side is dropped while the set is on.
TEST_F(FilterTest, NeighbourSetsDropLevelsByTheirNeighboursAndAtSweepBoundaries) {
  constexpr std::uint32_t B = LevelFlagPreceding;
  constexpr std::uint32_t F = LevelFlagFollowing;
  struct Case {
    const char* claim;
    int set;
    double low, high;
    std::vector<std::uint32_t> word0;
  };
  // The range judges the neighbour and not the level itself: level 3 fails [4, 6] pA, yet stays
  // clear under Following because level 4 passes.
  const std::vector<Case> cases = {
      // Levels 0 .. 2 fail "amplitude in [3, 6] pA"; each sweep's first level has no predecessor.
      {"Preceding", LevelSetPreceding, 3e-12, 6e-12, {B, B, B, B, 0, 0, 0}},
      // Levels 0 .. 3 fail "amplitude in [4, 6] pA"; each sweep's last level has no successor.
      {"Following", LevelSetFollowing, 4e-12, 6e-12, {F, F, F, 0, 0, 0, F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.claim);
    for (LevelFilterCriteria& set : d->levels.criteria) ResetLevelFilterCriteria(&set, PositionAll);
    SetLevelAmplitudeCriterion(&d->levels.criteria[c.set], c.low, c.high, FilterInclude);
    Apply();
    // The neighbour's verdict is read from the level's own word, as the Preceding or Following
    // bit.
    EXPECT_EQ(Words(LevelSetLevel), c.word0);
  }
}

TEST_F(FilterTest, FileAndIndexShareOneBitAndTheSelectedCountFollowsTheFlags) {
  struct Case {
    const char* claim;
    SweepFilterCriteria criteria;
    std::vector<std::uint32_t> flags;
    std::int32_t selected;
  };
  // Each case starts from the reset criteria and states only what it changes.
  auto criteria = [](auto change) {
    SweepFilterCriteria c{};
    ResetSweepFilterCriteria(&c);
    change(c);
    return c;
  };
  const std::vector<Case> cases = {
      {"nothing on", criteria([](SweepFilterCriteria&) {}), {0, 0, 0}, 3},
      {"outside both file and index carries bit 2 once", criteria([](SweepFilterCriteria& c) {
         // The index is compared with the sweep number, not the table position. The first sweep
         // fails both tests but carries 2, not a sum of 4; the second is in file 2 but has number
         // 1; the third passes both.
         c.fileMode = FilterInclude, c.fileLow = c.fileHigh = 2;
         c.indexMode = FilterInclude, c.indexLow = c.indexHigh = 2;
       }),
       {2, 2, 0}, 1},
      {"relevant and tag values", criteria([](SweepFilterCriteria& c) {
         // Relevant values are 0, 1, 2 and tags 0, 10, 20. The first two sweeps fall in the
         // excluded range and get 4, the third lies above the tag range and gets 8, so none stays
         // selected.
         c.relevantMode = FilterExclude, c.relevantLow = 0, c.relevantHigh = 1;
         c.tagMode = FilterInclude, c.tagLow = 0, c.tagHigh = 10;
       }),
       {4, 4, 8}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.claim);
    d->sweeps.criteria = c.criteria;
    ClearSweepFilterFlags(&d->sweeps);
    ApplySweepFilters(&d->sweeps);
    std::vector<std::uint32_t> flags;
    for (std::int32_t i = 0; i < d->sweeps.count; ++i) flags.push_back(d->sweeps.pointers[i]->flags);
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(d->sweeps.selectedCount, c.selected);
  }
  EXPECT_TRUE(SetSweepFileCriterion(&d->sweeps, 9, 4, FilterExclude));
  EXPECT_EQ(d->sweeps.criteria.fileLow, 4);
  // The same range given in order equals the stored 4 to 9, so nothing changes.
  EXPECT_FALSE(SetSweepFileCriterion(&d->sweeps, 4, 9, FilterExclude));
}

}  // namespace
