// The File commands that show data: Open Data opens the Data window (and
// only marks it when it is open), Load Events asks before erasing events
// of any open file, Load Leak draws the template, and the Simulator writes
// its two files, replacing earlier ones only when both are complete.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "analysis/kinetic_model.h"
#include "analysis/leak_template.h"
#include "resources/vyr/file_type_dialog_templates.h"
#include "tests/analysis_windows/data_window_fixture.h"
#include "tests/support/output/write_failure.h"
#include "tests/support/read_whole.h"

namespace {

using plat::testing::DialogDriver;

class DataCommandsTest : public DataWindowTest {
 protected:
  void AnswerFile(const std::filesystem::path& path) {
    const std::string name = path.string();
    h.OnFileDialog([name](DialogDriver& d) {
      d.Type(plat::kFileNameId, name);
      d.Key(plat::kVkReturn);
    });
  }
  // The save dialog's question whether an existing file may be replaced.
  void ReplaceFile() {
    h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerYes); });
  }
  void CancelFile() {
    h.OnFileDialog([](DialogDriver& d) { d.Key(plat::kVkEscape); });
  }
};

TEST_F(DataCommandsTest, OpeningDataShowsTheDataWindowOnceAndMarksItAfterwards) {
  OpenSweep(1000, 1e-4, [](std::int32_t) { return 0.0; });
  WindowRecord* window = Window();
  EXPECT_EQ(plat::GetWindowText(window->hwnd), "Data");
  ASSERT_NE(document->datasetWindow.window, nullptr) << "the sweep table opens with it";
  EXPECT_EQ(GetTopChildRecord(frame), window) << "but the plot keeps the keys";
  EXPECT_NE(h.FindMenuEntry(h.MenuStates(frame->hwnd), "Data > Analysis > All"), nullptr)
      << "the active Data window brings its menu";
  // A second file is shown in the same window.
  OpenSweep(500, 1e-4, [](std::int32_t) { return 1e-12; });
  EXPECT_EQ(Window(), window);
  EXPECT_EQ(plat::GetChildren(frame->hwnd).size(), 2u) << "the Data and Dataset windows";
  EXPECT_EQ(document->fileTable.currentFile, 1);
  EXPECT_EQ(document->dataSettings.loadedPoints, 500);
  // View > Data brings the open window to the front; after closing, it opens again.
  DispatchViewMenu(frame, 1);
  EXPECT_EQ(Window(), window);
  DestroyDataWindow(window);
  EXPECT_EQ(Window(), nullptr);
  DispatchViewMenu(frame, 1);
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(document->dataWindow.dragTracker, IgnoreDataDrag);
}

TEST_F(DataCommandsTest, LoadEventsAsksOnceWhenAnyOpenFileHoldsEvents) {
  OpenSweeps({Described(0.0, 1000, 1e-4), Described(0.1, 1000, 1e-4)}, [](std::int32_t, std::int32_t) { return 0.0; });
  OpenSweeps({Described(0.0, 1000, 1e-4), Described(0.1, 1000, 1e-4)}, [](std::int32_t, std::int32_t) { return 0.0; });
  document->eventFileType = 0;  // an SKM import may go to several files
  // Events in both sweeps of the second file only.
  for (std::int32_t r : {1, 2}) {
    EventList* list = &document->fileTable.records[1].sweeps.records[r].events;
    ASSERT_GE(AppendEvent(frame, list, 0.05 + r * 0.1), 0);
  }
  messages.answers = {MessageBoxAnswerNo};
  LoadEvents(frame);
  EXPECT_EQ(messages.Ids(), (std::vector<int>{439}));
  EXPECT_EQ(document->fileTable.records[1].sweeps.records[1].events.count, 1) << "No changes nothing";
  EXPECT_EQ(document->fileTable.records[1].sweeps.records[2].events.count, 1);

  // Yes goes on to the format dialog; cancelling it still erases nothing.
  messages.Clear();
  messages.answers = {MessageBoxAnswerYes};
  h.OnModal(kLoadEventsDialogId, [](DialogDriver& d) { d.Key(plat::kVkEscape); });
  LoadEvents(frame);
  EXPECT_EQ(messages.Ids(), (std::vector<int>{439}));
  EXPECT_EQ(h.PendingScripts(), 0u);
  EXPECT_EQ(document->fileTable.records[1].sweeps.records[1].events.count, 1);
}

