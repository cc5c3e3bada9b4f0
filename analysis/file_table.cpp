/*
 * Keeps a document's open data files in one array that does not grow, and routes work on them to
 * the functions of their format through a table indexed by type. AllocateFileTable must succeed
 * before a record can be added. Opening runs from OpenDataFileOfType through CreateDataFileRecord,
 * AddDataFileRecord and PrepareDataFile to the format's own open function, and a failure on the
 * way takes the new record out again. Closing calls the format's close function first, then frees
 * the sweeps and moves later records down, so indexes and record pointers held across a removal
 * may mean another file.
 */
#include "analysis/file_table.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "analysis/document.h"
#include "analysis/event_table_file.h"
#include "analysis/descriptors.h"
#include "analysis/frontend_abf.h"
#include "analysis/frontend_igor.h"
#include "analysis/frontend_korvel.h"
#include "analysis/frontend_plenix.h"
#include "analysis/frontend_pulse.h"
#include "analysis/frontend_raw.h"
#include "analysis/messages.h"

namespace {

// Indexed directly by the data file type, so the rows must stay in the order of the type values.
// Not const, because ReplaceDataFileTypeOps overwrites single rows.
DataFileTypeOps gTypeOps[kDataFileTypeCount] = {
    {OpenPClampDataFile, PreparePClampDataFile, ClosePClampDataFile, ReadPClampSweep, ParsePClampDescriptor,
     WritePClampDescriptor},
    {OpenKorvelDataFile, PrepareKorvelDataFile, CloseKorvelDataFile, ReadKorvelSweep, ParseKorvelDescriptor,
     WriteKorvelDescriptor},
    {OpenPlenixDataFile, PreparePlenixDataFile, ClosePlenixDataFile, ReadPlenixSweep, ParsePlenixDescriptor,
     WritePlenixDescriptor},
    {OpenPulseDataFile, PreparePulseDataFile, ClosePulseDataFile, ReadPulseSweep, ParsePulseDescriptor,
     WritePulseDescriptor},
    {OpenIgorWaveDataFile, PrepareIgorWaveDataFile, CloseIgorWaveDataFile, ReadIgorWaveSweep,
     ParseIgorWaveDescriptor, WriteIgorWaveDescriptor},
    {OpenRawContinuousDataFile, PrepareRawContinuousDataFile, CloseRawContinuousDataFile,
     ReadRawContinuousSweep, ParseRawContinuousDescriptor, WriteRawContinuousDescriptor},
};

// For these types PrepareDataFile opens the handle into the record itself; for the others it
// leaves that to the format's functions.
bool IsSelfReadType(std::uint8_t type) {
  return type == DataFilePlenix || type == DataFileIgorWave || type == DataFileRawContinuous;
}

// Whether two paths lead to the same file: the same device and inode where
// both can be looked at, which sees through links and every spelling of a
// path; otherwise (a file gone since it was opened) the same absolute path
// once links, "." and ".." are resolved as far as they exist.
bool NameTheSameFile(const char* first, const char* second) {
  namespace fs = std::filesystem;
  std::error_code error;
  const bool same = fs::equivalent(first, second, error);
  // equivalent also returns false when it fails, so its answer counts only with the error clear.
  if (!error) return same;
  std::error_code firstError, secondError;
  const fs::path a = fs::weakly_canonical(first, firstError);
  const fs::path b = fs::weakly_canonical(second, secondError);
  // With no resolved path to compare, only identical spelling counts as the same file.
  if (firstError || secondError) return std::strcmp(first, second) == 0;
  return a == b;
}

}  // namespace

const DataFileTypeOps* GetDataFileTypeOps(std::uint8_t type) {
  if (type >= kDataFileTypeCount) return nullptr;
  return &gTypeOps[type];
}

// Returns the row that was in force, so a caller can put it back later. An out-of-range type
// changes nothing and returns an empty row.
DataFileTypeOps ReplaceDataFileTypeOps(std::uint8_t type, const DataFileTypeOps& ops) {
  DataFileTypeOps previous{};
  if (type >= kDataFileTypeCount) return previous;
  previous = gTypeOps[type];
  gTypeOps[type] = ops;
  return previous;
}

