// Headerless raw continuous files, with any settings of the "Raw Continuous" dialog, through the analysis program's own opener: open with the
// dialog's choices, load the first sweep, detect in it (see fuzz_opener.h).
// The input holds the choices and the file as two parts.
#include <cstddef>
#include <cstdint>

#include "analysis/file_table.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_opener.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzz::ScratchPath("input.raw");
  const auto parts = fuzz::SplitInput(data, size, 2);
  if (!fuzz::WriteWholeFile(path, parts[1])) return 0;
  fuzz::OpenLoadDetect(DataFileRawContinuous, path, parts[0]);
  return 0;
}
