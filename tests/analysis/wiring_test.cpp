// The detection, event-table and histogram-fit commands as the program
// reaches them: through the menu dispatch and the File commands, with the
// fit host the program installs.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "analysis_commands/application.h"
#include "analysis/detection.h"
#include "analysis/event_table_file.h"
#include "analysis/file_choice.h"
#include "analysis/step_fit.h"
#include "analysis_commands/detection_commands.h"
#include "analysis_commands/event_commands.h"
#include "analysis_commands/file_commands.h"
#include "analysis_commands/histogram_commands.h"
#include "analysis_commands/menu_commands.h"
#include "analysis_windows/fit_parameters_window.h"
#include "numerics/fit/fit_methods.h"
#include "resources/vyr/file_type_dialog_templates.h"
#include "resources/vyr/vyr_resources.h"
#include "analysis/histogram_fit_target.h"
#include "tests/analysis/detect_support.h"
#include "tests/support/fit_reference/fit_reference.h"

namespace {

using plat::testing::DialogDriver;

constexpr double kDt = 1e-4;
constexpr double kOpen = 2e-12;
constexpr double kSigma = 0.1e-12;

// A two-level trace: closed, then a level change every `dwell` samples
// (none in the last 200), Gaussian noise from a fixed seed.
struct Trace {
  std::vector<float> samples;
  std::int32_t transitions = 0;
};

Trace SquareTrace(std::uint32_t seed, std::int32_t n, std::int32_t dwell, double sigma = kSigma) {
  std::mt19937 rng(seed);
  auto uniform = [&rng]() { return (rng() + 0.5) / 4294967296.0; };
  Trace t;
  t.samples.resize(n);
  bool open = false;
  for (std::int32_t i = 0; i < n; ++i) {
    if (i > 0 && i % dwell == 0 && i < n - 200) {
      open = !open;
      ++t.transitions;
    }
    double noise = std::sqrt(-2 * std::log(uniform())) * std::cos(2 * M_PI * uniform());
    t.samples[i] = static_cast<float>((open ? kOpen : 0.0) + sigma * noise);
  }
  return t;
}

std::deque<std::string>& ChosenPaths() {
  static std::deque<std::string> paths;
  return paths;
}
std::vector<std::string>& ChooserTitles() {
  static std::vector<std::string> titles;
  return titles;
}
int ChooseQueued(WindowRecord*, char* path, const char* title, const char*, int) {
  ChooserTitles().push_back(title);
  if (ChosenPaths().empty()) return 0;
  CopyPathString(path, ChosenPaths().front().c_str());
  ChosenPaths().pop_front();
  return 1;
}

class WiringTest : public DetectTest {
 protected:
  void SetUp() override {
    DetectTest::SetUp();
    previousChooser_ = SetFileChooser(ChooseQueued);
    ChosenPaths().clear();
    ChooserTitles().clear();
    harness.ReportFailuresWith([](const std::string& s) { ADD_FAILURE() << s; });
  }
  void TearDown() override {
    SetFileChooser(previousChooser_);
    DetectTest::TearDown();
  }
  // One fake file of the traces, one sweep record each, a second apart.
  void LoadTraces(std::vector<Trace> traces, const char* path = "sim.abf") {
    traces_[path] = std::move(traces);
    FakeFile file;
    const std::vector<Trace>& held = traces_[path];
    for (std::size_t s = 0; s < held.size(); ++s) {
      file.sweeps.push_back(
          FakeSweep{static_cast<double>(s), static_cast<std::int32_t>(held[s].samples.size()), kDt, false, {}});
    }
    file.sample = [&held](std::int32_t r, std::int32_t i) { return held[r].samples[i]; };
    FakeFiles()[path] = file;
    ASSERT_GE(OpenFake(path), 0);
    DataSettings& s = document->dataSettings;
    s.riseTime = 5e-4;
    s.amplitudeMode = 1;
    s.amplitude = kOpen;
    s.thresholdMode = 1;
    s.search = 3;
    s.noiseEstimate = kSigma;
    s.noiseLimit = 3;
    s.sweepStartingLevel = 0;
  }
  void AddEvent(std::int32_t file, std::int32_t record, double time) {
    EventList* list = &Events(file, record);
    std::int32_t e = AppendEvent(frame, list, time);
    ASSERT_GE(e, 0);
    list->records[e] = EventRecord{time, 0, 0, kOpen, 0, 1, EventTypeEvent};
  }
  std::vector<std::int32_t> Counts(std::int32_t file) {
    std::vector<std::int32_t> counts;
    const SweepTable& t = document->fileTable.records[file].sweeps;
    for (std::int32_t i = 0; i < t.count; ++i) counts.push_back(t.records[i].events.count);
    return counts;
  }
  std::string WriteTable(const std::string& name, const std::string& text) {
    std::filesystem::path path = Scratch() / name;
    WriteTextFile(path, text);
    return path.string();
  }
  std::map<std::string, std::vector<Trace>> traces_;
  FileChooser previousChooser_ = nullptr;
};

// ---------------------------------------------------------------- menus

TEST_F(WiringTest, AnalysisMenuItemsRunTheirDetection) {
  LoadTraces({SquareTrace(1, 3000, 250), SquareTrace(2, 3000, 300), SquareTrace(3, 3000, 350)});
  const std::int32_t n1 = traces_["sim.abf"][0].transitions;
  const std::int32_t n2 = traces_["sim.abf"][1].transitions;
  const std::int32_t n3 = traces_["sim.abf"][2].transitions;

  DispatchMenuCommand(frame, 233, 1);  // Sweep
  EXPECT_EQ(Counts(0), (std::vector<std::int32_t>{0, n1, 0, 0}));
  EXPECT_EQ(document->fileTable.eventsSaved, 0);

  LoadSweep(document, 0, 2);
  DispatchMenuCommand(frame, 233, 2);  // All Remaining
  EXPECT_EQ(Counts(0), (std::vector<std::int32_t>{0, n1, n2, n3}));
  EXPECT_EQ(document->leakTemplate.currentSweep, 2) << "the run ends where it started";

  for (std::int32_t r = 1; r <= 3; ++r) Events(0, r).count = 0;
  DispatchMenuCommand(frame, 233, 3);  // All
  EXPECT_EQ(Counts(0), (std::vector<std::int32_t>{0, n1, n2, n3}));
  // Items past the end and other menus' numbers change nothing.
  DispatchMenuCommand(frame, 233, 4);
  DispatchMenuCommand(frame, 205, 6);
  EXPECT_EQ(document->dataWindow.detectionDialog, nullptr);
  EXPECT_TRUE(messages.shown.empty()) << messages.Texts()[0];
}

TEST_F(WiringTest, DataDetectionOpensTheDialogOnTheNextStep) {
  LoadTraces({SquareTrace(4, 3000, 400)});
  AddEvent(0, 1, (400 - 0.5) * kDt);
  DispatchMenuCommand(frame, 205, 5);
  ASSERT_NE(document->dataWindow.detectionDialog, nullptr);
  EXPECT_EQ(document->dataWindow.proposal.proposalShown, 1);
  EXPECT_NEAR(document->dataWindow.proposal.proposalTime, (800 - 0.5) * kDt, kDt)
      << "the proposal follows the sweep's last event";
}

// ---------------------------------------------------------------- File commands and the dialog

TEST_F(WiringTest, NewClosesTheDialogAndOpenDataProposesInTheNewFile) {
  LoadTraces({SquareTrace(5, 3000, 500)});
  StartDetection(frame);
  ASSERT_NE(document->dataWindow.detectionDialog, nullptr);
  // A second file becomes current and the open dialog proposes in it.
  LoadTraces({SquareTrace(6, 3000, 700)}, "second.abf");
  EXPECT_EQ(document->fileTable.currentFile, 1);
  EXPECT_EQ(document->dataWindow.proposal.proposalShown, 1);
  EXPECT_NEAR(document->dataWindow.proposal.proposalTime, (700 - 0.5) * kDt, kDt);

  document->fileTable.eventsSaved = 1;
  NewDocument(frame);
  EXPECT_EQ(document->dataWindow.detectionDialog, nullptr);
  EXPECT_EQ(document->dataWindow.detectionMode, 0);
  EXPECT_EQ(document->fileTable.count, 0);
}

TEST_F(WiringTest, EraseEventsFromRemovesEverythingAfterThePosition) {
  FakeFiles()["a.abf"] = FakeFile{{FakeSweep{0, 100, kDt, false, {}}, FakeSweep{1, 100, kDt, false, {}}, FakeSweep{2, 100, kDt, false, {}}}};
  FakeFiles()["b.abf"] = FakeFile{{FakeSweep{0, 100, kDt, false, {}}, FakeSweep{1, 100, kDt, false, {}}}};
  struct Case {
    const char* name;
    std::int32_t file, record, event;
    bool removed;
    std::vector<std::int32_t> a, b;  // events left per record (header first)
  };
  const Case cases[] = {
      {"from the first sweep on", 0, 1, 0, true, {0, 0, 0, 0}, {0, 0, 0}},
      {"inside the second sweep", 0, 2, 1, true, {0, 3, 1, 0}, {0, 0, 0}},
      {"past the end of a sweep", 0, 2, 5, true, {0, 3, 3, 0}, {0, 0, 0}},
      {"the header record of a file", 1, 0, 0, true, {0, 3, 3, 3}, {0, 0, 0}},
      {"the last sweep of the last file", 1, 2, 2, true, {0, 3, 3, 3}, {0, 3, 2}},
      {"a file that is not open", 2, 1, 0, false, {0, 3, 3, 3}, {0, 3, 3}},
  };
  OpenFake("a.abf");
  OpenFake("b.abf");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::int32_t f = 0; f < 2; ++f) {
      for (std::int32_t r = 1; r < document->fileTable.records[f].sweeps.count; ++r) {
        Events(f, r).count = 0;
        for (int e = 0; e < 3; ++e) AddEvent(f, r, r + 0.001 * (e + 1));
      }
    }
    EXPECT_EQ(EraseEventsFrom(frame, c.file, c.record, c.event), c.removed);
    EXPECT_EQ(Counts(0), c.a);
    EXPECT_EQ(Counts(1), c.b);
  }
  // Nothing left to remove: false.
  EXPECT_TRUE(EraseEventsFrom(frame, 0, 1, 0));
  EXPECT_FALSE(EraseEventsFrom(frame, 0, 1, 0));
  EXPECT_TRUE(messages.shown.empty()) << messages.Texts()[0];
}

