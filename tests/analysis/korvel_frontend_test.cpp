// The Korvel front end: series, sweeps and segments into the sweep table,
// continuations, start times per series, reading a series after the table
// was built for another, channels and the "Holmira Korvel" dialog.
#include "analysis/frontend_korvel.h"
#include "tests/analysis/frontend_fixture.h"
#include "tests/readers/korvel/korvel_fixture.h"

namespace {

using korvel_test::CodesBlock;
using korvel_test::Segment;
using korvel_test::Series;
using korvel_test::Sweep;
using korvel_test::V5File;

// Starts are whole ticks of 100 ns, ten million to the second, so the tests build times by adding
// ticks to this one base.
constexpr std::int64_t kFileStart = 131000000000000000;
constexpr std::int64_t kTicks = 10000000;  // per second

// Makes a ramp in which the value tells where a sample came from. Codes(30, 100) runs from 100 to
// 129, so a wrong segment, channel or offset shows up in the number read back.
std::vector<std::int32_t> Codes(int n, int base) {
  std::vector<std::int32_t> codes;
  for (int i = 0; i < n; ++i) codes.push_back(base + i);
  return codes;
}

// A segment at a sample position, with one block of codes per channel.
Segment MakeSegment(std::int64_t start, const std::vector<std::vector<std::int32_t>>& channels) {
  Segment s;
  s.start = start;
  for (const auto& codes : channels) s.blocks.push_back({CodesBlock(codes)});
  return s;
}

class KorvelFrontEndTest : public FrontEndTest {
 protected:
  // Goes through the real path: the model is written as a version 5 file on disk and opened by
  // type, and the result of Open is returned for the test to judge, 0 on success and -1 on
  // refusal.
  int OpenKorvel(const V5File& f, const std::string& name = "cell.dat") {
    return Open(WriteFile(name, korvel_test::WriteV5(f).bytes), DataFileKorvel);
  }
  // Two series of different shape: A begins 2.5 s into the file and has one sweep of three
  // segments with gaps between them, B begins at 10 s and has one sweep of a single segment.
  // Several tests count on the six records this gives and on the code bases 0, 100, 200 and 1000.
  static V5File TwoSeries() {
    V5File f;
    f.fileStart = kFileStart;
    Sweep a;
    // Multiplying before dividing keeps the half second in integer ticks: 25 * 10000000 / 10 is
    // 25000000 ticks, or 2.5 s.
    a.start = kFileStart + 25 * kTicks / 10 + kTicks;  // 1 s after its series
    // Segment positions are in samples from the sweep's start. At 1e-4 s per sample, position 100
    // lies 0.01 s and position 250 lies 0.025 s after it, which gives the 1.01 and 1.025 expected
    // of the records.
    a.segments = {MakeSegment(0, {Codes(40, 0)}), MakeSegment(100, {Codes(30, 100)}),
                  MakeSegment(250, {Codes(20, 200)})};
    Sweep b;
    b.start = kFileStart + 10 * kTicks + kTicks / 2;  // 0.5 s after its series
    b.segments = {MakeSegment(0, {Codes(60, 1000)})};
    f.series = {Series{u"A", u"", kFileStart + 25 * kTicks / 10, {a}}, Series{u"B", u"", kFileStart + 10 * kTicks, {b}}};
    return f;
  }
};

// Checks the whole table row by row, then reads across series. With no message expected at the
// end, a warning that did not stop the open would fail the test too.
TEST_F(KorvelFrontEndTest, SeriesSweepsAndSegmentsBecomeRecords) {
  ASSERT_EQ(OpenKorvel(TwoSeries()), 0);
  struct Row {
    std::uint8_t kind;
    const char* name;
    double start;
    std::int32_t count;
    bool continuation;
  };
  // A header record stands before the sweeps of its series. Header times count from the file's
  // start, while sweep times begin again from the series, so B's sweep is at 0.5 and not at 10.5.
  const Row rows[] = {
      {SweepKindFileHeader, "", 2.5, 0, false},
      {SweepKindSweep, "Sweep: 1; Segment: 1", 1.0, 40, false},
      {SweepKindSweep, "Sweep: 1; Segment: 2 Continuation", 1.01, 30, true},
      {SweepKindSweep, "Sweep: 1; Segment: 3 Continuation", 1.025, 20, true},
      {SweepKindFileHeader, "", 10.0, 0, false},
      {SweepKindSweep, "Sweep: 1; Segment: 1", 0.5, 60, false},
  };
  // Must stop the test on failure, since the loop below indexes the records up to 5.
  ASSERT_EQ(Table().count, 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const SweepRecord& r = Table().records[i];
    EXPECT_EQ(r.kind, rows[i].kind);
    EXPECT_STREQ(r.name, rows[i].name);
    EXPECT_NEAR(r.startTime, rows[i].start, 1e-9) << "sweep records count from their own series' start";
    if (r.kind == SweepKindSweep) {
      EXPECT_EQ(r.sampleCount, rows[i].count);
      EXPECT_EQ(r.continuation, rows[i].continuation ? 1 : 0);
      EXPECT_DOUBLE_EQ(r.samplingInterval, 1e-4);
      ASSERT_EQ(r.boundaryCount, 2);
      // The second boundary is the record's length in seconds, not its end within the series: 40
      // samples give 0.004.
      EXPECT_NEAR(r.boundaries[1], rows[i].count * 1e-4, 1e-12);
    } else {
      // Numerically half the 10 kHz sampling rate that an interval of 1e-4 s stands for.
      EXPECT_DOUBLE_EQ(r.bandwidth, 5000.0);
    }
  }
  // The read index leads from a record back to its place in the file, counted from zero. Record 3
  // is the third segment of the first series, so its second entry is 2 and its third is 0; record
  // 5 belongs to the second series and has 1 there.
  EXPECT_EQ(Table().records[3].readIndex[0], 0);
  EXPECT_EQ(Table().records[3].readIndex[1], 2);
  EXPECT_EQ(Table().records[3].readIndex[2], 0);
  EXPECT_EQ(Table().records[5].readIndex[2], 1);
  // The 60 samples are in series B; the longest segment of A has 40.
  EXPECT_EQ(File().longestSweep, 60) << "the longest sweep covers every series";
  // The table was built last for the second series; the first still reads.
  std::vector<double> values = ReadRecord(0, 2);
  ASSERT_EQ(values.size(), 30u);
  EXPECT_EQ(values[0], 100.0);
  EXPECT_EQ(values[29], 129.0);
  // Reading B after A makes the reader change series in the other direction as well.
  EXPECT_EQ(ReadRecord(0, 5)[0], 1000.0);
  EXPECT_TRUE(messages.shown.empty());
}

// The front end needs no markers: a sweep whose marker records are damaged
// still gives its records and samples.
TEST_F(KorvelFrontEndTest, AFileWithDamagedSweepMarkersOpensItsSamples) {
  V5File f = TwoSeries();
  korvel_test::Marker broken;
  broken.code = 1;
  broken.length = 0;  // a record that cannot be stepped over
  // The damaged block hangs on the first sweep of series A, the same sweep whose first segment is
  // read below as record 1.
  f.series[0].sweeps[0].markerBlocks = {{broken}};
  ASSERT_EQ(OpenKorvel(f), 0);
  EXPECT_TRUE(messages.shown.empty());
  ASSERT_EQ(Table().count, 6);
  const std::vector<double> values = ReadRecord(0, 1);
  ASSERT_EQ(values.size(), 40u);
  EXPECT_EQ(values[39], 39.0);
}

// A segment longer than the limit is divided evenly, not filled up to the limit: 60 samples at no
// more than 25 need three pieces, and these come out as 20, 20 and 20 rather than 25, 25 and 10.
TEST_F(KorvelFrontEndTest, LongSegmentsAreCutIntoContinuations) {
  // Has to be set before the open, because the table is cut while the file is being opened.
  document->dataSettings.sweepPoints = 25;
  V5File f;
  f.fileStart = kFileStart;
  Sweep s;
  s.start = kFileStart;
  s.segments = {MakeSegment(0, {Codes(60, 0)})};
  f.series = {Series{u"A", u"", kFileStart, {s}}};
  ASSERT_EQ(OpenKorvel(f), 0);
  ASSERT_EQ(Table().count, 4);
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    const SweepRecord& r = Table().records[1 + p];
    EXPECT_EQ(r.sampleCount, 20);
    EXPECT_STREQ(r.name, p == 0 ? "Sweep: 1; Segment: 1" : "Sweep: 1; Segment: 1 Continuation");
    // Pieces keep their offset within the segment, 0, 20 and 40, and their start times move on by
    // the same samples, 0, 0.002 and 0.004 s.
    EXPECT_EQ(r.channelFirstSample[0], 20 * p);
    EXPECT_NEAR(r.startTime, 20 * p * 1e-4, 1e-12);
  }
  // Joined end to end, the pieces must give back the ramp 0 to 59, so a sample lost or doubled at
  // a cut would shift what follows.
  std::vector<double> all = ReadAll(0);
  ASSERT_EQ(all.size(), 60u);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(all[i], i);
}

