// The Data window in the running program, headless and through its menus:
// a real recording opened with the ABF dialog shows its sweep; the scroll
// bars move the view; detection over all sweeps shows the step trace; the
// simulator's data file opens as a Plenix file in the same window.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "analysis/document.h"
#include "analysis/kinetic_model.h"
#include "analysis_commands/application.h"
#include "platform/backend/headless/headless.h"
#include "platform/dialogs/dialogs.h"
#include "platform/testing/harness.h"
#include "platform/windraw/windraw.h"
#include "resources/vyr/data_dialog_templates.h"
#include "resources/vyr/dialog_abf_file.h"
#include "resources/vyr/dialog_file_settings.h"
#include "resources/vyr/file_type_dialog_templates.h"
#include "resources/vyr/vyr_resources.h"
#include "tests/analysis/program_flow_fixture.h"
#include "tests/analysis_windows/data_window_fixture.h"
#include "tests/analysis_windows/model_fixture.h"

namespace {

using plat::testing::DialogDriver;

const std::string kRecording = std::string(HOLMIRA_DATA_DIR) + "/single_channel/outfinaltest985sined.abf";

// Pixels of one colour strictly inside the Data window's plot, which lies
// a text line below the client's top and above its bottom.
int PlotPixels(const DocumentState* document, std::uint32_t color) {
  WindowRecord* window = document->dataWindow.window;
  if (window == nullptr) return -1;
  const plat::Rect client = plat::GetClientRect(window->hwnd);
  const int margin = 24;
  int n = 0;
  for (int y = margin; y < client.bottom - margin; ++y) {
    for (int x = 2; x < client.right - 2; ++x) {
      const plat::Point p = plat::ClientToScreen(window->hwnd, plat::Point{x, y});
      n += (plat::headless::ScreenPixel(p.x, p.y) & 0xFFFFFF) == color;
    }
  }
  return n;
}

class RealDataDataWindowFlow : public ProgramFlowTest {
 protected:
  RealDataDataWindowFlow() : ProgramFlowTest("data_window_flow") {}
  void SetUp() override {
    // Windows are composed and presented, so the screen's pixels can be probed.
    plat::InstallWindowDrawing();
    ProgramFlowTest::SetUp();
  }
  // The recording's units are unknown to the reader; its currents are pA.
  void OpenRecordingAtStart() { OpenAbfRecordingAtStart(kRecording, "1e-12"); }
};

TEST_F(RealDataDataWindowFlow, ARecordingIsShownScrolledDetectedAndASimulationOpensBeside) {
  ASSERT_TRUE(std::filesystem::exists(kRecording)) << "the shared recording " << kRecording << " is missing";
  const std::string model = Path("two_states.mdl");
  ASSERT_TRUE(WriteModelFile(model, SetSimulationModel));
  const std::string simulated = Path("Data.dat");
  const std::string step = Path("Step.dat");

  OpenRecordingAtStart();
  double top = 0;
  h.Then([&] {
    DocumentState* document = Document();
    ASSERT_NE(document->dataWindow.window, nullptr) << "Open Data shows the Data window";
    EXPECT_EQ(plat::GetWindowText(document->dataWindow.window->hwnd), "Data");
    EXPECT_GT(document->dataSettings.loadedPoints, 99000) << "the whole sweep is loaded";
    EXPECT_GT(PlotPixels(document, 0xFFFFFF), 10000) << "the background";
    EXPECT_GT(PlotPixels(document, 0x000000), 400) << "the trace in the data colour";
    EXPECT_DOUBLE_EQ(document->dataWindow.displayStart, document->dataSettings.loadedStart);
    top = document->dataWindow.topCurrent;
    h.ClickScroll(document->dataWindow.window->hwnd, plat::kBarHorizontal, plat::testing::ScrollPart::LineDown);
    h.ClickScroll(document->dataWindow.window->hwnd, plat::kBarVertical, plat::testing::ScrollPart::LineDown);
  });
  h.Then([&] {
    DocumentState* document = Document();
    EXPECT_NEAR(document->dataWindow.displayStart, document->dataSettings.loadedStart + 5e-3, 1e-9)
        << "one division to the right";
    EXPECT_NEAR(document->dataWindow.topCurrent, top - 0.5e-12, 1e-18) << "one division down";
    EXPECT_EQ(PlotPixels(document, 0xFF00FF), 0) << "no step trace before detection";
    // The recording's steps are about 1.2 pA over 0.4 pA of noise.
    DataSettings& s = document->dataSettings;
    s.riseTime = 2 * s.loadedInterval;
    s.amplitude = 1.2e-12;
    s.thresholdMode = 1;
    s.noiseEstimate = 0.45e-12;
    Menu({"Data", "Analysis", "All"});
  });
  h.Then([&] {
    DocumentState* document = Document();
    ASSERT_GT(document->fileTable.records[0].sweeps.records[1].events.count, 10);
    EXPECT_GT(PlotPixels(document, 0xFF00FF), 50) << "the step trace in the reconstructed colour";
  });
  AnswerFileDialog(model);
  h.Then([&] { Menu({"File", "Open Model..."}); });
  AnswerFileDialog(simulated);
  AnswerFileDialog(step);
  h.Then([&] { Menu({"File", "Simulator..."}); });
  h.OnModal(kFileSettingsDialogId, [](DialogDriver& d) {
    d.Choose(kFileSettingsDataFileType, 2);  // "Holmira Plenix"
    d.Click(kFileSettingsOk);
  });
  h.Then([&] {
    EXPECT_GT(std::filesystem::file_size(simulated), 4000u * 4);
    Menu({"File", "Settings..."});
  });
  AnswerFileDialog(simulated);
  h.OnModal(kPlenixChannelDialogId, [](DialogDriver& d) { d.Click(1); });
  h.Then([&] { Menu({"File", "Open Data..."}); });
  // The Kinetic Model window lies over it: View > Data brings it forward.
  h.Then([&] { Menu({"View", "Data"}); });
  h.Then([&] {
    DocumentState* document = Document();
    ASSERT_EQ(document->fileTable.count, 2);
    EXPECT_EQ(document->fileTable.currentFile, 1);
    EXPECT_GT(document->dataSettings.loadedPoints, 0);
    EXPECT_EQ(PlotPixels(document, 0xFF00FF), 0) << "the simulated sweep has no events";
    EXPECT_GT(PlotPixels(document, 0x000000), 400);
  });
  // The detected events are not kept.
  h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerNo); });
  h.Then([&] { Menu({"File", "Exit"}); });

  RunProgram();
}

