// The layout readers of the event-table text: no version line, versions 1
// and 2, versions 3 and later, and the event lists of Import Events.
#include "fitting/event_table_reader.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "common/formats/data_file_types.h"
#include "common/formats/event_table_tokens.h"
#include "fitting/descriptors.h"
#include "fitting/document.h"
#include "fitting/messages.h"
#include "fitting/table_blocks.h"
#include "fitting/view_hooks.h"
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
  const char* cursor;
  const char* end;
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

bool AtEnd(TableRead& r) {
  SkipWhitespace(&r.cursor, r.end);
  return r.cursor >= r.end;
}

// The next token, or false at the end of the text. An over-long token comes
// back empty, which no keyword or number matches.
bool NextToken(TableRead& r, char (&token)[kEventTableTokenSize]) {
  bool tooLong = false;
  return ReadEventTableToken(&r.cursor, r.end, token, &tooLong);
}

bool Is(const char* token, const char* keyword) { return std::strcmp(token, keyword) == 0; }

// The first token of a line in a section that the keyword `closing` ends.
enum class SectionLine { Line, Closed, TextEnded };
SectionLine NextSectionLine(TableRead& r, char (&token)[kEventTableTokenSize], const char* closing) {
  if (!NextToken(r, token)) return SectionLine::TextEnded;
  return Is(token, closing) ? SectionLine::Closed : SectionLine::Line;
}

// No current (A), time (s) or value of a recording comes near this. Beyond
// it the amplitudes in pA and durations in ms, their sums and sums of
// squares over up to 2^31 levels, would leave the doubles and turn the
// histograms, statistics and exports into infinities: a table holding such
// a value is damaged.
constexpr double kLargestTableValue = 1e100;

// The numbers of one line, read in order; after the first that fails the
// rest are passed over and ok stays false.
struct Fields {
  TableRead& r;
  bool ok = true;

  Fields& Int(std::int32_t* value) {
    if (ok && ReadEventTableInteger(&r.cursor, r.end, value) != 0) ok = false;
    return *this;
  }
  // An integer the layout carries and the program does not keep.
  Fields& SkipInt() {
    std::int32_t ignored = 0;
    return Int(&ignored);
  }
  Fields& Real(double* value) {
    if (!ok) return *this;
    ok = ReadEventTableDouble(&r.cursor, r.end, value) == 0 && std::fabs(*value) <= kLargestTableValue;
    return *this;
  }
};

// The sweep number of a line whose first token may also be a keyword.
bool ParseLineNumber(const char* token, std::int32_t* value) { return token[0] != '\0' && ParseInteger(value, token) == 0; }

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

