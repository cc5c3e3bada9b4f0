// The main road of the analysis program, headless: open a recording, load
// and filter its sweep, keep events, save the event table, start anew, and
// save the same table again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "analysis_commands/application.h"
#include "analysis/document.h"
#include "platform/testing/harness.h"
#include "tests/analysis/program_flow_fixture.h"
#include "resources/vyr/dialog_abf_file.h"
#include "resources/vyr/dialog_file_settings.h"
#include "resources/vyr/vyr_resources.h"
#include "tests/analysis/abf_fixture.h"
#include "tests/support/read_whole.h"

namespace {

using plat::testing::DialogDriver;
using plat::testing::Harness;

// At 10 us per sample this makes a recording of 2.5 s, the length that returns in the expected
// event table.
constexpr int kSamples = 250000;
constexpr double kInterval = 1e-5;
constexpr double kOpen = 2e-12;
constexpr double kNoise = 0.2e-12;

// Amplitudes are in amperes on both sides of the step; level is the one entered, 1 for open and 0
// for closed.
struct Transition {
  double time;
  double before, after;
  int level;
};

// Two levels, 0 and 2 pA, with exponential dwells from a fixed seed.
std::vector<Transition> MakeTransitions() {
  // Standard libraries may turn the same seed into different dwells, so the test works out its
  // expectations from the list and has no fixed times.
  std::mt19937 random(20240611);
  std::exponential_distribution<double> dwell(1.0 / 0.3);
  std::vector<Transition> t;
  double time = 0;
  bool open = false;
  while (true) {
    // The added 20 ms keeps neighbouring transitions apart, which leaves room for the 2 ms margin
    // used when the filtered trace is checked. The loop ends 20 ms before the recording does.
    time += 0.02 + dwell(random);
    if (time >= kSamples * kInterval - 0.02) break;
    // Times are rounded to the 10 us sample grid.
    t.push_back({std::round(time * 1e5) / 1e5, open ? kOpen : 0.0, open ? 0.0 : kOpen, open ? 0 : 1});
    open = !open;
  }
  return t;
}

AbfFixture MakeRecording(const std::vector<Transition>& transitions) {
  AbfFixture f;
  f.operationMode = 3;
  f.sampleInterval = kInterval;
  f.samplesPerSweep = kSamples;
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0.0, kNoise);
  // Moves forward only, so the transitions must be in order of time.
  std::size_t next = 0;
  double level = 0;
  for (int i = 0; i < kSamples; ++i) {
    double t = i * kInterval;
    while (next < transitions.size() && transitions[next].time <= t) level = transitions[next++].after;
    // Levels are in amperes and the file's samples in pA, so 2e-12 is stored as about 2.0 plus
    // noise.
    f.samples.push_back(static_cast<float>((level + noise(random)) * 1e12));  // pA
  }
  return f;
}

std::string Fixed(double v, int d) {
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", d, v);
  return b;
}
std::string Exp(double v, int d) {
  char b[64];
  std::snprintf(b, sizeof b, "%.*E", d, v);
  return b;
}

class MainFlowTest : public ProgramFlowTest {
 protected:
  MainFlowTest() : ProgramFlowTest("analysis_main_flow") {}
  // Opening the recording: its name, then the ABF dialog as it stands.
  void AnswerOpenData(const std::string& path) {
    AnswerFileDialog(path);
    h.OnModal(kAbfFileDialogId, [](DialogDriver& d) {
      EXPECT_EQ(d.Text(kAbfFileNotes), "Operation mode: Gap-Free. ");
      d.Click(kAbfFileOk);
    });
  }
  // Adds the known transitions as events of the records that hold them.
  void AddEvents(const std::vector<Transition>& transitions) {
    DocumentState* document = Document();
    WindowRecord* frame = document->mainWindow;
    SweepTable& table = document->fileTable.records[0].sweeps;
    for (const Transition& t : transitions) {
      // Searches back from the last record for the latest one that starts at or before the event.
      // It stops at 1, since record 0 is the header.
      std::int32_t r = table.count - 1;
      while (r > 1 && table.records[r].startTime > t.time) --r;
      EventList* list = &table.records[r].events;
      EventRecord* e = GetEventRecord(frame, list, AppendEvent(frame, list, t.time));
      // A failed ASSERT leaves this helper but not the test that called it.
      ASSERT_NE(e, nullptr);
      e->amplitudeBefore = t.before;
      e->amplitudeAfter = t.after;
      e->level = t.level;
      e->type = EventTypeEvent;
    }
    // The lists were filled directly, so the document is marked as having unsaved events by hand.
    document->fileTable.eventsSaved = 0;
  }
};

