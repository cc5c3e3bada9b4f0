// Queries on an open Pulse file set: selection and its preconditions,
// samples of every format and byte order, traces and scales, stimulus
// segments with their per-sweep increments, holding levels and times.

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "readers/pulse/pulse_reader.h"
#include "tests/readers/pulse/pulse_fixture.h"
#include "tests/readers/pulse/pulse_snapshot.h"

namespace pulsefx {
namespace {

namespace fs = std::filesystem;

// Checks what the Pulse reader answers about an open file set: selection, samples, traces and
// scales, stimulus segments and times. A test describes a set in memory and changes the fields it
// cares about; OpenFixture then builds the files, writes them to the test's temporary folder and
// opens them by name. Selection goes down from group to series to sweep, with numbers from 1,
// before the deeper queries run. Expected values come from the same fixture or from rows of a
// table. OpenFixture returns null when the set does not open, so check the pointer before use.
SetPtr OpenFixture(const TempFolder& folder, Set* fixture, Files* written = nullptr) {
  Files files = Build(fixture);
  WriteSet(folder.path() / "cell", files);
  if (written) *written = files;
  PulseStatus status = -1;
  SetPtr set = OpenNamed(Wide(folder.path() / "cell.pul"), &status);
  // Not an ASSERT: the fatal googletest macros return without a value, which a function returning
  // SetPtr cannot do.
  EXPECT_EQ(status, kPulseOk) << StatusText(set.get(), status);
  return status == kPulseOk ? std::move(set) : nullptr;
}

// Selects from the top down, because choosing a group drops the series and choosing a series drops
// the sweep. Sweep 0 stops at the series level. A failed ASSERT leaves only this helper; the
// calling test goes on with whatever selection stands.
void Select(PulseFileSet* set, int group, int series, int sweep) {
  ASSERT_EQ(SelectPulseGroup(set, group), kPulseOk);
  ASSERT_EQ(SelectPulseSeries(set, series), kPulseOk);
  if (sweep > 0) {
    ASSERT_EQ(SelectPulseSweep(set, sweep), kPulseOk);
  }
}

// Checks the status and returns the whole buffer. For a count from 1 to 4096 the buffer has
// exactly that length, which lets ExpectSamples compare sizes; after a refusal the caller can look
// for the -99.0 fill to see that nothing was written.
std::vector<double> Read(PulseFileSet* set, int channel, int first, int count,
                         PulseStatus expected = kPulseOk) {
  // Room for what a successful read writes; a refused huge count gets a
  // small buffer, which the sanitizer guards should the read go ahead.
  std::vector<double> v(std::size_t(count > 0 && count <= 4096 ? count : 16), -99.0);
  EXPECT_EQ(ReadPulseSamples(set, channel, first, count, v.data()), expected);
  return v;
}

// Turns stored values into expected ones: skips the first from values, then scales at most count
// of the rest. With 24 values, from 5 and count 7 give samples 5 to 11. A range that runs over the
// end comes back shorter.
std::vector<double> Scaled(const std::vector<double>& raw, double scale, std::size_t from = 0,
                           std::size_t count = SIZE_MAX) {
  std::vector<double> v;
  for (std::size_t i = from; i < raw.size() && v.size() < count; ++i) v.push_back(raw[i] * scale);
  return v;
}

void ExpectSamples(const std::vector<double>& got, const std::vector<double>& want) {
  // Must be fatal: the loop indexes want by the length of got.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    // Allows four units in the last place, so the reader need not round its products exactly as
    // Scaled does.
    EXPECT_DOUBLE_EQ(got[i], want[i]) << "sample " << i;
  }
}

// ---------------------------------------------------------------- byte orders and formats

TEST(PulseSampleFormats, EveryTreeOrderFormatAndSampleOrderGivesTheSameValues) {
  // Two tree orders, four formats and two sample orders make 16 sets, each in its own folder. The
  // byte order of the trees varies independently of that of the samples, so a reader that took one
  // for the other is caught by the mixed combinations.
  constexpr int kPoints = 24;
  const Order orders[] = {Order::Little, Order::Big};
  for (Order tree : orders) {
    for (int format = 0; format < 4; ++format) {
      for (bool littleSamples : {true, false}) {
        SCOPED_TRACE(std::string(tree == Order::Little ? "eerT" : "Tree") + " format " +
                     std::to_string(format) + (littleSamples ? " little" : " big") + "-endian samples");
        TempFolder folder;
        Set fixture = SimpleSet(1, 1);
        fixture.pulOrder = tree;
        fixture.pgfOrder = tree;
        Sweep& sweep = fixture.groups[0].series[0].sweeps[0];
        sweep.format = format;
        sweep.littleSamples = littleSamples;
        sweep.leak = true;
        sweep.second = true;
        sweep.scale1 = 3.125e-14;
        sweep.scale2 = 2.5e-3;
        sweep.traces = {RampValues(kPoints, format, 1), RampValues(kPoints, format, 2),
                        RampValues(kPoints, format, 3)};
        SetPtr set = OpenFixture(folder, &fixture);
        ASSERT_TRUE(set);
        Select(set.get(), 1, 1, 1);
        std::uint32_t count = 0;
        ASSERT_EQ(GetPulseSweepSampleCount(set.get(), &count), kPulseOk);
        ASSERT_EQ(count, std::uint32_t(kPoints));
        ExpectSamples(Read(set.get(), 0, 0, kPoints), Scaled(sweep.traces[0], 3.125e-14));
        // The second channel lies behind the leak trace and has its own scale.
        ExpectSamples(Read(set.get(), 1, 0, kPoints), Scaled(sweep.traces[2], 2.5e-3));
        // A read from the middle has to skip five samples in the width of the current format, on
        // top of the traces that lie before this one.
        ExpectSamples(Read(set.get(), 1, 5, 7), Scaled(sweep.traces[2], 2.5e-3, 5, 7));
      }
    }
  }
}

TEST(PulseSampleFormats, FormatByteCountsOnlyWithItsKindBit) {
  // Without kind bit 0x08 the format byte is stale: the samples are 16-bit.
  TempFolder folder;
  Set fixture = SimpleSet(1, 6);
  Sweep& sweep = fixture.groups[0].series[0].sweeps[0];
  sweep.kind = kKindLittleSamples;
  Files files;
  // Opened once only to get the bytes from Build and, in files.sweepAt, the offset of the sweep
  // record. The set is closed again before its files are overwritten.
  SetPtr unused = OpenFixture(folder, &fixture, &files);
  unused.reset();
  // Patched in the bytes rather than set in sweep.format, so that the sample data stays as Build
  // laid it out and only the format byte disagrees with it.
  files.pul[files.sweepAt[0] + pul::kSweepFormat] = 3;
  WriteSet(folder.path() / "cell", files);
  PulseStatus status = -1;
  SetPtr set = OpenNamed(Wide(folder.path() / "cell"), &status);
  ASSERT_EQ(status, kPulseOk);
  Select(set.get(), 1, 1, 1);
  ExpectSamples(Read(set.get(), 0, 0, 6), Scaled(sweep.traces[0], 1e-12));
}

// ---------------------------------------------------------------- traces, scales and ranges

struct TraceCase {
  const char* label;
  bool leak;
  bool second;
  int channel;
  int first;
  int count;
  PulseStatus status;
  int trace;     // stored trace expected on success
  double scale;  // its scale
};
// googletest finds this overload by argument-dependent lookup and prints the label in failure
// messages in place of the raw bytes of the struct.
void PrintTo(const TraceCase& c, std::ostream* os) { *os << c.label; }

class PulseTraces : public ::testing::TestWithParam<TraceCase> {};

// Builds a sweep with one to three traces and makes a single read. A leak trace shifts the place
// of the second channel but does not add to the channel count, which is 1 or 2 depending on the
// second trace alone.
TEST_P(PulseTraces, ChannelPicksItsTraceAndScale) {
  const TraceCase& c = GetParam();
  constexpr int kPoints = 10;
  TempFolder folder;
  Set fixture = SimpleSet(1, 1);
  Sweep& sweep = fixture.groups[0].series[0].sweeps[0];
  sweep.leak = c.leak;
  sweep.second = c.second;
  // Two different powers of two: a mixed-up scale shows, and the products carry no rounding.
  sweep.scale1 = 0.5;
  sweep.scale2 = 4.0;
  int traces = 1 + (c.leak ? 1 : 0) + (c.second ? 1 : 0);
  sweep.traces.clear();
  for (int t = 0; t < traces; ++t) sweep.traces.push_back(RampValues(kPoints, 0, 10 + t));
  SetPtr set = OpenFixture(folder, &fixture);
  ASSERT_TRUE(set);
  Select(set.get(), 1, 1, 1);
  std::uint32_t channels = 0;
  ASSERT_EQ(GetPulseChannelCount(set.get(), &channels), kPulseOk);
  EXPECT_EQ(channels, c.second ? 2u : 1u);
  std::vector<double> got = Read(set.get(), c.channel, c.first, c.count, c.status);
  if (c.status == kPulseOk) {
    ExpectSamples(got, Scaled(sweep.traces[std::size_t(c.trace)], c.scale, std::size_t(c.first),
                              std::size_t(c.count)));
  } else {
    EXPECT_EQ(got[0], -99.0) << "nothing is written on failure";
  }
}

// Channel 1 of a sweep without a second trace counts as deleted, while 2 and -1 are no channel
// numbers at all. With 10 points, first 7 and count 3 just fit and count 4 does not. In the last
// row 0x7ffffff0 + 0x7ffffff0 would wrap to -32 in 32 bits, so a plain test of first + count
// against the length would let it through.
INSTANTIATE_TEST_SUITE_P(
    Rows, PulseTraces,
    ::testing::Values(
        TraceCase{"one trace, channel 0", false, false, 0, 0, 10, kPulseOk, 0, 0.5},
        TraceCase{"one trace, channel 1", false, false, 1, 0, 10, kPulseChannelDeleted, 0, 0},
        TraceCase{"leak only, channel 0", true, false, 0, 0, 10, kPulseOk, 0, 0.5},
        TraceCase{"leak only, channel 1", true, false, 1, 0, 10, kPulseChannelDeleted, 0, 0},
        TraceCase{"second, channel 1", false, true, 1, 0, 10, kPulseOk, 1, 4.0},
        TraceCase{"leak and second, channel 0", true, true, 0, 0, 10, kPulseOk, 0, 0.5},
        TraceCase{"leak and second, channel 1", true, true, 1, 0, 10, kPulseOk, 2, 4.0},
        TraceCase{"channel 2", true, true, 2, 0, 10, kPulseInvalidChannel, 0, 0},
        TraceCase{"channel -1", false, true, -1, 0, 10, kPulseInvalidChannel, 0, 0},
        TraceCase{"tail up to the last sample", false, true, 1, 7, 3, kPulseOk, 1, 4.0},
        TraceCase{"one past the last sample", false, true, 1, 7, 4, kPulseInvalidSection, 0, 0},
        TraceCase{"first at the end", false, false, 0, 10, 1, kPulseInvalidSection, 0, 0},
        TraceCase{"negative first", false, false, 0, -1, 2, kPulseInvalidSection, 0, 0},
        TraceCase{"no samples", false, false, 0, 0, 0, kPulseInvalidSection, 0, 0},
        TraceCase{"negative count", false, false, 0, 2, -3, kPulseInvalidSection, 0, 0},
        TraceCase{"first + count overflows", false, false, 0, 0x7ffffff0, 0x7ffffff0,
                  kPulseInvalidSection, 0, 0}),
    LabelName());

TEST(PulseTraces, TotalCountReplacesThePerTraceCount) {
  TempFolder folder;
  Set fixture = SimpleSet(1, 12);
  Sweep& sweep = fixture.groups[0].series[0].sweeps[0];
  // The two counts disagree on purpose. The 12 samples that SimpleSet made are there, and a reader
  // going by points would report 4 and refuse the read of samples 8 to 11.
  sweep.points = 4;
  sweep.total = 12;
  SetPtr set = OpenFixture(folder, &fixture);
  ASSERT_TRUE(set);
  Select(set.get(), 1, 1, 1);
  std::uint32_t count = 0;
  ASSERT_EQ(GetPulseSweepSampleCount(set.get(), &count), kPulseOk);
  EXPECT_EQ(count, 12u);
  ExpectSamples(Read(set.get(), 0, 8, 4), Scaled(sweep.traces[0], 1e-12, 8, 4));
}

TEST(PulseTraces, DataFileShrunkAfterOpeningIsCorruptedNotStale) {
  TempFolder folder;
  Set fixture = SimpleSet(2, 8);
  Files files;
  SetPtr set = OpenFixture(folder, &fixture, &files);
  ASSERT_TRUE(set);
  // Cuts two bytes, one 16-bit sample, off the end, where the last sweep keeps its data. Sweep 2
  // can still be selected and its first 7 samples read; only a read that reaches the eighth is
  // refused, so the check goes by the section asked for.
  fs::resize_file(folder.path() / "cell.dat", files.dat.size() - 2);
  Select(set.get(), 1, 1, 2);
  Read(set.get(), 0, 0, 8, kPulseCorrupted);
  ExpectSamples(Read(set.get(), 0, 0, 7), Scaled(fixture.groups[0].series[0].sweeps[1].traces[0], 1e-12, 0, 7));
}

// A trace whose scale is no finite number is refused; the other trace of the
// same sweep still reads.
TEST(PulseTraces, AScaleThatIsNoFiniteNumberIsCorrupted) {
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(bad);
    TempFolder folder;
    Set fixture = SimpleSet(1, 6);
    Sweep& sweep = fixture.groups[0].series[0].sweeps[0];
    sweep.second = true;
    sweep.scale1 = 0.5;
    sweep.scale2 = bad;
    sweep.traces = {RampValues(6, 0, 10), RampValues(6, 0, 11)};
    // The bad scale does not stop the set from opening; the refusal comes from the read of channel
    // 1.
    SetPtr set = OpenFixture(folder, &fixture);
    ASSERT_TRUE(set);
    Select(set.get(), 1, 1, 1);
    EXPECT_EQ(Read(set.get(), 1, 0, 6, kPulseCorrupted)[0], -99.0);
    ExpectSamples(Read(set.get(), 0, 0, 6), Scaled(sweep.traces[0], 0.5));
  }
}

