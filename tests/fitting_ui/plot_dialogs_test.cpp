// The scatter, stationarity and statistics windows through the program's
// menus, and their dialogs answered by scripts: what each field accepts,
// what OK stores and which windows it redraws, what Cancel leaves alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fitting/statistics.h"
#include "fitting_ui/menus.h"
#include "fitting_ui/plot_dialogs.h"
#include "fitting_ui/window_kinds.h"
#include "platform/dialogs/dialogs.h"
#include "platform/gfx/gfx.h"
#include "resources/pirnel/pirnel_dialogs.h"
#include "resources/pirnel/plot_dialogs.h"
#include "tests/fitting_ui/fit_windows_fixture.h"
#include "tests/support/fit_output/fit_recorder.h"

namespace {

using plat::testing::DialogDriver;

// Walked after a dialog to show that it marked its own window and none of the other four.
constexpr FitWindowKind kPlotKinds[] = {FitWindowKind::AmplitudeScatter, FitWindowKind::DurationScatter,
                                        FitWindowKind::AmplitudeDuration, FitWindowKind::Stationarity,
                                        FitWindowKind::Statistics};

// Works on the frame, document and harness of FitWindowsTest. A dialog is run either by calling
// its function with the frame or through Menu; its script is registered first with OnModal,
// because the run does not return until the dialog is closed.
class PlotDialogsTest : public FitWindowsTest {
 protected:
  void SetUp() override {
    FitWindowsTest::SetUp();
    ASSERT_TRUE(Load(SeededTableText(table)));
    InstallFitFileMenu(frame);  // the bar of a loaded table, as File > Open leaves it
  }
  // A window counts as marked while its update rectangle is not empty, so the question must be
  // asked before the next Pump, which paints and empties it. A window that is not open reads as
  // not marked.
  bool Invalidated(FitWindowKind kind) {
    WindowRecord* w = *FitWindowFieldsOf(document, kind).window;
    return w != nullptr && !plat::RectIsEmpty(plat::GetUpdateRect(w->hwnd));
  }
  WindowRecord* Window(FitWindowKind kind) { return *FitWindowFieldsOf(document, kind).window; }
  // Pumping afterwards paints whatever the command marked, so a test that goes on with a directly
  // run dialog starts with empty update rectangles.
  void Menu(std::vector<std::string> path) {
    ASSERT_TRUE(h.ChooseMenu(frame->hwnd, path)) << path.back();
    h.Pump();
  }
  void OpenAll() {
    Menu({"View", "Amplitude Scatter"});
    Menu({"View", "Duration Scatter "});
    Menu({"View", "Amplitude/Duration"});
    Menu({"View", "Stationarity"});
    Menu({"View", "Statistics"});
  }
  // Pixels of a window that differ from its white background.
  int Drawn(FitWindowKind kind) {
    int n = 0;
    for (std::uint32_t p : Pixels(Window(kind))) n += p != 0xFFFFFF ? 1 : 0;
    return n;
  }
  SeededTable table;
};

// One text typed into one field of one dialog, and whether OK is enabled after it.
struct FieldCase {
  int dialog;
  int item;
  const char* text;
  bool accepted;
};

int RunDialogOf(int dialog, WindowRecord* frame) {
  switch (dialog) {
    case kAmplitudeScatterScalingDialogId: return RunAmplitudeScatterScalingDialog(frame);
    case kDurationScatterScalingDialogId: return RunDurationScatterScalingDialog(frame);
    case kAmplitudeDurationScalingDialogId: return RunAmplitudeDurationScalingDialog(frame);
    case kStationaritySettingsDialogId: return RunStationaritySettingsDialog(frame);
    // Below zero, so that a case naming a dialog missing from this switch fails the EXPECT_GE on
    // the result.
    default: return -99;
  }
}

// A refused field greys OK; an empty field reads as 0.
TEST_F(PlotDialogsTest, FieldsAcceptTheirRangesAndAnyRefusalGreysOk) {
  // The limits belong to the dialog as well as the field: a tick count of 1 passes for the
  // amplitude scatter's x axis, while the duration scatter's needs 2. An empty minimum is accepted
  // because 0 is a valid minimum, whereas an empty step per tick is refused just as "0" is.
  const FieldCase cases[] = {
      {kAmplitudeScatterScalingDialogId, kScatterScalingXTicks, "1", true},
      {kDurationScatterScalingDialogId, kScatterScalingXTicks, "1", false},
      {kDurationScatterScalingDialogId, kScatterScalingXTicks, "2", true},
      {kAmplitudeScatterScalingDialogId, kScatterScalingYTicks, "1", false},
      {kAmplitudeScatterScalingDialogId, kScatterScalingXMinimum, "", true},
      {kAmplitudeScatterScalingDialogId, kScatterScalingXMinimum, "-1e300", true},
      {kAmplitudeScatterScalingDialogId, kScatterScalingXPerTick, "", false},
      {kAmplitudeScatterScalingDialogId, kScatterScalingXPerTick, "0", false},
      {kAmplitudeScatterScalingDialogId, kScatterScalingYMinimum, "", true},
      {kAmplitudeScatterScalingDialogId, kScatterScalingSymbolSize, "0", false},
      {kDurationScatterScalingDialogId, kScatterScalingYMinimum, "-2147483648", true},
      {kDurationScatterScalingDialogId, kScatterScalingYTicks, "0", false},
      {kDurationScatterScalingDialogId, kScatterScalingYPerTick, "1", true},
      {kAmplitudeDurationScalingDialogId, kAmplitudeDurationYTicks, "1", true},
      {kAmplitudeDurationScalingDialogId, kAmplitudeDurationXDecades, "0", false},
      {kAmplitudeDurationScalingDialogId, kAmplitudeDurationYMinimum, "", true},
      {kAmplitudeDurationScalingDialogId, kAmplitudeDurationYPerTick, "", false},
      {kStationaritySettingsDialogId, kStationaritySettingsTau, "", false},
      {kStationaritySettingsDialogId, kStationaritySettingsTau, "0.01", true},
  };
  for (const FieldCase& c : cases) {
    const std::string what = std::to_string(c.dialog) + " item " + std::to_string(c.item) + " \"" + c.text + "\"";
    h.OnModal(c.dialog, [&](DialogDriver& d) {
      d.Type(c.item, c.text);
      EXPECT_EQ(d.Enabled(kPlotDialogOk), c.accepted) << what;
      // Escape leaves without storing, so every case starts from the document's own values.
      d.Key(plat::kVkEscape);
    });
    EXPECT_GE(RunDialogOf(c.dialog, frame), 0) << what;
  }
  // A dialog that never opened would skip its expectations unnoticed; its script left in the queue
  // shows it.
  EXPECT_EQ(h.PendingScripts(), 0u);
}

// Two refused fields: correcting one leaves OK grey until the other is valid.
TEST_F(PlotDialogsTest, EveryRefusedFieldMustBeCorrectedBeforeOk) {
  h.OnModal(kAmplitudeScatterScalingDialogId, [](DialogDriver& d) {
    d.Type(kScatterScalingXPerTick, "0");
    d.Type(kScatterScalingSymbolSize, "0");
    // Only the x step becomes valid here; the symbol size is still 0, so OK has to stay grey.
    d.Type(kScatterScalingXPerTick, "2");
    EXPECT_FALSE(d.Enabled(kPlotDialogOk));
    d.Type(kScatterScalingSymbolSize, "0.1");
    EXPECT_TRUE(d.Enabled(kPlotDialogOk));
    d.Click(kPlotDialogCancel);
  });
  RunAmplitudeScatterScalingDialog(frame);
  EXPECT_EQ(h.PendingScripts(), 0u);
}

// The minimum is shown in pA and kept in A; OK stores every field and
// marks only its own window; Cancel stores nothing and the next run shows
// the document's values again.
TEST_F(PlotDialogsTest, ScalingOkStoresAndRedrawsItsWindowAndCancelStoresNothing) {
  // Every window must be open, since a closed one can't be marked and the checks on the other four
  // would prove nothing.
  OpenAll();
  h.OnModal(kAmplitudeScatterScalingDialogId, [](DialogDriver& d) {
    // Selection 1 is ScatterSweepRelevant and 2 is ScatterSweepTag, as the stored values checked
    // below show.
    EXPECT_EQ(d.Selection(kScatterScalingValue), 1);
    EXPECT_EQ(d.Text(kScatterScalingXMinimum), "-5.00");
    EXPECT_EQ(d.Text(kScatterScalingYMinimum), "0.00");
    EXPECT_EQ(d.Text(kScatterScalingSymbolSize), "0.08");
    d.Type(kScatterScalingYMinimum, "-2.5");
    d.Type(kScatterScalingXTicks, "8");
    d.Choose(kScatterScalingValue, 2);
    // Three fields have been changed by now, so Cancel has something to discard.
    d.Click(kPlotDialogCancel);
  });
  RunAmplitudeScatterScalingDialog(frame);
  EXPECT_EQ(document->amplitudeScatter.yMinimum, 0.0);
  EXPECT_EQ(document->amplitudeScatter.xTickCount, 5);
  EXPECT_EQ(document->amplitudeScatter.xValue, ScatterSweepRelevant);
  for (FitWindowKind k : kPlotKinds) EXPECT_FALSE(Invalidated(k)) << static_cast<int>(k);

  h.OnModal(kAmplitudeScatterScalingDialogId, [](DialogDriver& d) {
    EXPECT_EQ(d.Text(kScatterScalingYMinimum), "0.00") << "a cancelled run leaves nothing behind";
    d.Type(kScatterScalingYMinimum, "-2.5");
    d.Type(kScatterScalingXTicks, "8");
    d.Choose(kScatterScalingValue, 2);
    d.Click(kPlotDialogOk);
  });
  RunAmplitudeScatterScalingDialog(frame);
  // The dialog's -2.5 pA times 1e-12 gives -2.5e-12 A.
  EXPECT_DOUBLE_EQ(document->amplitudeScatter.yMinimum, -2.5e-12);
  EXPECT_EQ(document->amplitudeScatter.xTickCount, 8);
  EXPECT_EQ(document->amplitudeScatter.xValue, ScatterSweepTag);
  for (FitWindowKind k : kPlotKinds)
    EXPECT_EQ(Invalidated(k), k == FitWindowKind::AmplitudeScatter) << static_cast<int>(k);
  EXPECT_EQ(h.PendingScripts(), 0u);
}

// "Scatter Style" serves three windows: each run stores into the window it
// was run for and refreshes that window only.
TEST_F(PlotDialogsTest, ScatterStyleStoresIntoTheWindowItWasRunFor) {
  OpenAll();
  h.OnModal(kScatterStyleDialogId, [](DialogDriver& d) {
    EXPECT_TRUE(d.Checked(kScatterStyleAxes));
    // The box starts checked, so one click clears it and OK stores 0.
    d.Click(kScatterStyleAxes);
    d.Click(kPlotDialogOk);
  });
  RunDurationScatterStyleDialog(frame);
  EXPECT_EQ(document->durationScatter.showAxes, 0);
  EXPECT_EQ(document->amplitudeScatter.showAxes, 1);
  EXPECT_EQ(document->scatterPlot.showAxes, 1);
  for (FitWindowKind k : kPlotKinds)
    EXPECT_EQ(Invalidated(k), k == FitWindowKind::DurationScatter) << static_cast<int>(k);
  // Paints the Duration Scatter window, so that its mark from the first run does not carry over
  // into the second.
  h.Pump();
  h.OnModal(kScatterStyleDialogId, [](DialogDriver& d) {
    EXPECT_TRUE(d.Checked(kScatterStyleLabels));
    d.Click(kScatterStyleLabels);
    d.Click(kPlotDialogOk);
  });
  RunAmplitudeDurationStyleDialog(frame);
  EXPECT_EQ(document->scatterPlot.showLabels, 0);
  EXPECT_EQ(document->durationScatter.showLabels, 1);
  EXPECT_TRUE(Invalidated(FitWindowKind::AmplitudeDuration));
  EXPECT_EQ(h.PendingScripts(), 0u);
}

// Unchanged stationarity settings mark nothing, yet redraws already pending
// are carried out; a new tau marks the window. The same statistics
// reference recomputes nothing.
TEST_F(PlotDialogsTest, UnchangedSettingsMarkNothing) {
  OpenAll();
  // Set by hand to stand for a redraw that was put off: pressing OK without a change must turn the
  // flag into a marked window and clear it.
  document->amplitudeScatterWindow.redrawPending = 1;
  h.OnModal(kStationaritySettingsDialogId, [](DialogDriver& d) {
    // The field shows a thousand times the stored tau, so 100.00 is 0.1; likewise "500" typed in a
    // later test is stored as 0.5.
    EXPECT_EQ(d.Text(kStationaritySettingsTau), "100.00");
    EXPECT_EQ(d.Selection(kStationaritySettingsType), 0);
    d.Click(kPlotDialogOk);
  });
  RunStationaritySettingsDialog(frame);
  EXPECT_FALSE(Invalidated(FitWindowKind::Stationarity));
  EXPECT_TRUE(Invalidated(FitWindowKind::AmplitudeScatter)) << "the pending redraw ran";
  EXPECT_EQ(document->amplitudeScatterWindow.redrawPending, 0);
  h.Pump();

  h.OnModal(kStationaritySettingsDialogId, [](DialogDriver& d) {
    d.Choose(kStationaritySettingsType, 3);
    d.Click(kPlotDialogOk);
  });
  RunStationaritySettingsDialog(frame);
  EXPECT_EQ(document->stationarity.plotType, StationarityLevel);
  EXPECT_TRUE(Invalidated(FitWindowKind::Stationarity));
  h.Pump();

  // The pump above emptied the update rectangle, so a mark found after this OK could only come
  // from the style dialog.
  h.OnModal(kStationarityStyleDialogId, [](DialogDriver& d) { d.Click(kPlotDialogOk); });
  RunStationarityStyleDialog(frame);
  EXPECT_FALSE(Invalidated(FitWindowKind::Stationarity));

  // Statistics Settings: the same reference leaves rows the test marked alone.
  ASSERT_NE(document->statistics.rows, nullptr);
  // A marker value that a recomputation of the rows would overwrite: it survives OK with the same
  // reference and is gone after the reference changes to the sweep.
  document->statistics.rows[0].levelCount = 12345;
  h.OnModal(kStatisticsSettingsDialogId, [](DialogDriver& d) {
    EXPECT_EQ(d.Selection(kStatisticsSettingsReference), 1);
    d.Click(kPlotDialogOk);
  });
  RunStatisticsSettingsDialog(frame);
  EXPECT_EQ(document->statistics.rows[0].levelCount, 12345);
  EXPECT_FALSE(Invalidated(FitWindowKind::Statistics));
  h.OnModal(kStatisticsSettingsDialogId, [](DialogDriver& d) {
    d.Choose(kStatisticsSettingsReference, 2);
    d.Click(kPlotDialogOk);
  });
  RunStatisticsSettingsDialog(frame);
  EXPECT_EQ(document->statistics.reference, StatisticsReferenceSweep);
  EXPECT_NE(document->statistics.rows[0].levelCount, 12345);
  EXPECT_TRUE(Invalidated(FitWindowKind::Statistics));
  EXPECT_EQ(h.PendingScripts(), 0u);
}

// ---------------------------------------------------------------- through the menus

// View opens each window, which shows drawn content; its menu follows it.
TEST_F(PlotDialogsTest, ViewOpensEachWindowWithDrawnContentAndItsMenu) {
  // The menu text is an entry under the title that belongs to the window; finding it in the bar
  // shows that the bar was switched when the window came to the front.
  const struct {
    const char* item;
    FitWindowKind kind;
    const char* menu;
  } cases[] = {
      {"Amplitude Scatter", FitWindowKind::AmplitudeScatter, "AmplitudeScatter > Scaling..."},
      {"Duration Scatter ", FitWindowKind::DurationScatter, "DurationScatter > Scaling..."},
      {"Amplitude/Duration", FitWindowKind::AmplitudeDuration, "Scatter > Style..."},
      {"Stationarity", FitWindowKind::Stationarity, "Stationarity > Settings..."},
      {"Statistics", FitWindowKind::Statistics, "Statistics > Settings..."},
  };
  for (const auto& c : cases) {
    Menu({"View", c.item});
    ASSERT_NE(Window(c.kind), nullptr) << c.item;
    EXPECT_GT(Drawn(c.kind), 100) << c.item;
    // Read anew for each window, because the bar changes with the window in front.
    const auto states = h.MenuStates(frame->hwnd);
    EXPECT_NE(h.FindMenuEntry(states, c.menu), nullptr) << c.menu;
  }
}

// A change of the levels repaints each open plot window once; the
// statistics window shows the rows of the selected levels.
TEST_F(PlotDialogsTest, AChangeOfLevelsRepaintsEveryPlotOnceWithTheNewData) {
  OpenAll();
  // The copy serves twice: the recorder is built on its address, so it must outlive r, and it is
  // what the document gets back afterwards.
  const FitOutputBackEnd screen = document->gdiBackEnd;
  FitOutputRecorder r(&screen);
  document->gdiBackEnd = *r.table();
  h.OnModal(kEventsSettingsDialogId, [](DialogDriver& d) {
    d.Choose(kEventsSettingsAmplitude, 1);
    d.Click(kEventsSettingsOk);
  });
  // Menu pumps before it returns, so the repaints caused by the dialog happen while the recorder
  // is still in place.
  Menu({"Settings", "Events..."});
  document->gdiBackEnd = screen;
  const std::vector<std::string> labels = r.Labels();
  auto count = [&](const std::string& text) { return std::count(labels.begin(), labels.end(), text); };
  // Recording began after the windows were first painted, so these counts come from the change
  // alone. A second repaint of a plot would write its axis labels again and raise them.
  EXPECT_EQ(count("Time (s)"), 1);
  EXPECT_EQ(count("Amplitude (pA)"), 2);
  EXPECT_EQ(count("log Duration (s)"), 2);
  int selected = 0;
  // Records with levelFlags 0 are the selected ones, and the statistics window must total the same
  // number.
  for (int i = 0; i < document->levels.count; ++i) selected += document->levels.records[i].levelFlags == 0 ? 1 : 0;
  EXPECT_EQ(count("Total events: " + std::to_string(selected)), 1);
  EXPECT_EQ(h.PendingScripts(), 0u);
}

// Stationarity > Settings... with another tau changes the curve's point count.
TEST_F(PlotDialogsTest, ANewTauThroughTheMenuChangesTheCurve) {
  Menu({"View", "Stationarity"});
  const std::int32_t before = document->stationarity.curvePointCount;
  ASSERT_GT(before, 0);
  h.OnModal(kStationaritySettingsDialogId, [](DialogDriver& d) {
    // 500 is stored as 0.5, larger than the initial 0.1, and the larger tau gives the curve fewer
    // points.
    d.Type(kStationaritySettingsTau, "500");
    d.Click(kPlotDialogOk);
  });
  Menu({"Stationarity", "Settings..."});
  EXPECT_DOUBLE_EQ(document->stationarity.tau, 0.5);
  EXPECT_LT(document->stationarity.curvePointCount, before);
  EXPECT_EQ(h.PendingScripts(), 0u);
}

// A colour chosen through Colors recolours the window; a cancelled chooser
// changes nothing. File > Close closes every window.
TEST_F(PlotDialogsTest, ColorsRecolourAndCloseClosesEveryWindow) {
  OpenAll();
  // Opening Statistics last left it in front, and the AmplitudeScatter menu is in the bar only
  // while its own window is.
  Menu({"View", "Amplitude Scatter"});
  h.OnColorDialog([](DialogDriver& d) {
    EXPECT_EQ(d.Text(plat::kColorRedId), "255");
    d.Type(plat::kColorRedId, "0");
    d.Type(plat::kColorBlueId, "255");
    d.Key(plat::kVkReturn);
  });
  Menu({"AmplitudeScatter", "Colors", "Data..."});
  EXPECT_EQ(document->amplitudeScatterWindow.dataColor.red, 0);
  // The chooser works in 0 to 255 and the document in 16 bits per channel: 65280 is 255 * 256, so
  // the check accepts both that scaling and 255 * 257 = 65535.
  EXPECT_GE(document->amplitudeScatterWindow.dataColor.blue, 65280);
  h.OnColorDialog([](DialogDriver& d) {
    d.Type(plat::kColorGreenId, "255");
    d.Key(plat::kVkEscape);
  });
  Menu({"AmplitudeScatter", "Colors", "Background..."});
  EXPECT_EQ(document->amplitudeScatterWindow.backgroundColor.green, 65535);
  EXPECT_EQ(document->amplitudeScatterWindow.backgroundColor.red, 65535);
  EXPECT_FALSE(Invalidated(FitWindowKind::AmplitudeScatter)) << "a cancelled colour redraws nothing";

  Menu({"View", "Statistics"});
  h.OnColorDialog([](DialogDriver& d) {
    d.Type(plat::kColorRedId, "255");
    d.Key(plat::kVkReturn);
  });
  Menu({"Statistics", "Colors", "Header..."});
  EXPECT_GE(document->statisticsWindow.headerColor.red, 65280);

  // The document outlives its windows here: after Close their fields are null, which is what the
  // loop reads.
  Menu({"File", "Close"});
  for (FitWindowKind k : kPlotKinds) EXPECT_EQ(Window(k), nullptr) << static_cast<int>(k);
  EXPECT_EQ(h.PendingScripts(), 0u);
}

}  // namespace
