// The "Data Status" dialog: the relevant value of the current sweep, the
// sampling interval of the loaded data, and the level number of the
// transition that step-wise detection proposes.
#pragma once

struct DataStatusValues;
struct WindowRecord;

// Data > Status: nothing without a loaded sweep, where its item is greyed
// (command_states.h).
void DoDataStatus(WindowRecord* frame);
// The dialog of the loaded sweep, which DoDataStatus asks for. OK stores a
// changed relevant value (the event table then counts as changed) and,
// while a proposal is shown, its level.
void RunDataStatusDialog(WindowRecord* frame);
int ShowDataStatusDialogBox(WindowRecord* context, DataStatusValues& values);
int InitDataStatusDialog(WindowRecord* context, DataStatusValues& values);
int HandleDataStatusItem(WindowRecord* context, DataStatusValues& values, int itemId);
void InitDataStatusModule();
