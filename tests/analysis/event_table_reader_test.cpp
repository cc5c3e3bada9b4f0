#include "analysis/event_table_reader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "analysis/event_table_file.h"
#include "analysis/file_choice.h"
#include "analysis_commands/file_commands.h"
#include "tests/analysis/detect_support.h"
#include "tests/support/killed_save.h"

namespace {

std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) (text += line) += "\r\n";
  return text;
}

std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1) {
    fields.push_back(line.substr(at, tab - at));
  }
  if (at < line.size()) fields.push_back(line.substr(at));
  return fields;
}

// The message text of an import error, and of one at a numbered record.
std::string ImportError(const std::string& detail) { return "The import event table " + detail; }
std::string RecordError(const std::string& detail, int line, const std::string& kind) {
  return "The import event table " + detail + ". Error occurred at number " + std::to_string(line) + " of " +
         kind + " record.";
}

// A file chooser for the "No" answer: hands out the queued paths.
std::deque<std::string>& ChosenPaths() {
  static std::deque<std::string> paths;
  return paths;
}
int ChooseQueued(WindowRecord*, char* path, const char*, const char*, int) {
  if (ChosenPaths().empty()) return 0;
  CopyPathString(path, ChosenPaths().front().c_str());
  ChosenPaths().pop_front();
  return 1;
}

class EventTableReaderTest : public DetectTest {
 protected:
  void SetUp() override {
    DetectTest::SetUp();
    previousChooser_ = SetFileChooser(ChooseQueued);
    ChosenPaths().clear();
  }
  void TearDown() override {
    SetFileChooser(previousChooser_);
    DetectTest::TearDown();
  }
  // A fresh document for the next case of a table: the named data files,
  // each of one sweep without events, and no message shown yet.
  void StartAgainWith(std::initializer_list<const char*> names) {
    TearDown();
    SetUp();
    for (const char* name : names) FakeFiles()[name] = FakeFile{{FakeSweep{0.0, 1000, 1e-4, false, {}}}};
    messages.Clear();
  }
  // data.abf: sweep 1 at 0, sweep 2 at 0.1, sweep 3 at 0.2 with a
  // continuation at 0.3; 1000 samples of 100 us each.
  static FakeFile ThreeSweeps() {
    return FakeFile{{FakeSweep{0.0, 1000, 1e-4, false, {0.01, 0.05}},
                     FakeSweep{0.1, 1000, 1e-4, false, {0.0, 0.1}},
                     FakeSweep{0.2, 1000, 1e-4, false, {0.02, 0.0999}},
                     FakeSweep{0.3, 1000, 1e-4, true, {0.0, 0.04}}},
                    [](std::int32_t, std::int32_t i) { return (i % 100 < 50 ? 0.0 : 2e-12); }};
  }
  std::string WriteTable(const std::string& name, const std::string& text) {
    std::filesystem::path path = Scratch() / name;
    WriteTextFile(path, text);
    return path.string();
  }
  bool Load(const std::string& text) {
    std::string path = WriteTable("load.evt", text);
    FileHandle file = kNoFileHandle;
    EXPECT_EQ(OpenExistingFile(path.c_str(), &file, 1), 0);
    return LoadEventTable(frame, path.c_str(), file);
  }
  bool Open(const std::string& text, std::int32_t* longest) {
    if (document->fileTable.records == nullptr) {
      EXPECT_TRUE(AllocateFileTable(frame));
    }
    std::string path = WriteTable("open.evt", text);
    FileHandle file = kNoFileHandle;
    EXPECT_EQ(OpenExistingFile(path.c_str(), &file, 1), 0);
    return OpenEventTable(frame, path.c_str(), file, longest);
  }
  std::string Save(const std::string& name) {
    std::string path = (Scratch() / name).string();
    CopyPathString(document->fileTable.eventFileName, path.c_str());
    document->fileTable.eventsUntitled = 0;
    EXPECT_EQ(SaveEventTable(frame, false), 0);
    return ReadWhole(path);
  }
  void AddEvent(std::int32_t file, std::int32_t record, EventRecord event) {
    EventList* list = &Events(file, record);
    std::int32_t i = AppendEvent(frame, list, event.time);
    ASSERT_GE(i, 0);
    list->records[i] = event;
  }
  std::int32_t TotalEvents(std::int32_t file) {
    std::int32_t n = 0;
    const SweepTable& t = document->fileTable.records[file].sweeps;
    for (std::int32_t i = 0; i < t.count; ++i) n += t.records[i].events.count;
    return n;
  }
  FileChooser previousChooser_ = nullptr;
};

