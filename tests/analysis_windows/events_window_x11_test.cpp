// The Events window on a real X server: a real recording is opened with the
// keyboard, the Data window's F key accepts a few proposed events, View >
// Events lists them, and the screen shows the header in its colour and the
// rows' text in the entries colour on the window's background.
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

TEST(RealDataEventsWindowOnX11, AcceptedEventsAreListedInTheEntriesColour) {
  RecordingOnX11 run;
  ASSERT_EQ(run.Start("vyr_events_x11"), "");
  const std::string opened = run.Open(kRecording, "1e-12");
  ASSERT_TRUE(opened.empty()) << opened;
  Display* d = run.d;
  const std::string& display = run.display;
  const Shown& frame = run.frame;

  // Ctrl+D opens the Detection dialog with a proposal. A click on the plot
  // (which selects nothing while the dialog is open) gives the Data window
  // the keys; its F key accepts the proposals one by one.
  Xdo(display, "key ctrl+d");
  Shown detection;
  ASSERT_TRUE(FindViewable(d, "Detection", &detection)) << "Ctrl+D showed no Detection dialog";
  Xdo(display, "mousemove --sync " + Pt(frame.x + frame.w / 2, frame.y + frame.h / 2) + " click 1");
  for (int i = 0; i < 6; ++i) Xdo(display, "key f");
  Xdo(display, "key alt+v");
  Xdo(display, "key e");

  // Data, Dataset and Events windows lie one cascade step apart inside the
  // frame's client area, below the frame's border, caption and menu bar; the
  // Events rows begin three text lines below the window's caption.
  const int border = plat::BorderSize(), caption = plat::CaptionHeight(), step = plat::MinimumWindowHeight();
  const int left = border + 3 * step + border;
  const int top = border + caption + plat::MenuBarHeight() + 3 * step + border + caption;
  const int header = 48, w = 300, h = 80;
  ASSERT_GT(frame.w, left + w);
  ASSERT_GT(frame.h, top + header + h);
  // The header's two lines in the header colour on several pixel rows (the
  // plot behind has at most one blue line), then rows of entry-colour text
  // on the window's background.
  int background = 0, entries = 0, headerRows = 0;
  const bool shown = WaitFor(
      [&] {
        Capture head, rows;
        if (!CaptureScreen(d, frame.x + left, frame.y + top, w, header, &head) ||
            !CaptureScreen(d, frame.x + left, frame.y + top + header, w, h, &rows)) {
          return false;
        }
        headerRows = 0;
        for (int y = 0; y < header; ++y) {
          int blue = 0;
          for (int x = 0; x < w; ++x) blue += head.pixels[y * w + x] == 0x0000FF;
          headerRows += blue >= 3;
        }
        background = entries = 0;
        for (std::uint32_t p : rows.pixels) {
          background += p == 0xFFFFFF;
          entries += p == 0x000000;  // the entries colour
        }
        return headerRows >= 6 && background > w * h / 2 && entries > 100;
      },
      30);
  EXPECT_TRUE(shown) << "header rows " << headerRows << ", background " << background << ", entries " << entries;
}

}  // namespace