TEST_F(WiringTest, OpenEventsReopensTheDataFilesAndMakesTheFirstCurrent) {
  FakeFiles()["a.abf"] = FakeFile{{FakeSweep{0, 1000, kDt, false, {}}, FakeSweep{1, 1500, kDt, false, {}}}};
  FakeFiles()["b.abf"] = FakeFile{{FakeSweep{3, 2500, kDt, false, {}}}};
  OpenFake("a.abf");
  OpenFake("b.abf");
  AddEvent(0, 2, 1.01);
  AddEvent(1, 1, 3.02);
  const std::string table = (Scratch() / "pair.evt").string();
  CopyPathString(document->fileTable.eventFileName, table.c_str());
  document->fileTable.eventsUntitled = 0;
  ASSERT_EQ(SaveEventTable(frame, false), 0);
  const std::string saved = ReadWhole(table);
  document->fileTable.eventsSaved = 1;
  NewDocument(frame);

  // On an empty document the table takes the event file's name.
  ChosenPaths() = {table};
  DispatchMenuCommand(frame, 202, 3);
  EXPECT_EQ(ChooserTitles(), std::vector<std::string>{"Event file:"});
  ASSERT_EQ(document->fileTable.count, 2);
  EXPECT_EQ(std::string(document->fileTable.eventFileName), table);
  EXPECT_EQ(document->fileTable.eventsUntitled, 0);
  EXPECT_EQ(document->fileTable.eventsSaved, 1);
  EXPECT_EQ(document->fileTable.currentFile, 0) << "the first file the table named";
  EXPECT_EQ(document->leakTemplate.currentSweep, 1);
  EXPECT_EQ(document->dataSettings.loadedPoints, 1000);
  EXPECT_EQ(document->dataSettings.bufferPoints, 2500) << "sized by the longest sweep of the table";
  EXPECT_EQ(Counts(0), (std::vector<std::int32_t>{0, 0, 1}));
  EXPECT_EQ(Counts(1), (std::vector<std::int32_t>{0, 1}));
  document->fileTable.eventsSaved = 0;
  ASSERT_EQ(SaveEvents(frame), 0);
  EXPECT_EQ(ReadWhole(table), saved) << "saved under the name it was opened from";

  // With files open, the table's files are added and the table has changed;
  // the files that are open already are not added again.
  FakeFiles()["c.abf"] = FakeFile{{FakeSweep{5, 500, kDt, false, {}}}};
  const std::string third = (Scratch() / "third.evt").string();
  WriteTextFile(third, saved + "File\r\npClamp6\tc.abf\t1\t1\t3\t1\t0\t1.000000E+00\r\nSweeps\r\n"
                               "1\t0.050000\t0.000000\t0.000000\t0.0000000E+00\t0.0000000E+00\t\r\n"
                               "Segments\r\n1\t0\t\r\nEvents\r\n");
  ChosenPaths() = {third};
  OpenEventFile(frame);
  ASSERT_EQ(document->fileTable.count, 3);
  EXPECT_EQ(std::string(document->fileTable.records[2].path), "c.abf");
  EXPECT_EQ(Counts(0), (std::vector<std::int32_t>{0, 0, 1})) << "the open files' events, once";
  EXPECT_EQ(Counts(1), (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(document->fileTable.currentFile, 2);
  EXPECT_EQ(document->fileTable.eventsSaved, 0);
  EXPECT_EQ(messages.Ids(), (std::vector<int>{503, 503}));

  // Cancel, and a file that cannot be read: nothing changes.
  messages.Clear();
  document->fileTable.eventsSaved = 1;
  ChosenPaths().clear();
  OpenEventFile(frame);
  ChosenPaths() = {(Scratch() / "absent.evt").string()};
  OpenEventFile(frame);
  EXPECT_EQ(document->fileTable.count, 3);
  EXPECT_EQ(document->fileTable.eventsSaved, 1);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].stringId, 445);
}