bool AppendEvent(FitDocumentState* d, const FitEventRecord& event) {
  if (!FitEventTableHasRoom(&d->events)) return false;
  *d->events.pointers[d->events.count++] = event;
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

bool ReadUnversioned(TableRead& r) {
  FitDocumentState* d = r.document;
  const Mark mark = Take(d);
  std::int32_t line = 0;
  while (!AtEnd(r)) {
    ++line;
    if (!FitEventTableHasRoom(&d->events)) {
      ShowFitTableFull(r.frame, "Event");
      Undo(d, mark);
      return false;
    }
    FitEventRecord event{};
    std::int32_t sweep = 0;
    Fields f{r};
    f.Int(&sweep).Real(&event.time).Real(&event.preAmplitude).SkipInt().Real(&event.postAmplitude).SkipInt().Int(
        &event.level);
    if (!f.ok || !GlobalSweep(mark.sweeps, sweep, &event.sweep)) {
      // A first line that does not read is a file of another layout, not a
      // damaged table.
      if (line == 1) {
        ShowFitLayoutError(r.frame, r.name);
      } else {
        ReportCorrupted(r, line, kFitKindEvent);
      }
      Undo(d, mark);
      return false;
    }
    AppendEvent(d, event);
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

// The "Files" section: one sweep count per data file, up to "Sweeps".
bool ReadFileCounts(TableRead& r) {
  FitDocumentState* d = r.document;
  char token[kEventTableTokenSize];
  for (std::int32_t number = 1;; ++number) {
    const SectionLine line = NextSectionLine(r, token, "Sweeps");
    if (line == SectionLine::TextEnded) {
      ShowFitLayoutError(r.frame, r.name);
      return false;
    }
    if (line == SectionLine::Closed) return true;
    std::int32_t count = 0;
    if (!ParseLineNumber(token, &count) || count < 0) {
      ReportCorrupted(r, number, kFitKindFile);
      return false;
    }
    FitFileRecord* record = NextFileRecord(d);
    if (record == nullptr) {
      ShowFitTooManyDataFiles(r.frame);
      return false;
    }
    record->sweepCount = count;
    ++d->files.count;
  }
}

// The sweep lines up to "Events" (start time, duration, relevant range,
// relevant value, tag value behind a number that is not kept).
bool ReadVersion1Sweeps(TableRead& r) {
  FitDocumentState* d = r.document;
  char token[kEventTableTokenSize];
  for (std::int32_t line = 1;; ++line) {
    const SectionLine next = NextSectionLine(r, token, "Events");
    if (next == SectionLine::TextEnded) {
      ShowFitLayoutError(r.frame, r.name);
      return false;
    }
    if (next == SectionLine::Closed) return true;
    std::int32_t ignored = 0;
    FitSweepRecord read{};
    Fields f{r};
    f.Real(&read.startTime).Real(&read.duration).Real(&read.relevantStart).Real(&read.relevantEnd);
    f.Real(&read.relevantValue).Real(&read.tagValue);
    if (!ParseLineNumber(token, &ignored) || !f.ok) {
      ReportCorrupted(r, line, kFitKindSweep);
      return false;
    }
    FitSweepRecord* sweep = AppendSweep(d);
    if (sweep == nullptr) {
      ShowFitTableFull(r.frame, "Sweep");
      return false;
    }
    *sweep = read;
    // The segment is relative to the sweep start, as every later time is.
    if (!GiveWholeSweepSegment(sweep)) {
      ShowFitNoMemory(r.frame, kSegmentMemory);
      return false;
    }
  }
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

bool ReadVersion1Events(TableRead& r, const Mark& mark, std::int32_t version) {
  FitDocumentState* d = r.document;
  std::int32_t largest = 0;
  std::int32_t line = 0;
  while (!AtEnd(r)) {
    ++line;
    if (!FitEventTableHasRoom(&d->events)) {
      ShowFitTableFull(r.frame, "Event");
      return false;
    }
    FitEventRecord event{};
    std::int32_t sweep = 0;
    Fields f{r};
    f.Int(&sweep).Real(&event.time).Real(&event.preAmplitude);
    if (version == 1) f.SkipInt();
    f.Real(&event.postAmplitude);
    if (version == 1) f.SkipInt();
    f.Int(&event.level).Real(&event.tagValue);
    if (!f.ok || !GlobalSweep(mark.sweeps, sweep, &event.sweep)) {
      ReportCorrupted(r, line, kFitKindEvent);
      return false;
    }
    if (sweep > largest) largest = sweep;
    AppendEvent(d, event);
  }
  if (line == 0) {
    ShowFitLayoutError(r.frame, r.name);
    return false;
  }
  if (largest > d->sweeps.count - mark.sweeps) {
    ShowFitDataFileRecordError(r.frame, kFitSweepsMissing, 1, kFitKindEvent);
    return false;
  }
  return true;
}

bool ReadVersion1(TableRead& r, std::int32_t version) {
  FitDocumentState* d = r.document;
  const Mark mark = Take(d);
  char header[kEventTableTokenSize];
  NextToken(r, header);
  bool ok = false;
  const bool multiFile = Is(header, "Files");
  if (multiFile) {
    ok = ReadFileCounts(r);
  } else if (Is(header, "Sweeps")) {
    if (NextFileRecord(d) == nullptr) {
      ShowFitTooManyDataFiles(r.frame);
    } else {
      ++d->files.count;
      ok = true;
    }
  } else {
    ShowFitLayoutError(r.frame, r.name);
  }
  ok = ok && ReadVersion1Sweeps(r) && AssignVersion1Sweeps(r, mark, multiFile) && ReadVersion1Events(r, mark, version);
  if (!ok) Undo(d, mark);
  UpdateTableWindows(r);
  return ok;
}

// ---------------------------------------------------------------- versions 3 and later

// The path of a data-file line: behind the keyword's separators up to the
// next tab or line end (blanks belong to it). The tab is passed; the end of
// the text right behind the path fails.
bool ReadPath(TableRead& r, char (&path)[kPathBufferSize]) {
  while (r.cursor < r.end && (*r.cursor == ' ' || *r.cursor == '\t')) ++r.cursor;
  const char* start = r.cursor;
  while (r.cursor < r.end && *r.cursor != '\t' && *r.cursor != '\r' && *r.cursor != '\n') ++r.cursor;
  const std::size_t length = static_cast<std::size_t>(r.cursor - start);
  if (length == 0 || length >= kPathBufferSize) return false;
  std::memcpy(path, start, length);
  path[length] = '\0';
  if (r.cursor < r.end && *r.cursor == '\t') ++r.cursor;
  return r.cursor < r.end;
}

// The data file's sweep lines up to "Segments".
bool ReadFileSweeps(TableRead& r, std::int32_t file) {
  FitDocumentState* d = r.document;
  char token[kEventTableTokenSize];
  if (!NextToken(r, token) || !Is(token, "Sweeps")) {
    ReportCorrupted(r, 0, kFitKindSweep);
    return false;
  }
  for (std::int32_t line = 1;; ++line) {
    const SectionLine next = NextSectionLine(r, token, "Segments");
    if (next == SectionLine::TextEnded) {
      ReportCorrupted(r, line, kFitKindSweep);
      return false;
    }
    if (next == SectionLine::Closed) return true;
    FitSweepRecord read{};
    Fields f{r};
    f.Real(&read.duration).Real(&read.relevantStart).Real(&read.relevantEnd).Real(&read.relevantValue);
    f.Real(&read.tagValue);
    if (!ParseLineNumber(token, &read.sweepNumber) || !f.ok) {
      ReportCorrupted(r, line, kFitKindSweep);
      return false;
    }
    FitSweepRecord* sweep = AppendSweep(d);
    if (sweep == nullptr) {
      ShowFitTableFull(r.frame, "Sweep");
      return false;
    }
    *sweep = read;
    sweep->file = file;
  }
}

// The segment lines up to "Events": a sweep number of this data file, the
// count n, then n pairs of times.
bool ReadFileSegments(TableRead& r, const Mark& mark) {
  FitDocumentState* d = r.document;
  const std::int32_t sweepCount = d->sweeps.count - mark.sweeps;
  char token[kEventTableTokenSize];
  for (std::int32_t line = 1;; ++line) {
    const SectionLine next = NextSectionLine(r, token, "Events");
    if (next == SectionLine::TextEnded) {
      ReportCorrupted(r, line, kFitKindEvent);
      return false;
    }
    if (next == SectionLine::Closed) return true;
    std::int32_t number = 0;
    std::int32_t n = 0;
    Fields f{r};
    f.Int(&n);
    // Every pair takes at least four characters of the text: a count beyond
    // what the rest of the text can hold is damage, not a request for memory.
    const std::int64_t room = (r.end - r.cursor) / 4;
    if (!ParseLineNumber(token, &number) || number < 1 || number > sweepCount || !f.ok || n < 0 || n > room) {
      ReportCorrupted(r, line, kFitKindEvent);
      return false;
    }
    FitSweepRecord* sweep = d->sweeps.pointers[mark.sweeps + number - 1];
    if (!SetFitSweepSegments(sweep, n)) {
      ShowFitTableNoMemory(r.frame, "segment array");
      return false;
    }
    for (std::int32_t i = 0; i < n; ++i) f.Real(&sweep->segments[i].start).Real(&sweep->segments[i].end);
    if (!f.ok) {
      ReportCorrupted(r, line, kFitKindEvent);
      return false;
    }
  }
}

// The event lines up to the next "File" (passed) or the end of the text.
bool ReadFileEvents(TableRead& r, const Mark& mark) {
  FitDocumentState* d = r.document;
  const std::int32_t sweepCount = d->sweeps.count - mark.sweeps;
  char token[kEventTableTokenSize];
  for (std::int32_t line = 1; NextToken(r, token) && !Is(token, "File"); ++line) {
    if (!FitEventTableHasRoom(&d->events)) {
      ShowFitTableFull(r.frame, "Event");
      return false;
    }
    FitEventRecord event{};
    std::int32_t sweep = 0;
    Fields f{r};
    f.Real(&event.time).Real(&event.preAmplitude).Real(&event.postAmplitude).Int(&event.level).Real(&event.tagValue);
    if (!ParseLineNumber(token, &sweep) || !f.ok || sweep > sweepCount ||
        !GlobalSweep(mark.sweeps, sweep, &event.sweep)) {
      ReportCorrupted(r, line, kFitKindEvent);
      return false;
    }
    AppendEvent(d, event);
  }
  return true;
}

enum class FileBlock { Read, Skipped, Failed };

// Passes every token up to the next "File" (passed too) or the end.
void SkipToNextFile(TableRead& r) {
  char token[kEventTableTokenSize];
  while (NextToken(r, token) && !Is(token, "File")) {
  }
}

// One data file: its line, then its "Sweeps", "Segments" and "Events"
// sections. A data file that fails leaves nothing in the tables.
FileBlock ReadFitFileRecord(TableRead& r, std::int32_t version, std::int32_t number) {
  FitDocumentState* d = r.document;
  const Mark mark = Take(d);
  FitFileRecord* record = NextFileRecord(d);
  char keyword[kEventTableTokenSize];
  NextToken(r, keyword);
  const DataFileType type = DataFileTypeOfKeyword(keyword);
  char path[kPathBufferSize] = {};
  if (keyword[0] == '\0' || (type != DataFileUndefined && !ReadPath(r, path))) {
    ReportCorrupted(r, number, kFitKindFile);
    return FileBlock::Failed;
  }
  if (type == DataFileUnknown) {
    if (!AskFitSkipUnsupportedFile(r.frame, path)) return FileBlock::Failed;
    SkipToNextFile(r);
    return FileBlock::Skipped;
  }
  InstallFitFileType(record, type);
  std::memcpy(record->path, path, sizeof path);
  if (!record->parseDescriptor(r.frame, record, &r.cursor, version, r.end)) {
    ReportCorrupted(r, number, kFitKindFile);
    return FileBlock::Failed;
  }
  if (!ReadFileSweeps(r, d->files.count + 1) || !ReadFileSegments(r, mark) || !ReadFileEvents(r, mark)) {
    Undo(d, mark);
    return FileBlock::Failed;
  }
  record->sweepCount = d->sweeps.count - mark.sweeps;
  ++d->files.count;
  return FileBlock::Read;
}

bool ReadVersion3(TableRead& r, std::int32_t version) {
  FitDocumentState* d = r.document;
  if (AtEnd(r)) {
    ShowFitLayoutError(r.frame, r.name);
    return false;
  }
  if (d->files.count >= d->files.allocated) {
    ShowFitTooManyDataFiles(r.frame);
    return false;
  }
  char token[kEventTableTokenSize];
  NextToken(r, token);
  if (!Is(token, "File") || AtEnd(r)) {
    ShowFitLayoutError(r.frame, r.name);
    return false;
  }
  std::int32_t read = 0;
  bool result = false;
  for (std::int32_t number = 1; !AtEnd(r); ++number) {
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
  TableRead r{frame, FitDocumentOf(frame), name, text, text + length};
  if (length <= 0) {
    ShowFitLayoutError(frame, name);
    return false;
  }
  char first[kEventTableTokenSize];
  char second[kEventTableTokenSize];
  TableRead scan = r;
  NextToken(scan, first);
  const char* afterFirst = scan.cursor;
  NextToken(scan, second);
  if (!Is(second, "Sweeps") && !Is(second, "Files") && !Is(second, "File")) return ReadUnversioned(r);
  std::int32_t version = 0;
  if (!ParseLineNumber(first, &version) || version < 1) {
    ShowFitLayoutError(frame, name);
    return false;
  }
  r.cursor = afterFirst;
  return version <= 2 ? ReadVersion1(r, version) : ReadVersion3(r, version);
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
  TableRead r{frame, d, nullptr, text, text + length};
  std::int32_t count = 0;
  for (std::int32_t line = 1; !AtEnd(r); ++line) {
    if (count >= capacity) {
      ShowFitTableFull(frame, "Event");
      break;
    }
    FitEventRecord event{};
    Fields f{r};
    f.Int(&event.sweep).Real(&event.time).Real(&event.preAmplitude).Real(&event.postAmplitude).Int(&event.level);
    f.Real(&event.tagValue);
    if (!f.ok) {
      ReportCorrupted(r, line, kFitKindEvent);
      return false;
    }
    // The list names global sweep numbers, from 1.
    const FitSweepRecord* sweep = event.sweep < 1 ? nullptr : GetFitSweepRecord(&d->sweeps, event.sweep - 1);
    if (sweep == nullptr || event.time > sweep->duration) {
      ShowFitImportMismatch(frame);
      return false;
    }
    scratch.get()[count++] = event;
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
