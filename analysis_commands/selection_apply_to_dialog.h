// The "Selection Apply To" dialog: where Apply To copies the current sweep's
// relevant segments (the remaining sweeps, those of the series, or a number
// of sweeps). Apply stores the choice in the document.
#pragma once

struct SelectionApplyToValues;
struct WindowRecord;

// True when the dialog was closed with Apply; false for Cancel, or when the
// dialog could not be shown.
bool RunSelectionApplyToDialog(WindowRecord* frame);
int ShowSelectionApplyToDialogBox(WindowRecord* context, SelectionApplyToValues& values);
int InitSelectionApplyToDialog(WindowRecord* context, SelectionApplyToValues& values);
int HandleSelectionApplyToItem(WindowRecord* context, SelectionApplyToValues& values, int item);
void InitSelectionApplyToModule();