TEST_F(DataCommandsTest, LoadLeakReadsTheTemplateAndTheWindowDrawsIt) {
  OpenSweep(1000, 5e-4, [](std::int32_t) { return 0.0; });
  const std::filesystem::path path = Scratch() / "leak.txt";
  std::ofstream(path, std::ios::binary) << "1e-12\r\n2e-12\r\n3e-12\r\n-1e-12\r\n";
  AnswerFile(path);
  LoadLeakTemplate(frame);
  ASSERT_NE(document->leakTemplate.entries, nullptr);
  EXPECT_EQ(document->leakTemplate.templateEntries, 4);
  EXPECT_EQ(document->leakTemplate.entries[1].sum, 2e-12);
  const std::vector<OutputCall> leak = CallsInColor(Paint(), document->dataWindow.leakTemplateColor);
  EXPECT_EQ(CountOf(leak, OutputOperation::LineTo), 3u) << "four points joined";

  // A template in place is replaced only after the question.
  LoadLeakTemplate(frame);
  EXPECT_EQ(messages.Ids(), (std::vector<int>{403}));
  EXPECT_EQ(document->leakTemplate.templateEntries, 4);
  EXPECT_EQ(h.PendingScripts(), 0u);
}

TEST_F(DataCommandsTest, TheSimulatorWritesBothFilesOrLeavesWhatWasThere) {
  SetSimulationModel(document->kineticModel);
  const std::filesystem::path data = Scratch() / "Data.dat", step = Scratch() / "Step.dat";
  std::ofstream(data, std::ios::binary) << "earlier";
  // Cancelling the second name leaves the first file as it was.
  AnswerFile(data);
  ReplaceFile();
  CancelFile();
  RunSimulator(frame);
  EXPECT_EQ(ReadWhole(data), "earlier");
  EXPECT_FALSE(std::filesystem::exists(step));
  EXPECT_TRUE(messages.shown.empty());

  // A simulation whose data file cannot be written whole (here past a size
  // limit, as on a full disk) says so once and leaves both files as they
  // were.
  std::ofstream(step, std::ios::binary) << "earlier step";
  AnswerFile(data);
  ReplaceFile();
  AnswerFile(step);
  ReplaceFile();
  {
    FileSizeLimit full(1000);
    RunSimulator(frame);
  }
  EXPECT_EQ(h.PendingScripts(), 0u);
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(ReadWhole(data), "earlier");
  EXPECT_EQ(ReadWhole(step), "earlier step");
  for (const auto& entry : std::filesystem::directory_iterator(Scratch())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name.find("Data.dat") == std::string::npos || name == "Data.dat") << name;
    EXPECT_TRUE(name.find("Step.dat") == std::string::npos || name == "Step.dat") << name;
  }
  messages.Clear();

  AnswerFile(data);
  ReplaceFile();
  AnswerFile(step);
  ReplaceFile();
  RunSimulator(frame);
  EXPECT_EQ(h.PendingScripts(), 0u);
  EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
  EXPECT_GT(std::filesystem::file_size(data), 4000u * 4) << "the simulated sweep";
  EXPECT_GT(std::filesystem::file_size(step), 0u);

  // The simulated sweep opens as a Plenix file in the Data window.
  h.OnModal(kPlenixChannelDialogId, [](DialogDriver& d) { d.Click(1); });
  ASSERT_TRUE(AllocateFileTable(frame));
  const char* cursor = nullptr;
  ASSERT_EQ(OpenDataFileOfType(frame, data.c_str(), 0, DataFilePlenix, &cursor, nullptr), 0);
  LoadOpenedDataFile(frame, 0, document->fileTable.records[0].longestSweep);
  ASSERT_NE(Window(), nullptr);
  EXPECT_GT(document->dataSettings.loadedPoints, 0);
  EXPECT_FALSE(CallsInColor(Paint(), document->dataWindow.dataColor).empty());
}

}  // namespace
