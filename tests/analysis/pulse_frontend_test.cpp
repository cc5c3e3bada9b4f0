// The HEKA Pulse front end: the group, series and sweep tree, running time,
// relevant windows and sweep values from the stimulus, channels, splitting,
// failures, and the time shift of older event tables.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/event_table_file.h"
#include "analysis/event_table_reader.h"
#include "analysis/frontend_pulse.h"
#include "analysis/loaded_events.h"
#include "tests/analysis/frontend_fixture.h"
#include "tests/readers/pulse/pulse_fixture.h"

namespace {

namespace fx = pulsefx;

// Builds a sweep whose trace is a ramp, so a sample's value tells both its sweep and its position:
// base 100 gives 100, 101, 102 and so on. The optional second trace is the same ramp negated,
// which makes a mix-up of channels visible. The flag and the extra trace are set together.
fx::Sweep MakeSweep(double time, int number, int points, int base, bool second = false) {
  fx::Sweep sweep;
  sweep.time = time;
  sweep.number = number;
  std::vector<double> trace;
  for (int i = 0; i < points; ++i) trace.push_back(base + i);
  sweep.traces.push_back(trace);
  if (second) {
    sweep.second = true;
    std::vector<double> other;
    for (int i = 0; i < points; ++i) other.push_back(-base - i);
    sweep.traces.push_back(other);
  }
  return sweep;
}

// Segments of 100, 200 and 300 samples at 50 us at -80, 20 and -40 mV.
fx::Stimulus ThreeSegmentStimulus(int sweeps) {
  fx::Stimulus stimulus;
  stimulus.interval = 5e-5;
  stimulus.sweeps = sweeps;
  // Both indices name the 20 mV segment, which runs from 5 to 15 ms. The tests that ask for the
  // relevant segment therefore expect a level of 0.02, a duration of 0.010 or that window.
  stimulus.firstIndex = 2;
  stimulus.secondIndex = 2;
  fx::Segment a, b, c;
  a.voltage = -0.08;
  a.duration = 0.005;
  b.voltage = 0.02;
  b.duration = 0.010;
  c.voltage = -0.04;
  c.duration = 0.015;
  stimulus.segments = {a, b, c};
  return stimulus;
}

class PulseFrontEndTest : public FrontEndTest {
 protected:
  // Writes the set and opens it; the index of the new file or -1.
  int OpenSet(fx::Set set, const std::string& stem = "cell") {
    // The set was passed by value, so Build works through the pointer on this local copy and the
    // caller's set stays as it was.
    fx::WriteSet(Scratch() / stem, fx::Build(&set));
    // The count must be taken before opening: a new file is appended to the table, so the old
    // count is its index.
    const int before = document->fileTable.count;
    if (Open((Scratch() / (stem + ".pul")).string(), DataFilePulse) != 0) return -1;
    return before;
  }
  // One group, one series of `sweeps` sweeps of `points` samples 0.5 s apart.
  static fx::Set OneSeries(int sweeps, int points, bool second = false) {
    fx::Set set;
    set.startTime = 100.0;
    fx::Series series;
    series.time = 110.0;
    series.bandwidth = 2500.0;
    series.holding = -0.07;
    // Sweep w starts its ramp at 1000 * w, and its time is 110.0 + 0.5 * w. Measured from the
    // set's start at 100.0, the first sweep begins at 10.0. In the record table the group is
    // record 0, the series record 1 and the first sweep record 2.
    for (int w = 0; w < sweeps; ++w) series.sweeps.push_back(MakeSweep(110.0 + 0.5 * w, w + 1, points, 1000 * w, second));
    fx::Group group;
    group.series.push_back(series);
    set.groups.push_back(group);
    set.stimuli.push_back(ThreeSegmentStimulus(sweeps));
    return set;
  }
  const SweepRecord& Rec(int file, int i) { return Table(file).records[i]; }
};

// Two groups, three series and four sweeps must flatten into nine records, parents before
// children. Start times are relative to the set's start, so 110.5 becomes 10.5. The second group
// takes the time of its series, 30.0, and not the 30.25 of its first sweep.
TEST_F(PulseFrontEndTest, TheTreeBecomesGroupSeriesAndSweepRecords) {
  fx::Set set;
  set.startTime = 100.0;
  fx::Group g1, g2;
  fx::Series s11, s12, s21;
  s11.time = 110.0;
  s11.bandwidth = 3000.0;
  s11.holding = -0.06;
  s11.sweeps = {MakeSweep(110.0, 1, 20, 0), MakeSweep(110.5, 2, 20, 100)};
  s12.time = 120.0;
  s12.bandwidth = 5000.0;
  s12.sweeps = {MakeSweep(120.0, 1, 10, 200)};
  s21.time = 130.0;
  s21.sweeps = {MakeSweep(130.25, 1, 5, 300)};
  g1.series = {s11, s12};
  g2.series = {s21};
  set.groups = {g1, g2};
  fx::Stimulus stimulus = ThreeSegmentStimulus(2);
  stimulus.interval = 1e-4;
  set.stimuli = {stimulus};
  document->fileTable.pulseYSegmentMode = 0;
  ASSERT_EQ(OpenSet(set), 0);

  struct Row {
    std::uint8_t kind;
    const char* name;
    double start;
  };
  const Row rows[] = {
      {SweepKindGroupHeader, "1", 10.0}, {SweepKindFileHeader, "1/1", 10.0}, {SweepKindSweep, "1/1/1", 10.0},
      {SweepKindSweep, "1/1/2", 10.5},   {SweepKindFileHeader, "1/2", 20.0}, {SweepKindSweep, "1/2/1", 20.0},
      {SweepKindGroupHeader, "2", 30.0}, {SweepKindFileHeader, "2/1", 30.0}, {SweepKindSweep, "2/1/1", 30.25},
  };
  ASSERT_EQ(Table().count, 9);
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Rec(0, i).kind, rows[i].kind);
    EXPECT_STREQ(Rec(0, i).name, rows[i].name);
    EXPECT_NEAR(Rec(0, i).startTime, rows[i].start, 1e-9);
  }
  EXPECT_DOUBLE_EQ(Rec(0, 1).bandwidth, 3000.0);
  EXPECT_DOUBLE_EQ(Rec(0, 1).holdingLevel, -0.06);
  EXPECT_DOUBLE_EQ(Rec(0, 4).bandwidth, 5000.0);
  // Record 8 is sweep 2/1/1. Its read indices are the one-based group, series and sweep numbers,
  // the same three that make up its name.
  const SweepRecord& last = Rec(0, 8);
  EXPECT_EQ(last.readIndex[0], 2);
  EXPECT_EQ(last.readIndex[1], 1);
  EXPECT_EQ(last.readIndex[2], 1);
  EXPECT_EQ(last.sampleCount, 5);
  EXPECT_DOUBLE_EQ(last.samplingInterval, 1e-4);
  EXPECT_DOUBLE_EQ(last.stimulusLevel, 0.02) << "the voltage of the first-index segment";
  EXPECT_EQ(File().longestSweep, 20);
  // Samples come back in amperes through the file's scale factor.
  std::vector<double> values = ReadRecord(0, 3);
  // Record 3 is sweep 1/1/2, whose ramp starts at 100, so its sample 4 must read as 104e-12.
  ASSERT_EQ(values.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_NEAR(values[i], (100 + i) * 1e-12, 1e-20);
  EXPECT_TRUE(messages.shown.empty());
}

