// Every ABF recording of the shared data folder opens through the front end
// into a sweep table that matches what the reader reports.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "analysis_commands/file_commands.h"
#include "readers/abf/abf_reader.h"
#include "resources/vyr/dialog_abf_file.h"
#include "tests/analysis/test_support.h"

namespace {

struct ReaderSweep {
  std::uint32_t samples;
  double start;
};

struct ReaderView {
  AbfStatus openStatus = kAbfNoError;
  std::uint32_t mode = 0;
  double interval = 0;
  std::vector<ReaderSweep> sweeps;
  double firstValue = 0;
};

ReaderView AskReader(const std::string& path) {
  ReaderView view;
  AbfFile* reader = nullptr;
  EXPECT_EQ(CreateAbfFile(&reader), kAbfNoError);
  std::u16string wide(path.begin(), path.end());
  view.openStatus = OpenAbfFile(reader, wide.c_str());
  if (view.openStatus == kAbfNoError) {
    std::uint32_t count = 0;
    EXPECT_EQ(GetAbfSweepCount(reader, &count), kAbfNoError);
    EXPECT_EQ(GetAbfSampleInterval(reader, &view.interval), kAbfNoError);
    for (std::uint32_t s = 1; s <= count; ++s) {
      ReaderSweep sweep{};
      EXPECT_EQ(SelectAbfSweep(reader, static_cast<std::int32_t>(s)), kAbfNoError);
      EXPECT_EQ(GetAbfSweepSampleCount(reader, &sweep.samples), kAbfNoError);
      EXPECT_EQ(GetAbfSweepStartTime(reader, &sweep.start), kAbfNoError);
      EXPECT_EQ(GetAbfOperationMode(reader, &view.mode), kAbfNoError);
      if (s == 1 && sweep.samples > 0) {
        EXPECT_EQ(ReadAbfSamples(reader, 0, 0, 1, &view.firstValue), kAbfNoError);
      }
      view.sweeps.push_back(sweep);
    }
  }
  DeleteAbfFile(reader);
  return view;
}

std::vector<std::string> AbfFiles() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(HOLMIRA_DATA_DIR)) {
    if (entry.is_regular_file() && entry.path().extension() == ".abf") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

using RealDataAbfFrontEnd = WindowedDocumentTest;

TEST_F(RealDataAbfFrontEnd, EveryRecordingOpensIntoTheReadersSweeps) {
  ASSERT_TRUE(std::filesystem::is_directory(HOLMIRA_DATA_DIR))
      << "the shared recordings are missing: " << HOLMIRA_DATA_DIR;
  std::vector<std::string> files = AbfFiles();
  ASSERT_GE(files.size(), 10u) << "expected the ABF recordings under " << HOLMIRA_DATA_DIR;
  document->dataSettings.filterKind = 4;
  document->leakTemplate.sweepTableCapacity = 100000;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    ReaderView reader = AskReader(path);
    FreeDocumentBuffers(document);
    ASSERT_TRUE(AllocateFileTable(frame));
    messages.Clear();
    // Episodic sweeps are never split: the sweep points must hold the longest.
    std::uint32_t longest = 0;
    for (const ReaderSweep& s : reader.sweeps) longest = std::max(longest, s.samples);
    document->dataSettings.sweepPoints = reader.mode == 5 ? static_cast<std::int32_t>(std::max<std::uint32_t>(longest, 1)) : 100000;
    const char* cursor = nullptr;
    if (reader.openStatus == kAbfNoError) {
      h.OnModal(kAbfFileDialogId, [](plat::testing::DialogDriver& d) { d.Click(kAbfFileOk); });
    }
    int result = OpenDataFileOfType(frame, path.c_str(), 0, DataFilePClamp, &cursor, nullptr);
    if (reader.openStatus != kAbfNoError) {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(messages.shown.size(), 1u) << "the reader's refusal is shown";
      continue;
    }
    ASSERT_EQ(result, 0) << (messages.shown.empty() ? "" : messages.shown[0].text);
    const SweepTable& table = document->fileTable.records[0].sweeps;
    ASSERT_GE(table.count, 1);
    EXPECT_EQ(table.records[0].kind, SweepKindFileHeader);
    std::int32_t i = 1;
    std::int32_t longestPiece = 0;
    for (std::size_t s = 0; s < reader.sweeps.size(); ++s) {
      std::int32_t base = 0, remainder = 0;
      std::int32_t pieces = SplitLengthIntoSweeps(&document->dataSettings,
                                                  static_cast<std::int32_t>(reader.sweeps[s].samples), &base, &remainder);
      longestPiece = std::max(longestPiece, base + 1);
      std::int64_t first = 0;
      for (std::int32_t p = 0; p < pieces; ++p, ++i) {
        ASSERT_LT(i, table.count);
        const SweepRecord& r = table.records[i];
        std::int32_t length = p < remainder ? base + 1 : base;
        EXPECT_EQ(r.kind, SweepKindSweep);
        EXPECT_EQ(r.continuation, p > 0);
        EXPECT_EQ(r.sampleCount, length) << "sweep " << s + 1 << " piece " << p;
        EXPECT_EQ(r.readIndex[0], static_cast<std::int32_t>(s + 1));
        EXPECT_EQ(r.channelFirstSample[0], first);
        EXPECT_NEAR(r.startTime, reader.sweeps[s].start + first * reader.interval, 1e-9 + 1e-9 * std::fabs(r.startTime));
        EXPECT_DOUBLE_EQ(r.samplingInterval, reader.interval);
        first += length;
      }
    }
    EXPECT_EQ(i, table.count) << "no record beyond the reader's sweeps";
    EXPECT_EQ(document->fileTable.records[0].longestSweep, longestPiece);
    EXPECT_TRUE(messages.shown.empty());

    // The first sweep loads with the reader's samples.
    document->dataSettings.bufferPoints = std::max(longestPiece, 1);
    AllocateSweepBuffers(frame);
    std::int32_t firstSweep = FindNextSweepOfKind(&table, -1, SweepKindSweep);
    if (firstSweep < table.count && table.records[firstSweep].sampleCount > 0) {
      LoadSweep(document, 0, firstSweep);
      EXPECT_EQ(document->dataSettings.loadedPoints, table.records[firstSweep].sampleCount);
      EXPECT_NEAR(document->dataSettings.filteredBuffer[0], reader.firstValue,
                  1e-6 * std::fabs(reader.firstValue) + 1e-30);
    }
  }
}

