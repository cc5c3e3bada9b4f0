#include "analysis/event_list.h"

#include "tests/analysis/test_support.h"

namespace {

using EventListTest = DocumentTest;

// A list doubles at every growth, so that appending n events copies fewer
// than 2n records however long the list gets.
TEST_F(EventListTest, GrowsByDoubling) {
  EventList list{};
  struct Step {
    int appendsBefore;
    int capacityAfterNext;
  };
  // The growth points: the first append, the 129th, the 257th, the 1025th, the 2049th.
  const Step steps[] = {{0, 128}, {128, 256}, {256, 512}, {1024, 2048}, {2048, 4096}};
  int appended = 0;
  for (const Step& step : steps) {
    while (appended < step.appendsBefore) {
      ASSERT_EQ(AppendEvent(frame, &list, appended), appended);
      ++appended;
    }
    ASSERT_EQ(AppendEvent(frame, &list, appended), appended);
    ++appended;
    EXPECT_EQ(list.capacity, step.capacityAfterNext) << "after " << appended << " appends";
  }
  // Growth keeps every earlier event.
  for (int i = 0; i < appended; ++i) ASSERT_EQ(list.records[i].time, i);
  FreeEventList(&list);
  EXPECT_EQ(list.records, nullptr);
  EXPECT_EQ(list.count, 0);
  EXPECT_TRUE(messages.shown.empty());
}

// Doubling stops at the largest count the 32-bit capacity holds, and a list
// that full cannot grow.
TEST(EventListCapacity, DoublingStopsAtTheLargestCount) {
  struct Case {
    std::int32_t capacity;
    std::int32_t next;
  };
  const Case cases[] = {{0, 128},
                        {128, 256},
                        {65536, 131072},
                        {INT32_MAX / 2, INT32_MAX - 1},
                        {INT32_MAX / 2 + 1, INT32_MAX},
                        {INT32_MAX - 1, INT32_MAX},
                        {INT32_MAX, 0}};
  for (const Case& c : cases) EXPECT_EQ(NextEventListCapacity(c.capacity), c.next) << c.capacity;
}

TEST_F(EventListTest, FailedGrowthNamesTheEventTableAndKeepsTheList) {
  EventList list{};
  for (int i = 0; i < 128; ++i) ASSERT_GE(AppendEvent(frame, &list, i * 1e-3), 0);
  EventRecord* before = list.records;
  plat::ArmAllocationFailure(1);
  EXPECT_EQ(AppendEvent(frame, &list, 1.0), -1);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].stringId, 409);
  EXPECT_EQ(messages.shown[0].text.rfind("Insufficient memory for the event table. You can either", 0), 0u);
  EXPECT_EQ(list.records, before);
  EXPECT_EQ(list.count, 128);
  EXPECT_EQ(list.capacity, 128);
  FreeEventList(&list);
}

TEST_F(EventListTest, FindEventByTime) {
  EventList list{};
  for (double t : {0.1, 0.2, 0.2, 0.5}) AppendEvent(frame, &list, t);
  struct Case {
    double time;
    int index;
  };
  for (const Case& c : {Case{0.0, 0}, Case{0.1, 0}, Case{0.15, 1}, Case{0.2, 1}, Case{0.5, 3}, Case{0.6, 4}}) {
    EXPECT_EQ(FindEventByTime(&list, c.time), c.index) << c.time;
  }
  FreeEventList(&list);
}

TEST_F(EventListTest, RemoveEventsChecksItsRange) {
  struct Case {
    int first;
    int n;
    int messageId;  // 0: removed
    std::vector<double> left;
  };
  const Case cases[] = {
      {2, 2, 0, {0, 1}},               // the tail
      {1, 2, 0, {0, 3}},               // the middle, order kept
      {0, 0, 0, {0, 1, 2, 3}},         // nothing to do
      {2, 3, 415, {0, 1, 2, 3}},       // one past the end
      {1, -1, 415, {0, 1, 2, 3}},      // negative count
      {4, 1, 414, {0, 1, 2, 3}},       // first outside the list
      {-1, 1, 414, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    EventList list{};
    for (int i = 0; i < 4; ++i) AppendEvent(frame, &list, i);
    messages.Clear();
    RemoveEvents(frame, &list, c.first, c.n);
    std::vector<double> left;
    for (int i = 0; i < list.count; ++i) left.push_back(list.records[i].time);
    EXPECT_EQ(left, c.left) << c.first << "," << c.n;
    if (c.messageId == 0) {
      EXPECT_TRUE(messages.shown.empty());
    } else {
      EXPECT_EQ(messages.Ids(), std::vector<int>{c.messageId});
    }
    FreeEventList(&list);
  }
}

TEST_F(EventListTest, GetEventRecordIndexes) {
  EventList list{};
  AppendEvent(frame, &list, 1.0);
  EXPECT_EQ(GetEventRecord(frame, &list, 0), &list.records[0]);
  EXPECT_EQ(GetEventRecord(frame, &list, -1), nullptr);
  EXPECT_TRUE(messages.shown.empty()) << "a negative index is silent";
  EXPECT_EQ(GetEventRecord(frame, &list, 1), nullptr);
  EXPECT_EQ(messages.Ids(), std::vector<int>{414});
  FreeEventList(&list);
}

}  // namespace