// A run that stops on a step it cannot fit leaves the view where the user
// can see what was found last: the sweep's last event a quarter of the plot
// from the left, not the sweep's start as after a finished run.
TEST_F(RealDataDataWindowFlow, AStoppedRunShowsItsLastEventAQuarterOfThePlotFromTheLeft) {
  ASSERT_TRUE(std::filesystem::exists(kRecording)) << "the shared recording " << kRecording << " is missing";
  OpenRecordingAtStart();
  // The default detection settings find the recording's steps up to an
  // unresolved one near the sweep's end, where the Detection dialog waits.
  DocumentState* document = nullptr;
  h.Then([&] {
    document = Document();
    Menu({"Data", "Analysis", "Sweep"});
  });
  std::int32_t found = 0;
  h.Then([&] {
    found = document->fileTable.records[0].sweeps.records[1].events.count;
    ASSERT_GT(found, 1000);
    if (document->dataWindow.detectionDialog != nullptr) {
      DialogDriver(&h, document->dataWindow.detectionDialog->hwnd).CloseBox();
    }
  });
  // A rise time below the 100 us sampling interval: the next fit refuses it.
  h.OnModal(kDataSettingsDialogId, [](DialogDriver& d) {
    d.Type(kDataSettingsRiseTime, "0.05");
    d.Click(kDataSettingsOk);
  });
  h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerOk); });  // the events already found stay
  h.Then([&] { Menu({"Data", "Settings..."}); });
  std::string refusal;
  h.OnMessageBox([&](DialogDriver& d) {
    refusal = d.Text(plat::kMessageBoxTextId);
    d.Click(plat::kAnswerOk);
  });
  h.Then([&] {
    EXPECT_NEAR(document->dataSettings.riseTime, 5e-5, 1e-12);
    Menu({"Data", "Analysis", "Sweep"});
  });
  h.Then([&] {
    EXPECT_EQ(refusal, "The rise time is too small! The rise time has to be greater than the sampling interval.");
    const EventList& events = document->fileTable.records[0].sweeps.records[1].events;
    ASSERT_EQ(events.count, found) << "nothing is stored by the stopped run";
    const DataWindowState& view = document->dataWindow;
    const plat::Rect client = plat::GetClientRect(view.window->hwnd);
    const double quarter = (client.right - client.left) / 4.0 * view.secondsPerPixel;
    const double last = events.records[found - 1].time;
    ASSERT_GT(last - quarter, document->dataSettings.loadedStart) << "the last event lies past the first quarter";
    EXPECT_NEAR(view.displayStart, last - quarter, 1e-9);
  });
  h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerNo); });  // the events are not kept
  h.Then([&] { Menu({"File", "Exit"}); });

  RunProgram();
}

}  // namespace
