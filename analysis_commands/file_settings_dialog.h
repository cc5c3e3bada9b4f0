// The "File Settings" dialog: data-file type, table capacities, sweep points,
// font and pen size, and whether the dialog shows at start-up.
#pragma once

struct WindowRecord;

// Runs the dialog for the document of the frame; OK stores the values. 0
// always (also when the dialog's context cannot be had).
int RunFileSettingsDialog(WindowRecord* frame);
int ShowFileSettingsDialogBox(WindowRecord* context);
int InitFileSettingsDialog(WindowRecord* context);
int FillDataFileTypeCombo(WindowRecord* context);
int HandleFileSettingsItem(WindowRecord* context, int itemId);
void InitFileSettingsModule();
