// The Selection window on a real X server: a recording is opened with the
// keyboard alone, View > Selection opens the window and Selection > Load
// lists the sweep's relevant segment: the header is drawn in the header
// colour and the row of the current segment in the entries colour, its
// texts in the background colour.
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

TEST(RealDataSelectionWindowOnX11, LoadListsTheSegmentInTheEntriesColour) {
  RecordingOnX11 run;
  ASSERT_EQ(run.Start("vyr_selection_x11"), "");
  const std::string opened = run.Open(kRecording, nullptr);
  ASSERT_TRUE(opened.empty()) << opened;
  Display* d = run.d;
  const std::string& display = run.display;
  const Shown& frame = run.frame;

  // The window lies three cascade steps into the frame's client area (the
  // Data and Dataset windows that Open Data shows took the first two); its
  // rows begin below a header band of three text lines.
  const int border = plat::BorderSize(), caption = plat::CaptionHeight(), step = plat::MinimumWindowHeight();
  const int left = border + 3 * step + border;
  const int top = border + caption + plat::MenuBarHeight() + 3 * step + border + caption;
  const int w = 300, headerHeight = 28, rowTop = 34, rowHeight = 12;
  ASSERT_GT(frame.w, left + w);
  ASSERT_GT(frame.h, top + rowTop + rowHeight);
  int header = 0, entries = 0, text = 0;
  auto capture = [&] {
    Capture head, row;
    if (!CaptureScreen(d, frame.x + left, frame.y + top, w, headerHeight, &head) ||
        !CaptureScreen(d, frame.x + left, frame.y + top + rowTop, w, rowHeight, &row)) {
      return false;
    }
    header = entries = text = 0;
    for (std::uint32_t p : head.pixels) header += p == 0x0000FF;  // the header colour
    for (std::uint32_t p : row.pixels) {
      entries += p == 0x000000;  // the current row's box
      text += (p & 0xFF) > 0x80;  // its texts, smoothed, towards the background colour
    }
    return true;
  };

  // The child windows live inside the frame: the window is known by its
  // header, and its own menu bar comes with it.
  Xdo(display, "key alt+v");
  Xdo(display, "key l");  // Se&lection
  ASSERT_TRUE(WaitFor([&] { return capture() && header > 50; }, 30)) << "View > Selection drew no header";
  EXPECT_LT(entries, w * rowHeight / 2) << "no segment is listed before Load";
  Xdo(display, "key alt+s");
  Xdo(display, "key l");  // &Load
  const bool shown = WaitFor([&] { return capture() && entries > w * rowHeight / 2 && text > 10; }, 30);
  EXPECT_TRUE(shown) << "header " << header << ", entries " << entries << ", text " << text;
}

}  // namespace
