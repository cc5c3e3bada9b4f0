// Input from a real X server reaches the window system in the order it was
// made: a burst of pointer motion is merged into its last position, but
// never across a button release.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

// The window system's headers before X11's: its macros (KeyPress, Expose,
// ...) would rewrite the window system's names.
#include "platform/backend/x11/x11.h"
#include "platform/core/backend.h"
#include "platform/core/core.h"
#include "tests/platform/x11_session/x11_session.h"

namespace {

using namespace x11test;

plat::MsgParam PlainProc(plat::WinId w, std::uint32_t id, plat::MsgParam wp, plat::MsgParam lp) {
  return plat::DefaultProc(w, id, wp, lp);
}

// A pointer event as the X server reports it to the window's client.
XEvent PointerEvent(Display* d, Window w, int type, int rootX, int rootY) {
  XEvent ev{};
  ev.type = type;
  if (type == MotionNotify) {
    ev.xmotion.display = d;
    ev.xmotion.window = w;
    ev.xmotion.root = DefaultRootWindow(d);
    ev.xmotion.x_root = rootX;
    ev.xmotion.y_root = rootY;
    ev.xmotion.same_screen = True;
  } else {
    ev.xbutton.display = d;
    ev.xbutton.window = w;
    ev.xbutton.root = DefaultRootWindow(d);
    ev.xbutton.x_root = rootX;
    ev.xbutton.y_root = rootY;
    ev.xbutton.button = Button1;
    ev.xbutton.state = Button1Mask;
    ev.xbutton.same_screen = True;
  }
  return ev;
}

TEST(X11Input, MotionAfterAButtonReleaseStaysAfterIt) {
  Session x11;
  ASSERT_EQ(StartSession(&x11, kNeedsXvfbOnly), "");
  Display* d = x11.d;
  const std::string& display = x11.display;

  setenv("DISPLAY", display.c_str(), 1);
  plat::x11::RegisterX11Backend();
  std::string error;
  ASSERT_TRUE(plat::StartDisplayBackend(&error)) << error;
  plat::WindowClass cls;
  cls.name = "Input Probe";
  cls.proc = PlainProc;
  plat::RegisterWindowClass(cls);
  plat::CreateInfo ci;
  ci.className = "Input Probe";
  ci.title = "Input Probe";
  ci.style = plat::kStyleOverlapped | plat::kStyleVisible;
  ci.x = 100;
  ci.y = 100;
  ci.width = 400;
  ci.height = 300;
  const plat::WinId top = plat::CreateWindowFrom(ci);
  ASSERT_NE(top, plat::kNoWindow);
  plat::PumpMessages();
  Shown shown;
  ASSERT_TRUE(FindViewable(d, "Input Probe", &shown)) << "the window was never shown";
  plat::PumpMessages();
  const plat::Rect client = plat::GetNcPartRect(top, plat::NcPart::Client);
  const plat::Point origin = plat::ClientToScreen(top, {0, 0});

  // Two moves with the release between them, all waiting at once.
  const int y = origin.y + client.height() / 2;
  XEvent events[] = {
      PointerEvent(d, shown.win, MotionNotify, origin.x + 10, y),
      PointerEvent(d, shown.win, ButtonRelease, origin.x + 10, y),
      PointerEvent(d, shown.win, MotionNotify, origin.x + 50, y),
  };
  for (XEvent& ev : events) XSendEvent(d, shown.win, False, 0, &ev);
  XSync(d, False);

  std::vector<std::string> seen;
  ASSERT_TRUE(WaitFor(
      [&] {
        plat::GetBackend()->wait(100);
        plat::Message m;
        while (plat::PeekMessage(&m, plat::kNoWindow, 0, 0, true)) {
          if (m.id == plat::kMsgMouseMove) seen.push_back("move " + std::to_string(plat::PointX(m.lp)));
          if (m.id == plat::kMsgLButtonUp) seen.push_back("up " + std::to_string(plat::PointX(m.lp)));
          plat::DispatchMessage(m);
        }
        return seen.size() >= 3;
      },
      10))
      << seen.size() << " pointer messages";
  EXPECT_EQ(seen, (std::vector<std::string>{"move 10", "up 10", "move 50"}));
  plat::ResetWindowSystem();
}

}  // namespace
