// What the files of sys/ share among themselves and show no one else: the
// owners of descriptors and of temporary names, the write buffers of
// replacement files (write_buffers.cpp), the refusals and save targets of
// regular files (files.cpp), the files a save makes beside its target
// (save_companions.cpp) and the writing of a file in place (in_place.cpp),
// which replacement.cpp puts together.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

#include "platform/sys/sys.h"

namespace plat {

// ---------------------------------------------------------------- owners
// A descriptor that closes itself when its owner goes, so that a function
// may return at its first failure and leave nothing open. A close whose
// result matters (that of a file just written, which may report a write
// that failed) is made by close() and its result checked.
class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  OwnedFd(OwnedFd&& other) noexcept : fd_(other.release()) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~OwnedFd() { reset(); }
  explicit operator bool() const { return fd_ >= 0; }
  int get() const { return fd_; }
  // Hands the descriptor over to the caller, who closes it from then on.
  int release() { return std::exchange(fd_, -1); }
  // Closes what is held, whatever the close reports, and holds `fd` instead.
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes what is held: 0 or the close's errno. The descriptor is gone
  // either way.
  int close() { return ::close(release()) == 0 ? 0 : errno; }

 private:
  int fd_ = -1;
};

// A name a save gives a file only for a while (a new file's temporary name),
// removed when its owner goes unless the save has kept it: a save that stops
// at any step leaves no such name behind.
class TransientName {
 public:
  TransientName() = default;
  explicit TransientName(std::string path) : path_(std::move(path)) {}
  TransientName(const TransientName&) = delete;
  TransientName& operator=(const TransientName&) = delete;
  ~TransientName() { remove(); }
  const std::string& path() const { return path_; }
  // Where a function that gives the file its name writes it.
  std::string* out() { return &path_; }
  // The name has served (a rename moved it): it is no longer removed.
  void keep() { path_.clear(); }
  void remove() {
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
  }

 private:
  std::string path_;
};

// ---------------------------------------------------------------- write buffers
// A descriptor with a buffer gathers what is written to it and hands it to
// the system in blocks; one without writes at once. The first failed write
// is kept and reported by every later write, flush and close.

// Gives a replacement's new file a buffer of its own.
void GiveWriteBuffer(FileHandle h);
// Lets a duplicate write through its original's buffer (or through none,
// when the original has none), so the bytes of both keep their order.
void ShareWriteBuffer(FileHandle original, FileHandle copy);
// Forgets the buffer of a descriptor that is closed or new, without writing
// what waits in it.
void DropWriteBuffer(FileHandle h);
// Hands what waits to the system: 0, or the kept error. Called before
// anything that reads the file, its size or moves its position.
int FlushWriteBuffer(FileHandle h);
// Writes *count bytes through the descriptor's buffer, or at once when it
// has none; *count receives the number taken.
int WriteThroughBuffer(FileHandle h, const unsigned char* bytes, std::size_t* count);

// ---------------------------------------------------------------- save targets
// What a file of the given type is refused with: EISDIR, kErrorNotRegularFile
// or 0 for a regular file.
int RefusalOf(mode_t mode);
// The regular file that a save to `path` replaces or creates, its links
// followed; 0 or the refusal.
int ResolveSaveTarget(const char* path, std::string* target);
// For a descriptor opened with O_NONBLOCK: its refusal when it is no
// regular file, which its owner then closes; for a regular file 0, and
// reads and writes block again.
int KeepOnlyRegularFile(int fd);
// Opens as open(2) does, asked again where a signal interrupts it: the
// descriptor, or -1 and errno.
int OpenUninterrupted(const char* path, int flags, mode_t mode = 0);

// ---------------------------------------------------------------- save companions
// The files a save makes beside its target: its new file, named only for
// the rename (or from the start where the file system has no unnamed
// files), and the copy of the old content of a file written in place.
enum class Companion { NewFile, OldCopy };

// The folder a path names a file in ("." for a bare name).
std::string FolderOf(const std::string& path);
enum class Hold { Held, HeldByAnother, NoLocks };
// Takes an open file description lock on the whole file without waiting:
// F_WRLCK for the maker of a companion or a writer of a file in place (its
// descriptor is open for writing), F_RDLCK for a save that checks a
// leftover.
Hold HoldFile(int fd, short type);
bool SameFile(const struct stat& a, const struct stat& b);
// Removes what saves of `target` that are gone left behind: every file of a
// companion's name of that kind that nobody holds. A FIFO, a device, a link
// or a folder of such a name is nobody's leftover and is not even opened.
void RemoveLeftovers(const std::string& target, Companion companion);
// What making a file in the folder of a save's target failed with, as the
// save reports it: a folder its user may not write is named as such.
int FolderRefusal(int err);
// Makes a companion file of `target`, held by this process, to be named by
// NameCompanion: without a name in its folder where the file system has
// unnamed files (and tests do not ask for names from the start), else under
// a new file's hidden name from the start (*hiddenName), which the next
// save removes where this one is killed. 0, or the error as FolderRefusal
// gives it.
int MakeCompanion(const std::string& target, OwnedFd* out, std::string* hiddenName);
// Gives such a file a companion's name beside `target`; 0 or errno. The
// name of a copy of the old content carries `inode`, the inode number of
// the file whose content it holds (a new file's, this process's id).
int NameCompanion(int fd, const std::string& target, Companion companion, std::uint64_t inode, std::string* name);
// The copy of the old content of the file open as `targetFd` (and held by
// this process) that a save killed while it wrote the file left beside it,
// under whichever of the file's names in that folder: *out receives it,
// open and held by this process, with its path, and stays empty when there
// is none. 0, kErrorOldCopyUnreadable when there is one this process may
// not read, or errno.
int TakeLeftoverCopy(const std::string& target, int targetFd, OwnedFd* out, std::string* name);

// ---------------------------------------------------------------- writing in place
// Calls the test's hook, if one is set, at a stage of a save.
void ReachReplacementStage(ReplacementStage stage);
// Whether tests have replacements named from the start (as on NFS).
bool NamedReplacementsOnly();
// Writes the complete content of `from` (a replacement's new file, its
// buffer handed to the system) over the regular file `target`, which keeps
// its inode, owner, group, mode and links; see in_place.cpp. 0 or errno.
int WriteInPlace(int from, const std::string& target);

}  // namespace plat