TEST_F(KorvelFrontEndTest, TheChannelDialogOffersTheFilesChannels) {
  V5File f;
  f.fileStart = kFileStart;
  f.channels = {korvel_test::Channel{u"Current", u"", u"A", 0}, korvel_test::Channel{u"Voltage", u"", u"V", 0}};
  Sweep s;
  s.start = kFileStart;
  s.segments = {MakeSegment(0, {Codes(10, 0), Codes(10, 500)})};
  f.series = {Series{u"A", u"", kFileStart, {s}}};
  // Channels count from zero and this file has two, so 5 cannot be selected and the dialog has to
  // fall back.
  document->fileTable.korvelChannel = 5;
  h.OnModal(kKorvelChannelDialogId, [](plat::testing::DialogDriver& d) {
    EXPECT_EQ(plat::ListCount(d.Dialog(), 5), 2);
    EXPECT_EQ(plat::ListItemText(d.Dialog(), 5, 1), "Voltage");
    EXPECT_EQ(d.Selection(5), 0) << "a remembered channel beyond the file's selects the first";
    d.Choose(5, 1);
    d.Click(1);
  });
  ASSERT_EQ(OpenNoDialog(WriteFile("two.dat", korvel_test::WriteV5(f).bytes), DataFileKorvel), 0);
  // An accepted choice is kept twice: in the file's record, which reads use, and in the file table
  // as the default for the next dialog.
  EXPECT_EQ(File().korvel.channel, 1);
  EXPECT_EQ(document->fileTable.korvelChannel, 1);
  EXPECT_EQ(ReadRecord(0, 1, 1)[3], 503.0);

  // Leaving the dialog by button 2 makes the open return -1. The count stays at 1 because the file
  // opened before remains in the table.
  h.OnModal(kKorvelChannelDialogId, [](plat::testing::DialogDriver& d) { d.Click(2); });
  EXPECT_EQ(OpenNoDialog(WriteFile("two.dat", korvel_test::WriteV5(f).bytes), DataFileKorvel), -1);
  EXPECT_EQ(document->fileTable.count, 1);
}

