// Saves of the analysis program onto a file its user may not save, headless
// through the menus as an ordinary user: Save Events As, Save Preferences
// and the three exports each say which file they could not save and why,
// and which folder where the folder is what may not be written, and leave
// the file as it was. (The superuser may write every file, so the program
// runs as an ordinary user in a child process.)
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs/dialogs.h"
#include "resources/vyr/dialog_abf_file.h"
#include "resources/vyr/data_dialog_templates.h"
#include "resources/vyr/export_dialog_templates.h"
#include "tests/analysis/abf_fixture.h"
#include "tests/analysis/program_flow_fixture.h"
#include "tests/support/read_only_saves.h"

namespace {

using plat::testing::DialogDriver;

// One way of saving: the menu item, the dialog it shows before the file
// dialog (0: none) and the file it is pointed at.
struct Save {
  const char* label;
  std::vector<std::string> menu;
  int dialog;
  const char* file;
};

const std::vector<Save> kSaves = {
    {"Save Events As", {"File", "Save Events As..."}, 0, "table.evt"},
    {"Save Preferences", {"File", "Save Preferences..."}, 0, "settings.set"},
    {"Export Text", {"File", "Export Text..."}, kExportTextDialogId, "data.txt"},
    {"Export Graph", {"File", "Export Graph..."}, kExportGraphDialogId, "data.ai"},
    {"Export Binary", {"File", "Export Binary..."}, kExportBinaryDialogId, "data.ibw"},
};

class ReadOnlyTargetFlow : public ProgramFlowTest {
 protected:
  ReadOnlyTargetFlow() : ProgramFlowTest("analysis_read_only_target_flow") {}
  // Runs every save as an ordinary user on its file in `folder` (relative),
  // which `part` keeps the user from saving.
  ::testing::AssertionResult RunSaves(const std::string& folder, ReadOnlyPart part,
                                      const std::function<std::string(const ReadOnlyTarget&)>& refusalOf) {
    const std::string recording = Path("recording.abf");
    AbfFixture fixture;
    fixture.samples.assign(2000, 1.0f);
    WriteAbfFixture(recording, fixture);
    std::vector<ReadOnlyTarget> targets;
    for (const Save& s : kSaves) targets.push_back({s.label, Path((folder + s.file).c_str())});

    const auto saves = [&] {
      // Every box after the welcome: a file that exists is to be replaced,
      // the changed table is not to be saved at the exit, and what else is
      // shown is kept. One save gives two boxes (the question and its
      // failure) and the exit one; a box more or less fails the run.
      std::vector<std::string> shown;
      const auto answer = [&shown](DialogDriver& d) {
        const std::string text = d.Text(plat::kMessageBoxTextId);
        if (text.find("already exists") != std::string::npos) {
          d.Click(plat::kAnswerYes);
        } else if (text.find("save") != std::string::npos && text.back() == '?') {
          d.Click(plat::kAnswerNo);
        } else {
          shown.push_back(text);
          d.Click(plat::kAnswerOk);
        }
      };
      OpenAbfRecordingAtStart(recording, nullptr);
      for (std::size_t i = 0; i < kSaves.size(); ++i) {
        const Save& s = kSaves[i];
        h.Then([this, s] { Menu(s.menu); });
        if (s.dialog != 0) h.OnModal(s.dialog, [](DialogDriver& d) { d.Click(1); });
        AnswerFileDialog(targets[i].path);
      }
      for (std::size_t i = 0; i < 2 * kSaves.size() + 1; ++i) h.OnMessageBox(answer);
      h.Then([this] { Menu({"File", "Exit"}); });
      RunProgram();
      return shown;
    };
    return RunSavesOnReadOnlyTargets(Path("."), targets, part, refusalOf, saves);
  }
};

TEST_F(ReadOnlyTargetFlow, EverySaveRefusesAFileItsUserMayNotWriteAndNamesIt) {
  EXPECT_TRUE(RunSaves("", ReadOnlyPart::File, [](const ReadOnlyTarget& t) {
    return "Cannot save file " + t.path + ". Error code 13.\nPermission denied.";
  }));
}

// A save writes its new file in the file's folder first: a folder the user
// may not write refuses the save of a file the user may write.
TEST_F(ReadOnlyTargetFlow, EverySaveInAFolderItsUserMayNotWriteNamesTheFolder) {
  const std::string folder = Path("locked");
  EXPECT_TRUE(RunSaves("locked/", ReadOnlyPart::Folder, [folder](const ReadOnlyTarget& t) {
    return "Cannot save file " + t.path + " in the folder " + folder +
           ".\nThe folder cannot be written, and a save writes its new file there first.";
  }));
}

}  // namespace
