// fitprobe TABLE [--levels] [--save-events OUT] [--save-levels OUT] [--fit N]
// [--start W,M,S,...] [--exclude-levels LO,HI]: prints one JSON object
// describing TABLE as the fitting program reads it; exits 1 when the table
// cannot be read or saved, 2 on wrong usage.
// fitprobe --export TABLE FOLDER: the graph exports of every window kind
// (see probe_export.h).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/fitprobe/fitprobe.h"
#include "tools/fitprobe/probe_export.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--export") == 0) {
    if (argc != 4) {
      std::fprintf(stderr, "usage: fitprobe --export TABLE FOLDER\n");
      return 2;
    }
    return RunFitExportProbe(argv[2], argv[3]);
  }
  FitProbeRequest request;
  if (!ParseFitProbeArguments(std::vector<std::string>(argv + 1, argv + argc), &request)) {
    std::fprintf(stderr, "%s", kFitProbeUsage);
    return 2;
  }
  bool ok = false;
  std::string json = RunFitProbe(request, &ok);
  std::printf("%s\n", json.c_str());
  return ok ? 0 : 1;
}
