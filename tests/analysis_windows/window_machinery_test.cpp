// The machinery every analysis window kind shares: placement by cascade
// and by the remembered rectangle, one window per kind, the menu bar that
// follows the active window, closing by the user and by program, and the
// window memory message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis_commands/menu_commands.h"
#include "analysis_windows/window_kinds.h"
#include "platform/sys/sys.h"
#include "platform/windraw/windraw.h"
#include "tests/analysis/test_support.h"

namespace {

class WindowMachineryTest : public WindowedDocumentTest {
 protected:
  void SetUp() override {
    WindowedDocumentTest::SetUp();
    InstallDocumentMenuBar(frame);
  }
  void TearDown() override {
    CloseAllAnalysisWindows(document);
    WindowedDocumentTest::TearDown();
  }
  WindowRecord* Open(WindowKind kind) {
    OpenAnalysisWindow(frame, kind);
    h.Pump();
    return *WindowKindRow(kind).fields(document).window;
  }
  WindowRect& Saved(WindowKind kind) { return *WindowKindRow(kind).fields(document).savedRect; }
  std::vector<std::string> BarTitles() {
    std::vector<std::string> titles;
    for (const auto& e : h.MenuStates(frame->hwnd))
      if (e.path.find(" > ") == std::string::npos) titles.push_back(e.path);
    return titles;
  }
  std::size_t ChildCount() { return plat::GetChildren(frame->hwnd).size(); }
  WindowRect ClientOfFrame() {
    WindowRect client;
    GetClientBounds(frame, &client);
    return client;
  }
};

TEST_F(WindowMachineryTest, NewWindowsCascadeToTheFramesRightEdgeAndOneStepAboveItsBottom) {
  const int step = document->cascadeStep;
  EXPECT_EQ(step, GetMinimumWindowHeight());
  const WindowRect client = ClientOfFrame();
  WindowRecord* events = Open(WindowKind::Events);
  ASSERT_NE(events, nullptr);
  const WindowRect first{step, step, client.right, client.bottom - step};
  EXPECT_EQ(Saved(WindowKind::Events), first);
  EXPECT_EQ(plat::GetWindowRect(events->hwnd), first);
  EXPECT_EQ(plat::GetWindowText(events->hwnd), "Events");

  WindowRecord* selection = Open(WindowKind::Selection);
  const WindowRect second{2 * step, 2 * step, client.right, client.bottom - step};
  EXPECT_EQ(plat::GetWindowRect(selection->hwnd), second);
  EXPECT_EQ(document->cascadeOffset, 3 * step);

  // Opening an open kind brings it to the front; nothing new is made.
  EXPECT_EQ(Open(WindowKind::Events), events);
  EXPECT_EQ(ChildCount(), 2u);
  EXPECT_EQ(GetTopChildRecord(frame), events);
}

TEST_F(WindowMachineryTest, OnlyANormalWindowsMovesAreRemembered) {
  WindowRecord* events = Open(WindowKind::Events);
  const WindowRect cascaded = Saved(WindowKind::Events);
  ShowWindowMaximised(events);
  h.Pump();
  EXPECT_EQ(document->eventsWindow.placement, WindowSizeMaximised);
  MoveWindowTo(events, 50, 60);
  EXPECT_EQ(Saved(WindowKind::Events), cascaded);
  ShowWindowNormal(events);
  MoveWindowTo(events, 30, 40);
  EXPECT_EQ(document->eventsWindow.placement, WindowSizeNormal);
  const WindowRect moved{30, 40, 30 + cascaded.right - cascaded.left, 40 + cascaded.bottom - cascaded.top};
  EXPECT_EQ(Saved(WindowKind::Events), moved);

  // Closed and opened again, it comes back where it was left; the cascade
  // does not move on for it.
  const int offset = document->cascadeOffset;
  h.ClickCloseBox(events->hwnd);
  h.Pump();
  EXPECT_EQ(document->eventsWindow.window, nullptr);
  events = Open(WindowKind::Events);
  EXPECT_EQ(plat::GetWindowRect(events->hwnd), moved);
  EXPECT_EQ(document->cascadeOffset, offset);
}

// Asking for a minimised window (its View item) brings it back at its
// normal size and to the front as the active window, not only its caption.
TEST_F(WindowMachineryTest, OpeningAMinimisedWindowRestoresIt) {
  WindowRecord* events = Open(WindowKind::Events);
  const WindowRect cascaded = Saved(WindowKind::Events);
  WindowRecord* selection = Open(WindowKind::Selection);
  h.ClickPart(events->hwnd, plat::NcPart::MinBox);
  h.Pump();
  ASSERT_EQ(plat::GetShowState(events->hwnd), plat::kStateMinimized);
  EXPECT_EQ(Open(WindowKind::Events), events);
  EXPECT_EQ(plat::GetShowState(events->hwnd), plat::kStateNormal);
  EXPECT_EQ(plat::GetWindowRect(events->hwnd), cascaded);
  EXPECT_EQ(document->eventsWindow.placement, WindowSizeNormal);
  EXPECT_EQ(GetTopChildRecord(frame), events);
  EXPECT_EQ(plat::GetFocus(), events->hwnd);
  EXPECT_TRUE(plat::IsCaptionActive(events->hwnd));
  EXPECT_FALSE(plat::IsCaptionActive(selection->hwnd));
  EXPECT_EQ(BarTitles(), (std::vector<std::string>{"File", "View", "Events", "Help"}));
}

TEST_F(WindowMachineryTest, TheBarFollowsTheActiveWindowAndComesBackBareAfterTheLast) {
  const std::vector<std::string> bare = {"File", "View", "Help"};
  WindowRecord* events = Open(WindowKind::Events);
  EXPECT_EQ(BarTitles(), (std::vector<std::string>{"File", "View", "Events", "Help"}));
  WindowRecord* selection = Open(WindowKind::Selection);
  EXPECT_EQ(BarTitles(), (std::vector<std::string>{"File", "View", "Selection", "Help"}));
  // Clicking a window activates it and its bar follows.
  h.ClickPart(events->hwnd, plat::NcPart::Caption);
  h.Pump();
  EXPECT_EQ(BarTitles(), (std::vector<std::string>{"File", "View", "Events", "Help"}));
  // Closing one while another is open leaves the other's bar.
  h.Key(plat::kVkF4, plat::kModCtrl);
  h.Pump();
  EXPECT_EQ(document->eventsWindow.window, nullptr);
  EXPECT_EQ(BarTitles(), (std::vector<std::string>{"File", "View", "Selection", "Help"}));
  h.ClickCloseBox(selection->hwnd);
  h.Pump();
  EXPECT_EQ(BarTitles(), bare);
  EXPECT_EQ(ChildCount(), 0u);
}

// A Fit Parameters window is the fit mode of its histogram: it shows its
// histogram's menu, counts for no open window, and goes with the histogram.
TEST_F(WindowMachineryTest, AFitParametersWindowGoesWithItsHistogramOrAlone) {
  Open(WindowKind::SweepHistogram);
  Open(WindowKind::SweepFitParameters);
  EXPECT_EQ(BarTitles(), (std::vector<std::string>{"File", "View", "Sweep Histogram", "Help"}));
  EXPECT_FALSE(h.FindMenuEntry(h.MenuStates(frame->hwnd), "Sweep Histogram > Automatic Fit")->greyed);
  DestroyAnalysisWindow(WindowKind::SweepHistogram, document->sweepHistogramWindow.window);
  EXPECT_EQ(document->sweepHistogramWindow.fitWindow, nullptr);
  EXPECT_EQ(ChildCount(), 0u);

  // Opened alone (as Ctrl+K does with the histogram closed), File > New's
  // closing of every window still takes it.
  Open(WindowKind::SelectionFitParameters);
  Open(WindowKind::Model);
  ASSERT_EQ(ChildCount(), 2u);
  CloseAllAnalysisWindows(document);
  EXPECT_EQ(ChildCount(), 0u);
  for (int k = 0; k < kWindowKindCount; ++k)
    EXPECT_EQ(*WindowKindRow(static_cast<WindowKind>(k)).fields(document).window, nullptr) << k;
}

TEST_F(WindowMachineryTest, EverySlotOfAKindsTableHoldsAHandler) {
  for (WindowKind kind : {WindowKind::Model, WindowKind::Events, WindowKind::SweepFitParameters}) {
    WindowRecord* window = Open(kind);
    ASSERT_NE(window, nullptr);
    const auto* slots = reinterpret_cast<void (* const*)()>(window->typeTable);
    for (int i = 0; i < 25; ++i) EXPECT_NE(slots[i], nullptr) << "slot " << i;
    EXPECT_EQ(window->typeTable->OnKeyDown(window, 'A'), 0);
  }
}

TEST_F(WindowMachineryTest, NoMemoryForTheSlotTableShowsTheMessageAndOpensNothing) {
  plat::ArmAllocationFailure(1);
  OpenAnalysisWindow(frame, WindowKind::Model);
  plat::ArmAllocationFailure(0);
  h.Pump();
  EXPECT_EQ(document->modelWindow.window, nullptr);
  EXPECT_EQ(ChildCount(), 0u);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find("Insufficient memory for the window/dialog."), std::string::npos);
}

