// Window tree, messages, activation, focus, painting and re-entrant dispatch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/core/menu.h"
#include "platform/testing/harness.h"

using namespace plat;
using plat::testing::Harness;

namespace {

// Text lines in the order in which things happened, so that a test can compare whole sequences and
// not just single events.
struct Log {
  std::vector<std::string> lines;
  void add(const std::string& s) { lines.push_back(s); }
};
// Shared by the window procedures, which are plain functions, and the tests. Many tests clear it
// after their setup to drop the lines from creating and showing windows.
Log g_log;

// Writes a line with the window's title for the messages the tests look at, then hands them to
// DefaultProc. The title tells the windows apart, so tests give them different ones.
MsgParam LoggingProc(WinId w, std::uint32_t id, MsgParam wp, MsgParam lp) {
  switch (id) {
    case kMsgCreate: g_log.add("create " + GetWindowText(w)); break;
    case kMsgDestroy: g_log.add("destroy " + GetWindowText(w)); break;
    case kMsgPaint: {
      // BeginPaint reports the area to paint in pi.area, and that area becomes part of the line.
      // The paint ends here without DefaultProc, since it has been dealt with.
      PaintInfo pi;
      BeginPaint(w, &pi);
      g_log.add("paint " + GetWindowText(w) + " " + std::to_string(pi.area.left) + "," +
                std::to_string(pi.area.top) + "," + std::to_string(pi.area.right) + "," +
                std::to_string(pi.area.bottom));
      EndPaint(w, pi);
      return 0;
    }
    case kMsgSetFocus: g_log.add("setfocus " + GetWindowText(w)); break;
    case kMsgKillFocus: g_log.add("killfocus " + GetWindowText(w)); break;
    case kMsgCaptionActivate: g_log.add("caption " + GetWindowText(w) + " " + std::to_string(wp)); break;
    case kMsgKeyDown: g_log.add("key " + GetWindowText(w) + " " + std::to_string(wp)); break;
    case kMsgChar: g_log.add("char " + GetWindowText(w) + " " + std::to_string(wp)); break;
    case kMsgLButtonDown:
      // The position comes out of lp in the client coordinates of the window that receives the
      // message.
      g_log.add("down " + GetWindowText(w) + " " + std::to_string(PointX(lp)) + "," + std::to_string(PointY(lp)));
      break;
    case kMsgCommand: g_log.add("command " + GetWindowText(w) + " " + std::to_string(wp & 0xFFFF)); break;
    case kMsgUser: g_log.add("user " + GetWindowText(w)); break;
    default: break;
  }
  return DefaultProc(w, id, wp, lp);
}

class CoreTest : public ::testing::Test {
 protected:
  // The log outlives each test, so it is emptied here before any window is created.
  void SetUp() override {
    g_log.lines.clear();
    WindowClass c;
    c.name = "Test";
    c.proc = LoggingProc;
    RegisterWindowClass(c);
  }
  // The window is created hidden; tests call ShowWindow when they need it painted, activated or
  // clicked.
  WinId TopLevel(const char* title, int x = 100, int y = 100, int w = 600, int h = 400) {
    CreateInfo ci;
    ci.className = "Test";
    ci.title = title;
    ci.style = kStyleOverlapped;
    ci.x = x; ci.y = y; ci.width = w; ci.height = h;
    return CreateWindowFrom(ci);
  }
  // Children have a caption and frame as well, so their client origin is not x, y. Position is
  // relative to the parent; extra adds further style bits.
  WinId Child(WinId parent, const char* title, int x, int y, int w = 200, int h = 150,
              std::uint32_t extra = 0) {
    CreateInfo ci;
    ci.className = "Test";
    ci.title = title;
    ci.style = kStyleChild | kStyleOverlapped | extra;
    ci.parent = parent;
    ci.x = x; ci.y = y; ci.width = w; ci.height = h;
    return CreateWindowFrom(ci);
  }
  bool Logged(const std::string& s) const {
    for (auto& l : g_log.lines)
      if (l == s) return true;
    return false;
  }
  Harness h;
};

// The list runs from top to bottom, so the last one created comes first: C, B, A. Raising A leaves
// C and B in their order.
TEST_F(CoreTest, NewChildrenGoOnTopAndBringToTopReorders) {
  WinId f = TopLevel("F");
  WinId a = Child(f, "A", 0, 0), b = Child(f, "B", 10, 10), c = Child(f, "C", 20, 20);
  EXPECT_EQ(GetChildren(f), (std::vector<WinId>{c, b, a}));
  BringToTop(a);
  EXPECT_EQ(GetChildren(f), (std::vector<WinId>{a, c, b}));
  EXPECT_EQ(GetWindowBelow(a), c);
  EXPECT_EQ(GetWindowAbove(c), a);
  EXPECT_EQ(GetWindowBelow(b), kNoWindow);
}

TEST_F(CoreTest, UnknownClassAndRefusedCreationGiveNoWindow) {
  CreateInfo ci;
  ci.className = "Nope";
  EXPECT_EQ(CreateWindowFrom(ci), kNoWindow);
  // Without a class name the procedure comes from procOverride; its -1 on kMsgCreate refuses the
  // window.
  ci.className = nullptr;
  ci.procOverride = [](WinId, std::uint32_t id, MsgParam, MsgParam) -> MsgParam {
    return id == kMsgCreate ? -1 : 0;
  };
  EXPECT_EQ(CreateWindowFrom(ci), kNoWindow);
  EXPECT_TRUE(GetChildren(kNoWindow).empty());
}

// After the destroy, the child's id must be harmless everywhere: destroying and posting report
// false, sending gives 0 and its property is gone.
TEST_F(CoreTest, DestroyReachesParentThenChildrenAndStaleIdsStopWorking) {
  WinId f = TopLevel("F");
  WinId a = Child(f, "A", 0, 0);
  SetProperty(a, "USER_DATA", &g_log);
  g_log.lines.clear();
  EXPECT_TRUE(DestroyWindow(f));
  EXPECT_EQ(g_log.lines, (std::vector<std::string>{"destroy F", "destroy A"}));
  EXPECT_FALSE(IsWindow(a));
  EXPECT_FALSE(DestroyWindow(a));
  EXPECT_EQ(GetProperty(a, "USER_DATA"), nullptr);
  EXPECT_EQ(SendMessage(a, kMsgUser), 0);
  EXPECT_FALSE(PostMessage(a, kMsgUser));
}

// A window destroyed by its own handler while a message is dispatched.
MsgParam SelfDestroyingProc(WinId w, std::uint32_t id, MsgParam wp, MsgParam lp) {
  // The window is already gone when this returns 7, so whoever dispatched the message must not
  // touch it afterwards.
  if (id == kMsgUser) {
    DestroyWindow(w);
    g_log.add(IsWindow(w) ? "alive" : "gone");
    return 7;
  }
  return DefaultProc(w, id, wp, lp);
}

TEST_F(CoreTest, WindowMayBeDestroyedWhileItsMessageIsDispatched) {
  WinId f = TopLevel("F");
  CreateInfo ci;
  ci.procOverride = SelfDestroyingProc;
  ci.style = kStyleChild;
  ci.parent = f;
  WinId c = CreateWindowFrom(ci);
  PostMessage(c, kMsgUser);
  PostMessage(c, kMsgUser);  // left in the queue for a dead window: dropped
  h.Pump();
  EXPECT_EQ(g_log.lines.back(), "gone");
  // Exactly one line shows that the second message was dropped and not handed to the dead window's
  // procedure.
  EXPECT_EQ(std::count(g_log.lines.begin(), g_log.lines.end(), "gone"), 1);
  EXPECT_TRUE(GetChildren(f).empty());
}

TEST_F(CoreTest, PaintIsMadeLazilyOnlyForNonEmptyUpdateAreas) {
  WinId f = TopLevel("F");
  ShowWindow(f, kShowNormal);
  h.Pump();
  g_log.lines.clear();
  Rect r{10, 20, 30, 40};
  // The two areas join into the smallest rectangle around both: left 10 from the first, top 5 and
  // right 60 from the second, bottom 40 from the first. Hence 10,5,60,40 below.
  InvalidateRect(f, &r, false);
  Rect r2{50, 5, 60, 25};
  InvalidateRect(f, &r2, false);
  PostMessage(f, kMsgUser);
  h.Pump();
  // Posted messages come before the paint, and the two areas make one paint.
  EXPECT_EQ(g_log.lines, (std::vector<std::string>{"user F", "paint F 10,5,60,40"}));
  g_log.lines.clear();
  // Painting used up the area, so another round has nothing to paint.
  h.Pump();
  EXPECT_TRUE(g_log.lines.empty());
  // Hidden windows are not painted; the area waits until they are shown.
  ShowWindow(f, kShowHide);
  InvalidateRect(f, &r, false);
  g_log.lines.clear();
  h.Pump();
  EXPECT_TRUE(g_log.lines.empty());
  ShowWindow(f, kShowNormal);
  g_log.lines.clear();
  h.Pump();
  // Showing the window again makes the whole client area due, which takes in the small area from
  // before. A 600 by 400 window has 592 by 374 left inside its frame and caption.
  EXPECT_EQ(g_log.lines, (std::vector<std::string>{"paint F 0,0,592,374"}));
}

// Invalidates a second area while it paints its first one, once.
bool g_invalidateWhilePainting = false;
// Invalidates between BeginPaint and EndPaint, the moment at which a new area could be lost if
// EndPaint cleared everything. Other messages, and the paint that follows, go to LoggingProc.
MsgParam InvalidatingProc(WinId w, std::uint32_t id, MsgParam wp, MsgParam lp) {
  if (id == kMsgPaint && g_invalidateWhilePainting) {
    // Cleared first, so that the second paint is logged normally and does not invalidate again
    // without end.
    g_invalidateWhilePainting = false;
    PaintInfo pi;
    BeginPaint(w, &pi);
    Rect more{200, 100, 220, 130};
    InvalidateRect(w, &more, false);
    g_log.add("paint first");
    EndPaint(w, pi);
    return 0;
  }
  return LoggingProc(w, id, wp, lp);
}

TEST_F(CoreTest, AnAreaInvalidatedWhilePaintingIsPaintedNext) {
  // Through the message loop and through UpdateWindow alike.
  for (bool update : {false, true}) {
    SCOPED_TRACE(update ? "UpdateWindow" : "message loop");
    WinId f = TopLevel("F");
    // Put in place after creation; with the flag still false, the first full paint just passes
    // through to LoggingProc.
    SetWindowProc(f, InvalidatingProc);
    ShowWindow(f, kShowNormal);
    h.Pump();
    g_log.lines.clear();
    Rect first{10, 20, 30, 40};
    InvalidateRect(f, &first, false);
    g_invalidateWhilePainting = true;
    // The pump follows in both rounds, so the second area may be painted by either; the log must
    // hold both paints once, in this order.
    if (update) UpdateWindow(f);
    h.Pump();
    EXPECT_EQ(g_log.lines, (std::vector<std::string>{"paint first", "paint F 200,100,220,130"}));
    // The window goes away so that the next round, with a window of the same title, logs only its
    // own lines.
    DestroyWindow(f);
  }
  // A procedure that never begins painting is not sent the same paint again.
  WinId f = TopLevel("G");
  // Without BeginPaint the area is never marked as painted. Were the paint sent again for it, the
  // loop would never run dry; two pumps must give a single line.
  SetWindowProc(f, [](WinId w, std::uint32_t id, MsgParam wp, MsgParam lp) -> MsgParam {
    if (id == kMsgPaint) {
      g_log.add("ignored");
      return 0;
    }
    return DefaultProc(w, id, wp, lp);
  });
  ShowWindow(f, kShowNormal);
  g_log.lines.clear();
  h.Pump();
  h.Pump();
  EXPECT_EQ(g_log.lines, (std::vector<std::string>{"ignored"}));
}

// Showing a top-level window activates it. The old one is told with caption 0 and loses the focus,
// the new one is told with caption 1.
TEST_F(CoreTest, ActivationMovesCaptionStateAndFocus) {
  WinId a = TopLevel("A"), b = TopLevel("B", 200, 200);
  ShowWindow(a, kShowNormal);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), a);
  g_log.lines.clear();
  ShowWindow(b, kShowNormal);
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(GetFocus(), b);
  EXPECT_TRUE(Logged("caption A 0"));
  EXPECT_TRUE(Logged("caption B 1"));
  EXPECT_TRUE(Logged("killfocus A"));
  EXPECT_TRUE(IsCaptionActive(b));
  EXPECT_FALSE(IsCaptionActive(a));
  // Destroying the active window activates another one.
  DestroyWindow(b);
  // A is the window left over, so it takes the activation back.
  EXPECT_EQ(GetActiveWindow(), a);
}

