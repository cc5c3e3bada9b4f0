// Resources of the fitting program: menus, accelerators, strings, dialogs. The
// menu and item numbers are in pirnel_menus.h.
#pragma once

#include <span>

#include "platform/res/res.h"

const plat::res::ResourceSet& PirnelResources();

std::span<const plat::res::MenuTemplate> PirnelMenus();
std::span<const plat::res::AccelTemplate> PirnelAccelerators();
std::span<const plat::res::StringEntry> PirnelStrings();
std::span<const plat::res::DialogTemplate* const> PirnelDialogs();