// A channel the sweep records cannot hold (the 17th) is refused with message
// 420; the default stays as it was, so the settings written at exit still
// read back and the dialog does not offer the channel again.
TEST_F(KorvelFrontEndTest, AChannelThatCannotOpenIsNoNewDefault) {
  V5File f;
  f.fileStart = kFileStart;
  // Emptied first so that the list holds exactly the seventeen channels added below, whatever a
  // new V5File starts with.
  f.channels.clear();
  std::vector<std::vector<std::int32_t>> codes;
  for (int c = 0; c < 17; ++c) {
    f.channels.push_back(korvel_test::Channel{u"In", u"", u"A", 0});
    codes.push_back(Codes(10, 100 * c));
  }
  Sweep s;
  s.start = kFileStart;
  s.segments = {MakeSegment(0, codes)};
  f.series = {Series{u"A", u"", kFileStart, {s}}};
  const std::string path = WriteFile("many.dat", korvel_test::WriteV5(f).bytes);
  document->fileTable.korvelChannel = 3;
  // The refused channel comes first. The second dialog must then still show 3 as its selection,
  // which proves that the refusal left the default alone.
  for (int chosen : {16, 15}) {
    SCOPED_TRACE(chosen);
    h.OnModal(kKorvelChannelDialogId, [chosen](plat::testing::DialogDriver& d) {
      EXPECT_EQ(plat::ListCount(d.Dialog(), 5), 17);
      EXPECT_EQ(d.Selection(5), 3);
      d.Choose(5, chosen);
      d.Click(1);
    });
    messages.Clear();
    const int result = OpenNoDialog(path, DataFileKorvel);
    if (chosen == 16) {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(messages.Ids(), std::vector<int>{420});
      EXPECT_EQ(document->fileTable.korvelChannel, 3);
    } else {
      ASSERT_EQ(result, 0);
      EXPECT_EQ(document->fileTable.korvelChannel, 15);
      EXPECT_EQ(ReadRecord(0, 1, 15)[2], 1502.0);
      // A successful open leaves a file in the table and 15 as the default. Both are undone so
      // that the expectations at the top of the loop would hold for a further pass.
      CloseDataFiles(frame, 0, 1);
      document->fileTable.korvelChannel = 3;
    }
  }
}

// Stands in for the table line parser: it ignores the text and reports success with a channel that
// the TwoSeries file does not have, so the refusal must come from the check made after parsing.
bool ChannelFiveParser(WindowRecord*, DataFileRecord* record, std::int32_t, const char**, const char*) {
  record->korvel.channel = 5;
  return true;
}

