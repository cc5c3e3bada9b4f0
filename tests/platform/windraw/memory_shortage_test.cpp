// What the window system does when a menu or a window's new size cannot
// have the memory for its images: nothing half made is shown, the frame is
// told once, and the memory reserve is let go for the message and taken back
// when the program waits again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/menu.h"
#include "platform/sys/sys.h"
#include "platform/testing/harness.h"
#include "platform/windraw/windraw.h"

namespace {

using namespace plat;

// The shortage reports each frame was told, by kind.
std::vector<ShortageKind> gTold;

MsgParam FrameProc(WinId win, std::uint32_t id, MsgParam wp, MsgParam lp) {
  if (id == kMsgMemoryShortage) gTold.push_back(static_cast<ShortageKind>(wp));
  return DefaultProc(win, id, wp, lp);
}

class MemoryShortage : public ::testing::Test {
 protected:
  void SetUp() override {
    gTold.clear();
    InstallWindowDrawing();
    WindowClass cls;
    cls.name = "Told";
    cls.proc = FrameProc;
    RegisterWindowClass(cls);
    frame = TopLevel(kNoWindow, 100, 100, 500, 400);
    MenuHandle bar = CreateMenu();
    MenuHandle file = CreateMenu();
    AppendMenuItem(file, 0, 101, "&Open");
    AppendMenuItem(file, 0, 102, "&Close");
    AppendMenuItem(bar, kMenuPopup, 0, "&File", file);
    SetWindowMenu(frame, bar);
    ShowWindow(frame, kShowNormal);
    menu = CreateMenu();
    AppendMenuItem(menu, 0, 201, "&One");
    h.Pump();
    ASSERT_TRUE(TakeMemoryReserve());
  }
  void TearDown() override {
    ArmAllocationFailure(0);
    DestroyMenu(menu);
  }
  WinId TopLevel(WinId owner, int x, int y, int w, int hgt) {
    CreateInfo ci;
    ci.className = "Told";
    ci.title = "Frame";
    ci.style = kStyleOverlapped;
    ci.owner = owner;
    ci.x = x;
    ci.y = y;
    ci.width = w;
    ci.height = hgt;
    return CreateWindowFrom(ci);
  }
  // Alt+F with the n-th allocation failing: whether the File menu was seen
  // open (a scripted step looks while the menu waits for input).
  bool OpenFileMenu(long n) {
    bool open = false;
    h.Then([&] {
      open = GetOpenPopupWindow() != kNoWindow;
      h.Key(kVkEscape);
      h.Key(kVkEscape);
    });
    ArmAllocationFailure(n);
    h.Key('F', kModAlt);
    PumpMessages();
    ArmAllocationFailure(0);
    h.Pump();
    return open;
  }
  // The top-level windows that are menus.
  static int OpenMenuWindows() {
    int n = 0;
    for (WinId w : GetChildren(kNoWindow)) n += GetSurfaceKind(w) == SurfaceKind::PopupMenu;
    return n;
  }

