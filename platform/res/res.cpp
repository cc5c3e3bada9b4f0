/*
 * Looks up a program's menus, accelerator tables, strings and dialogs by number. Each search is
 * linear, the first match wins, and a null set or an unknown number gives null.
 */
#include "platform/res/res.h"

#include "platform/res/dialog_template.h"

namespace plat::res {

const MenuTemplate* FindMenu(const ResourceSet* set, int id) {
  if (!set) return nullptr;
  // Iterates by reference because the returned pointer must address the table's own entry.
  for (const MenuTemplate& m : set->menus)
    if (m.id == id) return &m;
  return nullptr;
}

const AccelTemplate* FindAccelerators(const ResourceSet* set, int id) {
  if (!set) return nullptr;
  for (const AccelTemplate& a : set->accelerators)
    if (a.id == id) return &a;
  return nullptr;
}

const char* FindString(const ResourceSet* set, int id) {
  if (!set) return nullptr;
  for (const StringEntry& s : set->strings)
    if (s.id == id) return s.text;
  return nullptr;
}

const DialogTemplate* FindDialog(const ResourceSet* set, int id) {
  if (!set) return nullptr;
  // This table holds pointers, so null entries are skipped.
  for (const DialogTemplate* d : set->dialogs)
    if (d && d->id == id) return d;
  return nullptr;
}

}  // namespace plat::res
