// The frame's menu bar and the dispatch of menu commands to their handlers.
#pragma once

struct WindowRecord;

// The frame's OnMenuCommand: menu number and 1-based item.
void DispatchMenuCommand(WindowRecord* frame, int menuNumber, int itemNumber);
void DispatchFileMenu(WindowRecord* frame, int item);
void DispatchViewMenu(WindowRecord* frame, int item);
void DispatchDataMenu(WindowRecord* frame, int item);
void DispatchAnalysisMenu(WindowRecord* frame, int item);
void DispatchHelpMenu(WindowRecord* frame, int item);
// Bar 230 for a document without data; -1 when the bar is missing.
int InstallDocumentMenuBar(WindowRecord* frame);
// Bar 230 with the Data menu inserted as the third menu: the bar of the Data
// window and of the Detection dialog.
void InstallDataWindowMenus(WindowRecord* frame);
void InstallDetectionDialogMenus(WindowRecord* frame);
// Bar 230 with its items set by what the document holds.
void InstallDefaultMenus(WindowRecord* frame);
void InitMenuModule();
