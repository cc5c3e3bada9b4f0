#include "common/formats/event_table_format.h"

#include <cfloat>
#include <climits>

#include "common/formats/event_table_tokens.h"
#include "framework/base/text.h"

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || IsLineEnd(c); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The next token; false at the end of the text. A token too long for a
// number or keyword comes back empty with *tooLong set.
bool Token(EventTableReader* r, std::string_view* token, bool* tooLong) {
  return ReadEventTableToken(&r->cursor, r->end, token, tooLong);
}

// A number the end of the text follows is cut where the section's rule says
// so; the last field of an event line never is.
bool Whole(const EventTableReader* r, bool last) {
  return r->textEnd == EventTableTextEnd::BehindAnyField || last || r->cursor < r->end;
}

// Nearly every number of a table is a short decimal as the programs write
// them. These read such a number in the one pass that finds the end of its
// token, with exactly the arithmetic and the acceptance of ParseDouble's and
// ParseInteger's quick paths, and hand back where the token ends; null for a
// token of any other form, which the token reader and the general parsers
// then read from its start. The line loop of a large table spends most of
// its time here.

// The run of digits at p appended to *value (modulo 2^64: a caller refuses
// more than 19 digits); where the run ends.
inline const char* Digits(const char* p, const char* end, std::uint64_t* value) {
  std::uint64_t v = *value;
  for (; p < end; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (digit > 9) break;
    v = v * 10 + digit;
  }
  *value = v;
  return p;
}

const char* QuickInteger(const char* first, const char* end, std::int32_t* value) {
  const char* p = first;
  const bool negative = p < end && *p == '-';
  if (p < end && (*p == '+' || *p == '-')) ++p;
  const char* digits = p;
  std::uint64_t v = 0;
  p = Digits(p, end, &v);
  const std::uint64_t limit = negative ? std::uint64_t{INT32_MAX} + 1 : INT32_MAX;
  if (p == digits || p - digits > 19 || v > limit || (p < end && !IsBlank(*p)) || p - first >= kEventTableTokenSize) {
    return nullptr;
  }
  *value = static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v));
  return p;
}

// At most 19 significant digits, a mantissa of at most 2^53 and a power of
// ten of at most 10^22, both exact doubles, so that one multiplication or
// division rounds the exact value once (Clinger's fast path).
const char* QuickReal(const char* first, const char* end, double* value) {
  if (FLT_EVAL_METHOD != 0) return nullptr;
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const char* p = first;
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  std::uint64_t mantissa = 0;
  const char* integral = p;
  p = Digits(p, end, &mantissa);
  int digits = static_cast<int>(p - integral);
  int fraction = 0;
  if (p < end && *p == '.') {
    const char* decimals = ++p;
    p = Digits(p, end, &mantissa);
    fraction = static_cast<int>(p - decimals);
    digits += fraction;
  }
  if (digits == 0 || digits > 19) return nullptr;
  int exponent = 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool negativeExponent = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) ++p;
    const char* exponentDigits = p;
    for (; p < end && IsDigit(*p) && p - exponentDigits < 4; ++p) exponent = exponent * 10 + (*p - '0');
    if (p == exponentDigits) return nullptr;
    if (negativeExponent) exponent = -exponent;
  }
  if ((p < end && !IsBlank(*p)) || p - first >= kEventTableTokenSize || mantissa > (std::uint64_t{1} << 53)) {
    return nullptr;
  }
  const int scale = exponent - fraction;
  if (scale < -22 || scale > 22) return nullptr;
  const double m = static_cast<double>(mantissa);
  const double v = scale < 0 ? m / kPowers[-scale] : m * kPowers[scale];
  *value = negative ? -v : v;
  return p;
}

const char* SkipBlanks(const char* p, const char* end) {
  while (p < end && IsBlank(*p)) ++p;
  return p;
}

bool Integer(EventTableReader* r, std::int32_t* value, bool last = false) {
  r->cursor = SkipBlanks(r->cursor, r->end);
  std::string_view token;
  bool tooLong = false;
  if (const char* behind = QuickInteger(r->cursor, r->end, value)) {
    r->cursor = behind;
  } else if (!Token(r, &token, &tooLong) || tooLong || ParseInteger(value, token) != 0) {
    return false;
  }
  return Whole(r, last);
}

bool Real(EventTableReader* r, double* value, bool last = false) {
  r->cursor = SkipBlanks(r->cursor, r->end);
  std::string_view token;
  bool tooLong = false;
  if (const char* behind = QuickReal(r->cursor, r->end, value)) {
    r->cursor = behind;
  } else if (!Token(r, &token, &tooLong) || tooLong || ParseDouble(value, token) != 0) {
    return false;
  }
  return Whole(r, last);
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
  line->behindSweep = r->cursor;
  line->refused = EventTableField::Sweep;
  return read;
}

}  // namespace

EventTableReader StartEventTableReader(const char* text, const char* end, std::int32_t version,
                                       EventTableTextEnd textEnd) {
  return {text, end, version, textEnd, {}, 0};
}

