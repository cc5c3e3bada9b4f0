// The message texts of the analysis program's string table (ids 400 to 525).
#pragma once

#include <span>

#include "platform/res/res.h"

std::span<const plat::res::StringEntry> VyrMessageStrings();
