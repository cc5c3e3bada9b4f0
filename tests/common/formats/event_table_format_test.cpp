// The event-table reader both programs pull from: layouts, paths, and the
// lines of every section with their typed fields and the field that stopped
// a line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/formats/event_table_format.h"
#include "framework/base/decimal.h"

namespace {

using namespace std::string_literals;

// Six significant digits are enough for the short values in the cases (2e-12 prints as "2e-12").
// Exact equality of doubles is tested separately, by their bytes.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The prefix of a logged line: "L" when every field read, otherwise "X" and the field the reader
// stopped at. A value outside the listed cases gives "?", which matches no expected log.
const char* FieldName(EventTableField field) {
  switch (field) {
    case EventTableField::None:
      return "L";
    case EventTableField::Sweep:
      return "Xsweep";
    case EventTableField::StartTime:
      return "Xstart";
    case EventTableField::Time:
      return "Xtime";
    case EventTableField::Count:
      return "Xcount";
    case EventTableField::Values:
      return "Xvalues";
  }
  return "?";
}

std::string Head(EventTableField stoppedAt, std::int32_t line, std::string_view text, std::int32_t number) {
  return FieldName(stoppedAt) + std::to_string(line) + "[" + std::string(text) + "]" + std::to_string(number);
}

// Chooses which begin and next functions PullSection uses, as each section has its own line type.
enum class Kind { FileCounts, Sweeps, Segments, Events };

// One section pulled line by line, as text: each line's head (L, or X and
// the field that stopped it), its fields where they read, and the section's
// end ("closed", "text end"). Reading stops at the first refused line, as
// both programs stop.
struct SectionCase {
  const char* claim;
  Kind kind;
  std::int32_t version;
  // Whether a field that touches the end of the text counts as read, see kAny and kEventOnly.
  EventTableTextEnd textEnd;
  std::string text;
  std::string lines;
  std::string rest;  // the text behind where the reading stopped
  // Used by Kind::Events alone. It stands last with a default so that the other cases can leave it
  // out of their braces.
  EventTableSection events = EventTableSection::EventsToFile;
};

// The same text can read differently under the two: "1 0.5 0.1 0.4 1 2" with nothing behind it is
// a whole sweep line under kAny, but is cut at its values under kEventOnly, where only the last
// field of an event line may touch the end.
constexpr auto kAny = EventTableTextEnd::BehindAnyField;
constexpr auto kEventOnly = EventTableTextEnd::BehindEventLinesOnly;

// Meant for the result that ended a pulling loop; given Line it would say "text end".
std::string Ended(EventTableNext next) { return next == EventTableNext::Closed ? "closed" : "text end"; }

// Begins the section, pulls lines until the reader reports something other than a line, and
// returns the log. A refused line returns at once, without the section's end in the log, and
// leaves the reader's cursor where it stopped so that the caller can compare the remaining text.
std::string PullSection(const SectionCase& c, EventTableReader* r) {
  std::string log;
  auto add = [&log](const std::string& item) { log += log.empty() ? item : " " + item; };
  EventTableNext next = EventTableNext::Line;
  switch (c.kind) {
    case Kind::FileCounts: {
      BeginEventTableSection(r, EventTableSection::FileCounts);
      EventTableFileCountLine l;
      while ((next = NextEventTableFileCount(r, &l)) == EventTableNext::Line) {
        // The count is taken from the line only when it read.
        add(Head(l.stoppedAt, l.line, l.countText, l.stoppedAt == EventTableField::None ? l.count : 0));
        if (l.stoppedAt != EventTableField::None) return log;
      }
      break;
    }
    case Kind::Sweeps: {
      BeginEventTableSection(r, EventTableSection::Sweeps);
      EventTableSweepLine l;
      while ((next = NextEventTableSweep(r, &l)) == EventTableNext::Line) {
        // With no sweep number read, the number is logged as 0 and l.sweep is not looked at. A
        // line that stops at a later field still shows its sweep, as in "Xvalues1[1]1".
        if (l.stoppedAt == EventTableField::Sweep) {
          add(Head(l.stoppedAt, l.line, l.sweepText, 0));
          return log;
        }
        std::string item = Head(l.stoppedAt, l.line, l.sweepText, l.sweep);
        // The six values are logged only for a line that read to its end. The start time comes
        // first and is 0 for version 5, whose lines do not carry one.
        if (l.stoppedAt == EventTableField::None) {
          item += ":" + Number(l.startTime) + "," + Number(l.duration) + "," + Number(l.relevantStart) + "," +
                  Number(l.relevantEnd) + "," + Number(l.relevantValue) + "," + Number(l.tagValue);
        }
        add(item);
        if (l.stoppedAt != EventTableField::None) return log;
      }
      break;
    }
    case Kind::Segments: {
      BeginEventTableSection(r, EventTableSection::Segments);
      EventTableSegmentLine l;
      while ((next = NextEventTableSegment(r, &l)) == EventTableNext::Line) {
        if (l.stoppedAt != EventTableField::None) {
          add(Head(l.stoppedAt, l.line, l.sweepText, l.stoppedAt == EventTableField::Sweep ? 0 : l.sweep));
          return log;
        }
        // The part behind the slash is the text left behind the count. For "1 2 0 0.1 0.2 0.3", a
        // second line "2 0" and "Events", 14 characters remain on the first line and 13 from its
        // line end on, which gives c2/27.
        add(Head(l.stoppedAt, l.line, l.sweepText, l.sweep) + " c" + std::to_string(l.count) + "/" +
            std::to_string(l.charactersLeft));
        // The line hands over only its count; the pairs are still unread in the text. They must
        // all be pulled before the next line is asked for, or the reader would take a pair's start
        // for a sweep number. A count of 0 pulls none.
        for (std::int32_t k = 0; k < l.count; ++k) {
          double start = 0, end = 0;
          // A pair that fails has no field name of its own, so it is logged as "Xpair". The pairs
          // before it stay in the log, as they were already handed out.
          if (!NextEventTableSegmentPair(r, &start, &end)) {
            add("Xpair");
            return log;
          }
          add("p" + Number(start) + "," + Number(end));
        }
      }
      break;
    }
    case Kind::Events: {
      // The case decides whether the keyword "File" closes the section or is read as a sweep
      // number and refused.
      BeginEventTableSection(r, c.events);
      EventTableEventLine l;
      while ((next = NextEventTableEvent(r, &l)) == EventTableNext::Line) {
        if (l.stoppedAt == EventTableField::Sweep) {
          add(Head(l.stoppedAt, l.line, l.sweepText, 0));
          return log;
        }
        std::string item = Head(l.stoppedAt, l.line, l.sweepText, l.sweep);
        // The sweep case has returned above, so the time is unread only when the line stopped at
        // it. A line stopped at its values still shows its time, as in "Xvalues1[1]1 t0.2".
        if (l.stoppedAt != EventTableField::Time) item += " t" + Number(l.time);
        if (l.stoppedAt == EventTableField::None) {
          item += ":" + Number(l.amplitudeBefore) + "," + Number(l.amplitudeAfter) + "," +
                  std::to_string(l.sampleIndex) + "," + std::to_string(l.level) + "," + Number(l.value);
        }
        add(item);
        if (l.stoppedAt != EventTableField::None) return log;
      }
      break;
    }
  }
  // The line number counts the lines read, not the closing keyword: two sweep lines and "Segments"
  // give "closed@2".
  add(Ended(next) + "@" + std::to_string(r->line));
  return log;
}

// Each case gives the claim, the input, the expected log and the text left over. For version 1, "1
// 0.2 0 7 2e-12 8 1 0.5" reads as sweep 1, time 0.2, amplitude 0, a dropped 7, amplitude 2e-12,
// sample index 8, level 1 and value 0.5. Without a version line the 8 is dropped too, and index
// and value are logged as 0.
std::vector<SectionCase> SectionCases() {
  return {
      // Sweeps: versions 1 and 2 carry the start time and end at "Events".
      {"version 5 sweep lines end at Segments", Kind::Sweeps, 5, kAny,
       "1\t0.5\t0.1\t0.4\t1\t2\t\r\n2 0.6 0 0.6 3 4\r\nSegments\r\nrest",
       "L1[1]1:0,0.5,0.1,0.4,1,2 L2[2]2:0,0.6,0,0.6,3,4 closed@2", "\r\nrest"},
      {"version 2 sweep lines carry the start time", Kind::Sweeps, 2, kAny, "1 7 0.5 0.1 0.4 1 2 Events",
       "L1[1]1:7,0.5,0.1,0.4,1,2 closed@1", ""},
      {"Segments does not end a version 2 section", Kind::Sweeps, 2, kAny, "Segments Events", "Xsweep1[Segments]0",
       " Events"},
      {"the end of the text where a line starts", Kind::Sweeps, 5, kAny, "1 0.5 0.1 0.4 1 2\r\n",
       "L1[1]1:0,0.5,0.1,0.4,1,2 text end@1", ""},
      {"a field that does not read ends the line there", Kind::Sweeps, 5, kAny, "1 0.5 x 0.4 1 2", "Xvalues1[1]1",
       " 0.4 1 2"},
      {"a start time that does not read", Kind::Sweeps, 2, kAny, "1 x 0.5", "Xstart1[1]1", " 0.5"},
      {"a number that is no number stops at the sweep", Kind::Sweeps, 5, kAny, "1.5 0.5 0.1 0.4 1 2",
       "Xsweep1[1.5]0", " 0.5 0.1 0.4 1 2"},
      {"a token longer than a token is no number", Kind::Sweeps, 5, kAny, std::string(40, '1') + " 0.5",
       "Xsweep1[]0", " 0.5"},
      {"a token that starts with a NUL is an empty number 0", Kind::Sweeps, 5, kAny, "\0x 0.5 0.1 0.4 1 2"s,
       "L1[]0:0,0.5,0.1,0.4,1,2 text end@1", ""},
      {"a sweep line the text ends behind is cut where the analysis program reads", Kind::Sweeps, 5, kEventOnly,
       "1 0.5 0.1 0.4 1 2", "Xvalues1[1]1", ""},
      {"and so is a sweep number", Kind::Sweeps, 5, kEventOnly, "1", "Xsweep1[1]0", ""},
      // Segments: the pairs one by one.
      {"segment lines hand over each pair", Kind::Segments, 5, kAny, "1 2 0 0.1 0.2 0.3\r\n2 0\r\nEvents",
       "L1[1]1 c2/27 p0,0.1 p0.2,0.3 L2[2]2 c0/8 closed@2", ""},
      {"a count that does not read", Kind::Segments, 5, kAny, "1 x 0 0.1 Events", "Xcount1[1]1", " 0 0.1 Events"},
      {"a pair that does not read ends the line", Kind::Segments, 5, kAny, "1 2 0 0.1 0.2 Events",
       "L1[1]1 c2/17 p0,0.1 Xpair", ""},
      {"the analysis program's last pair is cut by the text's end", Kind::Segments, 5, kEventOnly, "1 1 0 0.1",
       "L1[1]1 c1/6 Xpair", ""},
      // Events of every layout.
      {"event lines of version 2 and later end at File", Kind::Events, 5, kAny,
       "1\t0.2\t0\t2e-12\t1\t0.5\r\n1 0.3 2e-12 0 0 0\r\nFile\r\nIgorWave",
       "L1[1]1 t0.2:0,2e-12,0,1,0.5 L2[1]1 t0.3:2e-12,0,0,0,0 closed@2", "\r\nIgorWave"},
      {"version 1 event lines carry two integers more and keep the second", Kind::Events, 1, kAny,
       "1 0.2 0 7 2e-12 8 1 0.5", "L1[1]1 t0.2:0,2e-12,8,1,0.5 text end@1", ""},
      {"event lines without a version line end with the level", Kind::Events, 0, kAny, "1 0.2 0 7 2e-12 8 1\n2",
       "L1[1]1 t0.2:0,2e-12,0,1,0 Xtime2[2]2", ""},
      {"without a closing keyword File is a number that does not read", Kind::Events, 2, kAny, "File 1",
       "Xsweep1[File]0", " 1", EventTableSection::EventsToTextEnd},
      {"the text may end behind an event line's last field", Kind::Events, 5, kEventOnly, "1 0.2 0 2e-12 1 0.5",
       "L1[1]1 t0.2:0,2e-12,0,1,0.5 text end@1", ""},
      {"but not behind its time", Kind::Events, 5, kEventOnly, "1 0.2", "Xtime1[1]1", ""},
      {"an amplitude that does not read", Kind::Events, 5, kAny, "1 0.2 x 2e-12 1 0.5", "Xvalues1[1]1 t0.2",
       " 2e-12 1 0.5"},
      // The data-file counts of versions 1 and 2.
      {"file counts end at Sweeps", Kind::FileCounts, 2, kAny, "3\r\n-1\r\nSweeps\r\n1", "L1[3]3 L2[-1]-1 closed@2",
       "\r\n1"},
      {"a count that is no number", Kind::FileCounts, 2, kAny, "x Sweeps", "Xcount1[x]0", " Sweeps"},
  };
}

TEST(EventTableFormat, EverySectionHandsOutItsLinesTyped) {
  for (const SectionCase& c : SectionCases()) {
    SCOPED_TRACE(c.claim);
    // The reader keeps pointers into the case's text and does not own it, so the text has to
    // outlive the reader.
    EventTableReader r = StartEventTableReader(c.text.data(), c.text.data() + c.text.size(), c.version, c.textEnd);
    EXPECT_EQ(PullSection(c, &r), c.lines);
    // The leftover text matters as much as the log, because a program goes on reading from there.
    // This has to follow the pull, which moves the cursor.
    EXPECT_EQ(std::string(r.cursor, r.end), c.rest);
  }
}

// A program that refuses a line at a field that read leaves the reading
// behind that field, where its search for the next "File" starts.
TEST(EventTableFormat, ARefusedLineLeavesTheReadingBehindTheFieldThatStoppedIt) {
  const std::string text = "1 0.2 0 2e-12 1 0.5 File";
  EventTableReader r = StartEventTableReader(text.data(), text.data() + text.size(), 5, kAny);
  BeginEventTableSection(&r, EventTableSection::EventsToFile);
  EventTableEventLine line;
  ASSERT_EQ(NextEventTableEvent(&r, &line), EventTableNext::Line);
  // The whole line has been read by now, so this moves the cursor back to just behind the "1".
  RefuseEventTableLineBehind(&r, EventTableField::Sweep);
  EXPECT_EQ(std::string(r.cursor, r.end), " 0.2 0 2e-12 1 0.5 File");
  // The position is that of the named field and does not depend on the call before: the cursor now
  // moves forward again, to behind the 0.2.
  RefuseEventTableLineBehind(&r, EventTableField::Time);
  EXPECT_EQ(std::string(r.cursor, r.end), " 0 2e-12 1 0.5 File");
}

// The reader reads the short decimals the programs write in the pass that
// finds their tokens' ends; every number text must read to the very value,
// and be refused alike, as the general parsers read the token.
TEST(EventTableFormat, NumbersReadAsTheGeneralParsersReadTheirTokens) {
  // The list mixes short decimals with values at the edges: 9007199254740993 lies halfway between
  // two doubles, 2147483648 is one more than a 32-bit integer holds, and the runs of 39 and 40
  // digits stand on either side of the longest token that can be a number.
  const std::string texts[] = {"0.00030000", "-2.0000000E-12", "0.0000000E+00", "1", "-0", "+5", ".5", "5.", "-.5",
                               "1e22", "1e23", "4.35e-22", "9007199254740992", "9007199254740993",
                               "1234567890123456789", "12345678901234567890", "0.1234567890123456789", "1e400",
                               "1e-300", "1E+0000", "1e00001", "1e", "1e+", "-", "+", "+-1", "1.2.3", "1-2", "0x10",
                               "nan", "inf", "2147483647", "2147483648", "-2147483648", "-2147483649", "00000000001",
                               std::string(39, '1'), std::string(40, '1'), "1\0" + std::string("9", 1), "1,5",
                               // Runs of eight digits and more, and bytes next to the digits' codes.
                               "12345678", "123456789", "0.12345678", "99999999.99999999", "1.00000000e5",
                               "00000000000000000001", "1234567:", "123/5678", "0.0000000:1", "87654321.9E-3"};
  for (const std::string& number : texts) {
    SCOPED_TRACE(number);
    // As a time, where a real stands, and as a sweep number, where an
    // integer stands.
    const std::string line = "1 " + number + " 0 0 1 0\n" + number + " 0.5 0 0 1 0\n";
    EventTableReader r = StartEventTableReader(line.data(), line.data() + line.size(), 5, kAny);
    BeginEventTableSection(&r, EventTableSection::EventsToTextEnd);
    std::string token = number.substr(0, number.find('\0'));
    // From 40 characters on a token is no number whatever its digits, so the expectation below
    // comes from the length and not from the general parsers.
    if (number.size() >= 40) token.clear();
    EventTableEventLine e;
    ASSERT_EQ(NextEventTableEvent(&r, &e), EventTableNext::Line);
    double real = 0;
    // Both general parsers return 0 when the whole token read.
    const bool realReads = number.size() < 40 && ParseDouble(&real, token) == 0;
    EXPECT_EQ(e.stoppedAt == EventTableField::None, realReads);
    // The reader has stopped inside the first line here, so the second line, with the number as
    // its sweep, cannot be pulled.
    if (!realReads) continue;
    // Comparing bytes tells -0 from 0, which == would take for equal, and shows a difference in
    // the last bit.
    EXPECT_EQ(std::memcmp(&e.time, &real, sizeof real), 0) << e.time << " " << real;
    ASSERT_EQ(NextEventTableEvent(&r, &e), EventTableNext::Line);
    std::int32_t integer = 0;
    const bool integerReads = number.size() < 40 && ParseInteger(&integer, token) == 0;
    // Only the sweep field is asked about. A text such as "1e22" reads as a time in the first line
    // and still has to be refused here.
    EXPECT_EQ(e.stoppedAt != EventTableField::Sweep, integerReads);
    if (integerReads) {
      EXPECT_EQ(e.sweep, integer);
      EXPECT_EQ(e.sweepText, token);
    }
  }
}

TEST(EventTableFormat, TheHeaderNamesTheLayoutItsKeywordOpensAndWhereTheBodyStarts) {
  struct Case {
    std::string text;
    EventTableLayoutKind layout;
    std::int32_t version;
    std::string body;
  };
  using K = EventTableLayoutKind;
  // The second token decides the layout and the first gives the version. A first token that does
  // not fit a 32-bit integer, such as 99999999999, counts as version 0 but does not keep the
  // keyword behind it from being found.
  const Case cases[] = {
      {"5\r\nFile\r\nIgorWave", K::FileBlocks, 5, "\r\nIgorWave"},
      {"2\r\nSweeps\r\n1", K::SingleFile, 2, "\r\n1"},
      {"1 Files 2", K::FileCounts, 1, " 2"},
      // Without a keyword the body is the whole text, whatever the first token reads as.
      {"1 0.2 0 7", K::Unversioned, 1, "1 0.2 0 7"},
      {"3 Filex y", K::Unversioned, 3, "3 Filex y"},
      {"", K::Unversioned, 0, ""},
      // A first token that is no number reads as version 0.
      {"x File y", K::FileBlocks, 0, " y"},
      {"99999999999 Sweeps 1", K::SingleFile, 0, " 1"},
      // A first token too long for a number reads as none; the second is still the keyword.
      {std::string(40, '9') + " Sweeps 1", K::SingleFile, 0, " 1"},
      // The keyword's token is passed whole, a NUL in it included.
      {"3 File\0x y"s, K::FileBlocks, 3, " y"},
  };
  for (const Case& c : cases) {
    const char* end = c.text.data() + c.text.size();
    // The header's body points into the text, so the end is kept separately to rebuild the
    // remaining string.
    const EventTableHeader header = ReadEventTableHeader(c.text.data(), end);
    EXPECT_EQ(header.layout, c.layout) << c.text;
    EXPECT_EQ(header.version, c.version) << c.text;
    EXPECT_EQ(std::string(header.body, end), c.body) << c.text;
  }
}

TEST(EventTableFormat, TheBodyIsReadWithTheHeadersVersionAndATableWithoutAVersionLineWithNone) {
  const std::string versioned = "2 Sweeps 1";
  const EventTableHeader single = ReadEventTableHeader(versioned.data(), versioned.data() + versioned.size());
  const EventTableReader body = StartEventTableBody(single, kAny);
  EXPECT_EQ(body.version, 2);
  EXPECT_EQ(std::string(body.cursor, body.end), " 1");
  // The same header can also be read as a table without a version line: the reading then starts at
  // the first character again, with "2" as ordinary text, and the version is 0 and not 2.
  const EventTableReader whole = StartUnversionedEventTable(single, kEventOnly);
  EXPECT_EQ(whole.version, 0);
  EXPECT_EQ(whole.textEnd, kEventOnly);
  EXPECT_EQ(std::string(whole.cursor, whole.end), versioned);

  const std::string unversioned = "5 0.2 0 1";
  const EventTableHeader none = ReadEventTableHeader(unversioned.data(), unversioned.data() + unversioned.size());
  // The leading 5 is the first event's sweep number here. With no keyword behind it, it must not
  // become the version, and it has to stay in the body.
  const EventTableReader events = StartEventTableBody(none, kAny);
  EXPECT_EQ(events.version, 0);
  EXPECT_EQ(std::string(events.cursor, events.end), unversioned);
}

TEST(EventTableFormat, ADataFileLineHandsOutItsTypePathAndDescriptor) {
  struct Case {
    std::string text;
    bool found;
    // False for rows that stop after the keyword; their path, path end and text-end flag are then
    // the defaults of EventTableDataFile.
    bool readPath;
    DataFileType type;
    std::string path;
    EventTablePathEnd pathEnd;
    bool textEndsBehindPath;
    std::string descriptor;
  };
  using P = EventTablePathEnd;
  // A tab that ends the path is passed, while a line end is left in the text, so the descriptor of
  // "x.abf" starts with the line break. The path "bar.dat" ends at a tab with nothing behind it:
  // its end is Tab and the text still counts as ended.
  const Case cases[] = {
      {"IgorWave\tC:\\a File b.ibw\t1 2\r\nSweeps", true, true, DataFileIgorWave, "C:\\a File b.ibw", P::Tab, false,
       "1 2\r\nSweeps"},
      {"ABF\tx.abf\r\nSweeps", true, true, DataFilePClamp, "x.abf", P::LineEnd, false, "\r\nSweeps"},
      {"Foo\tbar.dat\t", true, true, DataFileUnknown, "bar.dat", P::Tab, true, ""},
      {"Korvel\tname", true, true, DataFileKorvel, "name", P::TextEnd, true, ""},
      // Without its path the descriptor starts behind the keyword.
      {"Undefined\r\nSweeps", true, false, DataFileUndefined, "", P::TextEnd, true, "\r\nSweeps"},
      {std::string(40, 'x') + " y", true, false, DataFileUnknown, "", P::TextEnd, true, " y"},
      {" \r\n", false, false, DataFileUnknown, "", P::TextEnd, true, ""},
  };
  for (const Case& c : cases) {
    EventTableReader r = StartEventTableReader(c.text.data(), c.text.data() + c.text.size(), 5, kAny);
    EventTableDataFile file;
    EXPECT_EQ(ReadEventTableDataFileKeyword(&r, &file), c.found) << c.text;
    if (c.readPath) ReadEventTableDataFilePath(&r, &file);
    EXPECT_EQ(file.type, c.type) << c.text;
    EXPECT_EQ(file.path, c.path) << c.text;
    EXPECT_EQ(file.pathEnd, c.pathEnd) << c.text;
    EXPECT_EQ(file.textEndsBehindPath, c.textEndsBehindPath) << c.text;
    // The descriptor holds a pointer to a cursor, not a copy of it, so a parser that moves it
    // moves the reading.
    const EventTableDescriptorText descriptor = HandOverEventTableDescriptor(&r, file);
    EXPECT_EQ(std::string(*descriptor.cursor, descriptor.end), c.descriptor) << c.text;
  }
}

// A program that opens a data file a second time (another file chosen for
// it) reads its descriptor again from the first value; what the parser read
// is where the reading goes on.
TEST(EventTableFormat, TheDescriptorIsHandedOverFromItsFirstValueEachTime) {
  const std::string text = "Plenix\tdata.plx\t7\r\nSweeps\r\n1";
  EventTableReader r = StartEventTableReader(text.data(), text.data() + text.size(), 5, kAny);
  EventTableDataFile file;
  ASSERT_TRUE(ReadEventTableDataFileKeyword(&r, &file));
  ReadEventTableDataFilePath(&r, &file);
  for (int time = 0; time < 2; ++time) {
    // Asking again sets the cursor back to the "7", although the first round had moved it past
    // that value.
    const EventTableDescriptorText descriptor = HandOverEventTableDescriptor(&r, file);
    ASSERT_EQ(std::string(*descriptor.cursor, descriptor.end), "7\r\nSweeps\r\n1");
    *descriptor.cursor += 1;  // the parser read the value
    // Moving the descriptor's cursor has moved the reader's own, so nothing has to be handed back
    // after parsing.
    EXPECT_EQ(std::string(r.cursor, r.end), "\r\nSweeps\r\n1");
  }
  // This works because the value has been passed. With the cursor still on the "7", the next token
  // would not be "Sweeps".
  EXPECT_TRUE(BeginEventTableFileSweeps(&r));
  EXPECT_EQ(std::string(r.cursor, r.end), "\r\n1");
}

TEST(EventTableFormat, TheSweepsOfADataFileOpenOnlyAtTheirWholeKeyword) {
  // "Sweepsx" begins with the keyword and "Segments" is the keyword of another section; both are
  // refused, as is a text without a token.
  for (const std::string text : {"Sweep 1", "Sweepsx 1", "Segments", ""}) {
    EventTableReader r = StartEventTableReader(text.data(), text.data() + text.size(), 5, kAny);
    EXPECT_FALSE(BeginEventTableFileSweeps(&r)) << text;
  }
}

TEST(EventTableFormat, ASkipPassesTheRestOfADataFileUpToTheNextOnesKeyword) {
  struct Case {
    std::string text;
    bool found;
    std::string rest;
  };
  // "Files" is passed like any other token, and the cursor stops behind the keyword "File", ready
  // for the file type. When no such token follows, the whole text is used up and the rest is
  // empty.
  const Case cases[] = {
      {"1 0.2 Files x File IgorWave", true, " IgorWave"},
      {"1 0.2 Filex", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    EventTableReader r = StartEventTableReader(c.text.data(), c.text.data() + c.text.size(), 5, kAny);
    EXPECT_EQ(SkipToNextEventTableDataFile(&r), c.found) << c.text;
    EXPECT_EQ(std::string(r.cursor, r.end), c.rest) << c.text;
  }
}

TEST(EventTableFormat, TheRestIsBlankWhenNoTokenIsLeft) {
  struct Case {
    std::string text;
    bool blank;
  };
  // Blanks, tabs and line ends leave the rest blank, but a NUL byte counts as the start of a
  // token.
  const Case cases[] = {{"", true}, {" \t\r\n", true}, {" \r\nx", false}, {"\0"s, false}};
  for (const Case& c : cases) {
    const EventTableReader r = StartEventTableReader(c.text.data(), c.text.data() + c.text.size(), 5, kAny);
    EXPECT_EQ(EventTableRestIsBlank(&r), c.blank) << c.text;
  }
}

TEST(EventTableFormat, APathRunsToItsTabOrLineEndBlanksIncluded) {
  struct Case {
    std::string text;  // behind the keyword
    std::string path;
    EventTablePathEnd ended;
    std::string rest;
  };
  // The blank before the first tab is no part of the path, but the one in "my file.abf" is. An
  // empty path is allowed: a tab followed directly by the line end gives "" and LineEnd.
  const Case cases[] = {
      {" \tC:\\data\\my file.abf\t1 2", "C:\\data\\my file.abf", EventTablePathEnd::Tab, "1 2"},
      {"\tname\r\nSweeps", "name", EventTablePathEnd::LineEnd, "\r\nSweeps"},
      {"\tname", "name", EventTablePathEnd::TextEnd, ""},
      {"\t\r\n", "", EventTablePathEnd::LineEnd, "\r\n"},
  };
  for (const Case& c : cases) {
    // A path can be read only behind a keyword, so each case gets one in front. The joined string
    // is a local, as the reader points into it.
    const std::string text = "Korvel" + c.text;
    EventTableReader r = StartEventTableReader(text.data(), text.data() + text.size(), 5, kAny);
    EventTableDataFile file;
    ASSERT_TRUE(ReadEventTableDataFileKeyword(&r, &file)) << c.text;
    ReadEventTableDataFilePath(&r, &file);
    EXPECT_EQ(file.path, c.path) << c.text;
    EXPECT_EQ(file.pathEnd, c.ended) << c.text;
    EXPECT_EQ(std::string(r.cursor, r.end), c.rest) << c.text;
  }
}

TEST(EventTableFormat, KeywordsAreWholeTokens) {
  // The skip passes "Files", "Sweeps" and "x" and stops behind "File", which leaves " y". The
  // second skip finds no further keyword and ends at the end of the text, so a caller that loops
  // on it comes to a stop.
  const std::string text = "Sweepsx Files Sweeps x File y";
  EventTableReader r = StartEventTableReader(text.data(), text.data() + text.size(), 5, kAny);
  EXPECT_FALSE(BeginEventTableFileSweeps(&r));
  EXPECT_TRUE(SkipToNextEventTableDataFile(&r));
  EXPECT_EQ(std::string(r.cursor, r.end), " y");
  EXPECT_FALSE(SkipToNextEventTableDataFile(&r));
  EXPECT_EQ(r.cursor, r.end);
}

}  // namespace
