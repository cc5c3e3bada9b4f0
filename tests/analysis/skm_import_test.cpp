#include "analysis/skm_import.h"

#include <span>
#include <string>
#include <vector>

#include "analysis/event_table_reader.h"
#include "tests/analysis/detect_support.h"

namespace {

std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) (text += line) += "\r\n";
  return text;
}

// Two files: the first with segment 1 in sweep 1 and segments 2 and 3 in
// sweep 2, the second with segment 4.
class SkmImportTest : public DetectTest {
 protected:
  void SetUp() override {
    DetectTest::SetUp();
    FakeFiles()["one.abf"] = FakeFile{{FakeSweep{0.0, 1000, 1e-4, false, {0.0, 0.1}},
                                       FakeSweep{0.1, 1000, 1e-4, false, {0.0, 0.03, 0.05, 0.09}}}};
    FakeFiles()["two.abf"] = FakeFile{{FakeSweep{0.0, 1000, 1e-4, false, {0.0, 0.05}}}};
    OpenFake("one.abf");
    OpenFake("two.abf");
    document->eventFileType = 0;
  }
  // Writes name (.dwt) and its table file; returns whether the import succeeded.
  bool Import(const std::string& name, const std::string& dwell, const std::string& table,
              const std::string& tableName = "") {
    std::filesystem::path path = Scratch() / name;
    WriteTextFile(path, dwell);
    std::string stem = name.substr(0, name.find('.'));
    if (!table.empty()) WriteTextFile(Scratch() / (tableName.empty() ? stem + ".tbl" : tableName), table);
    FileHandle file = kNoFileHandle;
    EXPECT_EQ(OpenExistingFile(path.c_str(), &file, 1), 0);
    return LoadEventTable(frame, path.c_str(), file);
  }
  static std::string Classes(std::initializer_list<std::string> amplitudes) {
    std::string text = "class\tamplitude(pA)\tsd\r\n";
    int number = 1;
    for (const std::string& a : amplitudes) text += std::to_string(number++) + "\t" + a + "\t0.1\r\n";
    return text + "Transition rates follow\r\n1 2 0.5\r\n";
  }
  std::int32_t AllEvents() {
    std::int32_t n = 0;
    for (std::int32_t f = 0; f < document->fileTable.count; ++f) {
      const SweepTable& t = document->fileTable.records[f].sweeps;
      for (std::int32_t i = 0; i < t.count; ++i) n += t.records[i].events.count;
    }
    return n;
  }
};

TEST_F(SkmImportTest, DwellChangesBecomeEventsOfTheirSegments) {
  const std::string dwell = Lines({"Segment: 1 Dwells: 3 Sampling(ms): 0.1 Start(ms): 0 ClassCount: 2",
                                   "0\t10", "1\t20.5", "0\t5", "",
                                   // Segment 2 is not in the file: segment 3 is the next one read.
                                   "Segment: 3 Dwells: 2", "1\t4", "0\t6",
                                   // A repeated header: its block is skipped and takes no class block.
                                   "Segment: 3 Dwells: 2", "0\t1", "1\t1", "Segment: 4", "0\t2", "2\t3"});
  const std::string table = Classes({"0.0", "2.0"}) + Classes({"0.1", "2.1"}) + Classes({"-0.5", "1.5", "3.5"});
  ASSERT_TRUE(Import("run.dwt", dwell, table)) << (messages.shown.empty() ? "" : messages.Texts()[0]);
  EXPECT_TRUE(messages.shown.empty());

  struct Expected {
    std::int32_t file, record;
    double time, before, after;
    std::int32_t level;
  };
  const std::vector<Expected> expected = {
      {0, 1, 0.010, 0.0, 2e-12, 1}, {0, 1, 0.0305, 2e-12, 0.0, 0},
      {0, 2, 0.154, 2.1e-12, 0.1e-12, 0}, {1, 1, 0.002, -0.5e-12, 3.5e-12, 2}};
  EXPECT_EQ(AllEvents(), 4);
  std::map<std::pair<int, int>, int> seen;
  for (const Expected& e : expected) {
    const EventList& list = Events(e.file, e.record);
    int k = seen[{e.file, e.record}]++;
    ASSERT_LT(k, list.count);
    const EventRecord& r = list.records[k];
    EXPECT_NEAR(r.time, e.time, 1e-12);
    EXPECT_NEAR(r.amplitudeBefore, e.before, 1e-24);
    EXPECT_NEAR(r.amplitudeAfter, e.after, 1e-24);
    EXPECT_EQ(r.level, e.level);
    EXPECT_EQ(r.type, EventTypeEvent);
    EXPECT_EQ(r.sampleIndex, 0);
    EXPECT_EQ(r.value, 0);
  }
}

TEST_F(SkmImportTest, CapitalExtensionAndWideClassTables) {
  std::string amplitudes = "class\r\n";
  for (int c = 1; c <= 40; ++c) amplitudes += std::to_string(c) + "\t" + std::to_string(c * 0.5) + "\r\n";
  amplitudes += "Transition\r\n";
  ASSERT_TRUE(Import("WIDE.DWT", Lines({"Segment: 1", "0\t1", "39\t1"}), amplitudes, "WIDE.tbl"));
  ASSERT_EQ(Events(0, 1).count, 1);
  EXPECT_NEAR(Events(0, 1).records[0].amplitudeAfter, 20e-12, 1e-24);
  EXPECT_EQ(Events(0, 1).records[0].level, 39);
}

