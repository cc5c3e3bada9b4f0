// String table of the fitting program.
#include "resources/pirnel/pirnel_resources.h"

std::span<const plat::res::StringEntry> PirnelStrings() { return {}; }
