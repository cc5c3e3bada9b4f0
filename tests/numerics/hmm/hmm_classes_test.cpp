// Classes of equal rows and the accumulation groups: the engine's hashed
// classification against the plain comparison of every row with every class
// made before it, which fixes the classes and their numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "hmm_test_support.h"
#include "numerics/hmm/hmm_internal.h"
#include "numerics/linalg/vector.h"
#include "platform/sys/sys.h"

namespace {

// Row i joins the first class whose first row lies closer than kHmmZero;
// otherwise it starts the next class.
std::int32_t ReferenceClassifyRows(const std::vector<double>& rows, std::int32_t n,
                                   std::int32_t columns, std::vector<std::int32_t>* classes) {
  // Holds the index of each class's first row, and a class's number is its position here. Later
  // rows are measured against these first rows only, never against other members of the class.
  std::vector<std::int32_t> first;
  classes->assign(n, -1);
  for (std::int32_t i = 0; i < n; ++i) {
    const double* row = rows.data() + static_cast<std::int64_t>(i) * columns;
    // The ascending scan and the break decide the result, because closeness is not transitive.
    // With a tolerance of 1 and one-column rows 0, 0.9 and 1.8, row 1 joins class 0, while row 2
    // is close to row 1 but 1.8 from row 0 and so starts class 1.
    for (std::size_t c = 0; c < first.size(); ++c) {
      const double* other = rows.data() + static_cast<std::int64_t>(first[c]) * columns;
      // A NaN distance fails this comparison, so such a row matches no class and starts its own,
      // even when an identical row came earlier.
      if (ComputeDistance(row, other, columns) < kHmmZero) {
        (*classes)[i] = static_cast<std::int32_t>(c);
        break;
      }
    }
    if ((*classes)[i] < 0) {
      (*classes)[i] = static_cast<std::int32_t>(first.size());
      first.push_back(i);
    }
  }
  return static_cast<std::int32_t>(first.size());
}

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Every entry drawn from a pool of values.
std::vector<double> FromPool(std::mt19937_64& rng, std::int64_t entries, const std::vector<double>& pool) {
  // Both bounds are inclusive, hence size() - 1. The pool must not be empty, since the unsigned
  // subtraction would wrap to a huge index.
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  std::vector<double> v(entries);
  for (double& x : v) x = pool[pick(rng)];
  return v;
}

// Pools of values a little apart: `count` values from `start`, `spacing` apart.
std::vector<double> Ladder(double start, double spacing, int count) {
  std::vector<double> v;
  for (int i = 0; i < count; ++i) v.push_back(start + i * spacing);
  return v;
}

// Every window of `window` states over the given per-state values, with an
// optional class column as the noise rows carry in continuous time.
std::vector<double> WindowRows(const std::vector<double>& perState, int window, bool classColumn,
                               std::int32_t* n, std::int32_t* columns) {
  const int states = static_cast<int>(perState.size());
  std::int64_t count = 1;
  // The row count is states to the power of window, for example 5^4 = 625. It is built in 64 bits
  // but must fit the 32-bit *n.
  for (int k = 0; k < window; ++k) count *= states;
  *n = static_cast<std::int32_t>(count);
  *columns = window + (classColumn ? 1 : 0);
  std::vector<double> rows;
  for (std::int64_t m = 0; m < count; ++m) {
    // The digits of m in base `states` name the state at each position, lowest digit first. With
    // five states and a window of 4, m = 7 gives states 2, 1, 0, 0.
    std::int64_t code = m;
    int jumps = 0;
    int previous = -1;
    for (int k = 0; k < window; ++k) {
      const int s = static_cast<int>(code % states);
      code /= states;
      rows.push_back(perState[s]);
      // Sets a bit where the value changes from the previous position. Values are compared, not
      // state indices, so a move between two states of equal value leaves no mark. Bits repeat
      // every eight positions: in a window of 10, positions 1 and 9 share bit 1.
      if (previous >= 0 && perState[previous] != perState[s]) jumps |= 1 << (k % 8);
      previous = s;
    }
    // The column holds a whole number, so rows with different patterns of jumps are at least 1
    // apart in it, however close their other columns lie.
    if (classColumn) rows.push_back(jumps);
  }
  return rows;
}

// n and columns are the starting shape passed to make. The window cases leave both at 0 because
// WindowRows works out the shape itself.
struct RowCase {
  const char* name;
  std::int32_t n;
  std::int32_t columns;
  // Fills the rows (n x columns) for one seed; may change n and columns.
  std::function<std::vector<double>(std::mt19937_64&, std::int32_t*, std::int32_t*)> make;
};

std::vector<RowCase> RowCases() {
  auto pool = [](std::vector<double> values) {
    // The pool is captured by value because the returned function outlives the call that received
    // it.
    return [values](std::mt19937_64& rng, std::int32_t* n, std::int32_t* columns) {
      return FromPool(rng, static_cast<std::int64_t>(*n) * *columns, values);
    };
  };
  const double z = kHmmZero;
  return {
      {"levels from a small pool", 1500, 5, pool({0.0, -1e-12, -2e-12, 0.5e-12})},
      {"long rows from a two-value pool", 1500, 17, pool({0.0, -2e-12})},
      {"every row distinct", 1000, 3,
       [](std::mt19937_64& rng, std::int32_t* n, std::int32_t* columns) {
         std::uniform_real_distribution<double> u(-3e-12, 3e-12);
         std::vector<double> v(static_cast<std::int64_t>(*n) * *columns);
         for (double& x : v) x = u(rng);
         return v;
       }},
      {"chains of values closer than the tolerance", 1500, 3, pool(Ladder(1e-12, 0.3 * z, 12))},
      {"values on a grid of the tolerance", 1500, 2, pool(Ladder(0.0, z, 21))},
      {"gaps around twice the tolerance", 1500, 3,
       pool({0.0, 1.9 * z, 3.9 * z, 5.9 * z + 2.0 * z, 10.0 * z, 10.0 * z + 2.0 * z - 1e-33,
             14.0 * z + 2.0 * z + 1e-33, 1e-12})},
      {"one column close, the others apart", 1500, 4,
       [](std::mt19937_64& rng, std::int32_t* n, std::int32_t* columns) {
         // Columns 0, 1 and 3 keep values from {0, -1e-12}. Column 2 is then overwritten from six
         // values spaced 0.45e-18 apart, 2.25e-18 from end to end, so closeness is decided there
         // once the other columns agree.
         std::vector<double> v = FromPool(rng, static_cast<std::int64_t>(*n) * *columns, {0.0, -1e-12});
         const std::vector<double> close = Ladder(-1e-12, 0.45e-18, 6);
         for (std::int32_t i = 0; i < *n; ++i) v[static_cast<std::int64_t>(i) * *columns + 2] = FromPool(rng, 1, close)[0];
         return v;
       }},
      {"signed zeros and values below the tolerance", 1500, 3,
       pool({0.0, -0.0, 0.4 * z, -0.4 * z, 1e-12, -1e-12})},
      {"values that are not numbers or infinite", 1500, 3,
       pool({kNan, kInf, -kInf, 0.0, 1e-12, 1e-12, 0.0, -2e-12})},
      {"huge and tiny magnitudes", 1500, 3,
       pool({1e300, -1e300, 1.7e308, -1.7e308, 5e-324, 1e-310, 0.0, 1e154})},
      {"no columns", 50, 0, pool({0.0})},
      {"one row", 1, 4, pool({1e-12, kNan})},
      {"no rows", 0, 3, pool({0.0})},
      {"mean rows of every window of five states", 0, 0,
       [](std::mt19937_64&, std::int32_t* n, std::int32_t* columns) {
         // Gives 625 rows of 4 columns. The first two states have the same value, so windows that
         // differ only between them produce identical rows.
         return WindowRows({0.0, 0.0, -1e-12, -2e-12, -2e-12 + 0.5e-18}, 4, false, n, columns);
       }},
      {"noise rows with a class column, two states", 0, 0,
       [](std::mt19937_64&, std::int32_t* n, std::int32_t* columns) {
         // Gives 2^10 = 1024 rows of 11 columns, the last being the jump pattern.
         return WindowRows({0.0, 0.3e-12}, 10, true, n, columns);
       }},
      // Two of the three states lie within half the tolerance: which rows
      // join a class depends on how many of their columns differ.
      {"many windows of states closer than the tolerance", 0, 0,
       [](std::mt19937_64&, std::int32_t* n, std::int32_t* columns) {
         // Gives 3^9 = 19683 rows of 9 columns, by far the largest case in the table.
         return WindowRows({0.0, 0.5 * kHmmZero, -1e-12}, 9, false, n, columns);
       }},
  };
}

TEST(EqualRows, ClassesAndNumbersEqualTheComparisonWithEveryClass) {
  for (const RowCase& c : RowCases()) {
    // The seed changes only the cases that draw from the generator; the window cases yield the
    // same rows all three times.
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(::testing::Message() << c.name << ", seed " << seed);
      std::mt19937_64 rng(seed);
      std::int32_t n = c.n;
      std::int32_t columns = c.columns;
      const std::vector<double> rows = c.make(rng, &n, &columns);
      // Checked before the rows are classified, since both classifiers index the array by n and
      // columns and would read past its end if make reported a wrong shape.
      ASSERT_EQ(rows.size(), static_cast<std::size_t>(n) * columns);
      std::vector<std::int32_t> expected;
      const std::int32_t expectedCount = ReferenceClassifyRows(rows, n, columns, &expected);
      // One extra entry holds -7, which is neither a class number nor the -1 of a failed call, so
      // a write past row n - 1 shows. It also keeps the array non-empty when n is 0.
      std::vector<std::int32_t> classes(n + 1, -7);
      const std::int32_t count = ClassifyEqualRows(rows.data(), n, columns, classes.data());
      ASSERT_EQ(count, expectedCount);
      for (std::int32_t i = 0; i < n; ++i) ASSERT_EQ(classes[i], expected[i]) << "row " << i;
      EXPECT_EQ(classes[n], -7) << "wrote past the last row";
      EXPECT_EQ(HmmArrayBytesInUse(), 0);
    }
  }
}

