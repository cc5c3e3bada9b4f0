// Drawing of dialogs and controls (internal to the dialog manager).
#pragma once

#include "platform/core/core.h"

namespace plat {
struct FontObj;
}

namespace plat::dlgdetail {
// The font of dialogs, controls and message boxes.
FontObj* DialogFont();
void PaintControl(WinId control, DrawContext dc);
void PaintDropList(WinId list, WinId combo, DrawContext dc);
void EraseDialog(WinId dialog, DrawContext dc);
// The message box's icon (1 stop, 2 exclamation, 3 information) with its top-left corner at x, y.
void DrawMessageIcon(DrawContext dc, int x, int y, int icon);
}  // namespace plat::dlgdetail
