// The analysis program's shortcuts, headless through the whole program: a
// shortcut does what choosing its item does, and nothing while the item
// cannot be chosen, because it is greyed or because its window's menu is not
// in the bar. With no recording only New, Open Data and Open Events can be
// chosen.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "analysis/document.h"
#include "analysis/detection.h"
#include "platform/clipboard/clipboard.h"
#include "platform/dialogs/dialogs.h"
#include "tests/analysis/abf_fixture.h"
#include "tests/analysis/program_flow_fixture.h"

namespace {

using plat::testing::DialogDriver;

// What a user can see of the program: its windows and every menu entry with
// its state.
std::string Looks(plat::testing::Harness& h, WindowRecord* frame) {
  std::string s = h.WindowTree();
  for (const auto& e : h.MenuStates(frame->hwnd)) s += e.path + (e.greyed ? " (greyed)\n" : "\n");
  return s;
}

struct NothingOpenCase {
  char key;
  const char* fileDialog;  // the title of the file dialog the key opens; "" none
};

// Every shortcut of the program.
constexpr NothingOpenCase kNothingOpenCases[] = {
    {'A', ""},             // Sweep Histogram > Automatic Fit: no such menu without its window
    {'B', ""},             // Data > Selection > Deselect Sweep: no Data window
    {'C', ""},             // copy: no window to copy
    {'D', ""},             // Data > Detection
    {'E', "Event file:"},  // File > Open Events
    {'F', ""},             // Data > Selection > Previous Sweep
    {'G', ""},             // Data > Selection > Select Sweep
    {'H', ""},             // Model > HMM: no Kinetic Model window
    {'K', ""},             // Selection Histogram > Manual Fit
    {'L', ""},             // Data > Leak Correction
    {'M', ""},             // Sweep Histogram > Manual Fit
    {'N', ""},             // File > New: there is nothing to clear
    {'O', "Data file:"},   // File > Open Data
    {'P', ""},             // File > Print, greyed
    {'R', ""},             // Data > Selection > Next Sweep
    {'S', ""},             // File > Save Events, greyed
    {'T', ""},             // Sweep Histogram > Set Detection
    {'V', ""},             // names no item
    {'W', ""},             // names no item
    {'Z', ""},             // Selection Histogram > Automatic Fit
};

class VyrShortcutsWithNothingOpen : public ProgramFlowTest, public ::testing::WithParamInterface<NothingOpenCase> {
 protected:
  VyrShortcutsWithNothingOpen() : ProgramFlowTest("vyr_shortcuts_nothing_open") {}
};

// The shortcut changes neither the windows nor the menus nor the clipboard,
// and no recording appears; File > Save Events is still greyed and writes
// nothing.
TEST_P(VyrShortcutsWithNothingOpen, OnlyTheOpenersOpenSomething) {
  const NothingOpenCase& c = GetParam();
  h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerOk); });  // the welcome
  h.OnModal(kFileSettingsDialogId, [](DialogDriver& d) { d.Key(plat::kVkEscape); });
  std::string before;
  std::uint64_t clipboard = 0;
  h.Then([&] {
    before = Looks(h, Document()->mainWindow);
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
    DocumentState* d = Document();
    EXPECT_EQ(Looks(h, d->mainWindow), before);
    EXPECT_EQ(plat::GetClipboardSequence(), clipboard);
    EXPECT_EQ(d->fileTable.count, 0);
    EXPECT_EQ(d->sweepHistogramWindow.fitWindow, nullptr);
    EXPECT_EQ(d->selectionHistogramWindow.fitWindow, nullptr);
    Menu({"File", "Save Events"});  // a file dialog here would fail the test
  });
  h.Then([&] { Menu({"File", "Exit"}); });
  RunProgram();
  EXPECT_EQ(opened, c.fileDialog);
}

INSTANTIATE_TEST_SUITE_P(EveryShortcut, VyrShortcutsWithNothingOpen, ::testing::ValuesIn(kNothingOpenCases),
                         [](const ::testing::TestParamInfo<NothingOpenCase>& i) {
                           return std::string("Ctrl") + i.param.key;
                         });

class VyrShortcutsFlow : public ProgramFlowTest {
 protected:
  VyrShortcutsFlow() : ProgramFlowTest("vyr_shortcuts_flow") {}
  std::vector<std::string> BarTitles() {
    std::vector<std::string> titles;
    for (const auto& e : h.MenuStates(Document()->mainWindow->hwnd))
      if (e.path.find(" > ") == std::string::npos) titles.push_back(e.path);
    return titles;
  }
};

// A second of noise around 0 pA, gap-free.
AbfFixture NoiseRecording() {
  AbfFixture f;
  f.operationMode = 3;
  f.sampleInterval = 1e-4;
  f.samplesPerSweep = 10000;
  std::mt19937 random(69);
  std::normal_distribution<double> noise(0.0, 0.2);
  for (int i = 0; i < f.samplesPerSweep; ++i) f.samples.push_back(static_cast<float>(noise(random)));
  return f;
}

bool SweepFitOpen(const DocumentState* d) { return d->sweepHistogramWindow.fitWindow != nullptr; }
bool DetectionOpen(const DocumentState* d) { return d->dataWindow.detectionDialog != nullptr; }

// With a recording the shortcuts of a window's menu work while that window
// is active, and only then.
TEST_F(VyrShortcutsFlow, AWindowsShortcutsWorkWhileItsMenuIsShown) {
  const std::string recording = Path("noise.abf");
  WriteAbfFixture(recording, NoiseRecording());
  struct Step {
    const char* view;  // the View item that brings the window to the front, and the title of its menu
    char key;
    bool (*opened)(const DocumentState*);  // what the key opens; null for nothing
  };
  const Step steps[] = {
      {"Data", 'M', nullptr},  // Sweep Histogram > Manual Fit: that menu is not shown
      {"Data", 'K', nullptr},  // Selection Histogram > Manual Fit
      {"Data", 'H', nullptr},  // Model > HMM
      {"Sweep Histogram", 'D', nullptr},
      {"Sweep Histogram", 'A', nullptr},  // Automatic Fit is greyed until the parameters are open
      {"Sweep Histogram", 'M', SweepFitOpen},
      {"Data", 'D', DetectionOpen},
  };
  OpenAbfRecordingAtStart(recording, nullptr);
  std::string before;
  for (const Step& s : steps) {
    h.Then([this, &s] { Menu({"View", s.view}); });
    h.Then([this, &s, &before] {
      ASSERT_GE(BarTitles().size(), 3u);
      ASSERT_EQ(BarTitles()[2], s.view);
      before = Looks(h, Document()->mainWindow);
      h.Accelerator(s.key);
    });
    h.Then([this, &s, &before] {
      if (s.opened == nullptr)
        EXPECT_EQ(Looks(h, Document()->mainWindow), before) << s.view << ", Ctrl+" << s.key;
      else
        EXPECT_TRUE(s.opened(Document())) << s.view << ", Ctrl+" << s.key;
    });
  }
  h.Then([this] {
    CloseDetectionDialog(Document());
    Menu({"File", "Exit"});
  });
  h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerNo); });  // do not save the events
  RunProgram();
}

}  // namespace
