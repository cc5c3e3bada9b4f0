// The fitting program's shortcuts, headless through the whole program: a
// shortcut does what choosing its item does, and nothing while the item
// cannot be chosen, because it is greyed or because its window's menu is not
// in the bar. With no table (File Settings left with Escape, or a read that
// found the event table full) only Open can be chosen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fitting/document.h"
#include "platform/clipboard/clipboard.h"
#include "platform/dialogs/dialogs.h"
#include "resources/pirnel/pirnel_dialogs.h"
#include "tests/fitting_ui/fit_windows_fixture.h"
#include "tests/fitting_ui/pirnel_program_fixture.h"

namespace {

using plat::testing::DialogDriver;

// What a user can see of the program: its windows and every menu entry with
// its state.
std::string Looks(plat::testing::Harness& h, WindowRecord* frame) {
  std::string s = h.WindowTree();
  for (const auto& e : h.MenuStates(frame->hwnd)) s += e.path + (e.greyed ? " (greyed)\n" : "\n");
  return s;
}

std::string TopChildTitle(WindowRecord* frame) {
  WindowRecord* top = GetTopChildRecord(frame);
  return top == nullptr ? std::string() : plat::GetWindowText(top->hwnd);
}

struct NothingOpenCase {
  char key;
  const char* fileDialog;  // the title of the file dialog the key opens; "" none
};

// Every shortcut of the program.
constexpr NothingOpenCase kNothingOpenCases[] = {
    {'A', ""},            // Duration > Automatic Fit: no Duration menu without its window
    {'C', ""},            // copy: no window to copy
    {'K', ""},            // Amplitude > Automatic Fit
    {'M', ""},            // Duration > Manual Fit
    {'N', ""},            // Amplitude > Manual Fit
    {'O', "Data file:"},  // File > Open
    {'P', ""},            // File > Print, greyed
    {'S', ""},            // names no item
    {'V', ""},
    {'W', ""},            // File > Close, greyed
    {'X', ""},
    {'Z', ""},
};

class PirnelShortcutsWithNothingOpen : public PirnelProgramTest,
                                       public ::testing::WithParamInterface<NothingOpenCase> {
 protected:
  PirnelShortcutsWithNothingOpen() : PirnelProgramTest("pirnel_shortcuts_nothing_open") {}
};

// The shortcut changes neither the windows nor the menus nor the clipboard,
// and no table appears; File > Save Events is still greyed and writes
// nothing.
TEST_P(PirnelShortcutsWithNothingOpen, OnlyOpenOpensSomething) {
  const NothingOpenCase& c = GetParam();
  h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerOk); });
  h.OnModal(kFitFileSettingsDialogId, [](DialogDriver& d) { d.Key(plat::kVkEscape); });
  std::string before;
  std::uint64_t clipboard = 0;
  h.Then([&] {
    before = Looks(h, Frame());
    clipboard = plat::GetClipboardSequence();
    h.Accelerator(c.key);
  });
  std::string opened;
  if (*c.fileDialog != '\0') {
    h.OnFileDialog([&](DialogDriver& d) {
      opened = plat::GetWindowText(d.Dialog());
      d.Key(plat::kVkEscape);
    });
  }
  h.Then([&] {
    EXPECT_EQ(Looks(h, Frame()), before);
    EXPECT_EQ(plat::GetClipboardSequence(), clipboard);
    EXPECT_EQ(Document()->events.records, nullptr);
    Menu({"File", "Save Events..."});  // a file dialog here would fail the test
  });
  h.Then([&] { Menu({"File", "Exit"}); });
  RunProgram();
  EXPECT_EQ(opened, c.fileDialog);
}

INSTANTIATE_TEST_SUITE_P(EveryShortcut, PirnelShortcutsWithNothingOpen, ::testing::ValuesIn(kNothingOpenCases),
                         [](const ::testing::TestParamInfo<NothingOpenCase>& i) {
                           return std::string("Ctrl") + i.param.key;
                         });

