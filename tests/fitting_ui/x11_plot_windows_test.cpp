// The real fitting program on an X server (Xvfb): a table opened by
// keyboard, then View's five plot windows one after the other, each showing
// its drawn content on top: red markers or curve with black axes and
// labels, or the statistics' blue header over black rows.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/fitting_ui/fit_windows_fixture.h"
#include "tests/fitting_ui/x11_open_table.h"
#include "tests/platform/x11_session/x11_session.h"

namespace {

using namespace x11test;

struct Colours {
  int red = 0;
  int blue = 0;
  int black = 0;
};

Colours CountColours(Display* d, int x, int y, int w, int h) {
  Colours n;
  Capture c;
  if (!CaptureScreen(d, x, y, w, h, &c)) return n;
  for (std::uint32_t p : c.pixels) {
    const unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    n.red += r > 215 && g < 40 && b < 40;
    n.blue += r < 40 && g < 40 && b > 215;
    n.black += r < 60 && g < 60 && b < 60;
  }
  return n;
}

TEST(X11PirnelPlots, EachPlotWindowOfViewShowsItsDrawing) {
  Session x11;
  ASSERT_EQ(StartSession(&x11, kNeedsXdotool), "");
  Display* d = x11.d;
  const std::string& display = x11.display;
  ScratchFolder scratch("pirnel_plots_x11");
  ASSERT_FALSE(scratch.path.empty());
  const std::string table = scratch.path + "/seed.evt";
  { std::ofstream(table, std::ios::binary) << SeededTableText(SeededTable{4, 30, 10.0, 0.5, 0.25}); }

  Program pirnel;
  Shown frame;
  const std::string started = StartFittingProgramWithTable(&pirnel, d, display, scratch.path, table, &frame);
  ASSERT_TRUE(started.empty()) << started;

  // The seeded levels' durations (0.25 s) lie below the Duration Scatter
  // Plot's decades: that window shows axes and labels only. The markers of
  // the other two lie on one another: one square of 2 x 2 pixels each.
  const struct {
    const char* key;
    const char* window;
    bool red;
    bool blue;
  } cases[] = {
      {"m", "Amplitude Scatter Plot", true, false}, {"p", "Amplitude/Duration", true, false},
      {"u", "Duration Scatter Plot", false, false}, {"t", "Stationarity", true, false},
      {"s", "Statistics", false, true},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Xdo(display, "key alt+v"), 0);
    ASSERT_EQ(Xdo(display, std::string("key ") + c.key), 0);
    // Each new window lies on top, cascaded to the frame's right edge: the
    // frame below its fifth cascade step shows the newest window alone.
    Colours n;
    const bool shown = WaitFor(
        [&] {
          n = CountColours(d, frame.x + 200, frame.y + 250, frame.w - 220, frame.h - 300);
          return (!c.red || n.red >= 4) && (!c.blue || n.blue > 50) && n.black > 200;
        },
        20);
    EXPECT_TRUE(shown) << c.window << " shows " << n.red << " red, " << n.blue << " blue and " << n.black
                       << " black pixels";
  }
  pirnel.child.Stop();
}

}  // namespace
