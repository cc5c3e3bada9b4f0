// Saves of the fitting program onto a file its user may not write, headless
// through the menus as an ordinary user: Save Events, Save Levels, Save
// Preferences and both exports each say why they failed, with the system's
// reason, and leave the file as it was. (The superuser may write every file,
// so the program runs as an ordinary user in a child process.)
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "resources/pirnel/pirnel_dialogs.h"
#include "resources/pirnel/pirnel_export_dialogs.h"
#include "tests/fitting_ui/fit_windows_fixture.h"
#include "tests/fitting_ui/pirnel_program_fixture.h"
#include "tests/support/read_only_saves.h"

namespace {

using plat::testing::DialogDriver;

constexpr const char* kRefusal =
    "Pirnel encountered an error while writing to the file. Pirnel will not write any more data to the "
    "file.\nPermission denied.";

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
};

TEST_F(ReadOnlyTargetFlow, EverySaveRefusesAFileItsUserMayNotWriteAndSaysWhy) {
  const std::string seed = Path("seed.evt");
  std::ofstream(seed, std::ios::binary) << SeededTableText(SeededTable{});
  std::vector<ReadOnlyTarget> targets;
  for (const Save& s : kSaves) targets.push_back({s.label, Path(s.file)});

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
    for (const Save& s : kSaves) {
      h.Then([this, s] { Menu(s.menu); });
      if (s.dialog != 0) h.OnModal(s.dialog, [](DialogDriver& d) { d.Click(1); });
      AnswerFileDialog(Path(s.file));
    }
    for (std::size_t i = 0; i < 2 * kSaves.size(); ++i) h.OnMessageBox(answer);
    h.Then([this] { Menu({"File", "Exit"}); });
    RunProgram();

    return shown;
  };
  EXPECT_TRUE(RunSavesOnReadOnlyTargets(Path("."), targets, kRefusal, saves));
}

}  // namespace
