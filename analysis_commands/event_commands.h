// Erasing events: the four commands of Data > Events, and the shared
// routine that removes events from a position to the end of all open data
// files.
#pragma once

#include <cstdint>

struct WindowRecord;

// Removes the events of sweep record sweep of file `file` from event index
// `event` on, then every event of every later sweep record of that file and
// of every later file. True when at least one event was removed.
bool EraseEventsFrom(WindowRecord* frame, std::int32_t file, std::int32_t sweep, std::int32_t event);
// The selected event and the later ones of the current sweep (message 495
// without a selected event).
void EraseSweepRemainingEvents(WindowRecord* frame);
// Every event of the current sweep.
void EraseSweepEvents(WindowRecord* frame);
// The selected event and every later one of every open file (message 495
// without a selected event).
void EraseAllRemainingEvents(WindowRecord* frame);
// Every event of every open file.
void EraseAllEvents(WindowRecord* frame);
void InitEventCommandsModule();
