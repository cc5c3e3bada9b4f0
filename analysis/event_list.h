// Event lists: the detected transitions of one sweep record, in time order.
#pragma once

#include <cstdint>

struct WindowRecord;

// What an event is; the Events window shows these names.
enum EventType : std::int32_t {
  EventTypeEvent = 1,       // "Event": accepted, read from a file or imported
  EventTypeJump = 2,        // "Jump": kept in the list, never written to a file
  EventTypeUnresolved = 3,  // "Unresolved"
  EventTypeManual = 4,      // "Manual"
};

struct EventRecord {
  double time;             // s, absolute (the sweep records' time axis)
  double value;            // the "Value"/"Tag Value" column
  double amplitudeBefore;  // A
  double amplitudeAfter;   // A
  std::int32_t sampleIndex;  // sample of the transition in the loaded sweep (0 when read back)
  std::int32_t level;
  std::int32_t type;         // EventType
};

struct EventList {
  EventRecord* records;  // global heap, zero-filled
  std::int32_t capacity;
  std::int32_t count;
};

inline constexpr std::int32_t kEventListFirstBlock = 128;

// The capacity a list of `capacity` records grows to: the first block, then
// twice as many, up to the largest count the list can hold; 0 when it holds
// that many already.
std::int32_t NextEventListCapacity(std::int32_t capacity);
// Grows the list to its next capacity. No memory (or no larger capacity):
// "event table" memory message, false, list unchanged.
bool GrowEventList(WindowRecord* window, EventList* list);
void FreeEventList(EventList* list);
// Index of the new event, or -1 when the list cannot grow. Only the time is
// set; the caller fills the other fields through GetEventRecord at once.
std::int32_t AppendEvent(WindowRecord* window, EventList* list, double time);
// Null silently for a negative index; null with message 414 at or past count.
EventRecord* GetEventRecord(WindowRecord* window, EventList* list, std::int32_t index);
void RemoveEvents(WindowRecord* window, EventList* list, std::int32_t first, std::int32_t n);
// First index whose time is not below time; count when there is none.
std::int32_t FindEventByTime(const EventList* list, double time);
// The Events window's first shown event becomes -1.
void ResetEventCursor(WindowRecord* window);
void InitEventListModule();