// Drops the records pointer without freeing it, so a table that is still allocated must go through
// FreeFileTable first.
void ResetFileTable(FileTable* table) {
  table->currentFile = -1;
  table->eventsUntitled = 1;
  std::memset(table->eventFileName, 0, sizeof table->eventFileName);
  table->eventsSaved = 1;
  table->records = nullptr;
  table->count = 0;
  // This is only the size wanted for the next allocation; allocated stays 0 until
  // AllocateFileTable has made the array.
  table->capacity = 20;
  table->allocated = 0;
  table->selectedEvent = -1;
  table->rawGain = 1.0;
  table->rawSamplingInterval = 0.0001;
  table->rawDataOffset = 0;
  table->rawAdScale = 0.3125;
  table->rawByteOrder = kRawBigEndian;
  table->rawDataType = kRawInt16Samples;
  table->pulseYSegmentMode = kPulseWindowAllSegments;
  table->pulseYSegmentNumber = 1;
  table->pulseXSegmentMode = kPulseValueFromRelevantSegment;
  table->pulseXSegmentNumber = 1;
  table->pulseRelevantValueMode = kPulseValueAmplitude;
  table->abfDetectionEpoch = 1;
  table->abfDetectionMode = kPClampDetectionAll;
  table->abfSweepValueMode = kPClampSweepValueNone;
  table->abfSweepValueEpoch = 1;
  table->abfScaling = 1.0;
  table->pulseChannel = 0;
  table->abfChannel = 0;
  table->korvelChannel = 0;
  table->plenixChannel = 0;
  table->dataFileType = DataFilePulse;
}

bool AllocateFileTable(WindowRecord* window) {
  DocumentState* document = DocumentOf(window);
  FileTable& table = document->fileTable;
  // An existing table is kept with its records, so repeated calls are harmless and a changed
  // capacity waits until the table has been freed.
  if (table.records != nullptr) return true;
  void* records = nullptr;
  // A capacity of zero or less, or one whose byte size would overflow, skips the allocation and
  // ends in the same out-of-memory message as a failed one.
  if (table.capacity > 0 &&
      static_cast<std::uint64_t>(table.capacity) <= SIZE_MAX / sizeof(DataFileRecord)) {
    records = AllocGlobalMemory(static_cast<std::size_t>(table.capacity) * sizeof(DataFileRecord));
  }
  if (records == nullptr) {
    ShowOutOfMemoryFor(window, "file table");
    return false;
  }
  // The slots are not cleared here, as AddDataFileRecord zeroes each one before filling it.
  table.records = static_cast<DataFileRecord*>(records);
  table.count = 0;
  table.allocated = table.capacity;
  document->filelistWindow.firstVisibleRow = 0;
  return true;
}

void FreeFileTable(WindowRecord* window) {
  DocumentState* document = DocumentOf(window);
  FileTable& table = document->fileTable;
  if (table.records != nullptr) {
    // The files must be closed while the array still exists, since their handles and sweep tables
    // are reached through it.
    CloseDataFiles(window, 0, table.count);
    FreeGlobalMemory(table.records);
  }
  table.records = nullptr;
  table.count = 0;
  table.allocated = 0;
  table.currentFile = -1;
  table.selectedEvent = -1;
}

// Appends a record and returns its index, or -1. The count goes up only in the last statement, so
// a failure before it leaves the table as it was.
std::int32_t AddDataFileRecord(WindowRecord* window, const char* name, std::int32_t nameSize,
                               std::uint8_t type) {
  DocumentState* document = DocumentOf(window);
  FileTable& table = document->fileTable;
  if (type >= kDataFileTypeCount || table.records == nullptr) return -1;
  // The records of the open table, not the setting: File Settings may have
  // changed the capacity since the table was made.
  if (table.count >= table.allocated) {
    ShowStringMessage(window, 481);
    return -1;
  }
  DataFileRecord* record = &table.records[table.count];
  std::memset(record, 0, sizeof *record);
  record->type = type;
  std::size_t length = 0;
  std::size_t limit = nameSize > 0 ? static_cast<std::size_t>(nameSize) : 0;
  // Leaves room for the terminator, which the memset above has already written. A longer name is
  // cut off to fit.
  if (limit > kPathBufferSize - 1) limit = kPathBufferSize - 1;
  while (length < limit && name[length] != '\0') ++length;
  std::memcpy(record->path, name, length);
  if (!AllocateSweepTable(window, &record->sweeps, document->leakTemplate.sweepTableCapacity)) {
    std::memset(record, 0, sizeof *record);
    return -1;
  }
  // Parser and writer are copied into the record, so a later ReplaceDataFileTypeOps does not reach
  // files already added; open, prepare, close and read are looked up in the table at each use.
  record->descriptorParser = gTypeOps[type].parser;
  record->descriptorWriter = gTypeOps[type].writer;
  return table.count++;
}

// Shows an error for a bad index, unlike CurrentFileRecord, which returns null silently because
// having no current file is a normal state.
DataFileRecord* GetDataFileRecord(WindowRecord* window, std::int32_t index) {
  FileTable& table = DocumentOf(window)->fileTable;
  if (table.records == nullptr || index < 0 || index >= table.count) {
    ShowEventPositionError(window);
    return nullptr;
  }
  return &table.records[index];
}

