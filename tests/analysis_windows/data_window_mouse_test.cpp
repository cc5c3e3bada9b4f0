// The Data window's mouse and keys: which drag a press starts (the hit-test
// order with its overlaps), the scale drags in 5-pixel steps, double clicks
// timed by the harness clock that remove and add relevant segments, a
// proposal handle dragged in NOT-XOR leaving the picture a repaint draws,
// and the keys that zoom, erase and drive the detection.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/detection.h"
#include "analysis/document.h"
#include "analysis/event_list.h"
#include "analysis_windows/data_window_mouse.h"
#include "analysis_windows/events_window.h"
#include "analysis_windows/list_window.h"
#include "tests/analysis_windows/data_window_fixture.h"

namespace {

class DataWindowMouseTest : public DataWindowTest {
 protected:
  // One sweep of 10,000 samples at 100 us with a relevant segment from 0.1
  // to 0.2 s, painted.
  void OpenSegmentSweep() {
    TestSweep sweep = Described(0.0, 10000, 1e-4);
    sweep.boundaries = {0.1, 0.2};
    OpenSweeps({sweep}, [](std::int32_t, std::int32_t i) { return i < 5000 ? 0.0 : 2e-12; });
    Repaint();
  }
  void Repaint() {
    RefreshDataWindow(Window());
    h.Pump();
  }
  // A press far enough in time from the last one to be a single click.
  void Press(int x, int y) {
    h.AdvanceClock(2000);
    HandleDataWindowMouseDown(Window(), x, y);
  }
  std::vector<std::uint32_t> Pixels() {
    std::vector<std::uint32_t> pixels;
    const plat::Image* image = plat::GetBackingImage(Window()->hwnd);
    if (image == nullptr) return pixels;
    for (int y = 0; y < image->height; ++y)
      for (int x = 0; x < image->width; ++x) pixels.push_back(image->at(x, y));
    return pixels;
  }
  int LineHeight() {
    DrawingRecord drawing{};
    BeginWindowDrawing(Window(), &drawing);
    SetUpDrawingRecord(&drawing);
    SetFontSize(&drawing, static_cast<int>(document->fontSize * GetPixelsPerInch(&drawing) / 72.0));
    const int L = MeasureWindowFont(&drawing).LineHeight();
    RestoreDrawingRecord(&drawing);
    EndWindowDrawing(Window(), &drawing);
    return L;
  }
  DataWindowState& S() { return document->dataWindow; }
};

enum class Hit { CurrentScale, TimeScale, Boundary, Before, Step, After, Event, Nothing };

struct HitCase {
  const char* name;
  int x, y;  // the press; negative x: at the event's step
  Hit expected;
};

// The first test that matches decides: the scale texts, then the boundary
// boxes, then the three handles, then an event's step.
TEST_F(DataWindowMouseTest, APressStartsTheDragOfTheFirstHitInTheFixedOrder) {
  OpenSegmentSweep();
  AddEvent(0.5, 0.0, 2e-12);
  S().displayStart = 0.48;
  Repaint();
  const WindowRect c = Client();
  const int L = LineHeight();
  DataWindowState& s = S();
  // Handles and boxes placed where the cases need them, as a drawing leaves them.
  s.beforeHandleRect = {150, 200, 200, 204};
  s.stepHandleRect = {198, 150, 202, 204};
  s.afterHandleRect = {200, 148, 250, 152};
  s.boundaryBoxes[0] = {c.top + L + 2, 160, c.bottom - L};
  s.boundaryBoxes[1] = {0, 10, c.bottom - L};
  const double xe = DataTimeToX(s, c.left, 0.5);
  const int ye = static_cast<int>(DataCurrentToY(s, c.top + L, 1e-12));
  const HitCase cases[] = {
      {"CurrentScaleText", 5, L / 2, Hit::CurrentScale},
      {"CurrentScaleOverABoundary", 10, L / 2, Hit::CurrentScale},
      {"TimeScaleText", c.right / 2 + 3, L / 2, Hit::TimeScale},
      {"BoundaryBox", 161, 100, Hit::Boundary},
      {"BoundaryOverTheBeforeHandle", 160, 202, Hit::Boundary},
      {"BeforeHandle", 170, 202, Hit::Before},
      {"BeforeOverTheStepHandle", 199, 202, Hit::Before},
      {"StepHandle", 200, 170, Hit::Step},
      {"AfterHandle", 230, 150, Hit::After},
      {"EventStep", -1, ye, Hit::Event},
      {"PlotElsewhere", 400, 250, Hit::Nothing},
  };
  for (const HitCase& k : cases) {
    SCOPED_TRACE(k.name);
    document->fileTable.selectedEvent = -1;
    s.draggedBoundary = -1;
    Press(k.x < 0 ? static_cast<int>(xe) : k.x, k.y);
    const DataDragTracker expected[] = {DragDataCurrentScale,    DragDataTimeScale, DragSegmentBoundary,
                                        DragProposalBeforeLevel, DragProposalStep,  DragProposalAfterLevel,
                                        IgnoreDataDrag,          IgnoreDataDrag};
    EXPECT_EQ(s.dragTracker, expected[static_cast<int>(k.expected)]);
    EXPECT_EQ(s.draggedBoundary, k.expected == Hit::Boundary ? 0 : -1);
    EXPECT_EQ(document->fileTable.selectedEvent, k.expected == Hit::Event ? 0 : -1);
    HandleDataWindowMouseUp(Window(), k.x < 0 ? static_cast<int>(xe) : k.x, k.y);
  }
  // While the Detection dialog is open a press on the step selects nothing.
  document->dataWindow.detectionDialog = frame;
  Press(static_cast<int>(xe), ye);
  document->dataWindow.detectionDialog = nullptr;
  EXPECT_EQ(document->fileTable.selectedEvent, -1);
}

struct ScaleCase {
  const char* name;
  std::vector<int> moves;  // y of each drag step, from the press at 0
  int levels;              // zoom levels out (negative: in)
};

TEST_F(DataWindowMouseTest, TheTimeScaleTextZoomsOneLevelPerFivePixels) {
  OpenSegmentSweep();
  const ScaleCase cases[] = {
      {"FiveDown", {5}, 1},
      {"TenDownInFives", {5, 10}, 2},
      {"FifteenDownInFives", {5, 10, 15}, 3},
      {"TwelveInOneMoveThenTheSamePlace", {12, 12}, 2},
      {"TwelveInOneMove", {12}, 1},
      {"UpInFives", {-5, -10}, -2},
      {"DownAndBackToTheStart", {5, 10, 5, 0}, 0},
  };
  const WindowRect c = Client();
  const int x = c.right / 2 + 3, y = 5;
  for (const ScaleCase& k : cases) {
    SCOPED_TRACE(k.name);
    S().timeZoomIndex = 14;
    S().displayStart = 0.0;
    Repaint();
    const double middle = S().displayStart + (c.right - c.left) / 2.0 * S().secondsPerPixel;
    Press(x, y);
    ASSERT_EQ(S().dragTracker, DragDataTimeScale);
    for (int m : k.moves) HandleDataWindowMouseDrag(Window(), x, y + m);
    EXPECT_EQ(S().timeZoomIndex, 14 + k.levels);
    // The time at the middle of the window stays there.
    const double perPixel = GetDataTimePerDivision(document) * S().horizontalDivisions / (c.right - c.left);
    EXPECT_NEAR(S().displayStart + (c.right - c.left) / 2.0 * perPixel, middle, 1e-9);
    HandleDataWindowMouseUp(Window(), x, y + k.moves.back());
    h.Pump();
  }
}

// Back at the press point the release neither redraws the plot nor
// recomputes the scroll ranges.
TEST_F(DataWindowMouseTest, AReleaseAtThePressPointRedrawsNothing) {
  OpenSegmentSweep();
  const WindowRect c = Client();
  const int x = c.right / 2 + 3, y = 5;
  Press(x, y);
  HandleDataWindowMouseDrag(Window(), x, y + 5);
  HandleDataWindowMouseDrag(Window(), x, y);
  S().horizontalScrollCount = 12345;  // a recomputation would change it
  HandleDataWindowMouseUp(Window(), x, y);
  EXPECT_TRUE(plat::GetUpdateRect(Window()->hwnd).empty());
  EXPECT_EQ(S().horizontalScrollCount, 12345);
  EXPECT_EQ(S().timeZoomIndex, 14);
}

TEST_F(DataWindowMouseTest, TheCurrentScaleStopsAtItsLastLevelButCountsThePixels) {
  OpenSegmentSweep();
  S().currentZoomIndex = 41;
  Repaint();
  const double top = S().topCurrent;
  Press(5, 5);
  ASSERT_EQ(S().dragTracker, DragDataCurrentScale);
  HandleDataWindowMouseDrag(Window(), 5, 10);
  EXPECT_EQ(S().currentZoomIndex, 41);
  EXPECT_EQ(S().topCurrent, top);
  EXPECT_EQ(S().lastMousePoint.y, 10);
  // Up from there zooms in one level.
  HandleDataWindowMouseDrag(Window(), 5, 5);
  EXPECT_EQ(S().currentZoomIndex, 40);
}

struct DoubleClickCase {
  const char* name;
  int x;     // negative: on boundary -x - 1
  bool strip;  // in the segment strip, else lower in the plot
  double displayStart;  // s
  std::vector<double> boundaries;  // expected afterwards, relative to the sweep start
};

TEST_F(DataWindowMouseTest, DoubleClicksRemoveAndAddSegments) {
  OpenSegmentSweep();
  const WindowRect c = Client();
  const int L = LineHeight();
  const double perPixel = S().secondsPerPixel;
  // A segment from pixel 150 to pixel 300 of the view from 0 s; new ones
  // are 4 pixels long (longer than a sample).
  const double b0 = 150 * perPixel, b1 = 300 * perPixel;
  const double length = std::max(1e-4, 2.0 * S().handleTolerance * perPixel);
  ASSERT_GT(length, 1e-4);
  // The sweep's last sample ends at the right edge for the case past the end.
  const double endAtRightEdge = 1.0 - (c.right - 1) * perPixel;
  // The view starts 200 pixels before the sweep for the cases at its start.
  const double before = -200 * perPixel;
  const DoubleClickCase cases[] = {
      {"OnTheStart", -1, false, 0.0, {}},
      {"OnTheEnd", -2, false, 0.0, {}},
      {"InTheStrip", 450, true, 0.0, {b0, b1, 450 * perPixel, 450 * perPixel + length}},
      // The boundary's box is tested before the strip: the segment goes.
      {"InTheStripOnABoundary", 150, true, 0.0, {}},
      {"EndingOnABoundary", 146, true, 0.0, {b0, b1}},
      {"PastTheSweepEnd", c.right - 1, true, endAtRightEdge, {b0, b1}},
      {"ElsewhereInThePlot", 450, false, 0.0, {b0, b1}},
      // A segment is clipped to the sweep's start; one wholly before it is not added.
      {"AcrossTheSweepStart", 198, true, before, {0.0, length - 2 * perPixel, b0, b1}},
      {"BeforeTheSweepStart", 100, true, before, {b0, b1}},
  };
  for (const DoubleClickCase& k : cases) {
    SCOPED_TRACE(k.name);
    SweepRecord* sweep = Sweep();
    while (sweep->boundaryCount > 0) DeleteSegmentBoundary(sweep, 0);
    InsertSegmentBoundary(sweep, b0);
    InsertSegmentBoundary(sweep, b1);
    S().displayStart = k.displayStart;
    Repaint();
    document->fileTable.eventsSaved = 1;
    int x = k.x, y = k.strip ? c.top + L + 3 : c.top + 200;
    if (k.x < 0) x = S().boundaryBoxes[-k.x - 1].x;
    h.AdvanceClock(2000);
    HandleDataWindowMouseDown(Window(), x, y);
    HandleDataWindowMouseUp(Window(), x, y);
    h.AdvanceClock(200);
    HandleDataWindowMouseDown(Window(), x, y);
    HandleDataWindowMouseUp(Window(), x, y);
    std::vector<double> now(sweep->boundaries, sweep->boundaries + sweep->boundaryCount);
    ASSERT_EQ(now.size(), k.boundaries.size());
    for (std::size_t i = 0; i < now.size(); ++i) EXPECT_NEAR(now[i], k.boundaries[i], 1e-12) << i;
    EXPECT_EQ(document->fileTable.eventsSaved, 0) << "every double click counts as a change";
  }
  // A new boundary nearer than 1e-7 s to an existing one is refused, on
  // the sweep record's own time base.
  const struct {
    double time;
    bool isNew;
  } times[] = {{b0, false}, {b0 + 0.5e-7, false}, {b1 - 0.9e-7, false}, {b0 + 2e-7, true}, {b1 + 1e-6, true}};
  for (const auto& t : times) EXPECT_EQ(IsNewBoundaryTime(Sweep(), t.time), t.isNew) << t.time;
  // Two presses more than the double-click time apart are two single clicks.
  S().displayStart = 0.0;
  Repaint();
  document->fileTable.eventsSaved = 1;
  const std::int32_t count = Sweep()->boundaryCount;
  h.AdvanceClock(2000);
  HandleDataWindowMouseDown(Window(), 450, c.top + L + 3);
  h.AdvanceClock(GetDoubleClickInterval() + 1);
  HandleDataWindowMouseDown(Window(), 450, c.top + L + 3);
  EXPECT_EQ(Sweep()->boundaryCount, count);
  EXPECT_EQ(document->fileTable.eventsSaved, 1);
}

struct BoundaryDragCase {
  const char* name;
  std::int32_t boundary;
  int to;         // pixel the mouse is dragged to in four moves
  int expected;   // pixel where the boundary stays
};

// Boundaries dragged with the mouse stay a tolerance inside their
// neighbours; the sweep's start is the first boundary's neighbour. Every
// move counts as a change of the event table; the release redraws the plot.
TEST_F(DataWindowMouseTest, ABoundaryDragStopsAToleranceBeforeItsNeighbours) {
  OpenSegmentSweep();
  const WindowRect c = Client();
  const double perPixel = S().secondsPerPixel;
  const BoundaryDragCase cases[] = {
      {"StartTowardsTheEnd", 0, 400, 275},   // moves to 212 and 275; 337 passes 300 - tol
      {"StartPastTheSweepStart", 0, -50, 50},  // 100 and 50; 0 lies within a tolerance of the start
      {"EndTowardsTheStart", 1, 100, 200},   // 250 and 200; 150 is the start itself
  };
  for (const BoundaryDragCase& k : cases) {
    SCOPED_TRACE(k.name);
    SweepRecord* sweep = Sweep();
    while (sweep->boundaryCount > 0) DeleteSegmentBoundary(sweep, 0);
    InsertSegmentBoundary(sweep, 150 * perPixel);
    InsertSegmentBoundary(sweep, 300 * perPixel);
    S().displayStart = 0.0;
    Repaint();
    document->fileTable.eventsSaved = 1;
    const int from = S().boundaryBoxes[k.boundary].x;
    h.AdvanceClock(2000);
    h.DragClient(Window()->hwnd, {from, c.top + 200}, {k.to, c.top + 200});
    h.Pump();
    EXPECT_NEAR(sweep->boundaries[k.boundary], k.expected * perPixel, 1e-12);
    EXPECT_EQ(document->fileTable.eventsSaved, 0);
    EXPECT_EQ(S().boundaryBoxes[k.boundary].x, k.expected) << "the release repaints the plot and its boxes";
  }
}

// The proposal's step is dragged no nearer than half the rise time to the
// last accepted event; without an event it goes further.
TEST_F(DataWindowMouseTest, TheStepStaysHalfARiseTimeAfterTheLastEvent) {
  OpenSegmentSweep();
  StepProposal& p = S().proposal;
  document->dataSettings.riseTime = 2e-3;
  const double perPixel = S().secondsPerPixel;
  for (bool withEvent : {true, false}) {
    SCOPED_TRACE(withEvent ? "after an event" : "without events");
    if (withEvent) AddEvent(0.01, 0.0, 2e-12);
    while (!withEvent && Sweep()->events.count > 0) {
      document->fileTable.selectedEvent = 0;
      EraseSelectedEvent(document);
    }
    S().detectionMode = 1;
    p.proposalShown = 1;
    p.proposalTime = 0.03;
    p.proposalBefore = 2e-12;
    p.proposalAfter = 0.0;
    S().displayStart = 0.0;
    Repaint();
    const WindowRect r = S().stepHandleRect;
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    h.AdvanceClock(2000);
    h.DragClient(Window()->hwnd, {x, y}, {0, y}, 40);
    h.Pump();
    if (withEvent) {
      EXPECT_GE(p.proposalTime, 0.011 - (S().handleTolerance + 1) * perPixel);
      EXPECT_LT(p.proposalTime, 0.011 + (x / 40 + S().handleTolerance + 2) * perPixel);
    } else {
      EXPECT_LT(p.proposalTime, 0.011 - (S().handleTolerance + 1) * perPixel);
    }
  }
}

// A handle dragged away and back, released where it was pressed: the
// NOT-XOR figures cancel and the picture is the one a repaint draws.
TEST_F(DataWindowMouseTest, AHandleDraggedAndBroughtBackLeavesTheRepaintedPicture) {
  OpenSegmentSweep();
  StepProposal& p = S().proposal;
  for (const char* which : {"before", "step", "after"}) {
    SCOPED_TRACE(which);
    S().detectionMode = 1;
    p.proposalShown = 1;
    p.proposalTime = 0.02;
    p.proposalBefore = 0.0;
    p.proposalAfter = 2e-12;
    Repaint();
    const std::vector<std::uint32_t> painted = Pixels();
    const std::string name = which;
    const WindowRect r = name == "before" ? S().beforeHandleRect : name == "step" ? S().stepHandleRect : S().afterHandleRect;
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    Press(x, y);
    const bool horizontal = name == "step";
    for (int d : {3, 6, 3, 0}) HandleDataWindowMouseDrag(Window(), horizontal ? x + d : x, horizontal ? y : y + d);
    EXPECT_NE(p.proposalFlags & kProposalManual, 0u);
    HandleDataWindowMouseUp(Window(), x, y);
    EXPECT_TRUE(plat::GetUpdateRect(Window()->hwnd).empty());
    EXPECT_EQ(Pixels(), painted);
  }
}

// In "Track events" mode a level drag moves that level alone and the
// detection amplitude becomes the new step; a drag out of the plot changes
// nothing.
TEST_F(DataWindowMouseTest, ALevelDragMovesTheLevelAndTheAmplitudeFollows) {
  OpenSegmentSweep();
  StepProposal& p = S().proposal;
  S().detectionMode = 1;
  p.proposalShown = 1;
  p.proposalTime = 0.02;
  p.proposalBefore = 0.0;
  p.proposalAfter = 2e-12;
  document->dataSettings.amplitudeMode = 1;
  Repaint();
  const WindowRect r = S().beforeHandleRect;
  const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  Press(x, y);
  HandleDataWindowMouseDrag(Window(), x, y - 10);
  EXPECT_NEAR(p.proposalBefore, 10 * S().amperesPerPixel, 1e-18);
  EXPECT_EQ(p.proposalAfter, 2e-12);
  EXPECT_NEAR(document->dataSettings.amplitude, std::fabs(p.proposalBefore - 2e-12), 1e-18);
  const double before = p.proposalBefore;
  HandleDataWindowMouseDrag(Window(), x, -10000);
  EXPECT_EQ(p.proposalBefore, before);
  HandleDataWindowMouseUp(Window(), x, y - 10);
}

TEST_F(DataWindowMouseTest, KeysZoomEraseAndDriveTheDetection) {
  OpenSegmentSweep();
  WindowTypeTable* t = Window()->typeTable;
  struct ZoomCase {
    int start;
    int character;
    int expected;
  };
  for (const ZoomCase& z : {ZoomCase{14, 'I', 13}, ZoomCase{14, 'o', 15}, ZoomCase{0, 'i', 0}, ZoomCase{29, 'O', 29}}) {
    S().timeZoomIndex = z.start;
    t->OnChar(Window(), z.character);
    EXPECT_EQ(S().timeZoomIndex, z.expected) << static_cast<char>(z.character) << " at " << z.start;
  }
  AddEvent(0.5, 0.0, 2e-12);
  AddEvent(0.6, 2e-12, 0.0);
  document->fileTable.selectedEvent = 0;
  document->fileTable.eventsSaved = 1;
  EXPECT_EQ(t->OnKeyDown(Window(), kListKeyDelete), 1);
  EXPECT_EQ(Sweep()->events.count, 1);
  EXPECT_EQ(document->fileTable.eventsSaved, 0);
  // The detection keys act only while the Detection dialog is open.
  t->OnChar(Window(), 'd');
  EXPECT_EQ(Sweep()->events.count, 1);
  OpenDetectionDialog(frame);
  ASSERT_NE(S().detectionDialog, nullptr);
  t->OnChar(Window(), 'D');  // Undo takes the last event
  EXPECT_EQ(Sweep()->events.count, 0);
  // Accept, Jump and Skip need a shown proposal, Next a sweep after this one.
  StepProposal& p = S().proposal;
  p.proposalShown = 0;
  p.onLastSweep = 1;
  const std::int32_t shown = document->leakTemplate.currentSweep;
  for (int character : {'f', 'J', 's', 'K'}) {
    t->OnChar(Window(), character);
    EXPECT_EQ(Sweep()->events.count, 0) << static_cast<char>(character);
    EXPECT_EQ(document->leakTemplate.currentSweep, shown) << static_cast<char>(character);
  }
  p.proposalShown = 1;
  p.proposalTime = 0.3;
  p.proposalBefore = 0.0;
  p.proposalAfter = 2e-12;
  t->OnChar(Window(), 'F');
  ASSERT_EQ(Sweep()->events.count, 1) << "Accept stores the proposal";
  EXPECT_NEAR(Sweep()->events.records[0].time, 0.3, 1e-9);
  CloseDetectionDialog(document);
}

}  // namespace
