// Resources of the analysis program: menus, accelerators, strings, dialogs.
#pragma once

#include <span>

#include "platform/res/res.h"
#include "resources/vyr/vyr_menus.h"

const plat::res::ResourceSet& VyrResources();

// The pieces of the set, one file per kind.
std::span<const plat::res::MenuTemplate> VyrMenus();
std::span<const plat::res::AccelTemplate> VyrAccelerators();
std::span<const plat::res::StringEntry> VyrStrings();
std::span<const plat::res::DialogTemplate* const> VyrDialogs();
