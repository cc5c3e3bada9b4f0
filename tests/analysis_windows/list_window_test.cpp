// The list-window mechanics, seen through the Events window: scrolling by
// rows draws only the rows that come into view and leaves the same pixels a
// full repaint would; larger jumps, and steps that move nothing, repaint
// once at the end of the scroll sequence; Down at the last entry brings it
// back into view; and with 100,000 entries a paint, a scroll and a new
// current entry draw only what changed; an entry chosen while the window was
// never laid out is listed when it opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "analysis/document.h"
#include "platform/core/core.h"
#include "tests/analysis_windows/list_window_fixture.h"

namespace {

enum class Action { ToStart, ToEnd, LineUp, LineDown, PageDown, DownKey };

struct MechanicsCase {
  const char* name;
  int visible;
  std::int32_t first;
  std::int32_t selected;
  Action action;
  std::int32_t expectedFirst;
  // Row tops drawn by the step itself, in view rows; -1 ends the list.
  std::vector<int> stepRows;
  // Rows drawn after the end of the sequence, when the window repaints.
  int rowsAfter;
  // The pixels were moved: the picture must be what a repaint draws.
  bool pixelsMoved;
};

class ListMechanicsTest : public ListWindowTest {
 protected:
  static void Scroll(WindowTypeTable* t, WindowRecord* window, Action action) {
    switch (action) {
      case Action::ToStart: t->OnScrollToStart(window, ScrollBarVertical); break;
      case Action::ToEnd: t->OnScrollToEnd(window, ScrollBarVertical); break;
      case Action::LineUp: t->OnScrollLineUp(window, ScrollBarVertical); break;
      case Action::LineDown: t->OnScrollLineDown(window, ScrollBarVertical); break;
      case Action::PageDown: t->OnScrollPageDown(window, ScrollBarVertical); break;
      case Action::DownKey: break;
    }
  }
  static std::vector<std::uint32_t> Pixels(WindowRecord* window) {
    std::vector<std::uint32_t> pixels;
    const plat::Image* image = plat::GetBackingImage(window->hwnd);
    if (image == nullptr) return pixels;
    for (int y = 0; y < image->height; ++y)
      for (int x = 0; x < image->width; ++x) pixels.push_back(image->at(x, y));
    return pixels;
  }
};

TEST_F(ListMechanicsTest, ScrollStepsDrawTheRowsThatComeIntoViewOrRepaintAtTheEnd) {
  const MechanicsCase cases[] = {
      {"HomeTwoRowsBelowTheStart", 10, 2, -1, Action::ToStart, 0, {1, 0}, 0, true},
      {"EndWithTheLastEntryTwoRowsBelow", 10, 27, -1, Action::ToEnd, 29, {}, 0, true},
      {"LineDownDrawsTheNewBottomRow", 10, 0, -1, Action::LineDown, 1, {9}, 0, true},
      {"LineUpAtTheFirstRowMovesNothing", 10, 0, -1, Action::LineUp, 0, {}, 10, false},
      {"PageStepOfNineRowsWithTenVisible", 10, 0, -1, Action::PageDown, 9, {}, 10, false},
      {"OneVisibleRowRepaintsEveryStep", 1, 0, -1, Action::LineDown, 1, {}, 1, false},
      {"DownAtTheLastEntryBelowTheViewCentresIt", 10, 0, 29, Action::DownKey, 24, {}, 6, false},
      {"DownAtTheLastEntryInViewDoesNothing", 10, 25, 29, Action::DownKey, 25, {}, 0, false},
  };
  OpenFile("list.abf", {SweepOf(0.0, 1000)});
  AddEvents(30);
  for (const MechanicsCase& c : cases) {
    SCOPED_TRACE(c.name);
    WindowRecord* window = OpenWithRows(kEventsListKind, c.visible);
    ASSERT_NE(window, nullptr);
    EventsWindowState& s = document->eventsWindow;
    s.firstVisibleRow = c.first;
    document->fileTable.selectedEvent = c.selected;
    UpdateEventsScrollRange(frame);
    RefreshEventsWindow(window);
    h.Pump();
    const int rowHeight = RowHeight(kEventsListKind, window);
    const int top = s.rowArea.top;

    WindowTypeTable* t = Slots(window);
    const auto step = Record([&] {
      if (c.action == Action::DownKey) {
        EXPECT_EQ(t->OnKeyDown(window, kListKeyDown), 1);
        return;
      }
      t->OnBeginScroll(window, ScrollBarVertical);
      Scroll(t, window, c.action);
    });
    std::vector<int> drawn;
    if (c.action != Action::DownKey) {
      for (const DrawnRow& r : RowsOf(step)) drawn.push_back((r.top - top) / rowHeight);
      EXPECT_EQ(drawn, c.stepRows);
    }
    const auto after = Record([&] {
      if (c.action != Action::DownKey) t->OnEndScroll(window, ScrollBarVertical);
    });
    const std::size_t repainted = RowsOf(c.action == Action::DownKey ? step : after).size() +
                                  (c.action == Action::DownKey ? RowsOf(after).size() : 0);
    EXPECT_EQ(static_cast<int>(repainted), c.rowsAfter);
    EXPECT_EQ(s.firstVisibleRow, c.expectedFirst);
    EXPECT_EQ(GetScrollBarPosition(window, ScrollBarVertical), c.expectedFirst);
    if (c.pixelsMoved) {
      // Once more on the screen itself: the moved picture is what a repaint draws.
      s.firstVisibleRow = c.first;
      RefreshEventsWindow(window);
      h.Pump();
      t->OnBeginScroll(window, ScrollBarVertical);
      Scroll(t, window, c.action);
      t->OnEndScroll(window, ScrollBarVertical);
      h.Pump();
      const std::vector<std::uint32_t> moved = Pixels(window);
      RefreshEventsWindow(window);
      h.Pump();
      EXPECT_EQ(moved, Pixels(window)) << "the moved pixels differ from a repaint";
    }
    DestroyEventsWindow(window);
  }
}

TEST_F(ListMechanicsTest, HundredThousandEntriesDrawOnlyTheRowsThatChange) {
  OpenFile("many.abf", {SweepOf(0.0, 1000)});
  AddEvents(100000);
  WindowRecord* window = OpenWithRows(kEventsListKind, 10);
  ASSERT_NE(window, nullptr);
  WindowTypeTable* t = Slots(window);

  EXPECT_EQ(RowsOf(Record([&] { RefreshEventsWindow(window); })).size(), 10u);

  const auto lineDown = Record([&] {
    t->OnBeginScroll(window, ScrollBarVertical);
    t->OnScrollLineDown(window, ScrollBarVertical);
    t->OnEndScroll(window, ScrollBarVertical);
  });
  EXPECT_EQ(RowsOf(lineDown).size(), 1u);
  EXPECT_EQ(document->eventsWindow.firstVisibleRow, 1);

  // The page step itself draws nothing; the end of the sequence repaints.
  t->OnBeginScroll(window, ScrollBarVertical);
  const auto duringPage = Record([&] { t->OnScrollPageDown(window, ScrollBarVertical); });
  const auto page = Record([&] { t->OnEndScroll(window, ScrollBarVertical); });
  EXPECT_TRUE(RowsOf(duringPage).empty());
  EXPECT_EQ(RowsOf(page).size(), 10u);  // the repaint at the end
  EXPECT_EQ(document->eventsWindow.firstVisibleRow, 10);

  // Event 12 selected, then 14: the old row plain, the new one highlighted.
  document->fileTable.selectedEvent = 12;
  RefreshEventsWindow(window);
  h.Pump();
  const auto current = Record([&] { SelectEventRow(window, 14); });
  const std::vector<DrawnRow> rows = RowsOf(current);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_FALSE(rows[0].selected);
  EXPECT_TRUE(rows[1].selected);
  EXPECT_EQ(document->fileTable.selectedEvent, 14);
}

// An entry made current while its window is closed, before the window was
// ever laid out (no visible rows yet), does not move the view: the window
// opened afterwards lists it in its first row.
TEST_F(ListWindowTest, AnEntryChosenWhileTheWindowWasNeverLaidOutIsListedWhenItOpens) {
  struct Case {
    const char* name;
    const ListWindowKind* kind;
    std::function<void()> choose;
    const char* firstText;
  };
  OpenFile("only.abf", {SweepOf(0.0, 1000)});
  AddEvents(3);
  const Case cases[] = {
      {"Filelist", &kFilelistListKind, [&] { SelectFilelistEntry(frame, 0, -1); }, "only.abf"},
      {"Events", &kEventsListKind, [&] { SelectEventRow(frame, 0); }, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(*WindowKindRow(c.kind->kind).fields(document).window, nullptr);
    ASSERT_EQ(*c.kind->view(document).visibleRowCount, 0);
    c.choose();
    h.Pump();
    OpenAnalysisWindow(frame, c.kind->kind);
    WindowRecord* window = *WindowKindRow(c.kind->kind).fields(document).window;
    ASSERT_NE(window, nullptr);
    const auto calls = Record([&] { RefreshAnalysisWindow(c.kind->kind, window); });
    const std::vector<DrawnRow> rows = RowsOf(calls);
    EXPECT_FALSE(rows.empty());
    if (!rows.empty()) { EXPECT_TRUE(rows[0].selected); }
    const std::vector<std::string> texts = TextsOf(calls);
    EXPECT_TRUE(std::find(texts.begin(), texts.end(), c.firstText) != texts.end()) << c.firstText;
    EXPECT_EQ(*c.kind->view(document).firstVisibleRow, 0);
  }
}

}  // namespace
