// The fitting program from its start to its exit, headless, driven through
// its menus and dialogs: the welcome, File Settings' "O&pen...", a table of
// four sweeps in the Event and Level windows, the menu states that follow
// the data and the active window, the Sweep window, Settings > Events,
// Level > TagValue, Save Events and Save Levels, Close, Open again and Exit;
// and the bar on the keyboard, whose highlight shows what Enter opens.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fitting/document.h"
#include "fitting_ui/application.h"
#include "platform/backend/headless/headless.h"
#include "platform/dialogs/dialogs.h"
#include "platform/testing/harness.h"
#include "platform/windraw/windraw.h"
#include "resources/pirnel/pirnel_dialogs.h"
#include "resources/pirnel/pirnel_resources.h"
#include "tests/fitting_ui/fit_windows_fixture.h"
#include "tests/fitting_ui/pirnel_program_fixture.h"
#include "tests/support/read_whole.h"

namespace {

using plat::testing::DialogDriver;

class PirnelFlowTest : public PirnelProgramTest {
 protected:
  PirnelFlowTest() : PirnelProgramTest("pirnel_flow") {}
  std::vector<std::string> BarTitles() {
    std::vector<std::string> titles;
    for (const auto& e : h.MenuStates(Frame()->hwnd))
      if (e.path.find(" > ") == std::string::npos) titles.push_back(e.path);
    return titles;
  }
  // The greyed state of the data items and the titles, in one string:
  // G greyed, E enabled.
  std::string DataItems() {
    const auto states = h.MenuStates(Frame()->hwnd);
    std::string s;
    for (const char* path : {"Settings", "View", "File > Open...", "File > Close", "File > Add...",
                             "File > Import Events...", "File > Save Events...", "File > Save Levels...",
                             "File > Load Preferences...", "File > Save Preferences...", "File > Settings...",
                             "File > Export Graph..", "File > Export Text...", "File > Print...", "File > Exit"}) {
      const plat::testing::MenuEntryState* e = h.FindMenuEntry(states, path);
      s += e == nullptr ? "?" : e->greyed ? "G" : "E";
    }
    return s;
  }

