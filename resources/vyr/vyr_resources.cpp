/*
 * Joins the menus, accelerators, strings and dialogs into one set, built on the first call and
 * shared by later ones.
 */
#include "resources/vyr/vyr_resources.h"

const plat::res::ResourceSet& VyrResources() {
  static const plat::res::ResourceSet set{"Vyr", VyrMenus(), VyrAccelerators(), VyrStrings(), VyrDialogs()};
  return set;
}
