// The event-table format read once for both programs: the layout its first
// two tokens name, keywords, the data-file lines, and the "Files",
// "Sweeps", "Segments" and "Events" sections, whose lines a program pulls
// one at a time with their fields typed as each version lays them out. The
// reader only parses; what a line means to a program, what it stores, what
// it refuses and with which message, the program decides in its own loop.
#pragma once

#include <cstdint>
#include <string_view>

// Where the text may end within a line. The analysis program takes a number
// that the end of the text follows as cut, except the last field of an event
// line; the fitting program reads it and finds the end where the next field
// or line should start.
enum class EventTableTextEnd : std::uint8_t { BehindAnyField, BehindEventLinesOnly };

// The sections, each with the keyword that closes it: the data-file counts
// of versions 1 and 2 end at "Sweeps"; sweep lines at "Segments" from
// version 3 on and at "Events" below; segment lines at "Events"; event lines
// at the next "File" or at the end of the text.
enum class EventTableSection : std::uint8_t { FileCounts, Sweeps, Segments, EventsToFile, EventsToTextEnd };

// One reading of a table's text: where it stands, the layout's version (0:
// no version line), the rule for the text's end, and the section whose lines
// it hands out.
struct EventTableReader {
  const char* cursor;
  const char* end;
  std::int32_t version;
  EventTableTextEnd textEnd;
  std::string_view closing;  // empty: the section runs to the end of the text
  std::int32_t line;         // the lines of the section handed out so far
};

EventTableReader StartEventTableReader(const char* text, const char* end, std::int32_t version,
                                       EventTableTextEnd textEnd);
// The lines that follow are the section's, numbered from 1.
void BeginEventTableSection(EventTableReader* reader, EventTableSection section);

// ---------------------------------------------------------------- layout, keywords, data-file lines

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

// The next token (empty when too long); false when the text has ended.
bool ReadEventTableWord(EventTableReader* reader, std::string_view* word);
// The next token, true when it is the keyword.
bool ReadEventTableKeyword(EventTableReader* reader, std::string_view keyword);
// Passes every token up to and including the keyword; false when the text
// ends first.
bool SkipEventTableToKeyword(EventTableReader* reader, std::string_view keyword);

// What ended the path of a data-file line.
enum class EventTablePathEnd : std::uint8_t { Tab, LineEnd, TextEnd };
// The path of a data-file line: behind the blanks and tabs that follow its
// keyword, up to the next tab or line end, blanks included, where it stands
// in the text. A tab behind it is passed; a line end is not.
std::string_view ReadEventTablePath(EventTableReader* reader, EventTablePathEnd* ended);

// ---------------------------------------------------------------- section lines

// What the next pull found: a line, the section's closing keyword (passed),
// or the end of the text where a line would start.
enum class EventTableNext : std::uint8_t { Line, Closed, TextEnd };

// The first field of a line that did not read (or was cut by the end of the
// text), None when every field read. The reading stands behind that field's
// token, and the fields behind it keep what an earlier line left there.
enum class EventTableField : std::uint8_t { None, Sweep, StartTime, Time, Count, Values };

// Every line starts with a sweep number (a data file's sweep count in the
// "Files" section), handed over as text too: the fitting program refuses an
// empty one, which the number reads as 0. A program that refuses a line at a
// field that read puts the reading back behind that field with
// `LeaveEventTableLineAt`, so that a search for the next keyword starts
// where it stopped reading.

// A line of the "Files" section of versions 1 and 2.
struct EventTableFileCountLine {
  std::int32_t line;  // from 1
  std::string_view countText;
  std::int32_t count;
  EventTableField refused;  // Count or None
};
EventTableNext NextEventTableFileCount(EventTableReader* reader, EventTableFileCountLine* line);

// A sweep line; times from the sweep's start, but the start time itself
// (versions 1 and 2 only, 0 later) is absolute.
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
  const char* behindSweep;
  const char* behindStart;
  EventTableField refused;  // Sweep, StartTime, Values or None
};
EventTableNext NextEventTableSweep(EventTableReader* reader, EventTableSweepLine* line);

// A segment line: the sweep number and the count of pairs of times, which
// follow and are pulled one at a time with `NextEventTableSegmentPair`.
struct EventTableSegmentLine {
  std::int32_t line;
  std::string_view sweepText;
  std::int32_t sweep;
  std::int32_t count;
  std::int64_t charactersLeft;  // of the text behind the count
  const char* behindSweep;
  EventTableField refused;  // Sweep, Count or None
};
EventTableNext NextEventTableSegment(EventTableReader* reader, EventTableSegmentLine* line);
// The next pair of a segment line; false when one of its times does not read.
bool NextEventTableSegmentPair(EventTableReader* reader, double* start, double* end);

// An event line of any layout: without a version line, of version 1 (two
// integers more) or of version 2 and later.
struct EventTableEventLine {
  std::int32_t line;
  std::string_view sweepText;
  std::int32_t sweep;
  double time;  // from the sweep's start
  double amplitudeBefore;
  double amplitudeAfter;
  std::int32_t sampleIndex;  // version 1 only, 0 in the others
  std::int32_t level;
  double value;  // version 1 and later, 0 without a version line
  const char* behindSweep;
  const char* behindTime;
  EventTableField refused;  // Sweep, Time, Values or None
};
EventTableNext NextEventTableEvent(EventTableReader* reader, EventTableEventLine* line);

// Puts the reading back behind a field of the line just pulled.
inline void LeaveEventTableLineAt(EventTableReader* reader, const char* behindField) {
  reader->cursor = behindField;
}
