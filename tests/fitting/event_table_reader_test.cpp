// Reading event tables of every layout: what each table adds to the tables,
// or which message it gives and that it adds nothing.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/formats/data_file_types.h"
#include "fitting/event_table_file.h"
#include "fitting/event_table_reader.h"
#include "platform/sys/sys.h"
#include "tests/fitting/fit_document_fixture.h"
#include "tests/support/killed_save.h"

namespace {

// The sentence contains the name table.evt, under which the fixture's Read presents its text, so
// it fits tables given as strings. The test on real files builds the same sentence with each
// file's own name.
const std::string kLayoutText =
    "Pirnel cannot read file table.evt. Pirnel expects a tab-delimited text file with a specific layout. See the "
    "manual for more information.";

// Records are counted from 1 within their kind. Number 0 stands for a section that is not there at
// all, as in the table without Sweeps, and a text ending after one good sweep line gives number 2.
// Faults in segment lines are reported under Event.
std::string Corrupted(int number, const char* kind) {
  return "The data file is corrupted. Error occurred at number " + std::to_string(number) + " of " + kind +
         " record.";
}

// One data file of version 5 with two sweeps, its segments and three events.
const std::string kVersion5 = Lines({
    "5",
    "File",
    "Korvel\t/data/run 1.kor\t2\t",
    "Sweeps",
    "1\t0.500000\t0.100000\t0.400000\t1.0000000E+00\t2.0000000E+00",
    "2\t0.600000\t0.000000\t0.600000\t3.0000000E+00\t4.0000000E+00",
    "Segments",
    "1\t1\t0.100000\t0.400000\t",
    "2\t2\t0.000000\t0.200000\t0.300000\t0.600000\t",
    "Events",
    "1\t0.20000000\t0.0000000E+00\t2.0000000E-12\t1\t5.0000000E-01",
    "1\t0.30000000\t2.0000000E-12\t0.0000000E+00\t0\t0.0000000E+00",
    "2\t0.10000000\t0.0000000E+00\t2.0000000E-12\t1\t0.0000000E+00",
});

// The three counts are what the tables hold after reading into an empty document, hence zeros in
// each refused row.
struct ReadCase {
  const char* claim;
  std::string text;
  bool read;
  std::int32_t files, sweeps, events;
  int messageId;        // 0: no message
  std::string message;  // the whole text, when not empty
};

// Event lines differ by layout. Unversioned: sweep, time, amplitude before, integer, amplitude
// after, integer, level. Version 1 adds a tag value at the end, and version 2 drops the two
// integers. Sweep lines of versions 1 and 2 carry a start time before the duration, which version
// 5 lacks. In the multi-file row the counts 1 and 2 deal three sweep lines to two files; the sweep
// lines number from 1 in each file, but events count across files, so event sweep 3 is the second
// sweep of the second file.
std::vector<ReadCase> ReadCases() {
  // The message tells how far the reader got. 310 means that the text fits no layout, 323 that the
  // sweep numbers or counts contradict each other, and 320 that a record in a recognised layout is
  // bad or missing. The overlong number has the plain value 0.5, so it is refused for its length
  // and not for its value.
  return {
      {"a version 5 table reads whole", kVersion5, true, 1, 2, 3, 0, ""},
      {"version 2 followed by File is no layout",
       Lines({"2", "File", "Undefined", "Sweeps", "Segments", "Events"}), false, 0, 0, 0, 310, kLayoutText},
      {"a version below 1 is no layout", Lines({"0", "Sweeps", "1 0 1 0 1 0 0", "Events", "1 0.5 0 1e-12 1 0"}), false,
       0, 0, 0, 310, kLayoutText},
      {"unversioned sweeps 1, 1, 3 give three sweeps, the second empty",
       Lines({"1 0.01 0 5 2e-12 5 1", "1 0.02 2e-12 6 0 6 0", "3 0.03 0 7 2e-12 7 1"}), true, 1, 3, 3, 0, ""},
      {"unversioned sweeps 1, 2, 1 are ambiguous and add nothing",
       Lines({"1 0.01 0 5 2e-12 5 1", "2 0.02 2e-12 6 0 6 0", "1 0.03 0 7 2e-12 7 1"}), false, 0, 0, 0, 323,
       "The data file is not consistant internally. The number of sweep records is ambiguous."},
      {"a version 2 single-file table", Lines({"2", "Sweeps", "1 0 1 0 1 0 0", "2 1 1 0 1 0 0", "Events",
                                                "1 0.5 0 1e-12 1 0", "2 0.25 1e-12 0 0 0"}),
       true, 1, 2, 2, 0, ""},
      {"a version 1 table carries two integers more per event",
       Lines({"1", "Sweeps", "1 0 1 0 1 0 0", "Events", "1 0.5 0 7 1e-12 8 1 0"}), true, 1, 1, 1, 0, ""},
      {"a version 2 multi-file table deals its sweeps to its files",
       Lines({"2", "Files", "1", "2", "Sweeps", "1 0 1 0 1 0 0", "1 0 1 0 1 0 0", "2 1 1 0 1 0 0", "Events",
              "3 0.5 0 1e-12 1 0"}),
       true, 2, 3, 1, 0, ""},
      {"event sweep numbers beyond the sweep lines are missing sweeps",
       Lines({"2", "Sweeps", "1 0 1 0 1 0 0", "Events", "2 0.5 0 1e-12 1 0"}), false, 0, 0, 0, 320,
       "The data file is corrupted. Some of the sweep records are missing. Error occurred at number 1 of Event "
       "record."},
      // Mends of the reader.
      {"an event naming sweep 0 is a corrupted field",
       Lines({"5", "File", "Undefined", "Sweeps", "1\t1\t0\t1\t0\t0", "Segments", "Events",
              "0\t0.5\t0\t1e-12\t1\t0"}),
       false, 0, 0, 0, 320, Corrupted(1, "Event")},
      {"a data file without its Sweeps section is undone",
       Lines({"5", "File", "Undefined", "Segments", "Events", "1\t0.5\t0\t1e-12\t1\t0"}), false, 0, 0, 0, 320,
       Corrupted(0, "Sweep")},
      {"the end of the text inside the sweeps undoes the data file",
       Lines({"5", "File", "Undefined", "Sweeps", "1\t1\t0\t1\t0\t0"}), false, 0, 0, 0, 320, Corrupted(2, "Sweep")},
      {"an event of a sweep beyond the data file's undoes it",
       Lines({"5", "File", "Undefined", "Sweeps", "1\t1\t0\t1\t0\t0", "Segments", "Events",
              "1\t0.5\t0\t1e-12\t1\t0", "2\t0.5\t0\t1e-12\t1\t0"}),
       false, 0, 0, 0, 320, Corrupted(2, "Event")},
      {"an overlong number is a corrupted field",
       Lines({"5", "File", "Undefined", "Sweeps", "1\t1\t0\t1\t0\t0", "Segments", "Events",
              "1\t0.50000000000000000000000000000000000000000\t0\t1e-12\t1\t0"}),
       false, 0, 0, 0, 320, Corrupted(1, "Event")},
      {"the Files counts are checked for a single file too",
       Lines({"2", "Files", "2", "Sweeps", "1 0 1 0 1 0 0", "Events", "1 0.5 0 1e-12 1 0"}), false, 0, 0, 0, 323,
       "The data file is not consistant internally. The number of sweep records is different from those indicated "
       "in the file record."},
      {"a text whose first record does not read is no layout", Lines({"Trace,Search,Level", "1,1,1"}), false, 0, 0,
       0, 310, kLayoutText},
      {"a table that ends after its version is no layout", Lines({"5", "File"}), false, 0, 0, 0, 310, kLayoutText},
      {"a version 2 table without events is no layout", Lines({"2", "Sweeps", "1 0 1 0 1 0 0", "Events"}), false, 0,
       0, 0, 310, kLayoutText},
      {"an empty text is no layout", "", false, 0, 0, 0, 310, kLayoutText},
      {"a data-file line whose values do not read is corrupted",
       Lines({"5", "File", "Korvel\t/data/a.kor\tx", "Sweeps", "Segments", "Events"}), false, 0, 0, 0, 320,
       Corrupted(1, "File")},
      {"a segment count beyond the text is corrupted",
       Lines({"5", "File", "Undefined", "Sweeps", "1\t1\t0\t1\t0\t0", "Segments", "1\t2000000000\t0\t1", "Events"}),
       false, 0, 0, 0, 320, Corrupted(1, "Event")},
  };
}

TEST(FitEventTableReaderTest, EachLayoutReadsOrNamesItsFault) {
  for (const ReadCase& c : ReadCases()) {
    SCOPED_TRACE(c.claim);
    FitDocumentFixture f;
    EXPECT_EQ(f.Read(c.text), c.read);
    EXPECT_EQ(f.document()->files.count, c.files);
    EXPECT_EQ(f.document()->sweeps.count, c.sweeps);
    EXPECT_EQ(f.document()->events.count, c.events);
    if (c.messageId == 0) {
      // The streamed text is evaluated only when the expectation fails, and then there is a
      // message, so front() is not called on an empty list.
      EXPECT_TRUE(f.messages().empty()) << f.messages().front().text;
    } else {
      // This must be an assertion, because the lines below index the first message.
      ASSERT_EQ(f.messages().size(), 1u);
      EXPECT_EQ(f.messages()[0].stringId, c.messageId);
      if (!c.message.empty()) {
        EXPECT_EQ(f.messages()[0].text, c.message);
      }
    }
  }
}

// The values are compared with the literal lines of kVersion5. A sweep line reads as number,
// duration, relevant start, relevant end, relevant value and tag value, and a segment line as
// sweep, number of segments and then a start and end for each.
TEST(FitEventTableReaderTest, Version5RecordsCarryEveryValue) {
  FitDocumentFixture f;
  ASSERT_TRUE(f.Read(kVersion5));
  const FitDocumentState& d = *f.document();
  const FitFileRecord& file = *d.files.pointers[0];
  EXPECT_STREQ(file.path, "/data/run 1.kor");  // the path ends at the tab, blanks included
  EXPECT_EQ(file.dataFileType, DataFileKorvel);
  EXPECT_EQ(file.typeFields.korvel.channel, 2);
  EXPECT_EQ(file.sweepCount, 2);
  // Pointers are indexed from 0 while file and sweep numbers count from 1, so index 1 is sweep 2.
  const FitSweepRecord& s2 = *d.sweeps.pointers[1];
  EXPECT_EQ(s2.file, 1);
  EXPECT_EQ(s2.sweepNumber, 2);
  EXPECT_DOUBLE_EQ(s2.duration, 0.6);
  EXPECT_DOUBLE_EQ(s2.relevantValue, 3.0);
  EXPECT_DOUBLE_EQ(s2.tagValue, 4.0);
  // The line says 2 segments and gives 0 to 0.2 and 0.3 to 0.6; the gap between them is kept.
  ASSERT_EQ(s2.segmentCount, 2);
  EXPECT_DOUBLE_EQ(s2.segments[1].start, 0.3);
  EXPECT_DOUBLE_EQ(s2.segments[1].end, 0.6);
  const FitEventRecord& e = *d.events.pointers[0];
  EXPECT_EQ(e.sweep, 1);
  EXPECT_DOUBLE_EQ(e.time, 0.2);
  EXPECT_DOUBLE_EQ(e.postAmplitude, 2e-12);
  EXPECT_EQ(e.level, 1);
  EXPECT_DOUBLE_EQ(e.tagValue, 0.5);
  EXPECT_EQ(d.events.pointers[2]->sweep, 2);
}

// Events refer to sweeps by their position in the whole document. The first table holds two
// sweeps, so the second one's events move from sweeps 1 and 2 to 3 and 4.
TEST(FitEventTableReaderTest, ASecondTableIsAppendedWithItsSweepNumbersOffset) {
  FitDocumentFixture f;
  ASSERT_TRUE(f.Read(kVersion5));
  ASSERT_TRUE(f.Read(kVersion5));
  const FitDocumentState& d = *f.document();
  EXPECT_EQ(d.files.count, 2);
  EXPECT_EQ(d.sweeps.count, 4);
  EXPECT_EQ(d.sweeps.pointers[2]->file, 2);
  // The sweep's own number is not offset: it stays 1 within file 2, although the sweep is third in
  // the document.
  EXPECT_EQ(d.sweeps.pointers[2]->sweepNumber, 1);
  ASSERT_EQ(d.events.count, 6);
  EXPECT_EQ(d.events.pointers[3]->sweep, 3);
  EXPECT_EQ(d.events.pointers[5]->sweep, 4);
}

TEST(FitEventTableReaderTest, AFailedAddLeavesTheEarlierDataAsTheyWere) {
  FitDocumentFixture f;
  ASSERT_TRUE(f.Read(kVersion5));
  // The sweep order 1, 2, 1 is the ambiguous case, refused with message 323 in the table of cases
  // above.
  EXPECT_FALSE(f.Read(Lines({"1 0.01 0 5 2e-12 5 1", "2 0.02 2e-12 6 0 6 0", "1 0.03 0 7 2e-12 7 1"})));
  EXPECT_EQ(f.document()->files.count, 1);
  EXPECT_EQ(f.document()->sweeps.count, 2);
  EXPECT_EQ(f.document()->events.count, 3);
  // The undo must take back the new records alone; the two segments of an earlier sweep show that
  // its contents survived and not just its count.
  EXPECT_EQ(f.document()->sweeps.pointers[1]->segmentCount, 2);
}

// An unversioned table has no sweep lines, so each sweep is built from its events and ends at the
// last one: sweep 1 has events at 0.01 and 0.02 and lasts 0.02 s. Sweep 2 is skipped in the text
// but still gets a record, which keeps event sweep 3 pointing at the third sweep.
TEST(FitEventTableReaderTest, UnversionedSweepsSpanTheirEventsAndFillSkippedNumbers) {
  FitDocumentFixture f;
  ASSERT_TRUE(f.Read(Lines({"1 0.01 0 5 2e-12 5 1", "1 0.02 2e-12 6 0 6 0", "3 0.03 0 7 2e-12 7 1"})));
  const FitDocumentState& d = *f.document();
  EXPECT_EQ(d.files.pointers[0]->dataFileType, DataFileUndefined);
  EXPECT_EQ(d.files.pointers[0]->sweepCount, 3);
  const FitSweepRecord& first = *d.sweeps.pointers[0];
  EXPECT_DOUBLE_EQ(first.duration, 0.02);
  EXPECT_DOUBLE_EQ(first.relevantEnd, 0.02);
  ASSERT_EQ(first.segmentCount, 1);
  EXPECT_DOUBLE_EQ(first.segments[0].end, 0.02);
  const FitSweepRecord& empty = *d.sweeps.pointers[1];
  EXPECT_EQ(empty.sweepNumber, 2);
  EXPECT_EQ(empty.duration, 0.0);
  // Even the empty sweep has one segment, of zero length, so a skipped sweep does not show up as a
  // sweep without segments.
  ASSERT_EQ(empty.segmentCount, 1);
  EXPECT_EQ(empty.segments[0].end, 0.0);
  EXPECT_EQ(d.events.pointers[2]->sweep, 3);
  // The unversioned line has no tag column, and the tag value reads as 0.
  EXPECT_EQ(d.events.pointers[2]->tagValue, 0.0);
}

TEST(FitEventTableReaderTest, VersionOneAndTwoSegmentsSpanTheSweepFromItsStart) {
  FitDocumentFixture f;
  // The sweep starts at 5.0 and lasts 2.0, with a relevant range of 0.5 to 1.5. Its segment must
  // be 0 to 2.0: neither 5.0 to 7.0, which would include the start time, nor the relevant range.
  ASSERT_TRUE(f.Read(Lines({"2", "Sweeps", "1 5.0 2.0 0.5 1.5 7 8", "Events", "1 0.5 0 1e-12 1 0"})));
  const FitSweepRecord& s = *f.document()->sweeps.pointers[0];
  EXPECT_DOUBLE_EQ(s.startTime, 5.0);
  ASSERT_EQ(s.segmentCount, 1);
  EXPECT_EQ(s.segments[0].start, 0.0);
  EXPECT_DOUBLE_EQ(s.segments[0].end, 2.0);
}

TEST(FitEventTableReaderTest, PClampLinesSkipTwoValuesBeforeVersion4AndCarryTheScalingFromVersion5) {
  struct Case {
    const char* version;
    const char* line;
    double scaling;
  };
  // The version 3 line has two 9s after the path that must be dropped; if they were read as
  // settings, each later value would land two fields off. Versions 3 and 4 have no scaling column
  // and get 1.0. The last five integers are the same in all three lines, so one set of
  // expectations serves them.
  for (const Case& c : {Case{"3", "pClamp6\tC:\\data\\a b.abf\t9\t9\t2\t2\t3\t4\t1", 1.0},
                        Case{"4", "pClamp6\tC:\\data\\a b.abf\t2\t2\t3\t4\t1", 1.0},
                        Case{"5", "pClamp6\tC:\\data\\a b.abf\t2\t2\t3\t4\t1\t2.5E-12", 2.5e-12}}) {
    SCOPED_TRACE(c.version);
    FitDocumentFixture f;
    ASSERT_TRUE(f.Read(Lines({c.version, "File", c.line, "Sweeps", "1\t1\t0\t1\t0\t0", "Segments", "Events",
                              "1\t0.5\t0\t1e-12\t1\t0"})));
    const FitFileRecord& file = *f.document()->files.pointers[0];
    // Fields are split at tabs, so the blank and the backslashes in the path stay as they are.
    EXPECT_STREQ(file.path, "C:\\data\\a b.abf");
    EXPECT_EQ(file.dataFileType, DataFilePClamp);
    EXPECT_EQ(file.typeFields.pclamp.detectionEpoch, 2);
    // The modes come out one below the number in the line, the epochs unchanged: detection 2
    // becomes mode 1, and the pair 3, 4 becomes sweep value mode 2 and epoch 4.
    EXPECT_EQ(file.typeFields.pclamp.detectionMode, 1);
    EXPECT_EQ(file.typeFields.pclamp.sweepValueMode, 2);
    EXPECT_EQ(file.typeFields.pclamp.sweepValueEpoch, 4);
    EXPECT_EQ(file.typeFields.pclamp.channel, 1);
    EXPECT_DOUBLE_EQ(file.typeFields.pclamp.scaling, c.scaling);
  }
}

TEST(FitEventTableReaderTest, AnUnsupportedDataFileIsSkippedOnYesAndStopsTheReadOnNo) {
  // The unsupported data file comes first and a readable one follows, so the count afterwards
  // tells skipping from stopping: 1 after Yes, 0 after No.
  const std::string text = Lines({"5", "File", "Camera\t/data/x.cam\t1", "Sweeps", "1\t1\t0\t1\t0\t0", "Segments",
                                  "Events", "1\t0.5\t0\t1e-12\t1\t0", "File", "Undefined", "Sweeps",
                                  "1\t1\t0\t1\t0\t0", "Segments", "Events", "1\t0.5\t0\t1e-12\t1\t0"});
  struct Case {
    int answer;
    bool read;
    std::int32_t files;
  };
  for (const Case& c : {Case{MessageBoxAnswerYes, true, 1}, Case{MessageBoxAnswerNo, false, 0}}) {
    FitDocumentFixture f;
    // The answer has to be set before the read, since the question comes up in the middle of it.
    f.AnswerQuestionsWith(c.answer);
    EXPECT_EQ(f.Read(text), c.read);
    EXPECT_EQ(f.document()->files.count, c.files);
    // At least one message is required and the first must be the question; messages after it are
    // not checked here.
    ASSERT_GE(f.messages().size(), 1u);
    EXPECT_EQ(f.messages()[0].stringId, 333);
    EXPECT_EQ(f.messages()[0].text,
              "The file /data/x.cam in the event table file is not supported. Pirnel will skip the file and continue "
              "to read the rest of the even file. Do you want to continue?");
  }
}

TEST(FitEventTableReaderTest, FullTablesNameTheTableTwiceAndUndoTheRead) {
  struct Case {
    FitDocumentFixture::Capacities capacities;
    const char* message;
  };
  // Capacities are given as events, then sweeps. Three events do not fit into 2 entries, and two
  // sweeps do not fit into 1; in each case the other table has ample room, so the message must
  // name the one that is full.
  for (const Case& c : {Case{{2, 1000}, "Event table is full. File reading will be aborted. Select \"Settings\" in "
                                        "\"File\" menu. Change Event table entries."},
                        Case{{8000, 1}, "Sweep table is full. File reading will be aborted. Select \"Settings\" in "
                                        "\"File\" menu. Change Sweep table entries."}}) {
    FitDocumentFixture f(c.capacities);
    EXPECT_FALSE(f.Read(kVersion5));
    // Two of the three events would have fitted, so a count of 0 shows that the records already
    // stored were taken back.
    EXPECT_EQ(f.document()->events.count, 0);
    EXPECT_EQ(f.document()->sweeps.count, 0);
    ASSERT_EQ(f.messages().size(), 1u);
    EXPECT_EQ(f.messages()[0].text, c.message);
  }
}

TEST(FitEventTableReaderTest, TheHundredAndFirstDataFileIsRefusedWhileTheEarlierStay) {
  std::string text = "5\r\nFile\r\n";
  // Each piece ends with the File keyword that opens the next data file, and the opening text
  // supplies the first one. The 101st data file is the first beyond the limit.
  for (int i = 0; i < 101; ++i) text += Lines({"Undefined", "Sweeps", "1\t1\t0\t1\t0\t0", "Segments", "Events", "File"});
  FitDocumentFixture f;
  // The result is not checked. Unlike a full table, this limit does not undo the read: the hundred
  // data files before it stay.
  f.Read(text);
  EXPECT_EQ(f.document()->files.count, 100);
  ASSERT_EQ(f.messages().size(), 1u);
  EXPECT_EQ(f.messages()[0].text, "Pirnel cannot read more than 100 data files.");
}

// ---------------------------------------------------------------- Import Events

TEST(FitEventTableReaderTest, ImportReplacesTheEventsOnlyWhenEveryLineMatches) {
  // An import list is bare event lines, without version or section keywords, and is matched
  // against the sweeps already in the document. A refused list must leave the 3 events of
  // kVersion5.
  struct Case {
    const char* claim;
    std::string list;
    bool imported;
    std::int32_t events;  // afterwards
    int messageId;
  };
  // Sweep 1 lasts 0.5 s and sweep 2 lasts 0.6 s. The times 0.5 and 0.55 therefore fit sweep 2,
  // while 0.7 lies beyond sweep 1. In the last row the first line is good and the second is not,
  // so events must not be replaced line by line.
  const std::vector<Case> cases = {
      {"a matching list replaces the events", Lines({"2\t0.5\t0\t1e-12\t1\t7", "2\t0.55\t1e-12\t0\t0\t7"}), true, 2, 0},
      {"a list naming sweep 0 keeps the events", Lines({"0\t0.1\t0\t1e-12\t1\t0"}), false, 3, 332},
      {"a list naming the lowest sweep number keeps the events", Lines({"-2147483648\t0.1\t0\t1e-12\t1\t0"}),
       false, 3, 332},
      {"a time beyond its sweep keeps the events", Lines({"1\t0.7\t0\t1e-12\t1\t0"}), false, 3, 332},
      {"a bad field keeps the events", Lines({"1\t0.2\t0\t1e-12\t1\t0", "1\tx\t0\t1e-12\t1\t0"}), false, 3, 320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.claim);
    FitDocumentFixture f;
    ASSERT_TRUE(f.Read(kVersion5));
    EXPECT_EQ(ImportFitEventRecords(f.frame(), c.list.data(), static_cast<std::int64_t>(c.list.size()), "x"),
              c.imported);
    EXPECT_EQ(f.document()->events.count, c.events);
    if (c.messageId != 0) {
      ASSERT_EQ(f.messages().size(), 1u);
      EXPECT_EQ(f.messages()[0].stringId, c.messageId);
    }
  }
}

// ---------------------------------------------------------------- damaged tables

// Every cut of a valid table either fails and leaves the tables empty, or
// reads a prefix of the whole table's records.
TEST(FitEventTableReaderTest, EveryCutOfATableFailsCleanlyOrReadsAPrefix) {
  // The uncut table is read once as the reference for the event times below.
  FitDocumentFixture whole;
  ASSERT_TRUE(whole.Read(kVersion5));
  // Cuts run from the empty text to the table short of its last byte, so they fall inside numbers,
  // keywords and line ends alike.
  for (std::size_t cut = 0; cut < kVersion5.size(); ++cut) {
    SCOPED_TRACE(cut);
    FitDocumentFixture f;
    const bool read = f.Read(kVersion5.substr(0, cut));
    const FitDocumentState& d = *f.document();
    if (!read) {
      EXPECT_EQ(d.files.count + d.sweeps.count + d.events.count, 0);
      EXPECT_LE(f.messages().size(), 1u);
      continue;
    }
    // This bounds the index into the reference's events in the loop below.
    ASSERT_LE(d.events.count, whole.document()->events.count);
    // The last event read is left out of the comparison, because the cut can fall inside its line.
    for (std::int32_t i = 0; i + 1 < d.events.count; ++i) {
      EXPECT_EQ(d.events.pointers[i]->time, whole.document()->events.pointers[i]->time);
    }
  }
}

// A table beyond the length either program reads whole (a text whose length
// fits 32 bits) is refused for its size by File > Open and Import Events
// alike, as the analysis program refuses it: no memory other programs give
// up would change that, so none is asked for. The tables keep what they held.
class FitTableFileTest : public FitScratchFolderTest {};

TEST_F(FitTableFileTest, ATableBeyondTheReadersLimitIsTooLargeToRead) {
  using Reader = int (*)(WindowRecord*, const char*);
  struct Case {
    const char* claim;
    Reader read;
  };
  // Both readers share one signature and return 0 on success and -1 on refusal, so the same checks
  // serve both.
  const Case readers[] = {{"File > Open", ReadFitEventTableFile}, {"Import Events", ImportFitEventTableFile}};
  const std::string path = Path("big.evt");
  // The sizes are 2 GiB, one byte more than a signed 32-bit length can hold, then 2.5 GiB and 8
  // GiB. Cut to 32 signed bits, the first two would turn negative and the third would become 0,
  // which would look like an empty file, so the size has to be compared in 64 bits.
  for (std::int64_t size : {std::int64_t{INT32_MAX} + 1, std::int64_t{5} << 29, std::int64_t{8} << 30}) {
    // A file of that size that takes no room on the disk.
    std::ofstream(path, std::ios::binary) << kVersion5;
    // The file still begins with a valid table, so its size is what sets it apart from one that
    // reads.
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
    for (const Case& c : readers) {
      SCOPED_TRACE(std::string(c.claim) + ", " + std::to_string(size) + " bytes");
      FitDocumentFixture f;
      // The document is filled first so that the counts at the end, 1, 2 and 3, can show that the
      // refusal kept them.
      ASSERT_TRUE(f.Read(kVersion5));
      f.ClearMessages();
      // The failure is armed after the setup read and set back to 0 right after the call, so it
      // bears on this call alone. The message must still be the one about size, not one about
      // memory.
      plat::ArmAllocationFailure(1);
      EXPECT_EQ(c.read(f.frame(), path.c_str()), -1);
      plat::ArmAllocationFailure(0);
      ASSERT_EQ(f.messages().size(), 1u);
      EXPECT_EQ(f.messages()[0].text, "Could not read file big.evt.\nThe file is too large to read.");
      EXPECT_EQ(f.document()->files.count, 1);
      EXPECT_EQ(f.document()->sweeps.count, 2);
      EXPECT_EQ(f.document()->events.count, 3);
    }
  }
}

// A table that a save writing it in place was killed in is refused before
// anything of it is read, whether it is opened or its events imported,
// where it is torn: here the same table with other amplitudes, its lines at
// the places of the old ones, so that what the killed save left still reads
// as a table. The message says a save of it did not complete and names the
// copy that holds its content from before that save. Killed where the
// table is whole, it reads.
TEST_F(FitTableFileTest, ATableTornByAnInterruptedSaveIsRefusedWithItsCopy) {
  using Reader = int (*)(WindowRecord*, const char*);
  struct Case {
    const char* claim;
    Reader read;
    plat::ReplacementStage stage;
    bool torn;
  };
  // For the stages CopyNamed and TargetWritten the table is whole, so the leftovers of the killed
  // save must not stop the read.
  const Case cases[] = {
      {"File > Open, killed while the table is written", ReadFitEventTableFile,
       plat::ReplacementStage::TargetPartlyWritten, true},
      {"Import Events, killed while the table is written", ImportFitEventTableFile,
       plat::ReplacementStage::TargetPartlyWritten, true},
      {"File > Open, killed once the copy has its name", ReadFitEventTableFile, plat::ReplacementStage::CopyNamed,
       false},
      {"File > Open, killed before the copy goes", ReadFitEventTableFile, plat::ReplacementStage::TargetWritten,
       false},
  };
  // The table of version 5 with its first sweep's events many times over.
  std::string saved = kVersion5.substr(0, kVersion5.find("Events\r\n") + 8);
  // Each line takes 58 bytes, so the events fill 87000 bytes. The number 1500 is expected again at
  // the end of the test and must change with it. Sweep 1 lasts 0.5 s, so the time 0.2 lies inside
  // it.
  for (int i = 0; i < 1500; ++i) saved += "1\t0.20000000\t0.0000000E+00\t2.0000000E-12\t1\t5.0000000E-01\r\n";
  std::string changed = saved;
  // Only one digit is overwritten, so the length and the place of each line stay the same. A
  // mixture of the two texts therefore still has well-formed lines, and the reader cannot find the
  // damage by parsing.
  for (std::size_t at = 0; (at = changed.find("2.0000000E-12", at)) != std::string::npos; ++at) changed[at] = '3';
  for (const Case& c : cases) {
    SCOPED_TRACE(c.claim);
    // The loop variable refers to an element of the array, so the pointer difference is the case's
    // index. A folder for each case keeps the copy left by one killed save away from the next.
    const std::filesystem::path folder = dir_ / std::to_string(&c - cases);
    std::filesystem::create_directories(folder);
    const std::string table = (folder / "table.evt").string();
    std::ofstream(table, std::ios::binary) << saved;
    // The returned path is needed below, where the message has to name this very copy.
    const std::string copy = LeaveKilledSave(table, changed, c.stage);
    ASSERT_FALSE(copy.empty());
    FitDocumentFixture f;
    // An import needs sweeps to match its events against, and the three events read here are what
    // a refusal must keep. A table opened by the other reader starts from an empty document
    // instead.
    if (c.read == ImportFitEventTableFile) {
      ASSERT_TRUE(f.Read(kVersion5));
      f.ClearMessages();
    }
    EXPECT_EQ(c.read(f.frame(), table.c_str()), c.torn ? -1 : 0);
    if (c.torn) {
      ASSERT_EQ(f.messages().size(), 1u);
      EXPECT_EQ(f.messages()[0].text,
                "Could not read file table.evt.\nThe file carries the mark of a save that was writing it in place "
                "and did not complete, and it holds neither its content from before that save nor what that save "
                "was writing.\nIts content from before that save is in " +
                    copy + ".");
      EXPECT_EQ(f.document()->events.count, c.read == ImportFitEventTableFile ? 3 : 0);
    } else {
      EXPECT_TRUE(f.messages().empty());
      // The old and the new table both hold 1500 events, so this count fits whichever of them the
      // kill left in place.
      EXPECT_EQ(f.document()->events.count, 1500);
    }
  }
}

}  // namespace

