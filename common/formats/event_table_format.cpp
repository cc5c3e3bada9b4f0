#include "common/formats/event_table_format.h"

#include "common/formats/event_table_tokens.h"
#include "framework/base/decimal.h"

namespace {

// The keywords of the grammar in event_table_format.h.
constexpr std::string_view kFilesKeyword = "Files";
constexpr std::string_view kFileKeyword = "File";
constexpr std::string_view kSweepsKeyword = "Sweeps";
constexpr std::string_view kSegmentsKeyword = "Segments";
constexpr std::string_view kEventsKeyword = "Events";

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || IsLineEnd(c); }

// The next token; false at the end of the text. A token too long for a
// number or keyword comes back empty with *tooLong set.
bool Token(EventTableReader* r, std::string_view* token, bool* tooLong) {
  return ReadEventTableToken(&r->cursor, r->end, token, tooLong);
}

// The next token where a keyword stands: one too long for any keyword
// comes back empty, which no keyword is. False at the end of the text.
bool Word(EventTableReader* r, std::string_view* word) {
  bool tooLong = false;
  return Token(r, word, &tooLong);
}

// A number the end of the text follows is cut where the section's rule says
// so; the last field of an event line never is.
bool Whole(const EventTableReader* r, bool last) {
  return r->textEnd == EventTableTextEnd::BehindAnyField || last || r->cursor < r->end;
}

// Nearly every number of a table is a short decimal as the programs write
// them. These read such a number in the one pass that finds the end of its
// token, with the quick reading of decimal.h (which reads nothing otherwise
// than ParseDouble and ParseInteger read the same characters), and hand back
// where the token ends; null for a token of any other form, which the token
// reader and the general parsers then read from its start. The line loop of
// a large table spends most of its time here.

// The end of a number's text that is the end of its token: the end of the
// text or a blank, within a token's length.
inline const char* TokenEnd(const char* first, const char* behind, const char* end) {
  if (behind == nullptr || (behind < end && !IsBlank(*behind)) || behind - first >= kEventTableTokenSize) {
    return nullptr;
  }
  return behind;
}

// The short form read where it stands, or null.
template <typename T, const char* (*ReadShort)(const char*, const char*, T*)>
inline const char* Quick(const char* first, const char* end, T* value) {
  T read = 0;
  const char* behind = TokenEnd(first, ReadShort(first, end, &read), end);
  if (behind != nullptr) *value = read;
  return behind;
}

constexpr auto QuickInteger = Quick<std::int32_t, ReadShortInteger>;

const char* SkipBlanks(const char* p, const char* end) {
  while (p < end && IsBlank(*p)) ++p;
  return p;
}

// A number field: the short form where it stands, any other form through
// the token reader and the general parser.
template <typename T, const char* (*ReadShort)(const char*, const char*, T*), int (*Parse)(T*, std::string_view)>
bool Number(EventTableReader* r, T* value, bool last) {
  r->cursor = SkipBlanks(r->cursor, r->end);
  std::string_view token;
  bool tooLong = false;
  if (const char* behind = Quick<T, ReadShort>(r->cursor, r->end, value)) {
    r->cursor = behind;
  } else if (!Token(r, &token, &tooLong) || tooLong || Parse(value, token) != 0) {
    return false;
  }
  return Whole(r, last);
}

bool Integer(EventTableReader* r, std::int32_t* value, bool last = false) {
  return Number<std::int32_t, ReadShortInteger, ParseInteger>(r, value, last);
}

bool Real(EventTableReader* r, double* value, bool last = false) {
  return Number<double, ReadShortDecimal, ParseDouble>(r, value, last);
}

// The first token of a section's next line: a line (*number read from it
// when it reads), the closing keyword, or the end of the text.
EventTableNext LineStart(EventTableReader* r, std::string_view* text, std::int32_t* number, bool* read) {
  // A number is never a closing keyword.
  const char* first = SkipBlanks(r->cursor, r->end);
  if (const char* behind = QuickInteger(first, r->end, number)) {
    r->cursor = behind;
    *text = std::string_view(first, static_cast<std::size_t>(behind - first));
    ++r->line;
    *read = Whole(r, false);
    return EventTableNext::Line;
  }
  bool tooLong = false;
  if (!Token(r, text, &tooLong)) return EventTableNext::TextEnd;
  // An empty closing keyword closes nothing, not even an empty token.
  if (!r->closing.empty() && *text == r->closing) return EventTableNext::Closed;
  ++r->line;
  *read = !tooLong && ParseInteger(number, *text) == 0 && Whole(r, false);
  return EventTableNext::Line;
}