void BeginEventTableSection(EventTableReader* reader, EventTableSection section) {
  reader->line = 0;
  switch (section) {
    case EventTableSection::FileCounts:
      reader->closing = "Sweeps";
      return;
    case EventTableSection::Sweeps:
      // Sweep lines of versions 1 and 2 carry their start time, and the
      // events follow them; later versions put the segments in between.
      reader->closing = reader->version < 3 ? "Events" : "Segments";
      return;
    case EventTableSection::Segments:
      reader->closing = "Events";
      return;
    case EventTableSection::EventsToFile:
      reader->closing = "File";
      return;
    case EventTableSection::EventsToTextEnd:
      reader->closing = {};
      return;
  }
}

// ---------------------------------------------------------------- layout, keywords, data-file lines

EventTableLayout ReadEventTableLayout(const char* text, const char* end) {
  EventTableLayout layout{};
  bool tooLong = false;
  ReadEventTableToken(&text, end, &layout.first, &tooLong);
  layout.afterFirst = text;
  ReadEventTableToken(&text, end, &layout.second, &tooLong);
  return layout;
}

bool ReadEventTableWord(EventTableReader* reader, std::string_view* word) {
  bool tooLong = false;
  return Token(reader, word, &tooLong);
}

bool ReadEventTableKeyword(EventTableReader* reader, std::string_view keyword) {
  std::string_view token;
  return ReadEventTableWord(reader, &token) && token == keyword;
}

bool SkipEventTableToKeyword(EventTableReader* reader, std::string_view keyword) {
  std::string_view token;
  while (ReadEventTableWord(reader, &token)) {
    if (token == keyword) return true;
  }
  return false;
}

std::string_view ReadEventTablePath(EventTableReader* reader, EventTablePathEnd* ended) {
  const char* cur = reader->cursor;
  const char* end = reader->end;
  while (cur < end && (*cur == ' ' || *cur == '\t')) ++cur;
  const char* start = cur;
  while (cur < end && *cur != '\t' && !IsLineEnd(*cur)) ++cur;
  const std::string_view path(start, static_cast<std::size_t>(cur - start));
  if (cur >= end) {
    *ended = EventTablePathEnd::TextEnd;
  } else if (*cur == '\t') {
    *ended = EventTablePathEnd::Tab;
    ++cur;
  } else {
    *ended = EventTablePathEnd::LineEnd;
  }
  reader->cursor = cur;
  return path;
}

// ---------------------------------------------------------------- section lines

EventTableNext NextEventTableFileCount(EventTableReader* reader, EventTableFileCountLine* line) {
  bool read = false;
  const EventTableNext next = LineStart(reader, &line->countText, &line->count, &read);
  line->line = reader->line;
  line->refused = read ? EventTableField::None : EventTableField::Count;
  return next;
}

EventTableNext NextEventTableSweep(EventTableReader* reader, EventTableSweepLine* line) {
  EventTableNext next;
  if (!LineHead(reader, line, &next)) return next;
  line->startTime = 0;
  if (reader->version < 3 && !Real(reader, &line->startTime)) {
    line->refused = EventTableField::StartTime;
    return next;
  }
  line->behindStart = reader->cursor;
  const bool values = Real(reader, &line->duration) && Real(reader, &line->relevantStart) &&
                      Real(reader, &line->relevantEnd) && Real(reader, &line->relevantValue) &&
                      Real(reader, &line->tagValue);
  line->refused = values ? EventTableField::None : EventTableField::Values;
  return next;
}

EventTableNext NextEventTableSegment(EventTableReader* reader, EventTableSegmentLine* line) {
  EventTableNext next;
  if (!LineHead(reader, line, &next)) return next;
  const bool counted = Integer(reader, &line->count);
  line->charactersLeft = reader->end - reader->cursor;
  line->refused = counted ? EventTableField::None : EventTableField::Count;
  return next;
}

bool NextEventTableSegmentPair(EventTableReader* reader, double* start, double* end) {
  return Real(reader, start) && Real(reader, end);
}

EventTableNext NextEventTableEvent(EventTableReader* reader, EventTableEventLine* line) {
  EventTableNext next;
  if (!LineHead(reader, line, &next)) return next;
  if (!Real(reader, &line->time)) {
    line->refused = EventTableField::Time;
    return next;
  }
  line->behindTime = reader->cursor;
  // Layouts before version 2 put an integer nobody keeps behind each
  // amplitude; version 1 keeps the second as the sample index.
  const std::int32_t version = reader->version;
  std::int32_t ignored = 0;
  bool values = Real(reader, &line->amplitudeBefore) && (version >= 2 || Integer(reader, &ignored)) &&
                Real(reader, &line->amplitudeAfter);
  line->sampleIndex = 0;
  line->value = 0;
  if (values && version < 2) values = Integer(reader, version == 1 ? &line->sampleIndex : &ignored);
  if (values) {
    values = version < 1 ? Integer(reader, &line->level, true)
                         : Integer(reader, &line->level) && Real(reader, &line->value, true);
  }
  line->refused = values ? EventTableField::None : EventTableField::Values;
  return next;
}
