/*
 * Gathers the fitting program's menus, accelerators, strings and dialogs into one shared set,
 * built on the first call.
 */
#include "resources/pirnel/pirnel_resources.h"

const plat::res::ResourceSet& PirnelResources() {
  static const plat::res::ResourceSet set{"Pirnel", PirnelMenus(), PirnelAccelerators(), PirnelStrings(),
                                          PirnelDialogs()};
  return set;
}
