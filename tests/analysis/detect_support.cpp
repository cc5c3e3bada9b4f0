/*
 * Serves sweeps from an in-memory map in place of files on disk, and holds the fixture that
 * installs this source. ScopedFakeFrontEnd replaces the open, prepare, close and read operations
 * of one data file type and puts the previous ones back when destroyed. A test fills FakeFiles()
 * under a path, then DetectTest::OpenFake opens that path through the ordinary open call. Reads
 * look the path up again and compute the samples on demand, so an entry must stay in the map while
 * its file is in use.
 */
#include "tests/analysis/detect_support.h"

#include <fstream>

#include "analysis/detection.h"
#include "analysis_commands/file_commands.h"
#include "platform/sys/sys.h"
#include "tests/analysis/test_front_end.h"

namespace {

bool OpenFake(WindowRecord* window, std::int32_t index, std::int32_t version, const char** cursor,
              const char* end) {
  DataFileRecord* record = GetDataFileRecord(window, index);
  if (record == nullptr) return false;
  auto found = FakeFiles().find(record->path);
  if (found == FakeFiles().end()) {
    ShowFileErrorText(window, "The fake file does not exist.");
    return false;
  }
  // Only a file opened from an event table brings text to parse; DetectTest::OpenFake passes a
  // pointer to a null cursor and skips this.
  if (cursor != nullptr && *cursor != nullptr) {
    if (!record->descriptorParser(window, record, version, cursor, end)) {
      ShowEventImportError(window, "has the wrong format.");
      return false;
    }
  }
  std::vector<TestSweep> sweeps;  // scale 1 and no offset
  for (const FakeSweep& f : found->second.sweeps) {
    TestSweep& s = sweeps.emplace_back();
    s.startTime = f.startTime;
    s.sampleCount = f.sampleCount;
    s.samplingInterval = f.samplingInterval;
    s.continuation = f.continuation;
    s.boundaries = f.boundaries;
  }
  return AddTestSweepRecords(window, record, sweeps);
}

void CloseFake(WindowRecord*, DataFileRecord* record) { record->fileHandle = kNoFileHandle; }

int ReadFake(WindowRecord* window, DataFileRecord* record, std::int32_t, std::int32_t first, std::int32_t count,
             const std::int32_t index[3], double* buffer, double** samples) {
  auto found = FakeFiles().find(record->path);
  if (found == FakeFiles().end()) {
    ShowFileErrorText(window, "The fake file went away.");
    return -1;
  }
  // Samples count from the start of the record: with first = 100, buffer[0] receives sample 100.
  for (std::int32_t i = 0; i < count; ++i) buffer[i] = found->second.sample(index[0], first + i);
  *samples = buffer;
  return 0;
}

}  // namespace

std::map<std::string, FakeFile>& FakeFiles() {
  static std::map<std::string, FakeFile> files;
  return files;
}

ScopedFakeFrontEnd::ScopedFakeFrontEnd(std::uint8_t type) : type_(type) {
  // Works on a copy, so operations not replaced below stay those of the real type.
  DataFileTypeOps ops = *GetDataFileTypeOps(type);
  ops.open = OpenFake;
  ops.prepare = nullptr;
  ops.close = CloseFake;
  ops.read = ReadFake;
  previous_ = ReplaceDataFileTypeOps(type, ops);
}

ScopedFakeFrontEnd::~ScopedFakeFrontEnd() { ReplaceDataFileTypeOps(type_, previous_); }

void DetectTest::SetUp() {
  FakeFiles().clear();
  DocumentTest::SetUp();
  document->dataSettings.filterKind = 4;  // "None": the samples as they are
  frontEnd = std::make_unique<ScopedFakeFrontEnd>();
}

void DetectTest::TearDown() {
  plat::ArmAllocationFailure(0);
  CloseDetectionDialog(document);
  DocumentTest::TearDown();
  // Removed only after the document's teardown, so that a file closed there still reaches
  // CloseFake.
  frontEnd.reset();
  FakeFiles().clear();
}

std::int32_t DetectTest::OpenFake(const std::string& path) {
  FileTable& files = document->fileTable;
  if (files.records == nullptr) {
    EXPECT_TRUE(AllocateFileTable(frame));
  }
  // Taken before the open, because the new record lands at the old count.
  std::int32_t index = files.count;
  const char* noCursor = nullptr;
  EXPECT_EQ(OpenDataFileOfType(frame, path.c_str(), 0, DataFilePClamp, &noCursor, nullptr), 0);
  DataFileRecord* record = GetDataFileRecord(frame, index);
  if (record == nullptr) return -1;
  record->pclamp = {1, 0, 2, 1, 0, 1.0};
  LoadOpenedDataFile(frame, index, record->longestSweep);
  return index;
}

SweepRecord& DetectTest::Record(std::int32_t file, std::int32_t record) {
  // The tests reach a file's first sweep as record 1, while its sample function counts sweeps from
  // 0. Neither index is range-checked.
  return document->fileTable.records[file].sweeps.records[record];
}

void WriteTextFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}
