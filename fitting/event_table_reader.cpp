// The layout readers of the event-table text: no version line, versions 1
// and 2, versions 3 and later, and the event lists of Import Events.
#include "fitting/event_table_reader.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

#include "common/formats/data_file_types.h"
#include "common/formats/event_table_format.h"
#include "fitting/descriptors.h"
#include "fitting/document.h"
#include "fitting/messages.h"
#include "fitting/table_blocks.h"
#include "fitting/view_hooks.h"
#include "framework/base/decimal.h"
#include "framework/base/text.h"

namespace {

constexpr const char* kAmbiguousSweeps = "The number of sweep records is ambiguous";
constexpr const char* kSweepCountsDiffer =
    "The number of sweep records is different from those indicated in the file record";
constexpr const char* kSegmentMemory = "building segment array of a sweep";

// One read: where it reports and where it stands in the text.
struct TableRead {
  WindowRecord* frame;
  FitDocumentState* document;
  const char* name;
  EventTableReader table;
};

// The table counts at the start of a part, to undo what the part added.
struct Mark {
  std::int32_t events;
  std::int32_t sweeps;
  std::int32_t files;
};

Mark Take(const FitDocumentState* d) { return {d->events.count, d->sweeps.count, d->files.count}; }

void Undo(FitDocumentState* d, const Mark& mark) {
  FreeSweepSegmentArrays(&d->sweeps, mark.sweeps, d->sweeps.count - mark.sweeps);
  d->events.count = mark.events;
  d->sweeps.count = mark.sweeps;
  d->files.count = mark.files;
}

// No current (A), time (s) or value of a recording comes near this. Beyond
// it the amplitudes in pA and durations in ms, their sums and sums of
// squares over up to 2^31 levels, would leave the doubles and turn the
// histograms, statistics and exports into infinities: a table holding such
// a value is damaged.
constexpr double kLargestTableValue = 1e100;

bool Bounded(double value) { return std::fabs(value) <= kLargestTableValue; }

// A number's text that is empty: a token that starts with a NUL, which is
// no number here though it reads as the number 0.
bool IsEmptyNumberText(std::string_view text) { return text.empty(); }

// Every field of an event line read, and every real of it within bounds.
bool EventLineReads(const EventTableEventLine& line) {
  return line.stoppedAt == EventTableField::None && Bounded(line.time) && Bounded(line.amplitudeBefore) &&
         Bounded(line.amplitudeAfter) && Bounded(line.value);
}

// Every field named once, the sweep number (the caller's) included: no
// record is cleared only to be written over.
FitEventRecord EventOf(const EventTableEventLine& line, std::int32_t sweep) {
  return {.sweep = sweep, .time = line.time, .preAmplitude = line.amplitudeBefore,
          .postAmplitude = line.amplitudeAfter, .level = line.level, .tagValue = line.value};
}

void ReportCorrupted(TableRead& r, std::int32_t number, const char* kind) {
  CheckFitEventTableField(r.frame, -1, number, kind);
}

// A global sweep number: the sweeps before the part plus the part's own
// 1-based number, within the 32-bit range.
bool GlobalSweep(std::int64_t base, std::int32_t number, std::int32_t* global) {
  const std::int64_t value = base + number;
  if (number < 1 || value > std::numeric_limits<std::int32_t>::max()) return false;
  *global = static_cast<std::int32_t>(value);
  return true;
}

// The next sweep slot, cleared; null when the table is full.
FitSweepRecord* AppendSweep(FitDocumentState* d) {
  if (d->sweeps.count >= d->sweeps.allocated) return nullptr;
  FitSweepRecord* sweep = d->sweeps.pointers[d->sweeps.count++];
  SetFitSweepSegments(sweep, 0);
  *sweep = FitSweepRecord{};
  return sweep;
}

// One segment [0, duration]: the whole sweep of a table that names none.
bool GiveWholeSweepSegment(FitSweepRecord* sweep) {
  if (!SetFitSweepSegments(sweep, 1)) return false;
  sweep->segments[0] = {0.0, sweep->duration};
  return true;
}

// The next file record, cleared, of type Undefined; null when the table is full.
FitFileRecord* NextFileRecord(FitDocumentState* d) {
  if (d->files.count >= d->files.allocated) return nullptr;
  FitFileRecord* record = d->files.pointers[d->files.count];
  *record = FitFileRecord{};
  InstallFitFileType(record, DataFileUndefined);
  return record;
}

void UpdateTableWindows(TableRead& r) {
  UpdateFitEventScrollRange(r.frame);
  UpdateFitSweepScrollRange(r.frame);
}

// The next sweep slot with the values of a sweep line (its start time only
// where the layout carries one); null after the message when a field does
// not read or the table is full.
FitSweepRecord* AppendSweepLine(TableRead& r, const EventTableSweepLine& line) {
  if (line.stoppedAt != EventTableField::None || IsEmptyNumberText(line.sweepText) || !Bounded(line.startTime) ||
      !Bounded(line.duration) || !Bounded(line.relevantStart) || !Bounded(line.relevantEnd) ||
      !Bounded(line.relevantValue) || !Bounded(line.tagValue)) {
    ReportCorrupted(r, line.line, kFitKindSweep);
    return nullptr;
  }
  FitSweepRecord* sweep = AppendSweep(r.document);
  if (sweep == nullptr) {
    ShowFitTableFull(r.frame, "Sweep");
    return nullptr;
  }
  sweep->startTime = line.startTime;
  sweep->duration = line.duration;
  sweep->relevantStart = line.relevantStart;
  sweep->relevantEnd = line.relevantEnd;
  sweep->relevantValue = line.relevantValue;
  sweep->tagValue = line.tagValue;
  return sweep;
}

// ---------------------------------------------------------------- no version line

// Sweeps for the events of the list: one per run of events with the same
// number, empty ones for numbers that a run skips.
enum class SweepBuild { Built, TableFull, NoMemory };

SweepBuild BuildUnversionedSweeps(FitDocumentState* d, const Mark& mark, std::int32_t* built) {
  const std::int32_t file = d->files.count + 1;
  *built = 0;
  for (std::int32_t k = mark.events; k < d->events.count;) {
    const std::int32_t number = d->events.pointers[k]->sweep;
    std::int32_t j = k;
    while (j < d->events.count && d->events.pointers[j]->sweep == number) ++j;
    const std::int64_t local = static_cast<std::int64_t>(number) - mark.sweeps;
    for (;;) {
      FitSweepRecord* sweep = AppendSweep(d);
      if (sweep == nullptr) return SweepBuild::TableFull;
      ++*built;
      sweep->file = file;
      sweep->sweepNumber = *built;
      if (*built < local) {
        // A number the list skips: an empty sweep with one empty segment.
        if (!GiveWholeSweepSegment(sweep)) return SweepBuild::NoMemory;
        continue;
      }
      sweep->duration = d->events.pointers[j - 1]->time;
      sweep->relevantEnd = sweep->duration;
      if (!GiveWholeSweepSegment(sweep)) return SweepBuild::NoMemory;
      break;
    }
    k = j;
  }
  return SweepBuild::Built;
}

// What a first event line that does not read says: a damaged table, or,
// for the layout without a version line, a file of another layout.
enum class FirstLineFault : std::uint8_t { Corrupted, AnotherLayout };

// The event lines of one part of a table (a table, or a data file of one),
// whose sweeps follow those before it, to the end of `section`: false when
// a line stopped the reading. An empty sweep number reads as 0, which names
// no sweep. *largest receives the highest sweep number of a line.
bool ReadPartEvents(TableRead& r, EventTableSection section, const Mark& mark, std::int32_t sweepCount,
                    FirstLineFault firstLineFault, std::int32_t* largest) {
  FitDocumentState* d = r.document;
  BeginEventTableSection(&r.table, section);
  EventTableEventLine line;
  while (NextEventTableEvent(&r.table, &line) == EventTableNext::Line) {
    if (!FitEventTableHasRoom(&d->events)) {
      ShowFitTableFull(r.frame, "Event");
      return false;
    }
    std::int32_t sweep = 0;
    if (!EventLineReads(line) || line.sweep > sweepCount || !GlobalSweep(mark.sweeps, line.sweep, &sweep)) {
      if (firstLineFault == FirstLineFault::AnotherLayout && line.line == 1) {
        ShowFitLayoutError(r.frame, r.name);
      } else {
        ReportCorrupted(r, line.line, kFitKindEvent);
      }
      return false;
    }
    if (line.sweep > *largest) *largest = line.sweep;
    *d->events.pointers[d->events.count++] = EventOf(line, sweep);
  }
  return true;
}

constexpr std::int32_t kAnySweep = std::numeric_limits<std::int32_t>::max();

bool ReadUnversioned(TableRead& r) {
  FitDocumentState* d = r.document;
  const Mark mark = Take(d);
  std::int32_t largest = 0;
  if (!ReadPartEvents(r, EventTableSection::EventsToTextEnd, mark, kAnySweep, FirstLineFault::AnotherLayout,
                      &largest)) {
    Undo(d, mark);
    return false;
  }
  if (d->events.count == mark.events) {
    ShowFitLayoutError(r.frame, r.name);
    return false;
  }
  const std::int32_t lastNumber = d->events.pointers[d->events.count - 1]->sweep - mark.sweeps;
  std::int32_t built = 0;
  const SweepBuild build = BuildUnversionedSweeps(d, mark, &built);
  bool ok = false;
  if (build == SweepBuild::TableFull) {
    ShowFitTableFull(r.frame, "Sweep");
  } else if (built != lastNumber) {
    ShowFitInconsistentFile(r.frame, kAmbiguousSweeps);
  } else if (build == SweepBuild::NoMemory) {
    ShowFitNoMemory(r.frame, kSegmentMemory);
  } else if (FitFileRecord* record = NextFileRecord(d); record == nullptr) {
    ShowFitTooManyDataFiles(r.frame);
  } else {
    record->sweepCount = lastNumber;
    ++d->files.count;
    ok = true;
  }
  if (!ok) Undo(d, mark);
  UpdateTableWindows(r);
  return ok;
}

// ---------------------------------------------------------------- versions 1 and 2

// The "Files" section, up to "Sweeps": one sweep count per data file.
bool ReadFileCounts(TableRead& r) {
  BeginEventTableSection(&r.table, EventTableSection::FileCounts);
  EventTableFileCountLine line;
  EventTableNext next;
  while ((next = NextEventTableFileCount(&r.table, &line)) == EventTableNext::Line) {
    if (line.stoppedAt != EventTableField::None || IsEmptyNumberText(line.countText) || line.count < 0) {
      ReportCorrupted(r, line.line, kFitKindFile);
      return false;
    }
    FitFileRecord* record = NextFileRecord(r.document);
    if (record == nullptr) {
      ShowFitTooManyDataFiles(r.frame);
      return false;
    }
    record->sweepCount = line.count;
    ++r.document->files.count;
  }
  if (next == EventTableNext::TextEnd) ShowFitLayoutError(r.frame, r.name);
  return next == EventTableNext::Closed;
}

// The sweep lines up to the end of the section begun: start time (versions
// 1 and 2), duration, relevant range, relevant value, tag value. From
// version 3 on each names its sweep of data file `file` (1-based); below,
// the lines are dealt to the data files later, and each sweep is relevant
// throughout.
bool ReadSweepLines(TableRead& r, std::int32_t file) {
  const bool fileBlock = r.table.version >= kEventTableFileBlocksVersion;
  EventTableSweepLine line;
  EventTableNext next;
  while ((next = NextEventTableSweep(&r.table, &line)) == EventTableNext::Line) {
    FitSweepRecord* sweep = AppendSweepLine(r, line);
    if (sweep == nullptr) return false;
    sweep->sweepNumber = line.sweep;
    sweep->file = file;
    // The segment is relative to the sweep start, as every later time is.
    if (!fileBlock && !GiveWholeSweepSegment(sweep)) {
      ShowFitNoMemory(r.frame, kSegmentMemory);
      return false;
    }
  }
  if (next == EventTableNext::TextEnd && !fileBlock) ShowFitLayoutError(r.frame, r.name);
  if (next == EventTableNext::TextEnd && fileBlock) ReportCorrupted(r, r.table.line + 1, kFitKindSweep);
  return next == EventTableNext::Closed;
}

// Deals the sweep lines to the data files of this table.
bool AssignVersion1Sweeps(TableRead& r, const Mark& mark, bool multiFile) {
  FitDocumentState* d = r.document;
  const std::int32_t lines = d->sweeps.count - mark.sweeps;
  if (!multiFile) d->files.pointers[mark.files]->sweepCount = lines;
  std::int64_t total = 0;
  for (std::int32_t f = mark.files; f < d->files.count; ++f) total += d->files.pointers[f]->sweepCount;
  if (total != lines) {
    ShowFitInconsistentFile(r.frame, kSweepCountsDiffer);
    return false;
  }
  std::int32_t s = mark.sweeps;
  for (std::int32_t f = mark.files; f < d->files.count; ++f) {
    for (std::int32_t n = 1; n <= d->files.pointers[f]->sweepCount; ++n, ++s) {
      d->sweeps.pointers[s]->file = f + 1;
      d->sweeps.pointers[s]->sweepNumber = n;
    }
  }
  return true;
}

// The event lines up to the end of the text.
bool ReadVersion1Events(TableRead& r, const Mark& mark) {
  FitDocumentState* d = r.document;
  std::int32_t largest = 0;
  if (!ReadPartEvents(r, EventTableSection::EventsToTextEnd, mark, kAnySweep, FirstLineFault::Corrupted,
                      &largest)) {
    return false;
  }
  if (r.table.line == 0) {
    ShowFitLayoutError(r.frame, r.name);
    return false;
  }
  if (largest > d->sweeps.count - mark.sweeps) {
    ShowFitDataFileRecordError(r.frame, kFitSweepsMissing, 1, kFitKindEvent);
    return false;
  }
  return true;
}

bool ReadVersion1(TableRead& r, EventTableLayoutKind layout) {
  FitDocumentState* d = r.document;
  const Mark mark = Take(d);
  bool ok = false;
  const bool multiFile = layout == EventTableLayoutKind::FileCounts;
  if (multiFile) {
    ok = ReadFileCounts(r);
  } else if (layout == EventTableLayoutKind::SingleFile) {
    if (NextFileRecord(d) == nullptr) {
      ShowFitTooManyDataFiles(r.frame);
    } else {
      ++d->files.count;
      ok = true;
    }
  } else {
    ShowFitLayoutError(r.frame, r.name);
  }
  if (ok) BeginEventTableSection(&r.table, EventTableSection::Sweeps);
  ok = ok && ReadSweepLines(r, 0) && AssignVersion1Sweeps(r, mark, multiFile) && ReadVersion1Events(r, mark);
  if (!ok) Undo(d, mark);
  UpdateTableWindows(r);
  return ok;
}

// ---------------------------------------------------------------- versions 3 and later

// The path of a data-file line into a path buffer: not empty, and shorter
// than the buffer. The end of the text right behind it fails.
bool ReadPath(TableRead& r, EventTableDataFile* file, char (&path)[kPathBufferSize]) {
  ReadEventTableDataFilePath(&r.table, file);
  const std::string_view name = file->path;
  if (name.empty() || name.size() >= kPathBufferSize) return false;
  std::memcpy(path, name.data(), name.size());
  path[name.size()] = '\0';
  return !file->textEndsBehindPath;
}

// One segment line: a sweep of this data file (of `sweepCount` from the
// part's first sweep on) and the count n of its pairs of times.
bool ReadSegmentLine(TableRead& r, const Mark& mark, std::int32_t sweepCount, const EventTableSegmentLine& line) {
  // Every pair takes at least four characters of the text: a count beyond
  // what the rest of the text can hold is damage, not a request for memory.
  const std::int64_t room = line.charactersLeft / 4;
  if (line.stoppedAt != EventTableField::None || IsEmptyNumberText(line.sweepText) || line.sweep < 1 ||
      line.sweep > sweepCount || line.count < 0 || line.count > room) {
    ReportCorrupted(r, line.line, kFitKindEvent);
    return false;
  }
  FitSweepRecord* sweep = r.document->sweeps.pointers[mark.sweeps + line.sweep - 1];
  if (!SetFitSweepSegments(sweep, line.count)) {
    ShowFitTableNoMemory(r.frame, "segment array");
    return false;
  }
  for (std::int32_t k = 0; k < line.count; ++k) {
    double start = 0;
    double end = 0;
    if (!NextEventTableSegmentPair(&r.table, &start, &end) || !Bounded(start) || !Bounded(end)) {
      ReportCorrupted(r, line.line, kFitKindEvent);
      return false;
    }
    sweep->segments[k] = {start, end};
  }
  return true;
}

// The segment lines up to "Events".
bool ReadFileSegments(TableRead& r, const Mark& mark, std::int32_t sweepCount) {
  BeginEventTableSection(&r.table, EventTableSection::Segments);
  EventTableSegmentLine line;
  EventTableNext next;
  while ((next = NextEventTableSegment(&r.table, &line)) == EventTableNext::Line) {
    if (!ReadSegmentLine(r, mark, sweepCount, line)) return false;
  }
  if (next == EventTableNext::TextEnd) ReportCorrupted(r, r.table.line + 1, kFitKindEvent);
  return next == EventTableNext::Closed;
}

enum class FileBlock { Read, Skipped, Failed };

// One data file: its line, then its "Sweeps", "Segments" and "Events"
// sections. A data file that fails leaves nothing in the tables.
FileBlock ReadFitFileRecord(TableRead& r, std::int32_t version, std::int32_t number) {
  FitDocumentState* d = r.document;
  const Mark mark = Take(d);
  FitFileRecord* record = NextFileRecord(d);
  EventTableDataFile file;
  ReadEventTableDataFileKeyword(&r.table, &file);
  const DataFileType type = file.type;
  char path[kPathBufferSize] = {};
  if (file.keyword.empty() || (type != DataFileUndefined && !ReadPath(r, &file, path))) {
    ReportCorrupted(r, number, kFitKindFile);
    return FileBlock::Failed;
  }
  if (type == DataFileUnknown) {
    if (!AskFitSkipUnsupportedFile(r.frame, path)) return FileBlock::Failed;
    SkipToNextEventTableDataFile(&r.table);
    return FileBlock::Skipped;
  }
  InstallFitFileType(record, type);
  std::memcpy(record->path, path, sizeof path);
  const EventTableDescriptorText descriptor = HandOverEventTableDescriptor(&r.table, file);
  if (!record->parseDescriptor(r.frame, record, descriptor.cursor, version, descriptor.end)) {
    ReportCorrupted(r, number, kFitKindFile);
    return FileBlock::Failed;
  }
  if (!BeginEventTableFileSweeps(&r.table)) {
    ReportCorrupted(r, 0, kFitKindSweep);
    Undo(d, mark);
    return FileBlock::Failed;
  }
  // The segment and event lines name the sweeps of this data file alone;
  // its event lines run to the next "File" (passed) or the end of the text.
  std::int32_t largest = 0;
  if (!ReadSweepLines(r, d->files.count + 1) || !ReadFileSegments(r, mark, d->sweeps.count - mark.sweeps) ||
      !ReadPartEvents(r, EventTableSection::EventsToFile, mark, d->sweeps.count - mark.sweeps,
                      FirstLineFault::Corrupted, &largest)) {
    Undo(d, mark);
    return FileBlock::Failed;
  }
  record->sweepCount = d->sweeps.count - mark.sweeps;
  ++d->files.count;
  return FileBlock::Read;
}

// The data files of a table of version 3 and later; the first token behind
// the version line must open a data file's block.
bool ReadVersion3(TableRead& r, EventTableLayoutKind layout) {
  FitDocumentState* d = r.document;
  if (d->files.count >= d->files.allocated) {
    ShowFitTooManyDataFiles(r.frame);
    return false;
  }
  if (layout != EventTableLayoutKind::FileBlocks || EventTableRestIsBlank(&r.table)) {
    ShowFitLayoutError(r.frame, r.name);
    return false;
  }
  const std::int32_t version = r.table.version;
  std::int32_t read = 0;
  bool result = false;
  for (std::int32_t number = 1; !EventTableRestIsBlank(&r.table); ++number) {
    if (d->files.count >= d->files.allocated) {
      ShowFitTooManyDataFiles(r.frame);
      break;
    }
    const FileBlock block = ReadFitFileRecord(r, version, number);
    if (block == FileBlock::Failed) {
      result = false;
      break;
    }
    if (block == FileBlock::Read) ++read;
    result = true;
  }
  UpdateTableWindows(r);
  return read > 0 && result;
}

}  // namespace

