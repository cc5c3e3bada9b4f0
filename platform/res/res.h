// Resource types of the programs: menus, accelerator tables and string
// tables, written as constexpr tables in resources/<program>/ and looked up
// by number through the program's ResourceSet.
#pragma once

#include <cstdint>
#include <span>

namespace plat::res {

enum MenuItemKind : std::uint8_t { kItemCommand = 0, kItemSeparator = 1, kItemPopup = 2 };

struct MenuItemTemplate {
  MenuItemKind kind = kItemCommand;
  const char* text = "";     // label, a tab and the accelerator text; '&' marks the mnemonic
  std::uint16_t id = 0;      // command id (menu number x 256 + 1-based item)
  bool greyed = false;
  std::span<const MenuItemTemplate> popup = {};  // items of a popup
};
constexpr MenuItemTemplate Item(const char* text, std::uint16_t id) {
  return {kItemCommand, text, id, false, {}};
}
constexpr MenuItemTemplate Separator() { return {kItemSeparator, "", 0, false, {}}; }
constexpr MenuItemTemplate Popup(const char* text, std::span<const MenuItemTemplate> items) {
  return {kItemPopup, text, 0, false, items};
}

struct MenuTemplate {
  int id = 0;
  std::span<const MenuItemTemplate> items;
};

enum AccelMods : std::uint8_t { kAccelShift = 1, kAccelCtrl = 2, kAccelAlt = 4 };
struct AccelTemplateEntry {
  std::int32_t key = 0;  // virtual key
  std::uint8_t mods = 0;
  std::uint16_t commandId = 0;
};
struct AccelTemplate {
  int id = 0;
  std::span<const AccelTemplateEntry> entries;
};

struct StringEntry {
  int id = 0;
  const char* text = "";
};

// An icon is a function that paints it into a square of ARGB pixels
// (0xAARRGGBB, alpha 0 transparent) of any size, so every size is sharp.
struct IconTemplate {
  int id = 0;
  void (*draw)(std::uint32_t* pixels, int size) = nullptr;
};

struct DialogTemplate;  // dialog templates (declared with the dialog manager)

// Everything one program carries. The framework hands a pointer to it around
// as the program's instance.
struct ResourceSet {
  const char* programName = "";
  std::span<const MenuTemplate> menus;
  std::span<const AccelTemplate> accelerators;
  std::span<const StringEntry> strings;
  std::span<const DialogTemplate* const> dialogs;
};

const MenuTemplate* FindMenu(const ResourceSet* set, int id);
const AccelTemplate* FindAccelerators(const ResourceSet* set, int id);
// Null when the program has no such string.
const char* FindString(const ResourceSet* set, int id);
const DialogTemplate* FindDialog(const ResourceSet* set, int id);

}  // namespace plat::res
