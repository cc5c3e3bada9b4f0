#include "analysis/event_table_reader.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "analysis/document.h"
#include "analysis/file_choice.h"
#include "analysis/frontend_pulse.h"
#include "analysis/loaded_events.h"
#include "analysis/messages.h"
#include "analysis/skm_import.h"
#include "analysis/ui_hooks.h"
#include "analysis/whole_text_file.h"
#include "common/formats/data_file_types.h"
#include "common/formats/event_file_type.h"
#include "common/formats/event_table_format.h"
#include "framework/base/decimal.h"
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

// A range the writer could have written for this sweep: finite, in order,
// and within the sweep as the recording has it (not the duration the line
// claims). Its end may lie less than a sample past the sweep's end, as a
// segment's may (it is snapped there), or within the rounding of six decimals.
bool IsRangeWithinSweep(const EventTableSweepLine& v, const SweepTable& table, std::int32_t first) {
  if (!std::isfinite(v.relevantStart) || !std::isfinite(v.relevantEnd) || !std::isfinite(v.relevantValue)) {
    return false;
  }
  const SweepRecord& sweep = table.records[first];
  const double length = SweepEnd(table, first) - sweep.startTime;
  const double tolerance = std::max(kTimeMatch, sweep.samplingInterval);
  return v.relevantStart >= 0 && v.relevantStart <= v.relevantEnd && v.relevantEnd < length + tolerance;
}

// "pClamp6" and "ABF" 0 ... "RawContinuous" 5, "Undefined" 6; any other
// word DataFileUnknown (7), after "Unknown data file type.".
std::uint8_t MapDataFileTypeKeyword(WindowRecord* window, std::string_view keyword) {
  const DataFileType type = DataFileTypeOfKeyword(keyword);
  if (type == DataFileUnknown) ShowUnknownFileType(window);
  return type;
}

// The type of the next data file, mapped from its keyword; DataFileUnknown
// without a word when the text has ended.
std::uint8_t NextDataFileType(WindowRecord* window, EventTableReader* text, EventTableDataFile* file) {
  if (!ReadEventTableDataFileKeyword(text, file)) return DataFileUnknown;
  return MapDataFileTypeKeyword(window, file->keyword);
}

// The next data file of a type the program knows, passing the rest of the
// one it stands in and every block of an unknown type.
std::uint8_t SkipToNextFile(WindowRecord* window, EventTableReader* text, EventTableDataFile* file) {
  for (;;) {
    if (!SkipToNextEventTableDataFile(text)) return DataFileUnknown;
    std::uint8_t type = NextDataFileType(window, text, file);
    if (type != DataFileUnknown) return type;
  }
}

// The path of a data-file line into a path buffer, as the text field reader
// copies it. A path longer than the buffer holds is refused, never opened
// cut to another name, and so is one the end of the text follows; a tab the
// text ends behind counts as that end, except behind a path that fills the
// buffer, whose tab is passed on its own once the path reads whole as a name
// (holds no NUL). False after "has the wrong format.".
bool ReadDataFilePath(WindowRecord* window, EventTableReader* text, EventTableDataFile* file, char* path) {
  ReadEventTableDataFilePath(text, file);
  const std::string_view name = file->path;
  const EventTablePathEnd ended = file->pathEnd;
  const std::size_t full = kPathBufferSize - 1;
  bool fits = name.size() <= full && ended != EventTablePathEnd::TextEnd;
  if (fits && name.size() == full) {
    fits = ended != EventTablePathEnd::Tab || name.find('\0') == std::string_view::npos;
  } else if (fits) {
    fits = ended != EventTablePathEnd::Tab || !file->textEndsBehindPath;
  }
  if (!fits) {
    ShowEventImportError(window, kWrongFormat);
    return false;
  }
  std::memcpy(path, name.data(), name.size());
  path[name.size()] = '\0';
  return true;
}

}  // namespace