// The first sweep lasts 100 samples of 50 us, from 10.0 to 10.005, while the second series claims
// to begin at 10.001. Both its series record and its sweep record must be moved up to 10.005,
// which keeps the start times in the table from decreasing.
TEST_F(PulseFrontEndTest, RecordsNeverGoBackInTime) {
  fx::Set set = OneSeries(1, 100);  // sweep 1 ends 0.005 s after 10.0
  fx::Series early;
  early.time = 110.001;  // recorded before the end of the previous sweep
  early.sweeps = {MakeSweep(110.001, 1, 10, 0)};
  set.groups[0].series.push_back(early);
  ASSERT_EQ(OpenSet(set), 0);
  ASSERT_EQ(Table().count, 5);
  EXPECT_NEAR(Rec(0, 3).startTime, 10.005, 1e-9) << "the series record starts at the previous sweep's end";
  EXPECT_NEAR(Rec(0, 4).startTime, 10.005, 1e-9);
}

TEST_F(PulseFrontEndTest, TheStimulusGivesTheRelevantWindowAndTheSweepValue) {
  // Y settings choose the window a to b in seconds, X settings the sweep value. As the cases show,
  // Y mode 0 takes all segments, 1 the relevant one and 2 the numbered one; X mode 0 gives no
  // value, 1 uses the relevant segment and 2 the numbered one. Value mode 0 is amplitude, 1
  // duration and 2 none. A b of zero stands for a sweep without a window.
  struct Case {
    const char* what;
    std::uint8_t yMode;
    std::int32_t yNumber;
    std::uint8_t xMode;
    std::int32_t xNumber;
    std::uint8_t valueMode;
    double a, b, value;
  };
  // Segment 3 covers 15 to 30 ms, after the 5 ms and 10 ms of the first two. An X number past the
  // protocol leaves the value at 0 but keeps the window. A Y number past it removes the window,
  // and the value is 0 as well although X mode 1 does find a segment in the duration case.
  const Case cases[] = {
      {"Y selected 3", 2, 3, 0, 1, 0, 0.015, 0.030, 0.0},
      {"Y all", 0, 1, 0, 1, 0, 0.0, 0.030, 0.0},
      {"Y relevant (segment 2)", 1, 1, 0, 1, 0, 0.005, 0.015, 0.0},
      {"X relevant duration", 0, 1, 1, 1, 1, 0.0, 0.030, 0.010},
      {"X selected 3 amplitude", 0, 1, 2, 3, 0, 0.0, 0.030, -0.04},
      {"X selected value none", 0, 1, 2, 3, 2, 0.0, 0.030, 0.0},
      {"X selected past the protocol", 0, 1, 2, 9, 0, 0.0, 0.030, 0.0},
      {"Y selected past the protocol", 2, 4, 1, 1, 0, 0.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileTable& t = document->fileTable;
    t.pulseYSegmentMode = c.yMode;
    t.pulseYSegmentNumber = c.yNumber;
    t.pulseXSegmentMode = c.xMode;
    t.pulseXSegmentNumber = c.xNumber;
    t.pulseRelevantValueMode = c.valueMode;
    // The settings have to be in place before this call, because the window and value are checked
    // as the open left them. 600 samples at 50 us last 30 ms, so the sweep covers the whole
    // protocol.
    const int file = OpenSet(OneSeries(1, 600));
    ASSERT_GE(file, 0);
    const SweepRecord& r = Rec(file, 2);
    if (c.b == 0) {
      EXPECT_EQ(r.boundaryCount, 0) << "no relevant segment";
    } else {
      ASSERT_EQ(r.boundaryCount, 2);
      EXPECT_NEAR(r.boundaries[0], c.a, 1e-12);
      EXPECT_NEAR(r.boundaries[1], c.b, 1e-12);
    }
    EXPECT_NEAR(r.relevantValue, c.value, 1e-12);
    // Closing the file before the next case lets that case write and open the same file name again
    // under its own settings.
    CloseDataFiles(frame, file, 1);
  }
  EXPECT_TRUE(messages.shown.empty());
}

// Asking for channel 1 of sweeps that hold one trace must fail with message 420 and add no file.
// With the setting unchanged, a set with two traces then opens without trouble.
TEST_F(PulseFrontEndTest, ChannelsAreCheckedAgainstTheSweeps) {
  document->fileTable.pulseChannel = 1;
  messages.Clear();
  EXPECT_EQ(OpenSet(OneSeries(2, 10)), -1);
  EXPECT_EQ(messages.Ids(), std::vector<int>{420});
  EXPECT_EQ(document->fileTable.count, 0);

  messages.Clear();
  const int file = OpenSet(OneSeries(2, 10, true), "two");
  ASSERT_EQ(file, 0);
  // Record 3 is the second sweep, with base 1000, so sample 4 of its second trace is stored as
  // -1004 and comes back as -1.004.
  std::vector<double> values = ReadRecord(file, 3, 1);
  ASSERT_EQ(values.size(), 10u);
  EXPECT_NEAR(values[4], (-1000 - 4) * 1e-3, 1e-12) << "channel 1 is the second trace, in its own scale";
}

TEST_F(PulseFrontEndTest, ALongSweepIsSplitAndItsFirstPieceKeepsTheDataStart) {
  // 600 samples do not fit in two pieces of 250, so three are needed, and they are made equal at
  // 200 samples rather than 250, 250 and 100.
  document->dataSettings.sweepPoints = 250;
  fx::Set set = OneSeries(1, 600);
  set.stimuli[0].dataStartFlag = 1;  // data start 2 ms after the stimulus
  set.stimuli[0].dataStartSegment = 1;
  set.stimuli[0].dataStartTime = 0.002;
  // Segment 2 would give a window of 5 to 15 ms on an unsplit sweep. The expected 0 to 10 ms below
  // therefore shows that splitting overrides the segment choice.
  document->fileTable.pulseYSegmentMode = 2;
  document->fileTable.pulseYSegmentNumber = 2;
  ASSERT_EQ(OpenSet(set), 0);
  // 600 samples in pieces of at most 250: 200 each.
  ASSERT_EQ(Table().count, 5);
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    const SweepRecord& r = Rec(0, 2 + p);
    EXPECT_EQ(r.sampleCount, 200);
    EXPECT_EQ(r.continuation, p > 0 ? 1 : 0);
    EXPECT_STREQ(r.name, p == 0 ? "1/1/1" : "1/1/1 Continuation");
    EXPECT_EQ(r.channelFirstSample[0], 200 * p);
    // The first piece keeps the 2 ms as its offset and starts at 10.0. Later pieces have no offset
    // and carry it in their start time instead: the second starts at 10.0 + 0.002 + 0.010 =
    // 10.012, the third at 10.022.
    EXPECT_NEAR(r.timeOffset, p == 0 ? 0.002 : 0.0, 1e-12);
    EXPECT_NEAR(r.startTime, 10.0 + (p == 0 ? 0.0 : 0.002 + 200 * p * 5e-5), 1e-9);
    // A split sweep's window is the whole short piece.
    ASSERT_EQ(r.boundaryCount, 2);
    EXPECT_NEAR(r.boundaries[0], 0.0, 1e-12);
    EXPECT_NEAR(r.boundaries[1], 200 * 5e-5, 1e-12);
  }
  EXPECT_EQ(File().longestSweep, 200);
}

