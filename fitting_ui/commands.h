// The commands of the File, Settings and View menus. Every function takes
// the frame; the document is its owner data. Failures are reported by the
// routines that meet them; the commands only stop.
#pragma once

struct WindowRecord;

// ---------------------------------------------------------------- File
// Allocates the tables at the configured capacities, reads one event table
// ("Data file:"), builds the amplitude histogram and the statistics and opens
// the Event and Level windows. A failed or cancelled read frees the tables.
void DoFitOpen(WindowRecord* frame);
// Closes every window, frees the tables and returns to the start menus.
void DoFitClose(WindowRecord* frame);
// Reads one more event table into the loaded tables.
void DoFitAdd(WindowRecord* frame);
// Replaces the events by an event list (after asking when events are loaded).
void DoFitImportEvents(WindowRecord* frame);
void DoFitSaveEvents(WindowRecord* frame);
void DoFitSaveLevels(WindowRecord* frame);
void DoFitLoadPreferences(WindowRecord* frame);
void DoFitSavePreferences(WindowRecord* frame);
void DoFitFileSettings(WindowRecord* frame);
void DoFitExportGraph(WindowRecord* frame);
void DoFitExportText(WindowRecord* frame);
void DoFitPrint(WindowRecord* frame);
// File > Exit and the frame's close box: windows closed, tables freed, frame
// destroyed (which ends the message loop).
void DoFitExit(WindowRecord* frame);

// ---------------------------------------------------------------- Settings
void DoEventsSettings(WindowRecord* frame);
void DoFitResetSettings(WindowRecord* frame);
void DoSweepFilter(WindowRecord* frame);
void DoLevelFilter(WindowRecord* frame);
void DoPrecedingLevelFilter(WindowRecord* frame);
void DoFollowingLevelFilter(WindowRecord* frame);

// ---------------------------------------------------------------- View
void DoViewAmplitudeHistogram(WindowRecord* frame);
void DoViewAmplitudeScatter(WindowRecord* frame);
void DoViewAmplitudeDuration(WindowRecord* frame);
void DoViewDurationHistogram(WindowRecord* frame);
void DoViewDurationScatter(WindowRecord* frame);
void DoViewFitEvent(WindowRecord* frame);
void DoViewLevel(WindowRecord* frame);
void DoViewStationarity(WindowRecord* frame);
void DoViewStatistics(WindowRecord* frame);
void DoViewFitSweep(WindowRecord* frame);

void InitFitFileCommandsUnit();
void InitFitSettingsCommandsUnit();
void InitFitViewCommandsUnit();
