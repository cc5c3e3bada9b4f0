/*
 * Checks the Data window's view arithmetic (zoom steps, scroll ranges, display start) and the pass
 * that clears redraw flags. The tests work on the fixture's document directly, without opening a
 * window, and read the results back from its window state. Values set for one computation stay in
 * the document for the next, so later steps in a test change only what differs.
 */
#include "analysis_windows/window_services.h"

#include <limits>

#include "analysis/data_view.h"
#include "tests/analysis/test_support.h"

namespace {

using WindowServicesTest = DocumentTest;

// The expected values follow 1-2-5 steps, three indices to a decade: time index 14 is 5 ms, 20 is
// 0.5 s and 21 is 1 s. The tolerance is relative, since the values run from 1e-13 to 500.
TEST_F(WindowServicesTest, ZoomTables) {
  struct Case {
    int currentIndex, timeIndex;
    double current, time;
  };
  const Case cases[] = {
      {2, 14, 0.5e-12, 5e-3},  // a new document: 5 ms and 0.5 pA per division
      {0, 0, 0.1e-12, 0.1e-6},
      {41, 29, 5.0, 500.0},
      {11, 20, 500e-12, 0.5},
      {12, 21, 1e-9, 1.0},
      {30, 8, 1e-3, 50e-6},
  };
  EXPECT_EQ(document->dataWindow.currentZoomIndex, 2);
  EXPECT_EQ(document->dataWindow.timeZoomIndex, 14);
  for (const Case& c : cases) {
    document->dataWindow.currentZoomIndex = c.currentIndex;
    document->dataWindow.timeZoomIndex = c.timeIndex;
    EXPECT_NEAR(GetDataCurrentPerDivision(document), c.current, c.current * 1e-12) << c.currentIndex;
    EXPECT_NEAR(GetDataTimePerDivision(document), c.time, c.time * 1e-12) << c.timeIndex;
  }
}

TEST_F(WindowServicesTest, HorizontalRangeOfAOneSecondSweep) {
  DataSettings& d = document->dataSettings;
  d.loadedStart = 0;
  d.loadedInterval = 1e-4;
  d.loadedPoints = 10000;
  document->dataWindow.displayStart = 0;
  ComputeDataHorizontalScrollRange(document);
  // Four divisions of 5 ms before the sweep. The sweep itself spans 200 divisions; with those four
  // and one more, the count is 205.
  EXPECT_NEAR(document->dataWindow.minDisplayStart, -0.02, 1e-12);
  EXPECT_EQ(document->dataWindow.horizontalScrollCount, 205);
  EXPECT_EQ(document->dataWindow.horizontalScrollFactor, 1);

  // Far more divisions than a scroll bar holds: a coarser factor.
  d.loadedPoints = 2000000000;
  // Two million seconds at 5 ms make 4e8 divisions, so 32767 positions need a factor above 12,000.
  d.loadedInterval = 1e-3;
  ComputeDataHorizontalScrollRange(document);
  EXPECT_GT(document->dataWindow.horizontalScrollFactor, 1);
  EXPECT_LE(document->dataWindow.horizontalScrollCount, 32767);

  d.loadedPoints = 0;
  ComputeDataHorizontalScrollRange(document);
  EXPECT_EQ(document->dataWindow.horizontalScrollCount, 1);
}

TEST_F(WindowServicesTest, VerticalRangeCoversZeroAndTheSweep) {
  DataSettings& d = document->dataSettings;
  d.loadedPoints = 100;
  d.maximum = 3.2e-12;
  d.minimum = -1.1e-12;
  document->dataWindow.topCurrent = 2e-12;  // view 2 pA .. -2 pA at 0.5 pA/div
  ComputeDataVerticalScrollRange(document);
  // The maximum of 3.2 pA rounds up to the next 0.5 pA division, 3.5 pA, which lies three
  // divisions above the view's top at 2 pA. The minimum of -1.1 pA is already inside the view.
  EXPECT_NEAR(document->dataWindow.scrollTopCurrent, 3.5e-12, 1e-24);
  // 3 divisions above the view, 0 below it.
  EXPECT_EQ(document->dataWindow.verticalScrollMax, 3);
}

// Ranges too long for any factor, or that are no number at all, still make
// a scroll range a scroll bar can show: the longest, or none.
TEST_F(WindowServicesTest, ScrollRangesBeyondTheDoublesStayShowable) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  DataSettings& d = document->dataSettings;
  DataWindowState& w = document->dataWindow;
  struct Case {
    const char* what;
    double maximum, top;
    std::int32_t factor, max;
  };
  // The largest float is about 6.8e50 divisions of 0.5 pA, far beyond a 32-bit factor, so factor
  // and range both stop at their limits. The last case follows an infinite one, so its factor of 1
  // also shows that nothing is carried over.
  const Case cases[] = {
      {"the largest sample, a view at zero", 3.4028235e38, 0, 2147483647, 32767},
      {"an infinite sample", inf, 0, 2147483647, 32767},
      {"a view top that is no number", 1e-12, nan, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    d.loadedPoints = 100;
    d.maximum = c.maximum;
    d.minimum = 0;
    w.topCurrent = c.top;
    ComputeDataVerticalScrollRange(document);
    EXPECT_EQ(w.verticalScrollFactor, c.factor);
    EXPECT_EQ(w.verticalScrollMax, c.max);
  }
  d.loadedPoints = 4;
  d.loadedStart = 0;
  // Four intervals of the largest double overflow to infinity, so the sweep's length is no finite
  // number.
  d.loadedInterval = 1.7976931348623157e308;
  w.displayStart = 0;
  ComputeDataHorizontalScrollRange(document);
  EXPECT_EQ(w.horizontalScrollFactor, 2147483647);
  EXPECT_EQ(w.horizontalScrollCount, 32767);
}

TEST_F(WindowServicesTest, RedrawClearsEveryFlagOfClosedWindows) {
  DocumentState* d = document;
  for (std::uint8_t* flag : {&d->dataWindow.redrawPending, &d->eventsWindow.redrawPending,
                             &d->sweepHistogramWindow.redrawPending, &d->sweepHistogramWindow.fitRedrawPending,
                             &d->filelistWindow.redrawPending, &d->modelWindow.redrawPending,
                             &d->datasetWindow.redrawPending, &d->selectionWindow.redrawPending,
                             &d->selectionHistogramWindow.redrawPending,
                             &d->selectionHistogramWindow.fitRedrawPending}) {
    *flag = 1;
  }
  RedrawPendingWindows(document);
  // The flags are unsigned, so they cannot cancel out: a sum of zero means every one was cleared.
  EXPECT_EQ(d->dataWindow.redrawPending + d->eventsWindow.redrawPending + d->sweepHistogramWindow.redrawPending +
                d->sweepHistogramWindow.fitRedrawPending + d->filelistWindow.redrawPending +
                d->modelWindow.redrawPending + d->datasetWindow.redrawPending + d->selectionWindow.redrawPending +
                d->selectionHistogramWindow.redrawPending + d->selectionHistogramWindow.fitRedrawPending,
            0);
}

TEST_F(WindowServicesTest, DisplayStartReportsChanges) {
  EXPECT_TRUE(SetDataDisplayStart(frame, 1.5));
  // Setting the value already held reports no change.
  EXPECT_FALSE(SetDataDisplayStart(frame, 1.5));
  EXPECT_DOUBLE_EQ(document->dataWindow.displayStart, 1.5);
}

}  // namespace
