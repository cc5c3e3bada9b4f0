// The event-table format, read once for both programs. The reader owns the
// keywords and where the reading stands: it hands out the header, each
// data-file block up to its descriptor, and the lines of each section with
// their fields typed as the version lays them out. What a line means to a
// program, what it stores, what it refuses and with which message, the
// program decides in its own loop.
//
// A table is tokens parted by blanks, tabs and line ends; a token holds at
// most 39 characters, and a keyword is a whole token, compared exactly. Only
// a path is read otherwise: from behind the blanks and tabs that follow its
// type keyword up to the next tab or line end, blanks included.
//
//   table     = version "File" block { "File" block }               version 3 on
//             | version "Sweeps" sweeps "Events" events              versions 1, 2: one data file
//             | version "Files" counts "Sweeps" sweeps "Events" events   several data files
//             | events                                              no version line
//   block     = dataFile "Sweeps" sweeps "Segments" segments "Events" events
//   dataFile  = "Undefined" | type path [TAB descriptor]
//   type      = "pClamp6" | "ABF" | "Korvel" | "Plenix" | "Pulse" | "IgorWave" | "RawContinuous"
//   counts    = { count }                                           a data file's sweeps, one a line
//   sweeps    = { sweep [startTime] duration relevantStart relevantEnd relevantValue tagValue }
//   segments  = { sweep n { start end } }                           n pairs of times
//   events    = { sweep time before after level value }             version 2 on
//             | { sweep time before ignored after sampleIndex level value }   version 1
//             | { sweep time before ignored after ignored level }   no version line
//
// Each section ends at the keyword that opens the next: the counts at
// "Sweeps", the sweeps at "Segments" (at "Events" in versions 1 and 2), the
// segments at "Events", the events at the next "File" or, outside a block,
// at the end of the text. Only versions 1 and 2 give a sweep line its
// startTime, which is absolute. The version, sweep numbers, counts, n,
// levels, sample indexes and the ignored fields are integers, every other
// field a real; times are seconds from the sweep's start. A descriptor is
// the values of its data-file type (descriptors.h), which the program's
// parser reads; a type keyword maps to its code in data_file_types.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/formats/data_file_types.h"

// The versions at which the layout changed. Version 1 brought the version
// line, and event lines that carry a sample index and a value; version 2
// dropped the integers behind the amplitudes of an event line, which is the
// event line of every later version too; version 3 brought one block per
// data file, sweep lines without their start time, and segment lines;
// version 5 measures a Pulse sweep's times from its record's start, where
// older tables measured them from its data start.
inline constexpr std::int32_t kEventTableFirstVersion = 1;
inline constexpr std::int32_t kEventTablePlainEventsVersion = 2;
inline constexpr std::int32_t kEventTableFileBlocksVersion = 3;
inline constexpr std::int32_t kEventTablePulseRecordTimesVersion = 5;

// Where the text may end within a line. The analysis program takes a number
// that the end of the text follows as cut, except the last field of an event
// line; the fitting program reads it and finds the end where the next field
// or line should start.
enum class EventTableTextEnd : std::uint8_t { BehindAnyField, BehindEventLinesOnly };

// The sections of the grammar above. The events of a data-file block end at
// the next "File", those of the other layouts at the end of the text.
enum class EventTableSection : std::uint8_t { FileCounts, Sweeps, Segments, EventsToFile, EventsToTextEnd };

// One reading of a table's text: where it stands, the layout's version (0:
// no version line), the rule for the text's end, the section whose lines it
// hands out, and where the fields of the line handed out last end.
struct EventTableReader {
  const char* cursor;
  const char* end;
  std::int32_t version;
  EventTableTextEnd textEnd;
  std::string_view closing;  // empty: the section runs to the end of the text
  std::int32_t line;         // the lines of the section handed out so far
  const char* behindSweep;   // of the last line
  const char* behindTime;    // of the last line: its start time or event time
};

EventTableReader StartEventTableReader(const char* text, const char* end, std::int32_t version,
                                       EventTableTextEnd textEnd);
// The lines that follow are the section's, numbered from 1.
void BeginEventTableSection(EventTableReader* reader, EventTableSection section);

// ---------------------------------------------------------------- the header

