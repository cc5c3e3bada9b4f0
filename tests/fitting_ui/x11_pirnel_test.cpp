// The real fitting program on an X server (Xvfb), used with the keyboard
// alone: the welcome, File Settings' default button "O&pen...", the file
// dialog, and then the Level window on top shows its table: a blue header
// and black rows.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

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

}  // namespace
