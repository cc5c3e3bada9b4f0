// String table of the analysis program.
#include "resources/vyr/strings_messages.h"
#include "resources/vyr/vyr_resources.h"

std::span<const plat::res::StringEntry> VyrStrings() { return VyrMessageStrings(); }
