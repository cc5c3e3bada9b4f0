/*
 * Starts the display back-end before the program; if that fails, prints why and returns 1.
 */
#include <cstdio>
#include <string>

#include "apps/vyr/vyr_program.h"
#include "platform/core/backend.h"

int main() {
  std::string error;
  if (!plat::StartDisplayBackend(&error)) {
    std::fprintf(stderr, "Vyr: %s\n", error.c_str());
    return 1;
  }
  return RunVyrProgram();
}