TEST_F(EventTableReaderTest, SaveOpenSaveIsByteIdentical) {
  FakeFiles()["a.abf"] = ThreeSweeps();
  FakeFiles()["b.abf"] = FakeFile{{FakeSweep{5.0, 500, 2e-4, false, {0.01, 0.09}}}};
  OpenFake("a.abf");
  OpenFake("b.abf");
  document->fileTable.records[1].pclamp = {3, 1, 0, 2, 0, 2.5e-3};
  Record(0, 1).tagValue = 1.5;
  Record(0, 3).tagValue = -2.25e-12;
  AddEvent(0, 1, {0.02, 0, 0, 2e-12, 210, 1, EventTypeEvent});
  AddEvent(0, 1, {0.03, 0, 2e-12, 0, 310, 0, EventTypeJump});
  AddEvent(0, 1, {0.04, 0.5, 2e-12, 0, 410, 0, EventTypeUnresolved});
  AddEvent(0, 3, {0.23, 0, 0, 2e-12, 300, 1, EventTypeManual});
  AddEvent(0, 4, {0.33, 0, 2e-12, 0, 300, 0, EventTypeEvent});
  AddEvent(1, 1, {5.02, -1.25, 0, -3e-12, 100, -1, EventTypeEvent});
  const std::string first = Save("first.evt");

  document->fileTable.eventsSaved = 1;
  NewDocument(frame);
  ASSERT_EQ(document->fileTable.count, 0);
  std::int32_t longest = 0;
  std::filesystem::path firstPath = Scratch() / "first.evt";
  ASSERT_TRUE(AllocateFileTable(frame));
  FileHandle file = kNoFileHandle;
  ASSERT_EQ(OpenExistingFile(firstPath.c_str(), &file, 1), 0);
  ASSERT_TRUE(OpenEventTable(frame, firstPath.c_str(), file, &longest));
  EXPECT_TRUE(messages.shown.empty()) << messages.Texts()[0];
  ASSERT_EQ(document->fileTable.count, 2);
  EXPECT_EQ(longest, 1000);
  EXPECT_EQ(std::string(document->fileTable.records[1].path), "b.abf");
  EXPECT_EQ(document->fileTable.records[1].pclamp.detectionEpoch, 3);
  EXPECT_EQ(document->fileTable.records[1].pclamp.scaling, 2.5e-3);

  // Jumps are gone; every event read back is an "Event" with sample index 0.
  EXPECT_EQ(TotalEvents(0), 4);
  for (std::int32_t r : {1, 3, 4}) {
    const EventList& list = Events(0, r);
    for (std::int32_t e = 0; e < list.count; ++e) {
      EXPECT_EQ(list.records[e].type, EventTypeEvent);
      EXPECT_EQ(list.records[e].sampleIndex, 0);
    }
  }
  EXPECT_EQ(Events(0, 1).records[1].value, 0.5);
  EXPECT_EQ(Record(0, 3).tagValue, -2.25e-12);
  // The segment running on into the continuation is two pairs again.
  EXPECT_EQ(Record(0, 3).boundaryCount, 2);
  EXPECT_NEAR(Record(0, 3).boundaries[1], 0.1, 1e-12);
  EXPECT_EQ(Record(0, 4).boundaryCount, 2);
  EXPECT_NEAR(Record(0, 4).boundaries[0], 0.0, 1e-12);

  EXPECT_EQ(Save("second.evt"), first);
}