// ---------------------------------------------------------------- selection

Set TwoGroupSet() {
  // Group 1 gets series of 4, 4, 4 and 0 sweeps, and group 2 is a copy cut down to two series. The
  // groups differ in size so that a series number valid in one can be out of range in the other.
  Set set = SimpleSet(4, 3);
  Series empty;
  empty.time = 1020.0;
  // The standard requires push_back to work with an element of its own vector, even when the
  // vector has to reallocate.
  set.groups[0].series.push_back(set.groups[0].series[0]);
  set.groups[0].series.push_back(set.groups[0].series[0]);
  set.groups[0].series.push_back(empty);  // series 4 has no sweeps
  set.groups.push_back(set.groups[0]);
  set.groups[1].series.resize(2);
  return set;
}

TEST(PulseSelection, CountsFollowTheTree) {
  TempFolder folder;
  Set fixture = TwoGroupSet();
  SetPtr set = OpenFixture(folder, &fixture);
  ASSERT_TRUE(set);
  std::uint32_t n = 0;
  ASSERT_EQ(GetPulseGroupCount(set.get(), &n), kPulseOk);
  EXPECT_EQ(n, 2u);
  ASSERT_EQ(SelectPulseGroup(set.get(), 1), kPulseOk);
  ASSERT_EQ(GetPulseSeriesCount(set.get(), &n), kPulseOk);
  EXPECT_EQ(n, 4u);
  // A series without sweeps can be selected and reports a count of 0, not an error.
  ASSERT_EQ(SelectPulseSeries(set.get(), 4), kPulseOk);
  ASSERT_EQ(GetPulseSweepCount(set.get(), &n), kPulseOk);
  EXPECT_EQ(n, 0u);
  ASSERT_EQ(SelectPulseGroup(set.get(), 2), kPulseOk);
  ASSERT_EQ(GetPulseSeriesCount(set.get(), &n), kPulseOk);
  EXPECT_EQ(n, 2u);
}

