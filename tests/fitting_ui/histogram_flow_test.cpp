// The histogram windows through the program's menus, headless: View opens
// the Duration Histogram, Autoscale, Manual Fit opens the fit window with a
// reset first component, a double click on the x axis adds a component,
// drags place both, and Automatic Fit finds the time constants and weights
// of a seeded table of two exponential dwell-time populations. The fit
// window's rows and its close, the click timing of manual fitting, and the
// amplitude window's first row.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/output/formula_bitmap.h"
#include "fitting/document.h"
#include "fitting/duration_histogram.h"
#include "fitting_ui/fit_parameters_windows.h"
#include "fitting_ui/histogram_windows.h"
#include "fitting_ui/manual_fit.h"
#include "fitting_ui/menus.h"
#include "fitting_ui/print_window.h"
#include "fitting_ui/window_kinds.h"
#include "framework/drawing.h"
#include "framework/picture.h"
#include "framework/window.h"
#include "platform/dialogs/dialogs.h"
#include "platform/gfx/gfx.h"
#include "platform/testing/harness.h"
#include "resources/pirnel/pirnel_dialogs.h"
#include "resources/pirnel/pirnel_export_dialogs.h"
#include "tests/fitting_ui/fit_windows_fixture.h"
#include "tests/fitting_ui/histogram_tables.h"
#include "tests/support/fit_output/fit_recorder.h"
#include "tests/support/read_whole.h"