// The layout a table has, by the keyword behind its first token.
enum class EventTableLayoutKind : std::uint8_t {
  Unversioned,  // no keyword there: event lines from the first token on
  FileCounts,   // "Files": the data files' sweep counts, then sweeps and events
  SingleFile,   // "Sweeps": the sweeps and events of one data file
  FileBlocks,   // "File": one block per data file
};

// What the first two tokens of a table say. The format gives versions 1 and
// 2 the file counts or the single file, and later versions the file blocks;
// which other pairs a program reads, and how, is its own decision.
struct EventTableHeader {
  EventTableLayoutKind layout;
  std::int32_t version;  // the first token read as a number, 0 when it does not read as one
  const char* text;      // the first character of the table
  const char* body;      // behind the layout's keyword; the first character without one
  const char* end;
};
EventTableHeader ReadEventTableHeader(const char* text, const char* end);

// The reading of the header's layout from where its body starts, with its
// version (0 without a version line).
EventTableReader StartEventTableBody(const EventTableHeader& header, EventTableTextEnd textEnd);
// The reading of the whole text as a table without a version line, whatever
// its first tokens say.
EventTableReader StartUnversionedEventTable(const EventTableHeader& header, EventTableTextEnd textEnd);
// True when nothing but blanks, tabs and line ends is left of the text.
bool EventTableRestIsBlank(const EventTableReader* reader);

// ---------------------------------------------------------------- data-file blocks

// What ended the path of a data-file line.
enum class EventTablePathEnd : std::uint8_t { Tab, LineEnd, TextEnd };

// The line that opens the block of a data file, up to its descriptor: the
// type keyword, then, where the program reads it, the path.
struct EventTableDataFile {
  std::string_view keyword;   // where it stands; empty when too long or it starts with a NUL
  DataFileType type;          // of the keyword; DataFileUnknown for any other word
  std::string_view path;      // where it stands; empty until read
  EventTablePathEnd pathEnd;  // what ended the path
  bool textEndsBehindPath;    // nothing is left of the text behind the path and its tab
  const char* descriptor;     // where the values behind the path (or the keyword) start
};
// The type keyword of a data-file line, the token where the reading stands
// (behind its block's "File"); false when the text ends where it should stand.
bool ReadEventTableDataFileKeyword(EventTableReader* reader, EventTableDataFile* file);
// The path behind the keyword, read as the grammar above says. A tab behind
// it is passed, a line end is not; the descriptor starts behind it.
void ReadEventTableDataFilePath(EventTableReader* reader, EventTableDataFile* file);
// Passes every token up to and including the keyword of the next data-file
// block: the rest of a block that is not read. False when the text ends first.
bool SkipToNextEventTableDataFile(EventTableReader* reader);

// The reading handed to a data-file type's descriptor parser: the values
// from *cursor to end. The parser leaves *cursor behind what it read, and
// the reading goes on from there.
struct EventTableDescriptorText {
  const char** cursor;
  const char* end;
};
// The descriptor of the data file, from its first value (again, when a
// program opens the data file a second time).
EventTableDescriptorText HandOverEventTableDescriptor(EventTableReader* reader, const EventTableDataFile& file);

// The "Sweeps" keyword that opens the sections of a data-file block, and
// with it the sweep section; false when another token or none stands there.
bool BeginEventTableFileSweeps(EventTableReader* reader);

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
// `RefuseEventTableLineBehind`, so that a search for the next data file
// starts where it stopped reading.

// A line of the "Files" section of versions 1 and 2.
struct EventTableFileCountLine {
  std::int32_t line;  // from 1
  std::string_view countText;
  std::int32_t count;
  EventTableField stoppedAt;  // Count or None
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
  EventTableField stoppedAt;  // Sweep, StartTime, Values or None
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
  EventTableField stoppedAt;  // Sweep, Count or None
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
  EventTableField stoppedAt;  // Sweep, Time, Values or None
};
EventTableNext NextEventTableEvent(EventTableReader* reader, EventTableEventLine* line);

// Puts the reading back behind the sweep number (Sweep) or the start or
// event time (StartTime, Time) of the line just pulled, a field that read.
void RefuseEventTableLineBehind(EventTableReader* reader, EventTableField field);
