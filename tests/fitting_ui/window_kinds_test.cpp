// The window kinds: cascaded placement, one window per kind, the remembered
// rectangle, the menu bar that follows the windows, the memory message, the
// redraw marks and the plot rectangle; the screen back-end's own entries.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/messages/message_presenter.h"
#include "fitting/view_hooks.h"
#include "fitting_ui/menus.h"
#include "fitting_ui/output_backend.h"
#include "fitting_ui/table_windows.h"
#include "fitting_ui/window_kinds.h"
#include "platform/dialogs/dialogs.h"
#include "platform/gfx/gfx.h"
#include "platform/sys/sys.h"
#include "platform/windraw/windraw.h"
#include "tests/fitting_ui/fit_windows_fixture.h"

namespace {

// Works on a frame with a loaded table. The helpers reach a window's state through
// FitWindowFieldsOf, whose pointers lead into the document, so one piece of code serves all kinds.
class WindowKindsTest : public FitWindowsTest {
 protected:
  void SetUp() override {
    FitWindowsTest::SetUp();
    // A failed ASSERT in SetUp keeps the test body from running, so the tests can rely on a loaded
    // table.
    ASSERT_TRUE(Load(SeededTableText(SeededTable{})));
  }
  // Pumps the messages before it reads the window field, so the caller sees the window after its
  // pending messages are handled. For a kind that is already open this is the existing window;
  // after a failed opening it is null.
  WindowRecord* Open(FitWindowKind kind) {
    OpenFitWindow(frame, kind);
    h.Pump();
    return *FitWindowFieldsOf(document, kind).window;
  }
  // A reference to the live rectangle in the document: a test that wants to compare with an
  // earlier state must copy it first.
  WindowRect& Saved(FitWindowKind kind) { return *FitWindowFieldsOf(document, kind).savedRect; }
  // Menu paths join their levels with " > ", so a path without it is a title on the bar, such as
  // "File", and "File > Print..." is left out.
  std::vector<std::string> BarTitles() {
    std::vector<std::string> titles;
    for (const auto& e : h.MenuStates(frame->hwnd))
      if (e.path.find(" > ") == std::string::npos) titles.push_back(e.path);
    return titles;
  }
  WindowRect Client() {
    WindowRect client;
    GetClientBounds(frame, &client);
    return client;
  }
};

// The bar with no window menu. A window's own menu goes in as the fourth title, between View and
// Help.
const std::vector<std::string> kPlainBar = {"File", "Settings", "View", "Help"};

TEST_F(WindowKindsTest, NewWindowsCascadeAndAnOpenKindIsOnlyBroughtToTheFront) {
  const int step = document->cascadeStep;
  EXPECT_EQ(step, GetMinimumWindowHeight());
  const WindowRect client = Client();
  WindowRecord* event = Open(FitWindowKind::Event);
  ASSERT_NE(event, nullptr);
  // The cascade moves the left and top edges by one step per new window, while the right edge
  // stays at the client's and the bottom one step above it. Later windows are therefore smaller,
  // not shifted whole.
  const WindowRect first{step, step, client.right, client.bottom - step};
  EXPECT_EQ(Saved(FitWindowKind::Event), first);
  EXPECT_EQ(plat::GetWindowRect(event->hwnd), first);
  EXPECT_EQ(plat::GetWindowText(event->hwnd), "Event");

  WindowRecord* sweep = Open(FitWindowKind::Sweep);
  EXPECT_EQ(plat::GetWindowRect(sweep->hwnd), (WindowRect{2 * step, 2 * step, client.right, client.bottom - step}));
  // The offset already holds the place of the next window: two windows took 1 and 2 steps, so 3 is
  // due.
  EXPECT_EQ(document->cascadeOffset, 3 * step);
  EXPECT_EQ(GetTopChildRecord(frame), sweep);

  // The open kind comes to the front as it is: no second window, no repaint.
  OpenFitWindow(frame, FitWindowKind::Event);
  // Looked at before the pump, which would paint the window and empty its update rectangle, hiding
  // an unwanted repaint.
  EXPECT_TRUE(RectIsEmpty(plat::GetUpdateRect(event->hwnd)));
  h.Pump();
  EXPECT_EQ(GetTopChildRecord(frame), event);
  EXPECT_EQ(plat::GetChildren(frame->hwnd).size(), 2u);
  // Bringing a window to the front uses up no place in the cascade.
  EXPECT_EQ(document->cascadeOffset, 3 * step);
}

TEST_F(WindowKindsTest, OnlyTheNormalStateRemembersTheRectangle) {
  WindowRecord* level = Open(FitWindowKind::Level);
  // Copied, since Saved refers to the document's rectangle and the checks below would otherwise
  // compare it with itself.
  const WindowRect cascaded = Saved(FitWindowKind::Level);
  ShowWindowMaximised(level);
  h.Pump();
  EXPECT_EQ(document->levelWindow.showState, WindowSizeMaximised);
  EXPECT_EQ(Saved(FitWindowKind::Level), cascaded);
  h.ClickPart(level->hwnd, plat::NcPart::MinBox);
  h.Pump();
  EXPECT_EQ(document->levelWindow.showState, WindowSizeMinimised);
  EXPECT_EQ(Saved(FitWindowKind::Level), cascaded);
  ShowWindowNormal(level);
  // The move comes after the return to normal size, so it is the first change of place that may be
  // remembered.
  MoveWindowTo(level, 30, 40);
  h.Pump();
  EXPECT_EQ(document->levelWindow.showState, WindowSizeNormal);
  // A move keeps the size: the new corner plus the width and height of the cascaded rectangle.
  const WindowRect moved{30, 40, 30 + cascaded.right - cascaded.left, 40 + cascaded.bottom - cascaded.top};
  EXPECT_EQ(Saved(FitWindowKind::Level), moved);
  // Closed and opened again it comes back where it was left.
  h.ClickCloseBox(level->hwnd);
  h.Pump();
  EXPECT_EQ(document->levelWindow.window, nullptr);
  // The old record is gone after the close, so the pointer has to be taken anew. The new window
  // takes the remembered rectangle and not the next cascade place.
  level = Open(FitWindowKind::Level);
  EXPECT_EQ(plat::GetWindowRect(level->hwnd), moved);
}

// Asking for a minimised window (its View item) brings it back at its
// normal size and to the front as the active window, not only its caption.
TEST_F(WindowKindsTest, OpeningAMinimisedWindowRestoresIt) {
  WindowRecord* histogram = Open(FitWindowKind::DurationHistogram);
  const WindowRect cascaded = Saved(FitWindowKind::DurationHistogram);
  // Opened second so that it is the active window; the histogram must then take both the front and
  // the activation from it when it is restored.
  WindowRecord* level = Open(FitWindowKind::Level);
  h.ClickPart(histogram->hwnd, plat::NcPart::MinBox);
  h.Pump();
  ASSERT_EQ(plat::GetShowState(histogram->hwnd), plat::kStateMinimized);
  // The same record comes back, so the minimised window is reused and no second one is made.
  EXPECT_EQ(Open(FitWindowKind::DurationHistogram), histogram);
  EXPECT_EQ(plat::GetShowState(histogram->hwnd), plat::kStateNormal);
  EXPECT_EQ(plat::GetWindowRect(histogram->hwnd), cascaded);
  EXPECT_EQ(*FitWindowFieldsOf(document, FitWindowKind::DurationHistogram).showState, WindowSizeNormal);
  EXPECT_EQ(GetTopChildRecord(frame), histogram);
  EXPECT_EQ(plat::GetFocus(), histogram->hwnd);
  EXPECT_TRUE(plat::IsCaptionActive(histogram->hwnd));
  EXPECT_FALSE(plat::IsCaptionActive(level->hwnd));
}

TEST_F(WindowKindsTest, TheBarFollowsTheActiveWindowAndAFitParametersWindowLeavesItsMenu) {
  InstallFitFileMenu(frame);
  WindowRecord* event = Open(FitWindowKind::Event);
  EXPECT_EQ(BarTitles(), (std::vector<std::string>{"File", "Settings", "View", "Event", "Help"}));
  WindowRecord* level = Open(FitWindowKind::Level);
  EXPECT_EQ(BarTitles(), (std::vector<std::string>{"File", "Settings", "View", "Level", "Help"}));
  // Export Graph is available while a graph or table window is open, and greyed again below once
  // the last one has closed.
  EXPECT_FALSE(h.FindMenuEntry(h.MenuStates(frame->hwnd), "File > Export Graph..")->greyed);
  h.ClickPart(event->hwnd, plat::NcPart::Caption);
  h.Pump();
  EXPECT_EQ(BarTitles(), (std::vector<std::string>{"File", "Settings", "View", "Event", "Help"}));
  h.ClickCloseBox(event->hwnd);
  h.Pump();
  EXPECT_EQ(BarTitles(), (std::vector<std::string>{"File", "Settings", "View", "Level", "Help"}));
  h.ClickCloseBox(level->hwnd);
  h.Pump();
  EXPECT_EQ(BarTitles(), kPlainBar);
  EXPECT_TRUE(h.FindMenuEntry(h.MenuStates(frame->hwnd), "File > Export Graph..")->greyed);

  WindowRecord* fit = Open(FitWindowKind::AmplitudeFitParameters);
  EXPECT_EQ(BarTitles(), (std::vector<std::string>{"File", "Settings", "View", "Amplitude", "Help"}));
  EXPECT_FALSE(h.FindMenuEntry(h.MenuStates(frame->hwnd), "Amplitude > Automatic Fit")->greyed);
  h.ClickCloseBox(fit->hwnd);
  h.Pump();
  EXPECT_EQ(document->amplitudeHistogramWindow.fitWindow, nullptr);
  // Unlike the Event and Level windows above, closing this one does not bring back the plain bar:
  // its menu stays although its window field is already null.
  EXPECT_EQ(BarTitles(), (std::vector<std::string>{"File", "Settings", "View", "Amplitude", "Help"}));
}

// Each kind names its bar in its row; the menu code puts up the window menu
// that bar stands for, as the fourth popup.
TEST_F(WindowKindsTest, EveryKindPutsUpItsOwnWindowMenu) {
  struct Case {
    FitWindowKind kind;
    const char* menu;
  };
  // The two fit parameter kinds share the menu of their histogram, so twelve kinds give ten
  // different titles.
  const Case cases[] = {
      {FitWindowKind::Event, "Event"},
      {FitWindowKind::Level, "Level"},
      {FitWindowKind::AmplitudeHistogram, "Amplitude"},
      {FitWindowKind::DurationHistogram, "Duration"},
      {FitWindowKind::AmplitudeScatter, "AmplitudeScatter"},
      {FitWindowKind::DurationScatter, "DurationScatter"},
      {FitWindowKind::AmplitudeDuration, "Scatter"},
      {FitWindowKind::Stationarity, "Stationarity"},
      {FitWindowKind::Statistics, "Statistics"},
      {FitWindowKind::AmplitudeFitParameters, "Amplitude"},
      {FitWindowKind::DurationFitParameters, "Duration"},
      {FitWindowKind::Sweep, "Sweep"},
  };
  InstallFitFileMenu(frame);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu);
    // The windows are left open, so each new one has to replace the menu of the one before it, not
    // merely fill an empty place.
    WindowRecord* window = Open(c.kind);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(BarTitles(), (std::vector<std::string>{"File", "Settings", "View", c.menu, "Help"}));
    EXPECT_FALSE(h.FindMenuEntry(h.MenuStates(frame->hwnd), "File > Print...")->greyed);
  }
}

