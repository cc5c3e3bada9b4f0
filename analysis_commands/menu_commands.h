// The frame's menu bar and the dispatch of menu commands to their handlers.
#pragma once

struct DocumentState;
struct WindowRecord;

// The frame's OnMenuCommand: menu number and 1-based item. Menus and items
// without a handler are ignored.
void DispatchMenuCommand(WindowRecord* frame, int menuNumber, int itemNumber);
void DispatchFileMenu(WindowRecord* frame, int item);
void DispatchEditMenu(WindowRecord* frame, int item);
void DispatchViewMenu(WindowRecord* frame, int item);
void DispatchDataMenu(WindowRecord* frame, int item);
void DispatchEventsMenu(WindowRecord* frame, int item);
void DispatchDatasetMenu(WindowRecord* frame, int item);
void DispatchHelpMenu(WindowRecord* frame, int item);
void DispatchFilelistMenu(WindowRecord* frame, int item);
void DispatchModelMenu(WindowRecord* frame, int item);
void DispatchEraseEventsMenu(WindowRecord* frame, int item);
void DispatchAnalysisMenu(WindowRecord* frame, int item);
void DispatchSweepSelectionMenu(WindowRecord* frame, int item);
void DispatchSelectionMenu(WindowRecord* frame, int item);

// ---------------------------------------------------------------- bars
// Each installer loads bar 230 afresh (every item starts enabled), inserts
// the window's menu as the third menu and enables or greys the File and View
// items by what is active and what the document holds. Nothing changes when
// bar 230 cannot be loaded.
// The bar of a document at start-up; -1 when the bar is missing.
int InstallDocumentMenuBar(WindowRecord* frame);
void InstallDataWindowMenus(WindowRecord* frame);
void InstallDetectionDialogMenus(WindowRecord* frame);
void InstallCorrectionDialogMenus(WindowRecord* frame);
void InstallEventsWindowMenus(WindowRecord* frame);
void InstallSweepHistogramMenus(WindowRecord* frame);
void InstallSelectionHistogramMenus(WindowRecord* frame);
void InstallDatasetWindowMenus(WindowRecord* frame);
void InstallSelectionWindowMenus(WindowRecord* frame);
void InstallFilelistWindowMenus(WindowRecord* frame);
void InstallModelWindowMenus(WindowRecord* frame);
// Bar 230 alone, its items set by what the document holds.
void InstallDefaultMenus(WindowRecord* frame);
// The items of a window menu whose commands cannot always run are enabled
// where their commands' rules allow them and greyed otherwise
// (command_states.h); the installers set them with the rest of the bar, and
// this again, on whatever window menu the bar shows, when what the document
// holds changed while the bar stayed (a Fit Parameters window closed, a
// sweep loaded).
void UpdateWindowMenuItems(DocumentState* document);

void InitMenuModule();
