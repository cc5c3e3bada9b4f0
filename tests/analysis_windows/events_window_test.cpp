// The Events window: the cells of its rows, the columns the last event
// widens, a click that selects an event and centres the Data window on it,
// and Backspace removing the selected event with the view kept in place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/data_view.h"
#include "analysis/document.h"
#include "analysis_commands/detection_commands.h"
#include "tests/analysis_windows/list_window_fixture.h"

namespace {

class EventsWindowTest : public ListWindowTest {
 protected:
  // The cell texts of one recorded row (the seven texts after its box).
  static std::vector<std::vector<std::string>> Cells(const std::vector<OutputCall>& calls) {
    std::vector<std::vector<std::string>> rows;
    for (const OutputCall& c : calls) {
      if (c.operation == OutputOperation::PaintSelectedRow || c.operation == OutputOperation::PaintPlainRow)
        rows.emplace_back();
      else if (c.operation == OutputOperation::DrawText && !rows.empty())
        rows.back().push_back(c.text);
    }
    return rows;
  }
};

TEST_F(EventsWindowTest, RowsShowNumberTimeTypeAmplitudesLevelAndValue) {
  OpenFile("cells.abf", {SweepOf(0.0, 1000)});
  struct Event {
    double time;
    std::int32_t type;
    double before, after;
    std::int32_t level;
    double value;
  };
  const Event events[] = {
      {0.0125, EventTypeEvent, -1.5e-12, 2.25e-12, 1, 0.25},
      {0.5, EventTypeJump, 0.0, -3e-12, 0, 1.0},
      {1.0, EventTypeUnresolved, 1e-12, 1e-12, 2, -0.125},
      {1.25, EventTypeManual, 0.0, 0.0, 3, 0.0},
      {2.0, 7, 0.0, 0.0, 0, 0.0},  // an unknown type reads as a jump
  };
  EventList* list = Events();
  for (const Event& e : events) {
    EventRecord* r = GetEventRecord(frame, list, AppendEvent(frame, list, e.time));
    ASSERT_NE(r, nullptr);
    *r = {e.time, e.value, e.before, e.after, 0, e.level, e.type};
  }
  document->fileTable.selectedEvent = 1;
  WindowRecord* window = OpenWithRows(kEventsListKind, 8);
  ASSERT_NE(window, nullptr);
  const auto calls = Record([&] { RefreshEventsWindow(window); });
  const std::vector<std::vector<std::string>> expected = {
      {"1", "0.012500", "Event", "-1.50", "2.25", "1", "0.250"},
      {"2", "0.500000", "Jump", "0.00", "-3.00", "0", "1.000"},
      {"3", "1.000000", "Unresolved", "1.00", "1.00", "2", "-0.125"},
      {"4", "1.250000", "Manual", "0.00", "0.00", "3", "0.000"},
      {"5", "2.000000", "Jump", "0.00", "0.00", "0", "0.000"},
  };
  EXPECT_EQ(Cells(calls), expected);
  const std::vector<DrawnRow> rows = RowsOf(calls);
  ASSERT_EQ(rows.size(), 5u);
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].selected, i == 1) << i;
  // The header comes first: the group headings, then the titles.
  const std::vector<std::string> texts = TextsOf(calls);
  ASSERT_GE(texts.size(), 10u);
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 10),
            (std::vector<std::string>{"Pre", "Post", "Tag", "Index", "Time(s)", "Type", "Amplitude(pA)",
                                      "Amplitude(pA)", "Level", "Value"}));
}

// Large times and amplitudes of the last event widen their columns by ten
// units past the value's width; small ones leave the templates' widths.
TEST_F(EventsWindowTest, TheLastEventWidensTheColumnsItsValuesOverflow) {
  OpenFile("wide.abf", {SweepOf(0.0, 1000)});
  AddEvents(1);
  WindowRecord* window = OpenWithRows(kEventsListKind, 5);
  ASSERT_NE(window, nullptr);
  const auto& c = document->eventsWindow.columns;
  const double narrowTime = c[1].x - c[0].x;
  const double narrowPre = c[3].x - c[2].x;
  EventRecord& e = Events()->records[0];
  e.time = 123456789.5;
  e.amplitudeBefore = -1e3;  // -1e15 pA
  RefreshEventsWindow(window);
  h.Pump();
  DrawingRecord drawing{};
  BeginWindowDrawing(window, &drawing);
  SetUpDrawingRecord(&drawing);
  ScreenListMetrics(kEventsListKind, document, &drawing);
  const int time = GetTextWidth(&drawing, "123456789.500000sTE", 19);
  const int pre = GetTextWidth(&drawing, "-1000000000000000.00", 20);
  RestoreDrawingRecord(&drawing);
  EndWindowDrawing(window, &drawing);
  EXPECT_GT(time, narrowTime);
  EXPECT_EQ(c[1].x - c[0].x, time + 10);
  EXPECT_EQ(c[3].x - c[2].x, pre + 10);
  EXPECT_GT(c[3].x - c[2].x, narrowPre);
}

