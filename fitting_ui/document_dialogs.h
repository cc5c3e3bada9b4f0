// The dialogs that edit the document-wide settings: "Events" (how levels are
// derived), "Level Tag Value" (tag values written into events), "File
// Settings" (capacities, graphics, the start-up choice) and "Save Levels"
// (the file type of Save Levels). Each is one module of five routines: Run
// (a context whose owner data is the document and a values record on its
// stack, the dialog, the context freed), Show, Init, the item handler and a
// unit init; the callbacks get the run's values record as values.
#pragma once

struct EventsSettingsValues;
struct FitDocumentState;
struct FitFileSettingsValues;
struct LevelTagValues;
struct SaveLevelsValues;
struct WindowRecord;

// ---------------------------------------------------------------- Events (123)
int RunEventsSettingsDialog(WindowRecord* frame);
int ShowEventsSettingsDialogBox(WindowRecord* context, EventsSettingsValues& values);
int InitEventsSettingsDialog(WindowRecord* context, EventsSettingsValues& values);
int FillEventsSettingsCombos(WindowRecord* context);
int HandleEventsSettingsItem(WindowRecord* context, EventsSettingsValues& values, int item);
void InitEventsSettingsDialogUnit();

// ---------------------------------------------------------------- Level Tag Value (143)
// Level > TagValue...: the dialog.
void DoLevelTagValue(WindowRecord* frame);
int RunLevelTagValueDialog(WindowRecord* frame);
int ShowLevelTagValueDialogBox(WindowRecord* context, LevelTagValues& values);
int InitLevelTagValueDialog(WindowRecord* context, LevelTagValues& values);
int HandleLevelTagValueItem(WindowRecord* context, LevelTagValues& values, int item);
// Writes the tag values into the events of every selected level, from its
// first event up to, not including, its last; stops at an index without an
// event record.
void ApplyLevelTagValue(FitDocumentState* document);
void InitLevelTagValueDialogUnit();

// ---------------------------------------------------------------- File Settings (122)
// Runs File > Open after the dialog when it was ended by "O&pen...".
int RunFitFileSettingsDialog(WindowRecord* frame);
int ShowFitFileSettingsDialogBox(WindowRecord* context, FitFileSettingsValues& values);
int InitFitFileSettingsDialog(WindowRecord* context, FitFileSettingsValues& values);
int HandleFitFileSettingsItem(WindowRecord* context, FitFileSettingsValues& values, int item);
void InitFitFileSettingsDialogUnit();

// ---------------------------------------------------------------- Save Levels (144)
// True exactly when the dialog ended with OK.
bool RunSaveLevelsDialog(WindowRecord* frame);
int ShowSaveLevelsDialogBox(WindowRecord* context, SaveLevelsValues& values);
int InitSaveLevelsDialog(WindowRecord* context, SaveLevelsValues& values);
int HandleSaveLevelsItem(WindowRecord* context, SaveLevelsValues& values, int item);
void InitSaveLevelsDialogUnit();
