// The four histogram dialogs, run through the histogram menus' commands and
// answered by the harness: what OK stores, when the histogram is rebuilt and
// when its window is redrawn, and which field values grey OK.
#include <gtest/gtest.h>

#include <string>

#include "analysis_commands/histogram_dialogs.h"
#include "resources/vyr/histogram_dialog_templates.h"
#include "tests/analysis_commands/dialog_fixture.h"

namespace {

using plat::testing::DialogDriver;

class HistogramDialogsTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    LoadTestSweep();
    window = Open(WindowKind::SweepHistogram);
    ASSERT_NE(window, nullptr);
  }
  AmplitudeHistogram& Hist() { return document->sweepHistogram; }
  // A mark in the bins that only a rebuild takes away.
  void MarkBins() {
    ASSERT_NE(Hist().bins, nullptr);
    Hist().bins[1].count = 12345;
  }
  bool Rebuilt() const { return document->sweepHistogram.bins[1].count != 12345; }
  WindowRecord* window = nullptr;
};

// Filter: the range is stored in order, whichever way it was typed; OK with
// the stored mode and range neither rebuilds nor redraws.
TEST_F(HistogramDialogsTest, FilterStoresTheRangeInOrderAndRebuildsOnlyOnAChange) {
  struct Case {
    int mode;  // 0-based entry
    const char* low;
    const char* high;
    double storedLow, storedHigh;
    bool rebuilt;
  };
  const Case cases[] = {
      {1, "5", "-5", -5e-12, 5e-12, true},   // "Include", typed the wrong way round
      {1, "-5", "5", -5e-12, 5e-12, false},  // the same again
      {2, "-5", "5", -5e-12, 5e-12, true},   // "Exclude"
      {0, "-100", "100", -1e-10, 1e-10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.low << " " << c.high);
    MarkBins();
    h.OnModal(kHistogramFilterDialogId, [&](DialogDriver& d) {
      d.Choose(kHistogramFilterMode, c.mode);
      d.Type(kHistogramFilterLow, c.low);
      d.Type(kHistogramFilterHigh, c.high);
      d.Click(kHistogramDialogOk);
    });
    DispatchSweepHistogramMenu(frame, 4);
    EXPECT_EQ(h.PendingScripts(), 0u);
    EXPECT_EQ(Hist().filterMode, c.mode);
    EXPECT_EQ(Hist().filterLow, c.storedLow);
    EXPECT_EQ(Hist().filterHigh, c.storedHigh);
    EXPECT_EQ(Rebuilt(), c.rebuilt);
    EXPECT_EQ(Refreshed(window), c.rebuilt);
    h.Pump();
  }
  // All of the axis, 0 to 5 pA: the samples are single precision, so 5 pA
  // lies a hair below the axis's end, in its last bin; 6 to 9 pA lie past it.
  EXPECT_EQ(Hist().includedCount, 600) << "samples 0 to 5 pA";
  h.OnModal(kHistogramFilterDialogId, [](DialogDriver& d) {
    EXPECT_EQ(d.Selection(kHistogramFilterMode), 0);
    EXPECT_EQ(d.Text(kHistogramFilterLow), "-1.00E+02");
    d.Choose(kHistogramFilterMode, 1);
    d.Type(kHistogramFilterLow, "-5");
    d.Type(kHistogramFilterHigh, "2.52");
    d.Click(kHistogramDialogOk);
  });
  DispatchSweepHistogramMenu(frame, 4);
  // Include -5 to 2.52 pA: only the bins wholly inside count, so the one of
  // 2.50 to 2.55 pA is out too.
  EXPECT_EQ(Hist().includedCount, 300) << "samples 0, 1 and 2 pA: 100 each";
}

