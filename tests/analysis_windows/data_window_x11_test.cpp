// The Data window on a real X server: the program is started on Xvfb, a real
// recording is opened with the keyboard alone (Alt+F, D, the file's name,
// the ABF dialog's scaling), and the screen shows the sweep in the data
// colour inside the plot, over the grid on the window's background.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// The window system's headers before X11's macros.
#include "platform/core/core.h"
#include "tests/analysis_windows/x11_open_recording.h"
#include "tests/platform/x11_session/x11_session.h"

namespace {

using namespace x11test;

const std::string kRecording = std::string(HOLMIRA_DATA_DIR) + "/single_channel/outfinaltest985sined.abf";

TEST(RealDataDataWindowOnX11, ARecordingOpenedByKeyboardIsDrawnInsideThePlot) {
  RecordingOnX11 run;
  ASSERT_EQ(run.Start("vyr_data_x11"), "");
  const std::string opened = run.Open(kRecording, "1e-12");
  ASSERT_TRUE(opened.empty()) << opened;
  Display* d = run.d;
  const Shown& frame = run.frame;

  // The Data window lies one cascade step into the frame's client area,
  // which starts below the frame's border, caption and menu bar; its plot
  // starts a text line below its own caption.
  const int border = plat::BorderSize(), caption = plat::CaptionHeight(), step = plat::MinimumWindowHeight();
  const int left = border + step + border;
  const int top = border + caption + plat::MenuBarHeight() + step + border + caption;
  const int line = 24, w = 400, h = 200;
  ASSERT_GT(frame.w, left + w);
  ASSERT_GT(frame.h, top + line + h);
  int background = 0, data = 0, grid = 0;
  const bool shown = WaitFor(
      [&] {
        Capture c;
        if (!CaptureScreen(d, frame.x + left, frame.y + top + line, w, h, &c)) return false;
        background = data = grid = 0;
        for (std::uint32_t p : c.pixels) {
          background += p == 0xFFFFFF;
          data += p == 0x000000;  // the data colour
          grid += p == 0xC0C0C0;
        }
        return background > w * h / 3 && data > 400 && grid > 100;
      },
      30);
  EXPECT_TRUE(shown) << "background " << background << ", data " << data << ", grid " << grid;
}

}  // namespace
