// Which kind of event file a program reads or writes, as both programs keep
// it in their documents and preferences files.
#pragma once

#include <cstdint>

// The analysis program's Load Events reads (its document's eventFileType)
// and the fitting program's Save Levels writes (saveLevelsType) one of
// these: a QUB dwell-time list, or the programs' own event table. The combo
// of both dialogs lists them in this order: entry = type + 1.
enum EventFileType : std::uint8_t { kEventFileQub = 0, kEventFileTable = 1 };
