// The copies of a file's old content that saves writing it in place left
// beside it when they did not complete: which of them their records prove
// the file's own, where the file's last whole content is by the latest of
// them, the removal of those a newer copy or a completed save has
// superseded, and the copy a refusal of the file names.
//
// A save in place judges the copies it finds of its file, removes those
// superseded (or, where a name cannot go, their records) and writes its own
// copy's record, all before it touches the file. So whenever the file is
// touched, one copy at most has a record that proves it the file's, and
// that record describes the save touching it; a later save judging by an
// older record would take a torn file's copy for a whole file's, or the
// reverse. The records' sequence still tells the latest where the user has
// put a duplicate of such a copy beside it. A copy that a save may not read
// could be its file's and hold the last whole content of a torn file: the
// save refuses to go on rather than copy the torn file, and rather than
// leave a record that a later save which may read it would take for the
// latest.
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/sys/internal.h"

namespace plat {

namespace fs = std::filesystem;

namespace {

constexpr int kOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;

// Opens a leftover copy for reading and, where this process may, for
// writing too (the lock that keeps it from removal, and a new record, need
// that). 0, or the open's error.
int OpenLeftoverCopy(int folder, const char* name, OwnedFd* fd, bool* writable) {
  *writable = true;
  fd->reset(::openat(folder, name, O_RDWR | kOpenFlags));
  if (!*fd && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    *writable = false;
    fd->reset(::openat(folder, name, O_RDONLY | kOpenFlags));
  }
  if (!*fd) return errno;
  return KeepOnlyRegularFile(fd->get());
}

// Whether the name in the folder still leads to the file open as `fd`.
bool NameLeadsTo(int folder, const char* name, int fd) {
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, named);
}

// Whether a save under way holds the file (a reader asks without taking a
// lock itself, which would make a save take the copy for one under way).
bool HeldByASave(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// Opens the regular file a path leads to, for reading, without waiting on
// what is none.
int OpenRegularForReading(const std::string& path, OwnedFd* out) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno;
  if (int err = RefusalOf(st.st_mode)) return err;
  OwnedFd fd(OpenUninterrupted(path.c_str(), O_RDONLY | kOpenFlags));
  if (!fd) return errno;
  if (int err = KeepOnlyRegularFile(fd.get())) return err;
  *out = std::move(fd);
  return 0;
}

// Calls `visit(folder, name)` for each regular file in the folder of
// `target` named as a copy of the file of inode number `inode`, beside
// whichever of its names, until a visit returns an error, which is the
// result. A folder this process may write but not list hides what a killed
// save left in it: a save copies the file as where nothing was left, rather
// than refuse every save there.
template <class Visit>
int ForEachCopyNamed(const std::string& target, std::uint64_t inode, Visit&& visit) {
  const Listing folder(::opendir(FolderOf(target).c_str()));
  if (!folder) return 0;
  const int at = ::dirfd(folder.get());
  while (const dirent* entry = ::readdir(folder.get())) {
    if (!IsCopyNameOf(entry->d_name, inode)) continue;
    // Only a regular file is opened at all: opening a device may act on it.
    struct stat named;
    if (::fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)) continue;
    if (const int err = visit(at, entry->d_name)) return err;
  }
  return 0;
}

std::string CopyPath(const std::string& target, const char* name) {
  return (fs::path(FolderOf(target)) / name).string();
}

}  // namespace

