// The "File Settings" dialog: data-file type, table capacities, sweep points,
// font and pen size, and whether the dialog shows at start-up.
#pragma once

struct FileSettingsValues;
struct WindowRecord;

// Runs the dialog for the document of the frame; OK stores the values. 0
// always (also when the dialog's context cannot be had).
int RunFileSettingsDialog(WindowRecord* frame);
// The dialog's callbacks; values is the record of one run's values.
int ShowFileSettingsDialogBox(WindowRecord* context, FileSettingsValues& values);
int InitFileSettingsDialog(WindowRecord* context, FileSettingsValues& values);
int FillDataFileTypeCombo(WindowRecord* context);
int HandleFileSettingsItem(WindowRecord* context, FileSettingsValues& values, int itemId);
void InitFileSettingsModule();
