// The histogram road through the whole program, headless: open a seeded
// two-level recording, show its Sweep Histogram, fit two Gaussians by hand
// and automatically, turn the fit into detection settings and detect with
// them. And the Selection Histogram of the selected segments, fitted and
// stopped by Ctrl+Break from its own window.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "analysis/selected_segments.h"
#include "analysis_commands/application.h"
#include "analysis_windows/fit_parameters_window.h"
#include "analysis_windows/histogram_window_mouse.h"
#include "numerics/fit/shared/fit_engine.h"
#include "resources/vyr/data_dialog_templates.h"
#include "resources/vyr/dialog_abf_file.h"
#include "resources/vyr/dialog_file_settings.h"
#include "resources/vyr/histogram_dialog_templates.h"
#include "tests/analysis/abf_fixture.h"
#include "tests/analysis/program_flow_fixture.h"
#include "tests/analysis_windows/histogram_fixture.h"

namespace {

using plat::testing::DialogDriver;

constexpr int kSamples = 100000;
constexpr double kInterval = 1e-5;
constexpr double kOpen = 2e-12;
constexpr double kNoise = 0.2e-12;

// Two levels, 0 and 2 pA, with exponential dwells and noise from fixed seeds.
AbfFixture TwoLevelRecording(int* transitions) {
  AbfFixture f;
  f.operationMode = 3;
  f.sampleInterval = kInterval;
  f.samplesPerSweep = kSamples;
  std::mt19937 random(20240611);
  std::exponential_distribution<double> dwell(1.0 / 0.05);
  std::normal_distribution<double> noise(0.0, kNoise);
  double next = 0.02 + dwell(random);
  bool open = false;
  *transitions = 0;
  for (int i = 0; i < kSamples; ++i) {
    if (i * kInterval >= next && i * kInterval < kSamples * kInterval - 0.02) {
      open = !open;
      ++*transitions;
      next += 0.01 + dwell(random);
    }
    f.samples.push_back(static_cast<float>(((open ? kOpen : 0.0) + noise(random)) * 1e12));  // pA
  }
  return f;
}

class HistogramFlowTest : public ProgramFlowTest {
 protected:
  HistogramFlowTest() : ProgramFlowTest("histogram_flow") {}
  // Drags the peak handle of a term of the Sweep Histogram to an amplitude,
  // `height` units above the axis.
  void DragPeak(int term, double amperes, int height) {
    DocumentState* document = Document();
    const AmplitudeHistogram& hist = document->sweepHistogram;
    const HistogramWindowState& s = document->sweepHistogramWindow;
    const TermHandleRecord& box = hist.peakHandles[term];
    const int x = static_cast<int>(s.plotLeft + (amperes - hist.origin) * hist.xScale);
    h.AdvanceClock(1000);
    h.DragClient(s.window->hwnd, plat::Point{(box.left + box.right) / 2, (box.top + box.bottom) / 2},
                 plat::Point{x, static_cast<int>(s.plotBottom) - height}, 4);
  }
  void AnswerOpenData(const std::string& path) {
    AnswerFileDialog(path);
    h.OnModal(kAbfFileDialogId, [](DialogDriver& d) { d.Click(kAbfFileOk); });
  }
};

TEST_F(HistogramFlowTest, FitTheSweepHistogramByHandAndAutomaticallyThenDetectWithIt) {
  int transitions = 0;
  const std::string recording = Path("two_levels.abf");
  WriteAbfFixture(recording, TwoLevelRecording(&transitions));
  ASSERT_GE(transitions, 6);

  h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerOk); });  // the welcome
  h.OnModal(kFileSettingsDialogId, [](DialogDriver& d) {
    d.Choose(kFileSettingsDataFileType, 0);  // "Axon ABF (pClamp)"
    d.Click(kFileSettingsOk);
  });
  AnswerOpenData(recording);
  h.Then([&] { Menu({"File", "Open Data..."}); });
  h.Then([&] { Menu({"View", "Sweep Histogram"}); });
  h.Then([&] {
    ASSERT_NE(Document()->sweepHistogramWindow.window, nullptr);
    Menu({"Sweep Histogram", "AutoScale"});
  });
  h.Then([&] {
    const AmplitudeHistogram& hist = Document()->sweepHistogram;
    EXPECT_LT(hist.origin, -0.3e-12);
    EXPECT_GT(hist.origin + hist.tickCount * hist.tickStep, 2.3e-12);
    EXPECT_GT(hist.includedCount, 9000);
    h.Accelerator('M');
  });
  h.Then([&] {
    DocumentState* document = Document();
    HistogramWindowState& s = document->sweepHistogramWindow;
    ASSERT_NE(s.fitWindow, nullptr);
    EXPECT_EQ(document->sweepHistogram.termCount, 1);
    // The Fit Parameters window opened in front; a click on the histogram's
    // caption brings it back, then a double click on the axis near 2 pA
    // adds the second term.
    h.ClickPart(s.window->hwnd, plat::NcPart::Caption);
    const AmplitudeHistogram& hist = document->sweepHistogram;
    const int x = static_cast<int>(s.plotLeft + (2e-12 - hist.origin) * hist.xScale);
    const int y = static_cast<int>(s.plotBottom);
    h.AdvanceClock(1000);
    h.ClickClient(s.window->hwnd, plat::Point{x, y});
    h.ClickClient(s.window->hwnd, plat::Point{x, y});
  });
  h.Then([&] {
    DocumentState* document = Document();
    const AmplitudeHistogram& hist = document->sweepHistogram;
    ASSERT_EQ(hist.termCount, 2);
    EXPECT_NEAR(hist.terms[1].current, 2e-12, hist.tickStep / 10);
    // Both new terms have no height; their peaks are dragged up by eye, the
    // first from the axis's start to 0 pA, the second at 2 pA.
    ASSERT_EQ(hist.handleCount, 2);
    DragPeak(0, 0.0, 100);
  });
  h.Then([&] { DragPeak(1, kOpen, 60); });
  h.Then([&] {
    const AmplitudeHistogram& hist = Document()->sweepHistogram;
    EXPECT_GT(hist.terms[0].weight, 0.3);
    EXPECT_GT(hist.terms[1].weight, 0.2);
    h.Accelerator('A');
  });
  h.Then([&] {
    const AmplitudeHistogram& hist = Document()->sweepHistogram;
    ASSERT_EQ(hist.termCount, 2);
    const double bin = hist.tickStep / hist.binsPerTick;
    double low = hist.terms[0].current, high = hist.terms[1].current;
    if (low > high) std::swap(low, high);
    EXPECT_NEAR(low, 0.0, bin / 4);
    EXPECT_NEAR(high, kOpen, bin / 4);
    for (int t = 0; t < 2; ++t) {
      EXPECT_GT(hist.terms[t].weight, 0.2);
      EXPECT_GT(hist.terms[t].stdDev, 0.0);
      EXPECT_LT(hist.terms[t].stdDev, 0.2e-12) << "the filtered noise";
    }
    h.Accelerator('T');
  });
  h.Then([&] {
    const DataSettings& data = Document()->dataSettings;
    EXPECT_NEAR(data.threshold, 1e-12, 0.01e-12);
    Menu({"View", "Data"});
  });
  h.OnModal(kDataSettingsDialogId, [](DialogDriver& d) {
    EXPECT_EQ(d.Text(kDataSettingsThreshold), "1.00");
    d.Click(kDataSettingsCancel);
  });
  h.Then([&] { Menu({"Data", "Settings..."}); });
  h.Then([&] { Menu({"Data", "Analysis", "Sweep"}); });
  h.Then([&] {
    DocumentState* document = Document();
    const SweepTable& table = document->fileTable.records[0].sweeps;
    int events = 0;
    for (int r = 0; r < table.count; ++r) events += table.records[r].events.count;
    EXPECT_GE(events, transitions / 2) << "of " << transitions;
    Menu({"File", "Exit"});
  });
  h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerNo); });  // keep no events

  SetApplicationInit(InitApplication);
  EXPECT_EQ(WinMain(&VyrResources(), nullptr, nullptr, 0), 0);
  EXPECT_EQ(h.PendingSteps(), 0u);
}