class PirnelShortcutsFlow : public PirnelProgramTest {
 protected:
  PirnelShortcutsFlow() : PirnelProgramTest("pirnel_shortcuts_flow") {}
  SeededTable table;
};

// A read refused because the event table is full leaves no table: the fit
// shortcuts open nothing and the menus stay those of the start.
TEST_F(PirnelShortcutsFlow, AfterTheEventTableWasFullTheFitShortcutsOpenNothing) {
  const std::string seed = Path("seed.evt");
  { std::ofstream(seed, std::ios::binary) << SeededTableText(table); }
  h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerOk); });
  h.OnModal(kFitFileSettingsDialogId, [](DialogDriver& d) { d.Key(plat::kVkEscape); });
  std::string start;
  h.Then([&] {
    start = Looks(h, Frame());
    Menu({"File", "Settings..."});
  });
  h.OnModal(kFitFileSettingsDialogId, [](DialogDriver& d) {
    d.Type(kFitFileSettingsEventEntries, "3");
    d.Click(kFitFileSettingsOpen);
  });
  AnswerFileDialog(seed);
  std::string refusal;
  h.OnMessageBox([&](DialogDriver& d) {
    refusal = d.Text(plat::kMessageBoxTextId);
    d.Click(plat::kAnswerOk);
  });
  h.Then([&] {
    EXPECT_EQ(Document()->events.records, nullptr);
    EXPECT_EQ(Looks(h, Frame()), start);
    for (char key : {'N', 'M', 'K', 'A'}) h.Accelerator(key);
  });
  h.Then([&] {
    EXPECT_EQ(Looks(h, Frame()), start);
    Menu({"File", "Save Events..."});
  });
  h.Then([&] { Menu({"File", "Exit"}); });
  RunProgram();
  EXPECT_EQ(refusal.rfind("Event table is full.", 0), 0u) << refusal;
}

// With a table the shortcuts of a histogram's menu work while that histogram
// is the active window, and only then; Ctrl+W closes the table.
TEST_F(PirnelShortcutsFlow, AHistogramsShortcutsWorkWhileItsMenuIsShown) {
  const std::string seed = Path("seed.evt");
  { std::ofstream(seed, std::ios::binary) << SeededTableText(table); }
  struct Step {
    const char* view;   // the View item that brings the window to the front
    char key;
    const char* opens;  // the title of the window the key opens; "" none
  };
  const Step steps[] = {
      {"Level", 'N', ""},
      {"Level", 'M', ""},
      {"Level", 'O', ""},  // Open is greyed while a table is open
      {"Amplitude Histogram", 'M', ""},
      {"Amplitude Histogram", 'K', ""},  // Automatic Fit is greyed until the parameters are open
      {"Amplitude Histogram", 'N', "Amplitude Fit Parameters"},
      {"Duration Histogram", 'N', ""},
      {"Duration Histogram", 'A', ""},
      {"Duration Histogram", 'M', "Duration Fit Parameters"},
  };
  h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerOk); });
  h.OnModal(kFitFileSettingsDialogId, [](DialogDriver& d) { d.Click(kFitFileSettingsOpen); });
  AnswerFileDialog(seed);
  std::string before;
  for (const Step& s : steps) {
    h.Then([this, &s] { Menu({"View", s.view}); });
    h.Then([this, &s, &before] {
      ASSERT_EQ(TopChildTitle(Frame()), s.view);
      before = Looks(h, Frame());
      h.Accelerator(s.key);
    });
    h.Then([this, &s, &before] {
      if (*s.opens == '\0')
        EXPECT_EQ(Looks(h, Frame()), before) << s.view << ", Ctrl+" << s.key;
      else
        EXPECT_EQ(TopChildTitle(Frame()), s.opens) << s.view << ", Ctrl+" << s.key;
    });
  }
  h.Then([&] { h.Accelerator('W'); });
  h.Then([&] {
    EXPECT_EQ(Document()->events.records, nullptr);
    EXPECT_EQ(GetTopChildRecord(Frame()), nullptr);
    Menu({"File", "Exit"});
  });
  RunProgram();
}

}  // namespace
