// Accelerator tables: a shortcut sends its command whatever the window's bar
// shows, unless its item there is greyed (directly or through a popup on the
// way); nothing is sent while the window takes no input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/core/menu.h"
#include "platform/testing/harness.h"

using namespace plat;
using plat::testing::Harness;

namespace {

constexpr std::uint16_t kNew = 0x0201, kSave = 0x0202, kClose = 0x0204;
// Falls where the separator stands in kFile: New is 0x0201, Save 0x0202, Close 0x0204. The
// separator is given no id, so this command belongs to no menu item and its shortcut has to be
// sent like any other.
constexpr std::uint16_t kSeparatorPosition = 0x0203;
constexpr std::uint16_t kFind = 0x0301;
constexpr std::uint16_t kFit = 0x0501;
constexpr std::uint16_t kCopy = 0x0604;  // a menu that exists only through its shortcut

using res::Item;
using res::MenuItemTemplate;
using res::Popup;
using res::Separator;

constexpr MenuItemTemplate kFile[] = {
    Item("&New\tCtrl+N", kNew), Item("&Save\tCtrl+S", kSave), Separator(), Item("&Close", kClose),
};
constexpr MenuItemTemplate kDeep[] = {Item("&Find\tCtrl+F", kFind)};
// Puts kFind two popups below the bar, so greying the outer title tests the whole way down to an
// item and not just the item itself.
constexpr MenuItemTemplate kTools[] = {Popup("&Deep", kDeep)};
constexpr MenuItemTemplate kBar[] = {Popup("&File", kFile), Popup("&Tools", kTools)};
// A window's menu, joined to the bar only while that window is active.
constexpr MenuItemTemplate kHistogram[] = {Item("&Fit\tCtrl+M", kFit)};

constexpr std::uint8_t kCtrl = res::kAccelCtrl;
constexpr res::AccelTemplateEntry kEntries[] = {
    {'N', kCtrl, kNew}, {'S', kCtrl, kSave}, {'F', kCtrl, kFind}, {'M', kCtrl, kFit},
    {'W', kCtrl, kSeparatorPosition}, {'C', kCtrl, kCopy},
};
constexpr res::AccelTemplate kTable{1, kEntries};

// Filled by RecordingProc and compared at the end of each test; global because a window procedure
// has no access to the fixture.
std::vector<std::string> g_received;

// Keeps commands and key-downs apart in the record, so a test can tell a shortcut that was sent
// from one that leaked through as a key. The command is the low 16 bits of wp.
MsgParam RecordingProc(WinId w, std::uint32_t id, MsgParam wp, MsgParam lp) {
  if (id == kMsgCommand) g_received.push_back("command " + std::to_string(wp & 0xFFFF));
  if (id == kMsgKeyDown) g_received.push_back("key " + std::to_string(wp));
  return DefaultProc(w, id, wp, lp);
}

// What is changed on the window or its bar after SetUp and before the key is pressed.
enum class Setup {
  None,
  GreySave,
  GreyToolsTitle,
  ShowHistogramMenu,
  ShowHistogramMenuWithFitGreyed,
  NoBar,
  DisableWindow,
  CaptureMouse,
};

struct AccelCase {
  const char* name;
  Setup setup;
  char key;
  std::uint16_t sent;  // the command sent; 0 none
};

// Shows a focused window with the File and Tools bar, and offers a message loop that asks the
// accelerator table first.
class AcceleratorWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_received.clear();
    WindowClass c;
    c.name = "AccelTest";
    c.proc = RecordingProc;
    RegisterWindowClass(c);
    CreateInfo ci;
    ci.className = "AccelTest";
    ci.title = "W";
    ci.style = kStyleOverlapped;
    ci.x = 100; ci.y = 100; ci.width = 600; ci.height = 400;
    win = CreateWindowFrom(ci);
    SetWindowMenu(win, BuildMenu(kBar));
    ShowWindow(win, kShowNormal);
    SetFocus(win);
    // Showing and focusing the window queue messages of their own; they are drained before the
    // record is cleared, so a test starts from an empty one.
    h.Pump();
    g_received.clear();
  }
  // The window's loop: a key the table takes goes no further.
  void RunLoop(const AccelTable& table) {
    Message m;
    // Ends on -1 as well as on 0: with no quit posted, the loop stops when no more input can come.
    while (NextMessage(&m) > 0) {
      // A key that was taken must skip both calls below, or the window would see it as a key too.
      if (TranslateAccelerator(win, &table, m)) continue;
      TranslateMessage(m);
      DispatchMessage(m);
    }
  }
  Harness h;
  WinId win = kNoWindow;
};

