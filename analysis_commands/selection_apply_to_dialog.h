// The "Selection Apply To" dialog: where Apply To copies the current sweep's
// relevant segments (the remaining sweeps, those of the series, or a number
// of sweeps). Apply stores the choice in the document.
#pragma once

struct WindowRecord;

// True when the dialog was closed with Apply; false for Cancel, or when the
// dialog could not be shown.
bool RunSelectionApplyToDialog(WindowRecord* frame);
int ShowSelectionApplyToDialogBox(WindowRecord* context, void* values);
int InitSelectionApplyToDialog(WindowRecord* context, void* values);
int HandleSelectionApplyToItem(WindowRecord* context, void* values, int item);
void InitSelectionApplyToModule();