// Scaling: a new axis or count division rebuilds the histogram; the minimum
// ticks and the deviation multiplier only redraw it; no change does neither.
TEST_F(HistogramDialogsTest, ScalingRebuildsForTheAxisAndRedrawsForTheRest) {
  struct Case {
    int item;
    const char* text;
    bool rebuilt, redrawn;
  };
  const Case cases[] = {
      {kHistogramScalingDeviation, "2.5", false, true},
      {kHistogramScalingCountsPerTick, "500", true, true},
      {kHistogramScalingMinYTicks, "4", false, true},
      {kHistogramScalingTickCount, "10", true, true},
      {kHistogramScalingOrigin, "-1", true, true},
      {0, "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    MarkBins();
    h.OnModal(kHistogramScalingDialogId, [&](DialogDriver& d) {
      if (c.item != 0) d.Type(c.item, c.text);
      d.Click(kHistogramDialogOk);
    });
    DispatchSweepHistogramMenu(frame, 2);
    EXPECT_EQ(Rebuilt(), c.rebuilt);
    EXPECT_EQ(Refreshed(window), c.redrawn);
    h.Pump();
  }
  EXPECT_EQ(Hist().deviationMultiplier, 2.5);
  EXPECT_EQ(Hist().countsPerTick, 500);
  EXPECT_EQ(Hist().minYTicks, 4);
  EXPECT_EQ(Hist().tickCount, 10);
  EXPECT_EQ(Hist().origin, -1e-12);
  // Cancel keeps everything.
  h.OnModal(kHistogramScalingDialogId, [](DialogDriver& d) {
    d.Type(kHistogramScalingTickStep, "3");
    d.Click(kHistogramDialogCancel);
  });
  DispatchSweepHistogramMenu(frame, 2);
  EXPECT_EQ(Hist().tickStep, 1e-12);
}

TEST_F(HistogramDialogsTest, ScalingFieldsOutsideTheirRangesGreyOk) {
  struct Case {
    int item;
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {kHistogramScalingMinYTicks, "1", false},   {kHistogramScalingMinYTicks, "2", true},
      {kHistogramScalingMinYTicks, "3001", false}, {kHistogramScalingBinsPerTick, "0", false},
      {kHistogramScalingBinsPerTick, "30000", true}, {kHistogramScalingTickCount, "30001", false},
      {kHistogramScalingCountsPerTick, "300001", false}, {kHistogramScalingCountsPerTick, "300000", true},
      {kHistogramScalingTickStep, "", false},     {kHistogramScalingTickStep, "0", false},
      {kHistogramScalingOrigin, "", true},        {kHistogramScalingOrigin, "-3.5", true},
      {kHistogramScalingDeviation, "0", false},
      // Axes whose bin edges, scales and exports would leave the doubles.
      {kHistogramScalingOrigin, "1.7976931348623157e308", false}, {kHistogramScalingOrigin, "-1e53", false},
      {kHistogramScalingOrigin, "-1e52", true},   {kHistogramScalingTickStep, "1e53", false},
      {kHistogramScalingTickStep, "1e-40", false}, {kHistogramScalingTickStep, "1e-37", true},
      {kHistogramScalingDeviation, "1e300", false}, {kHistogramScalingDeviation, "1e-300", false},
  };
  for (const Case& c : cases) {
    h.OnModal(kHistogramScalingDialogId, [&](DialogDriver& d) {
      d.Type(c.item, c.text);
      EXPECT_EQ(d.Enabled(kHistogramDialogOk), c.valid) << c.item << " '" << c.text << "'";
      d.Click(kHistogramDialogCancel);
    });
    DispatchSweepHistogramMenu(frame, 2);
  }
  EXPECT_EQ(Hist().minYTicks, 2);
  EXPECT_EQ(Hist().binsPerTick, 20);
}

// Fit Settings takes a positive tolerance (one of 0 or less could never be
// met) and a positive iteration limit, and redraws nothing.
TEST_F(HistogramDialogsTest, FitSettingsStoreTheToleranceAndLimitWithoutARedraw) {
  for (void (*dispatch)(WindowRecord*, int) : {DispatchSweepHistogramMenu, DispatchSelectionHistogramMenu}) {
    h.OnModal(kHistogramFitSettingsDialogId, [](DialogDriver& d) {
      EXPECT_EQ(d.Text(kHistogramFitTolerance), "1.00E-04");
      EXPECT_EQ(d.Text(kHistogramFitMaxIterations), "20");
      d.Type(kHistogramFitMaxIterations, "0");
      EXPECT_FALSE(d.Enabled(kHistogramDialogOk));
      d.Type(kHistogramFitMaxIterations, "2147483647");
      EXPECT_TRUE(d.Enabled(kHistogramDialogOk));
      for (const char* refused : {"-1", "0", "", "-1E-300"}) {
        d.Type(kHistogramFitTolerance, refused);
        EXPECT_FALSE(d.Enabled(kHistogramDialogOk)) << "'" << refused << "'";
      }
      d.Type(kHistogramFitTolerance, "2.5E-07");
      EXPECT_TRUE(d.Enabled(kHistogramDialogOk));
      d.Click(kHistogramDialogOk);
    });
    dispatch(frame, 6);
  }
  for (const AmplitudeHistogram* h : {&document->sweepHistogram, &document->selectionHistogram}) {
    EXPECT_EQ(h->fitTolerance, 2.5e-7);
    EXPECT_EQ(h->fitMaxIterations, 2147483647);
  }
  EXPECT_FALSE(Refreshed(window));
}

// Style stores the switches and refreshes the window at once; with only the
// Fit Parameters window open it stores them and draws nothing.
TEST_F(HistogramDialogsTest, StyleStoresTheSwitchesAndRefreshesAnOpenWindow) {
  h.OnModal(kHistogramStyleDialogId, [](DialogDriver& d) {
    EXPECT_EQ(d.Selection(kHistogramStyleBars), 0);
    EXPECT_EQ(d.Selection(kHistogramStyleFit), 0);
    EXPECT_TRUE(d.Checked(kHistogramStyleAxes));
    d.Choose(kHistogramStyleBars, 2);
    d.Choose(kHistogramStyleFit, 1);
    d.Click(kHistogramStyleAxes);
    d.Click(kHistogramDialogOk);
  });
  DispatchSweepHistogramMenu(frame, 3);
  EXPECT_EQ(Hist().barStyle, 2);
  EXPECT_EQ(Hist().fitDisplay, 1);
  EXPECT_EQ(Hist().showAxes, 0);
  EXPECT_EQ(Hist().showLabels, 1);
  EXPECT_TRUE(Refreshed(window));
  h.Pump();

  DestroyAnalysisWindow(WindowKind::SweepHistogram, window);
  WindowRecord* fit = Open(WindowKind::SweepFitParameters);
  ASSERT_NE(fit, nullptr);
  h.OnModal(kHistogramStyleDialogId, [](DialogDriver& d) {
    EXPECT_EQ(d.Selection(kHistogramStyleBars), 2);
    d.Click(kHistogramStyleLabels);
    d.Click(kHistogramDialogOk);
  });
  DispatchSweepHistogramMenu(frame, 3);
  EXPECT_EQ(Hist().showLabels, 0);
  EXPECT_FALSE(Refreshed(fit));
}

// The Selection Histogram's dialogs edit the selection histogram alone.
TEST_F(HistogramDialogsTest, TheSelectionDialogsEditTheSelectionHistogram) {
  h.OnModal(kHistogramFitSettingsDialogId, [](DialogDriver& d) {
    d.Type(kHistogramFitMaxIterations, "7");
    d.Click(kHistogramDialogOk);
  });
  DispatchSelectionHistogramMenu(frame, 6);
  h.OnModal(kHistogramScalingDialogId, [](DialogDriver& d) {
    d.Type(kHistogramScalingDeviation, "3");
    d.Click(kHistogramDialogOk);
  });
  DispatchSelectionHistogramMenu(frame, 2);
  EXPECT_EQ(document->selectionHistogram.fitMaxIterations, 7);
  EXPECT_EQ(document->selectionHistogram.deviationMultiplier, 3.0);
  EXPECT_EQ(Hist().fitMaxIterations, 20);
  EXPECT_EQ(Hist().deviationMultiplier, 1.0);
}

}  // namespace
