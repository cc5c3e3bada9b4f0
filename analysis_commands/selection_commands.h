// The Selection menu of the Selection window: Load builds the selected-
// segment table from the relevant segments of all open data files, Unload
// empties it, Deselect Failed removes from the sweeps the relevant segments
// whose fit failed, and Display chooses the window's columns.
#pragma once

struct WindowRecord;

void LoadSelectedSegments(WindowRecord* frame);
void UnloadSelection(WindowRecord* frame);
void DeselectFailedSegments(WindowRecord* frame);
void DoSelectionDisplay(WindowRecord* frame);

// The "Selection Dispay" dialog: OK applies all nine show flags at once.
void RunSelectionDisplayDialog(WindowRecord* frame);
int ShowSelectionDisplayDialogBox(WindowRecord* context);
int InitSelectionDisplayDialog(WindowRecord* context);
int HandleSelectionDisplayItem(WindowRecord* context, int item);
void InitSelectionDisplayModule();
void InitSelectionCommandsModule();