TEST(PulseSelection, OutOfRangeNumbersAreRefused) {
  TempFolder folder;
  Set fixture = TwoGroupSet();
  SetPtr set = OpenFixture(folder, &fixture);
  ASSERT_TRUE(set);
  for (int g : {0, -1, 3}) EXPECT_EQ(SelectPulseGroup(set.get(), g), kPulseInvalidGroup) << g;
  ASSERT_EQ(SelectPulseGroup(set.get(), 2), kPulseOk);
  // Series 3 exists in group 1 but not in group 2, so the limit has to come from the selected
  // group.
  for (int s : {0, 3}) EXPECT_EQ(SelectPulseSeries(set.get(), s), kPulseInvalidSeries) << s;
  ASSERT_EQ(SelectPulseSeries(set.get(), 2), kPulseOk);
  for (int w : {0, 5}) EXPECT_EQ(SelectPulseSweep(set.get(), w), kPulseInvalidSweep) << w;
  // The last sweep is accepted right after two refusals, which shows that a refused number leaves
  // the series selection in place.
  EXPECT_EQ(SelectPulseSweep(set.get(), 4), kPulseOk);
}

// Choosing a group drops series and sweep, and choosing a series drops the sweep. When two levels
// are missing the upper one is named: after the new group, the channel count reports the missing
// series, not the missing sweep.
TEST(PulseSelection, SelectingAboveClearsBelow) {
  TempFolder folder;
  Set fixture = TwoGroupSet();
  SetPtr set = OpenFixture(folder, &fixture);
  ASSERT_TRUE(set);
  std::uint32_t n = 0;
  Select(set.get(), 1, 3, 4);
  ASSERT_EQ(SelectPulseGroup(set.get(), 2), kPulseOk);
  EXPECT_EQ(GetPulseSweepCount(set.get(), &n), kPulseNoSeriesSelected);
  EXPECT_EQ(GetPulseChannelCount(set.get(), &n), kPulseNoSeriesSelected);
  ASSERT_EQ(SelectPulseSeries(set.get(), 1), kPulseOk);
  ASSERT_EQ(SelectPulseSweep(set.get(), 2), kPulseOk);
  ASSERT_EQ(SelectPulseSeries(set.get(), 2), kPulseOk);
  EXPECT_EQ(GetPulseChannelCount(set.get(), &n), kPulseNoSweepSelected);
}

