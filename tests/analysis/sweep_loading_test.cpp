/*
 * These tests drive the loading of one sweep from a fake front end into the document: raw samples
 * are read, scaled, filtered, reduced by the leak template and left in the filtered buffer, from
 * which statistics and view are set. The fixture keeps one order that the tests rely on: file
 * table first, then the file, then buffers sized for its longest sweep, then the template, then
 * the load. Samples come from a function the test installs, so expected currents can be worked out
 * by hand. Later tests cover the text export of the loaded rows and the import of leak templates,
 * which reloads the sweep on show.
 */
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <utility>

#include "analysis/data_settings.h"
#include "analysis/leak_template.h"
#include "numerics/filters/data_filter.h"
#include "tests/analysis/test_front_end.h"
#include "tests/analysis/test_support.h"
#include "tests/support/read_whole.h"

namespace {

// Record 0 of an opened file is its header, so the sweeps given to Open are addressed from 1 in
// the calls below.
class SweepLoadingTest : public DocumentTest {
 protected:
  // The file table has to exist before Open runs, because the file is entered there as record 0.
  void SetUp() override {
    DocumentTest::SetUp();
    ASSERT_TRUE(AllocateFileTable(frame));
    document->dataSettings.filterKind = 4;  // "None"
  }
  // Opens one file of the given sweeps and sizes the buffers for it.
  void Open(std::vector<TestSweep> sweeps) {
    // The sweeps must be in the source before the file is opened, since opening builds the sweep
    // records and the longest length from them.
    frontEnd.source().sweeps = std::move(sweeps);
    const char* cursor = nullptr;
    ASSERT_EQ(OpenDataFileOfType(frame, "t.abf", 0, DataFilePClamp, &cursor, nullptr), 0);
    // The lower bound of 1 gives a file with only empty sweeps a buffer too, so the null check
    // below holds for it.
    document->dataSettings.bufferPoints = std::max(document->fileTable.records[0].longestSweep, 1);
    AllocateSweepBuffers(frame);
    ASSERT_NE(document->dataSettings.filteredBuffer, nullptr);
  }
  static TestSweep Sweep(double start, int count, double interval, double scale = 1, double offset = 0) {
    return TestSweep{start, count, interval, scale, offset, false, {}};
  }
  // Each entry is a sum and a count, and the current it stands for is sum / count. A resize does
  // not shrink a template, so a test that needs fewer entries than an earlier case must free the
  // document's buffers first.
  void SetTemplate(std::vector<LeakTemplateEntry> entries, double interval) {
    ASSERT_TRUE(ResizeLeakTemplate(frame, static_cast<std::int32_t>(entries.size())));
    for (std::size_t i = 0; i < entries.size(); ++i) document->leakTemplate.entries[i] = entries[i];
    document->leakTemplate.templateInterval = interval;
  }
  // Returns a copy, so the values outlast a later load into the same buffer.
  std::vector<float> Loaded() {
    const DataSettings& d = document->dataSettings;
    return std::vector<float>(d.filteredBuffer, d.filteredBuffer + d.loadedPoints);
  }
  // As a member it is built before SetUp and destroyed after TearDown, so the fake front end is in
  // place for both.
  ScopedTestFrontEnd frontEnd;
};

// The number of pieces is the length divided by the limit, rounded up, and the first `remainder`
// pieces take one point more than `base`. For 250000 points with a limit of 100000 that is 3
// pieces of 83333, with 1 point left over. A length of 0 still gives one empty piece. The last
// case sits at the top of the 32-bit range, where adding the limit to round up would overflow: 5 *
// 429496729 + 2 = 2147483647.
TEST_F(SweepLoadingTest, SplitLengthIntoSweeps) {
  struct Case {
    std::int32_t sweepPoints, length;
    std::int32_t pieces, base, remainder;
  };
  const Case cases[] = {
      {100000, 250000, 3, 83333, 1}, {100000, 100000, 1, 100000, 0}, {100000, 100001, 2, 50000, 1},
      {100000, 0, 1, 0, 0},          {1, 5, 5, 1, 0},                {536870911, 2147483647, 5, 429496729, 2},
  };
  for (const Case& c : cases) {
    document->dataSettings.sweepPoints = c.sweepPoints;
    std::int32_t base = -1, remainder = -1;
    EXPECT_EQ(SplitLengthIntoSweeps(&document->dataSettings, c.length, &base, &remainder), c.pieces) << c.length;
    EXPECT_EQ(base, c.base) << c.length;
    EXPECT_EQ(remainder, c.remainder) << c.length;
    // The longest piece is base + 1 when there is a remainder, and that one must still fit the
    // limit: 83334 of 100000 in the first case.
    EXPECT_LE(static_cast<std::int64_t>(base) + (remainder > 0), c.sweepPoints) << "no piece is too long";
  }
}

// The sweep's scale and the multiplier both act on the raw sample, 2 * 3 = 6, while the offset of
// 1 pA is added afterwards and not multiplied. Sample 20 is raw 0 and so must read exactly the
// offset. The time offset moves the start from 2.0 to 2.001 s, for the loaded data and the view
// alike.
TEST_F(SweepLoadingTest, FilterNoneScalesTheRawSamples) {
  Open({Sweep(2.0, 50, 1e-4, 2.0, 1e-12)});
  frontEnd.source().sample = [](std::int32_t, std::int32_t i) { return (i - 20) * 0.37e-12; };
  document->fileTable.records[0].sweeps.records[1].timeOffset = 0.001;
  document->dataSettings.multiplier = 3.0;
  LoadSweep(document, 0, 1);
  const DataSettings& d = document->dataSettings;
  ASSERT_EQ(d.loadedPoints, 50);
  EXPECT_DOUBLE_EQ(d.loadedInterval, 1e-4);
  EXPECT_DOUBLE_EQ(d.loadedStart, 2.001);
  for (int i = 0; i < 50; ++i) {
    double expected = (i - 20) * 0.37e-12 * 6.0 + 1e-12;
    // The buffer is single precision, so the tolerance is relative, with a small absolute part for
    // values near 0.
    EXPECT_NEAR(d.filteredBuffer[i], expected, 1e-6 * std::fabs(expected) + 1e-18) << i;
  }
  EXPECT_EQ(document->fileTable.currentFile, 0);
  EXPECT_EQ(document->leakTemplate.currentSweep, 1);
  EXPECT_DOUBLE_EQ(document->dataWindow.displayStart, 2.001);
}

// The four samples are -10, -9, -8 and -7 pA, with a mean of -8.5 pA. All are negative, so a
// maximum that started from 0 would be noticed.
TEST_F(SweepLoadingTest, StatisticsOfTheLoadedPoints) {
  Open({Sweep(0, 4, 1e-4), Sweep(1, 0, 1e-4)});
  frontEnd.source().sample = [](std::int32_t, std::int32_t i) { return -10e-12 + i * 1e-12; };
  LoadSweep(document, 0, 1);
  const DataSettings& d = document->dataSettings;
  EXPECT_NEAR(d.mean, -8.5e-12, 1e-18);
  EXPECT_NEAR(d.maximum, -7e-12, 1e-18);
  EXPECT_NEAR(d.minimum, -10e-12, 1e-18);
  // The mean sits on the middle line: 4 divisions of 0.5 pA above it, sign kept.
  EXPECT_NEAR(document->dataWindow.topCurrent, -8.5e-12 + 2e-12, 1e-18);

  // With no points there is nothing to divide by, so the mean must be set to 0 or the view would
  // take over a NaN.
  LoadSweep(document, 0, 2);  // an empty sweep
  EXPECT_EQ(d.loadedPoints, 0);
  EXPECT_EQ(d.mean, 0.0);
  EXPECT_FALSE(std::isnan(document->dataWindow.topCurrent));
}

// Subtraction is all or nothing: it needs the correction switched on, an acceptable pair of
// intervals and at least as many entries as points. Entries go with points by index, not by time,
// so the 150 us sweep still loses 2 / 1 = 2 pA and 6 / 2 = 3 pA from its first two points. An
// entry with count 0 takes nothing away, even when its sum is 5 pA.
TEST_F(SweepLoadingTest, LeakSubtractionConditions) {
  struct Case {
    const char* name;
    double sweepInterval;
    double templateInterval;
    std::vector<LeakTemplateEntry> entries;
    bool correct;
    std::vector<float> expected;  // loaded points of a sweep of zeros, in pA
  };
  const Case cases[] = {
      {"150 us sweep, 100 us template", 150e-6, 100e-6, {{2e-12, 1}, {6e-12, 2}, {0, 0}}, true, {-2, -3, 0}},
      {"40 us sweep, 100 us template", 40e-6, 100e-6, {{2e-12, 1}, {6e-12, 2}, {0, 0}}, true, {0, 0, 0}},
      {"too few entries", 100e-6, 100e-6, {{2e-12, 1}, {6e-12, 2}}, true, {0, 0, 0}},
      {"more entries than points", 100e-6, 100e-6, {{2e-12, 1}, {6e-12, 2}, {1e-12, 1}, {9e-12, 1}}, true, {-2, -3, -1}},
      {"zero-count entries", 100e-6, 100e-6, {{5e-12, 0}, {0, 0}, {4e-12, 4}}, true, {0, 0, -1}},
      {"correction off", 100e-6, 100e-6, {{2e-12, 1}, {6e-12, 2}, {0, 0}}, false, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Starting from no template matters here: if the three entries of an earlier case stayed
    // allocated, the two-entry case would not be too short.
    FreeDocumentBuffers(document);
    ASSERT_TRUE(AllocateFileTable(frame));
    Open({Sweep(0, 3, c.sweepInterval)});
    frontEnd.source().sample = [](std::int32_t, std::int32_t) { return 0.0; };
    SetTemplate(c.entries, c.templateInterval);
    document->leakTemplate.templateToData = 1.0;
    document->leakTemplate.correctionEnabled = c.correct;
    LoadSweep(document, 0, 1);
    std::vector<float> got = Loaded();
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i] * 1e-12, 1e-18) << c.name << " " << i;
  }
  // The template-to-data factor scales what is subtracted.
  FreeDocumentBuffers(document);
  // The mean entry is 2 pA and the factor -0.5, so -1 pA is subtracted from 0 and the point ends
  // at +1 pA.
  ASSERT_TRUE(AllocateFileTable(frame));
  Open({Sweep(0, 2, 1e-4)});
  frontEnd.source().sample = [](std::int32_t, std::int32_t) { return 0.0; };
  SetTemplate({{2e-12, 1}, {2e-12, 1}}, 1e-4);
  document->leakTemplate.templateToData = -0.5;
  document->leakTemplate.correctionEnabled = 1;
  LoadSweep(document, 0, 1);
  EXPECT_NEAR(Loaded()[1], 1e-12, 1e-18);
}

