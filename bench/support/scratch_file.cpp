// The benchmarks' scratch files.
#include "bench/support/scratch_file.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

std::filesystem::path NewBenchScratchFile(const char* stem, const char* extension) {
  // The system makes the name unique, so that two runs at once never write,
  // read or remove each other's files.
  std::string name = (std::filesystem::temp_directory_path() / stem).string() + "_XXXXXX" + extension;
  const int fd = mkstemps(name.data(), static_cast<int>(std::strlen(extension)));
  if (fd < 0) return {};
  close(fd);
  return name;
}