TEST_F(WindowKindsTest, AWindowWithoutMemoryNamesItsKindAndStaysClosed) {
  std::string text;
  // The answer is scripted before the window is opened, because the message box waits for its OK.
  h.OnMessageBox([&](plat::testing::DialogDriver& d) {
    text = d.Text(plat::kMessageBoxTextId);
    d.Click(plat::kAnswerOk);
  });
  // Makes the very next allocation fail. The call with 0 below disarms this before the pump, so
  // handling the messages can allocate again.
  plat::ArmAllocationFailure(1);
  OpenFitWindow(frame, FitWindowKind::Sweep);
  plat::ArmAllocationFailure(0);
  h.Pump();
  EXPECT_EQ(text,
            "Insufficient memory for creating <Sweep> window. You can increase the amount of memory by quiting some "
            "other programs.");
  EXPECT_EQ(document->sweepWindow.window, nullptr);
  EXPECT_TRUE(plat::GetChildren(frame->hwnd).empty());
  // No script is left over, which shows that the message box really came up and was answered.
  EXPECT_EQ(h.PendingScripts(), 0u);
}

// Every allocation that opening a window makes (its slot table, its record,
// the backing image of its client area, the frame composed anew), failed in
// turn: without the first three the window stays closed with the message
// that names it; without the last it opens and the next presentation shows
// it. Either way the program goes on, and the next open works.
std::vector<std::string> gShown;
// Stands in for the message box: it keeps the text and answers OK at once, so the many rounds
// below need no scripted clicks.
int KeepMessage(const MessageBoxRequest& request) {
  gShown.push_back(request.text);
  return MessageBoxAnswerOk;
}