// The cases above must reach the paths that make the comparison hard; if one
// of them stopped doing so the table would prove less than it claims.
TEST(EqualRows, TableReachesCloseRowsOfDifferentClassesAndRowsWithoutAClass) {
  bool closeButApart = false;  // two classes whose first rows are closer than 2 kHmmZero per column
  bool chained = false;        // a row within the tolerance of a later class's first row only
  bool notFinite = false;
  for (const RowCase& c : RowCases()) {
    std::mt19937_64 rng(1);
    std::int32_t n = c.n;
    std::int32_t columns = c.columns;
    const std::vector<double> rows = c.make(rng, &n, &columns);
    std::vector<std::int32_t> classes;
    const std::int32_t count = ReferenceClassifyRows(rows, n, columns, &classes);
    std::vector<std::int32_t> first(count, -1);
    // Walking backwards lets the lowest row of each class write last. For classes {0, 1, 0},
    // first[0] is set to 2 and then to 0, while first[1] stays 1.
    for (std::int32_t i = n - 1; i >= 0; --i) first[classes[i]] = i;
    for (std::int32_t i = 0; i < n && columns > 0; ++i) {
      const double* row = rows.data() + static_cast<std::int64_t>(i) * columns;
      for (double v : std::vector<double>(row, row + columns)) notFinite |= !std::isfinite(v);
      // Only later classes need a look: had an earlier class's first row been within the
      // tolerance, the row would have joined that class. At most 39 later classes are tried per
      // row, which bounds the work.
      for (std::int32_t c2 = classes[i] + 1; c2 < count && c2 < classes[i] + 40; ++c2) {
        const double* other = rows.data() + static_cast<std::int64_t>(first[c2]) * columns;
        const double d = ComputeDistance(row, other, columns);
        // Such a row is close to the first rows of two classes, so its class depends on the order
        // in which they are tried.
        if (d < kHmmZero) chained = true;
        if (d < 2.0 * kHmmZero) closeButApart = true;
      }
    }
  }
  EXPECT_TRUE(closeButApart);
  EXPECT_TRUE(chained);
  EXPECT_TRUE(notFinite);
}