TEST_F(EventsWindowTest, AClickSelectsTheEventAndCentresTheDataWindowOnIt) {
  OpenFile("click.abf", {SweepOf(0.0, 100000)});
  AddEvents(30, 2.0);  // 2.000 s, 2.001 s, ...
  WindowRecord* window = OpenWithRows(kEventsListKind, 10);
  ASSERT_NE(window, nullptr);
  const int rowHeight = RowHeight(kEventsListKind, window);
  const WindowRect area = document->eventsWindow.rowArea;
  const double half = (document->dataWindow.horizontalDivisions / 2) * GetDataTimePerDivision(document);

  h.ClickClient(window->hwnd, plat::Point{20, area.top + 3 * rowHeight + 2});
  h.Pump();
  EXPECT_EQ(document->fileTable.selectedEvent, 3);
  EXPECT_DOUBLE_EQ(document->dataWindow.displayStart, std::max(2.003 - half, 0.0));

  // Below the last event: the selection is cleared and nothing is chosen.
  document->eventsWindow.firstVisibleRow = 25;
  RefreshEventsWindow(window);
  h.Pump();
  h.ClickClient(window->hwnd, plat::Point{20, area.top + 7 * rowHeight + 2});
  h.Pump();
  EXPECT_EQ(document->fileTable.selectedEvent, -1);

  // While the Detection dialog is open the clicks are the detection's.
  document->dataWindow.detectionDialog = frame;
  h.ClickClient(window->hwnd, plat::Point{20, area.top + 2});
  h.Pump();
  document->dataWindow.detectionDialog = nullptr;
  EXPECT_EQ(document->fileTable.selectedEvent, -1);
}

struct EraseCase {
  const char* name;
  std::int32_t count;
  std::int32_t first;
  std::int32_t selected;
  std::int32_t expectedFirst;
};

// Backspace and Delete remove the selected event; the rows shown stay in
// place, and the event table counts as changed.
TEST_F(EventsWindowTest, DeletingTheSelectedEventKeepsTheShownRowsInPlace) {
  const EraseCase cases[] = {
      {"OnlyEvent", 1, 0, 0, -1},
      {"AboveTheView", 20, 10, 4, 9},
      {"FirstShownIsTheLast", 20, 19, 19, 18},
      {"InsideTheView", 20, 10, 12, 10},
  };
  OpenFile("delete.abf", {SweepOf(0.0, 1000)});
  WindowRecord* window = OpenWithRows(kEventsListKind, 6);
  ASSERT_NE(window, nullptr);
  for (const EraseCase& c : cases) {
    for (int key : {kListKeyBackspace, kListKeyDelete}) {
      SCOPED_TRACE(std::string(c.name) + (key == kListKeyDelete ? " Delete" : " Backspace"));
      RemoveEvents(frame, Events(), 0, Events()->count);
      AddEvents(c.count);
      const double removedTime = Events()->records[c.selected].time;
      document->eventsWindow.firstVisibleRow = c.first;
      document->fileTable.selectedEvent = c.selected;
      document->fileTable.eventsSaved = 1;
      EXPECT_EQ(window->typeTable->OnKeyDown(window, key), 1);
      h.Pump();
      EXPECT_EQ(Events()->count, c.count - 1);
      for (std::int32_t i = 0; i < Events()->count; ++i) EXPECT_NE(Events()->records[i].time, removedTime);
      EXPECT_EQ(document->fileTable.selectedEvent, -1);
      EXPECT_EQ(document->eventsWindow.firstVisibleRow, c.expectedFirst);
      EXPECT_EQ(document->fileTable.eventsSaved, 0);
    }
  }
  // Without a selected event the keys remove nothing.
  RemoveEvents(frame, Events(), 0, Events()->count);
  AddEvents(3);
  document->fileTable.selectedEvent = -1;
  EXPECT_EQ(window->typeTable->OnKeyDown(window, kListKeyDelete), 1);
  EXPECT_EQ(Events()->count, 3);
}

// A sweep without events shows the header only, its scroll range is 0 .. 0
// and every key is taken without effect.
TEST_F(EventsWindowTest, ASweepWithoutEventsShowsOnlyTheHeader) {
  OpenFile("empty.abf", {SweepOf(0.0, 1000)});
  WindowRecord* window = OpenWithRows(kEventsListKind, 6);
  ASSERT_NE(window, nullptr);
  const auto calls = Record([&] { RefreshEventsWindow(window); });
  EXPECT_TRUE(RowsOf(calls).empty());
  EXPECT_EQ(TextsOf(calls).size(), 10u);
  for (int key : {kListKeyUp, kListKeyDown, kListKeyDelete, static_cast<int>(plat::kVkEnd)}) {
    EXPECT_EQ(window->typeTable->OnKeyDown(window, key), 1) << key;
    EXPECT_EQ(document->eventsWindow.firstVisibleRow, -1) << key;
  }
}

// A detection run that adds events to the sweep shown lists them at once,
// also when the window was opened on the sweep while it had none.
TEST_F(EventsWindowTest, ADetectionRunListsTheEventsItAddsAtOnce) {
  // Closed, open from sample 300 to 599, closed again; a little noise of
  // alternating sign.
  frontEnd.source().sample = [](std::int32_t, std::int32_t i) {
    return (i >= 300 && i < 600 ? 2e-12 : 0.0) + (i % 2 != 0 ? 0.05e-12 : -0.05e-12);
  };
  OpenFile("detect.abf", {SweepOf(0.0, 1000)});
  DataSettings& s = document->dataSettings;
  s.riseTime = 5e-4;
  s.amplitudeMode = 1;
  s.amplitude = 2e-12;
  s.thresholdMode = 1;
  s.search = 3;
  s.noiseEstimate = 0.1e-12;
  s.noiseLimit = 3;
  s.sweepStartingLevel = 0;
  WindowRecord* window = OpenWithRows(kEventsListKind, 6);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(document->eventsWindow.firstVisibleRow, -1);
  DetectSweepEvents(frame);
  ASSERT_EQ(Events()->count, 2);
  EXPECT_EQ(document->eventsWindow.firstVisibleRow, 0);
  const auto calls = Record([&] { RefreshEventsWindow(window); });
  EXPECT_EQ(RowsOf(calls).size(), 2u);
}

}  // namespace
