// The write system calls this process has made so far, as the kernel counts
// them, for tests that check a writer's lines reach the system in blocks;
// -1 when the system does not tell.
#pragma once

#include <fstream>
#include <string>

inline long WriteCalls() {
  std::ifstream in("/proc/self/io");
  for (std::string key; in >> key;) {
    long value = 0;
    if (!(in >> value)) break;
    if (key == "syscw:") return value;
  }
  return -1;
}
