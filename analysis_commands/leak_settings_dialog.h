// The "Data Leak Settings" dialog: the scale factors between the data and
// the leak template, the template's sampling interval, and the tolerance and
// iteration limit of the Correction dialog's exponential baseline fit.
#pragma once

struct LeakSettingsValues;
struct WindowRecord;

// Data > Leak Settings.
void DoDataLeakSettings(WindowRecord* frame);
// OK stores the five values; a changed interval redraws the Data window, and
// the Correction dialog's buttons follow the new interval.
void RunDataLeakSettingsDialog(WindowRecord* frame);
int ShowDataLeakSettingsDialogBox(WindowRecord* context, LeakSettingsValues& values);
int InitDataLeakSettingsDialog(WindowRecord* context, LeakSettingsValues& values);
int HandleDataLeakSettingsItem(WindowRecord* context, LeakSettingsValues& values, int itemId);
void InitDataLeakSettingsModule();
