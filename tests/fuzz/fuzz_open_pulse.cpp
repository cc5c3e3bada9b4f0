// HEKA Pulse file sets through the analysis program's own opener: open with
// the dialog's choices, load the first sweep, detect in it (see
// fuzz_opener.h). The input holds the choices, then the tree (.pul),
// stimulus (.pgf), data (.dat) and solution (.sol) files as parts; an empty
// solution part means the set has no solution file.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "analysis/file_table.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_opener.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const kExtensions[] = {".pul", ".pgf", ".dat", ".sol"};
  const auto parts = fuzz::SplitInput(data, size, 5);
  for (std::size_t i = 0; i < 4; ++i) {
    const std::string path = fuzz::ScratchPath(std::string("set") + kExtensions[i]);
    if (i == 3 && parts[4].empty()) {
      std::remove(path.c_str());
      continue;
    }
    if (!fuzz::WriteWholeFile(path, parts[1 + i])) return 0;
  }
  fuzz::OpenLoadDetect(DataFilePulse, fuzz::ScratchPath("set.dat"), parts[0]);
  return 0;
}
