// The list windows' tests: a frame on the headless window system, data files
// of described sweeps opened through the program's own steps, events added
// to the current sweep, and the rows a drawing asks for counted through the
// recording back-end in place of the screen's.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "analysis/event_list.h"
#include "analysis/file_table.h"
#include "analysis_commands/file_commands.h"
#include "analysis_commands/menu_commands.h"
#include "analysis_windows/dataset_window.h"
#include "analysis_windows/events_window.h"
#include "analysis_windows/filelist_window.h"
#include "analysis_windows/list_window.h"
#include "analysis_windows/window_kinds.h"
#include "platform/windraw/windraw.h"
#include "tests/analysis/test_front_end.h"
#include "tests/analysis/test_support.h"
#include "tests/support/output/recording_backend.h"

// The entries a recording drew, in order: the row boxes' tops and whether
// each was highlighted.
struct DrawnRow {
  int top;
  bool selected;
};

inline std::vector<DrawnRow> RowsOf(const std::vector<OutputCall>& calls) {
  std::vector<DrawnRow> rows;
  for (const OutputCall& c : calls) {
    if (c.operation == OutputOperation::PaintSelectedRow || c.operation == OutputOperation::PaintPlainRow)
      rows.push_back({static_cast<int>(c.numbers[1]), c.operation == OutputOperation::PaintSelectedRow});
  }
  return rows;
}

inline std::vector<std::string> TextsOf(const std::vector<OutputCall>& calls) {
  std::vector<std::string> texts;
  for (const OutputCall& c : calls)
    if (c.operation == OutputOperation::DrawText) texts.push_back(c.text);
  return texts;
}

inline TestSweep SweepOf(double start, std::int32_t n, double dt = 1e-4) {
  TestSweep sweep;
  sweep.startTime = start;
  sweep.sampleCount = n;
  sweep.samplingInterval = dt;
  return sweep;
}

// Turns a sweep record into a header record, which keeps no events and no
// relevant segments.
inline void MakeHeaderRecord(SweepRecord* record) {
  FreeEventList(&record->events);
  if (record->boundaries != nullptr) FreeLocalMemory(record->boundaries);
  record->boundaries = nullptr;
  record->boundaryCount = 0;
  record->boundaryCapacity = 0;
  record->kind = SweepKindFileHeader;
}

class ListWindowTest : public WindowedDocumentTest {
 protected:
  void SetUp() override {
    plat::InstallWindowDrawing();  // real fonts, metrics and pixels
    WindowedDocumentTest::SetUp();
    InstallDocumentMenuBar(frame);
    document->dataSettings.filterKind = 4;  // samples as read
  }
  void TearDown() override {
    CloseAllAnalysisWindows(document);
    WindowedDocumentTest::TearDown();
  }

  // Opens a file of these sweeps as File > Open Data does after its dialog.
  void OpenFile(const std::string& path, std::vector<TestSweep> sweeps) {
    frontEnd.source().sweeps = std::move(sweeps);
    if (document->fileTable.records == nullptr) {
      ASSERT_TRUE(AllocateFileTable(frame));
    }
    const std::int32_t n = document->fileTable.count;
    const char* cursor = nullptr;
    ASSERT_EQ(OpenDataFileOfType(frame, path.c_str(), 0, DataFilePClamp, &cursor, nullptr), 0);
    LoadOpenedDataFile(frame, n, document->fileTable.records[n].longestSweep);
    h.Pump();
  }

  EventList* Events() {
    FileTable& files = document->fileTable;
    return &files.records[files.currentFile].sweeps.records[document->leakTemplate.currentSweep].events;
  }
  // n events 1 ms apart from `start`, with amplitudes and levels that tell
  // them apart.
  void AddEvents(std::int32_t n, double start = 0.001) {
    EventList* list = Events();
    for (std::int32_t i = 0; i < n; ++i) {
      EventRecord* e = GetEventRecord(frame, list, AppendEvent(frame, list, start + 0.001 * i));
      ASSERT_NE(e, nullptr);
      e->amplitudeBefore = -1e-12 * i;
      e->amplitudeAfter = 2e-12;
      e->level = i % 3;
      e->type = EventTypeEvent;
      e->value = 0.5;
    }
  }

  // Opens a list window and gives it room for exactly `rows` whole rows.
  WindowRecord* OpenWithRows(const ListWindowKind& kind, int rows) {
    OpenAnalysisWindow(frame, kind.kind);
    h.Pump();
    WindowRecord* window = *WindowKindRow(kind.kind).fields(document).window;
    EXPECT_NE(window, nullptr);
    if (window == nullptr) return nullptr;
    ResizeForRows(kind, window, rows);
    return window;
  }
  void ResizeForRows(const ListWindowKind& kind, WindowRecord* window, int rows) {
    const ListWindowView v = kind.view(document);
    WindowRect bounds{};
    GetWindowBounds(frame, window, &bounds);
    int height = bounds.bottom - bounds.top;
    const int rowHeight = RowHeight(kind, window);
    // Whole rows at a time, then a pixel at a time onto the boundary.
    for (int attempt = 0; attempt < 40 && *v.visibleRowCount != rows; ++attempt) {
      const int missing = rows - *v.visibleRowCount;
      height += std::abs(missing) > 1 ? (missing - (missing > 0 ? 1 : -1)) * rowHeight : missing;
      ResizeWindow(window, 500, height);
      RefreshAnalysisWindow(kind.kind, window);
      h.Pump();
    }
    ASSERT_EQ(*v.visibleRowCount, rows);
  }

  // What an action drew through the screen back-end, up to the paints it
  // caused.
  std::vector<OutputCall> Record(const std::function<void()>& action) {
    h.Pump();
    OutputRecorder recorder;
    const OutputBackEnd screen = document->screenBackEnd;
    document->screenBackEnd = *recorder.table();
    action();
    h.Pump();
    document->screenBackEnd = screen;
    return recorder.calls;
  }
  static WindowTypeTable* Slots(WindowRecord* window) { return window->typeTable; }

  // The row height of the screen font.
  int RowHeight(const ListWindowKind& kind, WindowRecord* window) {
    DrawingRecord drawing{};
    BeginWindowDrawing(window, &drawing);
    SetUpDrawingRecord(&drawing);
    const int height = ScreenListMetrics(kind, document, &drawing).rowHeight;
    RestoreDrawingRecord(&drawing);
    EndWindowDrawing(window, &drawing);
    return height;
  }

  ScopedTestFrontEnd frontEnd;
};
