// The histogram and filter dialogs answered by scripts: what each field
// accepts (a refusal greys OK), what OK stores and which windows it marks,
// that Cancel stores nothing, and the Filter Levels range that is stored in
// order and changes nothing when confirmed unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/formats/histogram_bar_style.h"
#include "fitting/document.h"
#include "fitting/duration_histogram.h"
#include "fitting_ui/filter_dialogs.h"
#include "fitting_ui/fit_parameters_windows.h"
#include "fitting_ui/histogram_dialogs.h"
#include "fitting_ui/window_kinds.h"
#include "platform/gfx/gfx.h"
#include "resources/pirnel/pirnel_histogram_dialogs.h"
#include "tests/fitting_ui/fit_windows_fixture.h"
#include "tests/support/fit_output/fit_recorder.h"

namespace {

using plat::testing::DialogDriver;

// Every test starts from the default table, 4 sweeps of 10 events alternating between levels 1 and
// 0, so the counts and ranges below can be worked out from it.
class HistogramDialogsTest : public FitWindowsTest {
 protected:
  void SetUp() override {
    FitWindowsTest::SetUp();
    ASSERT_TRUE(Load(SeededTableText(SeededTable{})));
  }
  // True only for an open window that still waits to be painted. A closed window gives false as
  // well, so a false result alone does not show that the window is open. Ask before the next Pump,
  // since painting empties the update rectangle.
  bool Invalidated(FitWindowKind kind) {
    WindowRecord* w = *FitWindowFieldsOf(document, kind).window;
    return w != nullptr && !plat::RectIsEmpty(plat::GetUpdateRect(w->hwnd));
  }
  // Opens the dialog that a table row names by its id. The script must be registered first,
  // because the dialog is answered while this call runs. An id without a case opens nothing, which
  // leaves its script pending for the tests to notice.
  void Run(int dialog) {
    switch (dialog) {
      case kAmplitudeScalingDialogId: RunAmplitudeHistogramScalingDialog(frame); break;
      case kDurationScalingDialogId: RunDurationHistogramScalingDialog(frame); break;
      case kFitSettingsDialogId: RunDurationFitSettingsDialog(frame); break;
      case kFitCorrectionDialogId: RunDurationCorrectionDialog(frame); break;
      case kFilterLevelsDialogId: RunFilterLevelsDialog(frame, LevelSetLevel); break;
      case kFilterSweepsDialogId: RunFilterSweepsDialog(frame); break;
      default: break;
    }
  }
};

// One text typed into one field of a freshly opened dialog; `accepted` is whether OK is expected
// to stay enabled after it.
struct FieldCase {
  int dialog;
  int item;
  const char* text;
  bool accepted;
};

TEST_F(HistogramDialogsTest, FieldsAcceptTheirRangesAndAnyRefusalGreysOk) {
  // Pairs of rows pin the edges of a range: 8000 is accepted and 8000.01 is refused, 1 tick is
  // refused and 2 are accepted. The values -2147483648 and 2147483647 are the ends of a 32-bit
  // integer, so those fields must take the whole range on that side.
  const FieldCase cases[] = {
      {kAmplitudeScalingDialogId, kAmplitudeScalingTicks, "1", false},
      {kAmplitudeScalingDialogId, kAmplitudeScalingTicks, "2", true},
      {kAmplitudeScalingDialogId, kAmplitudeScalingMinimum, "-8000", true},
      {kAmplitudeScalingDialogId, kAmplitudeScalingMinimum, "8000", true},
      {kAmplitudeScalingDialogId, kAmplitudeScalingMinimum, "8000.01", false},
      {kAmplitudeScalingDialogId, kAmplitudeScalingMinimum, "", true},
      {kAmplitudeScalingDialogId, kAmplitudeScalingTickWidth, "0", false},
      {kAmplitudeScalingDialogId, kAmplitudeScalingMinimumTicks, "1", false},
      {kDurationScalingDialogId, kDurationScalingFirstDecade, "-2147483648", true},
      {kDurationScalingDialogId, kDurationScalingDecades, "0", false},
      {kDurationScalingDialogId, kDurationScalingBinsPerDecade, "1", true},
      {kFitSettingsDialogId, kFitSettingsIterations, "0", false},
      {kFitSettingsDialogId, kFitSettingsIterations, "1", true},
      // A tolerance of 0 or less could never be met.
      {kFitSettingsDialogId, kFitSettingsTolerance, "0", false},
      {kFitSettingsDialogId, kFitSettingsTolerance, "-1E-04", false},
      {kFitSettingsDialogId, kFitSettingsTolerance, "1.0000E-06", true},
      {kFitCorrectionDialogId, kFitCorrectionFilterFrequency, "0", false},
      {kFitCorrectionDialogId, kFitCorrectionFilterFrequency, "100000", true},
      {kFilterLevelsDialogId, kFilterLevelsDurationLow, "-1", false},
      {kFilterLevelsDialogId, kFilterLevelsLevelHigh, "x", false},
      {kFilterLevelsDialogId, kFilterLevelsAmplitudeLow, "-3.5", true},
      {kFilterSweepsDialogId, kFilterSweepsFileLow, "0", false},
      {kFilterSweepsDialogId, kFilterSweepsIndexHigh, "2147483647", true},
  };
  for (const FieldCase& c : cases) {
    const std::string what = std::to_string(c.dialog) + " item " + std::to_string(c.item) + " \"" + c.text + "\"";
    // The script borrows `c` and `what` by reference, which holds because Run finishes with it
    // within the same pass of the loop.
    h.OnModal(c.dialog, [&](DialogDriver& d) {
      d.Type(c.item, c.text);
      EXPECT_EQ(d.Enabled(1), c.accepted) << what;
      d.Click(1);  // OK refuses while a field is refused
      if (!c.accepted) {
        EXPECT_TRUE(d.Open()) << what;
        // A refused OK leaves the dialog open, so the script has to leave through item 2 or Run
        // would not return.
        d.Click(2);
      }
    });
    // This is a copy rather than a reference, so it keeps the values from before the dialog. It is
    // taken anew for each case because accepted cases store into the same document, and a refused
    // one must be compared with what the case before it left.
    const FitDurationHistogramData before = document->durationHistogram;
    Run(c.dialog);
    if (!c.accepted) {
      EXPECT_EQ(document->durationHistogram.filterFrequency, before.filterFrequency) << what;
    }
  }
  // A script left over would mean that a dialog never opened and that its expectations never ran.
  EXPECT_EQ(h.PendingScripts(), 0u);
}

TEST_F(HistogramDialogsTest, ScalingStoresRebuildsAndMarksItsWindows) {
  OpenFitWindow(frame, FitWindowKind::DurationHistogram);
  h.Pump();
  // The check on fitRedrawPending below means something only while the fit window is closed.
  ASSERT_EQ(document->durationHistogramWindow.fitWindow, nullptr);
  h.OnModal(kDurationScalingDialogId, [](DialogDriver& d) {
    d.Type(kDurationScalingFirstDecade, "-4");
    d.Type(kDurationScalingDecades, "3");
    d.Type(kDurationScalingBinsPerDecade, "8");
    d.Click(kDurationScalingConstrain);
    d.Click(kDurationScalingOk);
  });
  RunDurationHistogramScalingDialog(frame);
  // A reference into the document, so the same name shows the stored values after the second
  // dialog too.
  const FitDurationHistogramData& a = document->durationHistogram;
  EXPECT_EQ(a.firstDecade, -4);
  EXPECT_EQ(a.decades, 3);
  EXPECT_EQ(a.binsPerDecade, 8);
  // 3 decades of 8 bins each make 24 regular bins.
  EXPECT_EQ(GetFitDurationRegularBinCount(&a), 24);
  EXPECT_TRUE(Invalidated(FitWindowKind::DurationHistogram));
  // The closed fit window is not marked.
  EXPECT_EQ(document->durationHistogramWindow.fitRedrawPending, 0);

  // Cancel after typing stores nothing.
  const std::uint8_t constrain = a.constrainToPositive;
  h.OnModal(kDurationScalingDialogId, [](DialogDriver& d) {
    // The dialog opens with the value stored by the first OK, which shows that it is filled from
    // the document.
    EXPECT_EQ(d.Text(kDurationScalingFirstDecade), "-4");
    d.Type(kDurationScalingDecades, "7");
    d.Click(kDurationScalingConstrain);
    d.Click(kDurationScalingCancel);
  });
  RunDurationHistogramScalingDialog(frame);
  EXPECT_EQ(a.decades, 3);
  EXPECT_EQ(a.constrainToPositive, constrain);
  EXPECT_EQ(h.PendingScripts(), 0u);
}

// Bins that cannot be had are reported once for the OK that asked for
// them: the repaint that follows draws an empty histogram without asking
// again, and the next OK asks anew.
TEST_F(HistogramDialogsTest, BinsThatCannotBeHadAreReportedOncePerRequest) {
  OpenFitWindow(frame, FitWindowKind::DurationHistogram);
  h.Pump();
  std::vector<std::string> shown;
  // Each message box that is answered adds its text to `shown`, so the size of the list counts the
  // reports.
  auto answer = [&shown](DialogDriver& d) {
    shown.push_back(d.Text(plat::kMessageBoxTextId));
    d.Click(plat::kAnswerOk);
  };
  // Two different requests, each too large, show that the second OK is reported again although the
  // first had already failed.
  for (const char* bins : {"1000000000", "2000000000"}) {
    h.OnModal(kDurationScalingDialogId, [bins](DialogDriver& d) {
      d.Type(kDurationScalingBinsPerDecade, bins);
      d.Click(kDurationScalingOk);
    });
    h.OnMessageBox(answer);
    RunDurationHistogramScalingDialog(frame);
    h.Pump();
    // The first Pump paints after the OK; this refresh and the Pump after it force one more paint,
    // which must not report again.
    RefreshFitWindow(FitWindowKind::DurationHistogram, document->durationHistogramWindow.window);
    h.Pump();
  }
  // Two requests give exactly two reports. The assertion also guards the access to shown[0] below.
  ASSERT_EQ(shown.size(), 2u);
  // rfind with position 0 can match only at the start, so this tests the beginning of the message
  // and leaves the rest of its text open.
  EXPECT_EQ(shown[0].rfind("Insufficient memory for duration histogram.", 0), 0u) << shown[0];
  // After a failed request there are no bins at all, rather than the ones from before it.
  EXPECT_EQ(document->durationHistogram.bins, nullptr);

  // Bins that can be had come back at the next OK.
  h.OnModal(kDurationScalingDialogId, [](DialogDriver& d) {
    d.Type(kDurationScalingBinsPerDecade, "20");
    d.Click(kDurationScalingOk);
  });
  RunDurationHistogramScalingDialog(frame);
  h.Pump();
  EXPECT_NE(document->durationHistogram.bins, nullptr);
  EXPECT_EQ(h.PendingScripts(), 0u);
}

TEST_F(HistogramDialogsTest, StyleAndFitSettingsGoToTheirHistogram) {
  h.OnModal(kFitHistogramStyleDialogId, [](DialogDriver& d) {
    EXPECT_EQ(d.Selection(kFitHistogramStyleFit), 1);  // "Sum" (entries count from 0 here)
    d.Choose(kFitHistogramStyleBars, 2);
    d.Choose(kFitHistogramStyleFit, 2);
    d.Click(kFitHistogramStyleLabels);
    d.Click(kFitHistogramStyleOk);
  });
  RunAmplitudeHistogramStyleDialog(frame);
  EXPECT_EQ(document->amplitudeHistogram.barStyle, kBarsRectangles);
  EXPECT_EQ(document->amplitudeHistogram.fitDisplay, FitShowBoth);
  EXPECT_EQ(document->amplitudeHistogram.showLabels, 0);
  // The style dialog was run for the amplitude histogram, so the duration histogram must keep its
  // own fit display.
  EXPECT_EQ(document->durationHistogram.fitDisplay, FitShowSum);

  h.OnModal(kFitSettingsDialogId, [](DialogDriver& d) {
    d.Type(kFitSettingsTolerance, "1E-6");
    d.Type(kFitSettingsIterations, "77");
    d.Click(kFitSettingsOk);
  });
  RunDurationFitSettingsDialog(frame);
  EXPECT_DOUBLE_EQ(document->durationHistogram.fractionalTolerance, 1e-6);
  EXPECT_EQ(document->durationHistogram.maximumIterations, 77);
  // The same separation the other way round: the duration settings must not reach the amplitude
  // histogram.
  EXPECT_NE(document->amplitudeHistogram.maximumIterations, 77);
  EXPECT_EQ(h.PendingScripts(), 0u);
}

TEST_F(HistogramDialogsTest, FilterLevelsStoresARangeInOrderAndAnUnchangedOkMarksNothing) {
  OpenFitWindow(frame, FitWindowKind::Level);
  h.Pump();
  // The count before any filter, kept as the upper bound for the last check of this test.
  const std::int32_t all = document->durationHistogram.totalCount;
  h.OnModal(kFilterLevelsDialogId, [](DialogDriver& d) {
    d.Type(kFilterLevelsLevelLow, "10");
    d.Type(kFilterLevelsLevelHigh, "2");
    d.Choose(kFilterLevelsLevelMode, 1);  // "Include"
    // The fields keep 10 and 2 as typed while the dialog is open; the two ends are put in order
    // only in what OK stores, as 2 and 10.
    EXPECT_EQ(d.Text(kFilterLevelsLevelLow), "10");
    d.Click(kFilterLevelsOk);
  });
  RunFilterLevelsDialog(frame, LevelSetLevel);
  const LevelFilterCriteria& c = document->levels.criteria[LevelSetLevel];
  EXPECT_EQ(c.levelMode, FilterInclude);
  EXPECT_EQ(c.levelLow, 2);
  EXPECT_EQ(c.levelHigh, 10);
  EXPECT_TRUE(Invalidated(FitWindowKind::Level));
  // Painting clears the mark left by the first OK. Without it the later check that an unchanged OK
  // marks nothing would see the old mark.
  h.Pump();
  ASSERT_FALSE(Invalidated(FitWindowKind::Level));

  // The seeded levels are numbered 0 and 1: none lies in 2 .. 10.
  EXPECT_EQ(document->durationHistogram.totalCount, 0);
  const std::int32_t total = document->durationHistogram.totalCount;
  h.OnModal(kFilterLevelsDialogId, [](DialogDriver& d) {
    EXPECT_EQ(d.Text(kFilterLevelsLevelLow), "2");
    d.Click(kFilterLevelsOk);
  });
  RunFilterLevelsDialog(frame, LevelSetLevel);
  EXPECT_FALSE(Invalidated(FitWindowKind::Level));
  EXPECT_EQ(document->durationHistogram.totalCount, total);

  // Only level 1 (the openings of the seeded table) stays: 1 to 1.
  h.OnModal(kFilterLevelsDialogId, [](DialogDriver& d) {
    // The mode is not chosen again, because Include is still stored from the first dialog; only
    // the range changes, from 2 .. 10 to 1 .. 1.
    d.Type(kFilterLevelsLevelLow, "1");
    d.Type(kFilterLevelsLevelHigh, "1");
    d.Click(kFilterLevelsOk);
  });
  RunFilterLevelsDialog(frame, LevelSetLevel);
  // Level 1 is one of the two seeded levels, so the count must lie strictly between none and all.
  EXPECT_GT(document->durationHistogram.totalCount, 0);
  EXPECT_LT(document->durationHistogram.totalCount, all);
  EXPECT_EQ(h.PendingScripts(), 0u);
}

// A fit window over a histogram whose bins hold no count shows a log
// likelihood of 0: nothing is fitted worse, or better, than perfectly,
// whatever the terms. Scaling can move the axis past every level, and the
// Level filters can select none, or include only a range narrower than a
// bin. Each case on a table of its own.
struct EmptyHistogramCase {
  const char* claim;
  // Chooses which histogram gets the term and is drawn. It is separate from `dialog`, because the
  // Filter Levels dialog can empty either one.
  bool amplitude;
  int dialog;
  // A plain function pointer, so a script here can be a named function or a lambda that captures
  // nothing.
  void (*script)(DialogDriver&);
};

void SelectNoLevel(DialogDriver& d) {
  d.Choose(kFilterLevelsLevelMode, 1);  // "Include"; the seeded levels are 0 and 1
  d.Type(kFilterLevelsLevelLow, "2");
  d.Type(kFilterLevelsLevelHigh, "10");
  d.Click(kFilterLevelsOk);
}

const EmptyHistogramCase kEmptyHistogramCases[] = {
    {"amplitude axis past every level", true, kAmplitudeScalingDialogId,
     [](DialogDriver& d) {
       // The seeded amplitudes are 0 and 2 pA, so an axis that starts at 100 holds neither.
       d.Type(kAmplitudeScalingMinimum, "100");
       d.Click(kAmplitudeScalingOk);
     }},
    {"duration axis past every level", false, kDurationScalingDialogId,
     [](DialogDriver& d) {
       // Decade 3 starts at 10^3 = 1000 s, while a seeded sweep lasts only 10 s.
       d.Type(kDurationScalingFirstDecade, "3");
       d.Click(kDurationScalingOk);
     }},
    {"amplitudes of no level selected", true, kFilterLevelsDialogId, SelectNoLevel},
    {"durations of no level selected", false, kFilterLevelsDialogId, SelectNoLevel},
    {"amplitudes within less than a bin", true, kFilterLevelsDialogId,
     [](DialogDriver& d) {
       d.Choose(kFilterLevelsAmplitudeMode, 1);  // "Include"
       // The range is 0.01 wide and lies between the seeded amplitudes of 0 and 2 pA.
       d.Type(kFilterLevelsAmplitudeLow, "0.51");
       d.Type(kFilterLevelsAmplitudeHigh, "0.52");
       d.Click(kFilterLevelsOk);
     }},
};

// Each parameter gets a fixture of its own, so a filter or axis set by one case cannot empty the
// histogram of the next.
class EmptyHistogramTest : public HistogramDialogsTest,
                           public ::testing::WithParamInterface<EmptyHistogramCase> {};

TEST_P(EmptyHistogramTest, AFitOverItShowsALikelihoodOfZero) {
  const EmptyHistogramCase& c = GetParam();
  SCOPED_TRACE(c.claim);
  h.OnModal(c.dialog, c.script);
  Run(c.dialog);
  // If the dialog had not taken its script, the histogram would still hold its counts and the
  // checks below would test the wrong state, so the test stops here.
  ASSERT_EQ(h.PendingScripts(), 0u);
  // A new fit window's term (weight 0), and one that would hold every count.
  for (double weight : {0.0, 1.0}) {
    SCOPED_TRACE("weight " + std::to_string(weight));
    FitOutputRecorder recorder;
    double shown = 0.0;
    if (c.amplitude) {
      FitAmplitudeHistogramData& a = document->amplitudeHistogram;
      a.componentCount = 1;
      // The term is written straight into the document, so no fit window has to be opened. Each
      // pass overwrites the same single component, and only the weight differs between the passes.
      a.components[0] = FitAmplitudeComponent{weight, 1.0, 0.5, 0.0};
      shown = AmplitudeFitLogLikelihood(&a);
      DrawAmplitudeFitTable(document, recorder.table(), 10, 20, 15);
    } else {
      FitDurationHistogramData& a = document->durationHistogram;
      a.componentCount = 1;
      a.components[0] = FitDurationComponent{weight, 0.25, 0.0};
      shown = DurationFitLogLikelihood(&a);
      DrawDurationFitTable(document, recorder.table(), 10, 20, 15);
    }
    EXPECT_EQ(shown, 0.0);
    // EXPECT_EQ takes -0.0 as equal to 0.0, but a negative zero would be printed with a minus
    // sign, so the sign is checked separately.
    EXPECT_FALSE(std::signbit(shown));
    const std::vector<std::string> labels = recorder.Labels();
    // The recorder is new in each pass, so the labels come from this table alone; the size is
    // asserted before the second one is read.
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(labels[1], "Log likelihood: 0.0000E+00");
  }
}

// The generated tests are told apart by their index in the array, which is why the test puts
// `claim` into its trace.
INSTANTIATE_TEST_SUITE_P(ByDialog, EmptyHistogramTest, ::testing::ValuesIn(kEmptyHistogramCases));

TEST_F(HistogramDialogsTest, FilterSweepsMarksEveryWindowThatShowsLevels) {
  const FitWindowKind kinds[] = {FitWindowKind::Sweep,           FitWindowKind::Level,
                                 FitWindowKind::AmplitudeHistogram, FitWindowKind::DurationHistogram,
                                 FitWindowKind::AmplitudeScatter, FitWindowKind::DurationScatter,
                                 FitWindowKind::AmplitudeDuration, FitWindowKind::Stationarity,
                                 FitWindowKind::Statistics};
  for (FitWindowKind kind : kinds) OpenFitWindow(frame, kind);
  h.Pump();
  // Opening a window leaves it waiting for a paint, so each must be clean after the Pump before a
  // later mark can be put down to the filter.
  for (FitWindowKind kind : kinds) ASSERT_FALSE(Invalidated(kind)) << static_cast<int>(kind);
  h.OnModal(kFilterSweepsDialogId, [](DialogDriver& d) {
    d.Choose(kFilterSweepsIndexMode, 1);  // "Include"
    // Sweeps 1 to 2 of the 4 seeded ones stay, so the selection really changes, unlike an OK that
    // confirms what is already stored.
    d.Type(kFilterSweepsIndexLow, "1");
    d.Type(kFilterSweepsIndexHigh, "2");
    d.Click(kFilterSweepsOk);
  });
  RunFilterSweepsDialog(frame);
  // Checked without a Pump in between, as painting would clear the marks. A true result also
  // proves that the window is open.
  for (FitWindowKind kind : kinds) EXPECT_TRUE(Invalidated(kind)) << static_cast<int>(kind);
  EXPECT_EQ(h.PendingScripts(), 0u);
}

}  // namespace