namespace {

using plat::testing::DialogDriver;

class HistogramFlowTest : public FitWindowsTest {
 protected:
  // Loads the table as File > Open does and shows the loaded menu bar.
  void Open(unsigned seed) {
    ASSERT_TRUE(Load(TwoPopulationTable(seed)));
    // Histograms on the left, their fit windows beside them, so clicks
    // reach the histogram.
    for (FitHistogramWindowState* w : {&document->amplitudeHistogramWindow, &document->durationHistogramWindow}) {
      w->savedRect = WindowRect{0, 0, 560, 460};
      w->fitSavedRect = WindowRect{570, 0, 960, 300};
    }
    InstallFitFileMenu(frame);
    h.Pump();
  }
  void Menu(std::vector<std::string> path) { ASSERT_TRUE(h.ChooseMenu(frame->hwnd, path)) << path.back(); }
  // View > <kind> Histogram, then <kind> > Autoscale, for the kind
  // ("Amplitude" or "Duration"): the histogram in front, on its data's scale.
  void ShowAutoscaled(const std::string& kind) {
    Menu({"View", kind + " Histogram"});
    h.Pump();
    Menu({kind, "Autoscale"});
    h.Pump();
  }
  // <kind> > Manual Fit: the fit window beside the histogram.
  void StartManualFit(const std::string& kind) {
    Menu({kind, "Manual Fit"});
    h.Pump();
  }
  // The table of the seed loaded and the kind's histogram autoscaled with
  // its fit window open, where the flows of manual fitting begin.
  void OpenManualFit(unsigned seed, const std::string& kind) {
    Open(seed);
    ShowAutoscaled(kind);
    StartManualFit(kind);
  }
  plat::Point AxisPointAt(double seconds) const {
    const FitHistogramWindowState& w = document->durationHistogramWindow;
    const FitDurationHistogramData& a = document->durationHistogram;
    const double x = w.plotLeft + (std::log10(seconds) - a.firstDecade) * a.decadeWidth;
    return plat::Point{static_cast<int>(x), static_cast<int>(std::trunc(w.plotBottom))};
  }
  static plat::Point Centre(const FitTermHandleRecord& r) {
    return plat::Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // The geometric middle of the included regular bins, from the left edge of
  // the first to the right edge of the last.
  static double IncludedMiddle(const FitDurationHistogramData& a) {
    const int n = a.decades * a.binsPerDecade;
    int first = 1;
    while (first < n && (a.bins[first].excluded & kFitBinExcluded)) ++first;
    int last = n;
    while (last > first && (a.bins[last].excluded & kFitBinExcluded)) --last;
    return std::pow(10.0, a.firstDecade + (first - 1 + last) / (2.0 * a.binsPerDecade));
  }
  // Two presses within the double-click time, after a pause longer than it.
  void DoubleClick(WindowRecord* w, plat::Point p) {
    h.AdvanceClock(GetDoubleClickInterval() + 1);
    h.ClickClient(w->hwnd, p);
    h.Pump();
    h.ClickClient(w->hwnd, p);
    h.Pump();
  }
};

TEST_F(HistogramFlowTest, ManualThenAutomaticFitFindsBothPopulations) {
  Open(25);
  document->durationHistogram.filterFrequency = 100000;
  Menu({"View", "Duration Histogram"});
  h.Pump();
  FitHistogramWindowState& w = document->durationHistogramWindow;
  FitDurationHistogramData& a = document->durationHistogram;
  ASSERT_NE(w.window, nullptr);
  Menu({"Duration", "Autoscale"});
  h.Pump();
  ASSERT_NE(a.bins, nullptr);
  EXPECT_GT(a.totalCount, 1000);

  StartManualFit("Duration");
  ASSERT_NE(w.fitWindow, nullptr);
  ASSERT_EQ(a.componentCount, 1);
  EXPECT_NEAR(a.components[0].timeConstant, IncludedMiddle(a), 1e-12 * IncludedMiddle(a));
  ASSERT_EQ(a.handleCount, 1);

  // A double click on the axis, away from the first handle, adds a component of area 0.
  DoubleClick(w.window, AxisPointAt(std::pow(10.0, a.firstDecade + 0.5)));
  ASSERT_EQ(a.componentCount, 2);
  EXPECT_EQ(a.components[1].area, 0);
  ASSERT_EQ(a.handleCount, 2);

  // Drag the two handles to about 1 ms and 10 ms, up into the plot.
  const double lift = (w.plotBottom - w.plotTop) / 3;
  for (auto [k, tau] : {std::pair{1, 1e-3}, std::pair{0, 10e-3}}) {
    h.AdvanceClock(GetDoubleClickInterval() + 1);
    const plat::Point from = Centre(a.handles[k]);
    plat::Point to = AxisPointAt(tau);
    to.y -= static_cast<int>(lift);
    h.DragClient(w.window->hwnd, from, to);
    h.Pump();
  }
  EXPECT_NEAR(a.components[1].timeConstant, 1e-3, 0.3e-3);
  EXPECT_NEAR(a.components[0].timeConstant, 10e-3, 3e-3);
  EXPECT_GT(a.components[0].area, 0);
  EXPECT_GT(a.components[1].area, 0);
  EXPECT_NEAR(a.components[0].weight + a.components[1].weight, 1.0, 1e-12);

  Menu({"Duration", "Automatic Fit"});
  h.Pump();
  ASSERT_EQ(a.componentCount, 2);
  const int fast = a.components[0].timeConstant < a.components[1].timeConstant ? 0 : 1;
  EXPECT_NEAR(a.components[fast].timeConstant, 1e-3, 0.2e-3);
  EXPECT_NEAR(a.components[1 - fast].timeConstant, 10e-3, 2e-3);
  EXPECT_NEAR(a.components[fast].weight, 0.5, 0.1);
  EXPECT_NEAR(a.components[1 - fast].weight, 0.5, 0.1);

  // A second fit with Ctrl+Break waiting for the histogram window (in front
  // again): it stops at its first iteration with its message, and the
  // components keep what that iteration drew.
  Menu({"View", "Duration Histogram"});
  h.Pump();
  const FitDurationComponent fitted[2] = {a.components[0], a.components[1]};
  std::string message;
  h.OnMessageBox([&](DialogDriver& d) {
    message = d.Text(plat::kMessageBoxTextId);
    d.Key(plat::kVkReturn);
  });
  h.Key(plat::kVkBreak, plat::kModCtrl);
  DispatchFitMenuCommand(frame, kFitDurationMenu, 8);
  EXPECT_EQ(message, "The fit has been aborted!");
  ASSERT_EQ(a.componentCount, 2);
  for (int c = 0; c < 2; ++c) EXPECT_NEAR(a.components[c].timeConstant, fitted[c].timeConstant, 0.1 * fitted[c].timeConstant);

  // Closing the fit window leaves one component; reopening shows one row.
  DestroyDurationFitParametersWindow(w.fitWindow);
  h.Pump();
  EXPECT_EQ(a.componentCount, 1);
  StartManualFit("Duration");
  FitOutputRecorder r;
  DrawDurationFitTable(document, r.table(), 10, 20, 15);
  const auto labels = r.Labels();
  ASSERT_EQ(labels.size(), 2u + 3u + 3u);
  EXPECT_EQ(labels[5], "1");
  EXPECT_EQ(labels[6], "0.000");
  char tau[32];
  std::snprintf(tau, sizeof tau, "%.3Es", IncludedMiddle(a));
  EXPECT_EQ(labels[7], tau);
  // The log likelihood is the objective's distance from the saturated value.
  EXPECT_EQ(labels[1].rfind("Log likelihood: ", 0), 0u);
}

// Behind a 5 kHz filter the bins below its dead time (33 us) take no part,
// and the axis reaches decades below them: the term that Manual Fit starts
// lies among the included bins, so Automatic Fit at once finds the data's
// time scale and ends without a message.
TEST_F(HistogramFlowTest, TheStartingTermLiesAmongTheIncludedBins) {
  Open(25);
  document->durationHistogram.filterFrequency = 5000;
  ShowAutoscaled("Duration");
  FitDurationHistogramData& a = document->durationHistogram;
  ASSERT_NE(a.bins, nullptr);
  ASSERT_LT(std::pow(10.0, a.firstDecade + 1), 1.0 / (6 * 5000)) << "the axis must reach below the dead time";
  StartManualFit("Duration");
  ASSERT_EQ(a.componentCount, 1);
  EXPECT_NEAR(a.components[0].timeConstant, IncludedMiddle(a), 1e-12 * IncludedMiddle(a));
  Menu({"Duration", "Automatic Fit"});
  h.Pump();
  EXPECT_GT(a.components[0].timeConstant, 1e-3);
  EXPECT_LT(a.components[0].timeConstant, 10e-3);
  EXPECT_DOUBLE_EQ(a.components[0].weight, 1.0);
}

// A term dragged below the dead time (33 us behind a 5 kHz filter): the
// included bins cannot see it, so Automatic Fit ends with the out-of-range
// message. The term it leaves has a finite curve that stays on the plot,
// its handle lies on the plot where the mouse reaches it, and Export Text
// writes only numbers.
TEST_F(HistogramFlowTest, ATermBelowTheDeadTimeLeavesAFiniteFitOnThePlot) {
  Open(25);
  document->durationHistogram.filterFrequency = 5000;
  ShowAutoscaled("Duration");
  // An axis from 10 ns, seven decades, as Scaling sets it.
  document->durationHistogram.firstDecade = -8;
  document->durationHistogram.decades = 7;
  BuildFitDurationHistogram(frame);
  RefreshDurationHistogramWindow(document->durationHistogramWindow.window);
  h.Pump();
  StartManualFit("Duration");
  FitHistogramWindowState& w = document->durationHistogramWindow;
  FitDurationHistogramData& a = document->durationHistogram;
  ASSERT_NE(w.fitWindow, nullptr);
  ASSERT_EQ(a.handleCount, 1);
  ASSERT_EQ(a.firstDecade, -8);
  plat::Point to = AxisPointAt(3e-8);
  to.y -= static_cast<int>((w.plotBottom - w.plotTop) / 3);
  h.AdvanceClock(GetDoubleClickInterval() + 1);
  h.DragClient(w.window->hwnd, Centre(a.handles[0]), to);
  h.Pump();
  ASSERT_NEAR(std::log10(a.components[0].timeConstant), std::log10(3e-8), 0.05);

  std::vector<std::string> said;
  h.OnMessageBox([&](DialogDriver& d) {
    said.push_back(d.Text(plat::kMessageBoxTextId));
    d.Click(plat::kAnswerOk);
  });
  Menu({"Duration", "Automatic Fit"});
  h.Pump();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("outside of the visible range"), std::string::npos) << said[0];
  ASSERT_EQ(a.componentCount, 1);
  const FitDurationComponent& c = a.components[0];
  EXPECT_TRUE(std::isfinite(c.timeConstant) && std::isfinite(c.weight) && std::isfinite(c.area))
      << c.timeConstant << " " << c.weight << " " << c.area;

