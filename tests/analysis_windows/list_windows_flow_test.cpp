// The list windows in the whole program, headless, on real recordings:
// Open Data shows the sweep table in the Dataset window, where a click loads
// a sweep; View > Filelist lists the open files; after proposals accepted in
// the Detection dialog View > Events lists the events, a click selects one
// and centres the Data view on it, and Delete removes it so that File > New
// asks to save.
#include <gtest/gtest.h>

#include <string>

#include "analysis/data_view.h"
#include "analysis/detection.h"
#include "analysis/document.h"
#include "analysis_windows/dataset_window.h"
#include "analysis_windows/events_window.h"
#include "analysis_windows/list_window.h"
#include "platform/windraw/windraw.h"
#include "resources/vyr/dialog_abf_file.h"
#include "resources/vyr/dialog_file_settings.h"
#include "tests/analysis/program_flow_fixture.h"

namespace {

using plat::testing::DialogDriver;

std::string DataFile(const char* name) { return std::string(HOLMIRA_DATA_DIR) + "/" + name; }

class RealDataListWindowsFlow : public ProgramFlowTest {
 protected:
  RealDataListWindowsFlow() : ProgramFlowTest("analysis_list_windows_flow") {}
  // Whole rows of a list window from the top of its row area.
  static plat::Point RowPoint(WindowRecord* window, const WindowRect& area, const ListWindowKind& kind, int row) {
    DrawingRecord drawing{};
    BeginWindowDrawing(window, &drawing);
    SetUpDrawingRecord(&drawing);
    const int height = ScreenListMetrics(kind, DocumentOf(window), &drawing).rowHeight;
    RestoreDrawingRecord(&drawing);
    EndWindowDrawing(window, &drawing);
    return plat::Point{area.left + 5, area.top + row * height + height / 2};
  }
  static std::int32_t EventCount(DocumentState* d) {
    const FileTable& f = d->fileTable;
    return f.records[f.currentFile].sweeps.records[d->leakTemplate.currentSweep].events.count;
  }
};

TEST_F(RealDataListWindowsFlow, DatasetFilelistAndEventsWindowsThroughTheMenus) {
  plat::InstallWindowDrawing();
  const std::string steps = DataFile("abf2/model_vc_step.abf");
  const std::string single = DataFile("single_channel/outfinaltest985sined.abf");
  const std::string saved = Path("events.evt");

  h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerOk); });  // the welcome
  h.OnModal(kFileSettingsDialogId, [](DialogDriver& d) {
    d.Choose(kFileSettingsDataFileType, 0);  // "Axon ABF (pClamp)"
    d.Click(kFileSettingsOk);
  });
  AnswerFileDialog(steps);
  h.OnModal(kAbfFileDialogId, [](DialogDriver& d) { d.Click(kAbfFileOk); });
  h.Then([&] { Menu({"File", "Open Data..."}); });
  h.Then([&] {
    DocumentState* d = Document();
    WindowRecord* dataset = d->datasetWindow.window;
    ASSERT_NE(dataset, nullptr) << "Open Data shows the sweep table";
    EXPECT_EQ(plat::GetWindowText(dataset->hwnd), steps);
    ASSERT_EQ(d->fileTable.records[0].sweeps.count, 21);  // the header and 20 sweeps
    EXPECT_EQ(d->leakTemplate.currentSweep, 1);
    EXPECT_EQ(GetTopChildRecord(d->mainWindow), d->dataWindow.window) << "the plot stays in front";
    Menu({"View", "Dataset"});
  });
  h.Then([&] {
    DocumentState* d = Document();
    WindowRecord* dataset = d->datasetWindow.window;
    EXPECT_EQ(GetTopChildRecord(d->mainWindow), dataset);
    // Sweep 3 is record 3, below the header record.
    h.ClickClient(dataset->hwnd, RowPoint(dataset, d->datasetWindow.rowArea, kDatasetListKind, 3));
  });
  h.Then([&] {
    EXPECT_EQ(Document()->leakTemplate.currentSweep, 3);
    Menu({"View", "Filelist"});
  });
  AnswerFileDialog(single);
  // The recording's units name no prefix: its values are picoamperes.
  h.OnModal(kAbfFileDialogId, [](DialogDriver& d) {
    d.Type(kAbfFileScaling, "1E-12");
    d.Click(kAbfFileOk);
  });
  h.Then([&] {
    DocumentState* d = Document();
    ASSERT_NE(d->filelistWindow.window, nullptr);
    EXPECT_EQ(plat::GetWindowText(d->filelistWindow.window->hwnd), "Untitled");
    Menu({"File", "Open Data..."});
  });
  h.Then([&] {
    DocumentState* d = Document();
    ASSERT_EQ(d->fileTable.count, 2);
    EXPECT_EQ(d->fileTable.currentFile, 1);
    EXPECT_EQ(plat::GetWindowText(d->datasetWindow.window->hwnd), single);
    // Steps of about 1.2 pA in noise of about 0.4 pA.
    DataSettings& s = d->dataSettings;
    s.riseTime = 5e-4;
    s.amplitude = 1.2e-12;
    s.thresholdMode = 1;
    s.noiseEstimate = 0.4e-12;
    h.Accelerator('D');
  });
  h.Then([&] {
    DocumentState* d = Document();
    ASSERT_NE(d->dataWindow.detectionDialog, nullptr);
    // Eight proposals accepted one by one, then the dialog closed.
    for (int i = 0; i < 8; ++i) {
      ASSERT_EQ(d->dataWindow.proposal.proposalShown, 1) << i;
      DoDetectionAction(d->dataWindow.detectionDialog, kDetectionAccept);
    }
    CloseDetectionDialog(d);
    EXPECT_EQ(EventCount(d), 8);
    Menu({"View", "Events"});
  });
  h.Then([&] {
    DocumentState* d = Document();
    WindowRecord* events = d->eventsWindow.window;
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(d->eventsWindow.firstVisibleRow, 0);
    h.ClickClient(events->hwnd, RowPoint(events, d->eventsWindow.rowArea, kEventsListKind, 2));
  });
  h.Then([&] {
    DocumentState* d = Document();
    ASSERT_EQ(d->fileTable.selectedEvent, 2);
    const FileTable& f = d->fileTable;
    const double time = f.records[1].sweeps.records[d->leakTemplate.currentSweep].events.records[2].time;
    const double half = (d->dataWindow.horizontalDivisions / 2) * GetDataTimePerDivision(d);
    EXPECT_DOUBLE_EQ(d->dataWindow.displayStart, std::max(time - half, d->dataSettings.loadedStart));
  });
  AnswerFileDialog(saved);
  h.Then([&] { Menu({"File", "Save Events"}); });
  h.Then([&] {
    DocumentState* d = Document();
    EXPECT_EQ(d->fileTable.eventsSaved, 1);
    EXPECT_EQ(EventCount(d), 8);
    h.Key(plat::kVkDelete);
  });
  h.Then([&] {
    DocumentState* d = Document();
    EXPECT_EQ(EventCount(d), 7);
    EXPECT_EQ(d->fileTable.selectedEvent, -1);
    EXPECT_EQ(d->fileTable.eventsSaved, 0);
    // Back to the plot, the Detection dialog opened over it, and the erase
    // chosen from the Data menu the dialog shows.
    Menu({"View", "Data"});
  });
  h.Then([&] {
    EXPECT_EQ(GetTopChildRecord(Document()->mainWindow), Document()->dataWindow.window);
    h.Accelerator('D');
  });
  h.Then([&] {
    ASSERT_NE(Document()->dataWindow.detectionDialog, nullptr);
    Menu({"Data", "Events", "Erase All"});
  });
  h.Then([&] {
    DocumentState* d = Document();
    EXPECT_EQ(EventCount(d), 0);
    EXPECT_EQ(kEventsListKind.entryCount(d), 0) << "the Events window lists nothing";
    CloseDetectionDialog(d);
  });
  h.OnMessageBox([](DialogDriver& d) {
    EXPECT_NE(d.Text(plat::kMessageBoxTextId).find("The event table has been changed"), std::string::npos)
        << d.Text(plat::kMessageBoxTextId);
    d.Click(plat::kAnswerCancel);
  });
  h.Then([&] { Menu({"File", "New"}); });
  h.Then([&] { EXPECT_EQ(Document()->fileTable.count, 2) << "Cancel keeps the document"; });
  h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerNo); });  // do not save at exit
  h.Then([&] { Menu({"File", "Exit"}); });

  RunProgram();
}

}  // namespace
