/*
 * Starts the X11 display before the program; if that fails, prints why and returns 1.
 */
#include <cstdio>
#include <string>

#include "apps/pirnel/pirnel_program.h"
#include "platform/backend/x11/x11.h"

int main() {
  std::string error;
  if (!plat::x11::StartProgramDisplay(&error)) {
    std::fprintf(stderr, "Pirnel: %s\n", error.c_str());
    return 1;
  }
  return RunPirnelProgram();
}
