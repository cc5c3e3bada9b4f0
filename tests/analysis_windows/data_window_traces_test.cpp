// What the Data window draws inside its plot, seen through the recording
// back-end: which variant draws the samples on a pixel device and into a
// file, how paths are cut, where a trace far off the plot ends up, views
// that start before or after the sweep, the relevant-segment bars, the step
// trace's end while the Detection dialog is open, and the proposal handles.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "analysis/leak_template.h"
#include "tests/analysis_windows/data_window_fixture.h"

namespace {

// An 800-unit plot: eight divisions of 100 units; traces lie in 1 .. 799.
constexpr WindowRect kPlot{0, 20, 800, 420};
// Derived from kPlot: one unit inside its left and right edges, and 420 - 20 = 400 units high.
// Change these together with kPlot.
constexpr double kTraceLeft = 1, kTraceRight = 799, kTraceHeight = 400;
// The zoom index decides which drawing variant runs. Here a unit is 0.5 ms, so five 10 kHz samples
// share each pixel column.
constexpr std::int32_t kTenMicro = 17;    // 50 ms/div
// Here a unit is 50 us, so neighbouring samples lie two units apart and no column has to merge
// several of them.
constexpr std::int32_t kFiveMilli = 14;   // 5 ms/div
constexpr double kTenKilohertz = 1e-4;

// Picks the first coordinate, which for a DrawSegment call is the x of its first end. The order of
// the calls is kept, so front() and back() are the first and last drawn.
std::vector<double> Xs(const std::vector<OutputCall>& calls, OutputOperation op) {
  std::vector<double> xs;
  for (const OutputCall& c : calls)
    if (c.operation == op) xs.push_back(c.numbers[0]);
  return xs;
}

// Every y of the calls that carry coordinates.
std::vector<double> Ys(const std::vector<OutputCall>& calls) {
  // A DrawSegment call holds x, y, x, y and so gives two values, while MoveTo and LineTo give one.
  // Other operations are skipped because they carry no point.
  std::vector<double> ys;
  for (const OutputCall& c : calls) {
    if (c.operation == OutputOperation::DrawSegment) {
      ys.push_back(c.numbers[1]);
      ys.push_back(c.numbers[3]);
    } else if (c.operation == OutputOperation::MoveTo || c.operation == OutputOperation::LineTo) {
      ys.push_back(c.numbers[1]);
    }
  }
  return ys;
}

// The longest run of lines between two strokes.
std::size_t LongestPath(const std::vector<OutputCall>& calls) {
  // Only StrokePath ends a run. A MoveTo does not reset it, so lines that were moved apart but
  // stroked together count as one path.
  std::size_t longest = 0, run = 0;
  for (const OutputCall& c : calls) {
    if (c.operation == OutputOperation::LineTo) longest = std::max(longest, ++run);
    if (c.operation == OutputOperation::StrokePath) run = 0;
  }
  return longest;
}

// Opens one sweep that all rows of the case table share, so a row's changes last until ResetView
// undoes them.
class DataWindowTracesTest : public DataWindowTest {
 protected:
  void SetUp() override {
    // The base fixture has to be set up first, because OpenSweep works on the document it
    // provides.
    DataWindowTest::SetUp();
    // One second at 10 kHz, wavering within +-1 pA of zero.
    OpenSweep(10000, kTenKilohertz, [](std::int32_t i) { return 1e-12 * std::sin(i * 0.01); });
  }
  DataWindowState& S() { return document->dataWindow; }
  // The view and the sweep as they were right after opening.
  void ResetView() {
    // Every field that some row's setUp changes must be restored here, or that row would alter the
    // ones after it. A new row that touches another field needs a line here too.
    DataWindowState& s = S();
    s.displayStart = 0;
    s.timeZoomIndex = kFiveMilli;
    // Puts the plot's top 2 pA above the mean, so the sweep, which stays within 1 pA of zero, is
    // not held at a limit unless a row moves the top.
    s.topCurrent = 4 * 0.5e-12 + document->dataSettings.mean;
    s.segmentsPerPath = 1000;
    SweepRecord* r = Sweep();
    r->boundaries[0] = 0;
    r->boundaries[1] = 1.0;
    // Drops the template that the row starting past the last sample allocates.
    FreeLeakTemplate(frame);
  }
};

struct TraceCase {
  const char* name;
  std::function<void(DocumentState&, DataWindowState&)> setUp;
  double deviceFactor;
  std::function<void(const std::vector<OutputCall>& all, const std::vector<OutputCall>& data)> check;
};

TEST_F(DataWindowTracesTest, SamplesColumnsPathsAndViewEdges) {
  const TraceCase cases[] = {
      {"ScreenAt50msPerDivisionDrawsOneSegmentPerColumn",
       [](DocumentState&, DataWindowState& s) { s.timeZoomIndex = kTenMicro; }, 1.0,
       [](const std::vector<OutputCall>&, const std::vector<OutputCall>& data) {
         // No LineTo shows that the column variant ran, which draws separate vertical segments and
         // builds no path.
         EXPECT_EQ(CountOf(data, OutputOperation::LineTo), 0u);
         const std::vector<double> xs = Xs(data, OutputOperation::DrawSegment);
         ASSERT_EQ(xs.size(), 799u) << "columns 1 .. 799";
         for (std::size_t k = 0; k < xs.size(); ++k) EXPECT_EQ(xs[k], kTraceLeft + k);
         for (const OutputCall& c : data) EXPECT_EQ(c.numbers[0], c.numbers[2]) << "vertical";
       }},
      {"FileAt50msPerDivisionGetsEverySample",
       [](DocumentState&, DataWindowState& s) { s.timeZoomIndex = kTenMicro; }, 0.0,
       [](const std::vector<OutputCall>&, const std::vector<OutputCall>& data) {
         EXPECT_EQ(CountOf(data, OutputOperation::DrawSegment), 0u);
         const std::vector<double> xs = Xs(data, OutputOperation::LineTo);
         // 798 units at 0.2 per sample hold 3990 steps. The bound is slightly lower because
         // drawing stops at the first point beyond 798.
         ASSERT_GT(xs.size(), 3980u);
         EXPECT_NEAR(xs[1] - xs[0], 0.2, 1e-9) << "a fifth of a unit per sample";
         EXPECT_GT(xs.back(), kTraceRight - 1) << "the last line leaves the plot";
         // The last line but one is still inside, so exactly one line crosses the edge and the
         // trace leaves no gap there.
         EXPECT_LE(xs[xs.size() - 2], kTraceRight - 1);
       }},
      {"ScreenAt5msPerDivisionDrawsEverySample",
       [](DocumentState&, DataWindowState& s) { s.timeZoomIndex = kFiveMilli; }, 1.0,
       [](const std::vector<OutputCall>&, const std::vector<OutputCall>& data) {
         EXPECT_EQ(CountOf(data, OutputOperation::DrawSegment), 0u);
         const std::vector<double> xs = Xs(data, OutputOperation::LineTo);
         // Points lie at 1 + 2k. k = 398 gives 797, still within 798, and k = 399 gives 799, the
         // first beyond it, which ends the trace.
         ASSERT_EQ(xs.size(), 399u) << "two units per sample up to the first beyond 798";
         EXPECT_DOUBLE_EQ(xs.front(), kTraceLeft + 2);
         EXPECT_DOUBLE_EQ(xs.back(), kTraceLeft + 2 * 399);
       }},
      {"FileAt5msPerDivisionDrawsEverySampleToo",
       [](DocumentState&, DataWindowState& s) { s.timeZoomIndex = kFiveMilli; }, 0.0,
       [](const std::vector<OutputCall>&, const std::vector<OutputCall>& data) {
         EXPECT_EQ(CountOf(data, OutputOperation::DrawSegment), 0u);
         // The same count as on the screen: at two units per sample both devices get the path
         // variant.
         EXPECT_EQ(CountOf(data, OutputOperation::LineTo), 399u);
       }},
      {"PathsHoldAtMostSegmentsPerPathLines",
       [](DocumentState&, DataWindowState& s) { s.timeZoomIndex = kTenMicro; }, 0.0,
       [](const std::vector<OutputCall>&, const std::vector<OutputCall>& data) {
         const std::size_t lines = CountOf(data, OutputOperation::LineTo);
         EXPECT_EQ(LongestPath(data), 1000u);
         // Division rounded up, as the last path may be shorter: 3986 lines would give 4985 / 1000
         // = 4 strokes.
         EXPECT_EQ(CountOf(data, OutputOperation::StrokePath), (lines + 999) / 1000);
       }},
      {"OneSegmentPerPathStrokesEverySegment",
       [](DocumentState&, DataWindowState& s) {
         s.timeZoomIndex = kFiveMilli;
         s.segmentsPerPath = 1;
       },
       0.0,
       [](const std::vector<OutputCall>&, const std::vector<OutputCall>& data) {
         EXPECT_EQ(LongestPath(data), 1u);
         // The bound leaves out the final LineTo, whose stroke is the last call and has no MoveTo
         // after it.
         for (std::size_t k = 0; k + 2 < data.size(); ++k) {
           if (data[k].operation != OutputOperation::LineTo) continue;
           EXPECT_EQ(data[k + 1].operation, OutputOperation::StrokePath) << k;
           EXPECT_EQ(data[k + 2].operation, OutputOperation::MoveTo) << "the next path starts there";
           // Each new path starts at the exact point where the last one ended, so cutting a trace
           // into paths leaves no break in it.
           EXPECT_EQ(data[k + 2].numbers, data[k].numbers);
         }
       }},
      {"ColumnsFarBelowThePlotStayAtTwicePlotHeight",
       [](DocumentState&, DataWindowState& s) {
         s.timeZoomIndex = kTenMicro;
         // A top of 1 uA puts picoampere samples far below the plot. Their y is held at 2 * 400 =
         // 800 instead of growing without bound.
         s.topCurrent = 1e-6;
       },
       1.0,
       [](const std::vector<OutputCall>&, const std::vector<OutputCall>& data) {
         ASSERT_FALSE(data.empty());
         // One unit more at the column's bottom end, as every column has.
         for (double y : Ys(data)) EXPECT_TRUE(y == 2 * kTraceHeight || y == 2 * kTraceHeight + 1) << y;
       }},
      {"SamplesFarAboveThePlotStayAtMinusTwicePlotHeight",
       [](DocumentState&, DataWindowState& s) {
         s.timeZoomIndex = kFiveMilli;
         // With the top at -1 uA the samples lie far above the plot. The file variant draws
         // points, not columns, so each y is exactly -800 with no extra unit.
         s.topCurrent = -1e-6;
       },
       0.0,
       [](const std::vector<OutputCall>&, const std::vector<OutputCall>& data) {
         ASSERT_FALSE(data.empty());
         for (double y : Ys(data)) EXPECT_EQ(y, -2 * kTraceHeight);
       }},
      {"ADisplayStartBeforeTheSweepDrawsItsFirstSampleInsideThePlot",
       [](DocumentState&, DataWindowState& s) {
         s.timeZoomIndex = kTenMicro;
         s.displayStart = -0.1;  // 200 units at 0.5 ms per unit
       },
       1.0,
       [](const std::vector<OutputCall>& all, const std::vector<OutputCall>& data) {
         const std::vector<double> xs = Xs(data, OutputOperation::DrawSegment);
         ASSERT_FALSE(xs.empty());
         // The 0.1 s before the sweep take 0.1 / 0.0005 = 200 units, so the first column is 201.
         // Nothing is drawn for the time without samples.
         EXPECT_EQ(xs.front(), kTraceLeft + 200);
         EXPECT_EQ(xs.back(), kTraceRight);
         EXPECT_EQ(CallsInColor(all, RgbColor{0, 65535, 0}).size(), 1u) << "the zero line";
       }},
      {"ADisplayStartPastTheLastSampleDrawsNoDataZeroLineOrTemplate",
       [](DocumentState& d, DataWindowState& s) {
         s.timeZoomIndex = kTenMicro;
         s.displayStart = 1.0;  // sample 10000 of 10000
         // Gives the document a template, so that the absence of its colour below is not simply
         // for want of one.
         ASSERT_TRUE(ResizeLeakTemplate(DocumentFrame(&d), 100));
         d.leakTemplate.templateInterval = kTenKilohertz;
       },
       1.0,
       [](const std::vector<OutputCall>& all, const std::vector<OutputCall>& data) {
         EXPECT_TRUE(data.empty());
         EXPECT_TRUE(CallsInColor(all, RgbColor{0, 65535, 0}).empty()) << "no zero line";
         EXPECT_TRUE(CallsInColor(all, RgbColor{65535, 65535, 0}).empty()) << "no leak template";
       }},
      {"ARelevantSegmentAcrossThePlotIsABarWithoutBoundaryLines",
       [](DocumentState& d, DataWindowState& s) {
         s.timeZoomIndex = kFiveMilli;
         // The plot's 800 units cover 40 ms, from 0.5 to 0.54 s, so the boundaries at 0.2 and 0.9
         // s lie on either side of the view.
         s.displayStart = 0.5;
         SweepRecord* r = CurrentSweepRecord(&d);
         ASSERT_EQ(r->boundaryCount, 2);
         r->boundaries[0] = 0.2;
         r->boundaries[1] = 0.9;
       },
       1.0,
       [](const std::vector<OutputCall>& all, const std::vector<OutputCall>&) {
         const std::vector<OutputCall> bars = CallsInColor(all, RgbColor{0, 0, 65535});
         ASSERT_EQ(bars.size(), 3u);
         EXPECT_EQ(bars[0].operation, OutputOperation::MoveTo);
         // The bar runs two units below the plot's top, 20 + 2 = 22, and is cut to the trace
         // limits 1 and 799.
         EXPECT_EQ(bars[0].numbers, (std::vector<double>{kTraceLeft, 22}));
         EXPECT_EQ(bars[1].operation, OutputOperation::LineTo);
         EXPECT_EQ(bars[1].numbers, (std::vector<double>{kTraceRight, 22}));
         EXPECT_EQ(bars[2].operation, OutputOperation::StrokePath);
       }},
      {"ASegmentInsideThePlotIsABarJoinedByTwoBoundaryLines",
       [](DocumentState& d, DataWindowState& s) {
         s.timeZoomIndex = kFiveMilli;
         s.displayStart = 0.0;
         SweepRecord* r = CurrentSweepRecord(&d);
         // The expected x are 200.5 and 400.5 without their fraction. The half unit keeps rounding
         // errors in the division from tipping the result to a neighbouring unit.
         r->boundaries[0] = 0.010025;  // 200.5 units from the origin
         r->boundaries[1] = 0.020025;
       },
       1.0,
       [](const std::vector<OutputCall>& all, const std::vector<OutputCall>&) {
         const std::vector<OutputCall> bars = CallsInColor(all, RgbColor{0, 0, 65535});
         const std::vector<OutputOperation> ops = {
             OutputOperation::MoveTo, OutputOperation::LineTo, OutputOperation::StrokePath,  // start line
             OutputOperation::MoveTo, OutputOperation::LineTo, OutputOperation::StrokePath,  // bar
             OutputOperation::MoveTo, OutputOperation::LineTo, OutputOperation::StrokePath,  // end line
         };
         ASSERT_EQ(bars.size(), ops.size());
         for (std::size_t k = 0; k < ops.size(); ++k) EXPECT_EQ(bars[k].operation, ops[k]) << k;
         // The start line rises from the plot's bottom to the bar's level, the bar runs on to x
         // 400, and the end line meets it there, so the three strokes join at their corners.
         EXPECT_EQ(bars[0].numbers, (std::vector<double>{200, 420}));
         EXPECT_EQ(bars[1].numbers, (std::vector<double>{200, 22}));
         EXPECT_EQ(bars[4].numbers, (std::vector<double>{400, 22}));
         EXPECT_EQ(bars[7].numbers, (std::vector<double>{400, 22}));
       }},
  };
  for (const TraceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Must come before setUp, which changes only the fields its row is about.
    ResetView();
    c.setUp(*document, S());
    const std::vector<OutputCall> all = Traces(c.deviceFactor, kPlot);
    // A failed ASSERT inside a check leaves only that lambda, so the remaining rows still run.
    c.check(all, CallsInColor(all, S().dataColor));
  }
}

// A step between two columns shows in the second: its segment runs from
// the first column's level to the new one.
TEST_F(DataWindowTest, ColumnsJoinAStepToThePreviousColumnsExtreme) {
  // Sample 2000 lies at 0.2 s, 400 units into the plot, so there are flat columns on both sides of
  // the step.
  OpenSweep(10000, kTenKilohertz, [](std::int32_t i) { return i < 2000 ? 0.0 : 2e-12; });
  document->dataWindow.timeZoomIndex = kTenMicro;
  document->dataWindow.displayStart = 0;
  const std::vector<OutputCall> data = CallsInColor(Traces(1.0, kPlot), document->dataWindow.dataColor);
  const double y0 = DataCurrentToY(document->dataWindow, kPlot.top, 0.0);
  // The samples are kept as floats.
  const double y2 = DataCurrentToY(document->dataWindow, kPlot.top, static_cast<float>(2e-12));
  // y grows downwards, so the higher current must have the smaller y. The search below relies on
  // the two levels being different.
  ASSERT_LT(y2, y0);
  std::size_t step = 0;
  while (step < data.size() && data[step].numbers[1] != y2) ++step;
  // These bounds make the neighbours at step - 1 and step + 1 valid to index, and fail here if the
  // search found no column at the new level.
  ASSERT_GT(step, 100u);
  ASSERT_LT(step + 1, data.size());
  EXPECT_EQ(data[step - 1].numbers, (std::vector<double>{data[step - 1].numbers[0], y0, data[step - 1].numbers[0], y0 + 1}))
      << "a flat column marks one unit";
  EXPECT_EQ(data[step].numbers[3], y0 + 1) << "the step's column reaches back to the old level";
  // The column after the step is flat again: only the first column at the new level is stretched
  // back to the old one.
  EXPECT_EQ(data[step + 1].numbers[1], y2);
  EXPECT_EQ(data[step + 1].numbers[3], y2 + 1);
}

// lastX and lastLevel describe the last LineTo, the call just before the final stroke.
struct StepTraceCase {
  const char* name;
  double displayStart;
  bool dialogOpen;
  double lastX;      // where the trace ends
  double lastLevel;  // A, the level it ends on
};

TEST_F(DataWindowTest, StepTraceEndsAtTheSweepsEndOrHalfARiseTimeAfterTheLastEvent) {
  OpenSweep(10000, kTenKilohertz, [](std::int32_t) { return 0.0; });
  AddEvent(0.1, 0.0, 1e-12);
  AddEvent(0.2, 1e-12, 0.0);
  // Half the rise time is 0.5 ms, so with the dialog open the trace stops at 0.2005 s. Seen from
  // 0.19 s that is 0.0105 / 5e-5 = 210 units, x 211.
  document->dataSettings.riseTime = 1e-3;  // ten samples: the search looked five samples on
  DataWindowState& s = document->dataWindow;
  s.timeZoomIndex = kFiveMilli;  // 50 us per unit
  const StepTraceCase cases[] = {
      {"DialogClosed", 0.19, false, kTraceRight, 0.0},
      {"DialogOpen", 0.19, true, kTraceLeft + (0.2005 - 0.19) / 5e-5, 0.0},
      {"AllEventsBeforeTheView", 0.5, false, kTraceRight, 0.0},
  };
  for (const StepTraceCase& c : cases) {
    SCOPED_TRACE(c.name);
    s.displayStart = c.displayStart;
    // The frame serves as a non-null pointer here; no dialog is opened.
    s.detectionDialog = c.dialogOpen ? frame : nullptr;
    const std::vector<OutputCall> trace = CallsInColor(Traces(1.0, kPlot), s.reconstructedColor);
    // Cleared before the ASSERTs, since a failing one leaves the test at once and would keep the
    // pointer set during tear-down.
    s.detectionDialog = nullptr;
    ASSERT_GE(trace.size(), 3u);
    const OutputCall& last = trace[trace.size() - 2];
    ASSERT_EQ(last.operation, OutputOperation::LineTo);
    EXPECT_NEAR(last.numbers[0], c.lastX, 1e-6);
    EXPECT_NEAR(last.numbers[1], DataCurrentToY(s, kPlot.top, c.lastLevel), 1e-6);
    EXPECT_EQ(trace.back().operation, OutputOperation::StrokePath);
  }
  // All events before the view: one level from the last event to the edge.
  s.displayStart = 0.5;
  const std::vector<OutputCall> trace = CallsInColor(Traces(1.0, kPlot), s.reconstructedColor);
  ASSERT_EQ(trace.size(), 3u);
  // The path starts at the event's true place, 1 - 6000 = -5999, far left of the plot; x is not
  // held at the edge.
  EXPECT_NEAR(trace[0].numbers[0], kTraceLeft + (0.2 - 0.5) / 5e-5, 1e-6);
}

TEST_F(DataWindowTest, TheSelectedEventIsDrawnAgainInTheProposalColour) {
  OpenSweep(10000, kTenKilohertz, [](std::int32_t) { return 0.0; });
  AddEvent(0.01, 0.0, 1e-12);
  AddEvent(0.02, 1e-12, 0.0);
  DataWindowState& s = document->dataWindow;
  s.timeZoomIndex = kFiveMilli;
  s.displayStart = 0;
  // Index 1 is the event at 0.02 s. Its drawing starts at the event before it, at 0.01 s, on the
  // level that held between the two.
  document->fileTable.selectedEvent = 1;
  const std::vector<OutputCall> marked = CallsInColor(Traces(1.0, kPlot), s.proposedEventColor);
  const double x0 = DataTimeToX(s, kTraceLeft, 0.01), x1 = DataTimeToX(s, kTraceLeft, 0.02);
  const double high = DataCurrentToY(s, kPlot.top, 1e-12), low = DataCurrentToY(s, kPlot.top, 0.0);
  // The last point repeats because no later event follows to which the new level could extend.
  const std::vector<std::vector<double>> points = {{x0, high}, {x1, high}, {x1, low}, {x1, low}};
  ASSERT_EQ(marked.size(), 5u);
  for (std::size_t k = 0; k < points.size(); ++k) EXPECT_EQ(marked[k].numbers, points[k]) << k;
  EXPECT_EQ(marked[4].operation, OutputOperation::StrokePath);

  // -1 stands for no selected event, and then nothing is drawn in the proposal colour.
  document->fileTable.selectedEvent = -1;
  EXPECT_TRUE(CallsInColor(Traces(1.0, kPlot), s.proposedEventColor).empty());
}

// The handles are where the proposal is drawn during detection, and cannot
// be hit after any drawing outside it.
TEST_F(DataWindowTest, ProposalHandlesFollowTheDrawingAndVanishOutsideDetection) {
  OpenSweep(10000, kTenKilohertz, [](std::int32_t) { return 0.0; });
  DataWindowState& s = document->dataWindow;
  s.timeZoomIndex = kFiveMilli;
  s.displayStart = 0;
  s.detectionMode = 1;
  s.proposal.proposalTime = 0.02;  // 400 units in
  s.proposal.proposalBefore = 0;
  s.proposal.proposalAfter = 1e-12;
  const std::vector<OutputCall> drawn = CallsInColor(Traces(1.0, kPlot), s.proposedEventColor);
  ASSERT_EQ(drawn.size(), 5u);
  // The handles are whole-number rectangles, so the expected values are cut to int in the same
  // way.
  const int x = static_cast<int>(DataTimeToX(s, kTraceLeft, 0.02));
  const int yb = static_cast<int>(DataCurrentToY(s, kPlot.top, 0.0));
  const int ya = static_cast<int>(DataCurrentToY(s, kPlot.top, 1e-12));
  // 798 / 8 = 99.75 units. With x at 401 the level handles reach from 301 to 401 and from 401 to
  // 500 once cut to int.
  const double division = (kTraceRight - kTraceLeft) / 8;
  EXPECT_EQ(s.beforeHandleRect, (WindowRect{static_cast<int>(x - division), yb - 2, x, yb + 2}));
  // The level after is higher than the one before, so ya is the smaller y and forms the top.
  EXPECT_EQ(s.stepHandleRect, (WindowRect{x - 2, ya, x + 2, yb}));
  EXPECT_EQ(s.afterHandleRect, (WindowRect{x, ya - 2, static_cast<int>(x + division), ya + 2}));

  s.detectionMode = 0;
  // The handles are set while drawing, so the new mode shows in them only after another pass.
  Traces(1.0, kPlot);
  for (const WindowRect& r : {s.beforeHandleRect, s.stepHandleRect, s.afterHandleRect}) EXPECT_EQ(r, WindowRect{});
}

// A proposal level far beyond the plot (a recording in other units) or not a
// number gives handles that saturate instead of wrapping around.
TEST_F(DataWindowTest, ProposalHandlesFarOffThePlotSaturate) {
  OpenSweep(10000, kTenKilohertz, [](std::int32_t) { return 0.0; });
  DataWindowState& s = document->dataWindow;
  s.timeZoomIndex = kFiveMilli;
  s.displayStart = 0;
  s.detectionMode = 1;
  s.proposal.proposalTime = 0.02;
  s.proposal.proposalBefore = 0;
  // The limits expected of a handle whose y does not fit an int. Top and bottom are then equal,
  // because the two-unit margin cannot go past the limit.
  constexpr int kLowest = std::numeric_limits<int>::min(), kHighest = std::numeric_limits<int>::max();
  struct Case {
    double after;
    // A huge positive level lies far above the plot and gives the lowest int, a huge negative one
    // the highest. Not-a-number gives 0 for both edges, without the margin.
    int afterTop, afterBottom;
  } cases[] = {{1e30, kLowest, kLowest}, {-1e30, kHighest, kHighest}, {std::nan(""), 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    s.proposal.proposalAfter = c.after;
    Traces(1.0, kPlot);
    EXPECT_EQ(s.afterHandleRect.top, c.afterTop);
    EXPECT_EQ(s.afterHandleRect.bottom, c.afterBottom);
    // For -1e30 the new level lies below the old one, so top and bottom must trade places to stay
    // in order. Equal values are allowed, but the width must stay positive.
    EXPECT_LE(s.stepHandleRect.top, s.stepHandleRect.bottom);
    EXPECT_LT(s.stepHandleRect.left, s.stepHandleRect.right);
  }
}

}  // namespace