TEST_F(WiringTest, ATableThatCannotBeOpenedDoesNotNameTheDocument) {
  // A table of version 2 is for Load Events; Open Events refuses it.
  const std::string old = WriteTable("v2.evt", "2\r\nSweeps\r\n1\t0\t0.1\t0\t0.1\t0\t0\r\nEvents\r\n");
  const std::string before = ReadWhole(old);
  ChosenPaths() = {old};
  OpenEventFile(frame);
  EXPECT_EQ(messages.Ids(), std::vector<int>{487});
  EXPECT_EQ(document->fileTable.count, 0);
  EXPECT_EQ(document->fileTable.eventsUntitled, 1);
  EXPECT_STREQ(document->fileTable.eventFileName, "");
  // Data opened and detected next is saved under a new name, never over the old table.
  LoadTraces({SquareTrace(9, 2000, 500)});
  DetectAllEvents(frame);
  ChosenPaths() = {(Scratch() / "new.evt").string()};
  EXPECT_EQ(SaveEvents(frame), 0);
  EXPECT_EQ(ChooserTitles().back(), "Save event list as:");
  EXPECT_EQ(ReadWhole(old), before);
  EXPECT_TRUE(std::filesystem::exists(Scratch() / "new.evt"));
}

TEST_F(WiringTest, LoadEventsReplacesTheEventsOfTheOpenFile) {
  FakeFiles()["a.abf"] = FakeFile{{FakeSweep{0, 1000, kDt, false, {}}, FakeSweep{1, 1000, kDt, false, {}}, FakeSweep{2, 1000, kDt, false, {}}}};
  OpenFake("a.abf");
  AddEvent(0, 1, 0.01);
  AddEvent(0, 3, 2.01);
  AddEvent(0, 3, 2.02);
  // A table without a version line: times count from each sweep's start.
  const std::string table = WriteTable("old.evt", "1\t0.02\t0\t0\t2e-12\t0\t1\r\n2\t0.05\t2e-12\t0\t0\t0\t0\r\n");
  // Modal dialogs come from the program's resources (the detached frame of
  // these tests has no menu bar to build, so only this test names them).
  document->instance = &VyrResources();
  auto chooseVyr = [](DialogDriver& d) {
    d.Choose(3, 1);
    d.Click(1);
  };

  // "No" to the question: nothing else happens, no dialog.
  messages.answers = {MessageBoxAnswerNo};
  LoadEvents(frame);
  EXPECT_EQ(messages.Ids(), std::vector<int>{439});
  EXPECT_EQ(Counts(0), (std::vector<std::int32_t>{0, 1, 0, 2}));
  EXPECT_TRUE(ChooserTitles().empty());

  // "Yes": asked once though two sweeps hold events, then the format and the file.
  StartDetection(frame);
  ASSERT_NE(document->dataWindow.detectionDialog, nullptr);
  document->fileTable.selectedEvent = 1;
  messages.Clear();
  messages.answers = {MessageBoxAnswerYes};
  harness.OnModal(kLoadEventsDialogId, chooseVyr);
  ChosenPaths() = {table};
  DispatchMenuCommand(frame, 202, 8);
  EXPECT_EQ(document->fileTable.selectedEvent, -1) << "an event of the lists replaced stayed selected";
  EXPECT_EQ(messages.Ids(), std::vector<int>{439}) << messages.Texts().back();
  EXPECT_EQ(harness.PendingScripts(), 0u);
  EXPECT_EQ(ChooserTitles(), std::vector<std::string>{"Event file:"});
  EXPECT_EQ(document->eventFileType, 1);
  EXPECT_EQ(Counts(0), (std::vector<std::int32_t>{0, 1, 1, 0}));
  EXPECT_NEAR(Events(0, 2).records[0].time, 1.05, 1e-12);
  EXPECT_EQ(document->dataWindow.detectionDialog, nullptr) << "loading closes the Detection dialog";

  // Cancel in the format dialog: the events stay.
  messages.Clear();
  ChooserTitles().clear();
  messages.answers = {MessageBoxAnswerYes};
  harness.OnModal(kLoadEventsDialogId, [](DialogDriver& d) { d.Click(2); });
  LoadEvents(frame);
  EXPECT_EQ(Counts(0), (std::vector<std::int32_t>{0, 1, 1, 0}));
  EXPECT_TRUE(ChooserTitles().empty());

  // Two files and the program's own format: refused before any question or dialog.
  document->instance = nullptr;
  FakeFiles()["b.abf"] = FakeFile{{FakeSweep{0, 1000, kDt, false, {}}}};
  OpenFake("b.abf");
  messages.Clear();
  LoadEvents(frame);
  EXPECT_EQ(messages.Ids(), std::vector<int>{488});
  EXPECT_EQ(Counts(0), (std::vector<std::int32_t>{0, 1, 1, 0}));
}

