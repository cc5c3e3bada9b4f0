// HEKA Pulse file sets: the tree (.pul), stimulus (.pgf), data (.dat) and
// solution (.sol) files under one stem, read as readerprobe reads them
// (every group, series and sweep, every channel's samples). The input holds
// the four files as parts (see fuzz_input.h); an empty solution part means
// the set has no solution file.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "tests/fuzz/fuzz_input.h"
#include "tools/readerprobe/probe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const kExtensions[] = {".pul", ".pgf", ".dat", ".sol"};
  const auto parts = fuzz::SplitInput(data, size, 4);
  for (std::size_t i = 0; i < 4; ++i) {
    const std::string path = fuzz::ScratchPath(std::string("set") + kExtensions[i]);
    if (i == 3 && parts[i].empty()) {
      std::remove(path.c_str());
      continue;
    }
    if (!fuzz::WriteWholeFile(path, parts[i])) return 0;
  }
  ProbeResult result;
  ProbeFailure failure;
  DescribePulse(fuzz::ScratchPath("set.pul").c_str(), &result, &failure);
  return 0;
}
