// The Selection window: its header by state count, AR order and show flags,
// the cells of a row, and a click or key that makes a segment current.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis_commands/print_commands.h"
#include "analysis_commands/selection_commands.h"
#include "analysis_windows/selection_window.h"
#include "analysis_windows/window_kinds.h"
#include "analysis_windows/window_services.h"
#include "platform/core/core.h"
#include "platform/windraw/windraw.h"
#include "tests/analysis_commands/selection_fixture.h"
#include "tests/support/output/recording_backend.h"

namespace {

// One text drawn through the recorder: "1:" or "2:" for its header line (or
// the row box's index for a row), then the text; and its x.
struct Drawn {
  std::string text;
  double x;
};

class SelectionWindowTest : public SelectionTest {
 protected:
  void SetUp() override {
    SelectionTest::SetUp();
    plat::InstallWindowDrawing();  // real fonts: the columns have widths
  }

  // Four segments: two in file 0's first sweep, one in its second, one in
  // file 1.
  void BuildFiles() {
    AddFile({Sweep({0.01, 0.03, 0.05, 0.06}), Sweep({0.02, 0.05})});
    AddFile({Sweep({0.04, 0.08})});
    Start();
  }

  void SetModel(std::int32_t states, std::int32_t arOrder) {
    KineticModel& m = document->kineticModel;
    m.stateCount = states;
    for (std::int32_t i = 0; i < states; ++i) {
      m.states[i] = {2e-12 * i, 1e-13 * (i + 1), i == 0 ? 1.0 : 0.0, 0, 0};
      for (std::int32_t j = 0; j < states; ++j) m.transitionRates[i][j] = {i == j ? 0.0 : 100.0 * (i + 1) + j, 0};
    }
    m.arOrder = arOrder;
    for (std::int32_t k = 0; k < arOrder; ++k) m.arCoefficients[k] = 0.5 / (k + 1);
    m.standardDeviation = 3e-13;
  }

  // Lays the columns out on the frame's drawing record, as a paint does, and
  // draws the table through a recorder.
  std::vector<OutputCall> DrawTable() {
    OutputRecorder recorder;
    DrawingRecord* dr = &document->outputDevice.drawingRecord;
    BeginWindowDrawing(frame, dr);
    SetUpDrawingRecord(dr);
    SetFontSize(dr, 13);
    const ListMetrics m = MeasureListMetrics(kSelectionListKind, dr, ListMetricsFor::Screen);
    rowHeight_ = m.rowHeight;
    baseline_ = m.baseline;
    WindowRect client{};
    GetClientBounds(frame, &client);
    LayoutSelectionColumns(frame, RulerOn(dr), client, m, false);
    for (int c = 0; c < kSelectionColumnCount; ++c) widths_[c] = SelectionColumnWidth(document, c);
    document->outputDevice.status = 0;
    DrawSelectionTable(frame, recorder.table(), client, m);
    RestoreDrawingRecord(dr);
    EndWindowDrawing(frame, dr);
    return recorder.calls;
  }

  // The header texts, "1:" or "2:" by their line.
  std::vector<Drawn> Header(const std::vector<OutputCall>& calls) {
    std::vector<Drawn> texts;
    for (const OutputCall& c : calls) {
      if (c.operation != OutputOperation::DrawText) continue;
      if (c.numbers[1] == baseline_) texts.push_back({"1:" + c.text, c.numbers[0]});
      if (c.numbers[1] == baseline_ + rowHeight_) texts.push_back({"2:" + c.text, c.numbers[0]});
    }
    return texts;
  }

