#include "analysis/event_table_reader.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string_view>

#include "analysis/document.h"
#include "analysis/file_choice.h"
#include "analysis/frontend_pulse.h"
#include "analysis/messages.h"
#include "common/formats/data_file_types.h"
#include "common/formats/descriptors.h"
#include "common/formats/event_table_tokens.h"
#include "analysis/skm_import.h"
#include "analysis/ui_hooks.h"
#include "framework/base/text.h"

namespace {

constexpr const char* kWrongFormat = "has the wrong format.";
constexpr const char* kIncorrectFormat = "has incorrect format";
constexpr const char* kUnexpectedEnd = "reached end of file unexpected";
constexpr const char* kNoMatchOpened = "does not match the opened data file";
constexpr const char* kNoMatch = "does not match the data file";
constexpr const char* kCorrupted = "is corrupted";
constexpr const char* kMultipleFiles = "is from multiple data files";
constexpr const char* kUseOpenEvents = "should be read through File:Open Events";

// Sweep times in a table are written with 6 decimals; a start time that
// differs by this much or more is another sweep.
constexpr double kTimeMatch = 1e-6;

bool TokenIs(const char* token, const char* keyword) { return std::strcmp(token, keyword) == 0; }

// A number of a section line that more fields follow.
bool ReadLineInteger(WindowRecord* window, const char** cursor, const char* end, std::int32_t line,
                     const char* kind, std::int32_t* value) {
  int status = ReadEventTableInteger(cursor, end, value);
  return !ReportCorruptEventTable(window, cursor, status, end, line, kind,
                                  static_cast<std::int32_t>(std::strlen(kind)));
}

bool ReadLineDouble(WindowRecord* window, const char** cursor, const char* end, std::int32_t line,
                    const char* kind, double* value) {
  int status = ReadEventTableDouble(cursor, end, value);
  return !ReportCorruptEventTable(window, cursor, status, end, line, kind,
                                  static_cast<std::int32_t>(std::strlen(kind)));
}

// A sweep number names a sweep from 1 on; 0 or less would name the header.
bool CheckSweepNumber(WindowRecord* window, std::int32_t number, std::int32_t line, const char* kind) {
  if (number >= 1) return true;
  ShowEventImportRecordError(window, kCorrupted, line, kind);
  return false;
}

bool IsSweepRecord(const SweepRecord& record) { return record.kind == SweepKindSweep; }
bool IsContinuation(const SweepRecord& record) { return record.kind == SweepKindSweep && record.continuation; }

double RecordEnd(const SweepRecord& record) {
  return record.startTime + record.timeOffset + record.sampleCount * record.samplingInterval;
}

// The end of a sweep: the end of its last continuation record.
double SweepEnd(const SweepTable& table, std::int32_t first) {
  std::int32_t last = first;
  while (last + 1 < table.count && IsContinuation(table.records[last + 1])) ++last;
  return RecordEnd(table.records[last]);
}

// The fields of a sweep line behind its number (and, below version 3, its
// start time); times from the start of the sweep.
struct SweepLineValues {
  double duration = 0;  // as written; the sweep's own length is what counts
  double relevantStart = 0;
  double relevantEnd = 0;
  double relevantValue = 0;
  double tagValue = 0;
};

// A range the writer could have written for this sweep: finite, in order,
// and within the sweep as the recording has it (not the length the line
// claims). Its end may lie less than a sample past the sweep's end, as a
// segment's may (it is snapped there), or within the rounding of six decimals.
bool IsRangeWithinSweep(const SweepLineValues& v, const SweepTable& table, std::int32_t first) {
  if (!std::isfinite(v.relevantStart) || !std::isfinite(v.relevantEnd) || !std::isfinite(v.relevantValue)) {
    return false;
  }
  const SweepRecord& sweep = table.records[first];
  const double length = SweepEnd(table, first) - sweep.startTime;
  const double tolerance = std::max(kTimeMatch, sweep.samplingInterval);
  return v.relevantStart >= 0 && v.relevantStart <= v.relevantEnd && v.relevantEnd < length + tolerance;
}

void EraseAllEvents(WindowRecord* window) {
  FileTable& files = DocumentOf(window)->fileTable;
  for (std::int32_t f = 0; files.records != nullptr && f < files.count; ++f) {
    SweepTable& table = files.records[f].sweeps;
    for (std::int32_t i = 0; i < table.count; ++i) {
      SweepRecord& record = table.records[i];
      if (IsSweepRecord(record) && record.events.count > 0) {
        RemoveEvents(window, &record.events, 0, record.events.count);
      }
    }
  }
}

std::uint8_t ReadTypeKeyword(WindowRecord* window, const char** cursor, const char* end) {
  char token[kEventTableTokenSize];
  bool tooLong = false;
  if (!ReadEventTableToken(cursor, end, token, &tooLong)) return DataFileUnknown;
  return MapDataFileTypeKeyword(window, token, kEventTableTokenSize);
}

}  // namespace

