// Model > Settings: the "Model Settings" dialog, which edits the HMM fit's
// settings and the simulator's seed in the document's kinetic model.
#pragma once

struct ModelSettingsValues;
struct WindowRecord;

void DoModelSettings(WindowRecord* frame);
void RunModelSettingsDialog(WindowRecord* frame);
int ShowModelSettingsDialogBox(WindowRecord* context, ModelSettingsValues& values);
int InitModelSettingsDialog(WindowRecord* context, ModelSettingsValues& values);
int HandleModelSettingsItem(WindowRecord* context, ModelSettingsValues& values, int item);
void InitModelSettingsModule();
