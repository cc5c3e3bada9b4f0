// A child window of a small framework program on a real X server, without a
// window manager: minimised on the frame, it comes back by a double click
// on its caption, by its minimise box (which restores while it is
// minimised) and by Restore in its system menu.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/platform/x11_session/x11_session.h"

namespace {

using namespace x11test;

// What the probe says after each size change of its child: the show state
// (0 normal, 1 maximised, 2 minimised) and the screen centres of the
// caption and of the minimise box.
struct Placed {
  int state = -1;
  int captionX = 0, captionY = 0, minX = 0, minY = 0;
};

bool NextPlaced(Program* probe, Placed* p) {
  const std::string prefix = "child placed ";
  const std::string line = probe->Expect(prefix);
  if (line.empty()) return false;
  std::istringstream in(line.substr(prefix.size()));
  return static_cast<bool>(in >> p->state >> p->captionX >> p->captionY >> p->minX >> p->minY);
}

void ClickAt(const std::string& display, int x, int y, int times = 1) {
  Xdo(display, "mousemove --sync " + Pt(x, y) + " click --repeat " + std::to_string(times) + " --delay 100 1");
}

TEST(X11ProbeChild, AMinimisedChildComesBackByCaptionRestoreBoxAndSystemMenu) {
  Session x11;
  ASSERT_EQ(StartSession(&x11, kNeedsXdotool), "");
  const std::string& display = x11.display;
  ScratchFolder scratch("x11_child");
  ASSERT_FALSE(scratch.path.empty());
  Program probe;
  ASSERT_TRUE(probe.Start(PROBE_PROGRAM, display, {"HOME=" + scratch.path}));
  Placed at;
  ASSERT_TRUE(probe.Numbers("child minbox ", &at.minX, &at.minY, 30)) << "the probe did not start";
  ASSERT_NE(probe.Expect("ready"), "");
  Shown frame;
  ASSERT_TRUE(FindViewable(x11.d, "X11 Probe", &frame));

  auto minimise = [&] {
    ClickAt(display, at.minX, at.minY);
    ASSERT_TRUE(NextPlaced(&probe, &at));
    ASSERT_EQ(at.state, 2) << "the minimise box did not minimise";
  };
  auto expectRestored = [&](const char* how) {
    int w = 0, h = 0;
    ASSERT_TRUE(probe.Numbers("child resized ", &w, &h)) << how << " did not restore the child";
    EXPECT_EQ(w, 320) << how;
    EXPECT_EQ(h, 200) << how;
    ASSERT_TRUE(NextPlaced(&probe, &at));
    EXPECT_EQ(at.state, 0) << how;
  };

  minimise();
  ClickAt(display, at.captionX, at.captionY, 2);
  expectRestored("a double click on the caption");

  minimise();
  ClickAt(display, at.minX, at.minY);
  expectRestored("the minimised child's minimise box");

  minimise();
  ClickAt(display, at.captionX, at.captionY);  // the child takes the keyboard
  Xdo(display, "key alt+minus");
  Shown menu;
  ASSERT_TRUE(FindPopup(x11.d, &menu)) << "the child's system menu did not open";
  Xdo(display, "key r");
  expectRestored("Restore in the system menu");
  probe.child.Stop();
}

}  // namespace