// What Load Events may change, as text so that a difference reads: every
// field of every event of every open file, every record's tag value, the
// Events window's first row, the selected event, the saved flag and whether
// the Detection dialog is open.
std::vector<std::string> LoadEventsState(const DocumentState* d) {
  std::vector<std::string> rows;
  char row[256];
  const FileTable& files = d->fileTable;
  for (std::int32_t f = 0; f < files.count; ++f) {
    const SweepTable& t = files.records[f].sweeps;
    for (std::int32_t r = 0; r < t.count; ++r) {
      std::snprintf(row, sizeof row, "file %d record %d tag %.17g", f, r, t.records[r].tagValue);
      rows.push_back(row);
      for (std::int32_t e = 0; e < t.records[r].events.count; ++e) {
        const EventRecord& v = t.records[r].events.records[e];
        std::snprintf(row, sizeof row, "file %d record %d event %d: %.17g %.17g %.17g %.17g %d %d %d", f, r, e, v.time,
                      v.value, v.amplitudeBefore, v.amplitudeAfter, v.sampleIndex, v.level, v.type);
        rows.push_back(row);
      }
    }
  }
  std::snprintf(row, sizeof row, "first row %d, selected %d, saved %d, detection %s", d->eventsWindow.firstVisibleRow,
                files.selectedEvent, files.eventsSaved, d->dataWindow.detectionDialog != nullptr ? "open" : "closed");
  rows.push_back(row);
  return rows;
}