TEST_F(WindowKindsTest, NoMemoryAnywhereInOpeningLeavesTheWindowClosedWithTheMessageOrShownLater) {
  // The windows get backing images, as in the program.
  const plat::DrawingHooks drawing = plat::GetDrawingHooks();
  // The previous hooks and presenter are kept, because both hold for the whole program and must be
  // put back for the tests that follow.
  plat::InstallWindowDrawing();
  const MessageBoxPresenter previous = SetMessageBoxPresenter(KeepMessage);
  int closed = 0;
  // Round n lets the n-th allocation fail. The number of allocations is not written down here; the
  // loop ends with the first round in which opening makes fewer than n.
  for (long n = 1;; ++n) {
    SCOPED_TRACE(n);
    gShown.clear();
    const long before = plat::AllocationCount();
    plat::ArmAllocationFailure(n);
    OpenFitWindow(frame, FitWindowKind::Sweep);
    // True if opening got as far as the n-th allocation. With four allocations in all, round 4
    // gives 4 >= 4 and counts as failed; round 5 gives 4 >= 5, which is false, and ends the loop.
    const bool failed = plat::AllocationCount() - before >= n;
    // Disarmed before the pump, so a window that did open can be painted and presented with memory
    // available.
    plat::ArmAllocationFailure(0);
    h.Pump();
    WindowRecord* window = document->sweepWindow.window;
    if (window == nullptr) {
      // A window may stay closed only because of the failure that was armed; otherwise opening is
      // broken in itself.
      ASSERT_TRUE(failed);
      EXPECT_EQ(gShown, std::vector<std::string>{"Insufficient memory for creating <Sweep> window. You can increase "
                                                 "the amount of memory by quiting some other programs."});
      EXPECT_TRUE(plat::GetChildren(frame->hwnd).empty());
      ++closed;
      continue;
    }
    // A window that opened must not also report missing memory, even if an allocation failed on
    // the way.
    EXPECT_TRUE(gShown.empty());
    const plat::Image* image = plat::GetBackingImage(window->hwnd);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, plat::GetClientRect(window->hwnd).width());
    // The next round must open the window from the beginning; an open one would only be brought to
    // the front.
    DestroyFitWindow(FitWindowKind::Sweep, window);
    if (!failed) break;
  }
  SetMessageBoxPresenter(previous);
  plat::SetDrawingHooks(drawing);
  EXPECT_GE(closed, 3) << "the slot table, the record and the backing image";
}

