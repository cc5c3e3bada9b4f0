// The "Data Settings" dialog (Data > Settings): the event-detection settings
// of the document's DataSettings. And the question every change of the
// detection settings asks while the event table holds events.
#pragma once

struct DataSettingsValues;
struct DocumentState;
struct WindowRecord;

void DoDataSettings(WindowRecord* frame);
void RunDataSettingsDialog(WindowRecord* frame);
int ShowDataSettingsDialogBox(WindowRecord* context, DataSettingsValues& values);
int InitDataSettingsDialog(WindowRecord* context, DataSettingsValues& values);
int HandleDataSettingsItem(WindowRecord* context, DataSettingsValues& values, int itemId);
// Stores one run's values when they differ (asking first while events
// exist), recomputes the Detection dialog's proposal, and redraws.
void ApplyDetectionSettings(DocumentState* document, const DataSettingsValues& values);
void InitDataSettingsModule();

// Whether a change that makes future events incompatible with the stored
// ones may go ahead: true without events; otherwise the user's answer to
// the question, asked once.
bool ConfirmDetectionChange(WindowRecord* frame);
// After a change of the detection settings: the Detection dialog, when
// open, proposes again from the current sweep's last event and the Data
// window is marked for its new proposal.
void ReproposeAfterDetectionChange(DocumentState* document);
