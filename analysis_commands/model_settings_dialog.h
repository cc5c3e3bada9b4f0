// Model > Settings: the "Model Settings" dialog, which edits the HMM fit's
// settings and the simulator's seed in the document's kinetic model.
#pragma once

struct WindowRecord;

void DoModelSettings(WindowRecord* frame);
void RunModelSettingsDialog(WindowRecord* frame);
int ShowModelSettingsDialogBox(WindowRecord* context);
int InitModelSettingsDialog(WindowRecord* context);
int HandleModelSettingsItem(WindowRecord* context, int item);
void InitModelSettingsModule();
