// What the files of sys/ share among themselves and show no one else: the
// owners of descriptors, folder listings and temporary names, the write
// buffers of replacement files (write_buffers.cpp), the refusals and save
// targets of regular files (files.cpp), the files a save makes beside its
// target (save_companions.cpp), what a copy of an old content records of
// its save (copy_records.cpp), the copies that saves which did not complete
// left (leftover_copies.cpp) and the writing of a file in place
// (in_place.cpp), which replacement.cpp puts together.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <dirent.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>
#include <vector>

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

// A folder's listing, closed when its owner goes.
struct CloseListing {
  void operator()(DIR* listing) const { ::closedir(listing); }
};
using Listing = std::unique_ptr<DIR, CloseListing>;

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
// Removes the new files that saves of `target` that are gone left behind:
// every file of a new file's hidden name that nobody holds, of no use to
// anyone. (A copy of an old content goes only as leftover_copies.cpp says.)
// A FIFO, a device, a link or a folder of such a name is nobody's leftover
// and is not even opened.
void RemoveLeftoverNewFiles(const std::string& target);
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
// Whether `name` is the name of a copy of the old content of the file with
// the given inode number, beside whichever of the file's names.
bool IsCopyNameOf(std::string_view name, std::uint64_t inode);

// ---------------------------------------------------------------- copy records
// A content as a save compares it: its length and its checksum.
struct ContentSum {
  std::uint64_t length = 0;
  std::uint64_t checksum = 0;
  bool operator==(const ContentSum&) const = default;
};
// The checksum of a content handed to it piece by piece.
class ContentChecksum {
 public:
  ContentChecksum();
  void Add(const unsigned char* bytes, std::size_t size);
  ContentSum Sum() const;

 private:
  static constexpr std::size_t kStripe = 32;
  std::uint64_t lanes_[4];
  unsigned char stripe_[kStripe];
  std::size_t pending_;
  std::uint64_t length_;
};
// The sum of the whole content of the file open as `fd`: 0 or errno.
int SumContent(int fd, ContentSum* out);

// What tells a file from every other on its file system, also from one
// made later with the same inode number: its birth time and its
// generation number, each where the file system gives it.
struct FileIdentity {
  struct Birth {
    std::int64_t seconds;
    std::uint32_t nanoseconds;
  };
  std::uint64_t inode = 0;
  std::optional<Birth> birth;
  std::optional<std::uint32_t> generation;
};
int IdentityOf(int fd, FileIdentity* out);
// Whether a recorded identity is that of the file: the same inode number,
// and at least one more part that both have, every such part the same. An
// identity without those parts proves nothing.
bool ProvesSameFile(const FileIdentity& recorded, const FileIdentity& file);

// What a copy of an old content records of the save that made or took it,
// from before that save touches the file: whose copy it is, the order of
// the file's saves, what the copy holds (the file's content before the
// save) and what the save writes over the file.
struct CopyRecord {
  FileIdentity file;
  std::uint64_t sequence = 0;
  ContentSum old;
  ContentSum next;
};
// Each 0 or errno; where the file system keeps no record, a copy has none.
int WriteCopyRecord(int fd, const CopyRecord& record);
bool ReadCopyRecord(int fd, CopyRecord* out);
int RemoveCopyRecord(int fd);

// ---------------------------------------------------------------- leftover copies
// A copy that a save writing the file in place left beside the file when
// it did not complete, that its record proves the file's own, and that
// still holds what the record says: open and held by this process as a
// save holds its own copy, so that no other save takes or removes it
// meanwhile.
struct LeftoverCopy {
  OwnedFd fd;
  std::string path;
  CopyRecord record;
  bool writable = false;  // this process may write the copy (and its record)
};
struct LeftoverCopies {
  std::vector<LeftoverCopy> copies;  // by their sequence, the latest last
  std::uint64_t lastSequence = 0;    // the highest of any record proven the file's
};
// The leftover copies of the file of identity `file` beside whichever of
// its names in the folder of `target`. A copy that no
// record proves the file's is not among them: the user's to keep. 0,
// kErrorOldCopyUnreadable when a copy of the file's inode number may not
// be read (it may be the file's, and the file torn), or errno.
int FindLeftoverCopies(const std::string& target, const FileIdentity& file, LeftoverCopies* out);
// Where the last whole content of the file open as `fileFd` is, by its
// latest copy: in the file where it holds what that copy's save was
// writing, else in the copy (the file is torn, or holds the copy's
// content).
enum class LastWholeContent { InTheFile, InTheCopy };
int JudgeByLatestCopy(int fileFd, const LeftoverCopy& latest, LastWholeContent* out);
// Removes a copy that a completed save, or a newer copy, has superseded;
// where its name cannot go, its record does, so that no save judges by it
// again and it stays only for the user. 0, or the error that kept both.
int RetireCopy(int fd, const std::string& path);
// A save that refuses to go on for a copy it may not read or change says
// so with kErrorOldCopyUnreadable; other errors are its own.
int CopyRefusal(int err);
// The file a save by rename replaces, open, and its leftover copies, which
// the save removes once it has completed where the file has no name left.
struct ReplacedFile {
  OwnedFd file;
  LeftoverCopies copies;
};
void FindCopiesOfReplacedFile(const std::string& target, ReplacedFile* out);
void RemoveCopiesOfReplacedFile(ReplacedFile* replaced);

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