TEST_F(EventTableReaderTest, OlderLayoutsLoadIntoTheOpenFile) {
  FakeFiles()["data.abf"] = ThreeSweeps();
  OpenFake("data.abf");
  struct Case {
    const char* name;
    std::string text;
    std::vector<EventRecord> sweep1;  // events of record 1
    double tag1;
  };
  const std::vector<Case> cases = {
      {"no version line",
       Lines({"1\t0.02\t0.0\t0\t2e-12\t0\t1", "1\t0.04\t2e-12\t0\t0.0\t0\t0", "2\t0.05\t0\t0\t2e-12\t0\t1"}),
       {{0.02, 0, 0, 2e-12, 0, 1, 1}, {0.04, 0, 2e-12, 0, 0, 0, 1}},
       0},
      {"version 1",
       Lines({"1", "Sweeps", "1\t0.000000\t0.100000\t0.010000\t0.050000\t0.0E+00\t7.5E+00\t",
              "2\t0.100000\t0.100000\t0.000000\t0.100000\t0.0E+00\t0.0E+00\t", "Events",
              "1\t0.02\t0.0\t3\t2e-12\t123\t1\t0.25"}),
       {{0.02, 0.25, 0, 2e-12, 123, 1, 1}},
       7.5},
      // The last line has no line end.
      {"version 2", "2\r\nSweeps\r\n1\t0.0000004\t0.1\t0.01\t0.05\t0\t-1\r\nEvents\r\n1\t0.03\t1e-12\t0\t1\t0.5",
       {{0.03, 0.5, 1e-12, 0, 0, 1, 1}},
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.Clear();
    for (std::int32_t r = 1; r <= 4; ++r) Events(0, r).count = 0;
    // No table names the third sweep: it keeps its tag value.
    Record(0, 3).tagValue = 2.5;
    ASSERT_TRUE(Load(c.text)) << (messages.shown.empty() ? "" : messages.Texts()[0]);
    EXPECT_TRUE(messages.shown.empty());
    const EventList& list = Events(0, 1);
    ASSERT_EQ(list.count, static_cast<std::int32_t>(c.sweep1.size()));
    for (std::size_t i = 0; i < c.sweep1.size(); ++i) {
      const EventRecord& e = list.records[i];
      EXPECT_NEAR(e.time, c.sweep1[i].time, 1e-12);
      EXPECT_EQ(e.value, c.sweep1[i].value);
      EXPECT_EQ(e.amplitudeBefore, c.sweep1[i].amplitudeBefore);
      EXPECT_EQ(e.amplitudeAfter, c.sweep1[i].amplitudeAfter);
      EXPECT_EQ(e.sampleIndex, c.sweep1[i].sampleIndex);
      EXPECT_EQ(e.level, c.sweep1[i].level);
      EXPECT_EQ(e.type, EventTypeEvent);
    }
    EXPECT_EQ(Record(0, 1).tagValue, c.tag1);
    EXPECT_EQ(Record(0, 3).tagValue, 2.5);
  }
  EXPECT_EQ(document->eventsWindow.firstVisibleRow, 0);
}

TEST_F(EventTableReaderTest, LoadErrorsNameTheirLine) {
  FakeFiles()["data.abf"] = ThreeSweeps();
  OpenFake("data.abf");
  const std::string sweep1 = "1\t0.000000\t0.1\t0.01\t0.05\t0\t3";
  const std::string sweep2 = "2\t0.100000\t0.1\t0\t0.1\t0\t0";
  const std::string longNumber(45, '1');
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"start time 2e-6 off", Lines({"2", "Sweeps", sweep1, "2\t0.100002\t0.1\t0\t0.1\t0\t0", "Events"}),
       RecordError("does not match the opened data file", 2, "Sweep")},
      {"sweeps going back", Lines({"2", "Sweeps", sweep2, sweep1, "Events"}),
       ImportError("does not match the opened data file")},
      {"sweep number 0", Lines({"2", "Sweeps", "0\t0.000000\t0.1\t0.01\t0.05\t0\t3", "Events"}),
       RecordError("is corrupted", 1, "Sweep")},
      {"no such sweep", Lines({"2", "Sweeps", "9\t0.000000\t0.1\t0.01\t0.05\t0\t3", "Events"}),
       ImportError("does not match the opened data file")},
      {"token longer than the buffer", Lines({"2", "Sweeps", "1\t0.0\t0.1\t0.01\t" + longNumber + "\t0\t3", "Events"}),
       RecordError("is corrupted", 1, "Sweep")},
      {"sweep line cut", "2\r\nSweeps\r\n1\t0.0\t0.1",
       RecordError("is corrupted", 1, "Sweep")},
      {"no Events", Lines({"2", "Sweeps", sweep1}), ImportError("reached end of file unexpected")},
      {"event 2e-6 after the sweep", Lines({"2", "Sweeps", sweep1, "Events", "1\t0.1000020\t0\t2e-12\t1\t0"}),
       RecordError("is corrupted", 1, "Event")},
      {"event 5e-7 after the sweep", Lines({"2", "Sweeps", sweep1, "Events", "1\t0.1000005\t0\t2e-12\t1\t0"}),
       RecordError("does not match the opened data file", 1, "Event")},
      {"negative event time", Lines({"2", "Sweeps", sweep1, "Events", "1\t-0.01\t0\t2e-12\t1\t0"}),
       RecordError("is corrupted", 1, "Event")},
      {"events going back",
       Lines({"2", "Sweeps", sweep1, sweep2, "Events", "2\t0.01\t0\t2e-12\t1\t0", "1\t0.01\t0\t2e-12\t1\t0"}),
       ImportError("does not match the opened data file")},
      {"value not a number", Lines({"2", "Sweeps", sweep1, "Events", "1\t0.01\t0\t2e-12\t1\tx", "1\t0.02\t0\t0\t0\t0"}),
       RecordError("is corrupted", 1, "Event")},
      {"level not a number", Lines({"2", "Sweeps", sweep1, "Events", "1\t0.01\t0\t2e-12\t1.5\t0"}),
       RecordError("is corrupted", 1, "Event")},
      {"unversioned time out of range", Lines({"1\t0.2\t0\t0\t2e-12\t0\t1"}),
       RecordError("does not match the opened data file", 1, "Event")},
      {"the lowest sweep number first", Lines({std::to_string(INT32_MIN) + "\t0\t0\t0\t2e-12\t0\t1"}),
       RecordError("is corrupted", 1, "Event")},
      {"the lowest sweep number after another",
       Lines({"1\t0.02\t0\t0\t2e-12\t0\t1", std::to_string(INT32_MIN) + "\t0\t0\t0\t2e-12\t0\t1"}),
       RecordError("is corrupted", 2, "Event")},
      {"several files", Lines({"1", "Files", "2", "3", "Sweeps"}), ImportError("is from multiple data files")},
      {"a version 5 table", Lines({"5", "File", "pClamp6\tdata.abf\t1\t1\t3\t1\t0\t1.0E+00"}),
       ImportError("should be read through File:Open Events")},
  };
  // Events and tag values from an earlier table: a refused one leaves them
  // all, whatever it read before the line that stopped it.
  AddEvent(0, 2, {0.15, 0, 0, 0, 0, 0, EventTypeEvent});
  Record(0, 1).tagValue = 5.0;
  document->eventsWindow.firstVisibleRow = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.Clear();
    EXPECT_FALSE(Load(c.text));
    ASSERT_EQ(messages.Texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(TotalEvents(0), 1);
    EXPECT_EQ(Events(0, 2).count, 1);
    EXPECT_EQ(Events(0, 2).records[0].time, 0.15);
    EXPECT_EQ(Record(0, 1).tagValue, 5.0);
    EXPECT_EQ(document->eventsWindow.firstVisibleRow, 0);
  }
  // Start times within 1e-6 s match.
  messages.Clear();
  EXPECT_TRUE(Load(Lines({"2", "Sweeps", "1\t0.0000005\t0.1\t0.01\t0.05\t0\t3", "Events"})));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(EventTableReaderTest, OpenEventsRefusesOlderTables) {
  std::int32_t longest = -1;
  EXPECT_FALSE(Open(Lines({"2", "Sweeps", "Events"}), &longest));
  EXPECT_EQ(messages.Ids(), std::vector<int>{487});
  EXPECT_EQ(longest, 0);
  messages.Clear();
  EXPECT_FALSE(Open(Lines({"5", "Sweeps"}), &longest));
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{ImportError("has the wrong format.")});
}