// ---------------------------------------------------------------- whole files

char* ReadWholeTextFile(WindowRecord* window, FileHandle file, bool global, std::int64_t* length) {
  std::int64_t size = 0;
  int error = GetFileLength64(file, &size);
  if (error != 0) {
    CloseFileHandle(file);
    ShowFileReadError(window, error);
    return nullptr;
  }
  if (size < 0 || size >= INT32_MAX) {
    CloseFileHandle(file);
    ShowFileMemoryError(window);
    return nullptr;
  }
  std::size_t bytes = static_cast<std::size_t>(size) + 1;
  char* text = static_cast<char*>(global ? AllocGlobalMemory(bytes) : AllocLocalMemory(bytes));
  if (text == nullptr) {
    CloseFileHandle(file);
    ShowFileMemoryError(window);
    return nullptr;
  }
  std::int32_t count = static_cast<std::int32_t>(size);
  error = ReadFileBytes(file, text, &count);
  CloseFileHandle(file);
  if (error != 0 || count != size) {
    if (global) {
      FreeGlobalMemory(text);
    } else {
      FreeLocalMemory(text);
    }
    ShowFileReadError(window, error);
    return nullptr;
  }
  *length = size;
  return text;
}

// ---------------------------------------------------------------- lookups

SweepRecord* FindSweepByNumber(WindowRecord*, DataFileRecord* record, std::int32_t* recordIndex,
                               std::int32_t* sweepCount, std::int32_t n) {
  SweepTable& table = record->sweeps;
  // Within a section sweep numbers only go forward.
  if (n < 1 || n < *sweepCount) return nullptr;
  while (*sweepCount < n) {
    ++*recordIndex;
    if (*recordIndex >= table.count) return nullptr;
    const SweepRecord& r = table.records[*recordIndex];
    if (IsSweepRecord(r) && !r.continuation) ++*sweepCount;
  }
  if (*recordIndex <= 0 || *recordIndex >= table.count) return nullptr;
  return &table.records[*recordIndex];
}

SweepRecord* FindSweepRecordByNumber(WindowRecord* window, DataFileRecord* record, std::int32_t* number) {
  std::int32_t index = 0;
  std::int32_t count = 0;
  SweepRecord* found = FindSweepByNumber(window, record, &index, &count, *number);
  if (found != nullptr) *number = index;
  return found;
}

std::uint8_t MapDataFileTypeKeyword(WindowRecord* window, const char* keyword, std::int32_t size) {
  std::size_t length = strnlen(keyword, size > 0 ? static_cast<std::size_t>(size) : 0);
  DataFileType type = DataFileTypeOfKeyword(std::string_view(keyword, length));
  if (type == DataFileUnknown) ShowUnknownFileType(window);
  return type;
}

std::uint8_t SkipToNextFileEntry(WindowRecord* window, const char** cursor, const char* end) {
  char token[kEventTableTokenSize];
  bool tooLong = false;
  for (;;) {
    if (!ReadEventTableToken(cursor, end, token, &tooLong)) return DataFileUnknown;
    if (!TokenIs(token, "File")) continue;
    std::uint8_t type = ReadTypeKeyword(window, cursor, end);
    if (type != DataFileUnknown) return type;
    if (*cursor >= end) return DataFileUnknown;
  }
}

void ClearSegmentLevels(WindowRecord* window) {
  FileTable& files = DocumentOf(window)->fileTable;
  for (std::int32_t f = 0; files.records != nullptr && f < files.count; ++f) {
    SweepTable& table = files.records[f].sweeps;
    for (std::int32_t i = 0; i < table.count; ++i) {
      if (IsSweepRecord(table.records[i])) table.records[i].tagValue = 0;
    }
  }
}

