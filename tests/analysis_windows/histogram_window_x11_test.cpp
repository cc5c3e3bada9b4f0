// The Sweep Histogram and its Fit Parameters window on a real X server: the
// program is started on Xvfb, a recording is opened with the keyboard, View >
// Sweep Histogram and Ctrl+M are given, and the screen shows the formula
// picture in black and, with the histogram brought to the front, its bars in
// the histogram colour; a new scaling of the histogram shows new numbers in
// the Fit Parameters window.
#include <gtest/gtest.h>

#include <algorithm>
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

// The windows cascade one step apart into the frame's client area, which
// starts below the frame's border, caption and menu bar: the Data and
// Dataset windows that Open Data shows, the histogram, then its Fit
// Parameters window. Each window's client area starts below its border and
// caption.
constexpr int kFitParametersPlace = 4;
struct ClientCorner {
  int x, y;
};
ClientCorner CascadedClient(const Shown& frame, int place) {
  const int border = plat::BorderSize(), caption = plat::CaptionHeight(), step = plat::MinimumWindowHeight();
  const int clientTop = frame.y + border + caption + plat::MenuBarHeight();
  return {frame.x + border + place * step + border, clientTop + place * step + border + caption};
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

  const int border = plat::BorderSize(), step = plat::MinimumWindowHeight();
  const ClientCorner fit = CascadedClient(frame, kFitParametersPlace);
  const int fitLeft = fit.x, fitTop = fit.y;
  const bool formula = WaitFor([&] { return CountPixels(d, fitLeft, fitTop, 376, 79, 0x000000) > 1500; }, 15);
  EXPECT_TRUE(formula) << "black formula pixels: " << CountPixels(d, fitLeft, fitTop, 376, 79, 0x000000);

  // The histogram's strip left of the Fit Parameters window brings it to
  // the front.
  const ClientCorner histogram = CascadedClient(frame, kFitParametersPlace - 1);
  const int histogramLeft = histogram.x, histogramTop = histogram.y;
  Xdo(display, "mousemove --sync " + Pt(histogramLeft + step / 2, fitTop + 60) + " click 1");
  const int w = frame.x + frame.w - histogramLeft - 2 * border;
  const int h = frame.y + frame.h - histogramTop - step - 2 * border;
  ASSERT_GT(w, 200);
  ASSERT_GT(h, 150);
  const bool bars = WaitFor([&] { return CountPixels(d, histogramLeft, histogramTop, w, h, 0xFF0000) > 200; }, 15);
  EXPECT_TRUE(bars) << "histogram-colour pixels: " << CountPixels(d, histogramLeft, histogramTop, w, h, 0xFF0000);
}

bool SamePixels(const Capture& a, const Capture& b) { return a.w == b.w && a.h == b.h && a.pixels == b.pixels; }

// The report's steps on the shared recording: the fit window shows the
// first sweep's histogram; Scaling with Minimum 500 pA leaves it empty, and
// the window's numbers change with it, without being reopened.
TEST(RealDataFitWindowOnX11, ShowsTheNumbersOfTheRescaledHistogram) {
  RecordingOnX11 run;
  ASSERT_EQ(run.Start("vyr_fit_rescaled_x11"), "");
  Display* d = run.d;
  const std::string& display = run.display;
  const std::string opened = run.Open(std::string(HOLMIRA_DATA_DIR) + "/abf2/17o05024_vc_steps.abf", nullptr);
  ASSERT_TRUE(opened.empty()) << opened;
  Xdo(display, "key alt+v");
  Xdo(display, "key w");  // "S&weep Histogram"
  Xdo(display, "key ctrl+m");
  // The numbers are drawn below the formula picture, as wide as it.
  const ClientCorner fit = CascadedClient(run.frame, kFitParametersPlace);
  const int numbersTop = fit.y + 79, numbersHeight = 2 * plat::MinimumWindowHeight();
  const bool formula = WaitFor([&] { return CountPixels(d, fit.x, fit.y, 376, 79, 0x000000) > 1500; }, 15);
  ASSERT_TRUE(formula) << "the Fit Parameters window showed no formula";
  // The numbers have been drawn once two looks agree and show dark text.
  Capture before;
  const bool shown = WaitFor(
      [&] {
        Capture now;
        if (!CaptureScreen(d, fit.x, numbersTop, 376, numbersHeight, &now)) return false;
        const auto black = [](std::uint32_t p) { return (p & 0xFFFFFF) == 0; };
        const bool settled = SamePixels(now, before) && std::count_if(now.pixels.begin(), now.pixels.end(), black) > 50;
        before = now;
        return settled;
      },
      15);
  ASSERT_TRUE(shown) << "the Fit Parameters window showed no numbers";

  Xdo(display, "key alt+s");
  Xdo(display, "key s");  // "&Scaling..."
  Shown scaling;
  ASSERT_TRUE(FindViewable(d, "Histogram Scaling", &scaling)) << "Sweep Histogram > Scaling showed no dialog";
  // "Minimum (pA):" has the focus.
  Xdo(display, "key End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace");
  Xdo(display, "type 500");
  Xdo(display, "key Return");
  ASSERT_TRUE(Gone(d, "Histogram Scaling")) << "the dialog stayed";
  const bool changed = WaitFor(
      [&] {
        Capture now;
        return CaptureScreen(d, fit.x, numbersTop, 376, numbersHeight, &now) && !SamePixels(now, before);
      },
      15);
  EXPECT_TRUE(changed) << "the Fit Parameters window still shows the numbers of the histogram before the scaling";
}

}  // namespace
