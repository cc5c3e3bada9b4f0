// The Kinetic Model window on a real X server: the program is started on
// Xvfb, the model is opened with the keyboard alone (Alt+F, O, the file's
// name, Enter), and the screen shows the model's text in its colours on the
// window's background.
#include <gtest/gtest.h>

#include <string>

// The window system's headers before X11's macros.
#include "platform/core/core.h"
#include "tests/analysis_windows/model_fixture.h"
#include "tests/platform/x11_session/x11_session.h"

namespace {

using namespace x11test;

TEST(ModelWindowOnX11, OpenedByKeyboardShowsItsTextInTheModelColours) {
  Session x11;
  ASSERT_EQ(StartSession(&x11, kNeedsXdotool), "");
  Display* d = x11.d;
  const std::string& display = x11.display;
  ScratchFolder scratch("vyr_model_x11");
  ASSERT_FALSE(scratch.path.empty());
  const std::string modelFile = scratch.path + "/two_states.mdl";
  ASSERT_TRUE(WriteTwoStateModelFile(modelFile));

  Program vyr;
  Shown frame;
  std::string failure;
  ASSERT_TRUE(StartAnalysisProgramToFrame(&vyr, VYR_PROGRAM, d, display, scratch.path + "/config", {"Escape"},
                                          &frame, &failure))
      << failure;

  Xdo(display, "key alt+f");
  Xdo(display, "key o");
  Shown chooser;
  ASSERT_TRUE(FindViewable(d, "Kinetic model:", &chooser)) << "File > Open Model asked for no file";
  Xdo(display, "type --delay 5 '" + modelFile + "'");
  Xdo(display, "key Return");
  ASSERT_TRUE(Gone(d, "Kinetic model:"));

  // The new window lies one cascade step into the frame's client area, which
  // starts below the frame's border, caption and menu bar; its own client
  // area starts below its border and caption.
  const int border = plat::BorderSize(), caption = plat::CaptionHeight(), step = plat::MinimumWindowHeight();
  const int left = border + step + border;
  const int top = border + caption + plat::MenuBarHeight() + step + border + caption;
  const int w = 240, h = 120;
  ASSERT_GT(frame.w, left + w);
  ASSERT_GT(frame.h, top + h);
  int background = 0, model = 0, header = 0;
  const bool shown = WaitFor(
      [&] {
        Capture c;
        if (!CaptureScreen(d, frame.x + left, frame.y + top, w, h, &c)) return false;
        background = model = header = 0;
        for (std::uint32_t p : c.pixels) {
          background += p == 0xFFFFFF;  // white background
          model += p == 0x000000;       // black model lines
          header += p == 0x0000FF;      // blue section headers
        }
        return background > w * h / 2 && model > 20 && header > 10;
      },
      15);
  EXPECT_TRUE(shown) << "background " << background << ", model " << model << ", header " << header;
  vyr.child.Stop();
}

}  // namespace