// Marks turn into one refresh each; a window that is closed loses its mark.
TEST_F(WindowKindsTest, RedrawsFollowTheMarksAndCloseAllClosesEveryKind) {
  for (int k = 0; k < kFitWindowKindCount; ++k) Open(static_cast<FitWindowKind>(k));
  EXPECT_EQ(plat::GetChildren(frame->hwnd).size(), 12u);
  // Nothing is marked yet, so this call must leave the update rectangles empty.
  RedrawPendingFitWindows(document);
  for (int k = 0; k < kFitWindowKindCount; ++k)
    EXPECT_TRUE(RectIsEmpty(plat::GetUpdateRect((*FitWindowFieldsOf(document, static_cast<FitWindowKind>(k)).window)->hwnd)))
        << "unmarked kind " << k << " was redrawn";
  // The marks are bits joined with OR, so one call can mark several kinds.
  MarkFitWindows(document, FitWindowLevel | FitWindowStatistics);
  RedrawPendingFitWindows(document);
  for (int k = 0; k < kFitWindowKindCount; ++k) {
    const auto kind = static_cast<FitWindowKind>(k);
    const bool marked = kind == FitWindowKind::Level || kind == FitWindowKind::Statistics;
    // Checked before the pump: a refresh only adds to the update rectangle, and painting would
    // clear it again.
    EXPECT_EQ(!RectIsEmpty(plat::GetUpdateRect((*FitWindowFieldsOf(document, kind).window)->hwnd)), marked) << k;
    EXPECT_EQ(*FitWindowFieldsOf(document, kind).redrawPending, 0);
  }
  h.Pump();
  CloseAllFitWindows(document);
  EXPECT_TRUE(plat::GetChildren(frame->hwnd).empty());
  for (int k = 0; k < kFitWindowKindCount; ++k)
    EXPECT_EQ(*FitWindowFieldsOf(document, static_cast<FitWindowKind>(k)).window, nullptr);
  // With no window left, closing again must do nothing.
  CloseAllFitWindows(document);
  // A kind without a window can still be marked. The redraw must drop the mark, or it would wait
  // for a window opened later.
  MarkFitWindows(document, FitWindowSweep);
  RedrawPendingFitWindows(document);
  EXPECT_EQ(document->sweepWindow.redrawPending, 0);
}