bool ReportCorruptEventTable(WindowRecord* window, const char* const* cursor, int parseStatus, const char* end,
                             std::int32_t lineNumber, const char* kindName, std::int32_t) {
  if (parseStatus == 0 && *cursor < end) return false;
  ShowEventImportRecordError(window, kCorrupted, lineNumber, kindName);
  return true;
}

// ---------------------------------------------------------------- segments and events

bool AddImportedSegment(WindowRecord* window, DataFileRecord* record, std::int32_t recordIndex, double start,
                        double end) {
  SweepTable& table = record->sweeps;
  if (recordIndex < 0 || recordIndex >= table.count) return true;
  const double tolerance = table.records[recordIndex].samplingInterval;
  for (std::int32_t i = recordIndex; i < table.count; ++i) {
    SweepRecord& r = table.records[i];
    if (i > recordIndex && !IsContinuation(r)) break;
    const double a = r.startTime;
    const double b = RecordEnd(r);
    if (std::fabs(start - a) < tolerance) start = a;
    if (std::fabs(end - b) < tolerance) end = b;
    const bool whole = end <= b && start <= end;
    const bool runsOn = start <= b && b < end;
    if (!whole && !runsOn) continue;
    if (r.boundaryCount + 2 > r.boundaryCapacity) {
      std::int32_t grown = std::max(r.boundaryCapacity * 2, r.boundaryCount + 2);
      if (r.boundaryCapacity > INT32_MAX / 2 || !GrowSegmentBoundaries(window, &r, grown)) {
        ShowEventImportError(window, kNoMatch);
        return false;
      }
    }
    if (whole) {
      InsertSegmentBoundary(&r, start);
      InsertSegmentBoundary(&r, end);
      return true;
    }
    InsertSegmentBoundary(&r, start);
    InsertSegmentBoundary(&r, b);
    start = b;
  }
  // The rest of a segment that runs past the sweep is dropped.
  return true;
}

