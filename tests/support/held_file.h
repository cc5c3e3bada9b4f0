// A file held for writing as a save writing it in place holds it (an open
// file description lock over the whole file), for as long as the holder
// lives: what the programs do with a file that another save is writing.
#pragma once

#include <fcntl.h>
#include <string>
#include <unistd.h>

class HeldFile {
 public:
  explicit HeldFile(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    held_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &lock) == 0;
  }
  ~HeldFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};
