// Menu bars of the frame: built from menu resources; items are addressed by
// 1-based positions (separators count), the positions that make up menu
// command ids, or by those command ids wherever the bar holds them.
#pragma once

#include "framework/window.h"

int ReplaceMenuBar(InstanceHandle instance, WindowRecord* record, int menuId);
void InsertMenuPopup(InstanceHandle instance, WindowRecord* record, int menuId, int position, const char* title);
void InstallSubmenu(int menuNumber);
void EnableMenuItemAt(WindowRecord* record, int menuPosition, int itemPosition);
void DisableMenuItemAt(WindowRecord* record, int menuPosition, int itemPosition);
void EnableMenuTitle(WindowRecord* record, int menuPosition);
void DisableMenuTitle(WindowRecord* record, int menuPosition);
// The item of the command (menu number, item number) in the record's bar,
// found by its command id wherever the bar holds it; with kWholeMenu as the
// item number, the title through which that menu's items are reached (a
// submenu). A command the bar does not hold changes nothing, so a window
// menu's rule reaches its own item or none, never the item at the same place
// in another window's menu.
constexpr int kWholeMenu = 0;
void SetMenuCommandEnabled(WindowRecord* record, int menuNumber, int itemNumber, bool enabled);
