/*
 * Keeps the sweep records of a data file in one fixed-size array and turns them into sample ranges
 * and export text. A table is allocated once, filled by appending and released as a whole; sweep
 * records own an event list and a boundary array, header records own neither. Boundaries are
 * stored relative to the record's startTime, in ascending order, and two neighbours form a pair by
 * position alone, so the pairing rests on even and odd indices. For export, ForEachSweep groups a
 * sweep with its continuation pieces and hands each group to a line writer, which also advances
 * the sweep number.
 */
#include "analysis/sweep_table.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/document.h"
#include "analysis/file_table.h"
#include "analysis/messages.h"
#include "common/formats/number_text.h"
#include "common/output/text_lines.h"

namespace {

// Truncation toward zero of a sample position, kept inside the i32 range so
// that absurd times cannot overflow the conversion.
std::int64_t TruncateClamped(double value) {
  // NaN passes both range tests below, and converting it to an integer is undefined, so it is
  // caught first.
  if (std::isnan(value)) return 0;
  if (value > 2147483647.0) return 2147483647;
  if (value < -2147483648.0) return -2147483648LL;
  return static_cast<std::int64_t>(value);
}

// Boundaries of consecutive records of one sweep closer than this many
// sampling intervals belong to one segment that runs on across the records.
constexpr double kJoinToleranceIntervals = 1.5;

}  // namespace

// ---------------------------------------------------------------- table

bool AllocateSweepTable(WindowRecord* window, SweepTable* table, std::int32_t n) {
  // Stays null for n <= 0 or a byte size that would overflow, so both end in the out-of-memory
  // message. The table must not hold an array yet: its pointer is overwritten, not freed.
  void* records = nullptr;
  if (n > 0 && static_cast<std::uint64_t>(n) <= SIZE_MAX / sizeof(SweepRecord)) {
    records = AllocGlobalMemory(static_cast<std::size_t>(n) * sizeof(SweepRecord));
  }
  if (records == nullptr) {
    ShowOutOfMemoryFor(window, "sweep table");
    return false;
  }
  table->records = static_cast<SweepRecord*>(records);
  table->capacity = n;
  table->count = 0;
  return true;
}

// The lists a sweep owns go first, since their pointers live in the array freed last. Only the
// first count records are visited. A second call returns at once because records is null by then.
void FreeSweepTable(WindowRecord*, SweepTable* table) {
  if (table->records == nullptr) return;
  for (std::int32_t i = 0; i < table->count; ++i) {
    SweepRecord* record = &table->records[i];
    if (record->kind != SweepKindSweep) continue;
    FreeEventList(&record->events);
    if (record->boundaries != nullptr) FreeLocalMemory(record->boundaries);
    record->boundaries = nullptr;
    record->boundaryCount = 0;
    record->boundaryCapacity = 0;
  }
  FreeGlobalMemory(table->records);
  table->records = nullptr;
  table->count = 0;
  table->capacity = 0;
}

// The pointer leads into the table's own array, so it is valid only until FreeSweepTable. A bad
// index shows a message; callers that merely probe should test the range themselves.
SweepRecord* GetSweepRecord(WindowRecord* window, SweepTable* table, std::int32_t index) {
  if (table == nullptr || table->records == nullptr || index < 0 || index >= table->count) {
    ShowEventPositionError(window);
    return nullptr;
  }
  return &table->records[index];
}

// Returns the new record's index, or -1. count rises only in the last statement, so a record whose
// lists could not be allocated never becomes part of the table and its slot is used again.
std::int32_t AddSweepRecord(WindowRecord* window, SweepTable* table, double startTime,
                            std::uint8_t kind) {
  if (table->records == nullptr || table->count >= table->capacity) {
    ShowStringMessage(window, 412);
    return -1;
  }
  SweepRecord* record = &table->records[table->count];
  // The zeroes matter to GrowSegmentBoundaries, which reads the old capacity and pointer: 0 and
  // null mean there is nothing to copy or free.
  std::memset(record, 0, sizeof *record);
  record->startTime = startTime;
  record->kind = kind;
  if (kind == SweepKindSweep) {
    if (!GrowEventList(window, &record->events)) return -1;
    if (!GrowSegmentBoundaries(window, record, 4)) {
      // FreeSweepTable would not reach this list, as the slot is not counted yet.
      FreeEventList(&record->events);
      return -1;
    }
  }
  return table->count++;
}

