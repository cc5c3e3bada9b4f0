// Real windows on an X server (Xvfb), driven by synthetic input (xdotool):
// the analysis program's frame appears, a menu opens on a click, what is on
// the screen is not blank and every window carries the program's class; a
// small framework program's dialog and message box are used with the
// keyboard alone, and its child window is moved, sized and closed with the
// mouse on the frame.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/platform/x11_session/x11_session.h"

namespace {

using namespace x11test;

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(X11Smoke, AnalysisProgramShowsItsFrameAndOpensAMenu) {
  Session x11;
  ASSERT_EQ(StartSession(&x11, kNeedsXdotool), "");
  Display* d = x11.d;
  const std::string& display = x11.display;
  ScratchFolder config("vyr_x11_smoke");
  Program vyr;
  ASSERT_TRUE(StartAnalysisProgram(&vyr, VYR_PROGRAM, display, config.path));
  Shown settings;
  ASSERT_TRUE(FindViewable(d, "File Settings", &settings, 30)) << "the File Settings dialog never appeared";
  // Every window of the program carries its name and class, so desktops
  // group them as one program's.
  EXPECT_EQ(ProgramClass(d, settings.win), "vyr Vyr");
  // The keyboard alone: the dialog has it as soon as it shows.
  ASSERT_EQ(Xdo(display, "key Escape"), 0);
  EXPECT_TRUE(Gone(d, "File Settings")) << "Escape did not close File Settings";
  Shown frame;
  ASSERT_TRUE(FindViewable(d, "Vyr", &frame, 30)) << "the frame window never appeared";
  EXPECT_EQ(ProgramClass(d, frame.win), "vyr Vyr");
  int dark = 0;
  ASSERT_TRUE(WaitFor([&] { return Colours(d, frame, &dark) >= 4; }, 10))
      << "the frame is blank";
  // The first title of the menu bar, just below the caption.
  ASSERT_EQ(Xdo(display, "mousemove --sync " + Pt(frame.x + 20, frame.y + 31) + " click 1"), 0);
  Shown popup;
  ASSERT_TRUE(FindPopup(d, &popup)) << "no menu opened";
  EXPECT_EQ(ProgramClass(d, popup.win), "vyr Vyr");
  EXPECT_GT(popup.h, 40);
  ASSERT_TRUE(WaitFor([&] { return Colours(d, popup, &dark) >= 3 && dark > 20; }, 10))
      << "the open menu shows no items";
  vyr.child.Stop();
}

// Run once with shared-memory images and once with plain ones: both ways
// of showing pixels must work.
class X11Probe : public ::testing::TestWithParam<bool> {};

TEST_P(X11Probe, DialogsByKeyboardAndChildWindowsByMouse) {
  Session x11;
  ASSERT_EQ(StartSession(&x11, kNeedsXdotool), "");
  Display* d = x11.d;
  const std::string& display = x11.display;
  ScratchFolder scratch("x11_probe");
  ASSERT_FALSE(scratch.path.empty());
  const std::string home = scratch.path;
  // HOME is where the PDF file printer writes.
  std::vector<std::string> env = {"HOME=" + home};
  if (GetParam()) env.push_back("HOLMIRA_NO_SHM=1");
  Program probe;
  ASSERT_TRUE(probe.Start(PROBE_PROGRAM, display, env));
  int capX = 0, capY = 0, closeX = 0, closeY = 0, cornerX = 0, cornerY = 0;
  ASSERT_TRUE(probe.Numbers("child caption ", &capX, &capY, 30)) << "the probe did not start";
  ASSERT_TRUE(probe.Numbers("child closebox ", &closeX, &closeY));
  ASSERT_TRUE(probe.Numbers("child corner ", &cornerX, &cornerY));
  ASSERT_NE(probe.Expect("ready"), "");
  Shown frame;
  ASSERT_TRUE(FindViewable(d, "X11 Probe", &frame));
  int dark = 0;
  ASSERT_TRUE(WaitFor([&] { return Colours(d, frame, &dark) >= 4; }, 10)) << "the frame is blank";

  // The dialog, by keyboard only: Alt+F opens the File menu, D its item.
  Xdo(display, "key alt+f");
  Xdo(display, "key d");
  Shown dialog;
  ASSERT_TRUE(FindViewable(d, "Probe Dialog", &dialog)) << "the dialog did not open";
  EXPECT_TRUE(WaitFor([&] { return Colours(d, dialog, &dark) >= 4 && dark > 20; }, 10))
      << "the dialog shows no controls";
  EXPECT_EQ(ProgramClass(d, dialog.win), "probe Probe");
  Xdo(display, "type 42");          // the first field has the focus, its proposed 5 selected
  Xdo(display, "key Tab space");    // on to the check box, and check it
  Xdo(display, "key alt+b");        // the second radio button by its letter
  Xdo(display, "key Return");       // the default button
  EXPECT_EQ(probe.Expect("dialog "), "dialog 1 value=42 check=1 radio=13");
  EXPECT_TRUE(Gone(d, "Probe Dialog"));
  // Again, left with Escape: Cancel.
  Xdo(display, "key alt+f");
  Xdo(display, "key d");
  ASSERT_TRUE(FindViewable(d, "Probe Dialog", &dialog));
  Xdo(display, "type 7");
  Xdo(display, "key Escape");
  EXPECT_EQ(probe.Expect("dialog "), "dialog 2 value= check=0 radio=13");

  // The message box: its No button by letter, then Escape (Cancel).
  Xdo(display, "key alt+f");
  Xdo(display, "key m");
  Shown box;
  ASSERT_TRUE(FindOtherTopLevel(d, frame.win, &box)) << "the message box did not open";
  EXPECT_TRUE(WaitFor([&] { return Colours(d, box, &dark) >= 4 && dark > 20; }, 10));
  EXPECT_EQ(ProgramClass(d, box.win), "probe Probe");
  Xdo(display, "key n");
  EXPECT_EQ(probe.Expect("message "), "message 3");
  Xdo(display, "key alt+f");
  Xdo(display, "key m");
  ASSERT_TRUE(WaitFor([&] { return Viewable(d).size() >= 2; }, 10));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Xdo(display, "key Escape");
  EXPECT_EQ(probe.Expect("message "), "message 2");

  // Printing (to the PDF file printer: no CUPS destination here) through
  // the print dialogs, confirmed with Enter.
  Xdo(display, "key alt+f");
  Xdo(display, "key p");
  Shown printDialog;
  ASSERT_TRUE(FindViewable(d, "Print Setup", &printDialog)) << "no print setup dialog";
  Xdo(display, "key Return");
  ASSERT_TRUE(FindViewable(d, "Print", &printDialog)) << "no print dialog";
  Xdo(display, "key Return");
  EXPECT_EQ(probe.Expect("print "), "print 0 pages=1");
  EXPECT_EQ(FilesIn(home), std::vector<std::string>{"Vyr Window.pdf"});
  // A long job stopped with Escape in the Printing dialog leaves nothing.
  Xdo(display, "key alt+f");
  Xdo(display, "key l");
  ASSERT_TRUE(FindViewable(d, "Print Setup", &printDialog));
  Xdo(display, "key Return");
  ASSERT_TRUE(FindViewable(d, "Print", &printDialog));
  Xdo(display, "key Return");
  Shown printing;
  ASSERT_TRUE(FindViewable(d, "Printing", &printing)) << "no Printing dialog";
  Xdo(display, "key Escape");
  EXPECT_EQ(probe.Expect("print ", 30).rfind("print 128 ", 0), 0u);
  EXPECT_TRUE(Gone(d, "Printing"));
  EXPECT_EQ(FilesIn(home), std::vector<std::string>{"Vyr Window.pdf"});

  // The child window: moved by its caption, sized by its corner, closed by
  // its close box, all on the frame's own drawing.
  int left = 0, top = 0, w = 0, h = 0;
  Drag(display, capX, capY, 60, 40);
  ASSERT_TRUE(probe.Numbers("child moved ", &left, &top));
  while (probe.Numbers("child moved ", &left, &top, 1)) {
  }
  EXPECT_EQ(left, 40 + 60);
  EXPECT_EQ(top, 40 + 40);
  Drag(display, cornerX + 60, cornerY + 40, 50, 30);
  ASSERT_TRUE(probe.Numbers("child resized ", &w, &h));
  while (probe.Numbers("child resized ", &w, &h, 1)) {
  }
  EXPECT_EQ(w, 320 + 50);
  EXPECT_EQ(h, 200 + 30);
  Xdo(display, "mousemove --sync " + Pt(closeX + 60 + 50, closeY + 40) + " click 1");
  EXPECT_EQ(probe.Expect("child closed"), "child closed");
  // A new one by the menu, with the mouse this time.
  Xdo(display, "mousemove --sync " + Pt(frame.x + 20, frame.y + 31) + " click 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Xdo(display, "key w");
  EXPECT_NE(probe.Expect("child caption "), "");
  // Exit through the menu ends the program.
  Xdo(display, "key alt+f");
  Xdo(display, "key x");
  EXPECT_EQ(probe.Expect("quit"), "quit");
  probe.child.Stop();
}

INSTANTIATE_TEST_SUITE_P(Images, X11Probe, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("PlainImages") : std::string("SharedMemory");
                         });

}  // namespace
