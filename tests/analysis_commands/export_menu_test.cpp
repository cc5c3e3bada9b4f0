// File > Export Binary and the Data menu's settings dialogs reached through
// the program's menus, with the Data or the Selection window on top.
#include <cmath>

#include "analysis_commands/menu_commands.h"
#include "analysis_windows/window_kinds.h"
#include "resources/vyr/data_dialog_templates.h"
#include "tests/analysis_commands/export_fixture.h"

namespace {

using plat::testing::DialogDriver;

class ExportMenuTest : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    frame->typeTable->OnMenuCommand = DispatchMenuCommand;
    InstallDocumentMenuBar(frame);
  }
  void TearDown() override {
    CloseAllAnalysisWindows(document);
    ExportTest::TearDown();
  }
  WindowRecord* Open(WindowKind kind) {
    OpenAnalysisWindow(frame, kind);
    h.Pump();
    return *WindowKindRow(kind).fields(document).window;
  }
  void Menu(const std::vector<std::string>& path) {
    ASSERT_TRUE(h.ChooseMenu(frame->hwnd, path));
    h.Pump();
  }
};

// With "Limit to window" the wave holds the samples that the open Data
// window shows from its display start: its divisions at the current zoom.
TEST_F(ExportMenuTest, ExportBinaryWritesWhatTheDataWindowShows) {
  constexpr double kDt = 1.0 / 8192;
  LoadSweep(std::vector<float>(100000, 2e-12f), 1.0, kDt);
  WindowRecord* data = Open(WindowKind::Data);
  ASSERT_NE(data, nullptr);
  document->dataWindow.displayStart = 1.0 + 10 * kDt;
  document->limitExportToWindow = 1;
  const double shown = GetDataTimePerDivision(document) * document->dataWindow.horizontalDivisions;
  WindowRect client;
  GetClientBounds(data, &client);
  ASSERT_GT(client.right - client.left, 0);
  const std::string path = Answered("view.ibw");
  h.OnModal(kExportBinaryDialogId, [](DialogDriver& d) {
    d.Choose(kExportBinaryFileType, 1);
    d.Click(1);
  });
  Menu({"File", "Export Binary..."});
  EXPECT_EQ(h.PendingScripts(), 0u);
  EXPECT_TRUE(messages.shown.empty());
  ASSERT_EQ(Asked().size(), 1u);
  EXPECT_EQ(Asked()[0].title, "Export data window as:");
  EXPECT_EQ(ReadBytes(path).size(), 142u + 4u * static_cast<std::size_t>(std::trunc(shown / kDt)));

  // The Data menu that the window brings reaches its three settings dialogs.
  for (const auto& [item, dialog] : {std::pair<const char*, int>{"Display...", kDataDisplayDialogId},
                                     {"Leak Settings...", kLeakSettingsDialogId}}) {
    h.OnModal(dialog, [](DialogDriver& d) { d.Click(2); });
    Menu({"Data", item});
    EXPECT_EQ(h.PendingScripts(), 0u) << item;
  }
  Menu({"Data", "Status..."});  // no data file is open: no dialog
}

TEST_F(ExportMenuTest, ExportBinaryOfTheSelectionWindowWritesTheSegments) {
  SetSegments({{0.0, {1e-12f, 2e-12f, 3e-12f}}}, 1e-4);
  document->segmentFileType = 1;
  Open(WindowKind::Data);
  ASSERT_NE(Open(WindowKind::Selection), nullptr);
  const std::string path = Answered("segments.ldt");
  h.OnModal(kExportSegmentsDialogId, [](DialogDriver& d) { d.Click(1); });
  Menu({"File", "Export Binary..."});
  EXPECT_EQ(h.PendingScripts(), 0u);
  EXPECT_EQ(ReadLdt(ReadBytes(path)).segments.size(), 1u);

  // Another window on top: the command does nothing.
  Open(WindowKind::Events);
  DispatchMenuCommand(frame, 202, 18);
  EXPECT_EQ(Asked().size(), 1u);
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