  // The window's own drawing, on a recording context: every line of the fit
  // colour lies on the plot, and so does the handle.
  WindowRect client{};
  GetClientBounds(w.window, &client);
  DrawingRecord paint{};
  paint.dc = plat::CreateRecordingDc(client.right, client.bottom);
  ASSERT_NE(paint.dc, nullptr);
  std::vector<plat::DrawOp> ops;
  plat::SetDcLog(static_cast<plat::Dc*>(paint.dc), &ops);
  PaintDurationHistogramWindow(w.window, &paint);
  plat::DeleteDc(static_cast<plat::Dc*>(paint.dc));
  const plat::Color fit = plat::ColorFrom16(w.fitColor.red, w.fitColor.green, w.fitColor.blue);
  const double lowest = a.constrainToPositive ? w.plotBottom : w.plotBottom + (w.plotBottom - w.plotTop);
  int curveLines = 0;
  for (const plat::DrawOp& op : ops) {
    if (op.kind != plat::DrawOp::Line || op.pen != fit) continue;
    ++curveLines;
    for (int y : {op.y1, op.y2}) {
      EXPECT_GE(y, static_cast<int>(std::floor(w.plotTop)));
      EXPECT_LE(y, static_cast<int>(std::ceil(lowest)));
    }
  }
  EXPECT_GT(curveLines, 0);
  ASSERT_EQ(a.handleCount, 1);
  const FitTermHandleRecord& handle = a.handles[0];
  EXPECT_GE(handle.top, client.top);
  EXPECT_LE(handle.bottom, client.bottom);
  EXPECT_GE(handle.left, static_cast<int>(w.plotLeft) - 1);
  EXPECT_LE(handle.right, static_cast<int>(w.plotRight) + 1);
  EXPECT_LE(Centre(handle).y, static_cast<int>(std::ceil(lowest)));
  EXPECT_GE(Centre(handle).y, static_cast<int>(std::floor(w.plotTop)));