  plat::testing::Harness h;
  WinId frame = kNoWindow;
  MenuHandle menu = nullptr;
};

// Whichever of its allocations fails, the File menu either opens or stays
// shut with the frame told once, its title no longer highlighted and no
// menu window left behind.
TEST_F(MemoryShortage, AMenuEitherOpensOrStaysShutWithTheFrameToldOnce) {
  long n = 1;
  for (; n < 32; ++n) {
    gTold.clear();
    const bool open = OpenFileMenu(n);
    EXPECT_EQ(OpenMenuWindows(), 0) << n;
    EXPECT_EQ(GetMenuBarSelection(frame), -1) << n;
    if (open) break;
    EXPECT_EQ(gTold, std::vector<ShortageKind>{ShortageKind::Menu}) << n;
  }
  EXPECT_TRUE(gTold.empty()) << "a menu that opened is no shortage";
  EXPECT_GT(n, 1) << "opening a menu asks for memory";
  EXPECT_LT(n, 32);
}

// A menu of a window that the frame owns (a dialog's) is told to the frame,
// and so is the system menu of the frame itself.
TEST_F(MemoryShortage, AMenuOfAnOwnedWindowIsToldToTheFrame) {
  const WinId owned = TopLevel(frame, 150, 150, 200, 100);
  ASSERT_NE(owned, kNoWindow);
  ShowWindow(owned, kShowNormal);
  ArmAllocationFailure(1);
  TrackPopupMenu(menu, owned, {200, 200}, false);
  EXPECT_EQ(OpenMenuWindows(), 0);
  h.Pump();
  EXPECT_EQ(gTold, std::vector<ShortageKind>{ShortageKind::Menu});
}

// Two shortages before the frame heard of the first are one message; the
// next one after it is a message of its own.
TEST_F(MemoryShortage, ShortagesBeforeTheFrameIsToldAreOneMessage) {
  for (int i = 0; i < 2; ++i) {
    ArmAllocationFailure(1);
    TrackPopupMenu(menu, frame, {200, 200}, false);
  }
  h.Pump();
  EXPECT_EQ(gTold.size(), 1u);
  ArmAllocationFailure(1);
  TrackPopupMenu(menu, frame, {200, 200}, false);
  h.Pump();
  EXPECT_EQ(gTold.size(), 2u);
}

// The reserve is let go the moment the shortage is reported, so that the
// message can be drawn, and taken back when the program next waits for input.
TEST_F(MemoryShortage, TheReserveIsLetGoForTheMessageAndTakenBackWhenTheLoopWaits) {
  EXPECT_TRUE(HoldsMemoryReserve());
  ArmAllocationFailure(1);
  TrackPopupMenu(menu, frame, {200, 200}, false);
  EXPECT_FALSE(HoldsMemoryReserve());
  bool heldWhileWaiting = false;
  h.Then([&] {
    heldWhileWaiting = HoldsMemoryReserve();
    PostQuitMessage(0);
  });
  Message m;
  while (NextMessage(&m) > 0) DispatchMessage(m);
  EXPECT_TRUE(heldWhileWaiting);
  EXPECT_EQ(gTold, std::vector<ShortageKind>{ShortageKind::Menu});
}

// A window that cannot be made is reported by whoever asked for it (the
// programs name the window): the window system tells the frame nothing,
// and lets go of the reserve for the creator's message.
TEST_F(MemoryShortage, AWindowThatCannotBeMadeIsLeftToItsCreatorToReport) {
  ArmAllocationFailure(1);
  EXPECT_EQ(TopLevel(frame, 150, 150, 200, 100), kNoWindow);
  EXPECT_FALSE(HoldsMemoryReserve());
  h.Pump();
  EXPECT_TRUE(gTold.empty());
}

// A window whose images cannot follow a new size is told to the frame as a
// window shortage and counts as undrawable until a size it can have.
TEST_F(MemoryShortage, ANewSizeWithoutItsImagesIsToldAndLeavesTheWindowUndrawable) {
  const WinId owned = TopLevel(frame, 150, 150, 200, 100);
  ASSERT_NE(owned, kNoWindow);
  ArmAllocationFailure(1);
  SetWindowPos(owned, 0, 0, 400, 300, kPosNoMove | kPosNoZOrder);
  EXPECT_FALSE(IsDrawable(owned));
  h.Pump();
  EXPECT_EQ(gTold, std::vector<ShortageKind>{ShortageKind::Window});
  SetWindowPos(owned, 0, 0, 420, 320, kPosNoMove | kPosNoZOrder);
  EXPECT_TRUE(IsDrawable(owned));
}

// A shortage near no window (a dialog asked for while none of the program
// is active) is told to the program's frame; only with no frame to tell,
// the program's name and what could not be shown go to standard error.
TEST_F(MemoryShortage, ANearNoWindowIsToldToTheFrameOrWithoutOneToStandardError) {
  SetProgramName("Probe");
  ::testing::internal::CaptureStderr();
  ReportMemoryShortage(kNoWindow, ShortageKind::Dialog);
  h.Pump();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(gTold, std::vector<ShortageKind>{ShortageKind::Dialog});
  DestroyWindow(frame);
  ::testing::internal::CaptureStderr();
  ReportMemoryShortage(kNoWindow, ShortageKind::Dialog);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Probe: not enough memory to show a dialog.\n");
  SetProgramName("");
  EXPECT_EQ(gTold.size(), 1u);
}

}  // namespace
