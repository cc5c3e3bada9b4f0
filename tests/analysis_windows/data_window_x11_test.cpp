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

// Maximised without a window manager, the Data window keeps only its border
// outside the frame's client area: the left arrow box of its horizontal
// scroll bar shows whole, from its light top edge to its dark bottom edge,
// above the frame's own bottom border.
TEST(RealDataDataWindowOnX11, AMaximisedDataWindowShowsItsWholeHorizontalScrollBar) {
  RecordingOnX11 run;
  ASSERT_EQ(run.Start("vyr_data_max_x11"), "");
  const std::string opened = run.Open(kRecording, "1e-12");
  ASSERT_TRUE(opened.empty()) << opened;
  // Maximise from the window's system menu, by keys alone.
  Xdo(run.display, "key alt+minus");
  Shown menu;
  ASSERT_TRUE(FindPopup(run.d, &menu)) << "the Data window's system menu did not open";
  Xdo(run.display, "key x");
  const Shown& frame = run.frame;
  const int border = plat::BorderSize(), bar = plat::ScrollBarSize();
  const int clientBottom = frame.y + frame.h - border;
  const int x = frame.x + border + 1;  // inside the arrow box, beside its arrow
  const bool whole = WaitFor(
      [&] {
        Capture c;
        if (!CaptureScreen(run.d, x, clientBottom - 2 * bar, 1, 2 * bar, &c)) return false;
        // The box's dark bottom edge with its shadow above it, and its light
        // top edge one bar height above.
        for (int y = 2 * bar - 1; y >= bar; --y)
          if (c.At(0, y) == 0x000000 && c.At(0, y - 1) == 0x808080 && c.At(0, y - bar + 1) == 0xFFFFFF) return true;
        return false;
      },
      10);
  EXPECT_TRUE(whole) << "no whole arrow box of " << bar << " rows above the frame's bottom border";
}

}  // namespace