TEST_F(KorvelFrontEndTest, AChannelFromAnEventTableIsCheckedAgainstTheFile) {
  DataFileTypeOps ops = *GetDataFileTypeOps(DataFileKorvel);
  // Copied before the parser is changed, because the type's operations are shared and must be put
  // back at the end. The checks in between are EXPECTs, which do not leave the test early and skip
  // that.
  const DataFileTypeOps previous = ops;
  ops.parser = ChannelFiveParser;
  ReplaceDataFileTypeOps(DataFileKorvel, ops);
  const std::string path = WriteFile("cell.dat", korvel_test::WriteV5(TwoSeries()).bytes);
  const char text[] = "x";
  const char* cursor = text;
  EXPECT_EQ(OpenDataFileOfType(frame, path.c_str(), 5, DataFileKorvel, &cursor, text + 1), -1);
  EXPECT_EQ(messages.Ids(), std::vector<int>{420});
  EXPECT_EQ(document->fileTable.count, 0);
  ReplaceDataFileTypeOps(DataFileKorvel, previous);
}

TEST_F(KorvelFrontEndTest, AFileTheReaderRefusesIsReportedWithItsText) {
  EXPECT_EQ(OpenNoDialog(WriteFile("not.dat", std::vector<std::uint8_t>(600, 7)), DataFileKorvel), -1);
  ASSERT_EQ(messages.shown.size(), 1u);
  // An id of 0 marks a message that was not taken from the string resources.
  EXPECT_EQ(messages.shown[0].stringId, 0) << "the reader's own text";
  EXPECT_FALSE(messages.shown[0].text.empty());
  EXPECT_EQ(document->fileTable.count, 0);
}

TEST_F(KorvelFrontEndTest, OnlyChannelsWithAPlaceInTheSweepRecordsOpen) {
  // Seventeen channels: the sweep records keep first samples for sixteen.
  V5File f;
  f.fileStart = kFileStart;
  f.channels.clear();
  std::vector<std::vector<std::int32_t>> codes;
  for (int c = 0; c < 17; ++c) {
    f.channels.push_back(korvel_test::Channel{u"C" + std::u16string(1, static_cast<char16_t>(u'a' + c)), u"", u"A", 0});
    codes.push_back(Codes(8, 100 * c));
  }
  Sweep s;
  s.start = kFileStart;
  s.segments = {MakeSegment(0, codes)};
  f.series = {Series{u"A", u"", kFileStart, {s}}};
  const std::string path = WriteFile("many.dat", korvel_test::WriteV5(f).bytes);
  // Channel 16 is the seventeenth and has no slot; 15 is the last that fits. Sample 2 of channel
  // 15 is 100 * 15 + 2 = 1502.
  for (const int choice : {16, 15}) {
    SCOPED_TRACE(choice);
    h.OnModal(kKorvelChannelDialogId, [choice](plat::testing::DialogDriver& d) {
      EXPECT_EQ(plat::ListCount(d.Dialog(), 5), 17);
      d.Choose(5, choice);
      d.Click(1);
    });
    messages.shown.clear();
    const int result = OpenNoDialog(path, DataFileKorvel);
    if (choice == 16) {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(messages.Ids(), std::vector<int>{420});
      EXPECT_EQ(document->fileTable.count, 0);
    } else {
      ASSERT_EQ(result, 0);
      EXPECT_EQ(ReadRecord(0, 1, 15)[2], 1502.0);
    }
  }
}

TEST_F(KorvelFrontEndTest, AnEventTableLineTheParserRefusesHasTheWrongFormat) {
  const std::string path = WriteFile("cell.dat", korvel_test::WriteV5(TwoSeries()).bytes);
  // The line starts with a tab, so the field where a channel number would stand is empty. The end
  // pointer leaves out the terminating zero.
  const char text[] = "\tnot a channel\n";
  const char* cursor = text;
  EXPECT_EQ(OpenDataFileOfType(frame, path.c_str(), 5, DataFileKorvel, &cursor, text + sizeof text - 1), -1);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find("has the wrong format."), std::string::npos) << messages.shown[0].text;
  EXPECT_EQ(document->fileTable.count, 0);
}