// A window that a frame owns (a modeless dialog beside it) stays above the
// frame when the frame comes to the top, and a click on it still reaches it.
TEST_F(CoreTest, OwnedWindowsStayAboveTheirOwnerWhenItIsActivated) {
  WinId frame = TopLevel("Frame", 0, 0, 600, 400);
  CreateInfo ci;
  ci.className = "Test";
  ci.title = "Owned";
  ci.style = kStyleOverlapped;
  ci.owner = frame;
  // Lies wholly over the frame, so a click on it would hit the frame if the frame were raised
  // above it. Other starts at x 700, clear of both.
  ci.x = 50; ci.y = 50; ci.width = 200; ci.height = 150;
  WinId owned = CreateWindowFrom(ci);
  WinId other = TopLevel("Other", 700, 0, 200, 200);
  ShowWindow(frame, kShowNormal);
  ShowWindow(owned, kShowNormal);
  ShowWindow(other, kShowNormal);
  // Activating the frame raises it above Other and takes the owned window along: from the top, the
  // order is Owned, Frame, Other.
  SetActiveWindow(frame);
  EXPECT_EQ(GetWindowAbove(frame), owned);
  EXPECT_EQ(GetWindowAbove(owned), kNoWindow);
  EXPECT_EQ(GetWindowBelow(frame), other);
  g_log.lines.clear();
  // The click activates the owned window itself and not its owner.
  h.ClickClient(owned, {5, 6});
  h.Pump();
  EXPECT_TRUE(Logged("down Owned 5,6"));
  EXPECT_EQ(GetActiveWindow(), owned);
}

