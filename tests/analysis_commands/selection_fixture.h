// A document with data files built record by record (series headers, sweeps
// of any length and sampling interval, relevant segments), read through the
// test front end, for the selection and HMM commands and for the segments
// a segments fit reads.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/document.h"
#include "analysis/file_table.h"
#include "analysis/selected_segments.h"
#include "analysis_commands/file_commands.h"
#include "analysis_windows/window_services.h"
#include "numerics/fit/fit_methods.h"
#include "tests/analysis/test_front_end.h"
#include "tests/analysis/test_support.h"

// One record of a built file: a series header, or a sweep with its samples,
// interval and relevant-segment boundaries (relative to its start).
struct RecordSpec {
  bool header = false;
  std::int32_t samples = 1000;
  double interval = 1e-4;
  std::vector<double> boundaries;
  double defaultStart = 0;  // the segment the reader set; end 0: none
  double defaultEnd = 0;
};

inline RecordSpec Header() { return RecordSpec{true, 0, 0, {}, 0, 0}; }
inline RecordSpec Sweep(std::vector<double> boundaries = {}, std::int32_t samples = 1000, double interval = 1e-4) {
  return RecordSpec{false, samples, interval, std::move(boundaries), 0, 0};
}

class SelectionTest : public WindowedDocumentTest {
 protected:
  void SetUp() override {
    WindowedDocumentTest::SetUp();
    document->fileTable.dataFileType = DataFilePClamp;
    document->dataSettings.filterKind = 4;  // the samples as read
    ASSERT_TRUE(AllocateFileTable(frame));
  }
  // Opening a file opens the Data window; it goes before the frame.
  void TearDown() override {
    CloseAllAnalysisWindows(document);
    WindowedDocumentTest::TearDown();
  }

  // Adds a file whose records follow the specs (record 0 is always a file
  // header); sweep k of the document (counted over all files) reads its
  // samples from the front end's sample function as sweep k. Start() then
  // makes the first file's first sweep current.
  std::int32_t AddFile(const std::vector<RecordSpec>& records) {
    const std::string name = "file" + std::to_string(document->fileTable.count) + ".abf";
    const std::int32_t index =
        AddDataFileRecord(frame, name.c_str(), static_cast<std::int32_t>(name.size()), DataFilePClamp);
    EXPECT_GE(index, 0);
    if (index < 0) return -1;
    DataFileRecord* file = &document->fileTable.records[index];
    double start = 0;
    EXPECT_GE(AddSweepRecord(frame, &file->sweeps, 0.0, SweepKindFileHeader), 0);
    for (const RecordSpec& spec : records) {
      const std::int32_t i =
          AddSweepRecord(frame, &file->sweeps, start, spec.header ? SweepKindFileHeader : SweepKindSweep);
      EXPECT_GE(i, 0);
      if (i < 0 || spec.header) continue;
      SweepRecord& r = file->sweeps.records[i];
      r.sampleCount = spec.samples;
      r.samplingInterval = spec.interval;
      r.scaleFactor = 1.0;
      r.relevantStart = spec.defaultStart;
      r.relevantEnd = spec.defaultEnd;
      r.readIndex[0] = sweepCounter_++;
      SetBoundaries(&r, spec.boundaries);
      file->longestSweep = std::max(file->longestSweep, spec.samples);
      start += spec.samples * spec.interval + 1.0;
    }
    longest_ = std::max(longest_, file->longestSweep);
    return index;
  }
  // The sweep buffers for the longest sweep, and the first sweep loaded.
  void Start() {
    LoadOpenedDataFile(frame, 0, longest_);
    ASSERT_EQ(document->fileTable.currentFile, 0);
  }

  void SetBoundaries(SweepRecord* r, const std::vector<double>& b) {
    const auto n = static_cast<std::int32_t>(b.size());
    if (n > r->boundaryCapacity) {
      ASSERT_TRUE(GrowSegmentBoundaries(frame, r, n));
    }
    std::copy(b.begin(), b.end(), r->boundaries);
    r->boundaryCount = n;
  }

  SweepRecord& Record(std::int32_t file, std::int32_t index) {
    return document->fileTable.records[file].sweeps.records[index];
  }
  std::vector<double> BoundsOf(std::int32_t file, std::int32_t index) {
    const SweepRecord& r = Record(file, index);
    return std::vector<double>(r.boundaries, r.boundaries + r.boundaryCount);
  }
  void MakeCurrent(std::int32_t file, std::int32_t index) {
    LoadSweep(document, file, index);
    ASSERT_EQ(document->fileTable.currentFile, file);
    ASSERT_EQ(document->leakTemplate.currentSweep, index);
  }

  ScopedTestFrontEnd frontEnd;

 private:
  std::int32_t sweepCounter_ = 0;
  std::int32_t longest_ = 0;
};

// The selected segments as Selection > Load made them, for the target of a
// segments fit: the filtered samples at the table's interval, with the
// stimulus level of each one's sweep, in order (a segment without samples
// or without its file or sweep is left out). No command of the program fits
// segments, so the tests gather the target's segments themselves.
inline std::vector<SegmentFitData> GatherSegmentFitData(WindowRecord* frame) {
  std::vector<SegmentFitData> segments;
  DocumentState* document = DocumentOf(frame);
  const SelectedSegmentTable& table = document->selectedSegments;
  const std::int32_t count = table.records != nullptr ? table.count : 0;
  const FileTable& files = document->fileTable;
  for (std::int32_t index = 0; index < count; ++index) {
    const SelectedSegment* segment = GetSelectedSegment(frame, index);
    if (segment == nullptr || segment->samples == nullptr || segment->sampleCount < 1) continue;
    if (segment->fileIndex < 0 || segment->fileIndex >= files.count) continue;
    const SweepTable& sweeps = files.records[segment->fileIndex].sweeps;
    if (segment->sweepIndex < 0 || segment->sweepIndex >= sweeps.count) continue;
    segments.push_back({segment->samples, segment->sampleCount, table.convertedInterval,
                        sweeps.records[segment->sweepIndex].stimulusLevel});
  }
  return segments;
}
