/*
 * Puts test functions in place of one file type's open, prepare, close and read operations, so
 * document code runs against sweeps a test describes in memory. Constructing a ScopedTestFrontEnd
 * resets the one static TestSource, so a test fills in its sweeps after that and before it opens a
 * file. Opening turns the descriptions into sweep records, and reading computes samples on demand.
 * The destructor puts the earlier operations back.
 */
#include "tests/analysis/test_front_end.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "analysis/messages.h"

bool AddTestSweepRecords(WindowRecord* window, DataFileRecord* record, const std::vector<TestSweep>& sweeps) {
  if (AddSweepRecord(window, &record->sweeps, 0.0, SweepKindFileHeader) < 0) return false;
  std::int32_t sweepIndex = 0;
  for (const TestSweep& s : sweeps) {
    std::int32_t i = AddSweepRecord(window, &record->sweeps, s.startTime, SweepKindSweep);
    if (i < 0) return false;
    SweepRecord& r = record->sweeps.records[i];
    std::string name = "Episode " + std::to_string(sweepIndex + 1);
    std::strncpy(r.name, name.c_str(), sizeof r.name - 1);
    r.continuation = s.continuation;
    r.sampleCount = s.sampleCount;
    r.samplingInterval = s.samplingInterval;
    r.scaleFactor = s.scaleFactor;
    r.sampleOffset = s.sampleOffset;
    std::vector<double> b = s.boundaries;
    // Without boundaries the sweep is one segment: 640 samples at 1e-4 s give 0 and 0.064.
    if (b.empty()) b = {0.0, s.sampleCount * s.samplingInterval};
    if (static_cast<std::int32_t>(b.size()) > r.boundaryCapacity &&
        !GrowSegmentBoundaries(window, &r, static_cast<std::int32_t>(b.size()))) {
      return false;
    }
    // Boundaries are stored as absolute times, so a sweep starting at 2 s gets 2 and 2.064, while
    // relevantStart and relevantEnd below stay relative to its start.
    for (double t : b) InsertSegmentBoundary(&r, s.startTime + t);
    r.relevantStart = b.size() >= 2 ? b[0] : 0;
    r.relevantEnd = b.size() >= 2 ? b[1] : 0;
    // Counts described sweeps only, without the header record; ReadTestSweep passes index[0] to
    // the sample function as the sweep number.
    r.readIndex[0] = sweepIndex++;
    record->longestSweep = std::max(record->longestSweep, s.sampleCount);
  }
  return true;
}

namespace {

bool OpenTestFile(WindowRecord* window, std::int32_t index, std::int32_t, const char**, const char*) {
  TestSource& source = CurrentTestSource();
  // Counted before the failure check, so refused opens count too.
  ++source.opens;
  if (source.failOpen) return false;
  DataFileRecord* record = GetDataFileRecord(window, index);
  return AddTestSweepRecords(window, record, source.sweeps);
}

void CloseTestFile(WindowRecord*, DataFileRecord* record) {
  ++CurrentTestSource().closes;
  if (record->fileHandle != kNoFileHandle) CloseFileHandle(record->fileHandle);
  // Cleared so that a second close does not close the same handle again.
  record->fileHandle = kNoFileHandle;
}

int ReadTestSweep(WindowRecord* window, DataFileRecord*, std::int32_t, std::int32_t first,
                  std::int32_t count, const std::int32_t index[3], double* buffer, double** samples) {
  TestSource& source = CurrentTestSource();
  ++source.reads;
  if (source.failRead) {
    ShowFileErrorText(window, "test read failure");
    return -1;
  }
  for (std::int32_t i = 0; i < count; ++i) buffer[i] = source.sample(index[0], first + i);
  *samples = buffer;
  return 0;
}

}  // namespace

TestSource& CurrentTestSource() {
  static TestSource source;
  return source;
}

ScopedTestFrontEnd::ScopedTestFrontEnd(std::uint8_t type) : type_(type) {
  CurrentTestSource() = TestSource{};
  // Starts from a copy, so operations not replaced below stay those of the real type.
  DataFileTypeOps ops = *GetDataFileTypeOps(type);
  ops.open = OpenTestFile;
  ops.prepare = nullptr;
  ops.close = CloseTestFile;
  ops.read = ReadTestSweep;
  previous_ = ReplaceDataFileTypeOps(type, ops);
}

ScopedTestFrontEnd::~ScopedTestFrontEnd() { ReplaceDataFileTypeOps(type_, previous_); }
