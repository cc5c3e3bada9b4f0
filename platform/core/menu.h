// Menus (bars and popups) and accelerator tables.
//
// Items are addressed by 0-based position here (separators count); the
// framework turns its 1-based positions into these. A bar belongs to the
// window it is installed on and is destroyed with it or when replaced.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/res/res.h"

namespace plat {

// Texts of menu items and controls: '&' marks the mnemonic letter ("&&" is
// one '&'), a tab separates the accelerator text.
void SplitMenuText(const std::string& text, std::string* label, std::string* accel);
std::string MnemonicLabel(const std::string& text);  // the label as shown
int MnemonicOf(const std::string& text);             // lower-case letter, 0 when none

struct MenuData;
using MenuHandle = MenuData*;

enum MenuItemFlags : std::uint32_t {
  kMenuSeparator = 1, kMenuGreyed = 2, kMenuChecked = 4, kMenuPopup = 8,
};

MenuHandle CreateMenu();
void DestroyMenu(MenuHandle menu);  // with its popups
// Appends an item; for kMenuPopup, popup becomes owned by menu.
void AppendMenuItem(MenuHandle menu, std::uint32_t flags, std::uint16_t commandId,
                    const char* text, MenuHandle popup = nullptr);
// Inserts before position (position past the end appends).
void InsertMenuItem(MenuHandle menu, int position, std::uint32_t flags, std::uint16_t commandId,
                    const char* text, MenuHandle popup = nullptr);
int GetMenuItemCount(MenuHandle menu);
MenuHandle GetSubMenu(MenuHandle menu, int position);
// False when there is no item at that position.
bool SetMenuItemEnabled(MenuHandle menu, int position, bool enabled);
std::uint32_t GetMenuItemFlags(MenuHandle menu, int position);
std::uint16_t GetMenuItemId(MenuHandle menu, int position);
std::string GetMenuItemText(MenuHandle menu, int position);
// Changes the item whose command id is commandId (searched in popups too).
bool ModifyMenuItemById(MenuHandle menu, std::uint16_t commandId, std::uint16_t newId,
                        const char* newText);
// Finds the item with the command id anywhere in the menu's tree. *greyed is
// true when the item or a popup on the way to it is greyed.
bool FindMenuCommand(MenuHandle menu, std::uint16_t commandId, bool* greyed);
// Enables or greys the item with the command id anywhere in the menu's tree;
// false when the tree holds none.
bool SetMenuCommandEnabled(MenuHandle menu, std::uint16_t commandId, bool enabled);
// Enables or greys the title of a popup found by what it holds: the popup
// item, anywhere in the menu's tree, whose popup holds a command with an id
// from firstId to lastId among its own items. False when there is none.
bool SetMenuPopupEnabled(MenuHandle menu, std::uint16_t firstId, std::uint16_t lastId, bool enabled);

// Menu bar of a top-level window. Installing a bar destroys the previous one
// (unless it is the same) and redraws the bar.
void SetWindowMenu(WinId win, MenuHandle bar);
MenuHandle GetWindowMenu(WinId win);
void RedrawMenuBar(WinId win);
// System menu of a window with kStyleSysMenu (made on first use).
MenuHandle GetSystemMenu(WinId win);

// Layout of the bar: rectangle of each title in window coordinates.
Rect GetMenuBarItemRect(WinId win, int position);
// While a popup menu is open (tracking): its window, else kNoWindow.
WinId GetOpenPopupWindow();
MenuHandle GetPopupWindowMenu(WinId popupWin);
// Rectangle of an item of an open popup window, in its window coordinates.
Rect GetPopupItemRect(WinId popupWin, int position);
// Highlighted item of an open popup (-1 none) and title of the bar (-1 none).
int GetPopupSelection(WinId popupWin);
int GetMenuBarSelection(WinId win);
// Where a popup opens: the screen rectangle of `menu` shown with its top-left
// corner at `origin` (moved to stay on the screen), and an item's rectangle
// inside it (window coordinates). Used by tracking and by the test harness.
Rect PopupRectAt(MenuHandle menu, Point origin);
Rect PopupItemRect(MenuHandle menu, int position, std::int32_t popupWidth);

// Shows the popup at a screen point and tracks it; the chosen command is
// posted to `owner` as kMsgCommand (or kMsgSysCommand when sysCommands).
void TrackPopupMenu(MenuHandle menu, WinId owner, Point screen, bool sysCommands);

// Builds a menu from its resource items (popups included).
MenuHandle BuildMenu(std::span<const res::MenuItemTemplate> items);

// ---------------------------------------------------------------- accelerators
struct AccelEntry {
  std::int32_t key;  // virtual key
  std::uint32_t mods;
  std::uint16_t commandId;
};
struct AccelTable {
  std::vector<AccelEntry> entries;
};
AccelTable BuildAccelTable(const res::AccelTemplate& tmpl);
// When msg is a key-down that the table holds, the command goes to `win` as
// kMsgCommand (notification 1) and true is returned, whatever window is
// active and whatever the bar shows. The command is dropped (still true) when
// its item in the window's bar is greyed, directly or through a popup on the
// way, while the window is disabled, and while the mouse is captured. A
// command with no item in the bar is delivered: its handler checks for
// itself that it can run.
bool TranslateAccelerator(WinId win, const AccelTable* table, const Message& msg);

}  // namespace plat
