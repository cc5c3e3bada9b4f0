// Saves of the fitting program onto a file its user may not save, headless
// through the menus as an ordinary user: Save Events, Save Levels, Save
// Preferences and both exports each say which file they could not save and
// why, and which folder where the folder is what may not be written, and
// leave the file as it was. (The superuser may write every file, so the
// program runs as an ordinary user in a child process.)
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "resources/pirnel/pirnel_dialogs.h"
#include "resources/pirnel/pirnel_export_dialogs.h"
#include "tests/fitting_ui/fit_windows_fixture.h"
#include "tests/fitting_ui/pirnel_program_fixture.h"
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
    {"Save Events", {"File", "Save Events..."}, 0, "table.evt"},
    {"Save Levels", {"File", "Save Levels..."}, kSaveLevelsDialogId, "levels.dwt"},
    {"Save Preferences", {"File", "Save Preferences..."}, 0, "settings.set"},
    {"Export Text", {"File", "Export Text..."}, kFitExportTextDialogId, "events.txt"},
    {"Export Graph", {"File", "Export Graph.."}, kFitExportGraphDialogId, "events.ai"},
};

class ReadOnlyTargetFlow : public PirnelProgramTest {
 protected:
  ReadOnlyTargetFlow() : PirnelProgramTest("pirnel_read_only_target_flow") {}
  // Runs every save as an ordinary user on its file in `folder` (relative),
  // which `part` keeps the user from saving.
  ::testing::AssertionResult RunSaves(const std::string& folder, ReadOnlyPart part,
                                      const std::function<std::string(const ReadOnlyTarget&)>& refusalOf) {
    const std::string seed = Path("seed.evt");
    std::ofstream(seed, std::ios::binary) << SeededTableText(SeededTable{});
    std::vector<ReadOnlyTarget> targets;
    for (const Save& s : kSaves) targets.push_back({s.label, Path((folder + s.file).c_str())});

    const auto saves = [&] {
      // Every box after the welcome: a file that exists is to be replaced,
      // and what else is shown is kept. One save gives two boxes (the
      // question and its failure); a box more or less fails the run.
      std::vector<std::string> shown;
      const auto answer = [&shown](DialogDriver& d) {
        const std::string text = d.Text(plat::kMessageBoxTextId);
        if (text.find("already exists") != std::string::npos) {
          d.Click(plat::kAnswerYes);
        } else {
          shown.push_back(text);
          d.Click(plat::kAnswerOk);
        }
      };
      h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerOk); });  // the welcome
      h.OnModal(kFitFileSettingsDialogId, [](DialogDriver& d) { d.Click(kFitFileSettingsOpen); });
      AnswerFileDialog(seed);
      // The exports write the window on top.
      h.Then([this] { Menu({"View", "Event"}); });
      for (std::size_t i = 0; i < kSaves.size(); ++i) {
        const Save& s = kSaves[i];
        h.Then([this, s] { Menu(s.menu); });
        if (s.dialog != 0) h.OnModal(s.dialog, [](DialogDriver& d) { d.Click(1); });
        AnswerFileDialog(targets[i].path);
      }
      for (std::size_t i = 0; i < 2 * kSaves.size(); ++i) h.OnMessageBox(answer);
      h.Then([this] { Menu({"File", "Exit"}); });
      RunProgram();
      return shown;
    };
    return RunSavesOnReadOnlyTargets(Path("."), targets, part, refusalOf, saves);
  }
};

TEST_F(ReadOnlyTargetFlow, EverySaveRefusesAFileItsUserMayNotWriteAndNamesIt) {
  EXPECT_TRUE(RunSaves("", ReadOnlyPart::File, [](const ReadOnlyTarget& t) {
    return "Could not save file " + t.path + ". Error code 13.\nPermission denied.";
  }));
}

// A save writes its new file in the file's folder first: a folder the user
// may not write refuses the save of a file the user may write.
TEST_F(ReadOnlyTargetFlow, EverySaveInAFolderItsUserMayNotWriteNamesTheFolder) {
  const std::string folder = Path("locked");
  EXPECT_TRUE(RunSaves("locked/", ReadOnlyPart::Folder, [folder](const ReadOnlyTarget& t) {
    return "Could not save file " + t.path + " in the folder " + folder +
           ".\nThe folder cannot be written, and a save writes its new file there first.";
  }));
}

}  // namespace