// The sweep number every line but a data-file count starts with; false
// when the line ends there: at the section's end, or behind a number that
// does not read.
template <typename Line>
bool LineHead(EventTableReader* r, Line* line, EventTableNext* next) {
  bool read = false;
  *next = LineStart(r, &line->sweepText, &line->sweep, &read);
  if (*next != EventTableNext::Line) return false;
  line->line = r->line;
  r->behindSweep = r->cursor;
  line->stoppedAt = EventTableField::Sweep;
  return read;
}

}  // namespace

EventTableReader StartEventTableReader(const char* text, const char* end, std::int32_t version,
                                       EventTableTextEnd textEnd) {
  return {text, end, version, textEnd, {}, 0, text, text};
}

void BeginEventTableSection(EventTableReader* reader, EventTableSection section) {
  reader->line = 0;
  switch (section) {
    case EventTableSection::FileCounts:
      reader->closing = kSweepsKeyword;
      return;
    case EventTableSection::Sweeps:
      // Sweep lines of versions 1 and 2 carry their start time, and the
      // events follow them; later versions put the segments in between.
      reader->closing = reader->version < kEventTableFileBlocksVersion ? kEventsKeyword : kSegmentsKeyword;
      return;
    case EventTableSection::Segments:
      reader->closing = kEventsKeyword;
      return;
    case EventTableSection::EventsToFile:
      reader->closing = kFileKeyword;
      return;
    case EventTableSection::EventsToTextEnd:
      reader->closing = {};
      return;
  }
}

// ---------------------------------------------------------------- the header

EventTableHeader ReadEventTableHeader(const char* text, const char* end) {
  EventTableHeader header{EventTableLayoutKind::Unversioned, 0, text, text, end};
  EventTableReader tokens = StartEventTableReader(text, end, 0, EventTableTextEnd::BehindAnyField);
  std::string_view first;
  std::string_view second;
  Word(&tokens, &first);
  Word(&tokens, &second);
  // A word that is no number reads as version 0.
  if (ParseInteger(&header.version, first) != 0) header.version = 0;
  if (second == kFilesKeyword) {
    header.layout = EventTableLayoutKind::FileCounts;
  } else if (second == kSweepsKeyword) {
    header.layout = EventTableLayoutKind::SingleFile;
  } else if (second == kFileKeyword) {
    header.layout = EventTableLayoutKind::FileBlocks;
  } else {
    return header;
  }
  header.body = tokens.cursor;
  return header;
}

EventTableReader StartEventTableBody(const EventTableHeader& header, EventTableTextEnd textEnd) {
  const std::int32_t version = header.layout == EventTableLayoutKind::Unversioned ? 0 : header.version;
  return StartEventTableReader(header.body, header.end, version, textEnd);
}

EventTableReader StartUnversionedEventTable(const EventTableHeader& header, EventTableTextEnd textEnd) {
  return StartEventTableReader(header.text, header.end, 0, textEnd);
}

bool EventTableRestIsBlank(const EventTableReader* reader) {
  return SkipBlanks(reader->cursor, reader->end) >= reader->end;
}

// ---------------------------------------------------------------- data-file blocks

bool ReadEventTableDataFileKeyword(EventTableReader* reader, EventTableDataFile* file) {
  *file = EventTableDataFile{};
  const bool found = Word(reader, &file->keyword);
  file->type = found ? DataFileTypeOfKeyword(file->keyword) : DataFileUnknown;
  file->pathEnd = EventTablePathEnd::TextEnd;
  file->textEndsBehindPath = true;
  file->descriptor = reader->cursor;
  return found;
}