TEST(EqualRows, NoMemoryGivesMinusOneAndHoldsNothing) {
  // Three rows of two columns: rows 0 and 1 are both (0, 1) and row 2 is (2, 2), which makes the
  // two classes expected at the end.
  const std::vector<double> rows = {0.0, 1.0, 0.0, 1.0, 2.0, 2.0};
  std::int32_t classes[3];
  plat::ArmAllocationFailure(1);
  const std::int32_t count = ClassifyEqualRows(rows.data(), 3, 2, classes);
  // Reset before the checks, because the last call classifies the same rows again and has to
  // succeed.
  plat::ArmAllocationFailure(0);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(HmmArrayBytesInUse(), 0);
  EXPECT_EQ(ClassifyEqualRows(rows.data(), 3, 2, classes), 2);
}

// ------------------------------------------------------------ groups

// Groups as the chain walk over each mean class's groups builds them.
struct ReferenceGroups {
  // group gives each meta state its group and first gives each group its lowest meta state.
  // meanClassGroup is the head of a mean class's chain of groups, and next links one group to the
  // following one; -1 ends a chain.
  std::vector<std::int32_t> group, first, next, meanClassGroup;
};

// Reads only the class arrays and counts of the workspace, not its group arrays, so the result can
// serve as an independent expectation for them. Groups are numbered in the order their first meta
// states appear.
ReferenceGroups BuildReferenceGroups(const HmmWorkspace* ws) {
  ReferenceGroups r;
  const std::int32_t M = ws->metaStateCount;
  r.meanClassGroup.assign(ws->meanClassCount, -1);
  r.group.assign(M, -1);
  for (std::int32_t m = 0; m < M; ++m) {
    const std::int32_t e = ws->meanClass[m];
    std::int32_t g = r.meanClassGroup[e];
    std::int32_t last = -1;
    // A group is one combination of mean, full noise and lag noise class. Comparing with the
    // group's first meta state is enough, since all members share the same classes. On a miss,
    // last is left at the tail of the chain.
    while (g >= 0 && !(ws->fullNoiseClass[r.first[g]] == ws->fullNoiseClass[m] &&
                       ws->lagNoiseClass[r.first[g]] == ws->lagNoiseClass[m])) {
      last = g;
      g = r.next[g];
    }
    if (g < 0) {
      g = static_cast<std::int32_t>(r.first.size());
      r.first.push_back(m);
      r.next.push_back(-1);
      // A new group becomes the head of an empty chain or is linked behind the tail, so numbers
      // rise along a chain. If three meta states of one mean class have noise classes (0,0),
      // (1,0), (0,0), they get groups 0, 1, 0, with next[0] = 1 and next[1] = -1.
      if (last < 0) r.meanClassGroup[e] = g;
      else r.next[last] = g;
    }
    r.group[m] = g;
  }
  return r;
}

