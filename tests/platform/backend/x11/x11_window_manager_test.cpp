// What the probe's top-level windows tell a window manager, read from their
// properties on Xvfb, with the small focusing window manager and without
// one: dialogs and message boxes have neither minimise nor maximise nor a
// sizing border, message boxes keep their empty caption, the frame keeps
// them all; and a maximised frame fits the screen.
#include <gtest/gtest.h>

#include <X11/Xatom.h>

#include <string>
#include <vector>

#include "tests/platform/x11_session/x11_session.h"

namespace {

using namespace x11test;

// The standard Motif hints: which fields are set, then the functions and
// decorations a window has.
constexpr long kHintsFunctions = 1, kHintsDecorations = 2;
constexpr long kFunctionAll = 1, kFunctionResize = 2, kFunctionMove = 4, kFunctionMinimize = 8,
               kFunctionMaximize = 16, kFunctionClose = 32;
constexpr long kDecorAll = 1, kDecorBorder = 2, kDecorResize = 4, kDecorTitle = 8, kDecorMenu = 16,
               kDecorMinimize = 32, kDecorMaximize = 64;

struct MotifHints {
  bool present = false;
  long flags = 0, functions = 0, decorations = 0;
};

MotifHints ReadMotifHints(Display* d, Window w) {
  MotifHints h;
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom name = XInternAtom(d, "_MOTIF_WM_HINTS", False);
  if (XGetWindowProperty(d, w, name, 0, 5, False, AnyPropertyType, &type, &format, &n, &after, &data) == Success &&
      data != nullptr && format == 32 && n >= 3) {
    const long* v = reinterpret_cast<const long*>(data);
    h = MotifHints{true, v[0], v[1], v[2]};
  }
  if (data) XFree(data);
  return h;
}

std::string NetName(Display* d, Window w) {
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  std::string s = "<none>";
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 256, False, AnyPropertyType, &type,
                         &format, &n, &after, &data) == Success &&
      type != None)
    s.assign(reinterpret_cast<const char*>(data), n);
  if (data) XFree(data);
  return s;
}

// A window that can be moved and closed, with a title and a border, and
// nothing else.
void ExpectFixedDialogHints(const MotifHints& h, const char* what) {
  ASSERT_TRUE(h.present) << what;
  EXPECT_EQ(h.flags & (kHintsFunctions | kHintsDecorations), kHintsFunctions | kHintsDecorations) << what;
  EXPECT_EQ(h.functions, kFunctionMove | kFunctionClose) << what;
  EXPECT_EQ(h.decorations, kDecorBorder | kDecorTitle | kDecorMenu) << what;
  EXPECT_EQ(h.functions & (kFunctionAll | kFunctionResize | kFunctionMinimize | kFunctionMaximize), 0) << what;
  EXPECT_EQ(h.decorations & (kDecorAll | kDecorResize | kDecorMinimize | kDecorMaximize), 0) << what;
}

class X11WindowManagerHints : public ::testing::TestWithParam<bool> {};

TEST_P(X11WindowManagerHints, DialogsAndMessageBoxesOfferNeitherMinimiseNorMaximise) {
  Session x11;
  ASSERT_EQ(StartSession(&x11, kNeedsXdotool | (GetParam() ? kNeedsWindowManager : 0u)), "");
  Display* d = x11.d;
  const std::string& display = x11.display;
  ScratchFolder scratch("x11_hints");
  Program probe;
  ASSERT_TRUE(probe.Start(PROBE_PROGRAM, display, {"HOME=" + scratch.path}));
  ASSERT_NE(probe.Expect("ready", 30), "") << "the probe did not start";
  Shown frame;
  ASSERT_TRUE(FindViewable(d, "X11 Probe", &frame));
  const MotifHints frameHints = ReadMotifHints(d, frame.win);
  EXPECT_FALSE(frameHints.present && (frameHints.flags & (kHintsFunctions | kHintsDecorations)) != 0)
      << "the frame keeps every function and decoration";

  Xdo(display, "key alt+f");
  Xdo(display, "key d");
  Shown dialog;
  ASSERT_TRUE(FindViewable(d, "Probe Dialog", &dialog)) << "the dialog did not open";
  ExpectFixedDialogHints(ReadMotifHints(d, dialog.win), "dialog");
  Xdo(display, "key Escape");
  ASSERT_NE(probe.Expect("dialog "), "");

  Xdo(display, "key alt+f");
  Xdo(display, "key m");
  Shown box;
  ASSERT_TRUE(FindOtherTopLevel(d, frame.win, &box)) << "the message box did not open";
  ExpectFixedDialogHints(ReadMotifHints(d, box.win), "message box");
  EXPECT_EQ(Name(d, box.win), "") << "a message box has an empty caption";
  EXPECT_EQ(NetName(d, box.win), "");
  Xdo(display, "key Escape");
  ASSERT_NE(probe.Expect("message "), "");

  // Maximised, the frame covers the screen and nothing more: its edges and
  // everything inside them are shown.
  Xdo(display, "key alt+f");
  Xdo(display, "key z");
  ASSERT_NE(probe.Expect("maximized"), "");
  const int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
  EXPECT_TRUE(WaitFor(
      [&] {
        return FindViewable(d, "X11 Probe", &frame, 1) && frame.x == 0 && frame.y == 0 && frame.w == sw &&
               frame.h == sh;
      },
      10))
      << "maximised frame at " << frame.x << "," << frame.y << " size " << frame.w << "x" << frame.h;

  Xdo(display, "key alt+f");
  Xdo(display, "key x");
  EXPECT_EQ(probe.Expect("quit"), "quit");
  probe.child.Stop();
}

INSTANTIATE_TEST_SUITE_P(WindowManager, X11WindowManagerHints, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("FocusingWindowManager") : std::string("NoWindowManager");
                         });

}  // namespace
