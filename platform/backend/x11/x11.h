// The X11 back-end: an X window for every top-level window (frame, dialog,
// message box, popup menu), images presented with XPutImage and kept for
// repairing exposures, X key symbols turned into the virtual-key numbers the
// programs compare against, and the CLIPBOARD selection served from the
// clipboard store (the metafile as image/x-wmf and a PNG rendering).
#pragma once

namespace plat::x11 {

// Makes the X11 back-end the one StartDisplayBackend opens (on $DISPLAY).
// The window drawing layer is installed when the display opens.
void RegisterX11Backend();

}  // namespace plat::x11