TEST_F(PulseFrontEndTest, FailuresAreReportedAndLeaveNoRecord) {
  messages.Clear();
  EXPECT_EQ(OpenNoDialog((Scratch() / "absent.pul").string(), DataFilePulse), -1);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].stringId, 0) << "the reader's own text";
  EXPECT_FALSE(messages.shown[0].text.empty());

  messages.Clear();
  fx::Set fine = OneSeries(1, 10);
  // Here the samples are 0.5 us apart, and the single 10 us segment spans 20 of them, enough for
  // the sweep's 10 points. The open is refused with message 474.
  fine.stimuli[0].interval = 5e-7;
  fine.stimuli[0].segments = {fx::Segment{}};
  fine.stimuli[0].segments[0].duration = 1e-5;
  EXPECT_EQ(OpenSet(fine, "fine"), -1);
  EXPECT_EQ(messages.Ids(), std::vector<int>{474});

  // A sweep whose samples lie outside the data file: the reader's answer is checked.
  messages.Clear();
  fx::Set outside = OneSeries(1, 10);
  // The offset of 2 to the power 30 bytes lies far beyond the end of the small file just written,
  // so the samples cannot be read.
  outside.groups[0].series[0].sweeps[0].dataOffset = 1 << 30;
  EXPECT_EQ(OpenSet(outside, "outside"), -1);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].stringId, 0);
  // The three failed opens together must leave the file table empty, with no half-opened entry
  // behind.
  EXPECT_EQ(document->fileTable.count, 0);
}

