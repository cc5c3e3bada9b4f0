// A top-level window composed into an image of its own, shown or not, for
// the pixel tests: they compare it with the screen or probe a control's
// pixels in it. The programs never need it, since PresentTopLevel
// (windraw.h) composes a window and shows it in one step.
#pragma once

#include "platform/core/core.h"
#include "platform/gfx/gfx.h"

namespace plat {

// The top-level window as it is shown: window-sized, composed afresh; empty
// when the memory for it cannot be had.
void ComposeTopLevel(WinId topLevel, Image* out);

}  // namespace plat
