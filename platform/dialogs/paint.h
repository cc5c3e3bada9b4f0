// Drawing of dialogs and controls (internal to the dialog manager).
#pragma once

#include "platform/core/core.h"

namespace plat::dlgdetail {
void PaintControl(WinId control, DrawContext dc);
void PaintDropList(WinId list, WinId combo, DrawContext dc);
void EraseDialog(WinId dialog, DrawContext dc);
}  // namespace plat::dlgdetail
