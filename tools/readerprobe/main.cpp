// readerprobe FILE: prints one JSON object describing FILE as the reader
// library reads it; exits 1 (with {"status": N, "text": "..."}) when the
// reader refuses the file, 2 on wrong usage.
#include "tools/readerprobe/probe.h"

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: readerprobe FILE\n");
    return 2;
  }
  bool ok = false;
  std::string json = ProbeSampleFile(argv[1], &ok);
  std::printf("%s\n", json.c_str());
  return ok ? 0 : 1;
}