EventRecord* AppendImportedEvent(WindowRecord* window, DataFileRecord* record, std::int32_t recordIndex,
                                 double time) {
  SweepTable& table = record->sweeps;
  for (std::int32_t i = recordIndex; i >= 0 && i < table.count; ++i) {
    SweepRecord& r = table.records[i];
    if (i > recordIndex && !IsContinuation(r)) break;
    if (!IsSweepRecord(r)) break;
    if (r.startTime <= time && time <= RecordEnd(r)) {
      std::int32_t index = AppendEvent(window, &r.events, time);
      if (index < 0) return nullptr;
      return &r.events.records[index];
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------- sections

bool ReadEventTableSweeps(WindowRecord* window, DataFileRecord* record, std::int32_t version,
                          const char** cursor, const char* end, SweepLineFields fields) {
  char token[kEventTableTokenSize];
  bool tooLong = false;
  if (!ReadEventTableToken(cursor, end, token, &tooLong) || !TokenIs(token, "Sweeps")) {
    ShowEventImportError(window, kIncorrectFormat);
    return false;
  }
  const char* endKeyword = version >= 3 ? "Segments" : "Events";
  std::int32_t recordIndex = 0;
  std::int32_t sweepCount = 0;
  for (std::int32_t line = 1;; ++line) {
    if (!ReadEventTableToken(cursor, end, token, &tooLong)) {
      ShowEventImportError(window, kUnexpectedEnd);
      return false;
    }
    if (TokenIs(token, endKeyword)) return true;
    std::int32_t number = 0;
    int status = tooLong ? -1 : ParseInteger(&number, token);
    if (ReportCorruptEventTable(window, cursor, status, end, line, "Sweep", 5)) return false;
    if (!CheckSweepNumber(window, number, line, "Sweep")) return false;
    SweepRecord* sweep = FindSweepByNumber(window, record, &recordIndex, &sweepCount, number);
    if (sweep == nullptr) {
      ShowEventImportError(window, kNoMatchOpened);
      return false;
    }
    if (version < 3) {
      double start = 0;
      if (!ReadLineDouble(window, cursor, end, line, "Sweep", &start)) return false;
      if (!(std::fabs(start - sweep->startTime) < kTimeMatch)) {
        ShowEventImportRecordError(window, kNoMatchOpened, line, "Sweep");
        return false;
      }
    }
    SweepLineValues v;
    for (double* value : {&v.duration, &v.relevantStart, &v.relevantEnd, &v.relevantValue, &v.tagValue}) {
      if (!ReadLineDouble(window, cursor, end, line, "Sweep", value)) return false;
    }
    if (fields == SweepLineFields::RangeValueAndTag) {
      if (!IsRangeWithinSweep(v, record->sweeps, recordIndex)) {
        ShowEventImportRecordError(window, kCorrupted, line, "Sweep");
        return false;
      }
      sweep->relevantStart = v.relevantStart;
      sweep->relevantEnd = v.relevantEnd;
      sweep->relevantValue = v.relevantValue;
    }
    sweep->tagValue = v.tagValue;
  }
}

bool ReadEventTableSegments(WindowRecord* window, DataFileRecord* record, std::int32_t,
                            const char** cursor, const char* end) {
  char token[kEventTableTokenSize];
  bool tooLong = false;
  for (std::int32_t line = 1;; ++line) {
    if (!ReadEventTableToken(cursor, end, token, &tooLong)) {
      ShowEventImportError(window, kUnexpectedEnd);
      return false;
    }
    if (TokenIs(token, "Events")) return true;
    std::int32_t number = 0;
    int status = tooLong ? -1 : ParseInteger(&number, token);
    if (ReportCorruptEventTable(window, cursor, status, end, line, "Segment", 7)) return false;
    if (!CheckSweepNumber(window, number, line, "Segment")) return false;
    std::int32_t index = number;
    SweepRecord* sweep = FindSweepRecordByNumber(window, record, &index);
    if (sweep == nullptr) {
      ShowEventImportError(window, kNoMatchOpened);
      return false;
    }
    std::int32_t pairs = 0;
    if (!ReadLineInteger(window, cursor, end, line, "Segment", &pairs)) return false;
    if (pairs < 0) {
      ShowEventImportRecordError(window, kCorrupted, line, "Segment");
      return false;
    }
    for (std::int32_t k = 0; k < pairs; ++k) {
      double start = 0, stop = 0;
      if (!ReadLineDouble(window, cursor, end, line, "Segment", &start)) return false;
      if (!ReadLineDouble(window, cursor, end, line, "Segment", &stop)) return false;
      const double origin = record->sweeps.records[index].startTime;
      if (!AddImportedSegment(window, record, index, origin + start, origin + stop)) return false;
    }
  }
}

namespace {

// The sweep of the event lines being read. Lines of one sweep follow each
// other; a new sweep number is looked up forward from the last one.
struct EventLineSweep {
  std::int32_t recordIndex = 0;
  std::int32_t sweepCount = 0;
  std::int32_t number = INT32_MIN;
  std::int32_t record = -1;
  double start = 0;
  double end = 0;
};

// Parses the sweep number that opens an event line (its token just read) and
// moves `sweep` to that sweep. False when the number is bad or names no
// sweep of the file (reported).
bool EnterEventLineSweep(WindowRecord* window, DataFileRecord* record, const char** cursor, const char* end,
                         std::string_view token, bool tooLong, std::int32_t line, EventLineSweep* sweep) {
  std::int32_t number = 0;
  int status = tooLong ? -1 : ParseInteger(&number, token);
  if (ReportCorruptEventTable(window, cursor, status, end, line, "Event", 5)) return false;
  if (!CheckSweepNumber(window, number, line, "Event")) return false;
  if (number == sweep->number) return true;
  if (FindSweepByNumber(window, record, &sweep->recordIndex, &sweep->sweepCount, number) == nullptr) {
    ShowEventImportError(window, kNoMatchOpened);
    return false;
  }
  sweep->number = number;
  sweep->record = sweep->recordIndex;
  sweep->start = record->sweeps.records[sweep->record].startTime;
  sweep->end = SweepEnd(record->sweeps, sweep->record);
  return true;
}

// What one event line holds; the time is from the start of its sweep.
struct EventLineValues {
  double time = 0;
  double before = 0;
  double after = 0;
  std::int32_t sample = 0;
  std::int32_t level = 0;
  double value = 0;
};

bool StoreEventLine(WindowRecord* window, DataFileRecord* record, const EventLineSweep& sweep, std::int32_t line,
                    const EventLineValues& values) {
  EventRecord* event = AppendImportedEvent(window, record, sweep.record, sweep.start + values.time);
  if (event == nullptr) {
    ShowEventImportRecordError(window, kNoMatchOpened, line, "Event");
    return false;
  }
  event->amplitudeBefore = values.before;
  event->amplitudeAfter = values.after;
  event->sampleIndex = values.sample;
  event->level = values.level;
  event->type = EventTypeEvent;
  event->value = values.value;
  return true;
}

}  // namespace

bool ReadVersionedEventLines(WindowRecord* window, DataFileRecord* record, std::int32_t version,
                             const char** cursor, const char* end) {
  std::string_view token;
  bool tooLong = false;
  EventLineSweep sweep;
  for (std::int32_t line = 1;; ++line) {
    if (!ReadEventTableToken(cursor, end, &token, &tooLong)) break;
    if (token == "File") break;
    if (!EnterEventLineSweep(window, record, cursor, end, token, tooLong, line, &sweep)) return false;
    EventLineValues v;
    if (!ReadLineDouble(window, cursor, end, line, "Event", &v.time)) return false;
    if (v.time < 0 || sweep.start + v.time > sweep.end + kTimeMatch) {
      ShowEventImportRecordError(window, kCorrupted, line, "Event");
      return false;
    }
    std::int32_t unused = 0;
    if (!ReadLineDouble(window, cursor, end, line, "Event", &v.before)) return false;
    if (version < 2 && !ReadLineInteger(window, cursor, end, line, "Event", &unused)) return false;
    if (!ReadLineDouble(window, cursor, end, line, "Event", &v.after)) return false;
    if (version < 2 && !ReadLineInteger(window, cursor, end, line, "Event", &v.sample)) return false;
    if (!ReadLineInteger(window, cursor, end, line, "Event", &v.level)) return false;
    // The last field of a line: the text may end right behind it.
    if (ReadEventTableDouble(cursor, end, &v.value) != 0) {
      ShowEventImportRecordError(window, kCorrupted, line, "Event");
      return false;
    }
    if (!StoreEventLine(window, record, sweep, line, v)) return false;
  }
  // Tables of version 3 and 4 hold the segments they restore; older ones,
  // read by Load Events, leave the front end's own segments, which are on
  // the record's time axis already.
  if (version <= 4 && record->type == DataFilePulse && !ShiftPulseEventTimes(window, record, version >= 3)) {
    return false;
  }
  return true;
}

bool ReadUnversionedEventLines(WindowRecord* window, DataFileRecord* record, const char** cursor,
                               const char* end) {
  std::string_view token;
  bool tooLong = false;
  EventLineSweep sweep;
  for (std::int32_t line = 1;; ++line) {
    if (!ReadEventTableToken(cursor, end, &token, &tooLong)) break;
    if (!EnterEventLineSweep(window, record, cursor, end, token, tooLong, line, &sweep)) return false;
    EventLineValues v;
    std::int32_t unused = 0;
    if (!ReadLineDouble(window, cursor, end, line, "Event", &v.time)) return false;
    if (v.time < 0 || sweep.start + v.time > sweep.end + kTimeMatch) {
      ShowEventImportRecordError(window, kNoMatchOpened, line, "Event");
      return false;
    }
    if (!ReadLineDouble(window, cursor, end, line, "Event", &v.before)) return false;
    if (!ReadLineInteger(window, cursor, end, line, "Event", &unused)) return false;
    if (!ReadLineDouble(window, cursor, end, line, "Event", &v.after)) return false;
    if (!ReadLineInteger(window, cursor, end, line, "Event", &unused)) return false;
    if (ReadEventTableInteger(cursor, end, &v.level) != 0) {
      ShowEventImportRecordError(window, kCorrupted, line, "Event");
      return false;
    }
    if (!StoreEventLine(window, record, sweep, line, v)) return false;
  }
  return true;
}

bool ReadEventTableFile(WindowRecord* window, DataFileRecord* record, std::int32_t version,
                        const char** cursor, const char* end) {
  if (ReadEventTableSweeps(window, record, version, cursor, end, SweepLineFields::RangeValueAndTag) &&
      ReadEventTableSegments(window, record, version, cursor, end) &&
      ReadVersionedEventLines(window, record, version, cursor, end)) {
    return true;
  }
  // Nothing of a file whose sections failed stays open; the reader goes on
  // with the next data file of the table.
  FileTable& files = DocumentOf(window)->fileTable;
  CloseDataFiles(window, files.count - 1, 1);
  return false;
}

// ---------------------------------------------------------------- the readers

bool OpenMultiFileEventTable(WindowRecord* window, std::int32_t version, const char** cursor,
                             std::int32_t* longestSweep, const char* end) {
  FileTable& files = DocumentOf(window)->fileTable;
  char token[kEventTableTokenSize];
  bool tooLong = false;
  if (!ReadEventTableToken(cursor, end, token, &tooLong) || !TokenIs(token, "File")) {
    ShowEventImportError(window, kWrongFormat);
    return false;
  }
  char* path = static_cast<char*>(AllocLocalMemory(kPathBufferSize));
  if (path == nullptr) {
    ShowFileMemoryError(window);
    return false;
  }
  const std::int32_t before = files.count;
  std::uint8_t type = ReadTypeKeyword(window, cursor, end);
  for (;;) {
    if (type == DataFileUnknown) {
      type = SkipToNextFileEntry(window, cursor, end);
      if (type == DataFileUnknown) break;
    }
    bool opened = false;
    const char* fields = *cursor;
    std::memset(path, 0, kPathBufferSize);
    if (type == DataFileUndefined) {
      CopyPathString(path, "Undefined");
    } else {
      while (*cursor < end && (**cursor == ' ' || **cursor == '\t')) ++*cursor;
      ReadTextField(cursor, '\t', path, kPathBufferSize, end);
      if (*cursor >= end) {
        ShowEventImportError(window, kWrongFormat);
        break;
      }
      if (**cursor == '\t' && std::strlen(path) == static_cast<std::size_t>(kPathBufferSize - 1)) {
        ++*cursor;
      } else if (**cursor != '\r' && **cursor != '\n' && (*cursor)[-1] != '\t') {
        // A path longer than a path buffer: never opened cut to another name.
        ShowEventImportError(window, kWrongFormat);
        break;
      }
      fields = *cursor;
      opened = OpenDataFileOfType(window, path, version, type, cursor, end) == 0;
    }
    bool stop = false;
    while (!opened) {
      int answer = AskSkipEventTable(window, path);
      if (answer == MessageBoxAnswerYes) break;
      if (answer != MessageBoxAnswerNo) {
        stop = true;
        break;
      }
      char chosen[kPathBufferSize] = {};
      if (!ChooseFile(window, chosen, "Data file:", "Data", FileDialogOpen)) continue;
      // An "Undefined" entry names no type: nothing can be opened for it.
      if (type != DataFileUndefined) {
        *cursor = fields;
        opened = OpenDataFileOfType(window, chosen, version, type, cursor, end) == 0;
      }
      break;
    }
    if (stop) break;
    if (opened) {
      DataFileRecord* record = &files.records[files.count - 1];
      // A file open already (from Open Data, an earlier table, or an earlier
      // entry of this one) keeps its events, which the user may have changed
      // since; the entry's own would come on top of them and be saved twice.
      const std::int32_t same = FindSameOpenDataFile(window, files.count - 1);
      if (same >= 0) {
        ShowDataFileOpenAlready(window, record->path, files.records[same].path);
        CloseDataFiles(window, files.count - 1, 1);
        opened = false;
      } else {
        // The table's segment lines replace what the front end set.
        DeselectFileSweeps(window, record);
        if (ReadEventTableFile(window, record, version, cursor, end)) {
          *longestSweep = std::max(*longestSweep, record->longestSweep);
        } else {
          opened = false;
        }
      }
    }
    SkipWhitespace(cursor, end);
    if (*cursor >= end) break;
    type = opened ? ReadTypeKeyword(window, cursor, end) : SkipToNextFileEntry(window, cursor, end);
  }
  FreeLocalMemory(path);
  return files.count != before;
}

bool OpenEventTable(WindowRecord* window, FileHandle file, std::int32_t* longestSweep) {
  *longestSweep = 0;
  std::int64_t length = 0;
  char* text = ReadWholeTextFile(window, file, true, &length);
  if (text == nullptr) return false;
  const char* cursor = text;
  const char* end = text + length;
  char token[kEventTableTokenSize];
  bool tooLong = false;
  std::int32_t version = 0;
  if (ReadEventTableToken(&cursor, end, token, &tooLong) && ParseInteger(&version, token) != 0) version = 0;
  bool result = false;
  if (version >= 3) {
    result = OpenMultiFileEventTable(window, version, &cursor, longestSweep, end);
  } else {
    ShowOldEventTableVersion(window);
  }
  FreeGlobalMemory(text);
  return result;
}

bool ReadNativeEventTable(WindowRecord* window, const char* text, const char* end) {
  const char* cursor = text;
  char first[kEventTableTokenSize];
  char second[kEventTableTokenSize];
  bool tooLong = false;
  ReadEventTableToken(&cursor, end, first, &tooLong);
  const char* sections = cursor;
  ReadEventTableToken(&cursor, end, second, &tooLong);
  if (TokenIs(second, "Files")) {
    ShowEventImportError(window, kMultipleFiles);
    return false;
  }
  if (TokenIs(second, "File")) {
    ShowEventImportError(window, kUseOpenEvents);
    return false;
  }
  std::int32_t version = 0;
  if (TokenIs(second, "Sweeps") && ParseInteger(&version, first) != 0) version = 0;
  DataFileRecord* record = GetDataFileRecord(window, 0);
  if (record == nullptr) return false;
  if (version < 1) {
    cursor = text;
    return ReadUnversionedEventLines(window, record, &cursor, end);
  }
  cursor = sections;
  return ReadEventTableSweeps(window, record, version, &cursor, end, SweepLineFields::TagValue) &&
         ReadVersionedEventLines(window, record, version, &cursor, end);
}

bool LoadEventTable(WindowRecord* window, const char* path, FileHandle file) {
  DocumentState* document = DocumentOf(window);
  std::int64_t length = 0;
  char* text = ReadWholeTextFile(window, file, false, &length);
  bool result = false;
  if (text != nullptr) {
    if (document->eventFileType == 1) {
      result = ReadNativeEventTable(window, text, text + length);
    } else {
      result = ImportSkmEventList(window, path, text, text + length);
    }
    FreeLocalMemory(text);
  }
  FileTable& files = document->fileTable;
  if (result) {
    const EventList* events = nullptr;
    std::int32_t sweep = document->leakTemplate.currentSweep;
    if (files.records != nullptr && files.count > 0 && sweep >= 0 && sweep < files.records[0].sweeps.count) {
      events = &files.records[0].sweeps.records[sweep].events;
    }
    document->eventsWindow.firstVisibleRow = events != nullptr && events->count > 0 ? 0 : -1;
    UiUpdateEventsScrollRange(window);
    UiRefreshDatasetWindow(document->datasetWindow.window);
  } else {
    ClearSegmentLevels(window);
    EraseAllEvents(window);
    document->eventsWindow.firstVisibleRow = -1;
  }
  return result;
}

// ---------------------------------------------------------------- data-file lines

bool ParsePClampDescriptor(WindowRecord*, DataFileRecord* record, std::int32_t version, const char** cursor,
                           const char* end) {
  return ParsePClampDescriptor(version, cursor, end, &record->pclamp);
}

bool ParseKorvelDescriptor(WindowRecord*, DataFileRecord* record, std::int32_t version, const char** cursor,
                           const char* end) {
  return ParseKorvelDescriptor(version, cursor, end, &record->korvel);
}

bool ParsePlenixDescriptor(WindowRecord*, DataFileRecord* record, std::int32_t version, const char** cursor,
                           const char* end) {
  return ParsePlenixDescriptor(version, cursor, end, &record->plenix);
}

bool ParsePulseDescriptor(WindowRecord*, DataFileRecord* record, std::int32_t version, const char** cursor,
                          const char* end) {
  return ParsePulseDescriptor(version, cursor, end, &record->pulse);
}

bool ParseIgorWaveDescriptor(WindowRecord*, DataFileRecord*, std::int32_t, const char**, const char*) {
  return true;
}

bool ParseRawContinuousDescriptor(WindowRecord*, DataFileRecord* record, std::int32_t version,
                                  const char** cursor, const char* end) {
  return ParseRawContinuousDescriptor(version, cursor, end, &record->raw);
}

void InitEventTableReaderModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDataFileTableModule();
  InitEventListModule();
  InitMessageModule();
}
