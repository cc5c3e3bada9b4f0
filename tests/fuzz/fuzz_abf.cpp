// ABF 1.x and ABF2 files: open, channel names and units, and every sweep's
// samples of every channel, as readerprobe reads them. The input is the file.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_input.h"
#include "tools/readerprobe/probe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzz::ScratchPath("input.abf");
  if (!fuzz::WriteWholeFile(path, {data, size})) return 0;
  ProbeResult result;
  ProbeFailure failure;
  DescribeAbf(path.c_str(), &result, &failure);
  return 0;
}
