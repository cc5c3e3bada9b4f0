// Erasing events: the shared routine that removes events from a position to
// the end of all open data files.
#pragma once

#include <cstdint>

struct WindowRecord;

// Removes the events of sweep record sweep of file `file` from event index
// `event` on, then every event of every later sweep record of that file and
// of every later file. True when at least one event was removed.
bool EraseEventsFrom(WindowRecord* frame, std::int32_t file, std::int32_t sweep, std::int32_t event);
void InitEventCommandsModule();
