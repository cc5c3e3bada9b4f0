// Dialog templates of the fitting program.
#include "platform/res/dialog_template.h"
#include "resources/pirnel/pirnel_resources.h"

std::span<const plat::res::DialogTemplate* const> PirnelDialogs() { return {}; }