// The search excludes index itself. An index beyond the table is pulled back: with count 3, index
// 5 starts at record 2.
std::int32_t FindPreviousSweepOfKind(const SweepTable* table, std::int32_t index, std::uint8_t kind) {
  std::int32_t i = std::min(index, table->count) - 1;
  for (; i >= 0; --i) {
    if (table->records[i].kind == kind) return i;
  }
  return -1;
}

// Excludes index too, so -1 starts at record 0. Unlike the backward search, a miss gives count,
// not -1, which suits use as an end bound.
std::int32_t FindNextSweepOfKind(const SweepTable* table, std::int32_t index, std::uint8_t kind) {
  for (std::int32_t i = std::max(index + 1, 0); i < table->count; ++i) {
    if (table->records[i].kind == kind) return i;
  }
  return table->count;
}

// ---------------------------------------------------------------- relevant segments

bool GrowSegmentBoundaries(WindowRecord* window, SweepRecord* record, std::int32_t n) {
  // n is the new total capacity, not an increment, and must exceed the present one. The old array
  // is freed only after its copy exists, so a failure leaves the list as it was.
  if (n <= record->boundaryCapacity) {
    ShowSegmentArrayError(window);
    return false;
  }
  auto* boundaries = static_cast<double*>(AllocLocalMemory(static_cast<std::size_t>(n) * sizeof(double)));
  if (boundaries == nullptr) {
    ShowOperationMemoryError(window);
    return false;
  }
  if (record->boundaries != nullptr) {
    std::memcpy(boundaries, record->boundaries,
                static_cast<std::size_t>(record->boundaryCount) * sizeof(double));
    FreeLocalMemory(record->boundaries);
  }
  record->boundaries = boundaries;
  record->boundaryCapacity = n;
  return true;
}

// Takes an absolute time and stores it relative to startTime, behind any equal boundary. With
// startTime 10 and boundaries 1, 3, time 12 becomes 2 and moves 3 up to index 2. One insertion
// flips the parity of all later boundaries, so pairs are right again only once the segment's other
// end is in. A full list is left unchanged.
void InsertSegmentBoundary(SweepRecord* record, double time) {
  if (record->boundaries == nullptr || record->boundaryCount >= record->boundaryCapacity) return;
  double relative = time - record->startTime;
  std::int32_t i = 0;
  while (i < record->boundaryCount && !(record->boundaries[i] > relative)) ++i;
  std::memmove(&record->boundaries[i + 1], &record->boundaries[i],
               static_cast<std::size_t>(record->boundaryCount - i) * sizeof(double));
  record->boundaries[i] = relative;
  ++record->boundaryCount;
}

// Removing one boundary re-pairs all that follow, so a whole segment takes two calls with the same
// even index: the end slides into the place of the start.
void DeleteSegmentBoundary(SweepRecord* record, std::int32_t index) {
  if (index < 0 || index >= record->boundaryCount) return;
  std::memmove(&record->boundaries[index], &record->boundaries[index + 1],
               static_cast<std::size_t>(record->boundaryCount - index - 1) * sizeof(double));
  --record->boundaryCount;
}

// The index is not checked; the caller must keep it within boundaryCount.
double GetSegmentBoundaryTime(const SweepRecord* record, std::int32_t index) {
  return record->boundaries[index] + record->startTime;
}

// The 1e-10 margin skips a boundary that time already stands on despite rounding, so feeding the
// result back in steps forward. Past the last boundary the end of the samples is returned, which
// needs a sweep record: headers keep other values in those unions.
double GetNextSegmentBoundary(const SweepRecord* record, double time) {
  double relative = time - record->startTime;
  for (std::int32_t i = 0; i < record->boundaryCount; ++i) {
    if (record->boundaries[i] - 1e-10 > relative) return record->boundaries[i] + record->startTime;
  }
  return record->startTime + record->timeOffset + record->sampleCount * record->samplingInterval;
}

