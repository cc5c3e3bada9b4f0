// A document with a real frame for the dialog tests, with a loaded sweep
// from the test front end when a test needs one, and events in it.
#pragma once

#include <gtest/gtest.h>

#include "analysis/event_list.h"
#include "analysis/file_table.h"
#include "analysis/histogram.h"
#include "analysis_commands/histogram_commands.h"
#include "analysis_commands/menu_commands.h"
#include "analysis_windows/window_kinds.h"
#include "tests/analysis/test_front_end.h"
#include "tests/analysis/test_support.h"

class DialogTest : public WindowedDocumentTest {
 protected:
  void SetUp() override {
    WindowedDocumentTest::SetUp();
    InstallDocumentMenuBar(frame);
    InstallHistogramFitHost();
  }
  void TearDown() override {
    CloseAllAnalysisWindows(document);
    WindowedDocumentTest::TearDown();
  }
  // One sweep of 1000 samples (0.1 ms apart unless said), each i % 10 pA,
  // loaded without filtering, and its histogram built as opening a file
  // builds it.
  void LoadTestSweep(double interval = 1e-4) {
    frontEnd_.source().sweeps = {TestSweep{0, 1000, interval, 1e-12, 0, false, {}}};
    frontEnd_.source().sample = [](std::int32_t, std::int32_t i) { return static_cast<double>(i % 10); };
    ASSERT_TRUE(AllocateFileTable(frame));
    const char* cursor = nullptr;
    ASSERT_EQ(OpenDataFileOfType(frame, "t.abf", 0, DataFilePClamp, &cursor, nullptr), 0);
    document->dataSettings.bufferPoints = 1000;
    document->dataSettings.filterKind = 4;
    AllocateSweepBuffers(frame);
    LoadSweep(document, 0, 1);
    ASSERT_EQ(document->dataSettings.loadedPoints, 1000);
    BuildSweepHistogram(frame);
  }
  void AddEvent(double time) {
    EventList* list = &document->fileTable.records[0].sweeps.records[1].events;
    ASSERT_GE(AppendEvent(frame, list, time), 0);
  }
  WindowRecord* Open(WindowKind kind) {
    OpenAnalysisWindow(frame, kind);
    h.Pump();
    return *WindowKindRow(kind).fields(document).window;
  }
  // Whether the window was blanked for a repaint since the last pump.
  static bool Refreshed(WindowRecord* window) {
    return window != nullptr && !plat::GetUpdateRect(window->hwnd).empty();
  }

 private:
  ScopedTestFrontEnd frontEnd_;
};
