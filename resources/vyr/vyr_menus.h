// Pieces of the analysis program's resource set, one file per kind.
#pragma once

#include <span>

#include "platform/res/res.h"

std::span<const plat::res::MenuTemplate> VyrMenus();
std::span<const plat::res::AccelTemplate> VyrAccelerators();
std::span<const plat::res::StringEntry> VyrStrings();
std::span<const plat::res::DialogTemplate* const> VyrDialogs();