// The rectangle is 800 x 600 and does not start at 0, so a forgotten origin shows. 100 units, an
// eighth of the width, stay free at the left and right, and 100, a sixth of the height, above and
// below.
TEST(FitPlotAreaTest, ThePlotTakesTheMiddleOfItsRectangle) {
  const FitPlotArea a = FitPlotAreaOf(WindowRect{10, 20, 810, 620});
  EXPECT_DOUBLE_EQ(a.plotLeft, 110);
  EXPECT_DOUBLE_EQ(a.plotRight, 10 + 800 * 7.0 / 8.0);
  EXPECT_DOUBLE_EQ(a.plotTop, 120);
  EXPECT_DOUBLE_EQ(a.plotBottom, 520);
  EXPECT_DOUBLE_EQ(a.tickLabelOffset, 800 / 35.0);
}

// The screen entries that only the fitting program has, on a recording
// context: what reaches the device.
class FitScreenBackEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device.drawingRecord.dc = plat::CreateRecordingDc(800, 600);
    // From here on the context writes its drawing operations into `log`, which the tests read. The
    // log is a member and so outlives the context deleted in TearDown.
    plat::SetDcLog(static_cast<plat::Dc*>(device.drawingRecord.dc), &log);
    FillFitGdiBackEnd(&table);
  }
  void TearDown() override { plat::DeleteDc(static_cast<plat::Dc*>(device.drawingRecord.dc)); }
  // Filters by kind and keeps the drawing order, so an index into the result follows the order of
  // the calls.
  std::vector<plat::DrawOp> Ops(plat::DrawOp::Kind kind) const {
    std::vector<plat::DrawOp> ops;
    for (const plat::DrawOp& op : log)
      if (op.kind == kind) ops.push_back(op);
    return ops;
  }
  FitOutputDevice device{};
  FitOutputBackEnd table{};
  std::vector<plat::DrawOp> log;
};

