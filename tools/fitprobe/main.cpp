// fitprobe TABLE [--levels] [--save-events OUT] [--save-levels OUT] [--fit N]: prints
// one JSON object describing TABLE as the fitting program reads it; exits 1
// when the table cannot be read or saved, 2 on wrong usage.
// fitprobe --export TABLE FOLDER: the graph exports of every window kind
// (see probe_export.h).
#include <charconv>
#include <cstdio>
#include <cstring>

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
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--levels") == 0) {
      request.levels = true;
    } else if (std::strcmp(argv[i], "--save-events") == 0 && i + 1 < argc) {
      request.saveEvents = argv[++i];
    } else if (std::strcmp(argv[i], "--save-levels") == 0 && i + 1 < argc) {
      request.saveLevels = argv[++i];
    } else if (std::strcmp(argv[i], "--fit") == 0 && i + 1 < argc) {
      // A count outside 1 .. 10 runs no fit and says so (status -1); a word
      // that is no number is wrong usage.
      const char* text = argv[++i];
      const char* end = text + std::strlen(text);
      int count = 0;
      const auto parsed = std::from_chars(text, end, count);
      if (parsed.ec != std::errc() || parsed.ptr != end) {
        request.table.clear();
        break;
      }
      request.fitComponents = count == 0 ? -1 : count;
    } else if (argv[i][0] != '-' && request.table.empty()) {
      request.table = argv[i];
    } else {
      request.table.clear();
      break;
    }
  }
  if (request.table.empty()) {
    std::fprintf(stderr, "usage: fitprobe TABLE [--levels] [--save-events OUT] [--save-levels OUT] [--fit N]\n");
    return 2;
  }
  bool ok = false;
  std::string json = RunFitProbe(request, &ok);
  std::printf("%s\n", json.c_str());
  return ok ? 0 : 1;
}