namespace {

// Dwell lists, spreadsheets and binary files of other programs fit no layout:
// each is refused by name and the tables keep what they held.
TEST(RealDataFitEventTablesTest, TablesOfOtherProgramsGetTheLayoutMessageAndChangeNothing) {
  const std::filesystem::path folder = std::filesystem::path(HOLMIRA_DATA_DIR) / "event_tables";
  // Absent data fail the test instead of skipping it, so a wrong data folder does not pass
  // unnoticed.
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << "missing real data: " << folder;
  for (const char* name : {"AChsim.scn", "CH82.scn", "Cevents.csv", "intervals.txt", "single_channel_MK.csv"}) {
    SCOPED_TRACE(name);
    FitDocumentFixture f;
    ASSERT_TRUE(f.Read(kVersion5));
    // Levels are derived from the events, so their number is taken from the document here and
    // compared after the refused read.
    const std::int32_t levels = f.document()->levels.count;
    EXPECT_EQ(ReadFitEventTableFile(f.frame(), (folder / name).c_str()), -1);
    EXPECT_EQ(f.document()->files.count, 1);
    EXPECT_EQ(f.document()->sweeps.count, 2);
    EXPECT_EQ(f.document()->events.count, 3);
    EXPECT_EQ(f.document()->levels.count, levels);
    ASSERT_EQ(f.messages().size(), 1u);
    EXPECT_EQ(f.messages()[0].text, "Pirnel cannot read file " + std::string(name) +
                                        ". Pirnel expects a tab-delimited text file with a specific layout. See "
                                        "the manual for more information.");
  }
}

}  // namespace