// ---------------------------------------------------------------- a real recording

// A recording of five channels over a drifting baseline, filtered at 2 kHz:
// four hand-placed terms over its four fullest levels fit to the binned
// optimum within the iteration limit that the user allows.
class RealDataHistogramFlow : public ProgramFlowTest {
 protected:
  RealDataHistogramFlow() : ProgramFlowTest("realdata_histogram_flow") {}
  void FitSettings(const char* tolerance, const char* iterations) {
    h.OnModal(kHistogramFitSettingsDialogId, [=](DialogDriver& d) {
      d.Type(kHistogramFitTolerance, tolerance);
      d.Type(kHistogramFitMaxIterations, iterations);
      d.Click(kHistogramDialogOk);
    });
    h.Then([this] { Menu({"Sweep Histogram", "Settings..."}); });
  }
  // The terms as a user drags them over the four tallest peaks: at 0, 1.1,
  // 2.3 and 3.5 pA, each 0.5 pA wide.
  static void PlaceTerms(DocumentState* document) {
    AmplitudeHistogram& hist = document->sweepHistogram;
    hist.termCount = 4;
    const double means[] = {0.0, 1.1e-12, 2.3e-12, 3.5e-12};
    const double weights[] = {0.15, 0.3, 0.35, 0.2};
    for (int j = 0; j < 4; ++j) hist.terms[j] = HistogramFitTerm{weights[j], means[j], 0.5e-12, 0.0};
  }
};

