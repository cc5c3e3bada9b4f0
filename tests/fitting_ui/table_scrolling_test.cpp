// Scrolling a table window of ten visible rows on the headless screen: small
// moves shift the body's pixels and draw only the rows that come into view,
// moves of half the rows or more repaint the body, the thumb acts when it is
// released, and every scrolled body equals a full repaint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fitting_ui/table_windows.h"
#include "fitting_ui/window_kinds.h"
#include "framework/drawing.h"
#include "tests/fitting_ui/fit_windows_fixture.h"
#include "tests/support/fit_output/fit_recorder.h"

namespace {

class TableScrollingTest : public FitWindowsTest {
 protected:
  // Opens the Event window on a table of `events` events and sizes it to
  // ten whole value rows.
  WindowRecord* OpenEventWindow(int events) {
    SeededTable t;
    t.sweeps = 1;
    t.eventsPerSweep = events;
    t.step = 9.0 / (events + 1);
    if (events > 0) { EXPECT_TRUE(Load(SeededTableText(t))); }
    if (events == 0) {
      EXPECT_EQ(AllocateFitDocumentTables(frame), 0);
    }
    OpenFitEventWindow(frame);
    h.Pump();
    WindowRecord* w = document->eventWindow.window;
    EXPECT_NE(w, nullptr);
    if (w == nullptr) return nullptr;
    DrawingRecord dr{};
    BeginWindowDrawing(w, &dr);
    SetUpDrawingRecord(&dr);
    SetFontSize(&dr, FitScreenFontSize(document, &dr));
    int leading = 0;
    GetFontAscentDescent(&dr, &ascent, &descent, &leading);
    RestoreDrawingRecord(&dr);
    EndWindowDrawing(w, &dr);
    rowHeight = ascent + descent + leading;
    WindowRect outer, client;
    GetWindowBounds(frame, w, &outer);
    GetClientBounds(w, &client);
    const int extra = (outer.bottom - outer.top) - (client.bottom - client.top);
    const int wanted = 3 * rowHeight - ascent + 10 * rowHeight + rowHeight / 2;
    ResizeWindow(w, 700, wanted + extra);
    h.Pump();
    EXPECT_EQ(document->eventWindow.visibleRows, 10);
    return w;
  }
  // Puts a record into the first row by a full repaint.
  void ShowFrom(WindowRecord* w, int first) {
    document->eventWindow.firstRow = first;
    RefreshFitEventWindow(w);
    h.Pump();
  }
  // Value rows drawn through the screen back-end since the recorder started.
  static int RowsDrawn(const FitOutputRecorder& r) {
    int values = 0;
    for (const FitCall& c : r.calls)
      if (c.operation == FitOperation::Label && c.numbers[3] != 15) ++values;
    return values / 6;
  }
  // The window as it is, then as a full repaint draws it.
  void ExpectSameAsFullRepaint(WindowRecord* w, const std::string& what) {
    const std::vector<std::uint32_t> scrolled = Pixels(w);
    ASSERT_FALSE(scrolled.empty());
    RefreshFitEventWindow(w);
    h.Pump();
    const std::vector<std::uint32_t> full = Pixels(w);
    EXPECT_TRUE(scrolled == full) << what << ": the scrolled window differs from a full repaint";
  }
  int ascent = 0, descent = 0, rowHeight = 0;
};

struct Move {
  const char* name;
  int from;
  int key;  // 0: ScrollFitTableRows by `rows`
  int rows;
  int firstRow;
  int rowsDrawn;
};

TEST_F(TableScrollingTest, SmallMovesShiftThePixelsLargeOnesRepaintAndBothEqualAFullRepaint) {
  const Move moves[] = {
      {"Down", 0, plat::kVkDown, 0, 1, 1},
      {"Up", 3, plat::kVkUp, 0, 2, 1},
      {"Page Down: nine rows", 0, plat::kVkPageDown, 0, 9, 10},
      {"Page Up", 20, plat::kVkPageUp, 0, 11, 10},
      {"four rows", 0, 0, 4, 4, 4},
      {"five rows", 0, 0, 5, 5, 10},
      {"four rows back", 10, 0, -4, 6, 4},
      {"Home from row 3", 3, plat::kVkHome, 0, 0, 3},
      {"End: the last record alone", 0, plat::kVkEnd, 0, 39, 1},
      {"Down at the end", 39, plat::kVkDown, 0, 39, 0},
      {"Up at the start", 0, plat::kVkUp, 0, 0, 0},
  };
  WindowRecord* w = OpenEventWindow(40);
  ASSERT_NE(w, nullptr);
  const FitOutputBackEnd screen = document->gdiBackEnd;
  for (const Move& m : moves) {
    ShowFrom(w, m.from);
    FitOutputRecorder r(&screen);
    document->gdiBackEnd = *r.table();
    if (m.key != 0)
      h.Key(m.key);
    else
      ScrollFitTableRows(w, FitTableId::Event, m.rows);
    h.Pump();
    document->gdiBackEnd = screen;
    EXPECT_EQ(document->eventWindow.firstRow, m.firstRow) << m.name;
    EXPECT_EQ(RowsDrawn(r), m.rowsDrawn) << m.name;
    ExpectSameAsFullRepaint(w, m.name);
  }
}

TEST_F(TableScrollingTest, AnEmptyTableKeepsItsFirstRowAndDrawsNoRow) {
  WindowRecord* w = OpenEventWindow(0);
  ASSERT_NE(w, nullptr);
  const FitOutputBackEnd screen = document->gdiBackEnd;
  for (int key : {plat::kVkPageDown, plat::kVkDown, plat::kVkEnd, plat::kVkUp}) {
    FitOutputRecorder r(&screen);
    document->gdiBackEnd = *r.table();
    h.Key(key);
    h.Pump();
    document->gdiBackEnd = screen;
    EXPECT_EQ(document->eventWindow.firstRow, 0) << key;
    EXPECT_EQ(RowsDrawn(r), 0) << key;
  }
}

TEST_F(TableScrollingTest, TheThumbMovesTheTableOnlyWhenItIsReleased) {
  WindowRecord* w = OpenEventWindow(40);
  ASSERT_NE(w, nullptr);
  const plat::Point thumb = h.ScrollPartPoint(w->hwnd, plat::kBarVertical, plat::testing::ScrollPart::Thumb);
  // The bar tracks the drag in a loop of its own: the step looks at the
  // table while the thumb is still held.
  h.Press(thumb);
  h.MoveTo(plat::Point{thumb.x, thumb.y + 40});
  h.MoveTo(plat::Point{thumb.x, thumb.y + 80});
  h.Then([&] {
    EXPECT_EQ(document->eventWindow.firstRow, 0) << "the table moved while the thumb was dragged";
    h.Release(plat::Point{thumb.x, thumb.y + 80});
  });
  h.Pump();
  const int position = GetScrollBarPosition(w, ScrollBarVertical);
  EXPECT_GT(position, 0);
  EXPECT_EQ(document->eventWindow.firstRow, position);
  ExpectSameAsFullRepaint(w, "after the thumb");
}

// A table that became shorter than the first row shows its last record.
TEST_F(TableScrollingTest, AShorterTableBringsTheFirstRowBackToItsLastRecord) {
  WindowRecord* w = OpenEventWindow(40);
  ASSERT_NE(w, nullptr);
  ShowFrom(w, 30);
  document->events.count = 12;
  UpdateFitTableScrollRange(frame, FitTableId::Event);
  RefreshFitEventWindow(w);
  h.Pump();
  EXPECT_EQ(document->eventWindow.firstRow, 11);
  EXPECT_EQ(GetScrollBarPosition(w, ScrollBarVertical), 11);
}

}  // namespace
