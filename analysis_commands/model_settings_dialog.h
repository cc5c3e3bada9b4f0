// Model > Settings: the "Model Settings" dialog, which edits the HMM fit's
// settings and the simulator's seed in the document's kinetic model.
#pragma once

struct WindowRecord;

void DoModelSettings(WindowRecord* frame);
void RunModelSettingsDialog(WindowRecord* frame);
int ShowModelSettingsDialogBox(WindowRecord* context, void* values);
int InitModelSettingsDialog(WindowRecord* context, void* values);
int HandleModelSettingsItem(WindowRecord* context, void* values, int item);
void InitModelSettingsModule();