TEST_F(RealDataHistogramFlow, FourHandPlacedTermsEndAtTheOptimum) {
  const std::string recording = std::string(HOLMIRA_DATA_DIR) + "/single_channel/outfinaltest985sined.abf";
  ASSERT_TRUE(std::filesystem::exists(recording)) << "the shared recording " << recording << " is missing";
  OpenAbfRecordingAtStart(recording, "1E-12");
  h.OnModal(kDataFilterDialogId, [](DialogDriver& d) {
    d.Choose(kDataFilterKind, 0);  // "Gaussian"
    d.Type(kDataFilterFrequency, "2000");
    d.Click(kDataFilterOk);
  });
  h.Then([&] { Menu({"Data", "Filter..."}); });
  h.Then([&] { Menu({"View", "Sweep Histogram"}); });
  h.Then([&] { Menu({"Sweep Histogram", "AutoScale"}); });
  h.Then([&] {
    const AmplitudeHistogram& hist = Document()->sweepHistogram;
    EXPECT_NEAR(hist.origin, -4e-12, 1e-18);
    EXPECT_NEAR(hist.origin + hist.tickCount * hist.tickStep, 6e-12, 1e-18);
    h.Accelerator('M');
  });
  FitSettings("1E-5", "200");
  double ended = 0;
  h.Then([&] {
    PlaceTerms(Document());
    h.Accelerator('A');  // a message would fail the run: none is expected
  });
  h.Then([&] { ended = ComputeFitLogLikelihoodRatio(Document(), HistogramId::Sweep); });
  FitSettings("1E-12", "1000");
  h.Then([&] {
    PlaceTerms(Document());
    h.Accelerator('A');
  });
  h.Then([&] {
    DocumentState* document = Document();
    const double optimum = ComputeFitLogLikelihoodRatio(document, HistogramId::Sweep);
    EXPECT_GT(ended, optimum - 0.05) << "the fit said it converged " << optimum - ended << " short of its optimum";
    const AmplitudeHistogram& hist = document->sweepHistogram;
    for (int j = 1; j < 4; ++j) EXPECT_GT(hist.terms[j].current, hist.terms[j - 1].current) << j;
    Menu({"File", "Exit"});
  });
  // The new filter counts as a change of the event table.
  h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerNo); });
  RunProgram();
}

