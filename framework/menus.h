// Menu bars of the frame: built from menu resources; items are addressed by
// 1-based positions (separators count), the positions that make up menu
// command ids.
#pragma once

#include "framework/window.h"

int ReplaceMenuBar(InstanceHandle instance, WindowRecord* record, int menuId);
void InsertMenuPopup(InstanceHandle instance, WindowRecord* record, int menuId, int position, const char* title);
void InstallSubmenu(int menuNumber);
void EnableMenuItemAt(WindowRecord* record, int menuPosition, int itemPosition);
void DisableMenuItemAt(WindowRecord* record, int menuPosition, int itemPosition);
void EnableMenuTitle(WindowRecord* record, int menuPosition);
void DisableMenuTitle(WindowRecord* record, int menuPosition);