// Each query with the selection it still lacks.
struct NeedCase {
  const char* label;
  std::function<PulseStatus(PulseFileSet*)> query;
  int needs;  // 1 group, 2 series, 3 sweep
};

TEST(PulseSelection, MissingSelectionIsReportedInOrder) {
  std::uint32_t u = 0;
  double d = 0.0, e = 0.0;
  std::int32_t a = 0, b = 0;
  double buffer[2];
  // The lambdas write into the variables above through reference captures. Those results are not
  // compared; only the returned status counts.
  const NeedCase cases[] = {
      {"series count", [&](PulseFileSet* s) { return GetPulseSeriesCount(s, &u); }, 1},
      {"select series", [&](PulseFileSet* s) { return SelectPulseSeries(s, 1); }, 1},
      {"series start", [&](PulseFileSet* s) { return GetPulseSeriesStartTime(s, &d); }, 2},
      {"sweep count", [&](PulseFileSet* s) { return GetPulseSweepCount(s, &u); }, 2},
      {"select sweep", [&](PulseFileSet* s) { return SelectPulseSweep(s, 1); }, 2},
      {"bandwidth", [&](PulseFileSet* s) { return GetPulseSeriesBandwidth(s, &d); }, 2},
      {"holding", [&](PulseFileSet* s) { return GetPulseSeriesHoldingLevel(s, &d); }, 2},
      {"interval", [&](PulseFileSet* s) { return GetPulseSampleInterval(s, &d); }, 2},
      {"indexes", [&](PulseFileSet* s) { return GetPulseStimulusSegmentIndexes(s, &a, &b); }, 2},
      {"segment count", [&](PulseFileSet* s) { return GetPulseStimulusSegmentCount(s, &u); }, 2},
      {"data start", [&](PulseFileSet* s) { return GetPulseDataStartTime(s, &d); }, 2},
      {"channels", [&](PulseFileSet* s) { return GetPulseChannelCount(s, &u); }, 3},
      {"segment", [&](PulseFileSet* s) { return GetPulseStimulusSegment(s, 1, &a, &d, &b); }, 3},
      {"sample count", [&](PulseFileSet* s) { return GetPulseSweepSampleCount(s, &u); }, 3},
      {"times", [&](PulseFileSet* s) { return GetPulseSweepTimes(s, &d, &e); }, 3},
      {"samples", [&](PulseFileSet* s) { return ReadPulseSamples(s, 0, 0, 1, buffer); }, 3},
  };
  TempFolder folder;
  Set fixture = SimpleSet();
  SetPtr set = OpenFixture(folder, &fixture);
  ASSERT_TRUE(set);
  // Indexed by the level that is missing, so entry 0 is never picked. With only a group selected,
  // a query that needs a sweep gets missing[2], the missing series.
  const PulseStatus missing[] = {kPulseOk, kPulseNoGroupSelected, kPulseNoSeriesSelected,
                                 kPulseNoSweepSelected};
  // Walk the selection down one level at a time; every query that needs a
  // deeper level names the first level missing.
  for (int have = 0; have <= 3; ++have) {
    if (have == 1) {
      ASSERT_EQ(SelectPulseGroup(set.get(), 1), kPulseOk);
    }
    if (have == 2) {
      ASSERT_EQ(SelectPulseSeries(set.get(), 1), kPulseOk);
    }
    if (have == 3) {
      ASSERT_EQ(SelectPulseSweep(set.get(), 1), kPulseOk);
    }
    for (const NeedCase& c : cases) {
      PulseStatus expected = c.needs > have ? missing[have + 1] : kPulseOk;
      EXPECT_EQ(c.query(set.get()), expected) << c.label << " with level " << have << " selected";
      // A selection query may have moved the selection; put it back.
      if (have >= 1) {
        ASSERT_EQ(SelectPulseGroup(set.get(), 1), kPulseOk);
      }
      // Restored from the top down, as each selection clears what lies below it. At level 1 the
      // "select series" query succeeds and leaves a series selected; selecting group 1 again
      // clears it, so that the next query still finds none.
      if (have >= 2) {
        ASSERT_EQ(SelectPulseSeries(set.get(), 1), kPulseOk);
      }
      if (have >= 3) {
        ASSERT_EQ(SelectPulseSweep(set.get(), 1), kPulseOk);
      }
    }
  }
}

// A series takes its stimulus from its first sweep, so without sweeps the queries on interval,
// segments and data start have nothing to go by and report corruption. The bandwidth needs no
// stimulus and still succeeds.
TEST(PulseSelection, SeriesWithoutSweepsHasNoStimulus) {
  TempFolder folder;
  Set fixture = TwoGroupSet();
  SetPtr set = OpenFixture(folder, &fixture);
  ASSERT_TRUE(set);
  Select(set.get(), 1, 4, 0);
  double d = 0.0;
  std::int32_t a = 0, b = 0;
  std::uint32_t u = 0;
  EXPECT_EQ(GetPulseSampleInterval(set.get(), &d), kPulseCorrupted);
  EXPECT_EQ(GetPulseStimulusSegmentIndexes(set.get(), &a, &b), kPulseCorrupted);
  EXPECT_EQ(GetPulseStimulusSegmentCount(set.get(), &u), kPulseCorrupted);
  EXPECT_EQ(GetPulseDataStartTime(set.get(), &d), kPulseCorrupted);
  EXPECT_EQ(GetPulseSeriesBandwidth(set.get(), &d), kPulseOk);
}