  // Export Text of the window, as tab-separated rows: numbers only.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("pirnel_below_dead_time_" + std::to_string(::getpid()) + ".txt");
  h.OnModal(kFitExportTextDialogId, [](DialogDriver& d) {
    d.Choose(kFitExportTextFileType, 0);  // "Excel"
    d.Click(kFitExportTextOk);
  });
  h.OnFileDialog([&](DialogDriver& d) {
    d.Type(plat::kFileNameId, path.string());
    d.Key(plat::kVkReturn);
  });
  Menu({"File", "Export Text..."});
  h.Pump();
  const std::string text = ReadWhole(path);
  std::filesystem::remove(path);
  ASSERT_FALSE(text.empty());
  int fields = 0;
  std::istringstream rows(text);
  for (std::string row; std::getline(rows, row);) {
    if (!row.empty() && row.back() == '\r') row.pop_back();
    std::istringstream cells(row);
    for (std::string cell; std::getline(cells, cell, '\t');) {
      char* end = nullptr;
      const double value = std::strtod(cell.c_str(), &end);
      EXPECT_TRUE(end != cell.c_str() && *end == '\0' && std::isfinite(value)) << "\"" << cell << "\" in " << row;
      ++fields;
    }
  }
  // Duration, count and the fit's column on each of the histogram's rows.
  EXPECT_EQ(fields, 3 * a.decades * a.binsPerDecade);
  EXPECT_EQ(h.PendingScripts(), 0u);
}

TEST_F(HistogramFlowTest, ClickTimingOfManualFitting) {
  Open(7);
  ShowAutoscaled("Duration");
  FitHistogramWindowState& w = document->durationHistogramWindow;
  FitDurationHistogramData& a = document->durationHistogram;
  const plat::Point inside{static_cast<int>(w.plotLeft) + 30, static_cast<int>(w.plotTop) + 20};

  // A single click with the fit window closed changes nothing; a second one
  // exactly one interval later is a double click and opens it.
  h.AdvanceClock(GetDoubleClickInterval() + 1);
  h.ClickClient(w.window->hwnd, inside);
  h.Pump();
  EXPECT_EQ(w.fitWindow, nullptr);
  h.AdvanceClock(GetDoubleClickInterval());
  h.ClickClient(w.window->hwnd, inside);
  h.Pump();
  ASSERT_NE(w.fitWindow, nullptr);
  EXPECT_EQ(a.componentCount, 1);

  // One interval and a millisecond later: two single clicks, nothing added.
  const plat::Point axis{static_cast<int>(w.plotLeft) + 5, static_cast<int>(std::trunc(w.plotBottom))};
  h.AdvanceClock(GetDoubleClickInterval() + 1);
  h.ClickClient(w.window->hwnd, axis);
  h.Pump();
  h.AdvanceClock(GetDoubleClickInterval() + 1);
  h.ClickClient(w.window->hwnd, axis);
  h.Pump();
  EXPECT_EQ(a.componentCount, 1);

  // Up to ten components; the eleventh double click adds nothing.
  // (Left of the first component's handle, which lies on the axis too, in
  // the middle of the included bins.)
  const int start = static_cast<int>(w.plotLeft);
  ASSERT_LT(start + 14 * 11 + 8, a.handles[0].left);
  for (int n = 2; n <= 11; ++n) DoubleClick(w.window, plat::Point{start + 14 * n, axis.y});
  EXPECT_EQ(a.componentCount, 10);

  // A double click on a handle removes its component, but never the last.
  while (a.componentCount > 1) {
    const int before = a.componentCount;
    DoubleClick(w.window, Centre(a.handles[a.handleCount - 1]));
    ASSERT_EQ(a.componentCount, before - 1);
  }
  DoubleClick(w.window, Centre(a.handles[0]));
  EXPECT_EQ(a.componentCount, 1);
}

TEST_F(HistogramFlowTest, AmplitudeFitWindowStartsOneTickInside) {
  Open(3);
  FitAmplitudeHistogramData& a = document->amplitudeHistogram;
  a.firstAmplitude = -10;
  a.tickWidth = 1;
  Menu({"View", "Amplitude Histogram"});
  h.Pump();
  StartManualFit("Amplitude");
  ASSERT_NE(document->amplitudeHistogramWindow.fitWindow, nullptr);
  // Both formula pictures (the amplitude one shared with the analysis
  // program) are known to the program's instance.
  {
    WindowRecord* fit = document->amplitudeHistogramWindow.fitWindow;
    DrawingRecord drawing{};
    BeginWindowDrawing(fit, &drawing);
    const DrawingRect box{0, 0, 40, 10};
    EXPECT_EQ(DrawBitmapResource(document->instance, &drawing, kFormulaBitmapId, &box), 0);
    EXPECT_EQ(DrawBitmapResource(document->instance, &drawing, kDurationFormulaBitmapId, &box), 0);
    EndWindowDrawing(fit, &drawing);
  }
  FitOutputRecorder r;
  DrawAmplitudeFitTable(document, r.table(), 10, 20, 15);
  const auto labels = r.Labels();
  ASSERT_EQ(labels.size(), 2u + 4u + 4u);
  EXPECT_EQ(labels[0], "Events in histogram: " + std::to_string(a.totalCount));
  EXPECT_EQ((std::vector<std::string>(labels.begin() + 2, labels.begin() + 6)),
            (std::vector<std::string>{"Term", "Current", "Weight", "StdDev"}));
  EXPECT_EQ((std::vector<std::string>(labels.begin() + 6, labels.end())),
            (std::vector<std::string>{"1", "-9.000pA", "0.000", "1.000pA"}));
  // Closing the histogram closes its fit window too.
  DestroyFitWindow(FitWindowKind::AmplitudeHistogram, document->amplitudeHistogramWindow.window);
  h.Pump();
  EXPECT_EQ(document->amplitudeHistogramWindow.fitWindow, nullptr);
}

// Whole-unit bins end either axis left of its plot's edge. A double click
// on the axis line at the plot's right edge adds a component at the axis's
// end, never beyond it; its handles stay on the plot, so that it is raised,
// resized (amplitude) and removed again by mouse. A component beyond either
// end has its handles at that end.
class AxisEndTest : public HistogramFlowTest {
 protected:
  static int Trunc(double v) { return static_cast<int>(std::trunc(v)); }
  void Drag(WindowRecord* window, plat::Point from, plat::Point to) {
    h.AdvanceClock(GetDoubleClickInterval() + 1);
    h.DragClient(window->hwnd, from, to);
    h.Pump();
  }
  // The handle's box centred on the axis's end, as the mouse finds it
  // (within the units the pointer and the box are whole in).
  static void ExpectAtTheEnd(const FitHistogramWindowState& w, const FitTermHandleRecord& box, double end) {
    EXPECT_NEAR((box.left + box.right) / 2.0, end, 2.0);
    EXPECT_LE((box.top + box.bottom) / 2.0, std::ceil(w.plotBottom));
  }
};

TEST_F(AxisEndTest, AnAmplitudeComponentAddedThereKeepsItsHandles) {
  OpenManualFit(41, "Amplitude");
  FitHistogramWindowState& w = document->amplitudeHistogramWindow;
  FitAmplitudeHistogramData& a = document->amplitudeHistogram;
  ASSERT_NE(w.fitWindow, nullptr);
  ASSERT_NE(a.bins, nullptr);
  const double end = w.plotLeft + a.ticks * a.tickSpacing;
  ASSERT_GT(Trunc(w.plotRight), end + 1) << "no gap between the axis's end and the plot's edge";
  DoubleClick(w.window, plat::Point{Trunc(w.plotRight), Trunc(w.plotBottom)});
  ASSERT_EQ(a.componentCount, 2);
  EXPECT_EQ(a.components[1].mean, a.firstAmplitude + a.ticks * a.tickWidth);
  ASSERT_EQ(a.handleCount, 2);
  EXPECT_EQ(a.peakHandles[1].component, 1);
  ExpectAtTheEnd(w, a.peakHandles[1], end);

  const plat::Point peak = Centre(a.peakHandles[1]);
  Drag(w.window, peak, plat::Point{peak.x, peak.y - 80});
  EXPECT_GT(a.components[1].area, 0);
  EXPECT_NEAR(a.components[1].mean, a.firstAmplitude + a.ticks * a.tickWidth, 1 / a.unitsPerAmplitude);
  ASSERT_EQ(a.handleCount, 2) << "the raised component lost its handles";
  ExpectAtTheEnd(w, a.peakHandles[1], end);
  const FitTermHandleRecord& width = a.widthHandles[1];
  EXPECT_GE(width.left, std::floor(w.plotLeft));
  EXPECT_LE(width.right, std::ceil(w.plotRight));

  // The width box 15 units toward the plot's middle: the width changes,
  // the peak keeps its height.
  const double height = a.components[1].area / a.components[1].sd;
  const double sdBefore = a.components[1].sd;
  const plat::Point grip = Centre(width);
  Drag(w.window, grip, plat::Point{grip.x + (grip.x < (w.plotLeft + w.plotRight) / 2 ? 15 : -15), grip.y});
  EXPECT_NE(a.components[1].sd, sdBefore);
  EXPECT_NEAR(a.components[1].area / a.components[1].sd, height, height * 1e-9);
  ASSERT_EQ(a.handleCount, 2);

  DoubleClick(w.window, Centre(a.peakHandles[1]));
  EXPECT_EQ(a.componentCount, 1);

  // A component beyond either end (as after a scaling that narrowed the
  // axis) has its handles at that end: it is dragged back onto the axis,
  // or removed.
  const double high = a.firstAmplitude + a.ticks * a.tickWidth;
  for (const double beyond : {a.firstAmplitude - 3 * a.tickWidth, high + 3 * a.tickWidth}) {
    SCOPED_TRACE(beyond);
    const double at = beyond < a.firstAmplitude ? w.plotLeft : end;
    a.componentCount = 2;
    a.components[1] = FitAmplitudeComponent{0.5, beyond, a.tickWidth / 2, 200};
    RefreshAmplitudeHistogramWindow(w.window);
    h.Pump();
    ASSERT_EQ(a.handleCount, 2);
    ExpectAtTheEnd(w, a.peakHandles[1], at);
    const plat::Point middle{Trunc((w.plotLeft + end) / 2), Centre(a.peakHandles[1]).y};
    Drag(w.window, Centre(a.peakHandles[1]), middle);
    EXPECT_NEAR(a.components[1].mean, (a.firstAmplitude + high) / 2, a.tickWidth / 10);
    a.components[1].mean = beyond;
    RefreshAmplitudeHistogramWindow(w.window);
    h.Pump();
    DoubleClick(w.window, Centre(a.peakHandles[1]));
    EXPECT_EQ(a.componentCount, 1);
  }
  EXPECT_EQ(h.PendingScripts(), 0u);
}

TEST_F(AxisEndTest, ADurationComponentAddedThereKeepsItsHandle) {
  OpenManualFit(41, "Duration");
  FitHistogramWindowState& w = document->durationHistogramWindow;
  FitDurationHistogramData& a = document->durationHistogram;
  ASSERT_NE(w.fitWindow, nullptr);
  const double end = w.plotLeft + a.decades * a.decadeWidth;
  ASSERT_GT(Trunc(w.plotRight), end + 1) << "no gap between the axis's end and the plot's edge";
  DoubleClick(w.window, plat::Point{Trunc(w.plotRight), Trunc(w.plotBottom)});
  ASSERT_EQ(a.componentCount, 2);
  EXPECT_EQ(a.components[1].timeConstant, std::pow(10.0, a.firstDecade + a.decades));
  ASSERT_EQ(a.handleCount, 2);
  EXPECT_EQ(a.handles[1].component, 1);
  ExpectAtTheEnd(w, a.handles[1], end);

  const plat::Point peak = Centre(a.handles[1]);
  Drag(w.window, peak, plat::Point{peak.x, peak.y - 60});
  EXPECT_GT(a.components[1].area, 0);
  ASSERT_EQ(a.handleCount, 2) << "the raised component lost its handle";
  ExpectAtTheEnd(w, a.handles[1], end);

  DoubleClick(w.window, Centre(a.handles[1]));
  EXPECT_EQ(a.componentCount, 1);

  // A component beyond either end has its handle at that end: it is
  // dragged back onto the axis, or removed.
  for (const double decades : {-2.0, a.decades + 2.0}) {
    SCOPED_TRACE(decades);
    const double beyond = std::pow(10.0, a.firstDecade + decades);
    a.componentCount = 2;
    a.components[1] = FitDurationComponent{0.5, beyond, 100};
    RefreshDurationHistogramWindow(w.window);
    h.Pump();
    ASSERT_EQ(a.handleCount, 2);
    ExpectAtTheEnd(w, a.handles[1], decades < 0 ? w.plotLeft : end);
    const plat::Point middle{Trunc((w.plotLeft + end) / 2), Centre(a.handles[1]).y};
    Drag(w.window, Centre(a.handles[1]), middle);
    EXPECT_NEAR(std::log10(a.components[1].timeConstant), a.firstDecade + a.decades / 2.0, 0.1);
    a.components[1].timeConstant = beyond;
    RefreshDurationHistogramWindow(w.window);
    h.Pump();
    DoubleClick(w.window, Centre(a.handles[1]));
    EXPECT_EQ(a.componentCount, 1);
  }
  EXPECT_EQ(h.PendingScripts(), 0u);
}

// Settings > Events... "Absolute", Settings > Reset, the Amplitude
// Histogram autoscaled, Manual Fit, a second component near 2 pA dragged up,
// Automatic Fit: the means of the two levels within 0.03 pA.
TEST_F(HistogramFlowTest, AmplitudeAutomaticFitFindsBothLevels) {
  Open(41);
  h.OnModal(kEventsSettingsDialogId, [](DialogDriver& d) {
    d.Choose(kEventsSettingsAmplitude, 0);  // "Absolute"
    d.Click(kEventsSettingsOk);
  });
  Menu({"Settings", "Events..."});
  h.Pump();
  Menu({"Settings", "Reset"});
  h.Pump();
  Menu({"View", "Amplitude Histogram"});
  h.Pump();
  FitHistogramWindowState& w = document->amplitudeHistogramWindow;
  FitAmplitudeHistogramData& a = document->amplitudeHistogram;
  ASSERT_NE(w.window, nullptr);
  Menu({"Amplitude", "Autoscale"});
  h.Pump();
  StartManualFit("Amplitude");
  ASSERT_NE(w.fitWindow, nullptr);
  const auto axisAt = [&](double pA) {
    return plat::Point{static_cast<int>(w.plotLeft + (pA - a.firstAmplitude) * a.unitsPerAmplitude),
                       static_cast<int>(std::trunc(w.plotBottom))};
  };
  DoubleClick(w.window, axisAt(2.0));
  ASSERT_EQ(a.componentCount, 2);
  // Both peaks up to a third of the plot height, the first onto 0 pA.
  const int lift = static_cast<int>((w.plotBottom - w.plotTop) / 3);
  for (auto [k, pA] : {std::pair{1, 2.0}, std::pair{0, 0.0}}) {
    h.AdvanceClock(GetDoubleClickInterval() + 1);
    plat::Point to = axisAt(pA);
    to.y -= lift;
    h.DragClient(w.window->hwnd, Centre(a.peakHandles[k]), to);
    h.Pump();
  }
  ASSERT_GT(a.components[0].area, 0);
  ASSERT_GT(a.components[1].area, 0);
  Menu({"Amplitude", "Automatic Fit"});
  h.Pump();
  ASSERT_EQ(a.componentCount, 2);
  const int low = a.components[0].mean < a.components[1].mean ? 0 : 1;
  EXPECT_NEAR(a.components[low].mean, 0.0, 0.03);
  EXPECT_NEAR(a.components[1 - low].mean, 2.0, 0.03);
  EXPECT_NEAR(a.components[low].sd, 0.3, 0.05);
  EXPECT_EQ(h.PendingScripts(), 0u);
}

// Printing at 600 dpi from a 96 dpi screen scales the formula picture by
// 6.25 and leaves the histogram to be redrawn in the screen's geometry. A
// picture measures no text: the histogram's count labels move one top-label
// width further left, and the fit window's columns start at their left edges.
TEST_F(HistogramFlowTest, PrintsAndPicturesOfTheAmplitudeWindows) {
  OpenManualFit(3, "Amplitude");
  FitHistogramWindowState& w = document->amplitudeHistogramWindow;
  ASSERT_NE(w.fitWindow, nullptr);
  ASSERT_EQ(w.redrawPending, 0);

  document->screenResolution = 96;
  DrawingRecord printer{};
  printer.dc = plat::CreateRecordingDc(6000, 8000, 600.0);
  ASSERT_NE(printer.dc, nullptr);
  std::vector<plat::DrawOp> ops;
  plat::SetDcLog(static_cast<plat::Dc*>(printer.dc), &ops);
  const WindowRect client{0, 0, 400, 300};
  ScaleFitForPrinter(document, &printer, &client);
  PrintAmplitudeFitParametersWindow(document, &printer);
  PrintAmplitudeHistogramWindow(document, &printer);
  plat::DeleteDc(static_cast<plat::Dc*>(printer.dc));
  const auto bitmap = std::find_if(ops.begin(), ops.end(), [](const plat::DrawOp& op) {
    return op.kind == plat::DrawOp::Bitmap;
  });
  ASSERT_NE(bitmap, ops.end());
  EXPECT_EQ(bitmap->x2 - bitmap->x1, 2350);
  EXPECT_EQ(bitmap->y2 - bitmap->y1, 493);
  EXPECT_NE(w.redrawPending, 0);
  h.Pump();

  document->exportRect = WindowRect{0, 0, 560, 460};
  document->exportResolution = 96;
  document->exportFontSize = document->fontSize;
  document->exportPenWidth = 1;
  document->outputDevice.pictureFileName[0] = '\0';
  PictureRecord* picture = RenderAmplitudeHistogramWindowMetafile(document);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(document->outputDevice.status, 0);
  DisposePicture(frame, picture);
  const double screenOffset = 560.0 / 35;
  EXPECT_GT(w.tickLabelOffset, screenOffset);
  EXPECT_LT(w.tickLabelOffset, screenOffset + 560.0 / 8);

  picture = RenderAmplitudeFitParametersWindowMetafile(document);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(document->outputDevice.status, 0);
  DisposePicture(frame, picture);
  EXPECT_EQ(w.fitColumnRight[0], 0);
  EXPECT_GT(w.fitColumnRight[1], 0);
  EXPECT_LT(w.fitColumnRight[1], w.fitColumnRight[2]);
  EXPECT_LT(w.fitColumnRight[2], w.fitColumnRight[3]);
  EXPECT_EQ(h.PendingScripts(), 0u);
}

}  // namespace