// Mirror of the forward step with the same margin; before the first boundary it gives startTime,
// without timeOffset.
double GetPreviousSegmentBoundary(const SweepRecord* record, double time) {
  double relative = time - record->startTime;
  for (std::int32_t i = record->boundaryCount - 1; i >= 0; --i) {
    if (record->boundaries[i] + 1e-10 < relative) return record->boundaries[i] + record->startTime;
  }
  return record->startTime;
}

std::int32_t FindRelevantSegment(const SweepRecord* record, double time) {
  // Only complete pairs count: an odd last boundary has no end to compare.
  for (std::int32_t j = 0; 2 * j + 1 < record->boundaryCount; ++j) {
    // Only the pair's end is tested, so a time in a gap selects the following segment. With
    // boundaries 1, 2, 5, 6, time 3 gives index 2, while time 6 gives -1 as the end must lie
    // strictly later.
    if (record->boundaries[2 * j + 1] > time) return 2 * j;
  }
  return -1;
}

void MapSegmentToSamples(const SweepRecord* record, double loadedStart, double interval,
                         std::int32_t loadedPoints, std::int32_t k, std::int32_t* first,
                         std::int32_t* last) {
  // The empty range 0 to -1 makes a first-to-last loop run zero times. The product is widened so a
  // large k cannot overflow, and !(interval > 0) rejects NaN as well.
  if (k < 1 || 2 * static_cast<std::int64_t>(k) > record->boundaryCount || !(interval > 0) ||
      loadedPoints <= 0) {
    *first = 0;
    *last = -1;
    return;
  }
  double a = GetSegmentBoundaryTime(record, 2 * k - 2);
  // The start rounds up to a sample and the end rounds down. With loadedStart 0 and interval 0.5,
  // a segment from 1.2 to 2.7 gives 2.4, cut to 2 and raised to 3, and 5.4, cut to 5: samples 3 to
  // 5.
  std::int64_t f = TruncateClamped((a - loadedStart) / interval);
  if (f >= 0) {
    if (a - f * interval > loadedStart) ++f;
    f = std::min<std::int64_t>(f, loadedPoints - 1);
  } else {
    f = 0;
  }
  double b = GetSegmentBoundaryTime(record, 2 * k - 1);
  std::int64_t l = TruncateClamped((b - loadedStart) / interval);
  // Clamping means a segment entirely outside the data still yields one edge sample, so a
  // non-empty range does not prove overlap. A segment lying between two samples gives first >
  // last; callers must allow for both.
  l = std::clamp<std::int64_t>(l, 0, loadedPoints - 1);
  *first = static_cast<std::int32_t>(f);
  *last = static_cast<std::int32_t>(l);
}

// ---------------------------------------------------------------- iteration

int ForEachSweep(WindowRecord* window, std::int32_t file, SweepCallback callback, void* argument) {
  DataFileRecord* record = GetDataFileRecord(window, file);
  if (record == nullptr) return -1;
  const SweepTable& table = record->sweeps;
  std::int32_t sweepNumber = 1;
  std::int32_t first = 0;
  std::int32_t n = 0;
  for (std::int32_t i = 0; i < table.count; ++i) {
    const SweepRecord& sweep = table.records[i];
    if (sweep.kind != SweepKindSweep) continue;
    if (!sweep.continuation) {
      // A group is reported when the next one begins, so the first call comes with n 0 and
      // callbacks must accept that. Records sweep, continuation, sweep give (0, 0), (0, 2) and,
      // after the loop, (2, 1) for first and n. Callbacks index first to first + n - 1, so the
      // pieces of a sweep must be adjacent records.
      int result = callback(window, argument, file, &sweepNumber, first, n);
      if (result != 0) return result;
      first = i;
      n = 0;
    }
    ++n;
  }
  // The last group has no successor to trigger its report.
  return callback(window, argument, file, &sweepNumber, first, n);
}

