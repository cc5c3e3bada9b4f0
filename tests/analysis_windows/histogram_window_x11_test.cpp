// The Sweep Histogram and its Fit Parameters window on a real X server: the
// program is started on Xvfb, a recording is opened with the keyboard, View >
// Sweep Histogram and Ctrl+M are given, and the screen shows the formula
// picture in black and, with the histogram brought to the front, its bars in
// the histogram colour.
#include <gtest/gtest.h>

#include <string>

// The window system's headers before X11's macros.
#include "platform/core/core.h"
#include "tests/analysis/abf_fixture.h"
#include "tests/analysis_windows/x11_open_recording.h"
#include "tests/platform/x11_session/x11_session.h"

namespace {

using namespace x11test;

// Pixels of one colour in a rectangle of the screen.
int CountPixels(Display* d, int x, int y, int w, int h, std::uint32_t colour) {
  Capture c;
  if (!CaptureScreen(d, x, y, w, h, &c)) return -1;
  int n = 0;
  for (std::uint32_t p : c.pixels) n += (p & 0xFFFFFF) == colour;
  return n;
}

TEST(HistogramWindowOnX11, ShowsTheFormulaPictureAndBarsInTheHistogramColour) {
  RecordingOnX11 run;
  ASSERT_EQ(run.Start("vyr_histogram_x11"), "");
  Display* d = run.d;
  const std::string& display = run.display;
  // Half the samples at 0 pA, half at 2 pA, a little noise.
  AbfFixture recording;
  recording.operationMode = 3;
  recording.sampleInterval = 1e-4;
  recording.samplesPerSweep = 20000;
  for (int i = 0; i < recording.samplesPerSweep; ++i)
    recording.samples.push_back(static_cast<float>((i / 500) % 2 * 2.0 + 0.05 * ((i * 7919) % 11 - 5)));
  const std::string dataFile = run.scratch->path + "/two_levels.abf";
  WriteAbfFixture(dataFile, recording);

  const std::string opened = run.Open(dataFile, nullptr);
  ASSERT_TRUE(opened.empty()) << opened;
  const Shown& frame = run.frame;

  Xdo(display, "key alt+v");
  Xdo(display, "key w");  // "S&weep Histogram"
  Xdo(display, "key ctrl+m");

  // The windows cascade one step apart into the frame's client area, which
  // starts below the frame's border, caption and menu bar: the Data and
  // Dataset windows that Open Data shows, the histogram, then its Fit
  // Parameters window. Each window's client area starts below its border
  // and caption.
  const int border = plat::BorderSize(), caption = plat::CaptionHeight(), step = plat::MinimumWindowHeight();
  const int clientTop = frame.y + border + caption + plat::MenuBarHeight();
  const int fitLeft = frame.x + border + 4 * step + border;
  const int fitTop = clientTop + 4 * step + border + caption;
  const bool formula = WaitFor([&] { return CountPixels(d, fitLeft, fitTop, 376, 79, 0x000000) > 1500; }, 15);
  EXPECT_TRUE(formula) << "black formula pixels: " << CountPixels(d, fitLeft, fitTop, 376, 79, 0x000000);

  // The histogram's strip left of the Fit Parameters window brings it to
  // the front.
  const int histogramLeft = frame.x + border + 3 * step + border;
  const int histogramTop = clientTop + 3 * step + border + caption;
  Xdo(display, "mousemove --sync " + Pt(histogramLeft + step / 2, fitTop + 60) + " click 1");
  const int w = frame.x + frame.w - histogramLeft - 2 * border;
  const int h = frame.y + frame.h - histogramTop - step - 2 * border;
  ASSERT_GT(w, 200);
  ASSERT_GT(h, 150);
  const bool bars = WaitFor([&] { return CountPixels(d, histogramLeft, histogramTop, w, h, 0xFF0000) > 200; }, 15);
  EXPECT_TRUE(bars) << "histogram-colour pixels: " << CountPixels(d, histogramLeft, histogramTop, w, h, 0xFF0000);
}

}  // namespace
