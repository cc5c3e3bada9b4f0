// The real fitting program on an X server (Xvfb), used with the keyboard
// alone: the welcome, File Settings' default button "O&pen...", the file
// dialog, and then the Level window on top shows its table: a blue header
// and black rows. Its windows carry the program's class; keys typed into
// File Settings replace the proposed value; a menu letter that a grey item
// shares reaches the enabled one, and the bar highlights the title that
// Enter opens when two titles share a letter.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "platform/core/core.h"
#include "tests/fitting_ui/fit_windows_fixture.h"
#include "tests/fitting_ui/x11_open_table.h"
#include "tests/platform/x11_session/x11_session.h"

namespace {

using namespace x11test;

// Pixels of header blue and of black text (the dark cores of the glyphs,
// which are drawn smoothed) in a part of the screen.
void CountTableColours(Display* d, int x, int y, int w, int h, int* blue, int* black) {
  Capture c;
  *blue = *black = 0;
  if (!CaptureScreen(d, x, y, w, h, &c)) return;
  for (std::uint32_t p : c.pixels) {
    const unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    *blue += r < 40 && g < 40 && b > 215;
    *black += r < 60 && g < 60 && b < 60;
  }
}

TEST(X11Pirnel, OpensATableByKeyboardAndItsLevelWindowShowsBlueHeaderAndBlackRows) {
  Session x11;
  ASSERT_EQ(StartSession(&x11, kNeedsXdotool), "");
  Display* d = x11.d;
  const std::string& display = x11.display;
  ScratchFolder scratch("pirnel_x11");
  ASSERT_FALSE(scratch.path.empty());
  const std::string table = scratch.path + "/seed.evt";
  { std::ofstream(table, std::ios::binary) << SeededTableText(SeededTable{4, 30, 10.0, 0.5, 0.25}); }

  Program pirnel;
  Shown frame;
  const std::string started = StartFittingProgramWithTable(&pirnel, d, display, scratch.path, table, &frame);
  ASSERT_TRUE(started.empty()) << started;
  // The right half of the frame below its menu bar lies in the Level
  // window, which was opened last and stands on top of the Event window.
  int blue = 0, black = 0;
  const bool shown = WaitFor(
      [&] {
        CountTableColours(d, frame.x + frame.w / 2, frame.y + 60, frame.w / 2 - 40, frame.h - 100, &blue, &black);
        return blue > 50 && black > 1500;
      },
      20);
  EXPECT_TRUE(shown) << "the Level window shows " << blue << " header-blue and " << black << " black pixels";
  pirnel.child.Stop();
}

// The program started without preferences: Enter answers the welcome, and
// File Settings comes up with the keyboard.
std::string StartToFileSettings(Program* pirnel, Display* d, const std::string& display, const std::string& config,
                                Shown* settings) {
  if (!pirnel->Start(PIRNEL_PROGRAM, display, {"XDG_CONFIG_HOME=" + config})) return "the program did not start";
  if (!WaitFor([&] { return !Viewable(d).empty(); }, 30)) return "the welcome never appeared";
  if (Xdo(display, "key Return") != 0) return "xdotool failed";
  if (!FindViewable(d, "File Settings", settings, 30)) return "File Settings never appeared";
  return {};
}

// Frames, dialogs, message boxes and menus all say whose they are, so that
// desktops group them as one program's and can match them by name.
TEST(X11Pirnel, EveryTopLevelWindowCarriesTheProgramsNameAndClass) {
  Session x11;
  ASSERT_EQ(StartSession(&x11, kNeedsXdotool), "");
  Display* d = x11.d;
  ScratchFolder scratch("pirnel_x11_class");
  ASSERT_FALSE(scratch.path.empty());
  Program pirnel;
  ASSERT_TRUE(pirnel.Start(PIRNEL_PROGRAM, x11.display, {"XDG_CONFIG_HOME=" + scratch.path}));
  ASSERT_TRUE(WaitFor([&] { return !Viewable(d).empty(); }, 30)) << "the welcome never appeared";
  for (const Shown& s : Viewable(d)) EXPECT_EQ(ProgramClass(d, s.win), "pirnel Pirnel") << Name(d, s.win);
  Xdo(x11.display, "key Return");
  Shown settings, frame, menu;
  ASSERT_TRUE(FindViewable(d, "File Settings", &settings, 30));
  EXPECT_EQ(ProgramClass(d, settings.win), "pirnel Pirnel");
  Xdo(x11.display, "key Escape");
  ASSERT_TRUE(Gone(d, "File Settings"));
  ASSERT_TRUE(FindViewable(d, "Pirnel", &frame, 30));
  EXPECT_EQ(ProgramClass(d, frame.win), "pirnel Pirnel");
  Xdo(x11.display, "key alt+f");
  ASSERT_TRUE(FindPopup(d, &menu)) << "the File menu did not open";
  EXPECT_EQ(ProgramClass(d, menu.win), "pirnel Pirnel");
  pirnel.child.Stop();
}

// File Settings proposes 8000 in "Event (entries):", the field that has the
// focus: keys typed at once replace it, so the value stays valid and Enter
// reaches the default button "O&pen...", whose file dialog then opens.
TEST(X11Pirnel, KeysTypedAsFileSettingsOpensReplaceTheProposedValue) {
  Session x11;
  ASSERT_EQ(StartSession(&x11, kNeedsXdotool), "");
  ScratchFolder scratch("pirnel_x11_select");
  ASSERT_FALSE(scratch.path.empty());
  Program pirnel;
  Shown settings, chooser;
  const std::string started = StartToFileSettings(&pirnel, x11.d, x11.display, scratch.path, &settings);
  ASSERT_TRUE(started.empty()) << started;
  Xdo(x11.display, "type 100000");
  Xdo(x11.display, "key Return");
  EXPECT_TRUE(FindViewable(x11.d, "Data file:", &chooser)) << "Open stayed grey: the typed value was not the field's";
  pirnel.child.Stop();
}

// With no table open "&Import Events..." is grey; "Sett&ings..." is the one
// item of the File menu left with the letter I, so Alt+F, I opens it.
TEST(X11Pirnel, AltFThenIOpensSettingsWhileNoTableIsOpen) {
  Session x11;
  ASSERT_EQ(StartSession(&x11, kNeedsXdotool), "");
  ScratchFolder scratch("pirnel_x11_letter");
  ASSERT_FALSE(scratch.path.empty());
  Program pirnel;
  Shown settings, frame;
  const std::string started = StartToFileSettings(&pirnel, x11.d, x11.display, scratch.path, &settings);
  ASSERT_TRUE(started.empty()) << started;
  Xdo(x11.display, "key Escape");
  ASSERT_TRUE(Gone(x11.d, "File Settings"));
  ASSERT_TRUE(FindViewable(x11.d, "Pirnel", &frame, 30));
  Xdo(x11.display, "key alt+f");
  Xdo(x11.display, "key i");
  EXPECT_TRUE(FindViewable(x11.d, "File Settings", &settings)) << "Alt+F, I did not open File Settings";
  pirnel.child.Stop();
}


// The rows of the frame's menu bar in a capture of the frame's top: right
// below the caption, the last of the first rows that the active caption's
// navy fills more than half; -1 when there is no such caption.
int MenuBarTop(const Capture& top) {
  int captionEnd = -1;
  for (int y = 0; y < top.h; ++y) {
    int navy = 0;
    for (int x = 0; x < top.w; ++x) navy += top.At(x, y) == 0x000080u ? 1 : 0;
    if (navy > top.w / 2) captionEnd = y;
    else if (captionEnd >= 0) break;
  }
  return captionEnd < 0 ? -1 : captionEnd + 1;
}

// The left end, in screen coordinates, of what a key turned into the bar's
// highlight colour (the navy of active captions) in the rows of the menu
// bar, against a capture of the same rows taken before; -1 when nothing
// turned navy there.
int NewHighlightLeft(Display* d, const Shown& frame, const Capture& before, int barTop) {
  Capture now;
  if (!CaptureScreen(d, frame.x, frame.y, before.w, before.h, &now)) return -1;
  int left = -1;
  for (int y = barTop; y < std::min(now.h, barTop + plat::MenuBarHeight()); ++y) {
    for (int x = 0; x < now.w; ++x) {
      if (now.At(x, y) == 0x000080u && before.At(x, y) != 0x000080u && (left < 0 || x < left)) left = x;
    }
  }
  return left < 0 ? -1 : frame.x + left;
}

// With the Event window active "E&vent" and "&View" share V: Alt+V
// highlights View, V moves the highlight to Event, and Enter opens the
// menu under the highlight.
TEST(X11Pirnel, TheBarHighlightsTheTitleThatEnterOpensWhenTwoShareALetter) {
  Session x11;
  ASSERT_EQ(StartSession(&x11, kNeedsXdotool), "");
  Display* d = x11.d;
  ScratchFolder scratch("pirnel_x11_bar");
  ASSERT_FALSE(scratch.path.empty());
  const std::string table = scratch.path + "/seed.evt";
  { std::ofstream(table, std::ios::binary) << SeededTableText(SeededTable{4, 30, 10.0, 0.5, 0.25}); }
  Program pirnel;
  Shown frame, menu;
  const std::string started = StartFittingProgramWithTable(&pirnel, d, x11.display, scratch.path, table, &frame);
  ASSERT_TRUE(started.empty()) << started;
  // The Level window came last and stands on top: Ctrl+F6 brings the Event
  // window forward, with its menu in the bar.
  // The keys that follow reach the program after this one.
  Xdo(x11.display, "key ctrl+F6");
  Capture before;
  ASSERT_TRUE(CaptureScreen(d, frame.x, frame.y, frame.w, 80, &before));
  const int barTop = MenuBarTop(before);
  ASSERT_GE(barTop, 0) << "the frame shows no active caption";

  Xdo(x11.display, "key alt+v");
  int view = -1;
  ASSERT_TRUE(WaitFor([&] { return (view = NewHighlightLeft(d, frame, before, barTop)) >= 0; }, 10))
      << "Alt+V highlighted nothing";
  Xdo(x11.display, "key v");
  int event = -1;
  EXPECT_TRUE(WaitFor([&] { return (event = NewHighlightLeft(d, frame, before, barTop)) > view; }, 10))
      << "V left the highlight on View";
  Xdo(x11.display, "key Return");
  ASSERT_TRUE(FindPopup(d, &menu)) << "Enter opened no menu";
  EXPECT_EQ(menu.x, event) << "Enter opened the menu of another title than the highlighted one";
  Xdo(x11.display, "key Escape");
  Xdo(x11.display, "key Escape");
  pirnel.child.Stop();
}

}  // namespace