// Channel 0 of one sweep as the reader gives it.
std::vector<double> ReaderSamples(const std::string& path, std::int32_t sweep) {
  std::vector<double> samples;
  AbfFile* reader = nullptr;
  EXPECT_EQ(CreateAbfFile(&reader), kAbfNoError);
  std::u16string wide(path.begin(), path.end());
  std::uint32_t count = 0;
  if (OpenAbfFile(reader, wide.c_str()) == kAbfNoError && SelectAbfSweep(reader, sweep) == kAbfNoError &&
      GetAbfSweepSampleCount(reader, &count) == kAbfNoError) {
    samples.resize(count);
    EXPECT_EQ(ReadAbfSamples(reader, 0, 0, count, samples.data()), kAbfNoError);
  }
  DeleteAbfFile(reader);
  return samples;
}

// Where the current jumps most between neighbouring samples within
// [from, to): a step of the command charges the membrane at once.
std::int64_t SteepestJump(const std::vector<double>& samples, std::int64_t from, std::int64_t to) {
  from = std::max<std::int64_t>(from, 1);
  to = std::min<std::int64_t>(to, static_cast<std::int64_t>(samples.size()));
  std::int64_t at = from;
  for (std::int64_t i = from; i < to; ++i) {
    if (std::fabs(samples[i] - samples[i - 1]) > std::fabs(samples[at] - samples[at - 1])) at = i;
  }
  return at;
}