// ---------------------------------------------------------------- holding level

TEST(PulseHolding, ModeDecidesSignAndReference) {
  struct Row {
    std::int8_t mode;
    double level;
  };
  // With holding 0.06 and reference 0.01, mode 0 negates the holding, and mode 1 negates it and
  // adds the reference: -0.06 + 0.01 = -0.05. The other modes, including the negative one, return
  // the stored value and ignore the reference.
  const Row rows[] = {{0, -0.06}, {1, -0.05}, {2, 0.06}, {7, 0.06}, {-1, 0.06}};
  for (const Row& row : rows) {
    TempFolder folder;
    Set fixture = SimpleSet();
    fixture.groups[0].series[0].holdingMode = row.mode;
    fixture.groups[0].series[0].holding = 0.06;
    fixture.groups[0].series[0].reference = 0.01;
    SetPtr set = OpenFixture(folder, &fixture);
    ASSERT_TRUE(set);
    Select(set.get(), 1, 1, 0);
    double level = 0.0;
    ASSERT_EQ(GetPulseSeriesHoldingLevel(set.get(), &level), kPulseOk);
    EXPECT_NEAR(level, row.level, 1e-15) << "mode " << int(row.mode);
  }
}

// ---------------------------------------------------------------- stimulus segments

struct Played {
  std::int32_t segmentClass;
  double voltage;
  // In samples, not seconds: 0.01 s at an interval of 0.1 ms is 100.
  std::int32_t duration;
};

// Segment j as played for each sweep 1 .. sweeps of a one-series set whose
// sweeps carry the numbers 1 .. sweeps.
std::vector<Played> PlaySegment(Stimulus stimulus, int sweeps, int j, Series series = Series()) {
  TempFolder folder;
  Set fixture = SimpleSet(sweeps, 2);
  // The caller's series supplies fields such as the holding level, but its sweeps are replaced.
  // They have to be copied out of the fixture before the next line overwrites that series.
  series.sweeps = fixture.groups[0].series[0].sweeps;
  fixture.groups[0].series[0] = series;
  // The decreasing modes count back from this number, so it has to match the sweeps in the set.
  stimulus.sweeps = sweeps;
  fixture.stimuli = {stimulus};
  SetPtr set = OpenFixture(folder, &fixture);
  std::vector<Played> out;
  // OpenFixture has already reported the failure. The empty vector has no element 0, so compare
  // its size before indexing.
  if (!set) return out;
  for (int w = 1; w <= sweeps; ++w) {
    Select(set.get(), 1, 1, w);
    Played p{};
    EXPECT_EQ(GetPulseStimulusSegment(set.get(), j, &p.segmentClass, &p.voltage, &p.duration),
              kPulseOk)
        << "sweep " << w;
    out.push_back(p);
  }
  return out;
}

struct ModeCase {
  const char* label;
  std::int8_t mode;
  int sweeps;
  std::vector<int> steps;  // increments taken by sweeps 1 .. sweeps
};
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.label; }

class PulseIncrementModes : public ::testing::TestWithParam<ModeCase> {};

// Base and increment are 0.01 and 0.002 V, and 100 and 10 samples. Sweep 2 of the interleaved row
// takes two steps: 0.01 + 2 * 0.002 = 0.014 V and 100 + 2 * 10 = 120 samples.
TEST_P(PulseIncrementModes, SweepOrderDecidesTheSteps) {
  const ModeCase& c = GetParam();
  Stimulus stimulus;
  stimulus.incrementMode = c.mode;
  Segment segment;
  segment.voltage = 0.01;
  segment.voltageIncrement = 0.002;
  segment.duration = 0.01;
  segment.durationIncrement = 0.001;
  stimulus.segments = {segment};
  std::vector<Played> played = PlaySegment(stimulus, c.sweeps, 1);
  ASSERT_EQ(played.size(), c.steps.size());
  for (std::size_t i = 0; i < played.size(); ++i) {
    EXPECT_NEAR(played[i].voltage, 0.01 + c.steps[i] * 0.002, 1e-12) << "sweep " << i + 1;
    EXPECT_EQ(played[i].duration, 100 + 10 * c.steps[i]) << "sweep " << i + 1;
  }
}

// Interleaved swaps the sweeps in pairs after the first; with an even count the last has no
// partner and keeps its place. Interleaved decreasing is the mirror image, sweeps - 1 minus the
// interleaved step: 4 - 0, 4 - 2, 4 - 1, 4 - 4, 4 - 3. Alternating takes the lowest and the
// highest remaining step in turn. A mode outside the known ones behaves like mode 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, PulseIncrementModes,
    ::testing::Values(ModeCase{"increasing", 0, 5, {0, 1, 2, 3, 4}},
                      ModeCase{"decreasing", 1, 5, {4, 3, 2, 1, 0}},
                      ModeCase{"interleaved", 2, 5, {0, 2, 1, 4, 3}},
                      ModeCase{"interleaved even count", 2, 4, {0, 2, 1, 3}},
                      ModeCase{"interleaved decreasing", 3, 5, {4, 2, 3, 0, 1}},
                      ModeCase{"alternating", 4, 5, {0, 4, 1, 3, 2}},
                      ModeCase{"alternating even count", 4, 4, {0, 3, 1, 2}},
                      ModeCase{"unknown mode increases", 9, 3, {0, 1, 2}}),
    LabelName());