int FindLeftoverCopies(const std::string& target, const FileIdentity& file, LeftoverCopies* out) {
  *out = LeftoverCopies{};
  const int err = ForEachCopyNamed(target, file.inode, [&](int at, const char* name) {
    LeftoverCopy copy;
    if (const int opened = OpenLeftoverCopy(at, name, &copy.fd, &copy.writable)) {
      // Gone or swapped since it was listed: not this file's copy.
      if (opened == ENOENT || opened == EISDIR || opened == kErrorNotRegularFile) return 0;
      return CopyRefusal(opened);
    }
    // A copy no record proves the file's is left as it is: it may be that
    // of a removed file whose inode number the file has now.
    if (!ReadCopyRecord(copy.fd.get(), &copy.record) || !ProvesSameFile(copy.record.file, file)) return 0;
    out->lastSequence = std::max(out->lastSequence, copy.record.sequence);
    // Held as a save holds its own copy, so that no other save removes it
    // meanwhile; one that another save holds is that save's. A copy this
    // process may only read can only be held for reading, which does not
    // keep a save from removing it; what it holds stays open to this save
    // all the same.
    if (HoldFile(copy.fd.get(), copy.writable ? F_WRLCK : F_RDLCK) == Hold::HeldByAnother ||
        !NameLeadsTo(at, name, copy.fd.get())) {
      return 0;
    }
    // A copy that no longer holds what it was made with has been changed
    // since, by its user: it is no save's any more.
    ContentSum held;
    if (int summed = SumContent(copy.fd.get(), &held)) return summed;
    if (held != copy.record.old) return 0;
    copy.path = CopyPath(target, name);
    out->copies.push_back(std::move(copy));
    return 0;
  });
  if (err != 0) return err;
  std::stable_sort(out->copies.begin(), out->copies.end(),
                   [](const LeftoverCopy& a, const LeftoverCopy& b) { return a.record.sequence < b.record.sequence; });
  return 0;
}

int JudgeByLatestCopy(int fileFd, const LeftoverCopy& latest, LastWholeContent* out) {
  ContentSum file;
  if (int err = SumContent(fileFd, &file)) return err;
  *out = file == latest.record.next ? LastWholeContent::InTheFile : LastWholeContent::InTheCopy;
  return 0;
}

int RetireCopy(int fd, const std::string& path) {
  if (NameLeadsTo(AT_FDCWD, path.c_str(), fd) && ::unlink(path.c_str()) == 0) return 0;
  return RemoveCopyRecord(fd);
}

int CopyRefusal(int err) { return err == EACCES || err == EPERM ? kErrorOldCopyUnreadable : err; }

void FindCopiesOfReplacedFile(const std::string& target, ReplacedFile* out) {
  *out = ReplacedFile{};
  OwnedFd file;
  FileIdentity identity;
  LeftoverCopies copies;
  if (OpenRegularForReading(target, &file) != 0 || IdentityOf(file.get(), &identity) != 0 ||
      FindLeftoverCopies(target, identity, &copies) != 0) {
    return;
  }
  out->file = std::move(file);
  out->copies = std::move(copies);
}

void RemoveCopiesOfReplacedFile(ReplacedFile* replaced) {
  struct stat st;
  // The file may have got another name meanwhile (a link, a rename away):
  // then it is still there, and its copies are its own to judge.
  if (!replaced->file || ::fstat(replaced->file.get(), &st) != 0 || st.st_nlink != 0) return;
  for (LeftoverCopy& copy : replaced->copies.copies) RetireCopy(copy.fd.get(), copy.path);
}

int FindLeftoverCopy(const char* path, std::string* copy) {
  copy->clear();
  if (path == nullptr || *path == '\0') return ENOENT;
  std::string target;
  if (int err = ResolveSaveTarget(path, &target)) return err;
  OwnedFd file;
  FileIdentity identity;
  if (int err = OpenRegularForReading(target, &file)) return err;
  if (int err = IdentityOf(file.get(), &identity)) return err;
  std::uint64_t latest = 0;
  return ForEachCopyNamed(target, identity.inode, [&](int at, const char* name) {
    const OwnedFd fd(::openat(at, name, O_RDONLY | kOpenFlags));
    CopyRecord record;
    if (fd && KeepOnlyRegularFile(fd.get()) == 0 && !HeldByASave(fd.get()) && ReadCopyRecord(fd.get(), &record) &&
        ProvesSameFile(record.file, identity) && (copy->empty() || record.sequence > latest)) {
      latest = record.sequence;
      *copy = CopyPath(target, name);
    }
    return 0;
  });
}

}  // namespace plat
