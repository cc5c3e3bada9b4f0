// Every dialog template of both programs, made as it stands: each control's
// own text fits the control at the dialog font.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialogs/dialogs.h"
#include "platform/testing/harness.h"
#include "resources/framework/print_abort_dialog.h"
#include "resources/pirnel/pirnel_resources.h"
#include "resources/vyr/vyr_resources.h"
#include "tests/support/dialog_texts/dialog_texts.h"

namespace {

// Returns 0 for every message, so the dialog's texts stay as the template gives them.
plat::MsgParam IgnoreEverything(plat::WinId, std::uint32_t, plat::MsgParam, plat::MsgParam) { return 0; }

struct Program {
  const char* name;
  std::vector<const plat::res::DialogTemplate*> templates;
};

TEST(DialogTemplatesTest, EveryControlTextFitsItsControl) {
  plat::testing::Harness h;
  const std::vector<Program> programs = {
      {"Vyr", {VyrDialogs().begin(), VyrDialogs().end()}},
      {"Pirnel", {PirnelDialogs().begin(), PirnelDialogs().end()}},
      {"framework", {&PrintAbortDialogTemplate()}},
  };
  for (const Program& program : programs) {
    // An empty list would let the loop below pass without checking a single dialog.
    ASSERT_FALSE(program.templates.empty()) << program.name;
    for (const plat::res::DialogTemplate* t : program.templates) {
      // Adds the program and dialog title to any failure reported in this pass, since the cut text
      // alone would not tell which template it came from.
      SCOPED_TRACE(std::string(program.name) + " \"" + t->title + "\"");
      const plat::WinId dialog = plat::CreateDialogFromTemplate(t, plat::kNoWindow, IgnoreEverything, nullptr);
      ASSERT_NE(dialog, plat::kNoWindow);
      // ADD_FAILURE does not leave the test, so every cut text is reported and the dialog is still
      // destroyed before the next one is made.
      for (const std::string& cut : CutDialogTexts(dialog)) ADD_FAILURE() << cut;
      plat::DestroyWindow(dialog);
    }
  }
}

}  // namespace
