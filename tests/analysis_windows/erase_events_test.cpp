// Data > Events > Erase ...: which events each command removes across
// sweeps and files, where the Events view starts afterwards, the message
// when a command needs a selected event, and the event table counting as
// changed once events went.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/document.h"
#include "analysis_commands/event_commands.h"
#include "tests/analysis_windows/list_window_fixture.h"

namespace {

constexpr int kEraseMenu = 232;
enum EraseItem { kSweepRemaining = 1, kSweep = 2, kAllRemaining = 3, kAll = 4 };

class EraseEventsTest : public ListWindowTest {
 protected:
  // Two files of three sweeps each (records 1 to 3), every sweep with
  // `perSweep` events; sweep record 2 of file 0 current.
  void OpenTwoFiles(std::int32_t perSweep) {
    for (const char* path : {"zero.abf", "one.abf"})
      OpenFile(path, {SweepOf(0.0, 1000), SweepOf(1.0, 1000), SweepOf(2.0, 1000)});
    for (std::int32_t f = 0; f < 2; ++f)
      for (std::int32_t s = 1; s <= 3; ++s) Fill(f, s, perSweep);
    SelectFilelistEntry(frame, 0, 2);
    RedrawPendingWindows(document);
  }
  void Fill(std::int32_t file, std::int32_t sweep, std::int32_t n) {
    EventList* list = &document->fileTable.records[file].sweeps.records[sweep].events;
    for (std::int32_t i = 0; i < n; ++i) AppendEvent(frame, list, sweep + 0.001 * (i + 1));
  }
  // Event counts of file 0's sweeps 1-3, then file 1's.
  std::vector<std::int32_t> Counts() {
    std::vector<std::int32_t> counts;
    for (std::int32_t f = 0; f < 2; ++f)
      for (std::int32_t s = 1; s <= 3; ++s) counts.push_back(document->fileTable.records[f].sweeps.records[s].events.count);
    return counts;
  }
  void Erase(int item) {
    DispatchMenuCommand(frame, kEraseMenu, item);
    h.Pump();
  }
};

struct EraseCase {
  const char* name;
  int item;
  std::int32_t perSweep;
  std::int32_t selected;
  std::int32_t first;
  std::vector<std::int32_t> counts;
  std::int32_t expectedFirst;
  bool changed;  // the event table counts as changed afterwards
};

TEST_F(EraseEventsTest, EachCommandRemovesItsEventsAndPlacesTheView) {
  const EraseCase cases[] = {
      {"SweepRemainingFromTheTenthOfThirty", kSweepRemaining, 30, 10, 20, {30, 10, 30, 30, 30, 30}, 9, true},
      {"SweepRemainingFromTheFirst", kSweepRemaining, 30, 0, 5, {30, 0, 30, 30, 30, 30}, -1, true},
      {"SweepRemainingWithTheViewBefore", kSweepRemaining, 30, 25, 3, {30, 25, 30, 30, 30, 30}, 3, true},
      {"Sweep", kSweep, 30, 4, 2, {30, 0, 30, 30, 30, 30}, -1, true},
      {"SweepWithoutEvents", kSweep, 0, -1, 0, {0, 0, 0, 0, 0, 0}, -1, false},
      {"AllRemainingAcrossTwoFiles", kAllRemaining, 8, 3, 6, {8, 3, 0, 0, 0, 0}, 2, true},
      {"All", kAll, 8, 3, 6, {0, 0, 0, 0, 0, 0}, -1, true},
      {"AllWithoutEventsChangesNothing", kAll, 0, -1, 0, {0, 0, 0, 0, 0, 0}, 0, false},
  };
  for (const EraseCase& c : cases) {
    SCOPED_TRACE(c.name);
    OpenTwoFiles(c.perSweep);
    OpenEventsWindow(frame);
    h.Pump();
    document->fileTable.selectedEvent = c.selected;
    document->eventsWindow.firstVisibleRow = c.first;
    document->fileTable.eventsSaved = 1;
    messages.Clear();
    Erase(c.item);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(Counts(), c.counts);
    EXPECT_EQ(document->eventsWindow.firstVisibleRow, c.expectedFirst);
    EXPECT_EQ(document->fileTable.eventsSaved, c.changed ? 0 : 1);
    if (c.changed) {
      EXPECT_EQ(document->fileTable.selectedEvent, -1);
    }
    EXPECT_EQ(document->leakTemplate.currentSweep, 2);  // the sweep stays current
    CloseAllAnalysisWindows(document);
    CloseDataFiles(frame, 0, document->fileTable.count);
  }
}

// The two "Remaining" commands start at the selected event: without one
// they say so and erase nothing.
TEST_F(EraseEventsTest, RemainingCommandsNeedASelectedEvent) {
  OpenTwoFiles(5);
  for (int item : {kSweepRemaining, kAllRemaining}) {
    SCOPED_TRACE(item);
    messages.Clear();
    document->fileTable.selectedEvent = -1;
    Erase(item);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.rfind("To erase events, you should select an event first", 0), 0u);
    EXPECT_EQ(Counts(), (std::vector<std::int32_t>{5, 5, 5, 5, 5, 5}));
  }
}

// The shared routine from the start of a file erases from there to the end
// of every later file; a first file without sweeps passes it on.
TEST_F(EraseEventsTest, EraseFromAFirstFileWithoutSweepsReachesTheNextFile) {
  OpenTwoFiles(4);
  SweepTable& table = document->fileTable.records[0].sweeps;
  for (std::int32_t s = 1; s <= 3; ++s) MakeHeaderRecord(&table.records[s]);
  document->fileTable.eventsSaved = 1;
  Erase(kAll);
  EXPECT_EQ(Counts(), (std::vector<std::int32_t>{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(document->fileTable.eventsSaved, 0);
}

}  // namespace
