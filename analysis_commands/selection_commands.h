// The Selection menu of the Selection window: Load builds the selected-
// segment table from the relevant segments of all open data files, Unload
// empties it, Deselect Failed removes from the sweeps the relevant segments
// whose fit failed, and Display chooses the window's columns.
#pragma once

struct SelectionDisplayValues;
struct WindowRecord;

void LoadSelectedSegments(WindowRecord* frame);
void UnloadSelection(WindowRecord* frame);
void DeselectFailedSegments(WindowRecord* frame);
void DoSelectionDisplay(WindowRecord* frame);

// The "Selection Dispay" dialog: OK applies all nine show flags at once.
void RunSelectionDisplayDialog(WindowRecord* frame);
int ShowSelectionDisplayDialogBox(WindowRecord* context, SelectionDisplayValues& values);
int InitSelectionDisplayDialog(WindowRecord* context, SelectionDisplayValues& values);
int HandleSelectionDisplayItem(WindowRecord* context, SelectionDisplayValues& values, int item);
void InitSelectionDisplayModule();
void InitSelectionCommandsModule();
