// Reading an event-table file from disk for File > Open, File > Add and
// File > Import Events, then deriving the levels and the selection.
#pragma once

struct WindowRecord;

// File > Open and File > Add: asks for the file ("Data file:") and reads it
// into the allocated tables. 0 on success, -1 on cancel or failure (after
// its message).
int OpenFitEventTableFile(WindowRecord* frame);
// The same without the dialog.
int ReadFitEventTableFile(WindowRecord* frame, const char* path);
// File > Import Events, after the caller's dialog and question: the event
// list at path replaces the events of the loaded sweeps. 0 or -1.
int ImportFitEventTableFile(WindowRecord* frame, const char* path);

void InitFitEventTableFileUnit();