TEST_F(PulseFrontEndTest, OlderTablesShiftEventsAndTheirSegmentsAndRangesOnlyWhenTheDataStartLate) {
  struct Case {
    double dataStart;
    bool shiftSegments;
    double eventShift;
    double boundaryShift;
  };
  // A positive data start is subtracted from the events, and from the segments only if they are to
  // be shifted too. Zero and negative data starts move nothing, so -0.003 must not push events
  // later.
  const Case cases[] = {
      {0.002, true, 0.002, 0.002},
      {0.002, false, 0.002, 0.0},
      {0.0, true, 0.0, 0.0},
      {-0.003, true, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dataStart) + (c.shiftSegments ? " with segments" : ""));
    fx::Set set = OneSeries(2, 100);
    set.stimuli[0].dataStartTime = c.dataStart;
    document->fileTable.pulseYSegmentMode = 2;
    document->fileTable.pulseYSegmentNumber = 1;
    const int file = OpenSet(set);
    ASSERT_GE(file, 0);
    // This reference is writable and stays bound to the live record, so the checks after the shift
    // see the changes. The old boundaries are copied first for comparison.
    SweepRecord& r = Table(file).records[2];
    const double b0 = r.boundaries[0], b1 = r.boundaries[1];
    // As a table would have given it: the range begins 1 ms into the sweep.
    r.relevantStart = 0.001;
    r.relevantEnd = 0.004;
    LoadedFile read;
    ASSERT_TRUE(StartLoadedFile(frame, File(file), &read));
    EventList& events = read.sweeps[2].events;
    ASSERT_GE(AppendEvent(frame, &events, r.startTime + 0.004), 0);
    // Passing the sweep table asks for the boundaries and range to move as well; a null pointer
    // limits the shift to the loaded events. With a 2 ms data start, the event at 4 ms ends up at
    // 2 ms into the sweep.
    ASSERT_TRUE(ShiftPulseEventTimes(frame, &File(file), &read, c.shiftSegments ? &Table(file) : nullptr));
    EXPECT_NEAR(events.records[0].time, r.startTime + 0.004 - c.eventShift, 1e-12);
    FreeLoadedFile(&read);
    EXPECT_NEAR(r.boundaries[0], b0 - c.boundaryShift, 1e-12);
    EXPECT_NEAR(r.boundaries[1], b1 - c.boundaryShift, 1e-12);
    // The range moves with the boundaries, but not before the record's start.
    EXPECT_NEAR(r.relevantStart, std::max(0.0, 0.001 - c.boundaryShift), 1e-12);
    // With a 2 ms shift the range of 1 to 4 ms becomes 0 to 2 ms, its start held at zero. The
    // boundaries have no such limit: segment 1, from 0 to 5 ms, becomes -2 to 3 ms.
    EXPECT_NEAR(r.relevantEnd, 0.004 - c.boundaryShift, 1e-12);
    CloseDataFiles(frame, file, 1);
  }
}

