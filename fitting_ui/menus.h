// The fitting program's menu bar, its states and the dispatch of every menu
// command. The bar is loaded afresh at every change, so no state is kept in
// the menu itself.
#pragma once

#include "resources/pirnel/pirnel_menus.h"

struct FitDocumentState;
struct WindowRecord;

// The frame's OnMenuCommand: menu number and 1-based item, both named in
// resources/pirnel/pirnel_menus.h. Menus and items without a command are ignored.
void DispatchFitMenuCommand(WindowRecord* frame, int menu, int item);
void DispatchFitFileMenu(WindowRecord* frame, int item);
void DispatchFitEditMenu(WindowRecord* frame, int item);
void DispatchFitSettingsMenu(WindowRecord* frame, int item);
void DispatchFitViewMenu(WindowRecord* frame, int item);
void DispatchFitEventMenu(WindowRecord* frame, int item);
void DispatchLevelMenu(WindowRecord* frame, int item);
void DispatchFitSweepMenu(WindowRecord* frame, int item);

// ---------------------------------------------------------------- bar states
// Each reloads the bar (kFitMenuBar) first and does nothing more when that fails. Every
// installer takes any record of the document and works on its frame.
// Nothing loaded: only Open, the preferences and File Settings.
void SetupFitStartMenus(WindowRecord* record);
// Tables loaded, no window active.
void InstallFitFileMenu(WindowRecord* record);
// Tables loaded, a window active: its menu as the fourth popup, export and
// print enabled.
void InstallFitEventMenu(WindowRecord* record);
void InstallLevelMenu(WindowRecord* record);
void InstallFitSweepMenu(WindowRecord* record);
void InstallAmplitudeHistogramMenu(WindowRecord* record);
void InstallDurationHistogramMenu(WindowRecord* record);
void InstallAmplitudeDurationMenu(WindowRecord* record);
void InstallStatisticsMenu(WindowRecord* record);
void InstallAmplitudeScatterMenu(WindowRecord* record);
void InstallDurationScatterMenu(WindowRecord* record);
void InstallStationarityMenu(WindowRecord* record);
// The hooks through which the windows put up their menu bars and bring the
// items of the window menu shown up to date; installed at start-up, before
// any window opens. The items of a window menu whose commands cannot always
// run follow their commands' rules (command_states.h): a histogram's
// Automatic Fit is enabled while its fit-parameters window is open. Every
// window menu's installer sets them with the menu, and the hook again when a
// fit-parameters window opens or closes.
void InstallFitMenuHooks();

// The frame's slots.
void AttachFitFrameWindow(WindowRecord* frame);
void HandleFitFrameMouseDown(WindowRecord* record, int x, int y);
void HandleFitFrameMouseDrag(WindowRecord* record, int x, int y);
void HandleFitFrameMouseUp(WindowRecord* record, int x, int y);
void HandleFitFrameMove(WindowRecord* frame, int sizeState);
void HandleFitFrameSize(WindowRecord* frame, int sizeState);

void InitFitFrameSlotsUnit();
void InitFitMenuUnit();