// A recording whose AutoScale axis runs from -1200 to 600 pA, with whole-unit
// bins that end the axis left of the plot's edge: a double click at the
// plot's right edge adds a term at 600 pA, whose handles stay on the plot,
// so that it is raised, narrowed and removed again by mouse.
class RealDataManualFitAtTheAxisEnd : public ProgramFlowTest {
 protected:
  RealDataManualFitAtTheAxisEnd() : ProgramFlowTest("realdata_axis_end") {}
  static plat::Point Centre(const TermHandleRecord& box) {
    return plat::Point{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
  }
  void DoubleClick(WindowRecord* window, plat::Point p) {
    h.AdvanceClock(1000);
    h.ClickClient(window->hwnd, p);
    h.ClickClient(window->hwnd, p);
  }
  void Drag(WindowRecord* window, plat::Point from, plat::Point to) {
    h.AdvanceClock(1000);
    h.DragClient(window->hwnd, from, to, 4);
  }
  // Handle k lies on the plot: its peak box centred on the axis's end and
  // its width box within the plot, clear of the peak box.
  static void ExpectOnThePlot(const DocumentState* document, int k) {
    const AmplitudeHistogram& hist = document->sweepHistogram;
    const HistogramWindowState& s = document->sweepHistogramWindow;
    const TermHandleRecord& p = hist.peakHandles[k];
    const TermHandleRecord& w = hist.widthHandles[k];
    EXPECT_NEAR((p.left + p.right) / 2.0, s.plotLeft + hist.tickCount * hist.tickSpan, 1.0);
    EXPECT_GE(w.left, std::floor(s.plotLeft));
    EXPECT_LE(w.right, std::ceil(s.plotRight));
    EXPECT_TRUE(w.right > p.right || w.left < p.left);
  }
};

TEST_F(RealDataManualFitAtTheAxisEnd, ATermAtTheRightEndIsRaisedNarrowedAndRemoved) {
  const std::string recording = std::string(HOLMIRA_DATA_DIR) + "/abf1/130618-1-12.abf";
  ASSERT_TRUE(std::filesystem::exists(recording)) << "the shared recording " << recording << " is missing";
  OpenAbfRecordingAtStart(recording, nullptr);
  h.Then([&] { Menu({"View", "Sweep Histogram"}); });
  h.Then([&] { Menu({"Sweep Histogram", "AutoScale"}); });
  h.Then([&] {
    const AmplitudeHistogram& hist = Document()->sweepHistogram;
    EXPECT_NEAR(hist.origin, -1200e-12, 1e-18);
    EXPECT_NEAR(hist.origin + hist.tickCount * hist.tickStep, 600e-12, 1e-18);
    h.Accelerator('M');
  });
  h.Then([&] {
    DocumentState* document = Document();
    HistogramWindowState& s = document->sweepHistogramWindow;
    ASSERT_NE(s.fitWindow, nullptr);
    h.ClickPart(s.window->hwnd, plat::NcPart::Caption);
    const AmplitudeHistogram& hist = document->sweepHistogram;
    ASSERT_GT(static_cast<int>(s.plotRight), s.plotLeft + hist.tickCount * hist.tickSpan + 1)
        << "no gap between the axis's end and the plot's edge";
    DoubleClick(s.window, plat::Point{static_cast<int>(s.plotRight), static_cast<int>(s.plotBottom)});
  });
  h.Then([&] {
    DocumentState* document = Document();
    const AmplitudeHistogram& hist = document->sweepHistogram;
    ASSERT_EQ(hist.termCount, 2);
    EXPECT_EQ(hist.terms[1].current, hist.origin + hist.tickCount * hist.tickStep);
    ASSERT_EQ(hist.handleCount, 2);
    EXPECT_EQ(hist.peakHandles[1].term, 1);
    ExpectOnThePlot(document, 1);
    const plat::Point peak = Centre(hist.peakHandles[1]);
    Drag(document->sweepHistogramWindow.window, peak, plat::Point{peak.x, peak.y - 100});
  });
  double height = 0, sdBefore = 0;
  h.Then([&] {
    DocumentState* document = Document();
    const AmplitudeHistogram& hist = document->sweepHistogram;
    EXPECT_GT(hist.terms[1].countWeight, 0.0);
    EXPECT_NEAR(hist.terms[1].current, hist.origin + hist.tickCount * hist.tickStep, 1 / hist.xScale);
    ASSERT_EQ(hist.handleCount, 2) << "the raised term lost its handles";
    ExpectOnThePlot(document, 1);
    height = hist.terms[1].countWeight / hist.terms[1].stdDev;
    sdBefore = hist.terms[1].stdDev;
    // Its width box a quarter of the way toward the peak: a narrower term.
    const plat::Point grip = Centre(hist.widthHandles[1]);
    const plat::Point peak = Centre(hist.peakHandles[1]);
    Drag(document->sweepHistogramWindow.window, grip, plat::Point{grip.x + (peak.x - grip.x) / 4, grip.y});
  });
  h.Then([&] {
    DocumentState* document = Document();
    const AmplitudeHistogram& hist = document->sweepHistogram;
    EXPECT_LT(hist.terms[1].stdDev, sdBefore);
    EXPECT_NEAR(hist.terms[1].countWeight / hist.terms[1].stdDev, height, height * 1e-9);
    ASSERT_EQ(hist.handleCount, 2);
    ExpectOnThePlot(document, 1);
    DoubleClick(document->sweepHistogramWindow.window, Centre(hist.peakHandles[1]));
  });
  h.Then([&] {
    EXPECT_EQ(Document()->sweepHistogram.termCount, 1);
    Menu({"File", "Exit"});
  });
  // The recording opened counts as a change of the event table.
  h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerNo); });
  RunProgram();
}