void ReadEventTableDataFilePath(EventTableReader* reader, EventTableDataFile* file) {
  const char* cur = reader->cursor;
  const char* end = reader->end;
  while (cur < end && (*cur == ' ' || *cur == '\t')) ++cur;
  const char* start = cur;
  while (cur < end && *cur != '\t' && !IsLineEnd(*cur)) ++cur;
  file->path = std::string_view(start, static_cast<std::size_t>(cur - start));
  if (cur >= end) {
    file->pathEnd = EventTablePathEnd::TextEnd;
  } else if (*cur == '\t') {
    file->pathEnd = EventTablePathEnd::Tab;
    ++cur;
  } else {
    file->pathEnd = EventTablePathEnd::LineEnd;
  }
  reader->cursor = cur;
  file->textEndsBehindPath = cur >= end;
  file->descriptor = cur;
}

bool SkipToNextEventTableDataFile(EventTableReader* reader) {
  std::string_view token;
  while (Word(reader, &token)) {
    if (token == kFileKeyword) return true;
  }
  return false;
}

EventTableDescriptorText HandOverEventTableDescriptor(EventTableReader* reader, const EventTableDataFile& file) {
  reader->cursor = file.descriptor;
  return {&reader->cursor, reader->end};
}

bool BeginEventTableFileSweeps(EventTableReader* reader) {
  std::string_view token;
  if (!Word(reader, &token) || token != kSweepsKeyword) return false;
  BeginEventTableSection(reader, EventTableSection::Sweeps);
  return true;
}

// ---------------------------------------------------------------- section lines

EventTableNext NextEventTableFileCount(EventTableReader* reader, EventTableFileCountLine* line) {
  bool read = false;
  const EventTableNext next = LineStart(reader, &line->countText, &line->count, &read);
  line->line = reader->line;
  line->stoppedAt = read ? EventTableField::None : EventTableField::Count;
  return next;
}

EventTableNext NextEventTableSweep(EventTableReader* reader, EventTableSweepLine* line) {
  EventTableNext next;
  if (!LineHead(reader, line, &next)) return next;
  line->startTime = 0;
  if (reader->version < kEventTableFileBlocksVersion && !Real(reader, &line->startTime)) {
    line->stoppedAt = EventTableField::StartTime;
    return next;
  }
  reader->behindTime = reader->cursor;
  const bool values = Real(reader, &line->duration) && Real(reader, &line->relevantStart) &&
                      Real(reader, &line->relevantEnd) && Real(reader, &line->relevantValue) &&
                      Real(reader, &line->tagValue);
  line->stoppedAt = values ? EventTableField::None : EventTableField::Values;
  return next;
}

EventTableNext NextEventTableSegment(EventTableReader* reader, EventTableSegmentLine* line) {
  EventTableNext next;
  if (!LineHead(reader, line, &next)) return next;
  const bool counted = Integer(reader, &line->count);
  line->charactersLeft = reader->end - reader->cursor;
  line->stoppedAt = counted ? EventTableField::None : EventTableField::Count;
  return next;
}

bool NextEventTableSegmentPair(EventTableReader* reader, double* start, double* end) {
  return Real(reader, start) && Real(reader, end);
}

EventTableNext NextEventTableEvent(EventTableReader* reader, EventTableEventLine* line) {
  EventTableNext next;
  if (!LineHead(reader, line, &next)) return next;
  if (!Real(reader, &line->time)) {
    line->stoppedAt = EventTableField::Time;
    return next;
  }
  reader->behindTime = reader->cursor;
  // Layouts before version 2 put an integer nobody keeps behind each
  // amplitude; version 1 keeps the second as the sample index.
  const std::int32_t version = reader->version;
  std::int32_t ignored = 0;
  const bool plain = version >= kEventTablePlainEventsVersion;
  bool values = Real(reader, &line->amplitudeBefore) && (plain || Integer(reader, &ignored)) &&
                Real(reader, &line->amplitudeAfter);
  line->sampleIndex = 0;
  line->value = 0;
  if (values && !plain) {
    values = Integer(reader, version == kEventTableFirstVersion ? &line->sampleIndex : &ignored);
  }
  if (values) {
    values = version < kEventTableFirstVersion ? Integer(reader, &line->level, true)
                                               : Integer(reader, &line->level) && Real(reader, &line->value, true);
  }
  line->stoppedAt = values ? EventTableField::None : EventTableField::Values;
  return next;
}

void RefuseEventTableLineBehind(EventTableReader* reader, EventTableField field) {
  reader->cursor = field == EventTableField::Sweep ? reader->behindSweep : reader->behindTime;
}