void ReportCorruptEventTable(WindowRecord* window, std::int32_t line, const char* kind) {
  ShowEventImportRecordError(window, kCorrupted, line, kind);
}

// ---------------------------------------------------------------- lookups

const SweepRecord* FindSweepByNumber(WindowRecord*, const DataFileRecord* record, std::int32_t* recordIndex,
                                     std::int32_t* sweepCount, std::int32_t n) {
  const SweepTable& table = record->sweeps;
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

const SweepRecord* FindSweepRecordByNumber(WindowRecord* window, const DataFileRecord* record, std::int32_t* number) {
  std::int32_t index = 0;
  std::int32_t count = 0;
  const SweepRecord* found = FindSweepByNumber(window, record, &index, &count, *number);
  if (found != nullptr) *number = index;
  return found;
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
      if (r.boundaryCapacity > INT32_MAX / 2) {
        ShowEventImportError(window, kNoMatch);
        return false;
      }
      // A list that cannot grow has said why: memory ran out, and the
      // table is not at fault.
      if (!GrowSegmentBoundaries(window, &r, grown)) return false;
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

ImportedEvent AppendImportedEvent(WindowRecord* window, const DataFileRecord* record, LoadedFile* read,
                                  std::int32_t recordIndex, double time, EventRecord** event) {
  *event = nullptr;
  const SweepTable& table = record->sweeps;
  for (std::int32_t i = recordIndex; i >= 0 && i < table.count; ++i) {
    const SweepRecord& r = table.records[i];
    if (i > recordIndex && !IsContinuation(r)) break;
    if (!IsSweepRecord(r)) break;
    if (r.startTime <= time && time <= RecordEnd(r)) {
      EventList& events = read->sweeps[i].events;
      std::int32_t index = AppendEvent(window, &events, time);
      if (index < 0) return ImportedEvent::ListNotGrown;
      *event = &events.records[index];
      return ImportedEvent::Appended;
    }
  }
  return ImportedEvent::OutsideTheSweep;
}

// ---------------------------------------------------------------- sections

namespace {

// A number the end of the text follows is cut, except the last field of an
// event line.
constexpr EventTableTextEnd kTextEnd = EventTableTextEnd::BehindEventLinesOnly;

// A section that ended at its closing keyword; the end of the text where a
// line should start is reported.
bool SectionRead(WindowRecord* window, EventTableNext next) {
  if (next == EventTableNext::TextEnd) ShowEventImportError(window, kUnexpectedEnd);
  return next == EventTableNext::Closed;
}

// A section reader stops at a line it refuses in one statement, `return
// Refuse...(...)`: each refusal shows its message and returns false. One
// made at a field that read puts the reading back behind that field, where
// the search for the next data file starts; one made at a field that did
// not read leaves the reading behind that field's token. A stop whose
// message a call has shown already is a plain `return false`.

// "is corrupted" at the line.
bool RefuseCorrupted(WindowRecord* window, std::int32_t line, const char* kind) {
  ReportCorruptEventTable(window, line, kind);
  return false;
}

// A sweep number that names no sweep of the data file, the reading put back
// behind it: below 1 it would name the header, and is corrupted; one the
// file does not hold, or one behind the section's line before, is another
// recording's.
bool RefuseSweep(WindowRecord* window, EventTableReader* table, std::int32_t sweep, std::int32_t line,
                 const char* kind) {
  if (sweep < 1) {
    ReportCorruptEventTable(window, line, kind);
  } else {
    ShowEventImportError(window, kNoMatchOpened);
  }
  RefuseEventTableLineBehind(table, EventTableField::Sweep);
  return false;
}

// `detail` at the line, the reading put back behind `field` (None: left
// where the line's last field ended).
bool Refuse(WindowRecord* window, EventTableReader* table, const char* detail, std::int32_t line, const char* kind,
            EventTableField field) {
  ShowEventImportRecordError(window, detail, line, kind);
  if (field != EventTableField::None) RefuseEventTableLineBehind(table, field);
  return false;
}

// One sweep line: its sweep looked up forward from the last one, its start
// time (versions 1 and 2) checked against the sweep's, its tag value read
// and, into `restored`, its range and value.
bool TakeSweepLine(WindowRecord* window, const DataFileRecord* record, LoadedFile* read, SweepTable* restored,
                   EventTableReader* table, const EventTableSweepLine& line, std::int32_t* recordIndex,
                   std::int32_t* sweepCount) {
  if (line.stoppedAt == EventTableField::Sweep) return RefuseCorrupted(window, line.line, "Sweep");
  const SweepRecord* sweep = FindSweepByNumber(window, record, recordIndex, sweepCount, line.sweep);
  if (sweep == nullptr) return RefuseSweep(window, table, line.sweep, line.line, "Sweep");
  if (line.stoppedAt == EventTableField::StartTime) return RefuseCorrupted(window, line.line, "Sweep");
  if (table->version < kEventTableFileBlocksVersion && std::fabs(line.startTime - sweep->startTime) >= kTimeMatch) {
    return Refuse(window, table, kNoMatchOpened, line.line, "Sweep", EventTableField::StartTime);
  }
  if (line.stoppedAt != EventTableField::None) return RefuseCorrupted(window, line.line, "Sweep");
  if (restored != nullptr) {
    if (!IsRangeWithinSweep(line, record->sweeps, *recordIndex)) return RefuseCorrupted(window, line.line, "Sweep");
    SweepRecord& range = restored->records[*recordIndex];
    range.relevantStart = line.relevantStart;
    range.relevantEnd = line.relevantEnd;
    range.relevantValue = line.relevantValue;
  }
  read->sweeps[*recordIndex].tagValue = line.tagValue;
  return true;
}

// The lines of the sweep section the reading has begun.
bool ReadSweeps(WindowRecord* window, const DataFileRecord* record, LoadedFile* read, SweepTable* restored,
                EventTableReader* table) {
  std::int32_t recordIndex = 0;
  std::int32_t sweepCount = 0;
  EventTableSweepLine line;
  EventTableNext next;
  while ((next = NextEventTableSweep(table, &line)) == EventTableNext::Line) {
    if (!TakeSweepLine(window, record, read, restored, table, line, &recordIndex, &sweepCount)) return false;
  }
  return SectionRead(window, next);
}

// One segment line: its sweep, its count, and each pair added as it reads.
bool TakeSegmentLine(WindowRecord* window, DataFileRecord* record, EventTableReader* table,
                     const EventTableSegmentLine& line) {
  if (line.stoppedAt == EventTableField::Sweep) return RefuseCorrupted(window, line.line, "Segment");
  std::int32_t index = line.sweep;
  if (FindSweepRecordByNumber(window, record, &index) == nullptr) {
    return RefuseSweep(window, table, line.sweep, line.line, "Segment");
  }
  if (line.stoppedAt != EventTableField::None || line.count < 0) return RefuseCorrupted(window, line.line, "Segment");
  const double origin = record->sweeps.records[index].startTime;
  for (std::int32_t k = 0; k < line.count; ++k) {
    double start = 0;
    double end = 0;
    if (!NextEventTableSegmentPair(table, &start, &end)) return RefuseCorrupted(window, line.line, "Segment");
    // AddImportedSegment says why it fails.
    if (!AddImportedSegment(window, record, index, origin + start, origin + end)) return false;
  }
  return true;
}

bool ReadSegments(WindowRecord* window, DataFileRecord* record, EventTableReader* table) {
  BeginEventTableSection(table, EventTableSection::Segments);
  EventTableSegmentLine line;
  EventTableNext next;
  while ((next = NextEventTableSegment(table, &line)) == EventTableNext::Line) {
    if (!TakeSegmentLine(window, record, table, line)) return false;
  }
  return SectionRead(window, next);
}

// The event lines up to the next "File" (passed) or, without a version
// line, up to the end of the text. Lines of one sweep follow each other; a
// new sweep number is looked up forward from the last one. False when a
// line stopped the reading.
bool ReadEventLines(WindowRecord* window, const DataFileRecord* record, LoadedFile* read, EventTableReader* table) {
  const bool versioned = table->version >= kEventTableFirstVersion;
  BeginEventTableSection(table, versioned ? EventTableSection::EventsToFile : EventTableSection::EventsToTextEnd);
  // What a time outside its sweep says: damage in a table with a version
  // line, another recording's table in the oldest layout.
  const char* timeOutside = versioned ? kCorrupted : kNoMatchOpened;
  std::int32_t recordIndex = 0;
  std::int32_t sweepCount = 0;
  // The sweep number of the lines before, none before the first: every
  // value a line may hold is checked, so none of them can stand for "none".
  std::optional<std::int32_t> number;
  std::int32_t sweep = -1;  // the record index of the line's sweep
  double start = 0;
  double end = 0;
  EventTableEventLine line;
  while (NextEventTableEvent(table, &line) == EventTableNext::Line) {
    if (line.stoppedAt == EventTableField::Sweep) return RefuseCorrupted(window, line.line, "Event");
    if (number != line.sweep) {
      if (FindSweepByNumber(window, record, &recordIndex, &sweepCount, line.sweep) == nullptr) {
        return RefuseSweep(window, table, line.sweep, line.line, "Event");
      }
      number = line.sweep;
      sweep = recordIndex;
      start = record->sweeps.records[sweep].startTime;
      end = SweepEnd(record->sweeps, sweep);
    }
    if (line.stoppedAt == EventTableField::Time) return RefuseCorrupted(window, line.line, "Event");
    if (line.time < 0 || start + line.time > end + kTimeMatch) {
      return Refuse(window, table, timeOutside, line.line, "Event", EventTableField::Time);
    }
    if (line.stoppedAt != EventTableField::None) return RefuseCorrupted(window, line.line, "Event");
    EventRecord* event = nullptr;
    switch (AppendImportedEvent(window, record, read, sweep, start + line.time, &event)) {
      case ImportedEvent::Appended: break;
      case ImportedEvent::OutsideTheSweep:
        return Refuse(window, table, kNoMatchOpened, line.line, "Event", EventTableField::None);
      // The event list has said that it could not grow.
      case ImportedEvent::ListNotGrown: return false;
    }
    event->amplitudeBefore = line.amplitudeBefore;
    event->amplitudeAfter = line.amplitudeAfter;
    event->sampleIndex = line.sampleIndex;
    event->level = line.level;
    event->type = EventTypeEvent;
    event->value = line.value;
  }
  return true;
}

bool ReadVersionedEventLines(WindowRecord* window, const DataFileRecord* record, LoadedFile* read,
                             SweepTable* restored, EventTableReader* table) {
  if (!ReadEventLines(window, record, read, table)) return false;
  // Older tables measured a Pulse sweep's times from its data start, and
  // so did the segments and ranges that those of version 3 and 4 restore.
  return table->version >= kEventTablePulseRecordTimesVersion || record->type != DataFilePulse ||
         ShiftPulseEventTimes(window, record, read, restored);
}

// One data file's sections, restored into the file Open Events has just
// opened. Nothing of a file whose sections failed stays open; the reader
// goes on with the next data file of the table.
bool ReadEventTableFile(WindowRecord* window, DataFileRecord* record, EventTableReader* table) {
  const bool begun = BeginEventTableFileSweeps(table);
  if (!begun) ShowEventImportError(window, kIncorrectFormat);
  LoadedFile read{nullptr, 0};
  if (begun && StartLoadedFile(window, *record, &read) && ReadSweeps(window, record, &read, &record->sweeps, table) &&
      ReadSegments(window, record, table) && ReadVersionedEventLines(window, record, &read, &record->sweeps, table)) {
    PutLoadedFile(record, &read);
    return true;
  }
  FreeLoadedFile(&read);
  FileTable& files = DocumentOf(window)->fileTable;
  CloseDataFiles(window, files.count - 1, 1);
  return false;
}

}  // namespace

// ---------------------------------------------------------------- the readers

namespace {

// What the user makes of a data file of the table that did not open.
enum class MissingDataFileChoice : std::uint8_t { Skip, Stop, Chosen };

// Asks whether to skip the data file at path ("Yes"), stop reading the table
// ("Cancel") or choose the file where it lies now ("No"); a choice that is
// cancelled asks again. *chosen receives the path of the file chosen.
MissingDataFileChoice AskForMissingDataFile(WindowRecord* window, const char* path, char (&chosen)[kPathBufferSize]) {
  for (;;) {
    const int answer = AskSkipEventTable(window, path);
    if (answer == MessageBoxAnswerYes) return MissingDataFileChoice::Skip;
    if (answer != MessageBoxAnswerNo) return MissingDataFileChoice::Stop;
    std::memset(chosen, 0, kPathBufferSize);
    if (ChooseFile(window, chosen, "Data file:", "Data", FileDialogOpen)) return MissingDataFileChoice::Chosen;
  }
}

// The data files of a table of version 3 and later, each with its sections.
// True when at least one was added.
bool OpenDataFilesOfTable(WindowRecord* window, EventTableReader* text, std::int32_t* longestSweep) {
  FileTable& files = DocumentOf(window)->fileTable;
  char* path = static_cast<char*>(AllocLocalMemory(kPathBufferSize));
  if (path == nullptr) {
    ShowFileMemoryError(window);
    return false;
  }
  const std::int32_t version = text->version;
  const std::int32_t before = files.count;
  EventTableDataFile file;
  std::uint8_t type = NextDataFileType(window, text, &file);
  for (;;) {
    if (type == DataFileUnknown) {
      type = SkipToNextFile(window, text, &file);
      if (type == DataFileUnknown) break;
    }
    bool opened = false;
    std::memset(path, 0, kPathBufferSize);
    if (type == DataFileUndefined) {
      CopyPathString(path, DataFileTypeKeyword(DataFileUndefined));
    } else {
      if (!ReadDataFilePath(window, text, &file, path)) break;
      const EventTableDescriptorText descriptor = HandOverEventTableDescriptor(text, file);
      opened = OpenDataFileOfType(window, path, version, type, descriptor.cursor, descriptor.end) == 0;
    }
    if (!opened) {
      char chosen[kPathBufferSize];
      const MissingDataFileChoice choice = AskForMissingDataFile(window, path, chosen);
      if (choice == MissingDataFileChoice::Stop) break;
      // An "Undefined" entry names no type: nothing can be opened for it.
      if (choice == MissingDataFileChoice::Chosen && type != DataFileUndefined) {
        const EventTableDescriptorText descriptor = HandOverEventTableDescriptor(text, file);
        opened = OpenDataFileOfType(window, chosen, version, type, descriptor.cursor, descriptor.end) == 0;
      }
    }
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
        if (ReadEventTableFile(window, record, text)) {
          *longestSweep = std::max(*longestSweep, record->longestSweep);
        } else {
          opened = false;
        }
      }
    }
    if (EventTableRestIsBlank(text)) break;
    type = opened ? NextDataFileType(window, text, &file) : SkipToNextFile(window, text, &file);
  }
  FreeLocalMemory(path);
  return files.count != before;
}

// Load Events of the program's own table, of the first open data file: the
// layout without a version line, or versions 1 and 2.
bool ReadNativeEventTable(WindowRecord* window, std::span<const DataFileRecord> files, std::span<LoadedFile> loaded,
                          const char* text, const char* end) {
  const EventTableHeader header = ReadEventTableHeader(text, end);
  if (header.layout == EventTableLayoutKind::FileCounts) {
    ShowEventImportError(window, kMultipleFiles);
    return false;
  }
  if (header.layout == EventTableLayoutKind::FileBlocks) {
    ShowEventImportError(window, kUseOpenEvents);
    return false;
  }
  if (files.empty()) return false;
  const DataFileRecord* record = &files[0];
  LoadedFile* read = &loaded[0];
  // A single file's table whose version does not read, or is below the
  // first, is taken as event lines from its first token on.
  if (header.layout != EventTableLayoutKind::SingleFile || header.version < kEventTableFirstVersion) {
    EventTableReader table = StartUnversionedEventTable(header, kTextEnd);
    return ReadEventLines(window, record, read, &table);
  }
  EventTableReader table = StartEventTableBody(header, kTextEnd);
  BeginEventTableSection(&table, EventTableSection::Sweeps);
  // The front end's segments and ranges stay: these layouts carry none.
  return ReadSweeps(window, record, read, nullptr, &table) &&
         ReadVersionedEventLines(window, record, read, nullptr, &table);
}

}  // namespace

