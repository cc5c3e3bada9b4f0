#include "common/formats/event_table_lines.h"

#include "common/formats/event_table_tokens.h"
#include "framework/base/text.h"

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The first token of a section's next line, where it stands.
enum class LineStart : std::uint8_t { Line, Closing, TextEnd };
LineStart NextLine(EventTableText* text, std::string_view closing, std::string_view* token, bool* tooLong) {
  if (!ReadEventTableToken(&text->cursor, text->end, token, tooLong)) return LineStart::TextEnd;
  // An empty closing keyword closes nothing, not even an empty token.
  return !closing.empty() && *token == closing ? LineStart::Closing : LineStart::Line;
}

// The fields of one line, read in order with the section's rule for where
// the text may end.
struct Fields {
  EventTableText* text;
  bool cutAtTextEnd;  // a field the end of the text follows is cut

  bool Integer(std::int32_t* value, bool last = false) {
    std::string_view token;
    bool tooLong = false;
    if (!ReadEventTableToken(&text->cursor, text->end, &token, &tooLong) || tooLong) return false;
    return ParseInteger(value, token) == 0 && Whole(last);
  }
  bool Real(double* value, bool last = false) {
    std::string_view token;
    bool tooLong = false;
    if (!ReadEventTableToken(&text->cursor, text->end, &token, &tooLong) || tooLong) return false;
    return ParseDouble(value, token) == 0 && Whole(last);
  }
  // The sweep number (or count) that starts a line, its token read already.
  bool Leading(std::string_view token, bool tooLong, std::int32_t* value) {
    return !tooLong && ParseInteger(value, token) == 0 && Whole(false);
  }
  bool Whole(bool last) const { return !cutAtTextEnd || last || text->cursor < text->end; }
};

Fields FieldsOf(const EventTableSection& section) {
  return {section.text, section.textEnd == EventTableTextEnd::BehindEventLinesOnly};
}

EventTableSectionEnd Ended(LineStart start, std::int32_t line) {
  return {start == LineStart::Closing ? SectionEnd::Keyword : SectionEnd::TextEnd, line};
}

// The fields of an event line behind its time, as its layout holds them.
bool ReadEventFields(Fields& f, std::int32_t version, EventTableEventLine* e) {
  if (!f.Real(&e->amplitudeBefore)) return false;
  if (version < 2 && !f.Integer(&e->ignored)) return false;
  if (!f.Real(&e->amplitudeAfter)) return false;
  if (version < 2 && !f.Integer(version == 1 ? &e->sampleIndex : &e->ignored)) return false;
  if (version < 1) return f.Integer(&e->level, true);
  return f.Integer(&e->level) && f.Real(&e->value, true);
}

}  // namespace

// ---------------------------------------------------------------- layout and keywords

EventTableLayout ReadEventTableLayout(const char* text, const char* end) {
  EventTableLayout layout{};
  bool tooLong = false;
  ReadEventTableToken(&text, end, &layout.first, &tooLong);
  layout.afterFirst = text;
  ReadEventTableToken(&text, end, &layout.second, &tooLong);
  return layout;
}

bool ReadEventTableKeyword(EventTableText* text, std::string_view keyword) {
  std::string_view token;
  bool tooLong = false;
  return ReadEventTableToken(&text->cursor, text->end, &token, &tooLong) && token == keyword;
}

bool SkipEventTableToKeyword(EventTableText* text, std::string_view keyword) {
  std::string_view token;
  bool tooLong = false;
  while (ReadEventTableToken(&text->cursor, text->end, &token, &tooLong)) {
    if (token == keyword) return true;
  }
  return false;
}

std::string_view ReadEventTablePath(EventTableText* text, EventTablePathEnd* ended) {
  const char* cur = text->cursor;
  while (cur < text->end && (*cur == ' ' || *cur == '\t')) ++cur;
  const char* start = cur;
  while (cur < text->end && *cur != '\t' && !IsLineEnd(*cur)) ++cur;
  const std::string_view path(start, static_cast<std::size_t>(cur - start));
  if (cur >= text->end) {
    *ended = EventTablePathEnd::TextEnd;
  } else if (*cur == '\t') {
    *ended = EventTablePathEnd::Tab;
    ++cur;
  } else {
    *ended = EventTablePathEnd::LineEnd;
  }
  text->cursor = cur;
  return path;
}

