#include <cstdio>
#include <string>

#include "apps/pirnel/pirnel_program.h"
#include "platform/core/backend.h"

int main() {
  std::string error;
  if (!plat::StartDisplayBackend(&error)) {
    std::fprintf(stderr, "Pirnel: %s\n", error.c_str());
    return 1;
  }
  return RunPirnelProgram();
}