// Adds the parameter on top of the plain fixture, so the test without cases below can use the same
// window and loop.
class AcceleratorTest : public AcceleratorWindowTest, public ::testing::WithParamInterface<AccelCase> {};

TEST_P(AcceleratorTest, SentUnlessItsItemIsGreyedInTheBar) {
  const AccelCase& c = GetParam();
  const MenuHandle bar = GetWindowMenu(win);
  switch (c.setup) {
    case Setup::None: break;
    // Position 1 of the File popup is Save; New at 0 stays enabled, which the case
    // ItemGreyedBesideIt relies on.
    case Setup::GreySave: SetMenuItemEnabled(GetSubMenu(bar, 0), 1, false); break;
    // Greys the Tools title alone. Find below it keeps its own enabled state, yet its shortcut
    // must be dropped.
    case Setup::GreyToolsTitle: SetMenuItemEnabled(bar, 1, false); break;
    case Setup::ShowHistogramMenu: InsertMenuItem(bar, 2, kMenuPopup, 0, "&Histogram", BuildMenu(kHistogram)); break;
    case Setup::ShowHistogramMenuWithFitGreyed: {
      const MenuHandle histogram = BuildMenu(kHistogram);
      // Greyed before it joins the bar, so the bar never holds the item enabled.
      SetMenuItemEnabled(histogram, 0, false);
      InsertMenuItem(bar, 2, kMenuPopup, 0, "&Histogram", histogram);
      break;
    }
    case Setup::NoBar: SetWindowMenu(win, nullptr); break;
    case Setup::DisableWindow: EnableWindow(win, false); break;
    case Setup::CaptureMouse: SetCapture(win); break;
  }
  const AccelTable table = BuildAccelTable(kTable);
  h.Key(c.key, kModCtrl);
  RunLoop(table);
  // Undoes CaptureMouse, so the next case does not start with the mouse captured.
  ReleaseCapture();
  // Sent or dropped, the shortcut never reaches the window as a key.
  EXPECT_EQ(g_received, c.sent != 0 ? std::vector<std::string>{"command " + std::to_string(c.sent)}
                                    : std::vector<std::string>{});
}

// Fit is tried three ways: outside the bar it is sent, in the bar it is sent, in the bar but
// greyed it is not. Copy is in no menu and is sent even without a bar, but not when the window is
// disabled.
INSTANTIATE_TEST_SUITE_P(
    Table, AcceleratorTest,
    ::testing::Values(
        AccelCase{"EnabledItem", Setup::None, 'N', kNew},
        AccelCase{"GreyedItem", Setup::GreySave, 'S', 0},
        AccelCase{"ItemGreyedBesideIt", Setup::GreySave, 'N', kNew},
        AccelCase{"ItemInASubmenu", Setup::None, 'F', kFind},
        AccelCase{"ItemUnderAGreyedTitle", Setup::GreyToolsTitle, 'F', 0},
        AccelCase{"ItemOfAMenuNotInTheBar", Setup::None, 'M', kFit},
        AccelCase{"ThatMenuInTheBar", Setup::ShowHistogramMenu, 'M', kFit},
        AccelCase{"ThatMenuInTheBarWithTheItemGreyed", Setup::ShowHistogramMenuWithFitGreyed, 'M', 0},
        AccelCase{"ItemOfAWindowWithoutBar", Setup::NoBar, 'N', kNew},
        AccelCase{"CommandInNoMenu", Setup::None, 'C', kCopy},
        AccelCase{"CommandInNoMenuOfAWindowWithoutBar", Setup::NoBar, 'C', kCopy},
        AccelCase{"PositionOfASeparator", Setup::None, 'W', kSeparatorPosition},
        AccelCase{"CommandInNoMenuOfADisabledWindow", Setup::DisableWindow, 'C', 0},
        AccelCase{"EnabledItemWhileTheMouseIsCaptured", Setup::CaptureMouse, 'N', 0}),
    [](const ::testing::TestParamInfo<AccelCase>& i) { return std::string(i.param.name); });

// A key that no entry holds, or holds with other modifiers, is left to the
// window as a key.
TEST_F(AcceleratorWindowTest, AKeyTheTableDoesNotHoldReachesTheWindow) {
  const AccelTable table = BuildAccelTable(kTable);
  // No entry holds Q; the entry for N asks for Ctrl, so Alt+N does not match it.
  h.Key('Q', kModCtrl);
  h.Key('N', kModAlt);
  RunLoop(table);
  // 81 is the code of 'Q'. Alt+N adds neither a command nor a kMsgKeyDown line.
  EXPECT_EQ(g_received, (std::vector<std::string>{"key 81"}));
}

}  // namespace