// A version 5 table over two files; the first names its data file by path.
std::string TwoFileTable(const std::string& first, const std::string& firstEvents) {
  return Lines({"5", "File", "pClamp6\t" + first + "\t1\t1\t3\t1\t0\t1.000000E+00", "Sweeps",
                "1\t0.100000\t0.010000\t0.050000\t0.0000000E+00\t2.0000000E+00\t", "Segments",
                "1\t1\t0.010000\t0.050000\t", "Events", firstEvents, "File",
                "pClamp6\tb.abf\t1\t1\t3\t1\t0\t1.000000E+00", "Sweeps",
                "1\t0.100000\t0.010000\t0.050000\t0.0000000E+00\t4.0000000E+00\t", "Segments",
                "1\t1\t0.020000\t0.060000\t", "Events", "1\t0.03000000\t0\t2e-12\t1\t0"});
}

TEST_F(EventTableReaderTest, MissingDataFilesAreSkippedLocatedOrStopTheReading) {
  FakeFiles()["b.abf"] = FakeFile{{FakeSweep{0.0, 1000, 1e-4, false, {}}}};
  FakeFiles()["found.abf"] = FakeFile{{FakeSweep{0.0, 1000, 1e-4, false, {}}}};
  const std::string table = TwoFileTable("missing.abf", "1\t0.02000000\t0\t2e-12\t1\t0");
  struct Case {
    const char* name;
    std::vector<int> answers;
    std::vector<std::string> chosen;
    bool result;
    std::vector<std::string> paths;
  };
  // The front end's own message comes first; then the question.
  const int ok = MessageBoxAnswerOk;
  for (const Case& c :
       {Case{"yes skips", {ok, MessageBoxAnswerYes}, {}, true, {"b.abf"}},
        Case{"no asks for the file", {ok, MessageBoxAnswerNo}, {"found.abf"}, true, {"found.abf", "b.abf"}},
        Case{"a cancelled dialog asks again", {ok, MessageBoxAnswerNo, MessageBoxAnswerYes}, {}, true, {"b.abf"}},
        Case{"cancel stops", {ok, MessageBoxAnswerCancel}, {}, false, {}}}) {
    SCOPED_TRACE(c.name);
    StartAgainWith({"b.abf", "found.abf"});
    messages.answers.assign(c.answers.begin(), c.answers.end());
    ChosenPaths().assign(c.chosen.begin(), c.chosen.end());
    std::int32_t longest = 0;
    EXPECT_EQ(Open(table, &longest), c.result);
    std::vector<std::string> paths;
    for (std::int32_t f = 0; f < document->fileTable.count; ++f) paths.push_back(document->fileTable.records[f].path);
    EXPECT_EQ(paths, c.paths);
    EXPECT_TRUE(messages.Saw("Cannot open the file \"missing.abf\""));
    if (!c.paths.empty() && c.paths[0] == "found.abf") {
      EXPECT_EQ(Record(0, 1).tagValue, 2.0);
      EXPECT_EQ(Events(0, 1).count, 1);
    }
  }
}

TEST_F(EventTableReaderTest, AFileWhoseSectionsFailIsClosedAndTheNextOneRead) {
  FakeFiles()["a.abf"] = FakeFile{{FakeSweep{0.0, 1000, 1e-4, false, {}}}};
  FakeFiles()["b.abf"] = FakeFile{{FakeSweep{0.0, 1000, 1e-4, false, {}}}};
  std::int32_t longest = 0;
  // The first file's events break off in a corrupted line whose tokens
  // ("File", a keyword) must not be read as the next entry.
  ASSERT_TRUE(Open(TwoFileTable("a.abf", "1\t0.02000000\t0\t2e-12\tFile\tpClamp6"), &longest));
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{RecordError("is corrupted", 1, "Event")});
  ASSERT_EQ(document->fileTable.count, 1);
  EXPECT_EQ(std::string(document->fileTable.records[0].path), "b.abf");
  EXPECT_EQ(Record(0, 1).tagValue, 4.0);
  EXPECT_EQ(Events(0, 1).count, 1);
}