  // The texts of each drawn row, keyed by the row's box, and whether the
  // row was drawn highlighted.
  struct Row {
    bool highlighted;
    std::vector<Drawn> cells;
  };
  std::vector<Row> Rows(const std::vector<OutputCall>& calls) {
    std::vector<Row> rows;
    for (const OutputCall& c : calls) {
      if (c.operation == OutputOperation::PaintSelectedRow || c.operation == OutputOperation::PaintPlainRow) {
        rows.push_back({c.operation == OutputOperation::PaintSelectedRow, {}});
      } else if (c.operation == OutputOperation::DrawText && !rows.empty()) {
        EXPECT_EQ(c.numbers[2], 2.0) << "cells are right-aligned";
        rows.back().cells.push_back({c.text, c.numbers[0]});
      }
    }
    return rows;
  }

  double X(int column) const { return document->selectionWindow.columns[column].x; }
  double W(int column) const { return widths_[column]; }

  double rowHeight_ = 0, baseline_ = 0;
  double widths_[kSelectionColumnCount] = {};
};

TEST_F(SelectionWindowTest, HeaderHasSubColumnsPerStatePairStateAndCoefficient) {
  struct Case {
    const char* name;
    std::int32_t states, arOrder;
    std::uint8_t flags[kSelectionShowFlags];
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"two states, AR order 1",
       2,
       1,
       {1, 1, 1, 1, 1, 1, 1, 1, 1},
       {"2:Segment",  "2:Duration(s)",    "2:HMM",       "1:Transition", "2:(0, 1)",    "1:Transition",
        "2:(1, 0)",   "1:Current",        "2:(0)",       "1:Current",    "2:(1)",       "1:ShotNoise",
        "2:(0)",      "1:ShotNoise",      "2:(1)",       "1:Probability", "2:(0)",      "1:Probability",
        "2:(1)",      "1:Standard",       "2:Deviation", "1:Autoregressive", "2:(0)",   "1:Likelihood"}},
      {"one state: a single Transition title",
       1,
       1,
       {0, 0, 1, 1, 0, 0, 0, 0, 0},
       {"2:Segment", "1:Transition", "1:Current", "2:(0)"}},
      {"AR order 3 before the likelihood",
       1,
       3,
       {0, 0, 0, 0, 0, 0, 0, 1, 1},
       {"2:Segment", "1:Autoregressive", "2:(0)", "2:(1)", "2:(2)", "1:Likelihood"}},
      {"every flag off", 2, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {"2:Segment"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeFileTable(frame);
    ASSERT_TRUE(AllocateFileTable(frame));
    BuildFiles();
    SetModel(c.states, c.arOrder);
    LoadSelectedSegments(frame);
    ASSERT_EQ(document->selectedSegments.count, 4);
    std::copy(std::begin(c.flags), std::end(c.flags), document->selectionWindow.showFlags);
    const std::vector<Drawn> header = Header(DrawTable());
    std::vector<std::string> texts;
    for (const Drawn& d : header) texts.push_back(d.text);
    EXPECT_EQ(texts, c.texts);
  }
}

TEST_F(SelectionWindowTest, SubColumnsLieOneTemplateApartAndGroupsFollowEachOther) {
  BuildFiles();
  SetModel(2, 3);
  LoadSelectedSegments(frame);
  std::vector<Drawn> header = Header(DrawTable());
  auto at = [&header](const std::string& text, int nth) {
    for (const Drawn& d : header) {
      if (d.text == text && nth-- == 0) return d.x;
    }
    ADD_FAILURE() << text << " #" << nth;
    return -1.0;
  };
  EXPECT_DOUBLE_EQ(at("2:Segment", 0), W(kSelectionSegmentColumn));
  EXPECT_DOUBLE_EQ(at("2:(0, 1)", 0), X(kSelectionTransitionColumn));
  EXPECT_DOUBLE_EQ(at("2:(1, 0)", 0), X(kSelectionTransitionColumn) + W(kSelectionTransitionColumn));
  // The Current group starts one width after the last Transition sub-column.
  EXPECT_DOUBLE_EQ(X(kSelectionCurrentColumn),
                   X(kSelectionTransitionColumn) + W(kSelectionTransitionColumn) + W(kSelectionCurrentColumn));
  EXPECT_DOUBLE_EQ(at("2:(2)", 0), X(kSelectionAutoregressiveColumn) + 2 * W(kSelectionAutoregressiveColumn));
  EXPECT_GT(at("1:Likelihood", 0), at("2:(2)", 0));

  // A hidden group keeps its place and the next one moves up to it.
  const double likelihood = X(kSelectionLikelihoodColumn);
  document->selectionWindow.showFlags[7] = 0;  // AR coefficients
  header = Header(DrawTable());
  EXPECT_LT(X(kSelectionLikelihoodColumn), likelihood);
  EXPECT_DOUBLE_EQ(X(kSelectionLikelihoodColumn), X(kSelectionStandardColumn) + W(kSelectionLikelihoodColumn));
}

TEST_F(SelectionWindowTest, RowsShowFitStatusValuesAndNotApplicable) {
  BuildFiles();
  SetModel(2, 1);
  LoadSelectedSegments(frame);
  SelectedSegmentTable& table = document->selectedSegments;
  table.records[1].status = kSegmentFitted;
  table.records[2].status = kSegmentFailed;
  table.records[3].stateCount = 0;  // a segment without a model
  table.records[3].arOrder = 0;
  table.records[3].logLikelihood = -12.34567;
  table.currentSegment = 2;
  const std::vector<Row> rows = Rows(DrawTable());
  ASSERT_EQ(rows.size(), 4u);
  auto cellAt = [this](const Row& row, double x) {
    for (const Drawn& d : row.cells) {
      if (d.x == x) return d.text;
    }
    return std::string("<none>");
  };
  for (std::size_t r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(rows[r].highlighted, r == 2) << r;
    EXPECT_EQ(cellAt(rows[r], X(kSelectionSegmentColumn)), std::to_string(r + 1));
  }
  EXPECT_EQ(cellAt(rows[0], X(kSelectionHmmColumn)), "") << "never fitted";
  EXPECT_EQ(cellAt(rows[1], X(kSelectionHmmColumn)), "Fitted");
  EXPECT_EQ(cellAt(rows[2], X(kSelectionHmmColumn)), "Failed");
  // Segment 1 has 201 samples of 0.1 ms; its rates are those of the model.
  EXPECT_EQ(cellAt(rows[0], X(kSelectionDurationColumn)), "2.01E-02");
  EXPECT_EQ(cellAt(rows[0], X(kSelectionTransitionColumn)), "1.01E+02");
  EXPECT_EQ(cellAt(rows[0], X(kSelectionTransitionColumn) + W(kSelectionTransitionColumn)), "2.00E+02");
  EXPECT_EQ(cellAt(rows[0], X(kSelectionCurrentColumn) + W(kSelectionCurrentColumn)), "2.00E-12");
  for (int column : {kSelectionTransitionColumn, kSelectionCurrentColumn, kSelectionShotNoiseColumn,
                     kSelectionProbabilityColumn, kSelectionStandardColumn, kSelectionAutoregressiveColumn}) {
    EXPECT_EQ(cellAt(rows[3], X(column)), "N/A") << column;
  }
  EXPECT_EQ(cellAt(rows[3], X(kSelectionLikelihoodColumn)), "-12.3457");

  // After Unload only the header is drawn.
  UnloadSelection(frame);
  EXPECT_TRUE(Rows(DrawTable()).empty());
}

TEST_F(SelectionWindowTest, ClicksAndKeysMakeASegmentCurrentAndShowIt) {
  BuildFiles();
  OpenSelectionWindow(frame);
  WindowRecord* window = document->selectionWindow.window;
  ASSERT_NE(window, nullptr);
  LoadSelectedSegments(frame);
  h.Pump();  // the paint lays the window out
  const SelectionWindowState& view = document->selectionWindow;
  ASSERT_GE(view.visibleRowCount, 4);
  const int rowHeight = (view.rowArea.bottom - view.rowArea.top) / view.visibleRowCount;
  ASSERT_GT(rowHeight, 0);
  const SelectedSegmentTable& table = document->selectedSegments;
  auto click = [&](int y) {
    h.ClickClient(window->hwnd, {20, y});
    h.Pump();
  };
  auto clickRow = [&](int row) { click(view.rowArea.top + row * rowHeight + 2); };
  auto key = [&](int vk) {
    h.Key(vk);
    h.Pump();
  };

  // The segment in the other file: that file and sweep become current.
  clickRow(3);
  EXPECT_EQ(table.currentSegment, 3);
  EXPECT_EQ(document->fileTable.currentFile, 1);
  EXPECT_EQ(document->leakTemplate.currentSweep, 1);
  EXPECT_DOUBLE_EQ(document->dataWindow.displayStart, table.records[3].startTime);

  // Clicks in the header or below the last row change nothing.
  click(view.rowArea.top - 2);
  clickRow(6);
  EXPECT_EQ(table.currentSegment, 3);

  // Down at the last segment stays; Up steps back into file 0's second sweep.
  key(plat::kVkDown);
  EXPECT_EQ(table.currentSegment, 3);
  key(plat::kVkUp);
  EXPECT_EQ(table.currentSegment, 2);
  EXPECT_EQ(document->fileTable.currentFile, 0);
  EXPECT_EQ(document->leakTemplate.currentSweep, 2);
  clickRow(0);
  key(plat::kVkUp);
  EXPECT_EQ(table.currentSegment, 0);
  EXPECT_DOUBLE_EQ(document->dataWindow.displayStart, table.records[0].startTime);
  EXPECT_TRUE(messages.shown.empty());
}

// The window copied as a picture lays its columns out in the picture's own
// units, wider than the window: the current row's box still reaches past
// its last cell, whose text is drawn in the background colour inside it.
TEST_F(SelectionWindowTest, CopiedCurrentRowBoxReachesPastItsLastCell) {
  BuildFiles();
  SetModel(2, 1);
  LoadSelectedSegments(frame);
  OpenSelectionWindow(frame);
  WindowRecord* window = document->selectionWindow.window;
  ASSERT_NE(window, nullptr);
  ResizeWindow(window, 300, 200);
  document->selectedSegments.currentSegment = 1;
  h.Pump();
  OutputRecorder recorder;
  const OutputBackEnd screen = document->screenBackEnd;
  document->screenBackEnd = *recorder.table();
  CopyWindowPicture(frame);
  document->screenBackEnd = screen;
  const OutputCall* box = nullptr;
  double lastCell = 0;
  for (const OutputCall& c : recorder.calls) {
    if (c.operation == OutputOperation::PaintSelectedRow) {
      box = &c;
    } else if (c.operation == OutputOperation::PaintPlainRow) {
      if (box != nullptr) break;
    } else if (c.operation == OutputOperation::DrawText && box != nullptr) {
      lastCell = std::max(lastCell, c.numbers[0]);
    }
  }
  ASSERT_NE(box, nullptr) << "the current row was not drawn";
  EXPECT_GT(lastCell, document->exportRect.right) << "the table is wider than the picture of the window";
  EXPECT_GT(box->numbers[2], lastCell + W(kSelectionLikelihoodColumn) / 2);
  EXPECT_TRUE(messages.shown.empty());
}

// Twenty segments in a window of ten rows, scrolled by its slots: Home a few
// rows below the start and End near the end move the pixels, and what they
// leave is what a repaint draws; a page step repaints; End shows the last
// segment in the top row. Without a table the steps draw no rows, and after
// Unload the range is 0 .. 0.
TEST_F(SelectionWindowTest, ScrollSlotsMoveTheRowsAsARepaintWouldDrawThem) {
  std::vector<double> bounds;
  for (int k = 0; k < 20; ++k) {
    bounds.push_back(0.004 * k + 0.001);
    bounds.push_back(0.004 * k + 0.003);
  }
  AddFile({Sweep(bounds)});
  Start();
  OpenSelectionWindow(frame);
  WindowRecord* window = document->selectionWindow.window;
  ASSERT_NE(window, nullptr);
  SelectionWindowState& view = document->selectionWindow;
  WindowTypeTable* slots = window->typeTable;
  auto pixels = [&] {
    h.Pump();
    const plat::Image* image = plat::GetBackingImage(window->hwnd);
    std::vector<std::uint32_t> all;
    for (int y = 0; image != nullptr && y < image->height; ++y)
      for (int x = 0; x < image->width; ++x) all.push_back(image->at(x, y));
    return all;
  };
  auto repaint = [&] {
    RefreshAnalysisWindow(WindowKind::Selection, window);
    return pixels();
  };
  auto sequence = [&](void (*WindowTypeTable::*step)(WindowRecord*, int)) {
    slots->OnBeginScroll(window, ScrollBarVertical);
    (slots->*step)(window, ScrollBarVertical);
    slots->OnEndScroll(window, ScrollBarVertical);
  };

  // Without a table the window shows its header alone, and scrolling
  // leaves it so.
  ASSERT_EQ(view.firstVisibleRow, -1);
  const std::vector<std::uint32_t> header = pixels();
  sequence(&WindowTypeTable::OnScrollLineUp);
  sequence(&WindowTypeTable::OnScrollPageDown);
  sequence(&WindowTypeTable::OnScrollToEnd);
  EXPECT_EQ(pixels(), header);

  LoadSelectedSegments(frame);
  ASSERT_EQ(document->selectedSegments.count, 20);
  // Room for exactly ten rows below the header band.
  {
    DrawingRecord drawing{};
    BeginWindowDrawing(window, &drawing);
    SetUpDrawingRecord(&drawing);
    const ListMetrics m = ScreenListMetrics(kSelectionListKind, document, &drawing);
    RestoreDrawingRecord(&drawing);
    EndWindowDrawing(window, &drawing);
    WindowRect outer{}, client{};
    GetWindowBounds(frame, window, &outer);
    GetClientBounds(window, &client);
    ResizeWindow(window, 600,
                 (outer.bottom - outer.top) - (client.bottom - client.top) + 3 * m.rowHeight - m.ascent +
                     10 * m.rowHeight + m.rowHeight / 2);
  }
  repaint();
  ASSERT_EQ(view.visibleRowCount, 10);

  struct Case {
    const char* name;
    std::int32_t first;
    void (*WindowTypeTable::*step)(WindowRecord*, int);
    std::int32_t expectedFirst;
  };
  const Case cases[] = {
      {"Home three rows below the start", 3, &WindowTypeTable::OnScrollToStart, 0},
      {"End two rows before the last", 17, &WindowTypeTable::OnScrollToEnd, 19},
      {"Line Down", 4, &WindowTypeTable::OnScrollLineDown, 5},
      {"Line Up", 4, &WindowTypeTable::OnScrollLineUp, 3},
      {"Page Down: nine rows", 0, &WindowTypeTable::OnScrollPageDown, 9},
      {"Page Up at the start", 2, &WindowTypeTable::OnScrollPageUp, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view.firstVisibleRow = c.first;
    repaint();
    sequence(c.step);
    const std::vector<std::uint32_t> scrolled = pixels();
    EXPECT_EQ(view.firstVisibleRow, c.expectedFirst);
    EXPECT_EQ(GetScrollBarPosition(window, ScrollBarVertical), c.expectedFirst);
    EXPECT_EQ(scrolled, repaint()) << "the scrolled rows differ from a repaint";
  }

  UnloadSelection(frame);
  h.Pump();
  std::int32_t low = -1, high = -1;
  plat::GetScrollRange(window->hwnd, plat::kBarVertical, &low, &high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 0);
  EXPECT_EQ(view.firstVisibleRow, -1);
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
