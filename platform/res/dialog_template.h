// Dialog templates: a dialog's title, size in dialog units and its controls.
#pragma once

#include <cstdint>
#include <span>

#include "platform/res/res.h"

namespace plat::res {

enum class ControlKind : std::uint8_t {
  PushButton, CheckBox, RadioButton, GroupBox, StaticText, Edit, DropDownList, ListBox,
};

enum ControlFlags : std::uint32_t {
  kCtlDefault = 1,    // Enter presses it (when enabled)
  kCtlCancel = 2,     // Escape presses it (when enabled)
  kCtlGroup = 4,      // starts a group (radio buttons, arrow keys)
  kCtlTabStop = 8,
  kCtlDisabled = 16,  // starts greyed
  kCtlRightAlign = 32,
  kCtlAsGiven = 64,   // static text that shows a name: drawn as it is, '&' marks no letter
};

struct ControlTemplate {
  ControlKind kind = ControlKind::StaticText;
  std::int32_t id = 0;
  const char* text = "";
  // Rectangle in dialog units: x, y, width, height.
  std::int16_t x = 0, y = 0, width = 0, height = 0;
  std::uint32_t flags = 0;
  std::int32_t textLimit = 0;  // edits: most characters typed (0: no limit)
};

struct DialogTemplate {
  int id = 0;
  const char* title = "";
  std::int16_t width = 0, height = 0;  // dialog units
  std::span<const ControlTemplate> controls;
};

}  // namespace plat::res