// One click has two targets: activation goes to the top-level window B, while the button message
// goes to its child C, in C's own client coordinates.
TEST_F(CoreTest, ClickActivatesTopLevelAndHitsTheDeepestChild) {
  WinId a = TopLevel("A", 0, 0, 500, 400);
  WinId b = TopLevel("B", 600, 0, 500, 400);
  WinId c = Child(b, "C", 10, 10, 200, 100);
  ShowWindow(c, kShowShow);
  ShowWindow(a, kShowNormal);
  ShowWindow(b, kShowNormal);
  SetActiveWindow(a);
  g_log.lines.clear();
  h.ClickClient(c, {5, 6});
  h.Pump();
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_TRUE(Logged("down C 5,6"));
}

TEST_F(CoreTest, DisabledWindowsGetNoMouseInputButKeepTheirState) {
  WinId a = TopLevel("A", 0, 0, 500, 400);
  ShowWindow(a, kShowNormal);
  EnableWindow(a, false);
  EXPECT_FALSE(IsEnabled(a));
  h.ClickClient(a, {20, 20});
  h.Pump();
  // The click is dropped and not kept for later; after enabling, a new click is needed to get the
  // line.
  EXPECT_FALSE(Logged("down A 20,20"));
  EnableWindow(a, true);
  h.ClickClient(a, {20, 20});
  h.Pump();
  EXPECT_TRUE(Logged("down A 20,20"));
}

