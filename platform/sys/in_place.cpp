// Writing a file in place: its old content copied aside into a file beside
// it (or taken from the copy a killed save left there, where the file may
// be torn), the new content written over the file through a handle of its
// own, the copy removed once the new content is complete and the file
// closed, and the old content put back from the copy when that write or
// close fails.
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/sys/internal.h"

namespace plat {

namespace {

// The file and its copy are read and written a block at a time.
constexpr std::size_t kCopyBlock = std::size_t{1} << 16;

// The moments of a save that the test's hook sees after the first block of
// the copy and of the new content.
constexpr ReplacementStage kCopyStage = ReplacementStage::CopyPartlyWritten;
constexpr ReplacementStage kWriteStage = ReplacementStage::TargetPartlyWritten;

// Another save writing the same file in place takes a moment; one that
// holds it longer than this belongs to a program that hangs or was stopped,
// and a save gives up (EAGAIN) rather than hang with it.
constexpr int kMostHoldTries = 100;
constexpr auto kHoldPause = std::chrono::milliseconds(20);

// A save writing its target in place: the target, opened for reading and
// writing and held locked (through a second descriptor too, which keeps it
// held and open to put the old content back after the first is closed),
// the copy of its old content with the copy's name, once it has one, and
// what the copy records of this save.
struct InPlaceWrite {
  OwnedFd target;
  OwnedFd keeper;
  OwnedFd copy;
  std::string copyName;
  CopyRecord record;
};

int WriteAllAt(int fd, const unsigned char* bytes, std::size_t size, off_t at) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd, bytes + done, size - done, at + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Makes `to` hold what `from` holds: written over `to` from its start, block
// by block, then cut to that length, so that a file that shrinks never
// holds less than it will. The test's hook sees the moment after the first
// block as `announced`, where one is given; `sum`, where given, takes every
// byte copied.
int CopyContent(int from, int to, const ReplacementStage* announced, ContentChecksum* sum = nullptr) {
  std::vector<unsigned char> block(kCopyBlock);
  off_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(from, block.data(), block.size(), at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    if (int err = WriteAllAt(to, block.data(), static_cast<std::size_t>(n), at)) return err;
    if (sum != nullptr) sum->Add(block.data(), static_cast<std::size_t>(n));
    if (announced != nullptr && at == 0) ReachReplacementStage(*announced);
    at += n;
  }
  return ::ftruncate(to, at) == 0 ? 0 : errno;
}

int CopyAndFlush(int from, int to, const ReplacementStage* announced = nullptr) {
  if (int err = CopyContent(from, to, announced)) return err;
  return ::fsync(to) == 0 ? 0 : errno;
}

// Opens the target for reading (its copy) and writing, refusing what is no
// longer a regular file before it is opened, as every open does: a FIFO put
// in its place meanwhile is not waited on, a link not followed.
int OpenTarget(const std::string& target, OwnedFd* out) {
  struct stat st;
  if (::lstat(target.c_str(), &st) != 0) return errno;
  if (int err = RefusalOf(st.st_mode)) return err;
  OwnedFd fd(OpenUninterrupted(target.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (!fd) return errno;
  if (int err = KeepOnlyRegularFile(fd.get())) return err;
  *out = std::move(fd);
  return 0;
}

// Two saves writing one file in place at once would mix their contents, and
// the second would copy aside what the first half wrote: a save holds the
// file locked for writing while it copies and writes it, and one that finds
// it held waits. Where the file system has no locks, the save goes on.
int HoldTarget(int fd) {
  for (int tries = 0;; ++tries) {
    if (HoldFile(fd, F_WRLCK) != Hold::HeldByAnother) return 0;
    if (tries == kMostHoldTries) return EAGAIN;
    std::this_thread::sleep_for(kHoldPause);
  }
}

// The copy holds what the file held, so nobody may read it who could not
// read the file: it gets the file's permission bits (without set-id bits)
// and group. Where the group cannot be given, the copy is in its maker's
// group, whose members get what the file gives both its own group and all
// others: never more than the file gives any of them, and where the file
// lets everyone read and write it, as much as the next save (which may be
// another user's) needs to take the copy.
int GiveCopyTheFilesAccess(int copy, const struct stat& file) {
  mode_t mode = file.st_mode & 0777;
  if (::fchown(copy, static_cast<uid_t>(-1), file.st_gid) != 0) {
    const mode_t group = (mode & 070) & ((mode & 07) << 3);
    mode = (mode & ~static_cast<mode_t>(070)) | group;
  }
  return ::fchmod(copy, mode) == 0 ? 0 : errno;
}

// The copy's name must last before the file is touched: the folder's
// entries are flushed too, where the file system flushes folders.
void FlushFolderOf(const std::string& target) {
  const OwnedFd folder(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder) (void)::fsync(folder.get());
}

// Copies the old content into the copy, which gets its visible name only
// once it is complete, holds its record and is flushed: a copy of that name
// is always whole, so that a later save can take it for the file's old
// content. Until then it has no name where the file system has unnamed
// files, and elsewhere a new file's hidden name, which the next save
// removes where this one is killed meanwhile and which goes once the copy
// has its own. The copy is held from before it has any name. Where the file
// system keeps no record, the copy has none: no later save takes or
// removes it. On failure nothing of it is left.
int CopyAside(const std::string& target, InPlaceWrite* w) {
  struct stat file;
  if (::fstat(w->target.get(), &file) != 0) return errno;
  TransientName hidden;
  if (int err = MakeCompanion(target, &w->copy, hidden.out())) return err;
  if (int err = GiveCopyTheFilesAccess(w->copy.get(), file)) return err;
  ContentChecksum old;
  if (int err = CopyContent(w->target.get(), w->copy.get(), &kCopyStage, &old)) return err;
  w->record.old = old.Sum();
  (void)WriteCopyRecord(w->copy.get(), w->record);
  if (::fsync(w->copy.get()) != 0) return errno;
  if (int err = NameCompanion(w->copy.get(), target, Companion::OldCopy, file.st_ino, &w->copyName)) return err;
  hidden.remove();
  FlushFolderOf(target);
  return 0;
}

// Takes a killed save's copy as this save's: its record says so, and what
// this save writes, before the file is touched. A copy this process may not
// write cannot say so; the save does not go on without it.
int TakeCopy(LeftoverCopy* latest, InPlaceWrite* w) {
  w->record.old = latest->record.old;
  if (!latest->writable) return kErrorOldCopyUnreadable;
  if (int err = WriteCopyRecord(latest->fd.get(), w->record)) return CopyRefusal(err);
  if (::fsync(latest->fd.get()) != 0) return errno;
  w->copy = std::move(latest->fd);
  w->copyName = std::move(latest->path);
  return 0;
}

// Sets the file's last whole content aside before the file is touched. The
// copies killed saves left of the file say where it is. In the file, where
// it holds what the latest of them was writing: every copy is superseded
// then and goes, and the file is copied anew (the copies go first, so that
// a save killed meanwhile leaves one copy at most, and the file whole).
// Else in that copy (the file is torn, or holds what the copy holds): the
// save takes it, and every older copy goes. Without such copies the file
// is copied. Where a copy that must go can neither go nor lose its record,
// the save does not go on.
int SetOldContentAside(const std::string& target, InPlaceWrite* w) {
  LeftoverCopies found;
  if (int err = FindLeftoverCopies(target, w->record.file, &found)) return err;
  w->record.sequence = found.lastSequence + 1;
  LastWholeContent where = LastWholeContent::InTheFile;
  if (!found.copies.empty()) {
    if (int err = JudgeByLatestCopy(w->target.get(), found.copies.back(), &where)) return err;
  }
  if (where == LastWholeContent::InTheCopy) {
    if (int err = TakeCopy(&found.copies.back(), w)) return err;
    found.copies.pop_back();
  }
  // The oldest first: a copy that cannot go stops the save while every
  // newer one is still there.
  for (LeftoverCopy& superseded : found.copies) {
    if (int err = RetireCopy(superseded.fd.get(), superseded.path)) return CopyRefusal(err);
  }
  return where == LastWholeContent::InTheFile ? CopyAside(target, w) : 0;
}

// After a write or close of the file that failed: the old content is put
// back from the copy, which is not needed then. Otherwise the copy stays,
// named for the user; nobody holds it once its descriptor is closed, and
// the next save of the file takes it. The write's error is the result.
int PutOldContentBack(InPlaceWrite* w, int fd, int err) {
  if (CopyAndFlush(w->copy.get(), fd) == 0) RetireCopy(w->copy.get(), w->copyName);
  return err;
}

// Test state: what the close of a file written in place reports instead of
// the system's answer; 0 for the system's.
int gCloseFailure = 0;

// Closes the file written: 0, or what the close reports, where a write
// that failed may show only now. One that a signal interrupted has closed
// the file all the same.
int CloseWrittenFile(OwnedFd* target) {
  if (gCloseFailure != 0) {
    target->reset();
    return gCloseFailure;
  }
  const int closed = target->close();
  return closed == EINTR ? 0 : closed;
}

}  // namespace

void FailClosesOfFilesWrittenInPlace(int error) { gCloseFailure = error; }

int WriteInPlace(int from, const std::string& target) {
  ReachReplacementStage(ReplacementStage::OpeningTarget);
  InPlaceWrite w;
  if (int err = OpenTarget(target, &w.target)) return err;
  if (int err = HoldTarget(w.target.get())) return err;
  w.keeper.reset(::fcntl(w.target.get(), F_DUPFD_CLOEXEC, 0));
  if (!w.keeper) return errno;
  if (int err = IdentityOf(w.target.get(), &w.record.file)) return err;
  if (int err = SumContent(from, &w.record.next)) return err;
  if (int err = SetOldContentAside(target, &w)) return err;
  ReachReplacementStage(ReplacementStage::CopyNamed);
  if (int err = CopyAndFlush(from, w.target.get(), &kWriteStage)) return PutOldContentBack(&w, w.target.get(), err);
  ReachReplacementStage(ReplacementStage::TargetWritten);
  if (int err = CloseWrittenFile(&w.target)) return PutOldContentBack(&w, w.keeper.get(), err);
  RetireCopy(w.copy.get(), w.copyName);
  return 0;
}

}  // namespace plat