DataFileRecord* CurrentFileRecord(DocumentState* document) {
  FileTable& files = document->fileTable;
  if (files.records == nullptr || files.currentFile < 0 || files.currentFile >= files.count) return nullptr;
  return &files.records[files.currentFile];
}

SweepRecord* CurrentSweepRecord(DocumentState* document) {
  DataFileRecord* file = CurrentFileRecord(document);
  if (file == nullptr) return nullptr;
  SweepTable& table = file->sweeps;
  const std::int32_t sweep = document->leakTemplate.currentSweep;
  if (table.records == nullptr || sweep < 0 || sweep >= table.count) return nullptr;
  SweepRecord* record = &table.records[sweep];
  // The sweep table also holds records of other kinds; an index that lands on one of those gives
  // no current sweep.
  return record->kind == SweepKindSweep ? record : nullptr;
}

// Frees sweep tables but closes no file handles, which is why CloseDataFiles does its work before
// calling this. A range that does not lie wholly inside the table is ignored.
void RemoveDataFileRecords(WindowRecord* window, std::int32_t first, std::int32_t n) {
  DocumentState* document = DocumentOf(window);
  FileTable& table = document->fileTable;
  // Comparing n with count - first, rather than first + n with count, cannot overflow for a large
  // n.
  if (table.records == nullptr || first < 0 || first >= table.count || n < 0 ||
      n > table.count - first) {
    return;
  }
  for (std::int32_t i = first; i < first + n; ++i) FreeSweepTable(window, &table.records[i].sweeps);
  // With 5 records, first 1 and n 2, the tail is 2: records 3 and 4 move to 1 and 2, slots 3 and 4
  // are cleared, and the count becomes 3.
  std::int32_t tail = table.count - first - n;
  std::memmove(&table.records[first], &table.records[first + n],
               static_cast<std::size_t>(tail) * sizeof(DataFileRecord));
  // After the move the vacated slots still hold copies of the moved records, including their sweep
  // table pointers; clearing them leaves one owner for each.
  std::memset(&table.records[table.count - n], 0, static_cast<std::size_t>(n) * sizeof(DataFileRecord));
  table.count -= n;
  // The current file is an index into this table: it follows its record down,
  // and a removed current file leaves no current sweep behind.
  if (table.currentFile >= first + n) {
    // In the example above, current file 4 becomes 2 and still means the same file. The selected
    // event and sweep stay valid, so they are left alone.
    table.currentFile -= n;
  } else if (table.currentFile >= first) {
    table.currentFile = -1;
    table.selectedEvent = -1;
    document->leakTemplate.currentSweep = -1;
    document->dataSettings.loadedPoints = 0;
  }
}

void CloseDataFiles(WindowRecord* window, std::int32_t first, std::int32_t n) {
  FileTable& table = DocumentOf(window)->fileTable;
  if (table.records == nullptr || first < 0 || n <= 0 || first >= table.count ||
      n > table.count - first) {
    return;
  }
  // Every file in the range is closed before any record moves, so the indexes hold throughout the
  // loop.
  for (std::int32_t i = first; i < first + n; ++i) {
    DataFileRecord* record = &table.records[i];
    const DataFileTypeOps* ops = GetDataFileTypeOps(record->type);
    if (ops != nullptr && ops->close != nullptr) {
      ops->close(window, record);
    } else if (record->fileHandle != kNoFileHandle) {
      CloseFileHandle(record->fileHandle);
    }
    // Cleared whichever branch ran, so the record no longer refers to a closed handle when it is
    // removed.
    record->fileHandle = kNoFileHandle;
    record->reader = nullptr;
  }
  RemoveDataFileRecords(window, first, n);
}

// Returns 0 on success, not the new index, and -1 on failure. The cursor and end are handed on
// unchanged to the format's open function.
int OpenDataFileOfType(WindowRecord* window, const char* path, std::int32_t tableVersion,
                       std::uint8_t type, const char** cursor, const char* end) {
  DocumentState* document = DocumentOf(window);
  if (document->fileTable.dataFileType != DataFilePulse) document->fileTable.pulseRelevantValueMode = kPulseValueNone;
  if (type >= kDataFileTypeCount) return -1;
  if (gTypeOps[type].open == nullptr) {
    ShowUnknownFileType(window);
    return -1;
  }
  std::int32_t index = CreateDataFileRecord(window, path, type);
  if (index < 0) return index;
  if (gTypeOps[type].open(window, index, tableVersion, cursor, end)) return 0;
  // The format's open may already have filled in part of the record, so its close function runs
  // too, not just the removal.
  CloseDataFiles(window, index, 1);
  return -1;
}

