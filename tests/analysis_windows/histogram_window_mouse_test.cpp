// Fitting by hand in the histogram windows, with clicks, double clicks and
// drags injected into the headless window system; double clicks are timed
// by the harness clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "analysis_windows/histogram_window_mouse.h"
#include "tests/analysis_windows/histogram_fixture.h"

namespace {

using plat::Point;

class HistogramMouseTest : public HistogramWindowTest {
 protected:
  void SetUp() override {
    HistogramWindowTest::SetUp();
    SetCounts(HistogramId::Sweep, [](int i) { return 100 + i; });
    window = Open(WindowKind::SweepHistogram);
    ASSERT_NE(window, nullptr);
  }
  // Opens the fit mode and brings the histogram back to the front.
  void OpenFit() {
    OpenSweepFitParametersWindow(frame);
    h.Pump();
    ActivateAnalysisWindow(window);
    h.Pump();
    ASSERT_NE(SweepState().fitWindow, nullptr);
  }
  // Repaints the histogram, which rebuilds the handle tables.
  void Repaint() {
    RefreshSweepHistogramWindow(window);
    h.Pump();
  }
  void Click(Point p) {
    h.ClickClient(window->hwnd, p);
    h.Pump();
  }
  void DoubleClick(Point p) {
    h.AdvanceClock(1000);
    Click(p);
    h.AdvanceClock(200);
    Click(p);
  }
  void Drag(Point from, Point to, int steps = 4) {
    h.AdvanceClock(1000);
    h.DragClient(window->hwnd, from, to, steps);
    h.Pump();
  }
  static Point Centre(const TermHandleRecord& box) {
    return Point{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
  }
  // A point of handle k's width box that its peak box leaves free.
  Point WidthGrip(int k) const {
    const TermHandleRecord& p = document->sweepHistogram.peakHandles[k];
    const TermHandleRecord& w = document->sweepHistogram.widthHandles[k];
    const int y = (w.top + w.bottom) / 2;
    if (w.right > p.right) return Point{(std::max(w.left, p.right + 1) + w.right) / 2, y};
    return Point{(w.left + std::min(w.right, p.left - 1)) / 2, y};
  }
  int AxisY() const { return static_cast<int>(document->sweepHistogramWindow.plotBottom); }
  // The client x of an amplitude.
  int XOf(double amperes) const {
    return static_cast<int>(document->sweepHistogramWindow.plotLeft +
                            (amperes - document->sweepHistogram.origin) * document->sweepHistogram.xScale);
  }
  // The amplitude at the axis's right end, and that end on the screen.
  double High() const {
    const AmplitudeHistogram& hist = document->sweepHistogram;
    return hist.origin + hist.tickCount * hist.tickStep;
  }
  double AxisEnd() const {
    const AmplitudeHistogram& hist = document->sweepHistogram;
    return document->sweepHistogramWindow.plotLeft + hist.tickCount * hist.tickSpan;
  }
  // Handle k's boxes lie where the mouse reaches them: the peak box centred
  // on the axis, at its end nearest the term's mean, and the width box
  // within the plot and not hidden under the peak box.
  void ExpectHandlesOnThePlot(int k, double peakX) {
    const AmplitudeHistogram& hist = document->sweepHistogram;
    const HistogramWindowState& s = document->sweepHistogramWindow;
    const TermHandleRecord& p = hist.peakHandles[k];
    const TermHandleRecord& w = hist.widthHandles[k];
    EXPECT_NEAR((p.left + p.right) / 2.0, peakX, 1.0);
    EXPECT_GE(w.left, std::floor(s.plotLeft));
    EXPECT_LE(w.right, std::ceil(s.plotRight));
    EXPECT_TRUE(w.right > p.right || w.left < p.left) << "the width box lies under the peak box";
  }
  WindowRecord* window = nullptr;
};

// A double click in the plot without the fit mode opens the Fit Parameters
// window with one reset term and edits nothing.
TEST_F(HistogramMouseTest, ADoubleClickWithoutTheFitWindowOpensIt) {
  Sweep().terms[0] = {0.7, 3e-12, 0.1e-12, 50};
  DoubleClick(Point{XOf(2e-12), AxisY()});
  ASSERT_NE(SweepState().fitWindow, nullptr);
  EXPECT_EQ(Sweep().termCount, 1);
  EXPECT_EQ(Sweep().terms[0].current, Sweep().origin);
  EXPECT_EQ(Sweep().terms[0].stdDev, Sweep().tickStep);
  EXPECT_EQ(Sweep().terms[0].weight, 0.0);
  // Two single presses further apart than the double-click time open nothing.
  CloseAllAnalysisWindows(document);
  window = Open(WindowKind::SweepHistogram);
  h.AdvanceClock(1000);
  Click(Point{XOf(2e-12), AxisY()});
  h.AdvanceClock(501);
  Click(Point{XOf(2e-12), AxisY()});
  EXPECT_EQ(SweepState().fitWindow, nullptr);
}

// A double click within two device units of the axis line, inside the
// plot's width, adds a term of no height one tick wide; three units away, or
// with ten terms, it adds none.
TEST_F(HistogramMouseTest, ADoubleClickOnTheAxisBandAddsATerm) {
  OpenFit();
  struct Case {
    int dy;
    int terms;
    bool added;
  };
  const Case cases[] = {{0, 1, true},  {2, 1, true},   {-2, 1, true},  {3, 1, false},
                        {-3, 1, false}, {0, 9, true}, {0, 10, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dy << " " << c.terms);
    Sweep().termCount = c.terms;
    for (int t = 1; t < c.terms; ++t) Sweep().terms[t] = {0.0, Sweep().origin, Sweep().tickStep, 0.0};
    Repaint();
    const int x = XOf(3e-12);
    DoubleClick(Point{x, AxisY() + c.dy});
    EXPECT_EQ(Sweep().termCount, c.added ? c.terms + 1 : c.terms);
    if (!c.added) continue;
    const HistogramFitTerm& added = Sweep().terms[c.terms];
    EXPECT_DOUBLE_EQ(added.current, Sweep().origin + (x - SweepState().plotLeft) / Sweep().xScale);
    EXPECT_EQ(added.stdDev, Sweep().tickStep);
    EXPECT_EQ(added.countWeight, 0.0);
    // Its handles exist from the next drawing, on the axis; the device
    // truncates the mean's position, so the box may sit one unit left.
    EXPECT_EQ(Sweep().handleCount, c.terms + 1);
    EXPECT_NEAR(Centre(Sweep().peakHandles[c.terms]).x, x, 1);
  }
}

// A double click on a peak handle removes its term, but never the last one;
// the other terms keep their parameters.
TEST_F(HistogramMouseTest, ADoubleClickOnAPeakRemovesItsTermButNotTheLast) {
  OpenFit();
  DoubleClick(Centre(Sweep().peakHandles[0]));
  EXPECT_EQ(Sweep().termCount, 1);
  Sweep().termCount = 3;
  Sweep().terms[1] = {0.5, 2e-12, 0.3e-12, 400};
  Sweep().terms[2] = {0.5, 4e-12, 0.2e-12, 300};
  Repaint();
  ASSERT_EQ(Sweep().handleCount, 3);
  DoubleClick(Centre(Sweep().peakHandles[1]));
  ASSERT_EQ(Sweep().termCount, 2);
  EXPECT_EQ(Sweep().terms[1].current, 4e-12);
  EXPECT_EQ(Sweep().terms[1].countWeight, 300);
  EXPECT_EQ(Sweep().handleCount, 2);
  EXPECT_EQ(Sweep().peakHandles[1].term, 1);
}

// Dragging a peak handle moves the term's mean with it and sets its height;
// below the axis it stays on the axis (a height under one device unit),
// sideways it stops at the plot's edges. Every weight follows the sizes.
TEST_F(HistogramMouseTest, APeakDraggedStaysOnTheAxisAndInsideThePlot) {
  OpenFit();
  Sweep().termCount = 2;
  Sweep().terms[1] = {0.0, 4e-12, 0.5e-12, 600};
  Repaint();
  const HistogramWindowState& s = SweepState();
  const AmplitudeHistogram& hist = Sweep();
  const double hs = s.handleSize;
  const int half = static_cast<int>(hs);

  // Up to 100 units above the axis at 2 pA.
  const Point target{XOf(2e-12), AxisY() - 100};
  Drag(Centre(hist.peakHandles[0]), target);
  const double sd = hist.tickStep;
  const double height = s.plotBottom - (target.y - half) - hs;
  EXPECT_NEAR(hist.terms[0].current, hist.origin + (target.x - half + hs - s.plotLeft) / hist.xScale, 1e-24);
  EXPECT_NEAR(hist.terms[0].countWeight,
              height * std::sqrt(2 * M_PI) * sd * hist.binsPerTick / (hist.tickStep * hist.countScale), 1e-6);
  const double total = hist.terms[0].countWeight + 600;
  EXPECT_NEAR(hist.terms[0].weight, hist.terms[0].countWeight / total, 1e-12);
  EXPECT_NEAR(hist.terms[1].weight, 600 / total, 1e-12);

  // Below the axis: on it, with almost no height.
  Drag(Centre(hist.peakHandles[0]), Point{target.x, AxisY() + 40});
  const double perUnit = std::sqrt(2 * M_PI) * sd * hist.binsPerTick / (hist.tickStep * hist.countScale);
  EXPECT_LT(std::fabs(hist.terms[0].countWeight), perUnit);
  EXPECT_NEAR(Centre(hist.peakHandles[0]).y, AxisY(), 1);

  // Past either edge: the mean stops at the axis's end, and the term keeps
  // its handles there for the next drag.
  WindowRect client;
  GetClientBounds(window, &client);
  Drag(Centre(hist.peakHandles[0]), Point{client.right + 30, AxisY() - 50});
  EXPECT_EQ(hist.terms[0].current, High());
  ASSERT_EQ(hist.handleCount, 2);
  ExpectHandlesOnThePlot(0, AxisEnd());
  Drag(Centre(hist.peakHandles[0]), Point{-30, AxisY() - 50});
  EXPECT_EQ(hist.terms[0].current, hist.origin);
  ASSERT_EQ(hist.handleCount, 2);
  ExpectHandlesOnThePlot(0, s.plotLeft);
}

// Dragging the width handle sets the standard deviation and keeps the peak
// height; toward the peak it stops two handle sizes from the peak box's
// left edge.
TEST_F(HistogramMouseTest, AWidthHandleKeepsThePeakHeightAndStopsNearThePeak) {
  OpenFit();
  Drag(Centre(Sweep().peakHandles[0]), Point{XOf(2.5e-12), AxisY() - 120});
  const AmplitudeHistogram& hist = Sweep();
  const HistogramWindowState& s = SweepState();
  const double height = hist.terms[0].countWeight / hist.terms[0].stdDev;
  const double sdBefore = hist.terms[0].stdDev;

  const Point grip = Centre(hist.widthHandles[0]);
  Drag(grip, Point{grip.x + 40, grip.y});
  EXPECT_GT(hist.terms[0].stdDev, sdBefore);
  EXPECT_NEAR(hist.terms[0].countWeight / hist.terms[0].stdDev, height, height * 1e-12);
  const TermHandleRecord& w = hist.widthHandles[0];
  EXPECT_NEAR(hist.terms[0].stdDev,
              2 * (w.left - s.plotLeft - (hist.terms[0].current - hist.origin) * hist.xScale) /
                  (hist.xScale * hist.deviationMultiplier),
              1e-24);

  // Far past the peak: the box's centre stays two handle sizes right of the
  // peak box's left edge.
  Drag(Centre(hist.widthHandles[0]), Point{XOf(0.5e-12), grip.y}, 60);
  const TermHandleRecord& p = hist.peakHandles[0];
  EXPECT_GE(hist.widthHandles[0].left + s.handleSize / 2, p.left + 2 * s.handleSize);
  EXPECT_GT(hist.terms[0].stdDev, 0.0);
  EXPECT_NEAR(hist.terms[0].countWeight / hist.terms[0].stdDev, height, height * 1e-12);
}

// A double click at either end of the axis line, up to the plot's edge,
// adds a term at that end of the axis (never beyond it, where the
// whole-unit bins leave the plot's edge right of the axis's end). Its
// handles stay on the plot: the peak is raised, the width set and the term
// removed again, all by mouse.
TEST_F(HistogramMouseTest, ATermAddedAtAnAxisEndKeepsItsHandles) {
  OpenFit();
  const HistogramWindowState& s = SweepState();
  const AmplitudeHistogram& hist = Sweep();
  // Bins that do not divide the plot's width leave a gap between the
  // axis's end and the plot's edge. The first term moves off the axis's
  // start, where the double click goes.
  Sweep().tickCount = 7;
  SetCounts(HistogramId::Sweep, [](int i) { return 100 + i; });
  Sweep().terms[0] = {1.0, 3e-12, 0.5e-12, 400};
  Repaint();
  ASSERT_GT(static_cast<int>(s.plotRight), AxisEnd() + 1);
  struct Case {
    int x;
    double mean;
    double peakX;
  };
  const Case cases[] = {{static_cast<int>(s.plotRight), High(), AxisEnd()},
                        {static_cast<int>(s.plotLeft), hist.origin, s.plotLeft}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    DoubleClick(Point{c.x, AxisY()});
    ASSERT_EQ(hist.termCount, 2);
    EXPECT_EQ(hist.terms[1].current, c.mean);
    ASSERT_EQ(hist.handleCount, 2);
    EXPECT_EQ(hist.peakHandles[1].term, 1);
    ExpectHandlesOnThePlot(1, c.peakX);

    // Raised 80 units, it stays at the axis's end (within the unit the
    // box's centre is rounded to) with its handles.
    const Point peak = Centre(hist.peakHandles[1]);
    Drag(peak, Point{peak.x, AxisY() - 80});
    EXPECT_NEAR(hist.terms[1].current, c.mean, 1 / hist.xScale);
    EXPECT_GT(hist.terms[1].countWeight, 0.0);
    ASSERT_EQ(hist.handleCount, 2);
    ExpectHandlesOnThePlot(1, c.peakX);
    EXPECT_NEAR(Centre(hist.peakHandles[1]).y, AxisY() - 80, 1);

    // Its width box moves 12 units toward the plot's middle: the width
    // changes, the peak keeps its height.
    const double height = hist.terms[1].countWeight / hist.terms[1].stdDev;
    const double sdBefore = hist.terms[1].stdDev;
    const Point grip = WidthGrip(1);
    const int inward = grip.x < (s.plotLeft + s.plotRight) / 2 ? 12 : -12;
    Drag(grip, Point{grip.x + inward, grip.y});
    EXPECT_NE(hist.terms[1].stdDev, sdBefore);
    EXPECT_NEAR(hist.terms[1].countWeight / hist.terms[1].stdDev, height, height * 1e-9);
    ExpectHandlesOnThePlot(1, c.peakX);

    DoubleClick(Centre(hist.peakHandles[1]));
    EXPECT_EQ(hist.termCount, 1);
    EXPECT_EQ(hist.handleCount, 1);
  }
}

// A term whose mean lies beyond either end of the axis (as after an
// AutoScale or a scaling that narrowed it) has its handles at that end, so
// that it can be dragged back onto the axis or removed by mouse.
TEST_F(HistogramMouseTest, ATermBeyondTheAxisHasItsHandlesAtItsEnd) {
  OpenFit();
  const HistogramWindowState& s = SweepState();
  const AmplitudeHistogram& hist = Sweep();
  struct Case {
    double ticksBeyond;  // negative: left of the axis
    bool right;
  };
  const Case cases[] = {{-2, false}, {3, true}, {400, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticksBeyond);
    Sweep().termCount = 2;
    const double mean = c.right ? High() + c.ticksBeyond * hist.tickStep : hist.origin + c.ticksBeyond * hist.tickStep;
    Sweep().terms[1] = {0.5, mean, 0.5 * hist.tickStep, 1500};
    Repaint();
    ASSERT_EQ(hist.handleCount, 2);
    EXPECT_EQ(hist.peakHandles[1].term, 1);
    ExpectHandlesOnThePlot(1, c.right ? AxisEnd() : s.plotLeft);

    // Dragged onto the axis at 2 pA.
    Drag(Centre(hist.peakHandles[1]), Point{XOf(2e-12), AxisY() - 60});
    EXPECT_NEAR(hist.terms[1].current, 2e-12, hist.tickStep / 10);

    // Beyond the axis again, removed by a double click on its peak.
    Sweep().terms[1].current = mean;
    Repaint();
    ASSERT_EQ(hist.handleCount, 2);
    DoubleClick(Centre(hist.peakHandles[1]));
    EXPECT_EQ(hist.termCount, 1);
  }
}

// A width box whose end of the bar lies beyond the plot stands within it:
// at the bar's left end for a term at the axis's right end, at the plot's
// edge for a bar wider than the plot, and half a box right of the peak for
// a term narrower than its box. A drag sets the width from where the box
// stands, and keeps the peak's height.
TEST_F(HistogramMouseTest, AWidthBoxBeyondThePlotStandsOnItAndDragsFromThere) {
  OpenFit();
  const HistogramWindowState& s = SweepState();
  const AmplitudeHistogram& hist = Sweep();
  struct Case {
    const char* name;
    double mean;     // in ticks from the origin
    double sdTicks;  // the standard deviation in ticks
    int dx;
    bool leftEnd;
  };
  const Case cases[] = {
      {"at the right end", 5, 1.5, -15, true},
      {"wider than the plot", 2.5, 20, -15, false},
      {"narrower than its box", 2.5, 0.001, 15, false},
  };
  Sweep().deviationMultiplier = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sweep().terms[0] = {1.0, hist.origin + c.mean * hist.tickStep, c.sdTicks * hist.tickStep, 500};
    Repaint();
    ASSERT_EQ(hist.handleCount, 1);
    const double x = s.plotLeft + c.mean * hist.tickSpan;
    ExpectHandlesOnThePlot(0, x);
    const TermHandleRecord& w = hist.widthHandles[0];
    EXPECT_EQ(w.right < hist.peakHandles[0].left, c.leftEnd);

    const double height = hist.terms[0].countWeight / hist.terms[0].stdDev;
    const int from = w.left;
    const Point grip = WidthGrip(0);
    Drag(grip, Point{grip.x + c.dx, grip.y});
    ASSERT_EQ(hist.widthHandles[0].left, from + c.dx);
    const double half = c.leftEnd ? x - (from + c.dx + s.handleSize) : from + c.dx - x;
    EXPECT_NEAR(hist.terms[0].stdDev, 2 * half / (hist.xScale * hist.deviationMultiplier), 1e-9 * hist.tickStep);
    EXPECT_NEAR(hist.terms[0].countWeight / hist.terms[0].stdDev, height, height * 1e-9);
    ExpectHandlesOnThePlot(0, x);
  }
}

// A press and release on a handle without a move changes nothing and draws
// nothing anew.
TEST_F(HistogramMouseTest, APressWithoutAMoveChangesNothing) {
  OpenFit();
  const HistogramFitTerm before = Sweep().terms[0];
  h.AdvanceClock(1000);
  Click(Centre(Sweep().widthHandles[0]));
  EXPECT_EQ(Sweep().terms[0].stdDev, before.stdDev);
  EXPECT_EQ(Sweep().terms[0].current, before.current);
  EXPECT_TRUE(plat::GetUpdateRect(window->hwnd).empty());
}

}  // namespace
