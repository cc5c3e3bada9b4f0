// The address space the process holds now, for the tests that set a limit
// just above it in a child process.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

// In bytes, 0 where it cannot be read. Read without asking the heap for
// anything, as it may be asked while the heap has nothing to give.
inline rlim_t AddressSpaceInUse() {
  char text[4096];
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return 0;
  text[n] = '\0';
  const char* line = std::strstr(text, "VmSize:");
  return line ? static_cast<rlim_t>(std::strtoull(line + 7, nullptr, 10)) << 10 : 0;
}
