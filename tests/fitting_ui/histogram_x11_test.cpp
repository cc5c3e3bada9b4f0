// The real fitting program on an X server: a table of two dwell-time
// populations opened by keyboard, View > Duration Histogram, Autoscale,
// Manual Fit and Automatic Fit by their keys; the histogram window then
// shows red bars and the blue fit curve.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/fitting_ui/histogram_tables.h"
#include "tests/fitting_ui/x11_open_table.h"
#include "tests/platform/x11_session/x11_session.h"

namespace {

using namespace x11test;

void CountFitColours(Display* d, const Shown& s, int* red, int* blue) {
  Capture c;
  *red = *blue = 0;
  if (!CaptureScreen(d, s.x, s.y, s.w, s.h, &c)) return;
  for (std::uint32_t p : c.pixels) {
    const unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    *red += r > 215 && g < 40 && b < 40;
    *blue += r < 40 && g < 40 && b > 215;
  }
}

TEST(X11PirnelHistogram, DurationHistogramShowsBarsAndTheFittedCurve) {
  Session x11;
  ASSERT_EQ(StartSession(&x11, kNeedsXdotool), "");
  Display* d = x11.d;
  const std::string& display = x11.display;
  ScratchFolder scratch("pirnel_histogram_x11");
  ASSERT_FALSE(scratch.path.empty());
  const std::string table = scratch.path + "/two.evt";
  { std::ofstream(table, std::ios::binary) << TwoPopulationTable(11); }

  Program pirnel;
  Shown frame;
  const std::string started = StartFittingProgramWithTable(&pirnel, d, display, scratch.path, table, &frame);
  ASSERT_TRUE(started.empty()) << started;

  // View > Duration Histogram, Duration > Autoscale, Ctrl+M, the histogram
  // in front again (View brings it forward), Ctrl+A.
  ASSERT_EQ(Xdo(display, "key alt+v d"), 0);
  int red = 0, blue = 0;
  ASSERT_TRUE(WaitFor(
      [&] {
        CountFitColours(d, frame, &red, &blue);
        return red > 0;
      },
      20))
      << "no bars after View > Duration Histogram";
  ASSERT_EQ(Xdo(display, "key alt+d u"), 0);
  ASSERT_EQ(Xdo(display, "key ctrl+m"), 0);
  ASSERT_EQ(Xdo(display, "key alt+v d"), 0);
  ASSERT_EQ(Xdo(display, "key ctrl+a"), 0);
  const bool shown = WaitFor(
      [&] {
        CountFitColours(d, frame, &red, &blue);
        return red > 2000 && blue > 150;
      },
      30);
  if (const char* shot = std::getenv("PIRNEL_HISTOGRAM_SCREENSHOT"))
    std::system(("import -display " + display + " -window root " + shot).c_str());
  EXPECT_TRUE(shown) << "the Duration Histogram shows " << red << " red and " << blue << " blue pixels";
  pirnel.child.Stop();
}

}  // namespace
