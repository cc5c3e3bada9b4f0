// Detection and event tables in the running program, headless: open a
// recording, step into the Detection dialog with Ctrl+D, detect over all
// sweeps, save the table, start anew, reopen it with Ctrl+E (which reopens
// the recording), and replace its events with File > Load Events.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "analysis_commands/application.h"
#include "analysis/document.h"
#include "analysis_commands/menu_commands.h"
#include "platform/testing/harness.h"
#include "tests/analysis/program_flow_fixture.h"
#include "resources/vyr/dialog_abf_file.h"
#include "resources/vyr/dialog_file_settings.h"
#include "resources/vyr/file_type_dialog_templates.h"
#include "resources/vyr/vyr_resources.h"
#include "tests/analysis/abf_fixture.h"

namespace {

using plat::testing::DialogDriver;
using plat::testing::Harness;

constexpr int kSamples = 60000;
constexpr double kInterval = 1e-5;
constexpr double kOpen = 2e-12;
// 5000 samples of 10 us are 50 ms; the whole sweep of 60000 lasts 0.6 s.
constexpr int kDwell = 5000;  // samples between transitions

// Closed first, a transition every 50 ms, none in the last 100 ms.
AbfFixture MakeRecording(int* transitions) {
  AbfFixture f;
  f.operationMode = 3;
  f.sampleInterval = kInterval;
  f.samplesPerSweep = kSamples;
  // The fixed seed repeats the engine's numbers everywhere, but normal_distribution may turn them
  // into different noise in another standard library, so checks need tolerances rather than exact
  // values.
  std::mt19937 random(11);
  std::normal_distribution<double> noise(0.0, 0.2e-12);
  bool open = false;
  *transitions = 0;
  for (int i = 0; i < kSamples; ++i) {
    // Transitions fall at samples 5000, 10000 and so on up to 45000, nine in all, since 50000 is
    // no longer below the limit. Without i > 0 the trace would start open.
    if (i > 0 && i % kDwell == 0 && i < kSamples - 2 * kDwell) {
      open = !open;
      ++*transitions;
    }
    // Currents are computed in amperes and stored in pA: 2e-12 becomes 2.
    f.samples.push_back(static_cast<float>(((open ? kOpen : 0.0) + noise(random)) * 1e12));  // pA
  }
  return f;
}

class DetectionFlowTest : public ProgramFlowTest {
 protected:
  DetectionFlowTest() : ProgramFlowTest("analysis_detection_flow") {}
  // Adds up the events over all sweep records of the first file, so a file must be open when it is
  // called.
  static std::int32_t EventCount(const DocumentState* document) {
    std::int32_t n = 0;
    const SweepTable& table = document->fileTable.records[0].sweeps;
    for (std::int32_t i = 0; i < table.count; ++i) n += table.records[i].events.count;
    return n;
  }
};

// Everything up to RunProgram only queues work; the steps then run in order inside the program.
// The answer to a dialog is therefore queued ahead of the step that opens it. Each step asks for
// Document() again instead of keeping a pointer from an earlier one.
TEST_F(DetectionFlowTest, DetectSaveReopenWithCtrlEAndLoadOlderEvents) {
  int transitions = 0;
  const std::string recording = Path("flow.abf");
  WriteAbfFixture(recording, MakeRecording(&transitions));
  ASSERT_GE(transitions, 8);
  const std::string table = Path("flow.evt");
  const std::string older = Path("older.evt");
  {
    std::ofstream out(older, std::ios::binary);
    // Two events in sweep 1, at 0.1 s and 0.2 s. The number differs from the nine that detection
    // finds, which makes the replacement visible later.
    out << "1\t0.1\t0\t0\t2e-12\t0\t1\r\n1\t0.2\t2e-12\t0\t0\t0\t0\r\n";
  }

  h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerOk); });
  h.OnModal(kFileSettingsDialogId, [](DialogDriver& d) {
    d.Choose(kFileSettingsDataFileType, 0);  // "Axon ABF (pClamp)"
    d.Click(kFileSettingsOk);
  });
  AnswerFileDialog(recording);
  h.OnModal(kAbfFileDialogId, [](DialogDriver& d) { d.Click(kAbfFileOk); });
  h.Then([&] { Menu({"File", "Open Data..."}); });
  h.Then([&] {
    DocumentState* document = Document();
    ASSERT_EQ(document->fileTable.count, 1);
    DataSettings& s = document->dataSettings;
    // The settings have to be in place before Ctrl+D, because the dialog searches for its first
    // proposal as it opens. A rise time of 5e-4 s spans 50 samples here.
    s.riseTime = 5e-4;
    s.amplitudeMode = 1;
    s.amplitude = kOpen;
    s.thresholdMode = 1;
    s.search = 3;
    s.noiseEstimate = 0.1e-12;
    s.noiseLimit = 3;
    s.sweepStartingLevel = 0;
    h.Accelerator('D');
  });
  h.Then([&] {
    DocumentState* document = Document();
    ASSERT_NE(document->dataWindow.detectionDialog, nullptr) << "Ctrl+D opens the Detection dialog";
    EXPECT_EQ(document->dataWindow.proposal.proposalShown, 1);
    // The first transition is expected at 5000 * 1e-5 = 0.05 s; the tolerance of 2e-4 s is 20
    // samples.
    EXPECT_NEAR(document->dataWindow.proposal.proposalTime, kDwell * kInterval, 2e-4);
    // While the dialog is open the frame offers the Data menu.
    const auto states = h.MenuStates(document->mainWindow->hwnd);
    const auto* all = h.FindMenuEntry(states, "Data > Analysis > All");
    ASSERT_NE(all, nullptr);
    EXPECT_FALSE(all->greyed);
    Menu({"Data", "Analysis", "All"});
  });
  h.Then([&] {
    DocumentState* document = Document();
    EXPECT_EQ(document->dataWindow.detectionDialog, nullptr);
    EXPECT_NE(h.FindMenuEntry(h.MenuStates(document->mainWindow->hwnd), "Data > Analysis > All"), nullptr)
        << "the Data window keeps its bar";
    EXPECT_EQ(EventCount(document), transitions);
    const EventList& events = document->fileTable.records[0].sweeps.records[1].events;
    for (std::int32_t e = 0; e < events.count; ++e) {
      // Event 0 belongs at 0.05 s and event 8 at 0.45 s. The index is zero-based while the first
      // dwell has no event at its start, hence e + 1.
      EXPECT_NEAR(events.records[e].time, (e + 1) * kDwell * kInterval, 2e-4) << e;
    }
    // Detection marks the table as changed; the save in the next step sets this to 1.
    EXPECT_EQ(document->fileTable.eventsSaved, 0);
  });
  AnswerFileDialog(table);
  h.Then([&] { Menu({"File", "Save Events As..."}); });
  h.Then([&] {
    EXPECT_EQ(Document()->fileTable.eventsSaved, 1);
    Menu({"File", "New"});
  });
  AnswerFileDialog(table);
  h.Then([&] {
    // With no file left, the recording found open after Ctrl+E can only have come from the event
    // table.
    EXPECT_EQ(Document()->fileTable.count, 0);
    h.Accelerator('E');
  });
  h.Then([&] {
    DocumentState* document = Document();
    ASSERT_EQ(document->fileTable.count, 1) << "the table reopened its recording";
    EXPECT_EQ(std::string(document->fileTable.records[0].path), recording);
    EXPECT_EQ(std::string(document->fileTable.eventFileName), table);
    EXPECT_EQ(document->fileTable.eventsUntitled, 0);
    EXPECT_EQ(document->fileTable.currentFile, 0);
    // Shows that samples were loaded again, not just the file's name restored.
    EXPECT_GT(document->dataSettings.loadedPoints, 0);
    EXPECT_EQ(EventCount(document), transitions);
  });
  // Load Events: erase what is there, the "Vyr" format, the older table.
  h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerYes); });
  h.OnModal(kLoadEventsDialogId, [](DialogDriver& d) {
    d.Choose(3, 1);
    d.Click(1);
  });
  AnswerFileDialog(older);
  h.Then([&] { Menu({"File", "Load Events..."}); });
  h.Then([&] {
    DocumentState* document = Document();
    // Two, not 9 + 2 = 11: the detected events were erased before the older ones were read.
    EXPECT_EQ(EventCount(document), 2);
    const EventList& events = document->fileTable.records[0].sweeps.records[1].events;
    // Fatal, because the next lines index both records.
    ASSERT_EQ(events.count, 2);
    EXPECT_NEAR(events.records[0].time, 0.1, 1e-9);
    EXPECT_NEAR(events.records[1].time, 0.2, 1e-9);
    h.Accelerator('D');
  });
  // Exit with the Detection dialog open closes it with the program.
  h.Then([&] {
    ASSERT_NE(Document()->dataWindow.detectionDialog, nullptr);
    Menu({"File", "Exit"});
  });

  RunProgram();
}

}  // namespace