// The filtered buffer holds single precision. A sample that it cannot hold,
// as read or once scaled, reads as 0 as a sample that is no number does;
// what the filter or the leak subtraction would take beyond it is 0 too.
// Every loaded point, the statistics and the view stay finite.
TEST_F(SweepLoadingTest, PointsThatSinglePrecisionCannotHoldReadAsZero) {
  constexpr double kMax = std::numeric_limits<float>::max();
  constexpr double kDoubleMax = std::numeric_limits<double>::max();
  struct Case {
    const char* what;
    std::vector<double> samples;
    double scale;
    std::uint8_t filter;
    double leak;             // template value subtracted from every point (0: none)
    std::vector<float> expected;  // empty: only finite
  };
  // The limit is about 3.4e38. Scaling 1e30 by 1e10 gives 1e40 and reads as 0, while 2 becomes
  // 2e10 and stays. In the leak case 3e38 - (-3e38) = 6e38 is dropped, but 1 + 3e38 still fits.
  // The largest value itself must pass, so the limit is inclusive.
  const Case cases[] = {
      {"samples beyond single precision", {1, 1e39, -1e39, kDoubleMax, -2}, 1, kFilterNone, 0, {1, 0, 0, 0, -2}},
      {"the largest single-precision samples", {kMax, -kMax}, 1, kFilterNone, 0,
       {static_cast<float>(kMax), static_cast<float>(-kMax)}},
      {"samples that their scale takes beyond", {1e30, 2, -1e30}, 1e10, kFilterNone, 0, {0, 2e10f, 0}},
      {"a scale beyond single precision", {0, 1, -1}, 1e300, kFilterNone, 0, {0, 0, 0}},
      {"a Gaussian filter over the largest samples", {}, 1, kFilterGaussian, 0, {}},
      {"a leak subtraction beyond the largest", {3e38, 3e38, 1}, 1, kFilterNone, -3e38, {0, 0, 3e38f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreeDocumentBuffers(document);
    ASSERT_TRUE(AllocateFileTable(frame));
    std::vector<double> samples = c.samples;
    // A case without samples gets 400 extremes of changing sign, one positive to two negative, so
    // that the filter sums values already at the limit. Its results are not predicted, only
    // required to be finite.
    if (samples.empty()) {
      for (int i = 0; i < 400; ++i) samples.push_back(i % 3 == 0 ? kMax : -kMax);
    }
    Open({Sweep(0, static_cast<int>(samples.size()), 1e-4, c.scale)});
    frontEnd.source().sample = [&samples](std::int32_t, std::int32_t i) { return samples[i]; };
    document->dataSettings.filterKind = c.filter;
    if (c.leak != 0) {
      // There is one entry for each sample, because a shorter template would not be subtracted at
      // all.
      SetTemplate(std::vector<LeakTemplateEntry>(samples.size(), {c.leak, 1}), 1e-4);
      document->leakTemplate.templateToData = 1.0;
      document->leakTemplate.correctionEnabled = 1;
    }
    LoadSweep(document, 0, 1);
    const DataSettings& d = document->dataSettings;
    ASSERT_GT(d.loadedPoints, 0);
    const std::vector<float> got = Loaded();
    for (float v : got) EXPECT_TRUE(std::isfinite(v)) << v;
    if (!c.expected.empty()) {
      EXPECT_EQ(got, c.expected);
    }
    // The distance from the smallest to the largest sample can reach about 6.8e38, which is itself
    // beyond single precision, so the values derived from it are checked as well as the points.
    for (double v : {d.mean, d.minimum, d.maximum, document->dataWindow.topCurrent,
                     document->dataWindow.scrollTopCurrent}) {
      EXPECT_TRUE(std::isfinite(v)) << v;
    }
    EXPECT_GE(document->dataWindow.verticalScrollMax, 0);
    EXPECT_GE(document->dataWindow.verticalScrollFactor, 1);
  }
}

// A failed load keeps which sweep is current but drops its data: the index stays at 1 while
// points, view start and event row are cleared. The load must add no message of its own to the one
// from the front end.
TEST_F(SweepLoadingTest, AFailedReadKeepsTheCurrentSweep) {
  Open({Sweep(0, 10, 1e-4), Sweep(1, 10, 1e-4)});
  LoadSweep(document, 0, 1);
  ASSERT_EQ(document->leakTemplate.currentSweep, 1);
  frontEnd.source().failRead = true;
  LoadSweep(document, 0, 2);
  EXPECT_EQ(document->leakTemplate.currentSweep, 1);
  EXPECT_EQ(document->fileTable.currentFile, 0);
  EXPECT_EQ(document->dataSettings.loadedPoints, 0) << "nothing of the failed sweep is shown";
  EXPECT_EQ(document->dataWindow.displayStart, 0.0);
  EXPECT_EQ(document->eventsWindow.firstVisibleRow, -1);
  EXPECT_EQ(messages.shown.size(), 1u) << "the front end reports the failure once";
}

// The cases are a file past the table, a negative file, a sweep past the last record, and record
// 0, which is the header and holds no samples. The read count shows that the check comes before
// the front end is asked.
TEST_F(SweepLoadingTest, BadIndexesAndHeaderRecordsAreNotRead) {
  Open({Sweep(0, 10, 1e-4)});
  struct Case {
    int file, sweep;
  };
  for (Case c : {Case{1, 1}, Case{-1, 1}, Case{0, 2}, Case{0, 0}}) {
    messages.Clear();
    EXPECT_EQ(ReadSweepSamples(document, c.file, c.sweep), 0);
    EXPECT_EQ(messages.Ids(), std::vector<int>{414}) << c.file << "," << c.sweep;
  }
  EXPECT_EQ(frontEnd.source().reads, 0);
}

TEST_F(SweepLoadingTest, ASweepLongerThanTheBuffersIsNotRead) {
  Open({Sweep(0, 10, 1e-4)});
  // The count is raised only after Open has sized the buffers for 10 points, so the record now
  // claims one point more than they hold.
  document->fileTable.records[0].sweeps.records[1].sampleCount = 11;
  EXPECT_EQ(ReadSweepSamples(document, 0, 1), 0);
  EXPECT_EQ(messages.Ids(), std::vector<int>{418});
  EXPECT_EQ(frontEnd.source().reads, 0);
}

// Only a change of sweep moves the view to the new start. Reading the current one again, as after
// a changed setting, must leave the user's position alone.
TEST_F(SweepLoadingTest, ReloadingTheCurrentSweepKeepsTheView) {
  Open({Sweep(0, 10, 1e-4), Sweep(5, 10, 1e-4)});
  LoadSweep(document, 0, 1);
  document->dataWindow.displayStart = 0.0005;
  ASSERT_EQ(ReadSweepSamples(document, 0, 1), 1);
  EXPECT_DOUBLE_EQ(document->dataWindow.displayStart, 0.0005);
  ASSERT_EQ(ReadSweepSamples(document, 0, 2), 1);
  EXPECT_DOUBLE_EQ(document->dataWindow.displayStart, 5.0);
}

// Row -1 stands for an empty event list. Loading scrolls to the first event but does not select
// it.
TEST_F(SweepLoadingTest, LoadingASweepWithEventsShowsTheFirstEvent) {
  Open({Sweep(0, 10, 1e-4), Sweep(1, 10, 1e-4)});
  AppendEvent(frame, &document->fileTable.records[0].sweeps.records[2].events, 1.0005);
  LoadSweep(document, 0, 1);
  EXPECT_EQ(document->eventsWindow.firstVisibleRow, -1);
  LoadSweep(document, 0, 2);
  EXPECT_EQ(document->eventsWindow.firstVisibleRow, 0);
  EXPECT_EQ(document->fileTable.selectedEvent, -1);
}

TEST_F(SweepLoadingTest, BufferAllocationFailuresNameTheBuffer) {
  struct Case {
    long failing;
    const char* named;
  };
  // The filtered buffer is allocated first and the sweep buffer second. When the second fails, the
  // first must be given back, so that both pointers are null and a null check on either one is
  // enough.
  for (Case c : {Case{1, "filtered data buffer"}, Case{2, "sweep buffer"}}) {
    FreeSweepBuffers(&document->dataSettings);
    document->dataSettings.bufferPoints = 1000;
    messages.Clear();
    plat::ArmAllocationFailure(c.failing);
    AllocateSweepBuffers(frame);
    plat::ArmAllocationFailure(0);
    EXPECT_EQ(document->dataSettings.filteredBuffer, nullptr) << c.named;
    EXPECT_EQ(document->dataSettings.sweepBuffer, nullptr) << c.named;
    ASSERT_EQ(messages.Ids(), std::vector<int>{409});
    // Finding the text at position 0 means that the message starts with it.
    EXPECT_EQ(messages.shown[0].text.rfind(std::string("Insufficient memory for the ") + c.named + ". ", 0), 0u);
  }
}

TEST_F(SweepLoadingTest, DataWindowTextRows) {
  Open({Sweep(1.0, 3, 0.5e-3)});
  frontEnd.source().sample = [](std::int32_t, std::int32_t i) { return i * 1e-12; };
  LoadSweep(document, 0, 1);
  // The template is set after the load, so it cannot have been subtracted from the data column. It
  // has four entries for three points, and the rows run to the longer of the two: the fourth has 0
  // for the data and 3 pA for the template. The first entry prints as 4 / 2 = 2 pA, and one with
  // count 0 prints as 0.
  SetTemplate({{4e-12, 2}, {0, 0}, {1e-12, 1}, {3e-12, 1}}, 0.5e-3);
  document->limitExportToWindow = 0;
  struct Case {
    bool data, leak;
    std::string text;
  };
  const Case cases[] = {
      {true, true,
       "1.00000000\t0.000000E+00\t2.000000E-12\r\n1.00050000\t1.000000E-12\t0.000000E+00\r\n"
       "1.00100000\t2.000000E-12\t1.000000E-12\r\n1.00150000\t0.000000E+00\t3.000000E-12\r\n"},
      {true, false, "1.00000000\t0.000000E+00\r\n1.00050000\t1.000000E-12\r\n1.00100000\t2.000000E-12\r\n"},
      {false, false, ""},
  };
  for (const Case& c : cases) {
    document->dataWindow.showData = c.data;
    document->dataWindow.showLeakTemplate = c.leak;
    std::string path = (Scratch() / "rows.txt").string();
    // The cases share one path, so the file is emptied each time. Otherwise rows of a longer case
    // would remain behind a shorter one.
    ASSERT_EQ(CreateEmptyFile(path.c_str(), "", ""), 0);
    FileHandle file = kNoFileHandle;
    ASSERT_EQ(OpenExistingFile(path.c_str(), &file, 0), 0);
    EXPECT_EQ(WriteDataWindowText(frame, &file), 0);
    CloseFileHandle(file);
    EXPECT_EQ(ReadWhole(path), c.text);
  }
}

// ---------------------------------------------------------------- leak template import

class LeakImportTest : public SweepLoadingTest {
 protected:
  // failAllocation: the n-th allocation inside the import fails.
  void Import(const std::string& text, long failAllocation = 0) {
    // The block is allocated before the failure is armed, so the count starts with the import's
    // own allocations. The import takes ownership of the block and gets the length separately.
    TextBlock block(static_cast<char*>(AllocGlobalMemory(text.size() + 1)), TextBlockRelease{TextHeap::Global});
    std::memcpy(block.get(), text.data(), text.size());
    plat::ArmAllocationFailure(failAllocation);
    ReadLeakTemplateFile(frame, std::move(block), static_cast<std::int32_t>(text.size()));
    plat::ArmAllocationFailure(0);
  }
};

// Spaces and line ends separate numbers equally. Each number becomes a sum with count 1, so that
// sum / count gives it back.
TEST_F(LeakImportTest, NumbersInAnyLineStructure) {
  Import("1e-12 2e-12\r\n3e-12\n");
  const LeakTemplate& leak = document->leakTemplate;
  ASSERT_EQ(leak.templateEntries, 3);
  EXPECT_EQ(leak.entries[0].sum, 1e-12);
  EXPECT_EQ(leak.entries[2].sum, 3e-12);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(leak.entries[i].count, 1);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(LeakImportTest, BadTokensLeaveNoTemplate) {
  // Both texts begin with a good number, which must be discarded along with the rest. The second
  // bad token consists of digits only, yet at 45 characters it is refused.
  for (std::string text : {std::string("1e-12 pA 3e-12"), std::string("1e-12 ") + std::string(45, '1')}) {
    messages.Clear();
    Import(text);
    EXPECT_EQ(document->leakTemplate.entries, nullptr) << text;
    EXPECT_EQ(document->leakTemplate.templateEntries, 0);
    EXPECT_EQ(messages.Ids(), std::vector<int>{423});
  }
}

TEST_F(LeakImportTest, TheCurrentSweepIsReloadedWithTheNewTemplate) {
  Open({Sweep(0, 3, 1e-4)});
  frontEnd.source().sample = [](std::int32_t, std::int32_t) { return 0.0; };
  document->leakTemplate.correctionEnabled = 1;
  document->leakTemplate.templateInterval = 1e-4;
  LoadSweep(document, 0, 1);
  // No load follows here, so the subtracted values can only come from the reload that the import
  // does itself. The interval was set by hand above because the text carries none.
  Import("1e-12 2e-12 3e-12");
  EXPECT_EQ(Loaded(), (std::vector<float>{-1e-12f, -2e-12f, -3e-12f}));
  EXPECT_DOUBLE_EQ(document->leakTemplate.templateInterval, 1e-4) << "the import keeps the interval";
}

TEST_F(LeakImportTest, NoMemoryForTheTemplate) {
  Import("1 2 3", 1);
  EXPECT_EQ(document->leakTemplate.entries, nullptr);
  ASSERT_EQ(messages.Ids(), std::vector<int>{409});
  EXPECT_NE(messages.shown[0].text.find("the leak template."), std::string::npos);
}

// A resize only grows: old entries are kept, new ones start with count 0, and a smaller request
// succeeds without change. The mean is reset when the template is first made.
TEST_F(LeakImportTest, ResizeKeepsEntriesAndTheBackupFollows) {
  document->leakTemplate.templateInterval = 2e-4;
  document->leakTemplate.templateMean = 1e-12;
  ASSERT_TRUE(ResizeLeakTemplate(frame, 2));
  EXPECT_EQ(document->leakTemplate.templateInterval, 2e-4) << "a new template keeps the interval in force";
  EXPECT_EQ(document->leakTemplate.templateMean, 0.0);
  document->leakTemplate.entries[1] = {5e-12, 2};
  ASSERT_TRUE(ResizeLeakTemplate(frame, 5));
  EXPECT_EQ(document->leakTemplate.templateEntries, 5);
  EXPECT_EQ(document->leakTemplate.entries[1].count, 2);
  EXPECT_EQ(document->leakTemplate.entries[4].count, 0);
  EXPECT_DOUBLE_EQ(document->leakTemplate.templateInterval, 2e-4);
  ASSERT_TRUE(ResizeLeakTemplate(frame, 3)) << "large enough already";
  EXPECT_EQ(document->leakTemplate.templateEntries, 5);

  ASSERT_TRUE(ResetLeakTemplateBackup(frame));
  EXPECT_EQ(document->leakTemplate.backupEntries, 5);
  EXPECT_DOUBLE_EQ(document->leakTemplate.backupInterval, 2e-4);
  plat::ArmAllocationFailure(1);
  // The new block has to be obtained before the old one is given up, or this failure would lose
  // the five entries.
  ASSERT_TRUE(ResizeLeakTemplate(frame, 6) == false);
  plat::ArmAllocationFailure(0);
  EXPECT_EQ(document->leakTemplate.templateEntries, 5) << "a failed resize keeps the template";
  EXPECT_EQ(messages.Ids(), std::vector<int>{409});
}

}  // namespace