// A table that a save writing it in place was killed in is refused before
// anything of it is read, whether it is loaded or opened, where it is torn:
// here the same table with other amplitudes, its lines at the places of the
// old ones, so that what the killed save left still reads as a table. The
// message says a save of it did not complete and names the copy that holds
// its content from before that save. Killed where the table is whole (once
// the copy has its name, or once the new content is complete), it reads.
TEST_F(EventTableReaderTest, ATableTornByAnInterruptedSaveIsRefusedWithItsCopy) {
  struct Case {
    const char* label;
    plat::ReplacementStage stage;
    bool torn;
  };
  const Case cases[] = {
      {"killed while the table is written", plat::ReplacementStage::TargetPartlyWritten, true},
      {"killed once the copy has its name", plat::ReplacementStage::CopyNamed, false},
      {"killed before the copy goes", plat::ReplacementStage::TargetWritten, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    StartAgainWith({});
    FakeFiles()["data.abf"] = ThreeSweeps();
    OpenFake("data.abf");
    for (int i = 1; i < 2400; ++i) AddEvent(0, 1, {i * 4e-5, 0, 0, 2e-12, i, 1, EventTypeEvent});
    const std::string table = (Scratch() / "table.evt").string();
    const std::string saved = Save("table.evt");
    ASSERT_GT(saved.size(), 70000u);
    EventList& events = Events(0, 1);
    for (std::int32_t e = 0; e < events.count; ++e) events.records[e].amplitudeAfter = 3e-12;
    const std::string changed = Save("changed.evt");
    ASSERT_EQ(changed.size(), saved.size());
    ASSERT_NE(changed, saved);
    const std::string copy = LeaveKilledSave(table, changed, c.stage);
    ASSERT_FALSE(copy.empty());
    const std::string refusal = "Cannot read file " + table +
                                ".\nThe file carries the mark of a save that was writing it in place and did "
                                "not complete, and it holds neither its content from before that save nor what "
                                "that save was writing.\nIts content from before that save is in " +
                                copy + ".";
    const std::vector<std::string> refused = {refusal};
    const std::vector<std::string> none;
    const std::vector<std::string> wrongLayout = {ImportError("should be read through File:Open Events")};

    // The same recording opened anew, without events, to load the table,
    // which a whole table of data files is refused for only once it is
    // read.
    document->fileTable.eventsSaved = 1;
    NewDocument(frame);
    OpenFake("data.abf");
    messages.Clear();
    FileHandle file = kNoFileHandle;
    ASSERT_EQ(OpenExistingFile(table.c_str(), &file, 1), 0);
    EXPECT_FALSE(LoadEventTable(frame, table.c_str(), file));
    EXPECT_EQ(messages.Texts(), c.torn ? refused : wrongLayout);

    document->fileTable.eventsSaved = 1;
    NewDocument(frame);
    ASSERT_TRUE(AllocateFileTable(frame));
    messages.Clear();
    ASSERT_EQ(OpenExistingFile(table.c_str(), &file, 1), 0);
    std::int32_t longest = 0;
    EXPECT_EQ(OpenEventTable(frame, table.c_str(), file, &longest), !c.torn);
    EXPECT_EQ(messages.Texts(), c.torn ? refused : none);
    EXPECT_EQ(document->fileTable.count, c.torn ? 0 : 1);
  }
}

// Every allocation of a reading failing in turn: the reading stops, its
// first message says that memory ran out, none says that the table does
// not match its data file (nothing is wrong with the table), and Load
// Events leaves the events that were there. The
// events overflow the first block of their list, and the segments the first
// room of their sweep's boundaries, so that both grow while the table is read.
TEST_F(EventTableReaderTest, AReadingThatRunsOutOfMemorySaysSoAndNeverBlamesTheTable) {
  std::vector<std::string> events;
  for (int i = 0; i < 130; ++i) events.push_back("1\t" + std::to_string(0.0005 + i * 0.0007) + "\t0\t2e-12\t1\t0");
  std::string eventLines;
  for (const std::string& e : events) (eventLines += e) += "\r\n";
  struct Case {
    const char* name;
    bool open;  // File > Open Events, else Load Events into the open file
    std::string text;
    std::vector<int> grown;  // the messages of the lists that grow while it reads
  };
  const Case cases[] = {
      {"Load Events", false,
       Lines({"2", "Sweeps", "1\t0.000000\t0.1\t0.01\t0.05\t0\t3", "Events"}) + eventLines, {409}},
      {"Open Events", true,
       Lines({"5", "File", "pClamp6\tdata.abf\t1\t1\t3\t1\t0\t1.000000E+00", "Sweeps",
              "1\t0.100000\t0.010000\t0.050000\t0.0000000E+00\t2.0000000E+00\t", "Segments",
              "1\t3\t0.010000\t0.020000\t0.030000\t0.040000\t0.050000\t0.060000\t", "Events"}) +
           eventLines,
       {409, 453}},
  };
  constexpr int kMemoryMessages[] = {409, 416, 453};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::set<int> seen;
    long n = 1;
    for (; n < 64; ++n) {
      TearDown();
      SetUp();
      FakeFiles()["data.abf"] = ThreeSweeps();
      if (c.open) {
        ASSERT_TRUE(AllocateFileTable(frame));
      } else {
        OpenFake("data.abf");
        AddEvent(0, 2, {0.15, 0, 0, 0, 0, 0, EventTypeEvent});
      }
      messages.Clear();
      std::int32_t longest = 0;
      plat::ArmAllocationFailure(n);
      const bool read = c.open ? Open(c.text, &longest) : Load(c.text);
      plat::ArmAllocationFailure(0);
      if (read && messages.shown.empty()) break;
      const std::string said = ::testing::PrintToString(messages.Texts());
      EXPECT_FALSE(read) << n;
      ASSERT_FALSE(messages.shown.empty()) << n;
      // Load Events leaves the events that were there.
      if (!c.open) {
        EXPECT_EQ(TotalEvents(0), 1) << n;
      }
      EXPECT_NE(std::find(std::begin(kMemoryMessages), std::end(kMemoryMessages), messages.shown[0].stringId),
                std::end(kMemoryMessages))
          << n << ": " << said;
      // A data file that could not be opened is asked about, as any that
      // cannot be; the table itself is never blamed.
      for (const std::string& text : messages.Texts())
        EXPECT_EQ(text.rfind("The import event table", 0), std::string::npos) << n << ": " << said;
      seen.insert(messages.shown[0].stringId);
    }
    EXPECT_LT(n, 64);
    for (int id : c.grown) EXPECT_TRUE(seen.count(id)) << id;
  }
}

