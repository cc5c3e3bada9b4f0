// What a display system reports on its own: a window manager moving or
// sizing a top-level window (the window system follows), and input that
// arrives while the program runs no waiting loop (PeekMessage sees it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/core.h"
#include "platform/testing/harness.h"

using namespace plat;
using plat::testing::Harness;

namespace {

// Proc appends to this log in order of arrival, and the tests read it after a pump. It outlives a
// single test, so a test must clear it just before the step it wants to judge.
std::vector<std::string> g_seen;

// Records only the four messages the tests ask about, then hands each message on to DefaultProc,
// so recording replaces no default handling. Both windows share it, and only the key entry names
// its window, by title.
MsgParam Proc(WinId w, std::uint32_t id, MsgParam wp, MsgParam lp) {
  if (id == kMsgMoved) g_seen.push_back("moved " + std::to_string(PointX(lp)) + "," + std::to_string(PointY(lp)));
  if (id == kMsgResized)
    g_seen.push_back("resized " + std::to_string(PointX(lp)) + "x" + std::to_string(PointY(lp)));
  if (id == kMsgLButtonDown)
    g_seen.push_back("down " + std::to_string(PointX(lp)) + "," + std::to_string(PointY(lp)));
  if (id == kMsgKeyDown) g_seen.push_back("key " + GetWindowText(w));
  return DefaultProc(w, id, wp, lp);
}

class SurfaceEvents : public ::testing::Test {
 protected:
  Harness h;
  WinId top = kNoWindow, child = kNoWindow;
  void SetUp() override {
    g_seen.clear();
    WindowClass c;
    c.name = "Surface";
    c.proc = Proc;
    RegisterWindowClass(c);
    CreateInfo ci;
    ci.className = "Surface";
    ci.style = kStyleOverlapped | kStyleVisible;
    ci.x = 100;
    ci.y = 100;
    ci.width = 600;
    ci.height = 400;
    top = CreateWindowFrom(ci);
    CreateInfo cc;
    cc.className = "Surface";
    cc.style = kStyleChild | kStyleVisible | kStyleCaption;
    cc.parent = top;
    cc.x = 10;
    cc.y = 10;
    cc.width = 200;
    cc.height = 100;
    child = CreateWindowFrom(cc);
    h.Pump();
    // Drops whatever creation and the first pump recorded; otherwise a test that reads g_seen[0]
    // or expects an empty log would see leftovers.
    g_seen.clear();
  }
  // Queues one report and pumps at once, so its effects can be checked on return. Moves and
  // activations leave the size at 0.
  void Report(InputEvent::Kind kind, WinId win, int x, int y, int w = 0, int hgt = 0) {
    InputEvent ev;
    ev.kind = kind;
    ev.surface = win;
    ev.x = x;
    ev.y = y;
    ev.width = w;
    ev.height = hgt;
    QueueInput(ev);
    h.Pump();
  }
};

TEST_F(SurfaceEvents, MovesAndSizesFromTheDisplayAreTaken) {
  const Rect client = GetClientRect(top);
  Report(InputEvent::SurfaceMoved, top, 150, 80);
  // The size stays 600x400 while the corner moves: 150 + 600 = 750 and 80 + 400 = 480.
  EXPECT_EQ(GetWindowRect(top), (Rect{150, 80, 750, 480}));
  EXPECT_EQ(GetClientRect(top), client);
  ASSERT_FALSE(g_seen.empty());
  // A prefix test: rfind from position 0 returns 0 only if the entry starts with "moved ",
  // whatever coordinates follow.
  EXPECT_EQ(g_seen[0].rfind("moved ", 0), 0u);
  g_seen.clear();
  Report(InputEvent::SurfaceResized, top, 150, 80, 800, 500);
  EXPECT_EQ(GetWindowRect(top), (Rect{150, 80, 950, 580}));
  // The frame around the client area keeps its thickness, so the client grows by the window's own
  // growth, 800 - 600 = 200.
  EXPECT_EQ(GetClientRect(top).width(), client.width() + 200);
  const std::string resized = "resized " + std::to_string(GetClientRect(top).width()) + "x" +
                              std::to_string(GetClientRect(top).height());
  EXPECT_NE(std::find(g_seen.begin(), g_seen.end(), resized), g_seen.end());
  // The mouse finds the window where the display put it.
  const Point p = ClientToScreen(child, {5, 6});
  h.Click(p);
  h.Pump();
  EXPECT_NE(std::find(g_seen.begin(), g_seen.end(), "down 5,6"), g_seen.end()) << ::testing::PrintToString(g_seen);
}

TEST_F(SurfaceEvents, ReportsForChildrenAndGoneWindowsChangeNothing) {
  const Rect before = GetWindowRect(child);
  Report(InputEvent::SurfaceMoved, child, 300, 300);
  EXPECT_EQ(GetWindowRect(child), before);
  const Rect topBefore = GetWindowRect(top);
  // 9999 plays the window that is gone. The log is not cleared between the two reports, so the
  // final check covers both.
  Report(InputEvent::SurfaceResized, 9999, 0, 0, 10, 10);
  EXPECT_EQ(GetWindowRect(top), topBefore);
  EXPECT_TRUE(g_seen.empty());
}

// A window manager gives the keyboard to a top-level window: it becomes the
// active window and takes the keys. A window that takes no input, a hidden
// one, a child and one that is gone are left as they are.
TEST_F(SurfaceEvents, TheWindowTheDisplayGivesTheKeyboardBecomesActive) {
  CreateInfo ci;
  ci.className = "Surface";
  ci.title = "Other";
  // Without kStyleVisible the window starts hidden, which is why the "hidden" case has nothing to
  // prepare.
  ci.style = kStyleOverlapped;
  ci.x = 800;
  ci.y = 100;
  ci.width = 300;
  ci.height = 200;
  // The titles tell the windows apart in the log: "key Top" or "key Other".
  SetWindowText(top, "Top");
  struct Case {
    const char* what;
    void (*prepare)(WinId other);
    bool otherActive;
  };
  const Case cases[] = {
      {"shown and enabled", [](WinId o) { ShowWindow(o, kShowNoActivate); }, true},
      {"disabled", [](WinId o) { ShowWindow(o, kShowNoActivate); EnableWindow(o, false); }, false},
      {"hidden", [](WinId) {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WinId other = CreateWindowFrom(ci);
    c.prepare(other);
    // Puts the active window and the focus back on top after the preparation, so only the report
    // can move them.
    SetActiveWindow(top);
    SetFocus(top);
    h.Pump();
    g_seen.clear();
    Report(InputEvent::SurfaceActivated, other, 0, 0);
    EXPECT_EQ(GetActiveWindow(), c.otherActive ? other : top);
    h.Key(kVkReturn);
    h.Pump();
    // Comparing the whole log also proves that the key arrived once and that activation neither
    // moved nor sized a window.
    EXPECT_EQ(g_seen, std::vector<std::string>{c.otherActive ? "key Other" : "key Top"});
    DestroyWindow(other);
  }
  SetActiveWindow(top);
  Report(InputEvent::SurfaceActivated, child, 0, 0);
  Report(InputEvent::SurfaceActivated, 9999, 0, 0);
  EXPECT_EQ(GetActiveWindow(), top);
}

int g_polls = 0;
void PollOneKey() {
  ++g_polls;
  InputEvent ev;
  ev.kind = InputEvent::KeyDown;
  ev.key = kVkEscape;
  ev.character = 27;
  QueueInput(ev);
}

TEST_F(SurfaceEvents, PeekMessageTakesInputThatArrivedWhileNothingWaited) {
  // A copy with one member replaced, so the rest of the backend works as before.
  Backend polling = *GetBackend();
  polling.pollInput = PollOneKey;
  const Backend* old = SetBackend(&polling);
  SetFocus(top);
  g_polls = 0;
  Message m;
  ASSERT_TRUE(PeekMessage(&m, kNoWindow, kMsgKeyDown, kMsgKeyDown, true));
  EXPECT_EQ(m.win, top);
  EXPECT_EQ(m.wp, kVkEscape);
  EXPECT_EQ(g_polls, 1);
  // Input already queued is taken first, without asking the display.
  PollOneKey();
  // The direct call above counted as a poll, so the count restarts for 0 to mean that PeekMessage
  // did not poll.
  g_polls = 0;
  ASSERT_TRUE(PeekMessage(&m, kNoWindow, kMsgKeyDown, kMsgKeyDown, true));
  EXPECT_EQ(g_polls, 0);
  SetBackend(old);
}

}  // namespace
