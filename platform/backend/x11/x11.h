// The X11 back-end: an X window for every top-level window (frame, dialog,
// message box, popup menu), images presented with XPutImage and kept for
// repairing exposures, X key symbols turned into the virtual-key numbers the
// programs compare against, and the CLIPBOARD selection served from the
// clipboard store (the metafile as image/x-wmf and a PNG rendering).
#pragma once

#include <string>

namespace plat::x11 {

// Makes the X11 back-end the one StartDisplayBackend opens (on $DISPLAY).
// The window drawing layer is installed when the display opens.
void RegisterX11Backend();

// What a program's entry does before its first window: registers this
// back-end, opens the user's display and reads the fonts, all in the room
// of the memory reserve, which is taken first and taken back after. Where
// memory is short the libraries that open a display or read fonts fail
// without saying why, or leave broken state behind; with the reserve's
// room they have what they need, and a program without that much memory
// says so. False with one line in *error (no memory, no display, ...).
bool StartProgramDisplay(std::string* error);

}  // namespace plat::x11