// The user answers Yes to the erase, but the file is refused: read whole,
// a table whose lines went wrong after some that read, one of the
// program's own tables read as the dialog offers (the program's own
// format, which takes only tables of one data file, not those Save Events
// writes), a dwell file that stops half-way. Whichever way, the document
// is left as it was, and none of what was read before the refusal stays.
TEST_F(WiringTest, ATableLoadEventsRefusesLeavesTheEventsAsTheyWere) {
  constexpr int kOffered = -1;  // the dialog's own choice, as the user found it
  struct Case {
    const char* claim;
    int type;  // chosen in the dialog: 0 SKM, 1 the program's own, or kOffered
    std::function<std::string()> write;
  };
  const Case cases[] = {
      {"a table damaged after lines that read", 1,
       [this] {
         return WriteTable("damaged.evt",
                              "2\r\nSweeps\r\n1\t0.000000\t0.1\t0\t0.1\t0\t7\r\nEvents\r\n"
                              "1\t0.02\t0\t2e-12\t1\t0\r\n1\t0.03\t2e-12\t0\t1.5\t0\r\n");
       }},
      {"a table Save Events wrote, in the format the dialog offers", kOffered,
       [this] {
         const std::string path = (Scratch() / "saved.evt").string();
         FileTable& files = document->fileTable;
         CopyPathString(files.eventFileName, path.c_str());
         files.eventsUntitled = 0;
         EXPECT_EQ(SaveEventTable(frame, false), 0);
         return path;
       }},
      {"a file too large to read", 1,
       [this] {
         const std::filesystem::path path = Scratch() / "huge.evt";
         std::ofstream(path, std::ios::binary) << "1\t0.02\t0\t0\t2e-12\t0\t1\r\n";
         std::filesystem::resize_file(path, std::uintmax_t{INT32_MAX} + 1);
         return path.string();
       }},
      {"a dwell file whose third class its table lacks", 0,
       [this] {
         WriteTable("run.tbl", "class\tamplitude(pA)\tsd\r\n1\t0.0\t0.1\r\n2\t2.0\t0.1\r\nTransition\r\n");
         return WriteTable("run.dwt", "Segment: 1\r\n0\t10\r\n1\t20\r\n2\t5\r\n");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.claim);
    TearDown();
    SetUp();
    FakeFiles()["a.abf"] =
        FakeFile{{FakeSweep{0, 1000, kDt, false, {}}, FakeSweep{1, 1000, kDt, false, {}}, FakeSweep{2, 1000, kDt, false, {}}}};
    OpenFake("a.abf");
    AddEvent(0, 1, 0.01);
    AddEvent(0, 3, 2.01);
    AddEvent(0, 3, 2.02);
    Record(0, 1).tagValue = 3.5;
    Record(0, 2).tagValue = -1.25;
    document->instance = &VyrResources();
    StartDetection(frame);
    ASSERT_NE(document->dataWindow.detectionDialog, nullptr);
    const std::string path = c.write();
    document->eventsWindow.firstVisibleRow = 1;
    document->fileTable.selectedEvent = 1;
    const std::vector<std::string> before = LoadEventsState(document);
    messages.Clear();
    messages.answers = {MessageBoxAnswerYes};
    const int type = c.type;
    harness.OnModal(kLoadEventsDialogId, [type](DialogDriver& d) {
      if (type != kOffered) d.Choose(3, type);
      d.Click(1);
    });
    ChosenPaths() = {path};
    DispatchMenuCommand(frame, 202, 8);
    EXPECT_EQ(harness.PendingScripts(), 0u);
    ASSERT_EQ(messages.shown.size(), 2u) << "the question, then why the file was refused";
    EXPECT_EQ(messages.shown[0].stringId, 439);
    EXPECT_EQ(LoadEventsState(document), before);
  }
}

TEST_F(WiringTest, LoadEventsWithoutDataDoesNothing) {
  LoadEvents(frame);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_TRUE(ChooserTitles().empty());
}

// ---------------------------------------------------------------- histogram fits

class HistogramFitTest : public WiringTest {
 protected:
  // 30 % of the samples at 2 pA, the rest at 0 pA, noise 0.3 pA; bins of
  // 0.1 pA from -2 pA to 4 pA.
  void LoadTwoLevels() {
    std::mt19937 rng(99);
    std::normal_distribution<double> noise(0.0, kWideSigma);
    Trace t;
    for (std::int32_t i = 0; i < 20000; ++i) {
      const bool open = i % 1000 >= 700;
      t.samples.push_back(static_cast<float>((open ? kOpen : 0.0) + noise(rng)));
    }
    LoadTraces({t});
    BuildHistogramFrom(-2e-12, 6);
    ASSERT_EQ(document->sweepHistogram.includedCount, 20000);
  }
  // The sweep histogram from `origin` over `ticks` ticks of 1 pA, ten bins a
  // tick, unfiltered.
  void BuildHistogramFrom(double origin, std::int32_t ticks) {
    AmplitudeHistogram& h = document->sweepHistogram;
    h.origin = origin;
    h.tickStep = 1e-12;
    h.tickCount = ticks;
    h.binsPerTick = 10;
    h.filterMode = 0;
    BuildSweepHistogram(frame);
  }
  void StartTerms(std::vector<HistogramFitTerm> terms) {
    AmplitudeHistogram& h = document->sweepHistogram;
    h.termCount = static_cast<std::int32_t>(terms.size());
    for (std::size_t j = 0; j < terms.size(); ++j) h.terms[j] = terms[j];
    h.fitTolerance = 1e-9;
    h.fitMaxIterations = 200;
  }
  static constexpr double kWideSigma = 0.3e-12;
  // Set Detection takes the terms only while their Fit Parameters window is
  // open; a record stands for that window while it lives.
  struct FitWindowOpen {
    explicit FitWindowOpen(DocumentState* d) : document(d) { d->sweepHistogramWindow.fitWindow = &record; }
    ~FitWindowOpen() { document->sweepHistogramWindow.fitWindow = nullptr; }
    DocumentState* document;
    WindowRecord record{};
  };
};

TEST_F(HistogramFitTest, AutomaticFitRecoversTheLevelsOfATwoLevelTrace) {
  LoadTwoLevels();
  StartTerms({{0.5, -0.4e-12, 0.5e-12, 0}, {0.5, 2.5e-12, 0.5e-12, 0}});
  ASSERT_EQ(RunHistogramFit(frame, kSweepHistogramFit), kFitConverged);
  const AmplitudeHistogram& h = document->sweepHistogram;
  // The bin probabilities are exact, so the means carry no binning bias:
  // they land well inside a quarter of a bin (the sampling error is about
  // 0.003 pA here).
  const double bin = HistogramBinWidth(&h);
  EXPECT_NEAR(h.terms[0].current, 0.0, bin / 4);
  EXPECT_NEAR(h.terms[1].current, kOpen, bin / 4);
  EXPECT_NEAR(h.terms[0].weight, 0.7, 0.02);
  EXPECT_NEAR(h.terms[1].weight, 0.3, 0.02);
  EXPECT_NEAR(h.terms[0].stdDev, kWideSigma, 0.1 * kWideSigma);
  EXPECT_NEAR(h.terms[1].stdDev, kWideSigma, 0.1 * kWideSigma);
  EXPECT_NEAR(h.terms[0].countWeight + h.terms[1].countWeight, 20000, 20000 * 0.01)
      << "the expected counts cover the histogram";
  EXPECT_EQ(document->fitIterationLimit, 200);
  EXPECT_TRUE(messages.shown.empty()) << messages.Texts()[0];

  // Set Detection from the fitted terms: half the distance of the levels.
  const FitWindowOpen fitWindow(document);
  SetDetectionFromFit(frame);
  EXPECT_NEAR(document->dataSettings.threshold, kOpen / 2, bin / 4);
  EXPECT_EQ(document->dataSettings.noiseEstimate, std::max(h.terms[0].stdDev, h.terms[1].stdDev));
}

// What an independent optimiser (scipy) reaches from the terms a fit of the
// histogram ended with, on the bins the fit read.
ReferenceFit ReferenceFromTheEnd(DocumentState* document, std::int32_t which) {
  HistogramFitTarget fit;
  if (!BuildHistogramFitTarget(document, which, &fit)) return ReferenceFit{false, "the histogram has no bins"};
  const MixtureFitTarget& target = fit.target;
  std::vector<double> p;
  for (std::int32_t j = 0; j < target.histogram.termCount; ++j) {
    p.push_back(target.terms[j].weight);
    p.push_back(target.terms[j].current);
    p.push_back(target.terms[j].standardDeviation);
  }
  return RunGaussianReference(target.histogram, p, target.minimumDeviation);
}

// The log-likelihood a fit shows is only worth reporting at the binned
// optimum: at the default tolerance and iteration limit, a fit from a start
// a user would place either ends within 0.05 of what an independent
// optimiser reaches from its end point, or says that it did not converge.
// Four levels 1.2 pA apart under 0.45 pA of noise, 100,000 samples: a
// recording of a few channels, whose likelihood runs to hundreds of
// thousands.
TEST_F(HistogramFitTest, DefaultSettingsEndAtTheOptimumOrSaySo) {
  std::mt19937 rng(20240717);
  std::normal_distribution<double> noise(0.0, 0.45e-12);
  std::uniform_int_distribution<int> level(0, 3);
  Trace t;
  int current = 0;
  for (std::int32_t i = 0; i < 100000; ++i) {
    if (i % 50 == 0) current = level(rng);
    t.samples.push_back(static_cast<float>(current * 1.2e-12 + noise(rng)));
  }
  LoadTraces({t});
  AmplitudeHistogram& h = document->sweepHistogram;
  h.origin = -3e-12;
  h.tickStep = 1e-12;
  h.tickCount = 10;
  h.binsPerTick = 10;
  h.filterMode = 0;
  BuildSweepHistogram(frame);
  ASSERT_GT(h.includedCount, 99000);
  const auto start = [&] {
    StartTerms({{0.25, 0.2e-12, 0.5e-12, 0},
                {0.25, 1.1e-12, 0.5e-12, 0},
                {0.25, 2.3e-12, 0.5e-12, 0},
                {0.25, 3.5e-12, 0.5e-12, 0}});
  };
  start();
  h.fitTolerance = 1e-4;
  h.fitMaxIterations = 20;
  messages.Clear();
  const std::int32_t reason = RunHistogramFit(frame, kSweepHistogramFit);
  const std::vector<std::string> said = messages.Texts();
  const ReferenceFit reference = ReferenceFromTheEnd(document, kSweepHistogramFit);
  ASSERT_TRUE(reference.ran) << reference.error;
  if (reason == kFitConverged) {
    EXPECT_LT(reference.start - reference.optimum, 0.05) << "reported converged short of the optimum";
    EXPECT_TRUE(said.empty());
  } else {
    EXPECT_EQ(reason, kFitNotConverged);
    EXPECT_EQ(said, std::vector<std::string>{"Exceeded the maximum iteration. The fit did not converge."});
  }
}

// Three close levels (1.0, 1.6 and 2.2 pA, weights 0.5, 0.3 and 0.2) under
// 0.3 pA of noise, with the terms spread across the axis as a user places
// them: along the curved valley of correlated means, widths and weights an
// iteration can gain almost nothing far from the optimum. A fit that says it
// converged at the default settings ends within 0.05 of what an independent
// optimiser reaches from its end point; the others say why.
TEST_F(HistogramFitTest, CloseLevelsEndAtTheirOptimumOrSaySo) {
  const double levels[] = {1.0e-12, 1.6e-12, 2.2e-12};
  const double weights[] = {0.5, 0.3, 0.2};
  int converged = 0, fits = 0;
  for (std::int32_t samples : {20000, 200000})
    for (std::uint32_t seed : {1u, 2u, 3u}) {
      const std::string name = std::to_string(samples) + " samples, seed " + std::to_string(seed);
      std::mt19937 rng(20240900 + seed);
      std::normal_distribution<double> noise(0.0, 0.3e-12);
      std::uniform_real_distribution<double> pick(0.0, 1.0);
      Trace t;
      int level = 0;
      for (std::int32_t i = 0; i < samples; ++i) {
        if (i % 20 == 0) {
          const double u = pick(rng);
          level = u < weights[0] ? 0 : u < weights[0] + weights[1] ? 1 : 2;
        }
        t.samples.push_back(static_cast<float>(levels[level] + noise(rng)));
      }
      LoadTraces({t}, ("close" + name + ".abf").c_str());
      AmplitudeHistogram& h = document->sweepHistogram;
      h.origin = 0.0;
      h.tickStep = 0.5e-12;
      h.tickCount = 7;
      h.binsPerTick = 10;
      h.filterMode = 0;
      BuildSweepHistogram(frame);
      ASSERT_GT(h.includedCount, samples * 0.99) << name;
      const double step = h.tickCount * h.tickStep / 4;
      StartTerms({{1.0 / 3, step, step / 4, 0}, {1.0 / 3, 2 * step, step / 4, 0}, {1.0 / 3, 3 * step, step / 4, 0}});
      h.fitTolerance = 1e-4;
      h.fitMaxIterations = 20;
      messages.Clear();
      const std::int32_t reason = RunHistogramFit(frame, kSweepHistogramFit);
      const std::vector<std::string> said = messages.Texts();
      const ReferenceFit reference = ReferenceFromTheEnd(document, kSweepHistogramFit);
      ASSERT_TRUE(reference.ran) << reference.error;
      ++fits;
      if (reason == kFitConverged) {
        ++converged;
        EXPECT_LT(reference.start - reference.optimum, 0.05)
            << name << ": reported converged " << reference.start - reference.optimum << " short of the optimum";
        EXPECT_TRUE(said.empty()) << name;
        const double floor = h.tickStep / (10.0 * h.binsPerTick);
        for (std::int32_t j = 0; j < h.termCount; ++j) EXPECT_GT(h.terms[j].stdDev, floor * (1 + 1e-6)) << name;
      } else {
        EXPECT_EQ(reason, kFitNotConverged) << name;
        EXPECT_EQ(said, std::vector<std::string>{"Exceeded the maximum iteration. The fit did not converge."}) << name;
      }
    }
  EXPECT_GT(converged, 0) << "of " << fits;
}

TEST_F(HistogramFitTest, StopsAreReportedAndTermsOutsideTheRangeComeBack) {
  LoadTwoLevels();
  StartTerms({{0.5, -0.4e-12, 0.5e-12, 0}, {0.5, 2.5e-12, 0.5e-12, 0}});
  document->sweepHistogram.fitMaxIterations = 1;
  EXPECT_EQ(RunHistogramFit(frame, kSweepHistogramFit), kFitNotConverged);
  EXPECT_TRUE(messages.Saw("Exceeded the maximum iteration. The fit did not converge."));

  messages.Clear();
  StartTerms({{0.5, -0.4e-12, 0.5e-12, 0}, {0.5, 9e-12, 0.5e-12, 0}});
  EXPECT_EQ(RunHistogramFit(frame, kSweepHistogramFit), kFitOutOfRange);
  EXPECT_TRUE(messages.Saw("outside of the visible range"));
  EXPECT_NEAR(document->sweepHistogram.terms[1].current, 4e-12, 1e-24) << "pulled back to the range's edge";

  // Nothing to fit: no terms, or more than the engine holds.
  StartTerms({});
  EXPECT_EQ(RunHistogramFit(frame, kSweepHistogramFit), -1);
  StartTerms(std::vector<HistogramFitTerm>(11, HistogramFitTerm{0.1, 0, 1e-12, 0}));
  EXPECT_EQ(RunHistogramFit(frame, kSweepHistogramFit), -1);
}

// A fit that puts a term on a single bin (here the repeated value of a
// stuck amplifier, a tenth of the samples at exactly 1.03 pA) has not fitted
// a current level: it ends with the message that names the term, and the
// terms stay where the fit left them, the narrow one at a tenth of a bin.
TEST_F(HistogramFitTest, ATermOnASingleBinIsNamed) {
  std::mt19937 rng(4242);
  std::normal_distribution<double> noise(0.0, kWideSigma);
  Trace t;
  for (std::int32_t i = 0; i < 20000; ++i)
    t.samples.push_back(static_cast<float>(i % 10 == 0 ? 1.03e-12 : noise(rng)));
  LoadTraces({t});
  BuildHistogramFrom(-2e-12, 4);
  AmplitudeHistogram& h = document->sweepHistogram;
  StartTerms({{0.5, -0.2e-12, 0.5e-12, 0}, {0.5, 0.9e-12, 0.3e-12, 0}});
  h.fitTolerance = 1e-4;
  h.fitMaxIterations = 20;
  messages.Clear();
  EXPECT_EQ(RunHistogramFit(frame, kSweepHistogramFit), kFitCollapsed);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{
                                  "The standard deviation of term 2 has shrunk to a tenth of a bin: the term fits a "
                                  "single bin, not a current level. Please remove that term or give Vyr a better "
                                  "initial estimate."});
  EXPECT_EQ(h.terms[1].stdDev, h.tickStep / (10.0 * h.binsPerTick));
  EXPECT_NEAR(h.terms[1].current, 1.05e-12, 0.05e-12) << "on the bin of the repeated value";
  EXPECT_NEAR(h.terms[0].stdDev, kWideSigma, 0.05e-12);
}

