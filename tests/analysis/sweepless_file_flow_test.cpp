// An ABF file that holds no sweeps (a protocol file, a header without data)
// opened through File > Open Data, headless: the program says the file holds
// no data, keeps no record of it, asks nothing more, and leaves the Data,
// Filelist and Dataset windows on the sweep that was current before.
#include <gtest/gtest.h>

#include <string>

#include "analysis/document.h"
#include "resources/vyr/dialog_abf_file.h"
#include "resources/vyr/dialog_file_settings.h"
#include "tests/analysis/abf_fixture.h"
#include "tests/analysis/program_flow_fixture.h"

namespace {

using plat::testing::DialogDriver;

constexpr const char* kNoData = "ABF: The file contains no data.";

class SweeplessFileFlow : public ProgramFlowTest {
 protected:
  SweeplessFileFlow() : ProgramFlowTest("analysis_sweepless_file_flow") {}

  // The empty file is opened first (refused, nothing opens), then the
  // recording, whose sweep `sweep` is made current from the Dataset window's
  // menu, then the empty file again (refused, the recording's sweep stays).
  void RefuseAroundARecording(const std::string& recording, const std::string& empty, std::int32_t sweep) {
    h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerOk); });  // the welcome
    h.OnModal(kFileSettingsDialogId, [](DialogDriver& d) {
      d.Choose(kFileSettingsDataFileType, 0);  // "Axon ABF (pClamp)"
      d.Click(kFileSettingsOk);
    });
    AnswerFileDialog(empty);
    ExpectRefusal();
    h.Then([this] { Menu({"File", "Open Data..."}); });
    AnswerFileDialog(recording);
    h.OnModal(kAbfFileDialogId, [](DialogDriver& d) { d.Click(kAbfFileOk); });
    h.Then([this] {
      DocumentState* d = Document();
      EXPECT_EQ(d->fileTable.count, 0);
      EXPECT_EQ(d->dataWindow.window, nullptr) << "nothing to show";
      Menu({"File", "Open Data..."});
    });
    for (int i = 1; i < sweep; ++i) {
      h.Then([this] { Menu({"Data", "Selection", "Next Sweep"}); });
    }
    h.Then([this] { Menu({"View", "Filelist"}); });
    h.Then([this] { Menu({"View", "Dataset"}); });
    h.Then([this, sweep] {
      DocumentState* d = Document();
      ASSERT_EQ(d->fileTable.count, 1);
      EXPECT_EQ(d->leakTemplate.currentSweep, sweep);
      shown_ = {d->dataSettings.loadedPoints, d->dataSettings.loadedStart, d->dataSettings.filteredBuffer[0]};
    });
    AnswerFileDialog(empty);
    ExpectRefusal();
    h.Then([this] { Menu({"File", "Open Data..."}); });
    h.Then([this, recording, sweep] {
      DocumentState* d = Document();
      ASSERT_EQ(d->fileTable.count, 1) << "the empty file left no record";
      EXPECT_EQ(d->fileTable.currentFile, 0) << "the Filelist window's entry";
      EXPECT_EQ(d->leakTemplate.currentSweep, sweep) << "the Dataset window's entry";
      ASSERT_NE(d->datasetWindow.window, nullptr);
      EXPECT_EQ(plat::GetWindowText(d->datasetWindow.window->hwnd), recording);
      ASSERT_NE(d->filelistWindow.window, nullptr);
      // The Data window still holds the samples of that sweep.
      ASSERT_NE(d->dataWindow.window, nullptr);
      EXPECT_GT(d->dataSettings.loadedPoints, 0);
      EXPECT_EQ(d->dataSettings.loadedPoints, shown_.points);
      EXPECT_EQ(d->dataSettings.loadedStart, shown_.start);
      EXPECT_EQ(d->dataSettings.filteredBuffer[0], shown_.first);
      Menu({"File", "Exit"});
    });
    h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerNo); });  // do not save the events
    RunProgram();
  }

  // What the Data window showed before the second refusal.
  struct Shown {
    std::int32_t points;
    double start;
    float first;
  } shown_{};

  // One message, the reader's text for a file without data; no ABF dialog.
  void ExpectRefusal() {
    h.OnMessageBox([](DialogDriver& d) {
      EXPECT_EQ(d.Text(plat::kMessageBoxTextId), kNoData);
      d.Click(plat::kAnswerOk);
    });
  }
};

TEST_F(SweeplessFileFlow, AHeaderWithoutSweepsIsRefusedAndTheCurrentSweepStays) {
  AbfFixture recording;
  recording.operationMode = 5;
  recording.sampleInterval = 1e-4;
  recording.sweeps = 3;
  recording.samplesPerSweep = 640;
  recording.epochs = {{1, -80, 0, 200, 0}};
  for (int i = 0; i < 3 * 640; ++i) recording.samples.push_back(static_cast<float>(i % 640));
  AbfFixture empty = recording;
  empty.sweeps = 0;
  empty.samples.clear();
  WriteAbfFixture(Path("recording.abf"), recording);
  WriteAbfFixture(Path("header.abf"), empty);
  RefuseAroundARecording(Path("recording.abf"), Path("header.abf"), 2);
}

using RealDataSweeplessFileFlow = SweeplessFileFlow;

TEST_F(RealDataSweeplessFileFlow, AProtocolFileIsRefusedAndTheRecordingStaysCurrent) {
  const std::string data = HOLMIRA_DATA_DIR;
  RefuseAroundARecording(data + "/abf2/model_vc_step.abf", data + "/abf1/abf-protocol.pro", 3);
}

}  // namespace