// Every allocation that opening a window makes (its slot table, its record,
// the backing image of its client area, the frame composed anew), failed in
// turn: without the first three the window stays closed with the window
// memory message; without the last it opens and the next presentation
// shows it. Either way the program goes on, and the next open works.
TEST_F(WindowMachineryTest, NoMemoryAnywhereInOpeningLeavesTheWindowClosedWithTheMessageOrShownLater) {
  // The windows get backing images, as in the program.
  const plat::DrawingHooks drawing = plat::GetDrawingHooks();
  plat::InstallWindowDrawing();
  int closed = 0;
  for (long n = 1;; ++n) {
    SCOPED_TRACE(n);
    messages.Clear();
    const long before = plat::AllocationCount();
    plat::ArmAllocationFailure(n);
    OpenAnalysisWindow(frame, WindowKind::Model);
    const bool failed = plat::AllocationCount() - before >= n;
    plat::ArmAllocationFailure(0);
    h.Pump();
    WindowRecord* window = document->modelWindow.window;
    if (window == nullptr) {
      ASSERT_TRUE(failed);
      EXPECT_EQ(ChildCount(), 0u);
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_NE(messages.shown[0].text.find("Insufficient memory for the window/dialog."), std::string::npos);
      ++closed;
      continue;
    }
    EXPECT_TRUE(messages.shown.empty());
    const plat::Image* image = plat::GetBackingImage(window->hwnd);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, plat::GetClientRect(window->hwnd).width());
    DestroyAnalysisWindow(WindowKind::Model, window);
    if (!failed) break;
  }
  plat::SetDrawingHooks(drawing);
  EXPECT_GE(closed, 3) << "the slot table, the record and the backing image";
}

TEST_F(WindowMachineryTest, RedrawsAreMadeOnlyForMarkedWindows) {
  WindowRecord* events = Open(WindowKind::Events);
  h.Pump();
  EXPECT_TRUE(plat::GetUpdateRect(events->hwnd).empty());
  RedrawPendingWindows(document);
  EXPECT_TRUE(plat::GetUpdateRect(events->hwnd).empty());
  document->eventsWindow.redrawPending = 1;
  document->modelWindow.redrawPending = 1;  // closed: only the mark goes
  RedrawPendingWindows(document);
  WindowRect client;
  GetClientBounds(events, &client);
  EXPECT_EQ(plat::GetUpdateRect(events->hwnd), client);
  EXPECT_EQ(document->eventsWindow.redrawPending, 0);
  EXPECT_EQ(document->modelWindow.redrawPending, 0);
}

}  // namespace
