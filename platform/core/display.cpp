// Choosing the display back-end at program start, and the program's name
// that the display system knows its windows by.
#include <cstdlib>

#include "platform/core/backend.h"

namespace plat {
namespace {
DisplayOpener g_opener = nullptr;
// The one program this process runs: its name is the process's own.
std::string g_programName;
}  // namespace

void SetProgramName(const char* name) { g_programName = name ? name : ""; }
const std::string& GetProgramName() { return g_programName; }

void RegisterDisplayOpener(DisplayOpener opener) { g_opener = opener; }

bool StartDisplayBackend(std::string* error) {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) {
    if (error) *error = "no X display: DISPLAY is not set (run it in an X session or under xvfb-run)";
    return false;
  }
  if (!g_opener) {
    if (error) *error = std::string("cannot open display ") + name + ": this build has no X11 back-end";
    return false;
  }
  std::string why;
  const Backend* b = g_opener(name, &why);
  if (!b) {
    if (error) *error = std::string("cannot open display ") + name + (why.empty() ? "" : ": " + why);
    return false;
  }
  SetBackend(b);
  return true;
}

}  // namespace plat
