// The per-user application-data folder: $XDG_CONFIG_HOME, else ~/.config.
#include <cstdlib>
#include <string>

#include "platform/sys/sys.h"

namespace plat {

int GetAppDataDir(std::string* out) {
  out->clear();
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // Relative values are to be ignored: they would depend on the working folder.
  if (xdg && xdg[0] == '/') {
    *out = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return ENOENT;
    *out = std::string(home) + "/.config";
  }
  while (out->size() > 1 && out->back() == '/') out->pop_back();
  return 0;
}

}  // namespace plat
