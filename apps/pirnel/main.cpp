#include <cstdio>
#include <string>

#include "apps/pirnel/pirnel_program.h"
#include "platform/backend/x11/x11.h"
#include "platform/core/backend.h"

int main() {
  plat::x11::RegisterX11Backend();
  std::string error;
  if (!plat::StartDisplayBackend(&error)) {
    std::fprintf(stderr, "Pirnel: %s\n", error.c_str());
    return 1;
  }
  return RunPirnelProgram();
}