// Without logIncrement a factor multiplies the value itself once per step. Sweep 4 has taken three
// steps, so 100 samples become 100 * 2 * 2 * 2 = 800, and the factor -1 flips the voltage back to
// negative.
TEST(PulseIncrements, FactorsMultiplyEachStep) {
  Stimulus stimulus;
  Segment segment;
  segment.voltage = 0.02;
  segment.voltageFactor = -1.0;  // alternating sign
  segment.duration = 0.01;
  segment.durationFactor = 2.0;
  stimulus.segments = {segment};
  std::vector<Played> played = PlaySegment(stimulus, 4, 1);
  ASSERT_EQ(played.size(), 4u);
  const double voltages[] = {0.02, -0.02, 0.02, -0.02};
  const int durations[] = {100, 200, 400, 800};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(played[i].voltage, voltages[i], 1e-15) << "sweep " << i + 1;
    EXPECT_EQ(played[i].duration, durations[i]) << "sweep " << i + 1;
  }
}

struct LogCase {
  const char* label;
  double factor;
  std::vector<double> voltages;  // sweeps 1 .. 4, base 0.01, increment 0.001
};
void PrintTo(const LogCase& c, std::ostream* os) { *os << c.label; }

class PulseLogIncrement : public ::testing::TestWithParam<LogCase> {};

// After k steps, k at least 1, the value is base + increment * factor^(k - 1); sweep 1 has the
// bare base. With factor 3, sweep 4 gives 0.01 + 0.001 * 9 = 0.019. Factor 1 is an exception and
// adds the increment k times, 0.013 for sweep 4. With factor 0 the first step still adds the
// increment, as 0^0 counts as 1, and later steps add nothing.
TEST_P(PulseLogIncrement, IncrementGrowsByPowersOfTheFactor) {
  const LogCase& c = GetParam();
  Stimulus stimulus;
  stimulus.logIncrement = 1;
  Segment segment;
  segment.voltage = 0.01;
  segment.voltageIncrement = 0.001;
  segment.voltageFactor = c.factor;
  // The same base, increment and factor as the voltage, so one column of expected numbers serves
  // both: 0.014 stands for 0.014 V and for 0.014 s, which is 140 samples.
  segment.duration = 0.01;
  segment.durationIncrement = 0.001;
  segment.durationFactor = c.factor;
  stimulus.segments = {segment};
  std::vector<Played> played = PlaySegment(stimulus, 4, 1);
  ASSERT_EQ(played.size(), c.voltages.size());
  for (std::size_t i = 0; i < played.size(); ++i) {
    // A power worked out through a logarithm would break down for the factors 0 and -2.
    EXPECT_TRUE(std::isfinite(played[i].voltage));
    EXPECT_NEAR(played[i].voltage, c.voltages[i], 1e-12) << "sweep " << i + 1;
    // The duration follows the same rule in seconds, at 0.1 ms per sample.
    EXPECT_EQ(played[i].duration, std::int32_t(std::trunc(c.voltages[i] * 1e4 + 0.5)))
        << "sweep " << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PulseLogIncrement,
    ::testing::Values(LogCase{"factor one adds", 1.0, {0.01, 0.011, 0.012, 0.013}},
                      LogCase{"factor two doubles", 2.0, {0.01, 0.011, 0.012, 0.014}},
                      LogCase{"factor three", 3.0, {0.01, 0.011, 0.013, 0.019}},
                      LogCase{"negative factor alternates", -2.0, {0.01, 0.011, 0.008, 0.014}},
                      LogCase{"zero factor", 0.0, {0.01, 0.011, 0.01, 0.01}}),
    LabelName());

TEST(PulseDurations, SecondsRoundHalfUpToSamples) {
  struct Row {
    double seconds;
    std::int32_t samples;
  };
  // At 0.1 ms per sample, 0.00995 s is 99.5 samples and rounds up to 100, while 0.00994 s is 99.4
  // and becomes 99. Half a sample already counts as one; 0.4 of a sample gives 0.
  const Row rows[] = {{0.01, 100},     {0.00995, 100}, {0.00994, 99}, {0.00005, 1},
                      {0.00004, 0},    {0.0, 0},       {1.0, 10000},  {0.0000501, 1}};
  Stimulus stimulus;
  for (const Row& row : rows) {
    Segment segment;
    segment.duration = row.seconds;
    stimulus.segments.push_back(segment);
  }
  for (std::size_t j = 0; j < std::size(rows); ++j) {
    // The rows are segments of a single stimulus, and segment numbers start at 1, hence j + 1.
    std::vector<Played> played = PlaySegment(stimulus, 1, int(j) + 1);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].duration, rows[j].samples) << rows[j].seconds << " s";
  }
}

struct VoltageCase {
  const char* label;
  std::int8_t relation;
  std::int16_t flags;
  std::int8_t holdingFlag;
  std::int8_t noVoltageStep;
  std::int8_t holdingMode;
  double voltage;  // for sweep 3
};
void PrintTo(const VoltageCase& c, std::ostream* os) { *os << c.label; }

class PulseSegmentVoltage : public ::testing::TestWithParam<VoltageCase> {};

TEST_P(PulseSegmentVoltage, RelationToHoldingDecidesTheStart) {
  // Holding 0.06 (reference 0.01), a step of 0.005 per sweep, a segment of
  // 0.02 with 0.001 per increment; sweep 3 has taken two increments.
  const VoltageCase& c = GetParam();
  Stimulus stimulus;
  stimulus.holdingRelation = c.relation;
  stimulus.flags = c.flags;
  stimulus.voltageStep = 0.005f;
  stimulus.noVoltageStep = c.noVoltageStep;
  Segment segment;
  segment.voltage = 0.02;
  segment.voltageIncrement = 0.001;
  segment.holding = c.holdingFlag;
  stimulus.segments = {segment};
  Series series;
  series.holding = 0.06;
  series.reference = 0.01;
  series.holdingMode = c.holdingMode;
  std::vector<Played> played = PlaySegment(stimulus, 3, 1, series);
  ASSERT_EQ(played.size(), 3u);
  // The tolerance is wider than elsewhere because voltageStep is set from a float: 0.005f is off
  // by about 1e-10, and sweep 3 has taken the step twice.
  EXPECT_NEAR(played[2].voltage, c.voltage, 1e-9);
}

