#include "resources/vyr/vyr_resources.h"

#include "resources/vyr/vyr_menus.h"

const plat::res::ResourceSet& VyrResources() {
  static const plat::res::ResourceSet set{"Vyr", VyrMenus(), VyrAccelerators(), VyrStrings(), VyrDialogs()};
  return set;
}