std::int32_t CreateDataFileRecord(WindowRecord* window, const char* path, std::uint8_t type) {
  char copy[kPathBufferSize] = {};
  CopyPathString(copy, path);
  std::int32_t index = AddDataFileRecord(window, copy, kPathBufferSize, type);
  if (index < 0) return -1;
  DataFileRecord* record = &DocumentOf(window)->fileTable.records[index];
  // The error is a code rather than a message, so that it can be shown here together with the
  // path.
  int error = PrepareDataFile(record, copy);
  if (error != 0) {
    ShowCannotOpenFile(window, copy, error);
    RemoveDataFileRecords(window, index, 1);
    return -1;
  }
  return index;
}

int PrepareDataFile(DataFileRecord* record, const char* path) {
  if (IsSelfReadType(record->type)) {
    int error = OpenExistingFile(path, &record->fileHandle, 1);
    if (error != 0) {
      record->fileHandle = kNoFileHandle;
      return error;
    }
  }
  const DataFileTypeOps* ops = GetDataFileTypeOps(record->type);
  if (ops != nullptr && ops->prepare != nullptr) return ops->prepare(record);
  return 0;
}

// Igor wave and raw continuous files have no channel of their own here and give 0, so in
// FindSameOpenDataFile they are told apart by path alone.
std::int32_t DataFileChannel(const DataFileRecord* record) {
  switch (record->type) {
    case DataFilePClamp: return record->pclamp.channel;
    case DataFileKorvel: return record->korvel.channel;
    case DataFilePlenix: return record->plenix.channel;
    case DataFilePulse: return record->pulse.channel;
    default: return 0;
  }
}

// Returns the lowest index of another record with the same type, channel and file, or -1. One file
// opened on two channels counts as two different files.
std::int32_t FindSameOpenDataFile(WindowRecord* window, std::int32_t index) {
  const FileTable& table = DocumentOf(window)->fileTable;
  if (table.records == nullptr || index < 0 || index >= table.count) return -1;
  const DataFileRecord& record = table.records[index];
  for (std::int32_t i = 0; i < table.count; ++i) {
    const DataFileRecord& other = table.records[i];
    // The cheap comparisons come first, so the file system is asked only about records that could
    // match.
    if (i == index || other.type != record.type || DataFileChannel(&other) != DataFileChannel(&record)) continue;
    if (NameTheSameFile(other.path, record.path)) return i;
  }
  return -1;
}

int ReadSweepData(WindowRecord* window, DataFileRecord* record, std::int32_t channel,
                  std::int32_t firstSample, std::int32_t count, std::int32_t index1,
                  std::int32_t index2, std::int32_t index3, double* buffer, double** samples) {
  const DataFileTypeOps* ops = GetDataFileTypeOps(record->type);
  if (ops == nullptr || ops->read == nullptr) {
    ShowUnknownFileType(window);
    return -1;
  }
  // The three indexes pass through uninterpreted; their meaning belongs to the format's read
  // function.
  const std::int32_t indexes[3] = {index1, index2, index3};
  return ops->read(window, record, channel, firstSample, count, indexes, buffer, samples);
}

// Returns 0 only when the whole block was read. On -1 the message has been shown and the buffer
// may be partly filled.
int ReadFileBlock(WindowRecord* window, DataFileRecord* record, std::int64_t offset, void* buffer,
                  std::int32_t byteCount) {
  int error = SetFilePosition64(record->fileHandle, FileSeekStart, offset);
  if (error == 0) {
    // Goes in as the number of bytes wanted and comes back as the number read: 1000 returned for
    // 4096 wanted is a failure even without an error code.
    std::int32_t count = byteCount;
    error = ReadFileBytes(record->fileHandle, buffer, &count);
    if (error == 0 && count != byteCount) {
      // The file ends before the block: the samples it should hold do not exist.
      ShowFileReadError(window, record->path, 0);
      return -1;
    }
  }
  if (error != 0) {
    ShowFileReadError(window, record->path, error);
    return -1;
  }
  return 0;
}

void DeselectFileSweeps(WindowRecord*, DataFileRecord* record) {
  for (std::int32_t i = 0; i < record->sweeps.count; ++i) {
    SweepRecord& sweep = record->sweeps.records[i];
    if (sweep.kind == SweepKindSweep) sweep.boundaryCount = 0;
  }
}

// A bad index has already been reported by GetDataFileRecord; a record without a writer returns -1
// with no message.
int WriteDataFileDescriptor(WindowRecord* window, std::int32_t index, FileHandle* file) {
  DataFileRecord* record = GetDataFileRecord(window, index);
  if (record == nullptr || record->descriptorWriter == nullptr) return -1;
  return record->descriptorWriter(window, record, file);
}

void InitDataFileTableModule() {
  static bool done = false;
  if (done) return;
  // Set before the calls below, so a call that came back here during them would return at once.
  done = true;
  InitSweepTableModule();
  InitMessageModule();
}