// Relation 1 adds up holding, voltage steps, segment voltage and increments: 0.06 + 2 * 0.005 +
// 0.02 + 2 * 0.001 = 0.092. A holding segment drops its own voltage and increment, leaving 0.07.
// Relation 0 differs by segment: an ordinary one is absolute, a holding one still follows the
// holding level. Relation 2 and flag 0x8000 give the absolute 0.022 even for a holding segment.
INSTANTIATE_TEST_SUITE_P(
    Rows, PulseSegmentVoltage,
    ::testing::Values(
        VoltageCase{"absolute", 2, 0, 0, 0, 2, 0.022},
        VoltageCase{"relation 0 is absolute", 0, 0, 0, 0, 2, 0.022},
        VoltageCase{"relative to holding", 1, 0, 0, 0, 2, 0.06 + 0.01 + 0.02 + 0.002},
        VoltageCase{"relative without voltage step", 1, 0, 0, 1, 2, 0.06 + 0.02 + 0.002},
        VoltageCase{"relative to negated holding", 1, 0, 0, 0, 0, -0.06 + 0.01 + 0.02 + 0.002},
        VoltageCase{"relative to reference", 1, 0, 0, 0, 1, -0.05 + 0.01 + 0.02 + 0.002},
        VoltageCase{"holding segment, relative", 1, 0, 1, 0, 2, 0.07},
        VoltageCase{"holding segment, absolute relation 0", 0, 0, 1, 0, 2, 0.07},
        VoltageCase{"holding segment under relation 2", 2, 0, 1, 0, 2, 0.022},
        VoltageCase{"flag 0x8000 overrides the relation", 1, std::int16_t(0x8000), 1, 0, 2,
                    0.022}),
    LabelName());

TEST(PulseRamps, RampDurationFollowsItsVoltageAndSpeed) {
  // With flag 0x8000 a ramp's duration field holds its speed in V/s.
  Stimulus stimulus;
  // 0x8000 is the sign bit of the 16-bit field, hence the cast.
  stimulus.flags = std::int16_t(0x8000);
  Segment hold;
  hold.voltage = -0.08;
  hold.duration = 0.002;
  Segment ramp;
  ramp.segmentClass = 1;
  ramp.voltage = 0.04;
  ramp.duration = 1.2;
  // The increment applies to the speed here: sweep 2 runs at 1.2 + 0.6 = 1.8 V/s and so gets a
  // shorter ramp.
  ramp.durationIncrement = 0.6;
  // Its voltage differs from the ramp's 0.04, so there is a distance to cover at speed 0, and the
  // quotient would be infinite.
  Segment stopped;
  stopped.segmentClass = 1;
  stopped.voltage = 0.0;
  stopped.duration = 0.0;
  Segment step;
  step.voltage = 0.0;
  step.duration = 0.003;
  // If it were applied, sweep 2 would last 60 samples and not 30.
  step.durationFactor = 2.0;  // not used under flag 0x8000
  // Falls from the step's 0.0 to -0.06. The distance counts without its sign; otherwise the
  // duration would come out negative.
  Segment down;
  down.segmentClass = 1;
  down.voltage = -0.06;
  down.duration = 0.3;
  stimulus.segments = {hold, ramp, stopped, step, down};
  struct Row {
    int sweep;
    int segment;
    std::int32_t samples;
  };
  const Row rows[] = {
      {1, 1, 20},    // 2 ms
      {1, 2, 1000},  // 0.12 V at 1.2 V/s = 0.1 s
      {2, 2, 667},   // 0.12 V at 1.8 V/s = 66.67 ms
      {1, 3, 0},     // a ramp of speed 0 takes no time
      {2, 4, 30},    // the factor is ignored: 3 ms
      {1, 5, 2000},  // falling ramp: 0.06 V at 0.3 V/s
  };
  for (const Row& row : rows) {
    std::vector<Played> played = PlaySegment(stimulus, 2, row.segment);
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[std::size_t(row.sweep - 1)].duration, row.samples)
        << "sweep " << row.sweep << " segment " << row.segment;
  }
  EXPECT_EQ(PlaySegment(stimulus, 1, 2)[0].segmentClass, 1);

  // A ramp as the first segment has nothing to start from.
  stimulus.segments = {ramp, hold};
  EXPECT_EQ(PlaySegment(stimulus, 1, 1)[0].duration, 0);

  // Without flag 0x8000 the same ramp's field is a duration.
  stimulus.flags = 0;
  stimulus.segments = {hold, ramp};
  // The 1.2 now means seconds, and 1.2 s at 0.1 ms is 12000 samples.
  EXPECT_EQ(PlaySegment(stimulus, 1, 2)[0].duration, 12000);
}

