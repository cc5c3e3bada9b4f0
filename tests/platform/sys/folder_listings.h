// How often a folder is listed and opened while a step runs, as the system
// tells through inotify: every open of the folder itself, and every open in
// which it was read (a listing). A test bounds the listings of a step with
// it, which tells one pass over a large folder from one per name however
// fast the machine.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

class FolderListings {
 public:
  explicit FolderListings(const std::string& folder)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
        watch_(::inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_ACCESS | IN_CLOSE_NOWRITE | IN_ONLYDIR)) {
    EXPECT_GE(fd_, 0);
    EXPECT_GE(watch_, 0);
  }
  ~FolderListings() { ::close(fd_); }
  FolderListings(const FolderListings&) = delete;
  FolderListings& operator=(const FolderListings&) = delete;

  // Takes what the system told since the last call: the opens of the folder
  // itself and, of those, the ones in which it was read.
  void Take() {
    alignas(inotify_event) char buffer[1 << 16];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        // Events of the folder itself carry no name; those of its files do.
        if (event->len != 0) continue;
        EXPECT_EQ(event->mask & IN_Q_OVERFLOW, 0u) << "the queue overflowed: the counts are short";
        if (event->mask & IN_OPEN) {
          ++opens_;
          read_ = false;
        }
        if (event->mask & IN_ACCESS) read_ = true;
        if ((event->mask & IN_CLOSE_NOWRITE) && read_) {
          ++listings_;
          read_ = false;
        }
      }
    }
  }
  // Counts from zero again.
  void Reset() {
    Take();
    opens_ = listings_ = 0;
  }
  std::size_t Opens() {
    Take();
    return opens_;
  }
  std::size_t Listings() {
    Take();
    return listings_;
  }

 private:
  int fd_;
  int watch_;
  std::size_t opens_ = 0;
  std::size_t listings_ = 0;
  bool read_ = false;
};
