// How many bytes this process has read from files so far, as the system
// counts them (the "rchar" of /proc/self/io: every byte that read and pread
// handed over, from the disk or the page cache, holes of sparse files
// included). A test takes it before and after a step to bound what the step
// read, which tells a pass over a large file from none however fast the
// machine.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

inline std::uint64_t BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}