// Damage met while the table is built fails the open with the reader's text;
// damage met by a read fails that read only.
TEST_F(KorvelFrontEndTest, ReaderFailuresAreReportedWhereTheyAreMet) {
  // The damage is a plain function pointer, which lambdas without captures convert to; opens tells
  // whether the open is still expected to succeed.
  struct Case {
    const char* name;
    void (*damage)(korvel_test::Written&);
    bool opens;
  };
  const Case cases[] = {
      {"segment record outside the directory",
       [](korvel_test::Written& w) { w.DirI64("segmentTable0.0", 8, 0xFFFFFF00); }, false},
      {"block count beyond the directory",
       [](korvel_test::Written& w) { w.DirI64("blocks0.0.0.0", 0, 0x7FFFFFFF); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written afresh for each case, so one case's damage does not carry over to the next.
    korvel_test::Written w = korvel_test::WriteV5(TwoSeries());
    c.damage(w);
    messages.shown.clear();
    const int result = Open(WriteFile("damaged.dat", w.bytes), DataFileKorvel);
    if (!c.opens) {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(document->fileTable.count, 0);
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_NE(messages.shown[0].text.find("corrupted"), std::string::npos) << messages.shown[0].text;
      continue;
    }
    ASSERT_EQ(result, 0);
    // The block count damaged is that of the first segment, which is record 1. Nothing needed it
    // during the open, so the failure appears here; record 2 has its own blocks and reads its 30
    // samples.
    EXPECT_TRUE(ReadRecord(0, 1).empty()) << "the damaged segment";
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("corrupted"), std::string::npos) << messages.shown[0].text;
    EXPECT_EQ(ReadRecord(0, 2).size(), 30u) << "the other segments still read";
    CloseDataFiles(frame, 0, 1);
  }
}

// Every layout the reader knows opens through the front end, and pieces cut
// across the file's sample blocks read what the reader itself delivers.
TEST_F(KorvelFrontEndTest, EveryLayoutReadsWhatTheReaderDelivers) {
  // Of 2500 samples, limited to 1000, the pieces start at 0, 834 and 1667. The file's blocks end
  // at 1000 and 2000, so the second and third pieces each run across a block edge.
  document->dataSettings.sweepPoints = 1000;
  const std::vector<std::int32_t> codes = korvel_test::RampCodes(2500, 3);
  const std::vector<korvel_test::Block> blocks = korvel_test::SplitIntoBlocks(codes, 1000);
  struct Case {
    const char* layout;
    korvel_test::Bytes bytes;
  };
  const Case cases[] = {
      {"version 5", korvel_test::WriteV5(korvel_test::OneSegmentV5(blocks)).bytes},
      {"version 4", korvel_test::WriteV4(korvel_test::OneSegmentV4(blocks)).bytes},
      {"version 2", korvel_test::WriteV2(korvel_test::OneSegmentV2(blocks)).bytes},
      {"version 1", korvel_test::WriteV1(korvel_test::OneSegmentV1(blocks)).bytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    // The reference comes from walking the same bytes with the reader directly, without the front
    // end.
    const korvel_test::Walk walk = korvel_test::WalkKorvelFile(c.bytes);
    ASSERT_EQ(walk.status, 0) << walk.step;
    ASSERT_EQ(walk.samples.size(), 1u);
    ASSERT_EQ(walk.samples[0].size(), 2500u);
    ASSERT_EQ(Open(WriteFile("layout.dat", c.bytes), DataFileKorvel), 0);
    ASSERT_EQ(Table().count, 4) << "a header and three pieces";
    EXPECT_EQ(Table().records[1].sampleCount, 834);
    EXPECT_EQ(Table().records[3].channelFirstSample[0], 1667);
    EXPECT_EQ(ReadAll(0), walk.samples[0]);
    CloseDataFiles(frame, 0, 1);
  }
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(KorvelFrontEndTest, AnEventTableLineChoosesTheChannelWithoutTheDialog) {
  V5File f;
  f.fileStart = kFileStart;
  f.channels = {korvel_test::Channel{u"Current", u"", u"A", 0}, korvel_test::Channel{u"Voltage", u"", u"V", 0}};
  Sweep s;
  s.start = kFileStart;
  s.segments = {MakeSegment(0, {Codes(10, 0), Codes(10, 500)})};
  f.series = {Series{u"A", u"", kFileStart, {s}}};
  const std::string path = WriteFile("two.dat", korvel_test::WriteV5(f).bytes);
  // The channel number in the line counts from zero, so 1 picks Voltage, whose codes start at 500.
  const char text[] = "1\t";
  const char* cursor = text;
  ASSERT_EQ(OpenDataFileOfType(frame, path.c_str(), 5, DataFileKorvel, &cursor, text + sizeof text - 1), 0);
  EXPECT_EQ(File().korvel.channel, 1);
  EXPECT_EQ(document->fileTable.korvelChannel, 0) << "a table line is no new default";
  EXPECT_EQ(ReadRecord(0, 1, 1)[9], 509.0);
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