// No sweep number is taken for "no sweep yet": the lowest one on the first
// line of a file's events is as corrupted as 0 is.
TEST_F(EventTableReaderTest, EveryBadSweepNumberOnTheFirstEventLineIsCorrupted) {
  for (const std::int32_t sweep : {0, -1, INT32_MIN + 1, INT32_MIN}) {
    SCOPED_TRACE(sweep);
    StartAgainWith({"a.abf", "b.abf"});
    std::int32_t longest = 0;
    ASSERT_TRUE(Open(TwoFileTable("a.abf", std::to_string(sweep) + "\t0.00000000\t0\t2e-12\t1\t0"), &longest));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{RecordError("is corrupted", 1, "Event")});
    ASSERT_EQ(document->fileTable.count, 1);
    EXPECT_EQ(std::string(document->fileTable.records[0].path), "b.abf");
  }
}

// A line refused at a sweep number that read leaves the reading behind the
// number: a line cut short there by the next data file's "File" still lets
// that data file be read.
TEST_F(EventTableReaderTest, ALineRefusedAtItsSweepNumberLeavesTheNextDataFileToBeRead) {
  struct Case {
    const char* sweep;
    std::string message;
  };
  const Case cases[] = {
      {"9", ImportError("does not match the opened data file")},
      {"0", RecordError("is corrupted", 1, "Event")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sweep);
    StartAgainWith({"a.abf", "b.abf"});
    std::int32_t longest = 0;
    ASSERT_TRUE(Open(TwoFileTable("a.abf", c.sweep), &longest));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{c.message});
    ASSERT_EQ(document->fileTable.count, 1);
    EXPECT_EQ(std::string(document->fileTable.records[0].path), "b.abf");
    EXPECT_EQ(Events(0, 1).count, 1);
  }
}

TEST_F(EventTableReaderTest, UnknownKeywordsAndUndefinedEntries) {
  FakeFiles()["b.abf"] = FakeFile{{FakeSweep{0.0, 1000, 1e-4, false, {}}}};
  std::string table = TwoFileTable("x.dat", "");
  table.replace(table.find("pClamp6\tx.dat"), 7, "Axograph");
  std::int32_t longest = 0;
  ASSERT_TRUE(Open(table, &longest));
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Unknown data file type."});
  ASSERT_EQ(document->fileTable.count, 1);

  // "Undefined" names no file: choosing one opens nothing.
  TearDown();
  SetUp();
  FakeFiles()["b.abf"] = FakeFile{{FakeSweep{0.0, 1000, 1e-4, false, {}}}};
  table = TwoFileTable("x.dat", "");
  const std::string line = "pClamp6\tx.dat\t1\t1\t3\t1\t0\t1.000000E+00";
  table.replace(table.find(line), line.size(), "Undefined");
  messages.Clear();
  messages.answers = {MessageBoxAnswerNo};
  ChosenPaths() = {"b.abf"};
  ASSERT_TRUE(Open(table, &longest));
  EXPECT_TRUE(messages.Saw("Cannot open the file \"Undefined\""));
  ASSERT_EQ(document->fileTable.count, 1);
  EXPECT_EQ(Record(0, 1).tagValue, 4.0);
}

// A version 5 table over data.abf (ThreeSweeps: sweeps of 0.1, 0.1 and 0.2 s,
// the last in two records) whose sweep lines are given.
std::string TableWithSweepLines(const std::vector<std::string>& sweeps) {
  std::vector<std::string> lines = {"5", "File", "pClamp6\tdata.abf\t1\t1\t3\t1\t0\t1.000000E+00", "Sweeps"};
  lines.insert(lines.end(), sweeps.begin(), sweeps.end());
  lines.insert(lines.end(), {"Segments", "1\t1\t0.020000\t0.080000\t", "Events", "1\t0.03000000\t0\t2e-12\t1\t0"});
  std::string text;
  for (const std::string& line : lines) (text += line) += "\r\n";
  return text;
}