int WriteSweepsLine(WindowRecord* window, void* argument, std::int32_t file,
                    std::int32_t* sweepNumber, std::int32_t first, std::int32_t n) {
  if (n == 0) return 0;
  auto* handle = static_cast<FileHandle*>(argument);
  DataFileRecord* fileRecord = GetDataFileRecord(window, file);
  if (fileRecord == nullptr) return -1;
  const SweepRecord& r0 = fileRecord->sweeps.records[first];
  const SweepRecord& rn = fileRecord->sweeps.records[first + n - 1];
  std::string line;
  AppendInteger(&line, *sweepNumber);
  line += '\t';
  // Duration from the start of the first piece to the end of the last, gaps included: starts 10
  // and 12, offset 0 and 1000 samples of 0.001 s in the last piece give 3. The other columns come
  // from the first piece alone.
  AppendFixed(&line, rn.sampleCount * rn.samplingInterval + rn.timeOffset + rn.startTime - r0.startTime, 6);
  line += '\t';
  AppendFixed(&line, r0.relevantStart, 6);
  line += '\t';
  AppendFixed(&line, r0.relevantEnd, 6);
  line += '\t';
  AppendExponent(&line, r0.relevantValue, 7);
  line += '\t';
  AppendExponent(&line, r0.tagValue, 7);
  line += '\t';
  int error = WriteTextLine(handle, line);
  if (error != 0) {
    ShowFileWriteError(window, error);
    return error;
  }
  // Advanced only after a successful write, so empty groups use up no number.
  ++*sweepNumber;
  return 0;
}

char* AppendToLineBuffer(WindowRecord* window, char* buffer, const char* text,
                         const char* separator, std::int32_t* length, std::int32_t* capacity) {
  std::size_t added = std::strlen(text) + std::strlen(separator);
  // length excludes the terminator, hence the + 1. Length 250, capacity 256 and 10 added
  // characters need 261, so the block grows to 512.
  if (static_cast<std::size_t>(*length) + added + 1 > static_cast<std::size_t>(*capacity)) {
    std::size_t grown = static_cast<std::size_t>(*capacity) + std::max<std::size_t>(256, added);
    char* bigger = nullptr;
    if (grown <= INT32_MAX) bigger = static_cast<char*>(AllocLocalMemory(grown));
    if (bigger == nullptr) {
      // The old block is neither freed nor changed here; it remains the caller's. After a success
      // the caller must use the returned pointer only, since the old block may be gone.
      ShowOutOfMemoryFor(window, "temperary string");
      return nullptr;
    }
    if (buffer != nullptr) {
      std::memcpy(bigger, buffer, static_cast<std::size_t>(*length));
      FreeLocalMemory(buffer);
    }
    buffer = bigger;
    *capacity = static_cast<std::int32_t>(grown);
  }
  std::size_t at = static_cast<std::size_t>(*length);
  std::strcpy(buffer + at, text);
  std::strcat(buffer + at, separator);
  *length = static_cast<std::int32_t>(at + added);
  return buffer;
}