// Open Events of a version-4 table: what it restores into the file it opens
// (the events, and the segments and range of the sweep) moves by the late
// data start, from which the table measured them.
TEST_F(PulseFrontEndTest, OpenEventsOfAVersion4TableMovesItsEventsSegmentsAndRange) {
  constexpr double kDataStart = 0.002;
  fx::Set set = OneSeries(1, 600);  // the stimulus's 30 ms
  set.stimuli[0].dataStartTime = kDataStart;
  document->fileTable.pulseYSegmentMode = 2;
  document->fileTable.pulseYSegmentNumber = 2;  // 5 to 15 ms into the sweep
  ASSERT_EQ(OpenSet(set), 0);
  // A copy, not a reference, because the file is closed before these values are compared with the
  // reopened one.
  const SweepRecord before = Table().records[2];
  const double b0 = before.boundaries[0], b1 = before.boundaries[1];
  ASSERT_GE(AppendEvent(frame, &Table().records[2].events, before.startTime + 0.004), 0);
  // The table as this program writes it, under the version line of one
  // that measured from the data start (their layouts are the same).
  const std::string path = (Scratch() / "saved.evt").string();
  // A file name together with a cleared untitled flag makes the save go to this path, from which
  // the text is read back.
  CopyPathString(document->fileTable.eventFileName, path.c_str());
  document->fileTable.eventsUntitled = 0;
  ASSERT_EQ(SaveEventTable(frame, false), 0);
  std::string text;
  {
    std::ifstream in(path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Makes sure the version is the single character at the front before it is overwritten;
  // otherwise the edit would damage some other field.
  ASSERT_EQ(text.rfind("5\r\n", 0), 0u);
  text[0] = '4';
  const std::string table = WriteFile("v4.evt", std::vector<std::uint8_t>(text.begin(), text.end()));
  // The recording must be closed here, since opening the table brings it back by itself and the
  // count is then expected to be 1.
  CloseDataFiles(frame, 0, 1);

  FileHandle handle = kNoFileHandle;
  ASSERT_EQ(OpenExistingFile(table.c_str(), &handle, 1), 0);
  std::int32_t longest = 0;
  ASSERT_TRUE(OpenEventTable(frame, table.c_str(), handle, &longest))
      << (messages.shown.empty() ? "" : messages.shown[0].text);
  ASSERT_EQ(document->fileTable.count, 1);
  const SweepRecord& r = Table().records[2];
  ASSERT_EQ(r.events.count, 1);
  EXPECT_NEAR(r.events.records[0].time, before.startTime + 0.004 - kDataStart, 1e-9);
  ASSERT_EQ(r.boundaryCount, 2);
  // The window saved as 5 to 15 ms must come back as 3 to 13 ms. These values have passed through
  // the table's text, and they are compared to 1e-9.
  EXPECT_NEAR(r.boundaries[0], b0 - kDataStart, 1e-9);
  EXPECT_NEAR(r.boundaries[1], b1 - kDataStart, 1e-9);
  EXPECT_NEAR(r.relevantStart, std::max(0.0, before.relevantStart - kDataStart), 1e-9);
  EXPECT_NEAR(r.relevantEnd, before.relevantEnd - kDataStart, 1e-9);
}

// Load Events on a version-2 table: the events move by the late data start,
// the front end's own segments stay where they are.
TEST_F(PulseFrontEndTest, LoadEventsOfAnOldTableMovesOnlyItsEvents) {
  fx::Set set = OneSeries(1, 100);
  set.stimuli[0].dataStartTime = 0.002;
  document->fileTable.pulseYSegmentMode = 2;
  document->fileTable.pulseYSegmentNumber = 1;
  ASSERT_EQ(OpenSet(set), 0);
  const SweepRecord& r = Table().records[2];
  const double b0 = r.boundaries[0], b1 = r.boundaries[1];
  const std::string text = "2 Sweeps\r\n1 10.000000 0 0 0 0 0\r\nEvents\r\n1 0.004 0 1e-12 1 0\r\n";
  const std::string path = WriteFile("old.evt", std::vector<std::uint8_t>(text.begin(), text.end()));
  FileHandle handle = kNoFileHandle;
  ASSERT_EQ(OpenExistingFile(path.c_str(), &handle, 1), 0);
  ASSERT_TRUE(LoadEventTable(frame, path.c_str(), handle)) << (messages.shown.empty() ? "" : messages.shown[0].text);
  ASSERT_EQ(r.events.count, 1);
  EXPECT_NEAR(r.events.records[0].time, 10.002, 1e-9);
  // Exact equality is meant here: the boundaries must be untouched, not shifted and restored with
  // a rounding error.
  EXPECT_EQ(r.boundaries[0], b0);
  EXPECT_EQ(r.boundaries[1], b1);
}

}  // namespace