bool CheckFitEventTableField(WindowRecord* frame, int status, std::int32_t number, const char* kind) {
  if (status == 0) return false;
  ShowFitDataFileRecordError(frame, kFitCorrupted, number, kind);
  return true;
}

bool ParseFitEventTableText(WindowRecord* frame, const char* text, std::int64_t length, const char* name) {
  if (length <= 0) {
    ShowFitLayoutError(frame, name);
    return false;
  }
  const EventTableHeader header = ReadEventTableHeader(text, text + length);
  TableRead r{frame, FitDocumentOf(frame), name, StartEventTableBody(header, EventTableTextEnd::BehindAnyField)};
  if (header.layout == EventTableLayoutKind::Unversioned) return ReadUnversioned(r);
  // A version that does not read reads as 0.
  if (header.version < kEventTableFirstVersion) {
    ShowFitLayoutError(frame, name);
    return false;
  }
  return header.version < kEventTableFileBlocksVersion ? ReadVersion1(r, header.layout)
                                                       : ReadVersion3(r, header.layout);
}

bool ImportFitEventRecords(WindowRecord* frame, const char* text, std::int64_t length, const char*) {
  FitDocumentState* d = FitDocumentOf(frame);
  if (d->events.pointers == nullptr) return false;
  const bool heldEvents = d->events.count > 0;
  const std::int32_t capacity = d->events.allocated;
  // The list is read aside: the table changes only when all of it was read
  // and matches the loaded sweeps.
  std::unique_ptr<FitEventRecord, void (*)(FitEventRecord*)> scratch(
      static_cast<FitEventRecord*>(
          AllocTableMemory(static_cast<std::uint64_t>(capacity == 0 ? 1 : capacity) * sizeof(FitEventRecord),
                           TableHeap::Global)),
      [](FitEventRecord* block) { FreeTableMemory(block, TableHeap::Global); });
  if (scratch == nullptr) {
    ShowFitTableNoMemory(frame, "event table");
    return false;
  }
  // The list names global sweep numbers, from 1, in the event lines of
  // version 2 and later.
  EventTableReader list =
      StartEventTableReader(text, text + length, kEventTablePlainEventsVersion, EventTableTextEnd::BehindAnyField);
  BeginEventTableSection(&list, EventTableSection::EventsToTextEnd);
  std::int32_t count = 0;
  EventTableEventLine line;
  while (NextEventTableEvent(&list, &line) == EventTableNext::Line) {
    if (count >= capacity) {
      // A full table keeps what was read.
      ShowFitTableFull(frame, "Event");
      break;
    }
    if (!EventLineReads(line)) {
      CheckFitEventTableField(frame, -1, line.line, kFitKindEvent);
      return false;
    }
    const FitSweepRecord* sweep = line.sweep < 1 ? nullptr : GetFitSweepRecord(&d->sweeps, line.sweep - 1);
    if (sweep == nullptr || line.time > sweep->duration) {
      ShowFitImportMismatch(frame);
      return false;
    }
    scratch.get()[count++] = EventOf(line, line.sweep);
  }
  for (std::int32_t i = 0; i < count; ++i) *d->events.pointers[i] = scratch.get()[i];
  d->events.count = count;
  UpdateFitEventScrollRange(frame);
  return count > 0 || heldEvents;
}

void InitFitEventTableErrorUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  InitFitMessagesUnit();
}

void InitFitEventTableReaderUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  InitFitEventTableErrorUnit();
  InitFitEventTableUnit();
  InitFitFileTableUnit();
  InitFitSweepTableUnit();
  InitFitMessagesUnit();
}