TEST_F(MainFlowTest, OpenFilterKeepEventsSaveStartAnewAndSaveTheSameTable) {
  const std::vector<Transition> transitions = MakeTransitions();
  // Guards against a seed whose dwells leave hardly any events to compare.
  ASSERT_GE(transitions.size(), 4u);
  const std::string recording = Path("flow.abf");
  WriteAbfFixture(recording, MakeRecording(transitions));
  const std::string first = Path("first.evt");
  const std::string second = Path("second.evt");

  h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerOk); });
  h.OnModal(kFileSettingsDialogId, [](DialogDriver& d) {
    d.Choose(kFileSettingsDataFileType, 0);  // "Axon ABF (pClamp)"
    d.Click(kFileSettingsOk);
  });
  AnswerOpenData(recording);
  // Steps and dialog answers are set up here in advance; RunProgram below carries them out.
  h.Then([&] { Menu({"File", "Open Data..."}); });
  h.Then([&] {
    DocumentState* document = Document();
    ASSERT_EQ(document->fileTable.count, 1);
    const SweepTable& table = document->fileTable.records[0].sweeps;
    // One header and three pieces: 250000 samples divide into 83334, 83333 and 83333, and the
    // buffer has to fit the largest.
    ASSERT_EQ(table.count, 4);
    EXPECT_EQ(table.records[1].sampleCount, 83334);
    EXPECT_EQ(table.records[2].sampleCount, 83333);
    EXPECT_EQ(table.records[3].sampleCount, 83333);
    EXPECT_EQ(document->dataSettings.bufferPoints, 83334);
    // Filtered at 2 kHz with 5 points per wave: every tenth point, 100 us apart.
    const DataSettings& d = document->dataSettings;
    EXPECT_NEAR(d.loadedInterval, 1e-4, 1e-12);
    EXPECT_GT(d.loadedPoints, 8300);
    EXPECT_LE(d.loadedPoints, 8334);
    // Away from the transitions the filtered trace sits on its level; the
    // filter takes the noise well below its 0.2 pA.
    int checked = 0;
    for (int i = 0; i < d.loadedPoints; ++i) {
      double t = d.loadedStart + i * d.loadedInterval;
      double level = 0;
      bool near = false;
      for (const Transition& tr : transitions) {
        // Points within 2 ms of a step are skipped, because the filter spreads the step over its
        // neighbours.
        if (std::fabs(tr.time - t) < 2e-3) near = true;
        if (tr.time <= t) level = tr.after;
      }
      if (near) continue;
      // The tolerance is 0.3 pA, far less than the 2 pA between the levels, so a point on the
      // wrong level fails.
      EXPECT_NEAR(d.filteredBuffer[i], level, 5 * 0.06e-12) << "point " << i;
      ++checked;
    }
    // Makes sure the skipping above did not leave the loop with little to check.
    EXPECT_GT(checked, 7000);
    EXPECT_EQ(document->fileTable.eventsSaved, 0);
    AddEvents(transitions);
  });
  AnswerFileDialog(first);
  h.Then([&] { Menu({"File", "Save Events As..."}); });
  h.Then([&] {
    EXPECT_EQ(Document()->fileTable.eventsSaved, 1);
    Menu({"File", "New"});
  });
  // Queued before New has run; the step after it first sees that New emptied the file table.
  AnswerOpenData(recording);
  h.Then([&] {
    EXPECT_EQ(Document()->fileTable.count, 0);
    Menu({"File", "Open Data..."});
  });
  AnswerFileDialog(second);
  h.Then([&] {
    AddEvents(transitions);
    Menu({"File", "Save Events As..."});
  });
  h.Then([&] { Menu({"File", "Exit"}); });

  RunProgram();

  // The sweep's 0.833340 s is the first piece, 83334 samples of 10 us, while the segment spans the
  // full 2.5 s.
  std::string expected = "5\r\nFile\r\npClamp6\t" + recording + "\t1\t1\t3\t1\t0\t1.000000E+00\r\n";
  expected += "Sweeps\r\n1\t2.500000\t0.000000\t0.833340\t0.0000000E+00\t0.0000000E+00\t\r\n";
  expected += "Segments\r\n1\t1\t0.000000\t2.500000\t\r\n";
  expected += "Events\r\n";
  // Rows follow the order of the list, with times to 8 decimals and amplitudes such as
  // 2.000000E-12.
  for (const Transition& t : transitions) {
    expected += "1\t" + Fixed(t.time, 8) + "\t" + Exp(t.before, 6) + "\t" + Exp(t.after, 6) + "\t" +
                std::to_string(t.level) + "\t" + Exp(0.0, 6) + "\r\n";
  }
  const std::string saved = ReadWhole(first);
  EXPECT_EQ(saved, expected);
  EXPECT_EQ(ReadWhole(second), saved) << "the same document saves the same bytes";
}

}  // namespace
