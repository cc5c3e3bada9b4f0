// Reading event tables into the fitting program's tables: the layout is
// recognised from the first two tokens (no version line; versions 1 and 2
// with "Files" or "Sweeps"; version 3 and later with one "File" block per
// data file), every record is checked, and whatever a failing part added is
// undone. Reads append after the tables' current contents, so a second
// table's data files, sweeps and events follow the first's.
#pragma once

#include <cstdint>

struct WindowRecord;

// The whole text of one table; name is the file name that messages show.
// True when the table was read (the levels are not yet derived).
bool ParseFitEventTableText(WindowRecord* frame, const char* text, std::int64_t length, const char* name);

// An event list of File > Import Events (no version line, no sections), read
// into a scratch list that replaces the event table only when every line
// was read and matches the loaded sweeps. True when the table now holds
// events or held events before.
bool ImportFitEventRecords(WindowRecord* frame, const char* text, std::int64_t length, const char* name);

// When status is not 0: the corrupted-record message for that record and
// true.
bool CheckFitEventTableField(WindowRecord* frame, int status, std::int32_t number, const char* kind);

void InitFitEventTableReaderUnit();
// The unit of the record check.
void InitFitEventTableErrorUnit();
