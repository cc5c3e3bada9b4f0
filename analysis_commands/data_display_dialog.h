// The "Data Display" dialog: the Data window's grid style, its numbers of
// divisions, and whether it shows the data, the leak template and the labels
// (the two traces are also what the Data window's exports write).
#pragma once

struct WindowRecord;

// Data > Display.
void DoDataDisplay(WindowRecord* frame);
// OK stores the six values when one of them changed, then updates the Data
// window's scroll ranges and redraws it.
void RunDataDisplayDialog(WindowRecord* frame);
int ShowDataDisplayDialogBox(WindowRecord* context, void* values);
int InitDataDisplayDialog(WindowRecord* context, void* values);
int FillDataGridCombo(WindowRecord* context);
int HandleDataDisplayItem(WindowRecord* context, void* values, int itemId);
void InitDataDisplayModule();