int WriteSegmentsLine(WindowRecord* window, void* argument, std::int32_t file,
                      std::int32_t* sweepNumber, std::int32_t first, std::int32_t n) {
  if (n == 0) return 0;
  auto* handle = static_cast<FileHandle*>(argument);
  DataFileRecord* fileRecord = GetDataFileRecord(window, file);
  if (fileRecord == nullptr) return -1;
  const SweepRecord* records = fileRecord->sweeps.records + first;
  const double origin = records[0].startTime;
  const double tolerance = kJoinToleranceIntervals * records[0].samplingInterval;

  // One joined list of absolute boundaries serves both the pair count and the
  // written times, so the two can never disagree. Only complete pairs of each
  // record are taken.
  std::vector<double> joined;
  bool previousHadPairs = false;
  for (std::int32_t r = 0; r < n; ++r) {
    const SweepRecord& record = records[r];
    // Rounds down to an even count, so 5 boundaries give 2 pairs and the unfinished one is
    // dropped.
    std::int32_t usable = (record.boundaryCount / 2) * 2;
    if (usable == 0 || record.boundaries == nullptr) {
      previousHadPairs = false;
      continue;
    }
    std::int32_t start = 0;
    double firstTime = record.boundaries[0] + record.startTime;
    // previousHadPairs also guarantees that joined is not empty. Dropping the old end and the new
    // start keeps the count even: at an interval of 0.0001 the tolerance is 0.00015, so 0 to 1 and
    // 1.0001 to 2 become 0 to 2. A record without pairs breaks the chain.
    if (previousHadPairs && std::fabs(firstTime - joined.back()) <= tolerance) {
      joined.pop_back();
      start = 1;
    }
    for (std::int32_t i = start; i < usable; ++i) joined.push_back(record.boundaries[i] + record.startTime);
    previousHadPairs = true;
  }

  std::int32_t length = 0;
  std::int32_t capacity = 256;
  char* buffer = static_cast<char*>(AllocLocalMemory(static_cast<std::size_t>(capacity)));
  if (buffer == nullptr) {
    ShowOutOfMemoryFor(window, "temperary string");
    return -1;
  }
  // On a failed growth the old block is still ours to free.
  auto append = [&](const char* text, const char* separator) {
    // After a failed growth buffer stays null and later appends do nothing, so one test after the
    // last append is enough.
    if (buffer == nullptr) return;
    char* grown = AppendToLineBuffer(window, buffer, text, separator, &length, &capacity);
    if (grown == nullptr) FreeLocalMemory(buffer);
    buffer = grown;
  };
  std::string field;
  AppendInteger(&field, *sweepNumber);
  append(field.c_str(), "\t");
  field.clear();
  AppendInteger(&field, static_cast<std::int32_t>(joined.size() / 2));
  append(field.c_str(), "\t");
  for (double time : joined) {
    field.clear();
    // Times count from the start of the sweep's first piece, even for boundaries of later pieces.
    AppendFixed(&field, time - origin, 6);
    append(field.c_str(), "\t");
  }
  append("\r\n", "");
  if (buffer == nullptr) return -1;

  std::int32_t count = length;
  int error = WriteFileBytes(*handle, buffer, &count);
  // A short write without an error code is treated as a failure too.
  if (error == 0 && count != length) error = EIO;
  FreeLocalMemory(buffer);
  if (error != 0) {
    // The handle belongs to the caller, so it is marked as closed there; the caller must check for
    // kNoFileHandle before using or closing it.
    CloseFileHandle(*handle);
    *handle = kNoFileHandle;
    ShowFileWriteError(window, error);
    return error;
  }
  ++*sweepNumber;
  return 0;
}

int WriteSweepTableText(WindowRecord* window, FileHandle* file, bool igor) {
  DocumentState* document = DocumentOf(window);
  const DataFileRecord* record = CurrentFileRecord(document);
  if (record == nullptr) return -1;
  const SweepTable& table = record->sweeps;
  std::int32_t begin = 0;
  std::int32_t end = table.count;
  if (document->limitExportToWindow) {
    // The first visible row can be -1 for an empty view, and the sum is taken in 64 bits so it
    // cannot overflow. Rows are record indices, so headers in view take up rows but produce no
    // line.
    begin = std::max(document->datasetWindow.firstVisibleRow, 0);
    std::int64_t last = static_cast<std::int64_t>(begin) + document->datasetWindow.visibleRowCount;
    end = static_cast<std::int32_t>(std::min<std::int64_t>(last, table.count));
  }
  for (std::int32_t i = begin; i < end; ++i) {
    const SweepRecord& sweep = table.records[i];
    if (sweep.kind != SweepKindSweep) continue;
    std::string line;
    AppendFixed(&line, sweep.startTime, 6);
    line += '\t';
    if (!igor) {
      line += sweep.continuation ? "Continuation" : "Sweep";
      line += '\t';
    }
    AppendExponent(&line, sweep.samplingInterval, 7);
    line += '\t';
    AppendInteger(&line, sweep.sampleCount);
    line += '\t';
    // Absolute times here, whereas WriteSweepsLine writes them relative to the sweep. Continuation
    // pieces get lines of their own.
    AppendFixed(&line, sweep.startTime + sweep.relevantStart, 6);
    line += '\t';
    AppendFixed(&line, sweep.startTime + sweep.relevantEnd, 6);
    line += '\t';
    AppendFixed(&line, sweep.relevantValue, 6);
    if (!igor) {
      line += '\t';
      // A name that fills all 80 bytes has no terminator, so the length is bounded.
      line.append(sweep.name, strnlen(sweep.name, kSweepNameSize));
    }
    int error = WriteTextLine(file, line);
    if (error != 0) return error;
  }
  return 0;
}

void InitSweepTableModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitMessageModule();
}
