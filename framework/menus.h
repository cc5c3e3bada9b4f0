// Menu bars of the frame: built from menu resources, a popup inserted at a
// 1-based place in the bar, and items and titles enabled or greyed by the
// command ids of the items, wherever the bar holds them.
#pragma once

#include "framework/window.h"

int ReplaceMenuBar(InstanceHandle instance, WindowRecord* record, int menuId);
void InsertMenuPopup(InstanceHandle instance, WindowRecord* record, int menuId, int position, const char* title);
// The item of the command (menu number, item number) in the record's bar,
// found by its command id wherever the bar holds it; with kWholeMenu as the
// item number, the title through which that menu's items are reached, in the
// bar or as a submenu: a menu is named by its number, never by its place. A
// command the bar does not hold changes nothing, so a window menu's rule
// reaches its own item or none, never the item at the same place in another
// window's menu.
constexpr int kWholeMenu = 0;
void SetMenuCommandEnabled(WindowRecord* record, int menuNumber, int itemNumber, bool enabled);
