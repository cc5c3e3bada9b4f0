/*
 * Changes a window's menu bar by building menus from an instance's resources and by enabling or
 * greying commands through their ids. A missing template, record or bar leaves the menus as they
 * were.
 */
#include "framework/menus.h"

#include "platform/core/menu.h"

namespace {

plat::MenuHandle BarOf(WindowRecord* record) {
  return record ? plat::GetWindowMenu(record->hwnd) : nullptr;
}

}  // namespace

int ReplaceMenuBar(InstanceHandle instance, WindowRecord* record, int menuId) {
  const plat::res::MenuTemplate* tmpl = plat::res::FindMenu(instance, menuId);
  if (!tmpl || !record) return -1;
  plat::SetWindowMenu(record->hwnd, plat::BuildMenu(tmpl->items));
  plat::RedrawMenuBar(record->hwnd);
  return 0;
}

void InsertMenuPopup(InstanceHandle instance, WindowRecord* record, int menuId, int position,
                     const char* title) {
  const plat::res::MenuTemplate* tmpl = plat::res::FindMenu(instance, menuId);
  plat::MenuHandle bar = BarOf(record);
  if (!tmpl || !bar) return;
  // Turns the 1-based place into a 0-based index: 1 gives 0 and 3 gives 2, while 0 or less passes
  // -1.
  const int index = position <= 0 ? -1 : position - 1;
  plat::InsertMenuItem(bar, index, 0, 0, title, plat::BuildMenu(tmpl->items));
  plat::RedrawMenuBar(record->hwnd);
}

void SetMenuCommandEnabled(WindowRecord* record, int menuNumber, int itemNumber, bool enabled) {
  plat::MenuHandle bar = BarOf(record);
  if (!bar) return;
  if (itemNumber != kWholeMenu) {
    plat::SetMenuCommandEnabled(bar, static_cast<std::uint16_t>(MenuCommandId(menuNumber, itemNumber)), enabled);
    return;
  }
  // The whole menu is described by the id range of its items 1 to 255, and the bar is redrawn only
  // if the platform call returns true.
  const auto first = static_cast<std::uint16_t>(MenuCommandId(menuNumber, 1));
  const auto last = static_cast<std::uint16_t>(MenuCommandId(menuNumber, 255));
  if (plat::SetMenuPopupEnabled(bar, first, last, enabled)) plat::RedrawMenuBar(record->hwnd);
}