bool OpenEventTable(WindowRecord* window, const char* path, FileHandle file, std::int32_t* longestSweep) {
  *longestSweep = 0;
  std::int64_t length = 0;
  const TextBlock text = ReadWholeTextFile(window, path, file, TextHeap::Global, &length);
  if (text == nullptr) return false;
  // The version line alone decides which tables are too old.
  const EventTableHeader header = ReadEventTableHeader(text.get(), text.get() + length);
  bool result = false;
  if (header.version < kEventTableFileBlocksVersion) {
    ShowOldEventTableVersion(window);
  } else if (header.layout != EventTableLayoutKind::FileBlocks) {
    ShowEventImportError(window, kWrongFormat);
  } else {
    EventTableReader table = StartEventTableBody(header, kTextEnd);
    result = OpenDataFilesOfTable(window, &table, longestSweep);
  }
  return result;
}

bool LoadEventTable(WindowRecord* window, const char* path, FileHandle file) {
  DocumentState* document = DocumentOf(window);
  std::int64_t length = 0;
  TextBlock text = ReadWholeTextFile(window, path, file, TextHeap::Local, &length);
  if (text == nullptr) return false;
  LoadedEvents loaded;
  if (!StartLoadedEvents(window, &loaded)) return false;
  // The open files, one for each that loaded holds.
  const std::span<const DataFileRecord> open(document->fileTable.records, static_cast<std::size_t>(loaded.count));
  const char* end = text.get() + length;
  const bool read = document->eventFileType == kEventFileTable
                        ? ReadNativeEventTable(window, open, LoadedFiles(loaded), text.get(), end)
                        : ImportSkmEventList(window, open, LoadedFiles(loaded), path, text.get(), end);
  // The text goes before the windows show what was read.
  text.reset();
  if (!read) {
    FreeLoadedEvents(&loaded);
    return false;
  }
  PutLoadedEvents(window, &loaded);
  FileTable& files = document->fileTable;
  // Every list was replaced: an index selected in the old ones selects nothing.
  files.selectedEvent = -1;
  const EventList* events = nullptr;
  std::int32_t sweep = document->leakTemplate.currentSweep;
  if (files.records != nullptr && files.count > 0 && sweep >= 0 && sweep < files.records[0].sweeps.count) {
    events = &files.records[0].sweeps.records[sweep].events;
  }
  document->eventsWindow.firstVisibleRow = events != nullptr && events->count > 0 ? 0 : -1;
  UiUpdateEventsScrollRange(window);
  UiRefreshDatasetWindow(document->datasetWindow.window);
  return true;
}

void InitEventTableReaderModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDataFileTableModule();
  InitEventListModule();
  InitMessageModule();
}