  SeededTable table;
};

// Titles, Open, the five data items, the three preferences items, output, Exit.
constexpr const char* kStartItems = "GGE" "GGGGG" "EEE" "GGG" "E";
constexpr const char* kWindowItems = "EEG" "EEEEE" "GEG" "EEE" "E";

TEST_F(PirnelFlowTest, StartOpenLookChangeSaveCloseOpenAgainAndExit) {
  const std::string seed = Path("seed.evt");
  { std::ofstream(seed, std::ios::binary) << SeededTableText(table); }
  const std::string saved = Path("saved.evt");
  const std::string again = Path("again.evt");
  const std::string dwell = Path("levels.dwt");
  const int events = table.sweeps * table.eventsPerSweep;

  std::string welcome;
  h.OnMessageBox([&](DialogDriver& d) {
    welcome = d.Text(plat::kMessageBoxTextId);
    d.Click(plat::kAnswerOk);
  });
  h.OnModal(kFitFileSettingsDialogId, [&](DialogDriver& d) {
    EXPECT_EQ(DataItems(), kStartItems) << "at start every item that needs data is grey";
    d.Click(kFitFileSettingsOpen);
  });
  AnswerFileDialog(seed);
  h.Then([&] {
    FitDocumentState* doc = Document();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->files.count, 1);
    EXPECT_EQ(doc->sweeps.count, table.sweeps);
    ASSERT_EQ(doc->events.count, events);
    // Each sweep's segment holds one level more than it has events; all but
    // the first and the last of each sweep are selected.
    ASSERT_EQ(doc->levels.count, events + table.sweeps);
    int selected = 0;
    for (int i = 0; i < doc->levels.count; ++i) selected += doc->levels.records[i].levelFlags == 0 ? 1 : 0;
    EXPECT_EQ(selected, events - table.sweeps);
    for (int i = 1; i < doc->levels.count; ++i) {
      const LevelRecord& l = doc->levels.records[i];
      const LevelRecord& before = doc->levels.records[i - 1];
      if (l.sweep != before.sweep) continue;
      EXPECT_EQ(l.level, 1 - before.level) << "level " << i;
      const int k = i % (table.eventsPerSweep + 1);
      if (k >= 1 && k < table.eventsPerSweep) {
        EXPECT_NEAR(l.duration, SeededEventTime(table, k) - SeededEventTime(table, k - 1), 1e-9) << "level " << i;
      }
    }
    EXPECT_NE(doc->eventWindow.window, nullptr);
    ASSERT_NE(doc->levelWindow.window, nullptr);
    EXPECT_EQ(GetTopChildRecord(Frame()), doc->levelWindow.window);
    EXPECT_EQ(BarTitles(), (std::vector<std::string>{"File", "Settings", "View", "Level", "Help"}));
    EXPECT_EQ(DataItems(), kWindowItems);
    // Ctrl+S, V, X and Z name no command: nothing opens, nothing changes.
    for (char key : {'S', 'V', 'X', 'Z'}) h.Accelerator(key);
  });
  h.Then([&] {
    EXPECT_EQ(DataItems(), kWindowItems);
    h.ClickPart(Document()->eventWindow.window->hwnd, plat::NcPart::Caption);
  });
  h.Then([&] {
    EXPECT_EQ(BarTitles(), (std::vector<std::string>{"File", "Settings", "View", "Event", "Help"}));
    Menu({"View", "Sweep"});
  });
  h.Then([&] {
    ASSERT_NE(Document()->sweepWindow.window, nullptr);
    EXPECT_EQ(BarTitles(), (std::vector<std::string>{"File", "Settings", "View", "Sweep", "Help"}));
    Menu({"Settings", "Events..."});
  });
  h.OnModal(kEventsSettingsDialogId, [](DialogDriver& d) {
    d.Type(kEventsSettingsBurstResolution, "300");
    d.Click(kEventsSettingsOk);
  });
  h.Then([&] {
    // The 0.25 s closings lie inside bursts now: per sweep the closed time
    // before, the burst, and the closed time after.
    EXPECT_EQ(Document()->levels.count, 3 * table.sweeps);
    // The open Level window comes to the front with its menu.
    Menu({"View", "Level"});
  });
  h.Then([&] {
    EXPECT_EQ(BarTitles(), (std::vector<std::string>{"File", "Settings", "View", "Level", "Help"}));
    Menu({"Level", "TagValue..."});
  });
  h.OnModal(kLevelTagValueDialogId, [](DialogDriver& d) {
    d.Click(kLevelTagValueManual);
    d.Type(kLevelTagValueManualValue, "3");
    d.Click(kLevelTagValueSet);
  });
  h.Then([&] {
    EXPECT_EQ(Document()->events.records[0].tagValue, 3.0);
    Menu({"File", "Save Events..."});
  });
  std::string proposedEvents, proposedLevels;
  AnswerFileDialog(saved, &proposedEvents);
  h.Then([&] { Menu({"File", "Save Levels..."}); });
  h.OnModal(kSaveLevelsDialogId, [](DialogDriver& d) {
    d.Choose(kSaveLevelsFileType, 0);  // "QUB"
    d.Click(kSaveLevelsOk);
  });
  AnswerFileDialog(dwell, &proposedLevels);
  h.Then([&] {
    EXPECT_EQ(Document()->saveLevelsType, 0);
    Menu({"File", "Close"});
  });
  h.Then([&] {
    FitDocumentState* doc = Document();
    EXPECT_EQ(doc->eventWindow.window, nullptr);
    EXPECT_EQ(doc->levelWindow.window, nullptr);
    EXPECT_EQ(doc->sweepWindow.window, nullptr);
    EXPECT_EQ(doc->events.records, nullptr);
    EXPECT_EQ(BarTitles(), (std::vector<std::string>{"File", "Settings", "View", "Help"}));
    EXPECT_EQ(DataItems(), kStartItems) << "after Close every item that needs data is grey again";
    h.Accelerator('O');
  });
  AnswerFileDialog(saved);
  h.Then([&] {
    EXPECT_EQ(Document()->events.count, events);
    Menu({"File", "Save Events..."});
  });
  AnswerFileDialog(again);
  h.Then([&] { Menu({"File", "Exit"}); });

  InitFitApplication();
  EXPECT_EQ(CreateFitDocument(&PirnelResources()), 0);
  EXPECT_EQ(h.PendingScripts(), 0u);
  EXPECT_EQ(h.PendingSteps(), 0u);
  EXPECT_EQ(welcome.rfind("Welcome to Pirnel", 0), 0u) << welcome;
  EXPECT_EQ(proposedEvents, "Untitled");
  EXPECT_EQ(proposedLevels, "Untitled.dwt");
  const std::string first = ReadWhole(saved);
  EXPECT_EQ(first.rfind("5\r\nFile\r\n", 0), 0u);
  EXPECT_EQ(ReadWhole(again), first) << "a saved table reads back and saves the same bytes";
  EXPECT_FALSE(ReadWhole(dwell).empty());
}

}  // namespace

namespace {

// In the File menu "&Import Events..." and "Sett&ings..." share the letter
// I. With no table open the first is grey: Alt+F then I reaches Settings.
TEST_F(PirnelFlowTest, WithNoTableTheLetterIOfTheFileMenuOpensSettings) {
  h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerOk); });
  h.OnModal(kFitFileSettingsDialogId, [](DialogDriver& d) { d.Click(kFitFileSettingsCancel); });
  h.Then([&] {
    EXPECT_EQ(DataItems(), kStartItems);
    h.Key('F', plat::kModAlt);
    h.Key('I');
  });
  bool opened = false;
  h.OnModal(kFitFileSettingsDialogId, [&](DialogDriver& d) {
    opened = true;
    d.Click(kFitFileSettingsCancel);
  });
  h.Then([&] { Menu({"File", "Exit"}); });
  RunProgram();
  EXPECT_TRUE(opened);
}

}  // namespace

