// Dialog templates of the analysis program.
#include "platform/res/dialog_template.h"
#include "resources/vyr/vyr_menus.h"

std::span<const plat::res::DialogTemplate* const> VyrDialogs() { return {}; }
