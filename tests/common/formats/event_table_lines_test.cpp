// The event-table reader both programs share: layouts, paths, and the lines
// of every section as its callbacks receive them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/formats/event_table_lines.h"

namespace {

using namespace std::string_literals;

// Every callback call of one section, as text: "n" sweep number, "s" start
// time, "c" count, "p" pair, "t" time, then the whole line ("L", or "X" for a
// line that stopped at a field that did not read). Such a line stops the
// section, as it does in both programs, and so does the callback whose mark
// a context's `stopAt` names.
struct Log {
  // Marks are joined by single spaces with none in front, so a whole section compares as one
  // string, such as "n1[1]1 s7".
  std::string calls;
  // Compared as a prefix: "s" stops at "s7" whatever the number. Left empty, it stops nothing, and
  // only an incomplete line ends the section early.
  std::string stopAt;

  bool Add(const std::string& call) {
    calls += calls.empty() ? call : " " + call;
    // False tells the reader to stop. The call is already recorded by then, so the stopping mark
    // is the last one in `calls`: with stopAt "s" the log ends at "s7". The first character is
    // read unchecked, so a call must not be empty.
    return call[0] != 'X' && (stopAt.empty() || call.rfind(stopAt, 0) != 0);
  }
};

// "%g" keeps six significant digits and drops trailing zeros, so the expected strings can hold
// short forms such as 0.5 or 2e-12.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Shows the token's text beside the number read from it, because the two can differ: "n1[1]1" is
// an ordinary number, while "n1[]0" is a token that starts with a NUL, with empty text and value
// 0.
std::string Head(char mark, std::int32_t line, std::string_view sweepText, std::int32_t sweep) {
  return mark + std::to_string(line) + "[" + std::string(sweepText) + "]" + std::to_string(sweep);
}

// The order is that of the calls on one line: sweep number, start time, whole line. Version 5 rows
// expect no "s" mark and a start time of 0 in the last call.
const EventTableSweepCalls kSweepCalls{
    [](void* c, const EventTableSweepLine& l) { return static_cast<Log*>(c)->Add(Head('n', l.line, l.sweepText, l.sweep)); },
    [](void* c, const EventTableSweepLine& l) { return static_cast<Log*>(c)->Add("s" + Number(l.startTime)); },
    [](void* c, const EventTableSweepLine& l) {
      // A line that stopped still shows every value. Those in front of the bad field keep what was
      // read and the others are 0: "1 0.5 x 0.4 1 2" gives "X1:0,0.5,0,0,0,0".
      return static_cast<Log*>(c)->Add(std::string(l.complete ? "L" : "X") + std::to_string(l.line) + ":" +
                                       Number(l.startTime) + "," + Number(l.duration) + "," +
                                       Number(l.relevantStart) + "," + Number(l.relevantEnd) + "," +
                                       Number(l.relevantValue) + "," + Number(l.tagValue));
    }};

// Four callbacks here: sweep number, pair count, each pair, end of line.
const EventTableSegmentCalls kSegmentCalls{
    [](void* c, const EventTableSegmentLine& l) { return static_cast<Log*>(c)->Add(Head('n', l.line, l.sweepText, l.sweep)); },
    [](void* c, const EventTableSegmentLine& l) {
      // `charactersLeft` counts from behind the count to the end of the whole text, not of the
      // line. For "2 0\r\nEvents" it is 8: two line-end characters and the six of the keyword.
      return static_cast<Log*>(c)->Add("c" + std::to_string(l.count) + "/" + std::to_string(l.charactersLeft));
    },
    [](void* c, const EventTableSegmentLine& l) {
      // Pairs are numbered from 0 within their line.
      return static_cast<Log*>(c)->Add("p" + std::to_string(l.pair) + ":" + Number(l.start) + "," + Number(l.end));
    },
    [](void* c, const EventTableSegmentLine& l) {
      // Only the line number is logged, since the count and pairs already have marks of their own.
      return static_cast<Log*>(c)->Add(std::string(l.complete ? "L" : "X") + std::to_string(l.line));
    }};

// The time has a callback of its own between the number and the whole line, so a caller can stop
// before the amplitudes are read.
const EventTableEventCalls kEventCalls{
    [](void* c, const EventTableEventLine& l) { return static_cast<Log*>(c)->Add(Head('n', l.line, l.sweepText, l.sweep)); },
    [](void* c, const EventTableEventLine& l) { return static_cast<Log*>(c)->Add("t" + Number(l.time)); },
    [](void* c, const EventTableEventLine& l) {
      // The layouts differ in the integers around the second amplitude. For "0 7 2e-12 8 1" behind
      // the time, version 1 expects 7 as `ignored` and 8 as `sampleIndex`; without a version line,
      // 8 is expected in `ignored` and `sampleIndex` stays 0. Version 5 lines have neither
      // integer, so both show 0.
      return static_cast<Log*>(c)->Add(std::string(l.complete ? "L" : "X") + std::to_string(l.line) + ":" +
                                       Number(l.amplitudeBefore) + "," + std::to_string(l.ignored) + "," +
                                       Number(l.amplitudeAfter) + "," + std::to_string(l.sampleIndex) + "," +
                                       std::to_string(l.level) + "," + Number(l.value));
    }};

// One callback per line is enough for a single count. The text is logged too, so "x" shows as
// "X1[x]0" and differs from a real 0.
const EventTableFileCountCalls kFileCountCalls{[](void* c, const EventTableFileCountLine& l) {
  return static_cast<Log*>(c)->Add(std::string(l.complete ? "L" : "X") + std::to_string(l.line) + "[" +
                                   std::string(l.countText) + "]" + std::to_string(l.count));
}};

enum class Kind { FileCounts, Sweeps, Segments, Events };

// One row of the table. The last two members have defaults, so a row names them only when a
// callback has to stop the section or the closing keyword differs.
struct SectionCase {
  const char* claim;
  Kind kind;
  std::int32_t version;
  EventTableTextEnd textEnd;
  // A std::string, not a C string, because one row has a NUL in front of text that must still be
  // read.
  std::string text;
  std::string calls;
  SectionEnd how;
  std::int32_t line;
  std::string rest;  // the text behind the section's end
  std::string stopAt = "";
  // ReadSection passes this to the event reader alone; the other kinds take no keyword from the
  // row.
  std::string_view closing = "File";  // of event lines
};

// The same text differs under the two rules. "1 0.5 0.1 0.4 1 2" with nothing behind it is a
// complete sweep line here ("L1"), but is cut ("X1") under the rule below, although all six values
// were read.
constexpr auto kAny = EventTableTextEnd::BehindAnyField;
constexpr auto kEventOnly = EventTableTextEnd::BehindEventLinesOnly;

std::vector<SectionCase> SectionCases() {
  return {
      // Sweeps: versions 1 and 2 carry the start time and end at "Events".
      {"version 5 sweep lines end at Segments", Kind::Sweeps, 5, kAny,
       "1\t0.5\t0.1\t0.4\t1\t2\t\r\n2 0.6 0 0.6 3 4\r\nSegments\r\nrest", "n1[1]1 L1:0,0.5,0.1,0.4,1,2 n2[2]2 L2:0,0.6,0,0.6,3,4",
       SectionEnd::Keyword, 3, "\r\nrest"},
      {"version 2 sweep lines carry the start time", Kind::Sweeps, 2, kAny, "1 7 0.5 0.1 0.4 1 2 Events",
       "n1[1]1 s7 L1:7,0.5,0.1,0.4,1,2", SectionEnd::Keyword, 2, ""},
      {"Segments does not end a version 2 section", Kind::Sweeps, 2, kAny, "Segments Events", "X1:0,0,0,0,0,0",
       SectionEnd::Stopped, 1, " Events"},
      {"the end of the text where a line starts", Kind::Sweeps, 5, kAny, "1 0.5 0.1 0.4 1 2\r\n",
       "n1[1]1 L1:0,0.5,0.1,0.4,1,2", SectionEnd::TextEnd, 2, ""},
      {"a field that does not read ends the line there", Kind::Sweeps, 5, kAny, "1 0.5 x 0.4 1 2",
       "n1[1]1 X1:0,0.5,0,0,0,0", SectionEnd::Stopped, 1, " 0.4 1 2"},
      {"a number that is no number skips the number callback", Kind::Sweeps, 5, kAny, "1.5 0.5 0.1 0.4 1 2",
       "X1:0,0,0,0,0,0", SectionEnd::Stopped, 1, " 0.5 0.1 0.4 1 2"},
      {"a token longer than a token is no number", Kind::Sweeps, 5, kAny, std::string(40, '1') + " 0.5",
       "X1:0,0,0,0,0,0", SectionEnd::Stopped, 1, " 0.5"},
      {"a token that starts with a NUL is an empty number 0", Kind::Sweeps, 5, kAny, "\0x 0.5 0.1 0.4 1 2"s,
       "n1[]0 L1:0,0.5,0.1,0.4,1,2", SectionEnd::TextEnd, 2, ""},
      {"a sweep line the text ends behind is cut where the analysis program reads", Kind::Sweeps, 5, kEventOnly,
       "1 0.5 0.1 0.4 1 2", "n1[1]1 X1:0,0.5,0.1,0.4,1,2", SectionEnd::Stopped, 1, ""},
      {"and so is a sweep number", Kind::Sweeps, 5, kEventOnly, "1", "X1:0,0,0,0,0,0", SectionEnd::Stopped, 1, ""},
      {"a callback stops the section where it stands", Kind::Sweeps, 2, kAny, "1 7 0.5 0.1 0.4 1 2 Events",
       "n1[1]1 s7", SectionEnd::Stopped, 1, " 0.5 0.1 0.4 1 2 Events", "s"},
      // Segments: the pairs one by one.
      {"segment lines hand over each pair", Kind::Segments, 5, kAny, "1 2 0 0.1 0.2 0.3\r\n2 0\r\nEvents",
       "n1[1]1 c2/27 p0:0,0.1 p1:0.2,0.3 L1 n2[2]2 c0/8 L2", SectionEnd::Keyword, 3, ""},
      {"a negative count reads no pairs", Kind::Segments, 5, kAny, "1 -1 0 0.1 Events",
       "n1[1]1 c-1/13 L1 n2[0]0 X2", SectionEnd::Stopped, 2, " Events"},
      {"a pair that does not read ends the line", Kind::Segments, 5, kAny, "1 2 0 0.1 0.2 Events",
       "n1[1]1 c2/17 p0:0,0.1 X1", SectionEnd::Stopped, 1, ""},
      {"the analysis program's last pair is cut by the text's end", Kind::Segments, 5, kEventOnly, "1 1 0 0.1",
       "n1[1]1 c1/6 X1", SectionEnd::Stopped, 1, ""},
      {"a pair callback stops the section", Kind::Segments, 5, kAny, "1 2 0 0.1 0.2 0.3 Events",
       "n1[1]1 c2/21 p0:0,0.1", SectionEnd::Stopped, 1, " 0.2 0.3 Events", "p"},
      // Events of every layout.
      {"event lines of version 2 and later end at File", Kind::Events, 5, kAny,
       "1\t0.2\t0\t2e-12\t1\t0.5\r\n1 0.3 2e-12 0 0 0\r\nFile\r\nIgorWave",
       "n1[1]1 t0.2 L1:0,0,2e-12,0,1,0.5 n2[1]1 t0.3 L2:2e-12,0,0,0,0,0", SectionEnd::Keyword, 3, "\r\nIgorWave"},
      {"version 1 event lines carry two integers more", Kind::Events, 1, kAny, "1 0.2 0 7 2e-12 8 1 0.5",
       "n1[1]1 t0.2 L1:0,7,2e-12,8,1,0.5", SectionEnd::TextEnd, 2, ""},
      {"event lines without a version line end with the level", Kind::Events, 0, kAny, "1 0.2 0 7 2e-12 8 1\n2",
       "n1[1]1 t0.2 L1:0,8,2e-12,0,1,0 n2[2]2 X2:0,0,0,0,0,0", SectionEnd::Stopped, 2, ""},
      {"without a closing keyword File is a number that does not read", Kind::Events, 2, kAny, "File 1",
       "X1:0,0,0,0,0,0", SectionEnd::Stopped, 1, " 1", "", ""},
      {"the text may end behind an event line's last field", Kind::Events, 5, kEventOnly, "1 0.2 0 2e-12 1 0.5",
       "n1[1]1 t0.2 L1:0,0,2e-12,0,1,0.5", SectionEnd::TextEnd, 2, ""},
      {"but not behind its time", Kind::Events, 5, kEventOnly, "1 0.2", "n1[1]1 X1:0,0,0,0,0,0",
       SectionEnd::Stopped, 1, ""},
      {"the time callback stops the section behind the time", Kind::Events, 5, kAny, "1 0.2 0 2e-12 1 0.5",
       "n1[1]1 t0.2", SectionEnd::Stopped, 1, " 0 2e-12 1 0.5", "t"},
      // The data-file counts of versions 1 and 2.
      {"file counts end at Sweeps", Kind::FileCounts, 2, kAny, "3\r\n-1\r\nSweeps\r\n1", "L1[3]3 L2[-1]-1",
       SectionEnd::Keyword, 3, "\r\n1"},
      {"a count that is no number", Kind::FileCounts, 2, kAny, "x Sweeps", "X1[x]0", SectionEnd::Stopped, 1,
       " Sweeps"},
  };
}

// Runs the reader that fits the row's kind. The reader moves the caller's `text` cursor and the
// callbacks write to the caller's `log`, so both hold the outcome afterwards.
EventTableSectionEnd ReadSection(const SectionCase& c, EventTableText* text, Log* log) {
  // The log travels as the untyped context, which is why every callback above casts its first
  // argument back to Log.
  const EventTableSection section{text, c.version, c.textEnd, log};
  switch (c.kind) {
    case Kind::FileCounts:
      return ReadEventTableFileCountLines(section, kFileCountCalls);
    case Kind::Sweeps:
      return ReadEventTableSweepLines(section, kSweepCalls);
    case Kind::Segments:
      return ReadEventTableSegmentLines(section, kSegmentCalls);
    case Kind::Events:
      // Events leave the switch for the return below it, so the function also returns a value on
      // the path behind the switch.
      break;
  }
  return ReadEventTableEventLines(section, c.closing, kEventCalls);
}

TEST(EventTableLines, EverySectionHandsItsLinesToItsCallbacks) {
  // The returned vector lives until the loop ends, so the pointers taken into each row's text stay
  // valid.
  for (const SectionCase& c : SectionCases()) {
    SCOPED_TRACE(c.claim);
    // Begin and end pointers into the row's own string; nothing is copied, and the length comes
    // from size(), so NULs inside count as text.
    EventTableText text{c.text.data(), c.text.data() + c.text.size()};
    Log log{"", c.stopAt};
    const EventTableSectionEnd ended = ReadSection(c, &text, &log);
    EXPECT_EQ(log.calls, c.calls);
    EXPECT_EQ(ended.how, c.how);
    EXPECT_EQ(ended.line, c.line);
    // What is left from the cursor on. After a field that did not read, that field is already
    // consumed: "1 0.5 x 0.4 1 2" leaves " 0.4 1 2".
    EXPECT_EQ(std::string(text.cursor, text.end), c.rest);
  }
}

TEST(EventTableLines, TheLayoutIsTheFirstTwoTokens) {
  struct Case {
    std::string text;
    std::string first, second;
    // Offset just behind the first token, counting blanks in front: "  2\tSweeps" gives 2 + 1 = 3.
    // A first token of 40 characters comes back empty, yet the offset is still 40, and with blanks
    // only it is the text's end.
    std::size_t afterFirst;
  };
  const Case cases[] = {
      {"5\r\nFile\r\nIgorWave", "5", "File", 1},
      {"  2\tSweeps", "2", "Sweeps", 3},
      {"1 0.5 0 1", "1", "0.5", 1},
      {std::string(40, '5') + " Files", "", "Files", 40},
      {"", "", "", 0},
      {"\r\n", "", "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const EventTableLayout layout = ReadEventTableLayout(c.text.data(), c.text.data() + c.text.size());
    EXPECT_EQ(layout.first, c.first);
    EXPECT_EQ(layout.second, c.second);
    EXPECT_EQ(static_cast<std::size_t>(layout.afterFirst - c.text.data()), c.afterFirst);
  }
}

// Blanks in front of a path are skipped, those inside it are kept. A closing tab is consumed, but
// a line end stays in the text for the next reader: compare the rests "2\t" and "\r\nSweeps". A
// NUL does not end a path, unlike a token.
TEST(EventTableLines, APathRunsToItsTabOrLineEndBlanksIncluded) {
  struct Case {
    std::string text;
    std::string path;
    EventTablePathEnd ended;
    std::string rest;
  };
  const Case cases[] = {
      {"\t/data/run 1.kor\t2\t", "/data/run 1.kor", EventTablePathEnd::Tab, "2\t"},
      {" \t C:\\a b.abf\r\nSweeps", "C:\\a b.abf", EventTablePathEnd::LineEnd, "\r\nSweeps"},
      {"\tx.abf", "x.abf", EventTablePathEnd::TextEnd, ""},
      {"\t\r\n", "", EventTablePathEnd::LineEnd, "\r\n"},
      {"a\0b\tc"s, "a\0b"s, EventTablePathEnd::Tab, "c"},
  };
  for (const Case& c : cases) {
    // Printed escaped, because these texts hold tabs, line ends and a NUL.
    SCOPED_TRACE(testing::PrintToString(c.text));
    EventTableText text{c.text.data(), c.text.data() + c.text.size()};
    EventTablePathEnd ended = EventTablePathEnd::TextEnd;
    EXPECT_EQ(ReadEventTablePath(&text, &ended), c.path);
    EXPECT_EQ(ended, c.ended);
    EXPECT_EQ(std::string(text.cursor, text.end), c.rest);
  }
}

TEST(EventTableLines, KeywordsAreWholeTokens) {
  const std::string table = "Files File x Filex File\0y z"s;
  EventTableText text{table.data(), table.data() + table.size()};
  // A mismatch still consumes its token: "Files" is gone after this call, which is why the same
  // question succeeds on the next line.
  EXPECT_FALSE(ReadEventTableKeyword(&text, "File"));
  EXPECT_TRUE(ReadEventTableKeyword(&text, "File"));
  // Passes over "x" and "Filex", which only begins like the keyword, and stops behind the run
  // "File\0y", whose text is "File".
  EXPECT_TRUE(SkipEventTableToKeyword(&text, "File"));
  EXPECT_EQ(std::string(text.cursor, text.end), " z") << "a NUL ends a token's text";
  // Only "z" is left. A search without a match runs to the end of the text, so a caller that wants
  // to look again must save the cursor first.
  EXPECT_FALSE(SkipEventTableToKeyword(&text, "File"));
  EXPECT_EQ(text.cursor, text.end);
}

}  // namespace