// Detection on an epoch of a voltage-clamp family: the relevant segment must
// start and end where the command steps (the current's capacitive transient
// follows within a few samples), after the holding 1/64 of the sweep that
// precedes the epoch table, not that much earlier.
TEST_F(RealDataAbfFrontEnd, SelectedEpochWindowsLieWhereTheCurrentSteps) {
  ASSERT_TRUE(std::filesystem::is_directory(HOLMIRA_DATA_DIR))
      << "the shared recordings are missing: " << HOLMIRA_DATA_DIR;
  struct Case {
    const char* file;
    std::int32_t sweep;
    std::int32_t epoch;  // 1-based, every one a change of the command
    std::int64_t start, end;  // samples, from the sweep's first
  };
  // model_vc_step: a -80 mV step of 4000 samples from -70 mV, 10000 samples
  // per sweep (hold 156). 17o05024_vc_steps: epochs of 10000 samples at
  // -70, -110, -70, -50, -110 and -50 mV in sweep 1, 70000 samples per sweep
  // (hold 1093).
  const Case cases[] = {
      {"abf2/model_vc_step.abf", 1, 1, 156, 4156},    {"abf2/17o05024_vc_steps.abf", 1, 2, 11093, 21093},
      {"abf2/17o05024_vc_steps.abf", 1, 3, 21093, 31093}, {"abf2/17o05024_vc_steps.abf", 1, 4, 31093, 41093},
      {"abf2/17o05024_vc_steps.abf", 1, 5, 41093, 51093}, {"abf2/17o05024_vc_steps.abf", 1, 6, 51093, 61093},
  };
  constexpr std::int64_t kTransientLag = 5;  // samples from the command step to the current's jump
  for (const Case& c : cases) {
    const std::string path = std::string(HOLMIRA_DATA_DIR) + "/" + c.file;
    SCOPED_TRACE(std::string(c.file) + " epoch " + std::to_string(c.epoch));
    FreeDocumentBuffers(document);
    ASSERT_TRUE(AllocateFileTable(frame));
    document->fileTable.abfDetectionMode = kPClampDetectionSelected;
    document->fileTable.abfDetectionEpoch = c.epoch;
    h.OnModal(kAbfFileDialogId, [](plat::testing::DialogDriver& d) { d.Click(kAbfFileOk); });
    const char* cursor = nullptr;
    ASSERT_EQ(OpenDataFileOfType(frame, path.c_str(), 0, DataFilePClamp, &cursor, nullptr), 0);
    const SweepRecord& r = document->fileTable.records[0].sweeps.records[c.sweep];
    const double dt = r.samplingInterval;
    const auto start = std::llround(r.relevantStart / dt);
    const auto end = std::llround(r.relevantEnd / dt);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
    ASSERT_EQ(r.boundaryCount, 2);
    EXPECT_NEAR(r.boundaries[0] - r.startTime, r.relevantStart, 1e-9);
    EXPECT_NEAR(r.boundaries[1] - r.startTime, r.relevantEnd, 1e-9);

    // The current jumps where the command steps, not where the epochs'
    // durations summed from the sweep's first sample would put the step.
    const std::vector<double> current = ReaderSamples(path, c.sweep);
    ASSERT_FALSE(current.empty());
    constexpr std::int64_t kReach = 300;
    const std::int64_t rise = SteepestJump(current, start - kReach, start + kReach);
    const std::int64_t fall = SteepestJump(current, end - kReach, end + kReach);
    EXPECT_GE(rise, start);
    EXPECT_LE(rise, start + kTransientLag);
    EXPECT_GE(fall, end);
    EXPECT_LE(fall, end + kTransientLag);
  }
  EXPECT_TRUE(messages.shown.empty());
}

// An event table may name an epoch that an ABF2 file does not describe (the
// file's dialog offers only the epochs it has). The reader places no window
// for it; the file still opens, its detection window summed from the
// sweep's first sample out of the epochs the file has.
TEST_F(RealDataAbfFrontEnd, AnEpochTheFileDoesNotDescribeStillOpensFromAnEventTable) {
  const std::string path = std::string(HOLMIRA_DATA_DIR) + "/abf2/model_vc_step.abf";
  ASSERT_TRUE(std::filesystem::exists(path)) << "the shared recordings are missing: " << path;
  ASSERT_TRUE(AllocateFileTable(frame));
  // Detection epoch 2 (the file has one), "Selected"; no sweep value;
  // channel 0; scaling 1.
  const char text[] = "\t2\t2\t3\t1\t0\t1.0E+00\r\n";
  const char* cursor = text;
  ASSERT_EQ(OpenDataFileOfType(frame, path.c_str(), 5, DataFilePClamp, &cursor, text + sizeof text - 1), 0)
      << (messages.shown.empty() ? "" : messages.shown[0].text);
  const SweepRecord& r = document->fileTable.records[0].sweeps.records[1];
  EXPECT_NEAR(r.relevantStart, 4000 * r.samplingInterval, 1e-12) << "after the 4000 samples of epoch 1";
  EXPECT_NEAR(r.relevantEnd, r.relevantStart, 1e-12) << "an epoch without samples";
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