TEST_F(EventTableReaderTest, OpenEventsGivesEachSweepTheRangeAndValueItsLineHolds) {
  FakeFiles()["data.abf"] = ThreeSweeps();
  // The front end would set 0.01 .. 0.05, 0 .. 0.1 and 0.02 .. 0.0999.
  const std::string table = TableWithSweepLines({"1\t0.100000\t0.020000\t0.080000\t1.5000000E-03\t2.0000000E+00\t",
                                                 "2\t0.100000\t0.000000\t0.000000\t0.0000000E+00\t0.0000000E+00\t",
                                                 "3\t0.200000\t0.050000\t0.200000\t-7.0000000E-02\t0.0000000E+00\t"});
  std::int32_t longest = 0;
  ASSERT_TRUE(Open(table, &longest)) << (messages.shown.empty() ? "" : messages.Texts()[0]);
  EXPECT_TRUE(messages.shown.empty());
  struct Case {
    std::int32_t record;
    double start, end, value;
  };
  // A sweep's range is its first record's, and may run on into its
  // continuation; the continuation keeps what the front end gave it.
  for (const Case c : {Case{1, 0.02, 0.08, 1.5e-3}, Case{2, 0, 0, 0}, Case{3, 0.05, 0.2, -0.07}, Case{4, 0, 0.04, 0}}) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(Record(0, c.record).relevantStart, c.start);
    EXPECT_EQ(Record(0, c.record).relevantEnd, c.end);
    EXPECT_EQ(Record(0, c.record).relevantValue, c.value);
  }
  EXPECT_EQ(Record(0, 1).tagValue, 2.0);
  const std::string saved = Save("saved.evt");
  EXPECT_NE(saved.find("Sweeps\r\n1\t0.100000\t0.020000\t0.080000\t1.5000000E-03\t2.0000000E+00\t\r\n"
                       "2\t0.100000\t0.000000\t0.000000\t0.0000000E+00\t0.0000000E+00\t\r\n"
                       "3\t0.200000\t0.050000\t0.200000\t-7.0000000E-02\t0.0000000E+00\t\r\nSegments"),
            std::string::npos)
      << saved;
}

