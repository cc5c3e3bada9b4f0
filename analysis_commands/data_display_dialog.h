// The "Data Display" dialog: the Data window's grid style, its numbers of
// divisions, and whether it shows the data, the leak template and the labels
// (the two traces are also what the Data window's exports write).
#pragma once

struct DataDisplayValues;
struct WindowRecord;

// Data > Display.
void DoDataDisplay(WindowRecord* frame);
// OK stores the six values when one of them changed, then updates the Data
// window's scroll ranges and redraws it.
void RunDataDisplayDialog(WindowRecord* frame);
int ShowDataDisplayDialogBox(WindowRecord* context, DataDisplayValues& values);
int InitDataDisplayDialog(WindowRecord* context, DataDisplayValues& values);
int FillDataGridCombo(WindowRecord* context);
int HandleDataDisplayItem(WindowRecord* context, DataDisplayValues& values, int itemId);
void InitDataDisplayModule();