TEST(PulseSegments, SegmentNumbersAreChecked) {
  TempFolder folder;
  Set fixture = SimpleSet();
  SetPtr set = OpenFixture(folder, &fixture);
  ASSERT_TRUE(set);
  Select(set.get(), 1, 1, 1);
  std::int32_t cls = -5, duration = -5;
  double voltage = -5.0;
  std::uint32_t count = 0;
  ASSERT_EQ(GetPulseStimulusSegmentCount(set.get(), &count), kPulseOk);
  EXPECT_EQ(count, 2u);
  // The fixture has two segments, so 3 is the first number past the end; 0 is refused because
  // numbering starts at 1.
  for (int j : {0, -1, 3}) {
    EXPECT_EQ(GetPulseStimulusSegment(set.get(), j, &cls, &voltage, &duration),
              kPulseInvalidSegment);
  }
  // The preset -5 is still there, so the refused calls did not write the class.
  EXPECT_EQ(cls, -5);
  std::int32_t first = 0, second = 0;
  ASSERT_EQ(GetPulseStimulusSegmentIndexes(set.get(), &first, &second), kPulseOk);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

TEST(PulseSegments, StimulusOfASeriesIsThatOfItsFirstSweep) {
  TempFolder folder;
  Set fixture = SimpleSet(2, 2);
  fixture.groups[0].series[0].sweeps[1].stimulus = 2;
  // Copied before the increment is added to the first stimulus below, so that only the first one
  // has it and the duration check can tell the two apart.
  Stimulus other = fixture.stimuli[0];
  other.interval = 5e-5;
  other.segments[0].voltage = 0.5;
  fixture.stimuli.push_back(other);
  fixture.stimuli[0].segments[1].durationIncrement = 0.001;
  SetPtr set = OpenFixture(folder, &fixture);
  ASSERT_TRUE(set);
  // Sweep 2 refers to the second stimulus, yet the interval must be 1e-4 rather than 5e-5 and the
  // first voltage -0.08 rather than 0.5.
  Select(set.get(), 1, 1, 2);
  double interval = 0.0;
  ASSERT_EQ(GetPulseSampleInterval(set.get(), &interval), kPulseOk);
  EXPECT_EQ(interval, 1e-4);
  std::int32_t cls = 0, duration = 0;
  double voltage = 0.0;
  ASSERT_EQ(GetPulseStimulusSegment(set.get(), 1, &cls, &voltage, &duration), kPulseOk);
  EXPECT_EQ(voltage, -0.08);
  // ...but the increments are those of the selected sweep's number.
  ASSERT_EQ(GetPulseStimulusSegment(set.get(), 2, &cls, &voltage, &duration), kPulseOk);
  // Sweep 2 has taken one increment of 0.001 s, which makes up 10 of these 60 samples.
  EXPECT_EQ(duration, 60);
}

// ---------------------------------------------------------------- times

struct TimeCase {
  const char* label;
  std::int16_t flag;
  std::int16_t segment;
  int sweep;          // 1 or 2 (sweep 2 has one increment of 1 ms on segment 1)
  double dataStart;   // expected, relative to the series
  double dataStartTime;  // expected from GetPulseDataStartTime
};
void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.label; }

class PulseTimes : public ::testing::TestWithParam<TimeCase> {};

// With a positive flag the data start is the sweep start plus the durations of the segments before
// the chosen one plus dataStartTime, and GetPulseDataStartTime returns 0. Otherwise the data start
// equals the sweep start and GetPulseDataStartTime hands out the stored 0.002, so the offset
// appears in just one of the two results.
TEST_P(PulseTimes, DataStartAddsTheSegmentsBeforeIt) {
  const TimeCase& c = GetParam();
  TempFolder folder;
  Set fixture = SimpleSet(2, 2);
  fixture.groups[0].series[0].time = 1002.0;
  fixture.groups[0].series[0].sweeps[0].time = 1002.5;
  fixture.groups[0].series[0].sweeps[1].time = 1002.5;
  Stimulus& s = fixture.stimuli[0];
  s.dataStartFlag = c.flag;
  s.dataStartSegment = c.segment;
  s.dataStartTime = 0.002;
  Segment a, b, d;
  a.duration = 0.01;
  a.durationIncrement = 0.001;
  b.duration = 0.02;
  d.duration = 0.03;
  s.segments = {a, b, d};
  SetPtr set = OpenFixture(folder, &fixture);
  ASSERT_TRUE(set);
  Select(set.get(), 1, 1, c.sweep);
  double start = -1.0, dataStart = -1.0, dataStartTime = -1.0, seriesStart = -1.0;
  ASSERT_EQ(GetPulseSweepTimes(set.get(), &start, &dataStart), kPulseOk);
  EXPECT_DOUBLE_EQ(start, 0.5);
  EXPECT_NEAR(dataStart, c.dataStart, 1e-12);
  ASSERT_EQ(GetPulseDataStartTime(set.get(), &dataStartTime), kPulseOk);
  EXPECT_EQ(dataStartTime, c.dataStartTime);
  ASSERT_EQ(GetPulseSeriesStartTime(set.get(), &seriesStart), kPulseOk);
  // Stored as 1002.0 and reported as 2.0, so series times count from an origin of 1000 here, while
  // the sweep's 1002.5 counts from its series and gives 0.5.
  EXPECT_DOUBLE_EQ(seriesStart, 2.0);
}

// For the third segment, sweep 1 adds 0.01 + 0.02 = 0.03 and sweep 2, with one increment on the
// first segment, 0.011 + 0.02 = 0.031. Segment 0 has nothing before it, like segment 1. Number 30
// lies past the end and adds all three durations, 0.06, without an error.
INSTANTIATE_TEST_SUITE_P(
    Rows, PulseTimes,
    ::testing::Values(TimeCase{"no data start", 0, 3, 1, 0.5, 0.002},
                      TimeCase{"negative flag", -1, 3, 1, 0.5, 0.002},
                      TimeCase{"third segment", 1, 3, 1, 0.5 + 0.03 + 0.002, 0.0},
                      TimeCase{"third segment, sweep 2", 1, 3, 2, 0.5 + 0.031 + 0.002, 0.0},
                      TimeCase{"first segment", 1, 1, 1, 0.5 + 0.002, 0.0},
                      TimeCase{"segment 0", 1, 0, 1, 0.5 + 0.002, 0.0},
                      TimeCase{"beyond the segments", 1, 30, 1, 0.5 + 0.06 + 0.002, 0.0}),
    LabelName());

// The plain difference would be 1009 - 1010 = -1 s. It is cut off at 0, and the data start follows
// the corrected value.
TEST(PulseTimes, SweepBeforeItsSeriesStartsAtZero) {
  TempFolder folder;
  Set fixture = SimpleSet(1, 2);
  fixture.groups[0].series[0].sweeps[0].time = 1009.0;  // series at 1010
  SetPtr set = OpenFixture(folder, &fixture);
  ASSERT_TRUE(set);
  Select(set.get(), 1, 1, 1);
  double start = -1.0, dataStart = -1.0;
  ASSERT_EQ(GetPulseSweepTimes(set.get(), &start, &dataStart), kPulseOk);
  EXPECT_EQ(start, 0.0);
  EXPECT_EQ(dataStart, 0.0);
}

}  // namespace
}  // namespace pulsefx
