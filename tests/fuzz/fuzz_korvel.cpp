// Korvel files of every layout (versions 5, 4, 2 and 1): open, channels and
// calibration, and every segment's samples of every channel, as readerprobe
// reads them. The input is the file.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_input.h"
#include "tools/readerprobe/probe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzz::ScratchPath("input.dat");
  if (!fuzz::WriteWholeFile(path, {data, size})) return 0;
  ProbeResult result;
  ProbeFailure failure;
  DescribeKorvel(path.c_str(), &result, &failure);
  return 0;
}