// ---------------------------------------------------------------- the selection

class SelectionHistogramTest : public HistogramWindowTest {};

// The Selection Histogram counts the samples of the table of selected
// segments, draws through its own curve operation, fits, and stops its fit
// on Ctrl+Break from its own window.
TEST_F(SelectionHistogramTest, TheSelectedSegmentsHistogramFitsAndStopsOnBreak) {
  int transitions = 0;
  const std::string recording = (Scratch() / "selection.abf").string();
  WriteAbfFixture(recording, TwoLevelRecording(&transitions));
  ASSERT_TRUE(AllocateFileTable(frame));
  h.OnModal(kAbfFileDialogId, [](DialogDriver& d) { d.Click(kAbfFileOk); });
  const char* cursor = nullptr;
  ASSERT_EQ(OpenDataFileOfType(frame, recording.c_str(), 0, DataFilePClamp, &cursor, nullptr), 0);
  document->dataSettings.filterKind = 4;  // the raw samples
  ASSERT_TRUE(BuildSelectedSegmentTable(frame));
  ASSERT_GT(document->selectedSegments.count, 0);
  AutoscaleSelectionHistogram(frame);
  AmplitudeHistogram& hist = document->selectionHistogram;
  EXPECT_GE(hist.includedCount, kSamples - 1) << "every sample on the axis (the largest may end it)";

  WindowRecord* window = Open(WindowKind::SelectionHistogram);
  ASSERT_NE(window, nullptr);
  Open(WindowKind::SelectionFitParameters);
  ActivateAnalysisWindow(window);
  h.Pump();
  hist.termCount = 2;
  hist.terms[0] = {0.5, 0.1e-12, 0.3e-12, 0};
  hist.terms[1] = {0.5, 1.8e-12, 0.3e-12, 0};
  OutputRecorder recorder;
  EXPECT_EQ(DrawSelectionHistogramWindowForExport(document, recorder.table(), WindowRect{0, 0, 400, 300}), 0);
  bool bars = false, curves = false;
  for (const OutputCall& c : recorder.calls) {
    bars = bars || (c.operation == OutputOperation::DrawFilledBars && c.data == hist.bins);
    curves = curves || c.operation == OutputOperation::DrawSelectionFitCurve;
    EXPECT_NE(c.operation, OutputOperation::DrawSweepFitCurve);
  }
  EXPECT_TRUE(bars);
  EXPECT_TRUE(curves);

  // Ctrl+Break waiting for the window stops the fit before its first step.
  h.KeyDown(3, plat::kModCtrl);
  EXPECT_EQ(RunHistogramFit(frame, 1), kFitAborted);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find("The calculation has been aborted!"), std::string::npos);
  h.Pump();

  messages.Clear();
  FitSelectionHistogram(frame);
  EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
  const double bin = hist.tickStep / hist.binsPerTick;
  EXPECT_NEAR(hist.terms[0].current, 0.0, bin);
  EXPECT_NEAR(hist.terms[1].current, kOpen, bin);
  EXPECT_NEAR(hist.terms[0].stdDev, kNoise, 0.02e-12);
}

}  // namespace