// ---------------------------------------------------------------- section lines

namespace {

// The lines of a section up to its closing keyword or the end of the text;
// `readLine` reads the rest of a line behind its first token, calling the
// program's callbacks, and is false when one of them stopped the section.
template <typename ReadLine>
EventTableSectionEnd ReadLines(const EventTableSection& section, std::string_view closing, ReadLine readLine) {
  for (std::int32_t line = 1;; ++line) {
    std::string_view token;
    bool tooLong = false;
    const LineStart start = NextLine(section.text, closing, &token, &tooLong);
    if (start != LineStart::Line) return Ended(start, line);
    if (!readLine(line, token, tooLong)) return {SectionEnd::Stopped, line};
  }
}

}  // namespace

EventTableSectionEnd ReadEventTableFileCountLines(const EventTableSection& section,
                                                  const EventTableFileCountCalls& calls) {
  Fields f = FieldsOf(section);
  return ReadLines(section, "Sweeps", [&](std::int32_t line, std::string_view token, bool tooLong) {
    EventTableFileCountLine c{};
    c.line = line;
    c.countText = token;
    c.complete = f.Leading(token, tooLong, &c.count);
    return calls.line(section.context, c);
  });
}

EventTableSectionEnd ReadEventTableSweepLines(const EventTableSection& section, const EventTableSweepCalls& calls) {
  // Sweep lines of versions 1 and 2 carry their start time, and the events
  // follow them; later versions put the segments in between.
  const bool withStart = section.version < 3;
  Fields f = FieldsOf(section);
  void* context = section.context;
  return ReadLines(section, withStart ? "Events" : "Segments", [&](std::int32_t line, std::string_view token,
                                                                    bool tooLong) {
    EventTableSweepLine s{};
    s.line = line;
    s.sweepText = token;
    bool ok = f.Leading(token, tooLong, &s.sweep);
    if (ok && calls.sweepNumber != nullptr && !calls.sweepNumber(context, s)) return false;
    if (withStart) {
      ok = ok && f.Real(&s.startTime);
      if (ok && calls.startTime != nullptr && !calls.startTime(context, s)) return false;
    }
    s.complete = ok && f.Real(&s.duration) && f.Real(&s.relevantStart) && f.Real(&s.relevantEnd) &&
                 f.Real(&s.relevantValue) && f.Real(&s.tagValue);
    return calls.line(context, s);
  });
}

EventTableSectionEnd ReadEventTableSegmentLines(const EventTableSection& section,
                                                const EventTableSegmentCalls& calls) {
  Fields f = FieldsOf(section);
  void* context = section.context;
  return ReadLines(section, "Events", [&](std::int32_t line, std::string_view token, bool tooLong) {
    EventTableSegmentLine g{};
    g.line = line;
    g.sweepText = token;
    bool ok = f.Leading(token, tooLong, &g.sweep);
    if (ok && calls.sweepNumber != nullptr && !calls.sweepNumber(context, g)) return false;
    ok = ok && f.Integer(&g.count);
    g.charactersLeft = section.text->end - section.text->cursor;
    if (ok && calls.count != nullptr && !calls.count(context, g)) return false;
    for (std::int32_t k = 0; ok && k < g.count; ++k) {
      g.pair = k;
      ok = f.Real(&g.start) && f.Real(&g.end);
      if (ok && calls.pair != nullptr && !calls.pair(context, g)) return false;
    }
    g.complete = ok;
    return calls.line(context, g);
  });
}

EventTableSectionEnd ReadEventTableEventLines(const EventTableSection& section, std::string_view closing,
                                              const EventTableEventCalls& calls) {
  Fields f = FieldsOf(section);
  void* context = section.context;
  return ReadLines(section, closing, [&](std::int32_t line, std::string_view token, bool tooLong) {
    EventTableEventLine e{};
    e.line = line;
    e.sweepText = token;
    bool ok = f.Leading(token, tooLong, &e.sweep);
    if (ok && calls.sweepNumber != nullptr && !calls.sweepNumber(context, e)) return false;
    ok = ok && f.Real(&e.time);
    if (ok && calls.time != nullptr && !calls.time(context, e)) return false;
    e.complete = ok && ReadEventFields(f, section.version, &e);
    return calls.line(context, e);
  });
}