TEST_F(EventTableReaderTest, ASweepRangeOutsideItsSweepClosesTheFileWithItsLine) {
  const std::string sweep1 = "1\t0.100000\t0.010000\t0.050000\t0.0000000E+00\t0.0000000E+00\t";
  struct Case {
    const char* name;
    std::string line;  // the second sweep line; the sweep lasts 0.1 s, in samples of 100 us
    bool accepted;
  };
  const Case cases[] = {
      {"the whole sweep", "2\t0.100000\t0.000000\t0.100000\t0\t0\t", true},
      {"an end less than a sample past the sweep", "2\t0.100000\t0.000000\t0.100090\t0\t0\t", true},
      {"a start before the sweep", "2\t0.100000\t-0.000001\t0.050000\t0\t0\t", false},
      {"an end before the start", "2\t0.100000\t0.060000\t0.050000\t0\t0\t", false},
      {"an end a sample and a half past the sweep", "2\t0.100000\t0.000000\t0.100150\t0\t0\t", false},
      {"a start beyond the sweep", "2\t0.100000\t0.200000\t0.300000\t0\t0\t", false},
      {"the duration field does not widen the sweep", "2\t9.000000\t0.000000\t5.000000\t0\t0\t", false},
      {"a start that is no number", "2\t0.100000\tnan\t0.050000\t0\t0\t", false},
      {"an end too large for a double", "2\t0.100000\t0.000000\t1e999\t0\t0\t", false},
      {"an infinite end", "2\t0.100000\t0.000000\tinf\t0\t0\t", false},
      {"a value that is no number", "2\t0.100000\t0.000000\t0.050000\tnan\t0\t", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    messages.Clear();
    FakeFiles()["data.abf"] = ThreeSweeps();
    std::int32_t longest = 0;
    EXPECT_EQ(Open(TableWithSweepLines({sweep1, c.line}), &longest), c.accepted);
    if (c.accepted) {
      EXPECT_TRUE(messages.shown.empty()) << messages.Texts()[0];
      ASSERT_EQ(document->fileTable.count, 1);
      EXPECT_EQ(Record(0, 2).relevantEnd, std::stod(SplitFields(c.line)[3]));
    } else {
      EXPECT_EQ(messages.Texts(), std::vector<std::string>{RecordError("is corrupted", 2, "Sweep")});
      EXPECT_EQ(document->fileTable.count, 0) << "the file whose sections failed is closed";
    }
  }
}

// Changes the working folder for one scope.
class ScopedWorkingFolder {
 public:
  explicit ScopedWorkingFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~ScopedWorkingFolder() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

TEST_F(EventTableReaderTest, ATableEntryForAnOpenDataFileAddsNothingAndSaysSo) {
  namespace fs = std::filesystem;
  // The scratch folder is made anew for every case, under the same name.
  const fs::path data = Scratch() / "data.abf";
  auto makeFiles = [&] {
    WriteTextFile(data, "samples");
    WriteTextFile(Scratch() / "copy.abf", "samples");
    fs::create_directories(Scratch() / "sub");
    fs::create_symlink(data, Scratch() / "link.abf");
    fs::create_hard_link(data, Scratch() / "hard.abf");
  };
  struct Case {
    const char* name;
    std::string path;  // as the table names the file
    int channel;
    bool added;
  };
  const Case cases[] = {
      {"the same path", data.string(), 0, false},
      {"a symbolic link to it", (Scratch() / "link.abf").string(), 0, false},
      {"a hard link to it", (Scratch() / "hard.abf").string(), 0, false},
      {"a path through another folder", (Scratch() / "sub" / ".." / "data.abf").string(), 0, false},
      {"a path relative to the working folder", "data.abf", 0, false},
      {"another channel of it", data.string(), 1, true},
      {"a copy of it", (Scratch() / "copy.abf").string(), 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    makeFiles();
    ScopedWorkingFolder folder(Scratch());
    for (const Case& any : cases) FakeFiles()[any.path] = ThreeSweeps();
    FakeFiles()["b.abf"] = FakeFile{{FakeSweep{0.0, 1000, 1e-4, false, {}}}};
    OpenFake(data.string());
    AddEvent(0, 1, {0.02, 0, 0, 2e-12, 0, 1, EventTypeEvent});
    messages.Clear();
    std::string table = TwoFileTable(c.path, "1\t0.02000000\t0\t2e-12\t1\t0");
    if (c.channel != 0) table.replace(table.find("\t1\t1\t3\t1\t0\t"), 11, "\t1\t1\t3\t1\t1\t");
    std::int32_t longest = 0;
    ASSERT_TRUE(Open(table, &longest)) << "the table's other file is added";
    std::vector<std::string> paths;
    for (std::int32_t f = 0; f < document->fileTable.count; ++f) paths.push_back(document->fileTable.records[f].path);
    if (c.added) {
      EXPECT_EQ(paths, (std::vector<std::string>{data.string(), c.path, "b.abf"}));
      EXPECT_TRUE(messages.shown.empty()) << messages.Texts()[0];
    } else {
      EXPECT_EQ(paths, (std::vector<std::string>{data.string(), "b.abf"}));
      const std::string where = c.path == data.string() ? "" : " as \"" + data.string() + "\"";
      EXPECT_EQ(messages.Texts(),
                std::vector<std::string>{"The event table names the data file \"" + c.path +
                                         "\", which is open already" + where +
                                         ". Its entry in the event table is skipped, so that its events are not "
                                         "read a second time. To read them from the table, remove the open file "
                                         "from the file list first."});
      EXPECT_EQ(TotalEvents(0), 1) << "the open file's events, once";
      EXPECT_EQ(Record(0, 1).tagValue, 0.0) << "nothing of the skipped entry is read";
    }
    EXPECT_EQ(Record(static_cast<std::int32_t>(paths.size()) - 1, 1).tagValue, 4.0) << "b.abf is read";
  }
}

TEST_F(EventTableReaderTest, ATableThatNamesOneFileTwiceReadsItsEventsOnce) {
  FakeFiles()["a.abf"] = FakeFile{{FakeSweep{0.0, 1000, 1e-4, false, {}}}};
  std::string table = TwoFileTable("a.abf", "1\t0.02000000\t0\t2e-12\t1\t0");
  table.replace(table.find("pClamp6\tb.abf"), 13, "pClamp6\ta.abf");
  std::int32_t longest = 0;
  ASSERT_TRUE(Open(table, &longest));
  ASSERT_EQ(document->fileTable.count, 1);
  EXPECT_EQ(TotalEvents(0), 1);
  EXPECT_EQ(Record(0, 1).tagValue, 2.0) << "the first entry is read";
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_TRUE(messages.Saw("\"a.abf\", which is open already. Its entry")) << messages.Texts()[0];
  const std::string saved = Save("once.evt");
  EXPECT_EQ(saved.find("File\r\n", saved.find("File\r\n") + 1), std::string::npos) << saved;
}

// The type keyword of a data-file line is its whole token, compared
// exactly: "ABF" is pClamp's other keyword, the tab behind "Korvel" ends its
// keyword, "Undefined" names no file to open, and any other word is an
// unknown type, reported and skipped to the next data file.
TEST_F(EventTableReaderTest, UnknownTypeKeywordsAreReported) {
  struct Case {
    std::string line;  // the first data file's line
    std::uint8_t opened;  // the type the first data file opened as; DataFileUnknown: none
    std::vector<int> messages;
  };
  const std::string pclamp = "\ta.abf\t1\t1\t3\t1\t0\t1.000000E+00";
  const Case cases[] = {
      {"ABF" + pclamp, DataFilePClamp, {}},
      {"Korvel\ta.abf\t0\t", DataFileKorvel, {}},
      {"pclamp6" + pclamp, DataFileUnknown, {484}},
      {"Pulses" + pclamp, DataFileUnknown, {484}},
      // No 484: the user is asked about the file, which cannot be opened.
      {"Undefined", DataFileUnknown, {482}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TearDown();
    SetUp();
    ScopedFakeFrontEnd korvel(DataFileKorvel);
    FakeFiles()["a.abf"] = FakeFile{{FakeSweep{0.0, 1000, 1e-4, false, {}}}};
    FakeFiles()["b.abf"] = FakeFile{{FakeSweep{0.0, 1000, 1e-4, false, {}}}};
    std::string table = TwoFileTable("a.abf", "");
    table.replace(0, table.find("\r\nSweeps"), "5\r\nFile\r\n" + c.line);
    messages.Clear();
    messages.answers = {MessageBoxAnswerYes};
    std::int32_t longest = 0;
    ASSERT_TRUE(Open(table, &longest));
    EXPECT_EQ(messages.Ids(), c.messages);
    const std::int32_t read = c.opened == DataFileUnknown ? 1 : 2;
    ASSERT_EQ(document->fileTable.count, read);
    if (c.opened != DataFileUnknown) {
      EXPECT_EQ(document->fileTable.records[0].type, c.opened);
    }
    EXPECT_EQ(std::string(document->fileTable.records[read - 1].path), "b.abf");
  }
}

}  // namespace