TEST_F(CoreTest, CaptureSendsMouseToTheCapturingWindowInItsCoordinates) {
  WinId f = TopLevel("F", 0, 0, 800, 600);
  WinId a = Child(f, "A", 0, 0, 200, 150);
  WinId b = Child(f, "B", 300, 0, 200, 150);
  ShowWindow(f, kShowNormal);
  ShowWindow(a, kShowShow);
  ShowWindow(b, kShowShow);
  SetCapture(a);
  g_log.lines.clear();
  // The point lies over B, but A holds the capture. Both children have the same frame and B starts
  // 300 further right, so 10,10 in B is 310,10 in A, outside A's own area.
  Point pb = ClientToScreen(b, {10, 10});
  h.Click(pb);
  h.Pump();
  Point ca = ScreenToClient(a, pb);
  EXPECT_TRUE(Logged("down A " + std::to_string(ca.x) + "," + std::to_string(ca.y)));
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), kNoWindow);
}

TEST_F(CoreTest, KeysGoToTheFocusWindowAndTranslateAddsCharacters) {
  WinId f = TopLevel("F");
  WinId a = Child(f, "A", 0, 0);
  ShowWindow(f, kShowNormal);
  ShowWindow(a, kShowShow);
  SetFocus(a);
  h.Pump();
  g_log.lines.clear();
  h.Type("x");
  h.Key(kVkF4, kModCtrl);
  h.Pump();
  // 88 is the key code of 'X' and 120 the character 'x', added by the translation. F4 is 115 and
  // adds no character.
  EXPECT_EQ(g_log.lines, (std::vector<std::string>{"key A 88", "char A 120", "key A 115"}));
}

