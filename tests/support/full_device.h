// A framework file handle on /dev/full, where every write fails for want of
// space. The framework's openers take regular files only, so the device is
// opened here and wrapped the way framework handles carry a descriptor (the
// descriptor plus one, so that 0 stays "no file").
#pragma once

#include <fcntl.h>

#include "framework/base/files.h"

inline FileHandle OpenFullDeviceForWriting() {
  int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  return fd < 0 ? kNoFileHandle : static_cast<FileHandle>(fd) + 1;
}