TEST_F(SkmImportTest, RefusedFilesShowTheirMessage) {
  const std::string table = Classes({"0.0", "2.0", "4.0"});
  struct Case {
    const char* name;
    std::string file;
    std::string dwell;
    std::string table;
    std::string message;
  };
  const std::string corrupted = " is corrupted. The reading of the file will be aborted.";
  const std::string mismatch = "The import event list does not match the acquired data file!";
  const std::vector<Case> cases = {
      {"another extension", "run.txt", Lines({"Segment: 1", "0\t1"}), table,
       "You have selected to import event list from SKM. However the file you selected does not have .dwt "
       "extension. The import will be aborted."},
      {"a second extension", "run.dwt.bak", Lines({"Segment: 1", "0\t1"}), table,
       "You have selected to import event list from SKM. However the file you selected does not have .dwt "
       "extension. The import will be aborted."},
      {"no table file", "lone.dwt", Lines({"Segment: 1", "0\t1"}), "", "Cannot open file lone.tbl. Error code 2.\nNo such file or directory."},
      // Classes 1 to 3 read: indexes 0 to 2.
      {"class index at the count", "run.dwt", Lines({"Segment: 1", "0\t1", "3\t1"}), table,
       ".tbl file and .dwt file do not match!"},
      {"negative class index", "run.dwt", Lines({"Segment: 1", "-1\t1"}), table,
       ".tbl file and .dwt file do not match!"},
      {"segment numbers going back", "run.dwt", Lines({"Segment: 3", "0\t1", "Segment: 2", "0\t1"}),
       table + table, "run.dwt" + corrupted},
      {"a dwell before any segment", "run.dwt", Lines({"0\t1", "Segment: 1", "0\t1"}), table,
       "run.dwt" + corrupted},
      {"a negative duration", "run.dwt", Lines({"Segment: 1", "0\t-1"}), table, "run.dwt" + corrupted},
      {"class not a number", "run.dwt", Lines({"Segment: 1", "x\t1"}), table, "run.dwt" + corrupted},
      {"header without dwells", "run.dwt", "Segment: 1", table, "run.dwt" + corrupted},
      {"table without Transition", "run.dwt", Lines({"Segment: 1", "0\t1"}), "class\r\n1\t0.0\r\n",
       "run.tbl" + corrupted},
      {"table class 0", "run.dwt", Lines({"Segment: 1", "0\t1"}), "class\r\n0\t0.0\r\nTransition\r\n",
       "run.tbl" + corrupted},
      // Segment 1 lasts 100 ms.
      {"transition after the segment", "run.dwt", Lines({"Segment: 1", "0\t100.5", "1\t1"}), table, mismatch},
      {"no such segment", "run.dwt", Lines({"Segment: 5", "0\t1"}), table, mismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // An event of the file's own, which a refused import leaves alone
    // whatever it appended before it stopped.
    ASSERT_EQ(AppendEvent(frame, &Events(1, 1), 0.04), 0);
    messages.Clear();
    EXPECT_FALSE(Import(c.file, c.dwell, c.table));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(AllEvents(), 1);
    EXPECT_EQ(Events(1, 1).records[0].time, 0.04);
  }
  // A transition exactly at the segment end is still inside it.
  TearDown();
  SetUp();
  EXPECT_TRUE(Import("run.dwt", Lines({"Segment: 1", "0\t100", "1\t1"}), table));
  ASSERT_EQ(Events(0, 1).count, 1);
  EXPECT_NEAR(Events(0, 1).records[0].time, 0.1, 1e-12);
}

TEST_F(SkmImportTest, SegmentsCountAcrossContinuationsAndFiles) {
  double start = 0, end = 0;
  const std::span<const DataFileRecord> files(document->fileTable.records,
                                              static_cast<std::size_t>(document->fileTable.count));
  SkmSegmentCursor cursor{0, 0, 0};
  struct Step {
    std::int32_t advance;
    std::int32_t file, record;
    double start, end;
  };
  for (Step s : {Step{1, 0, 1, 0.0, 0.1}, Step{2, 0, 2, 0.15, 0.19}, Step{1, 1, 1, 0.0, 0.05}}) {
    ASSERT_TRUE(LocateSkmSegment(files, &cursor, s.advance, &start, &end));
    EXPECT_EQ(cursor.file, s.file);
    EXPECT_EQ(cursor.record, s.record);
    EXPECT_NEAR(start, s.start, 1e-12);
    EXPECT_NEAR(end, s.end, 1e-12);
  }
  EXPECT_FALSE(LocateSkmSegment(files, &cursor, 1, &start, &end));
  SkmSegmentCursor fresh{0, 0, 0};
  EXPECT_FALSE(LocateSkmSegment(files, &fresh, 0, &start, &end)) << "only forward";
}

}  // namespace