namespace {

// The bar titles shown highlighted on the screen as last presented (not as
// the menu code holds them): what the user sees.
std::vector<std::string> PresentedBarHighlights(plat::WinId frame) {
  std::vector<std::string> titles;
  const plat::MenuHandle bar = plat::GetWindowMenu(frame);
  const plat::Rect screen = plat::GetWindowScreenRect(frame);
  for (int i = 0; i < plat::GetMenuItemCount(bar); ++i) {
    const plat::Rect r = plat::GetMenuBarItemRect(frame, i);
    const std::uint32_t pixel =
        plat::headless::ScreenPixel(screen.left + r.left + 2, screen.top + (r.top + r.bottom) / 2);
    if ((pixel & 0xFFFFFFu) == plat::kActiveCaptionColor) {
      titles.push_back(plat::testing::MenuLabel(plat::GetMenuItemText(bar, i)));
    }
  }
  return titles;
}

// The bar title whose menu is open; empty when none is.
std::string OpenBarTitle(plat::WinId frame) {
  const plat::MenuHandle open = plat::GetPopupWindowMenu(plat::GetOpenPopupWindow());
  const plat::MenuHandle bar = plat::GetWindowMenu(frame);
  for (int i = 0; open != nullptr && i < plat::GetMenuItemCount(bar); ++i) {
    if (plat::GetSubMenu(bar, i) == open) return plat::testing::MenuLabel(plat::GetMenuItemText(bar, i));
  }
  return {};
}

// With the Event window active, "E&vent" and "&View" share the letter V. On
// the keyboard the bar always shows highlighted the title that Enter opens:
// after Alt+letter, a letter while the bar is active (several titles that
// share it take the highlight in turn), arrows, and Escape out of a menu.
TEST_F(PirnelFlowTest, TheBarHighlightsTheTitleThatEnterOpens) {
  const std::string seed = Path("seed.evt");
  { std::ofstream(seed, std::ios::binary) << SeededTableText(table); }
  constexpr std::uint32_t kAlt = plat::kModAlt;
  struct Case {
    const char* keys;
    std::vector<std::pair<int, std::uint32_t>> strokes;
    const char* highlighted;
  };
  static const Case cases[] = {
      {"Alt+V", {{'V', kAlt}}, "View"},
      {"Alt+V, V", {{'V', kAlt}, {'V', 0}}, "Event"},
      {"Alt+V, V, V", {{'V', kAlt}, {'V', 0}, {'V', 0}}, "View"},
      {"Alt+V, Right", {{'V', kAlt}, {plat::kVkRight, 0}}, "Event"},
      {"Alt+V, V, Left", {{'V', kAlt}, {'V', 0}, {plat::kVkLeft, 0}}, "View"},
      {"Alt, Left", {{plat::kVkAlt, 0}, {plat::kVkLeft, 0}}, "Help"},
      {"F10, Right, Right", {{plat::kVkF10, 0}, {plat::kVkRight, 0}, {plat::kVkRight, 0}}, "View"},
      {"Alt+H, Escape, V, V", {{'H', kAlt}, {plat::kVkEscape, 0}, {'V', 0}, {'V', 0}}, "Event"},
      // With a menu open, the arrows open the next title's menu.
      {"Alt+H, Right", {{'H', kAlt}, {plat::kVkRight, 0}}, "File"},
      {"Alt+F, Left, Left", {{'F', kAlt}, {plat::kVkLeft, 0}, {plat::kVkLeft, 0}}, "Event"},
  };
  h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerOk); });
  h.OnModal(kFitFileSettingsDialogId, [](DialogDriver& d) { d.Click(kFitFileSettingsOpen); });
  AnswerFileDialog(seed);
  h.Then([&] { h.ClickPart(Document()->eventWindow.window->hwnd, plat::NcPart::Caption); });
  h.Then([&] {
    ASSERT_EQ(BarTitles(), (std::vector<std::string>{"File", "Settings", "View", "Event", "Help"}));
    EXPECT_TRUE(PresentedBarHighlights(Frame()->hwnd).empty());
  });
  for (const Case& c : cases) {
    h.Then([&] {
      for (auto [key, mods] : c.strokes) h.Key(key, mods);
    });
    h.Then([&] {
      const plat::WinId frame = Frame()->hwnd;
      EXPECT_EQ(PresentedBarHighlights(frame), std::vector<std::string>{c.highlighted}) << c.keys;
      if (OpenBarTitle(frame).empty()) h.Key(plat::kVkReturn);
    });
    h.Then([&] {
      const plat::WinId frame = Frame()->hwnd;
      EXPECT_EQ(OpenBarTitle(frame), c.highlighted) << c.keys << ", Enter";
      EXPECT_EQ(PresentedBarHighlights(frame), std::vector<std::string>{c.highlighted}) << c.keys << ", Enter";
      // Out of the menu, then off the bar.
      h.Key(plat::kVkEscape);
      h.Key(plat::kVkEscape);
    });
    h.Then([&] {
      EXPECT_EQ(plat::GetOpenPopupWindow(), plat::kNoWindow) << c.keys;
      EXPECT_TRUE(PresentedBarHighlights(Frame()->hwnd).empty()) << c.keys;
    });
  }
  h.Then([&] { Menu({"File", "Exit"}); });
  RunProgram();
}

}  // namespace
