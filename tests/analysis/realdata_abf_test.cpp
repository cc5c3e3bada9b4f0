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

}  // namespace
