// A document with a real frame for the histogram and Fit Parameters window
// tests: the windows draw with real fonts, the fit host is installed, and
// the histograms can be given bins of known counts.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "analysis/histogram.h"
#include "analysis_commands/histogram_commands.h"
#include "analysis_commands/menu_commands.h"
#include "analysis_windows/fit_parameters_window.h"
#include "analysis_windows/histogram_window.h"
#include "common/output/formula_bitmap.h"
#include "analysis_windows/window_kinds.h"
#include "platform/windraw/windraw.h"
#include "tests/analysis/test_support.h"
#include "tests/support/output/recording_backend.h"

class HistogramWindowTest : public WindowedDocumentTest {
 protected:
  void SetUp() override {
    WindowedDocumentTest::SetUp();
    plat::InstallWindowDrawing();  // real fonts and their metrics
    InstallDocumentMenuBar(frame);
    InstallHistogramFitHost();
    RegisterFormulaBitmap(document->instance);
    // Presses at start-up time would count as the second of a double click.
    h.AdvanceClock(2000);
  }
  void TearDown() override {
    CloseAllAnalysisWindows(document);
    WindowedDocumentTest::TearDown();
  }

  AmplitudeHistogram& Sweep() { return document->sweepHistogram; }
  HistogramWindowState& SweepState() { return document->sweepHistogramWindow; }

  // Bins for the histogram's scaling, bin i (1-based) holding count(i); the
  // statistics follow.
  void SetCounts(HistogramId id, const std::function<int(int)>& count) {
    AmplitudeHistogram& hist = *HistogramOf(document, id);
    if (id == HistogramId::Sweep) {
      BuildSweepHistogram(frame);
    } else {
      BuildSelectionHistogram(frame);
    }
    ASSERT_NE(hist.bins, nullptr);
    const int n = hist.tickCount * hist.binsPerTick;
    for (int i = 1; i <= n; ++i) hist.bins[i].count = count(i);
    // The histogram's own filter marks its bins (a build without samples
    // marks none).
    MarkSweepHistogramBins(&hist, hist.filterHigh, hist.filterLow);
    ComputeBinStatistics(n, hist.bins, &hist.maxCount, &hist.includedCount);
  }

  // Opens a window kind and lets it paint.
  WindowRecord* Open(WindowKind kind) {
    OpenAnalysisWindow(frame, kind);
    h.Pump();
    return *WindowKindRow(kind).fields(document).window;
  }

  // The texts a drawing asked for, in order.
  static std::vector<std::string> Texts(const OutputRecorder& recorder) {
    std::vector<std::string> texts;
    for (const OutputCall& c : recorder.calls)
      if (c.operation == OutputOperation::DrawText) texts.push_back(c.text);
    return texts;
  }
  static const OutputCall* FindText(const OutputRecorder& recorder, const std::string& text) {
    for (const OutputCall& c : recorder.calls)
      if (c.operation == OutputOperation::DrawText && c.text == text) return &c;
    return nullptr;
  }
};