struct GroupCase {
  const char* name;
  std::vector<double> levels;
  std::vector<double> excess;  // set after the check, so equal levels may differ
  int order;
  bool continuous;
};

TEST(Groups, NumbersAndChainsEqualTheWalkOverEachMeanClass) {
  const GroupCase cases[] = {
      {"distinct levels", {0.0, -1e-12, -2.5e-12}, {0.0, 0.0, 0.0}, 3, false},
      {"two closed states, excess noise on the open one", {0.0, 0.0, -2e-12}, {0.0, 0.0, 0.3e-12}, 3, false},
      {"equal levels with different excess noise", {0.0, -2e-12, -2e-12}, {0.0, 0.2e-12, 0.4e-12}, 3, false},
      {"all levels equal, excess noise apart", {0.0, 0.0, 0.0}, {0.1e-12, 0.2e-12, 0.3e-12}, 4, false},
      {"continuous time, evenly spaced levels", {0.0, -1e-12, -2e-12}, {0.0, 0.0, 0.0}, 3, true},
      {"continuous time, equal levels with different excess noise", {0.0, -2e-12, -2e-12},
       {0.0, 0.2e-12, 0.4e-12}, 3, true},
  };
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.name);
    hmmtest::ModelSpec m;
    m.levels = c.levels;
    m.excess.assign(c.levels.size(), 0.0);
    m.pi.assign(c.levels.size(), 1.0 / c.levels.size());
    // The rates are fixed for three states, so each case must list three levels and three excess
    // values.
    m.rates = {{0, 300, 100}, {200, 0, 400}, {150, 500, 0}};
    m.sigma = 0.5e-12;
    m.phi.assign(c.order, 0.05);
    hmmtest::Run run;
    run.SetModel(m);
    run.SetSettings(1e-4, false, 100, 1e-6, c.continuous);
    run.AddSegment(std::vector<float>(200, 0.0f));
    HmmRunRecord* r = run.record();
    ASSERT_EQ(PrepareHmmEstimator(r, 0), 0);
    ASSERT_EQ(ValidateHmmParameters(r), 0);
    // Written after validation, which saw zero excess noise, and before the segments and the
    // iteration are prepared.
    for (std::size_t i = 0; i < c.excess.size(); ++i) r->stateValues[i].excessNoiseStd = c.excess[i];
    ASSERT_EQ(PrepareHmmSegments(r, 1), 0);
    HmmEstimator* est = r->estimator;
    const HmmStatus prepared = PrepareEmIteration(est);
    // A singular status is accepted as well, because only the classes and groups are compared
    // below, not the outcome of an estimate.
    ASSERT_TRUE(prepared == kHmmOk || prepared == kHmmSingular) << prepared;
    const HmmWorkspace* ws = est->workspace;
    const ReferenceGroups ref = BuildReferenceGroups(ws);
    // Has to hold before the loops below, which index the reference arrays by the engine's group
    // numbers.
    ASSERT_EQ(ws->groupCount, static_cast<std::int32_t>(ref.first.size()));
    for (std::int32_t k = 0; k < ws->metaStateCount; ++k) ASSERT_EQ(ws->group[k], ref.group[k]) << k;
    for (std::int32_t g = 0; g < ws->groupCount; ++g) {
      ASSERT_EQ(ws->groupFirst[g], ref.first[g]) << g;
      ASSERT_EQ(ws->groupNext[g], ref.next[g]) << g;
    }
    for (std::int32_t e = 0; e < ws->meanClassCount; ++e) ASSERT_EQ(ws->meanClassGroup[e], ref.meanClassGroup[e]);
    // States 1 and 2 then share a mean but differ in noise. Without more groups than mean classes,
    // each chain would hold a single group and the links between groups would go untested.
    if (c.levels[1] == c.levels[2] && c.excess[1] != c.excess[2]) {
      EXPECT_GT(ws->groupCount, ws->meanClassCount) << "the case should put several groups in a mean class";
    }
  }
}

}  // namespace