// Where every term has collapsed, no term is to be removed: the current
// levels are narrower than the bins can show (here samples of two exact
// currents), and the message asks for narrower bins.
TEST_F(HistogramFitTest, AFitWhoseEveryTermCollapsedAsksForNarrowerBins) {
  Trace t;
  for (std::int32_t i = 0; i < 20000; ++i) t.samples.push_back(static_cast<float>(i % 3 == 0 ? 2.04e-12 : 0.53e-12));
  LoadTraces({t});
  BuildHistogramFrom(-2e-12, 6);
  StartTerms({{0.5, 0.4e-12, 0.3e-12, 0}, {0.5, 2.1e-12, 0.3e-12, 0}});
  AmplitudeHistogram& h = document->sweepHistogram;
  h.fitTolerance = 1e-4;
  h.fitMaxIterations = 20;
  messages.Clear();
  EXPECT_EQ(RunHistogramFit(frame, kSweepHistogramFit), kFitCollapsed);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{
                                  "Every term's standard deviation has shrunk to a tenth of a bin: the current levels "
                                  "are narrower than the bins can show. Please make the bins narrower (more "
                                  "\"Bins/tick:\" in Histogram Scaling) and fit again."});
}

// A fit ends collapsed on the terms whose widths lie less than a standard
// error above their floor of a tenth of a bin, and its message names those
// terms, however narrow the others are. Here a few dozen samples of one
// current (0.3 bin wide) sit on a broad level, whose counts in the bins
// beside them say next to nothing of their width; a million samples of
// another current, alone on the axis and only a hair wider than the floor,
// give their width to a few standard errors. The counts are the mixture's
// expected counts, so the fit ends where it starts.
TEST_F(HistogramFitTest, ACollapsedFitNamesTheTermsItFoundCollapsedNotTheNarrowest) {
  LoadTwoLevels();
  struct Level {
    double count, current, sd;  // samples, pA, pA
  };
  const Level few = {60, 2.05, 0.03}, many = {1e6, 4.55, 0.01085}, broad = {1e5, 2.0, 0.5}, fewMore = {60, 1.55, 0.03};
  struct Case {
    std::vector<Level> terms;
    std::string message;
  };
  const Case cases[] = {
      {{few, many, broad},
       "The standard deviation of term 1 has shrunk to a tenth of a bin: the term fits a single bin, not a current "
       "level. Please remove that term or give Vyr a better initial estimate."},
      {{few, many, broad, fewMore},
       "The standard deviations of terms 1 and 4 have shrunk to a tenth of a bin: the terms fit single bins, not "
       "current levels. Please remove those terms or give Vyr a better initial estimate."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terms.size());
    BuildHistogramFrom(0.0, 6);
    AmplitudeHistogram& h = document->sweepHistogram;
    ASSERT_NE(h.bins, nullptr);
    double total = 0;
    for (const Level& l : c.terms) total += l.count;
    const auto below = [&](double x) {
      double s = 0;
      for (const Level& l : c.terms) s += l.count * 0.5 * std::erfc(-(x - l.current * 1e-12) / (l.sd * 1e-12 * std::sqrt(2.0)));
      return s;
    };
    const std::int32_t n = h.tickCount * h.binsPerTick;
    const double w = HistogramBinWidth(&h);
    for (std::int32_t i = 0; i <= n + 1; ++i) h.bins[i].count = 0;
    for (std::int32_t i = 1; i <= n; ++i)
      h.bins[i].count = static_cast<std::int32_t>(std::lround(below(h.origin + i * w) - below(h.origin + (i - 1) * w)));
    MarkSweepHistogramBins(&h, h.filterHigh, h.filterLow);
    ComputeBinStatistics(n, h.bins, &h.maxCount, &h.includedCount);
    std::vector<HistogramFitTerm> start;
    for (const Level& l : c.terms) start.push_back({l.count / total, l.current * 1e-12, l.sd * 1e-12, 0});
    StartTerms(start);
    h.fitTolerance = 1e-4;
    h.fitMaxIterations = 20;
    messages.Clear();
    EXPECT_EQ(RunHistogramFit(frame, kSweepHistogramFit), kFitCollapsed);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{c.message});
    EXPECT_LT(h.terms[1].stdDev, h.terms[0].stdDev) << "the named term is not the narrowest";
  }
}

