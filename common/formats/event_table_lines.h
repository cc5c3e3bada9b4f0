// The event-table text read line by line, once for both programs: the layout
// its first two tokens name, keywords, data-file paths, and the lines of the
// "Files", "Sweeps", "Segments" and "Events" sections with their fields as
// each version lays them out. The reader only parses; what a line means to
// a program, what it stores, what it refuses and with which message, the
// program decides in the callbacks it hands in.
#pragma once

#include <cstdint>
#include <string_view>

// Where a reading stands in a table's text.
struct EventTableText {
  const char* cursor;
  const char* end;
};

// ---------------------------------------------------------------- layout and keywords

// The first two tokens of a table, where they stand in the text (empty when
// missing or too long), and where the text goes on behind the first: a
// version line is one number, and a keyword behind it says which layout
// follows.
struct EventTableLayout {
  std::string_view first;
  std::string_view second;
  const char* afterFirst;
};
EventTableLayout ReadEventTableLayout(const char* text, const char* end);

// The next token, true when it is the keyword.
bool ReadEventTableKeyword(EventTableText* text, std::string_view keyword);

// Passes every token up to and including the keyword; false when the text
// ends first.
bool SkipEventTableToKeyword(EventTableText* text, std::string_view keyword);

// What ended the path of a data-file line.
enum class EventTablePathEnd : std::uint8_t { Tab, LineEnd, TextEnd };
// The path of a data-file line: behind the blanks and tabs that follow its
// keyword, up to the next tab or line end, blanks included, where it stands
// in the text. A tab behind it is passed; a line end is not.
std::string_view ReadEventTablePath(EventTableText* text, EventTablePathEnd* ended);

// ---------------------------------------------------------------- section lines

// How a section ended: at its closing keyword (passed), at the end of the
// text where a line would start, or by a callback that stopped the reading.
enum class SectionEnd : std::uint8_t { Keyword, TextEnd, Stopped };
struct EventTableSectionEnd {
  SectionEnd how;
  std::int32_t line;  // the line it ended at: lines read + 1, or the stopped line
};

// Where the text may end within a line. The analysis program takes a number
// that the end of the text follows as cut, except the last field of an event
// line; the fitting program reads it and finds the end where the next field
// or line should start.
enum class EventTableTextEnd : std::uint8_t { BehindAnyField, BehindEventLinesOnly };

// One section of one table as a program reads it.
struct EventTableSection {
  EventTableText* text;
  std::int32_t version;  // 0: the layout without a version line
  EventTableTextEnd textEnd;
  void* context;  // handed to every callback
};

// Every line starts with a sweep number (a data file's sweep count in the
// "Files" section). The callbacks see it as text too: the fitting program
// refuses an empty one, which the number reads as 0.
//
// Callbacks return false to stop the section. A line whose field does not
// read goes to the `line` callback at once with `complete` false and the
// fields behind that one unread (0); the slots called behind single fields
// are called only when that field read, and may be null.

// A line of the "Files" section of versions 1 and 2.
struct EventTableFileCountLine {
  std::int32_t line;  // from 1
  std::string_view countText;
  std::int32_t count;
  bool complete;
};
struct EventTableFileCountCalls {
  bool (*line)(void* context, const EventTableFileCountLine& line);
};
// Up to "Sweeps".
EventTableSectionEnd ReadEventTableFileCountLines(const EventTableSection& section,
                                                  const EventTableFileCountCalls& calls);

// A sweep line; times from the sweep's start, but the start time itself
// (versions 1 and 2 only) is absolute.
struct EventTableSweepLine {
  std::int32_t line;
  std::string_view sweepText;
  std::int32_t sweep;
  double startTime;
  double duration;
  double relevantStart;
  double relevantEnd;
  double relevantValue;
  double tagValue;
  bool complete;
};
struct EventTableSweepCalls {
  bool (*sweepNumber)(void* context, const EventTableSweepLine& line);
  bool (*startTime)(void* context, const EventTableSweepLine& line);
  bool (*line)(void* context, const EventTableSweepLine& line);
};
// Up to "Segments" from version 3 on, up to "Events" below.
EventTableSectionEnd ReadEventTableSweepLines(const EventTableSection& section, const EventTableSweepCalls& calls);

// A segment line: the sweep number, the count of pairs, then the pairs,
// handed over one at a time.
struct EventTableSegmentLine {
  std::int32_t line;
  std::string_view sweepText;
  std::int32_t sweep;
  std::int32_t count;
  std::int64_t charactersLeft;  // of the text behind the count
  std::int32_t pair;            // the pair just read, from 0
  double start;
  double end;
  bool complete;
};
struct EventTableSegmentCalls {
  bool (*sweepNumber)(void* context, const EventTableSegmentLine& line);
  // A negative count reads no pairs.
  bool (*count)(void* context, const EventTableSegmentLine& line);
  bool (*pair)(void* context, const EventTableSegmentLine& line);
  bool (*line)(void* context, const EventTableSegmentLine& line);
};
// Up to "Events".
EventTableSectionEnd ReadEventTableSegmentLines(const EventTableSection& section,
                                                const EventTableSegmentCalls& calls);

// An event line of any layout: without a version line, of version 1 (two
// integers more) or of version 2 and later.
struct EventTableEventLine {
  std::int32_t line;
  std::string_view sweepText;
  std::int32_t sweep;
  double time;  // from the sweep's start
  double amplitudeBefore;
  std::int32_t ignored;  // no version line and version 1: integers nobody keeps
  double amplitudeAfter;
  std::int32_t sampleIndex;  // version 1 only
  std::int32_t level;
  double value;  // version 1 and later; the last field
  bool complete;
};
struct EventTableEventCalls {
  bool (*sweepNumber)(void* context, const EventTableEventLine& line);
  bool (*time)(void* context, const EventTableEventLine& line);
  bool (*line)(void* context, const EventTableEventLine& line);
};
// Up to the keyword `closing` (passed) or, when it is empty, the end of the
// text.
EventTableSectionEnd ReadEventTableEventLines(const EventTableSection& section, std::string_view closing,
                                              const EventTableEventCalls& calls);