TEST_F(FitScreenBackEndTest, MarkersSegmentsAndPixelSize) {
  // The marker takes its vertical place first: 40 is y and 30 is x, as the recorded points show.
  // The segment below takes x first.
  table.DrawFitMarker(&device, 40.0, 30.0, 0.0);
  table.DrawFitMarker(&device, 40.0, 30.0, 6.0);
  table.DrawFitSegment(&device, -40000.5, 5.9, 50000.0, 7.2);
  const std::vector<plat::DrawOp> lines = Ops(plat::DrawOp::Line);
  ASSERT_EQ(lines.size(), 2u);
  // A marker of no size is the single point, a line from it to itself.
  EXPECT_EQ((std::vector<int>{lines[0].x1, lines[0].y1, lines[0].x2, lines[0].y2}), (std::vector<int>{30, 40, 30, 40}));
  // The segment keeps coordinates beyond the pen moves' limit of 32000.
  EXPECT_EQ((std::vector<int>{lines[1].x1, lines[1].y1, lines[1].x2, lines[1].y2}),
            (std::vector<int>{-40000, 5, 50000, 7}));
  const std::vector<plat::DrawOp> boxes = Ops(plat::DrawOp::Rectangle);
  ASSERT_EQ(boxes.size(), 1u);
  // Size 6 reaches 3 units to each side of the centre (30, 40).
  EXPECT_EQ((std::vector<int>{boxes[0].x1, boxes[0].y1, boxes[0].x2, boxes[0].y2}), (std::vector<int>{27, 37, 33, 43}));
  // Starts at an impossible size, so a query that writes nothing fails the check.
  double size = -1;
  table.QueryFitPixelSize(&device, &size);
  EXPECT_EQ(size, 1.0);
}

TEST_F(FitScreenBackEndTest, BarsAreCutAtThePlotTopAndStopBeforeThePlotRight) {
  // Bins 1..4 of display values 2, 50, 10, 3; 20 units wide, 2 units per count.
  FitHistogramBin bins[6] = {{0, 99, 0}, {2, 2, 0}, {50, 50, 0}, {10, 10, 0}, {3, 3, 0}, {0, 99, 0}};
  // The count leaves out both end bins; their 99 would show as an extra bar cut at the plot top if
  // one were drawn.
  device.binCount = 4;
  device.barWidth = 20;
  device.unitsPerCount = 2;
  table.FillFitHistogramBars(&device, 100, 300, 165, 250, bins);
  std::vector<plat::DrawOp> boxes = Ops(plat::DrawOp::Rectangle);
  ASSERT_EQ(boxes.size(), 3u) << "the fourth bar would pass the plot's right edge";
  // The numbers passed are left 100, bottom 300, right 165 and top 250. The first bar is 2 x 2 = 4
  // units high and ends at 296; the second would need 100 units and is cut at 250. The fourth
  // would span 160 to 180, beyond 165.
  EXPECT_EQ(boxes[0].y1, 296);
  EXPECT_EQ(boxes[1].y1, 250) << "a bar higher than the plot is cut at its top";
  EXPECT_EQ(boxes[2].x1, 140);
  EXPECT_EQ(boxes[2].x2, 160);
  // Square-root scale: the bin at the maximum value reaches the plot top exactly.
  log.clear();
  device.squareRoot = 1;
  // In this mode the height is the bin's display value over the maximum, times the plot height: 3
  // / 10 x 50 = 15, so the last bar ends at 285. No root is taken while drawing, and
  // unitsPerCount, which would give 6, plays no part.
  device.maximumValue = 10;
  table.FrameFitHistogramBars(&device, 100, 300, 200, 250, bins);
  boxes = Ops(plat::DrawOp::Rectangle);
  // The right edge is now 200, so the fourth bar, ending at 180, fits as well.
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[2].y1, 250);
  EXPECT_EQ(boxes[3].y1, 285);
}

}  // namespace