TEST_F(HistogramFitTest, TheMenuRunsTheFitOnlyWithBothWindows) {
  LoadTwoLevels();
  StartTerms({{0.5, -0.4e-12, 0.5e-12, 0}, {0.5, 2.5e-12, 0.5e-12, 0}});
  document->fitIterationLimit = -7;
  DispatchMenuCommand(frame, 207, 8);
  EXPECT_EQ(document->sweepHistogram.terms[0].current, -0.4e-12) << "no histogram windows: nothing runs";
  EXPECT_EQ(document->fitIterationLimit, -7);
}

TEST_F(HistogramFitTest, SetDetectionTakesTheHeaviestTermsNearestNeighbour) {
  LoadTwoLevels();
  const double threshold = document->dataSettings.threshold;
  StartTerms({{0.6, 0.0, 0.2e-12, 0}, {0.3, -2e-12, 0.4e-12, 0}});
  // Without the Fit Parameters window the terms are no fit: nothing happens.
  SetDetectionFromFit(frame);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(document->dataSettings.threshold, threshold);

  const FitWindowOpen fitWindow(document);
  StartTerms({{0.6, 0.0, 0.2e-12, 0}});
  SetDetectionFromFit(frame);
  EXPECT_EQ(messages.Ids(), std::vector<int>{479});
  EXPECT_EQ(document->dataSettings.threshold, threshold);

  messages.Clear();
  StartTerms({{0.6, 0.0, 0.2e-12, 0}, {0.3, -2e-12, 0.4e-12, 0}, {0.1, -5e-12, 0.3e-12, 0}});
  SetDetectionFromFit(frame);
  EXPECT_NEAR(document->dataSettings.threshold, 1e-12, 1e-24);
  EXPECT_EQ(document->dataSettings.noiseEstimate, 0.4e-12);
  EXPECT_TRUE(messages.shown.empty()) << "no events yet: no question";

  // With events stored, a change asks first; Cancel keeps the settings.
  AddEvent(0, 1, 0.01);
  StartTerms({{0.6, 0.0, 0.2e-12, 0}, {0.3, -3e-12, 0.4e-12, 0}});
  messages.answers = {MessageBoxAnswerCancel};
  SetDetectionFromFit(frame);
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_NEAR(document->dataSettings.threshold, 1e-12, 1e-24);
  // The same values again: no question.
  messages.Clear();
  StartTerms({{0.6, 0.0, 0.2e-12, 0}, {0.3, -2e-12, 0.4e-12, 0}});
  SetDetectionFromFit(frame);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(HistogramFitTest, TheProgramInstallsTheHostAtStartUp) {
  LoadTwoLevels();
  AmplitudeHistogram& h = document->sweepHistogram;
  SetFitHost(nullptr);
  StartTerms({{1.0, 0.5e-12, 0.5e-12, 0}});
  h.fitMaxIterations = 3;
  RunHistogramFit(frame, kSweepHistogramFit);
  EXPECT_EQ(h.terms[0].current, 0.5e-12) << "no host, nothing shown";
  InitApplication();
  SetApplicationMain(nullptr);
  StartTerms({{1.0, 0.5e-12, 0.5e-12, 0}});
  h.fitMaxIterations = 3;
  RunHistogramFit(frame, kSweepHistogramFit);
  EXPECT_NE(h.terms[0].current, 0.5e-12) << "the fit's terms shown in the histogram";
}

}  // namespace
