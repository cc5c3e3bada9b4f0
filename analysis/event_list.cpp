/*
 * Keeps events in one contiguous array that doubles when full and closes up when events are
 * removed. AppendEvent calls GrowEventList for a missing or full list, then writes at count; it
 * does not sort, so time order is up to the caller. Growing may move the array and removal shifts
 * it, so a pointer from GetEventRecord holds only until the next such change.
 */
#include "analysis/event_list.h"

#include <cstring>

#include "analysis/document.h"
#include "analysis/messages.h"
#include "framework/base/files.h"

// Doubling keeps the copies of a growing list in proportion to its events: a
// table of millions of events in one sweep reads in time proportional to its
// length.
std::int32_t NextEventListCapacity(std::int32_t capacity) {
  if (capacity <= 0) return kEventListFirstBlock;
  if (capacity == INT32_MAX) return 0;
  // Compared with half the limit first, so the doubling cannot overflow: 128 gives 256, 1073741824
  // gives INT32_MAX.
  return capacity > INT32_MAX / 2 ? INT32_MAX : capacity * 2;
}

bool GrowEventList(WindowRecord* window, EventList* list) {
  const std::int32_t capacity = NextEventListCapacity(list->records == nullptr ? 0 : list->capacity);
  if (capacity == 0) {
    ShowOutOfMemoryFor(window, "event table");
    return false;
  }
  const std::size_t bytes = static_cast<std::size_t>(capacity) * sizeof(EventRecord);
  // A long list keeps its pages as it grows rather than being copied.
  auto* records = static_cast<EventRecord*>(
      list->records == nullptr
          ? AllocGlobalMemory(bytes)
          : GrowGlobalMemory(list->records, static_cast<std::size_t>(list->capacity) * sizeof(EventRecord), bytes));
  // The list is not touched until the memory is there, so its old records stay usable after a
  // failure.
  if (records == nullptr) {
    ShowOutOfMemoryFor(window, "event table");
    return false;
  }
  if (list->records == nullptr) list->count = 0;
  list->records = records;
  list->capacity = capacity;
  return true;
}

void FreeEventList(EventList* list) {
  if (list->records == nullptr) return;
  FreeGlobalMemory(list->records);
  list->records = nullptr;
  list->capacity = 0;
  list->count = 0;
}

std::int32_t AppendEvent(WindowRecord* window, EventList* list, double time) {
  if (list->records == nullptr || list->count >= list->capacity) {
    if (!GrowEventList(window, list)) return -1;
  }
  std::int32_t index = list->count;
  list->records[index].time = time;
  list->count = index + 1;
  return index;
}

EventRecord* GetEventRecord(WindowRecord* window, EventList* list, std::int32_t index) {
  if (index < 0) return nullptr;
  if (list == nullptr || index >= list->count) {
    ShowEventPositionError(window);
    return nullptr;
  }
  return &list->records[index];
}

void RemoveEvents(WindowRecord* window, EventList* list, std::int32_t first, std::int32_t n) {
  if (n == 0 || list->count == 0) return;
  if (first < 0 || first >= list->count) {
    ShowEventPositionError(window);
    return;
  }
  // Written as a subtraction because first + n could overflow.
  if (n < 0 || n > list->count - first) {
    ShowRemoveEventsError(window);
    return;
  }
  // With 10 events, first 2 and n 3, the tail is 5: records 5 to 9 move to 2 to 6.
  std::int32_t tail = list->count - first - n;
  std::memmove(&list->records[first], &list->records[first + n],
               static_cast<std::size_t>(tail) * sizeof(EventRecord));
  list->count -= n;
}

std::int32_t FindEventByTime(const EventList* list, double time) {
  for (std::int32_t i = 0; i < list->count; ++i) {
    // Of several events at the same time the first is found; the negated test also stops at a NaN
    // time.
    if (!(list->records[i].time < time)) return i;
  }
  return list->count;
}

void ResetEventCursor(WindowRecord* window) {
  DocumentState* document = DocumentOf(window);
  document->eventsWindow.firstVisibleRow = -1;
}

void InitEventListModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitMessageModule();
}
