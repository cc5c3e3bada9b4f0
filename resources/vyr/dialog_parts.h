// Pieces the analysis program's dialogs share: a label that the dialog
// greys or renames by its id, the edit length, and the whole body of the
// export dialogs that ask only for a file type and "Limit to window".
#pragma once

#include <array>
#include <cstdint>

#include "platform/res/layout.h"

namespace vyr_dialogs {

// Edits take at most as many characters as the dialog-field helpers read.
inline constexpr int kEdit = 31;

// A form label with the id a dialog gives it.
constexpr plat::res::ControlTemplate NamedLabel(const plat::res::layout::Form& f, int row, std::int32_t id,
                                                const char* text) {
  plat::res::ControlTemplate c = plat::res::layout::Label(f, row, text);
  c.id = id;
  return c;
}

// The ids of a file-type dialog's own controls.
struct FileTypeDialogIds {
  std::int32_t typeLabel;
  std::int32_t fileType;
  std::int32_t limit;
};

// "File type:" with its drop-down list on the first row, "&Limit to window"
// on the second, and OK and Cancel, in a dialog w x h.
constexpr std::array<plat::res::ControlTemplate, 5> FileTypeAndLimitControls(const plat::res::layout::Form& f,
                                                                             std::int16_t w, std::int16_t h,
                                                                             FileTypeDialogIds ids) {
  using namespace plat::res;
  using namespace plat::res::layout;
  return {NamedLabel(f, 0, ids.typeLabel, "File type:"),
          Field(f, 0, ids.fileType, 0, ControlKind::DropDownList),
          Choice(f, 1, ControlKind::CheckBox, ids.limit, "&Limit to window", kCtlTabStop | kCtlGroup),
          OkButton(w, h, "&OK"), CancelButton(w, h, "&Cancel")};
}

}  // namespace vyr_dialogs
