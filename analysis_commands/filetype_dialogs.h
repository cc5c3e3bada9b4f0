// The dialogs that ask how to read a data file of a given type when the user
// opens it, and the choice of the event-file kind for File > Load Events.
// Each file dialog starts from the settings remembered in the file table
// (those of the last file of its type); OK copies the choice into the file's
// record and back into the table as the next defaults. Every run function
// returns true for OK and false for Cancel, a missing record or a dialog that
// cannot be shown.
#pragma once

#include <cstdint>

struct WindowRecord;

bool RunPulseFileDialog(WindowRecord* frame, std::int32_t fileIndex);
bool RunKorvelChannelDialog(WindowRecord* frame, std::int32_t fileIndex);
bool RunPlenixChannelDialog(WindowRecord* frame, std::int32_t fileIndex, std::int32_t channelCount);
bool RunRawContinuousDialog(WindowRecord* frame, std::int32_t fileIndex);
bool RunLoadEventsDialog(WindowRecord* frame);