// The key is queued while F has the focus, so a peek for A finds nothing. Once A has the focus the
// same key is found for A: the receiver is settled when the message is taken out, not when the key
// is pressed.
TEST_F(CoreTest, FilteredPeekTakesOnlyThatWindowsKeysAndLeavesTheRest) {
  WinId f = TopLevel("F");
  WinId a = Child(f, "A", 0, 0);
  ShowWindow(f, kShowNormal);
  ShowWindow(a, kShowShow);
  SetFocus(f);
  h.Key('Q');
  Message m;
  EXPECT_FALSE(PeekMessage(&m, a, kMsgKeyDown, kMsgKeyDown, true));
  SetFocus(a);
  ASSERT_TRUE(PeekMessage(&m, a, kMsgKeyDown, kMsgKeyDown, true));
  EXPECT_EQ(m.wp, 'Q');
  // The peek before this one removed the key-down, and the filter leaves the key-up alone.
  EXPECT_FALSE(PeekMessage(&m, a, kMsgKeyDown, kMsgKeyDown, true));
  EXPECT_TRUE(HasQueuedInput());  // the key-up is still there
}

TEST_F(CoreTest, PropertiesAreNamedAndRemovable) {
  WinId f = TopLevel("F");
  int x = 0, y = 0;
  EXPECT_TRUE(SetProperty(f, "USER_DATA", &x));
  SetProperty(f, "OTHER", &y);
  EXPECT_EQ(GetProperty(f, "USER_DATA"), &x);
  // Removing hands back the stored pointer, so a caller can release what it points to; the other
  // name is not affected.
  EXPECT_EQ(RemoveProperty(f, "USER_DATA"), &x);
  EXPECT_EQ(GetProperty(f, "USER_DATA"), nullptr);
  EXPECT_EQ(GetProperty(f, "OTHER"), &y);
}

// Quit was asked for first but is delivered last: 1 for the user message, then 0 with the exit
// code 3 in wp.
TEST_F(CoreTest, QuitEndsNextMessageAfterPostedMessages) {
  WinId f = TopLevel("F");
  PostQuitMessage(3);
  PostMessage(f, kMsgUser);
  Message m;
  EXPECT_EQ(NextMessage(&m), 1);
  EXPECT_EQ(m.id, kMsgUser);
  EXPECT_EQ(NextMessage(&m), 0);
  EXPECT_EQ(m.wp, 3);
  // With nothing left and no script, waiting reports that no input will come.
  EXPECT_EQ(NextMessage(&m), -1);
}

// TrackPopupMenu does not return until the menu closes, so the checks run as scripted steps from
// within its own loop. Each step runs when that loop waits for input, by which time pending areas
// must have been painted.
TEST_F(CoreTest, WindowsKeepPaintingWhileAPopupMenuIsOpen) {
  WinId f = TopLevel("F");
  ShowWindow(f, kShowNormal);
  h.Pump();
  MenuHandle menu = CreateMenu();
  AppendMenuItem(menu, 0, 1, "&One");
  AppendMenuItem(menu, 0, 2, "&Two");
  // An area left unpainted when the menu opens, and one invalidated while
  // it is open, are both painted before the menu closes.
  Rect before{10, 20, 30, 40};
  InvalidateRect(f, &before, false);
  g_log.lines.clear();
  h.Then([&] {
    EXPECT_NE(GetOpenPopupWindow(), kNoWindow);
    EXPECT_TRUE(Logged("paint F 10,20,30,40"));
    Rect during{50, 60, 70, 80};
    InvalidateRect(f, &during, false);
  });
  h.Then([&] {
    EXPECT_NE(GetOpenPopupWindow(), kNoWindow);
    EXPECT_TRUE(Logged("paint F 50,60,70,80"));
    // Closes the menu; without it TrackPopupMenu would have no input left to end it.
    h.Key(kVkEscape);
  });
  // The window spans x from 100 to 700, so a menu at 720 opens beside it and does not cover the
  // areas being painted.
  TrackPopupMenu(menu, f, {720, 120}, false);
  EXPECT_EQ(GetOpenPopupWindow(), kNoWindow);
  // Steps that had not run would leave their expectations unchecked, so none may be pending.
  EXPECT_EQ(h.PendingSteps(), 0u);
  DestroyMenu(menu);
}

// The steps run one at a time, in order: the message posted by the first is dispatched before the
// loop waits again and the second posts the quit. So r ends at 0, not -1.
TEST_F(CoreTest, ScriptedStepsRunWhenTheLoopWaits) {
  WinId f = TopLevel("F");
  h.Then([&] { PostMessage(f, kMsgUser); });
  h.Then([] { PostQuitMessage(0); });
  Message m;
  int users = 0, r;
  while ((r = NextMessage(&m)) > 0) {
    if (m.id == kMsgUser) users++;
    DispatchMessage(m);
  }
  EXPECT_EQ(r, 0);
  EXPECT_EQ(users, 1);
}

}  // namespace
