// Writing a file in place: its old content copied aside into a file beside
// it (or taken from the copy a killed save left there), the new content
// written over the file through a handle of its own, the copy removed once
// the new content is complete, and the old content put back from the copy
// when that write fails.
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
// writing and held locked, and the copy of its old content with the copy's
// name, once it has one.
struct InPlaceWrite {
  OwnedFd target;
  OwnedFd copy;
  std::string copyName;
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
// block as `announced`, where one is given.
int CopyContent(int from, int to, const ReplacementStage* announced) {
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
// once it is complete and flushed: a copy of that name is always whole, so
// that a later save can take it for the file's old content. Until then it
// has no name where the file system has unnamed files, and elsewhere a new
// file's hidden name, which the next save removes where this one is killed
// meanwhile and which goes once the copy has its own. The copy is held from
// before it has any name. On failure nothing of it is left.
int CopyAside(const std::string& target, InPlaceWrite* w) {
  struct stat file;
  if (::fstat(w->target.get(), &file) != 0) return errno;
  TransientName hidden;
  if (int err = MakeCompanion(target, &w->copy, hidden.out())) return err;
  if (int err = GiveCopyTheFilesAccess(w->copy.get(), file)) return err;
  if (int err = CopyAndFlush(w->target.get(), w->copy.get(), &kCopyStage)) return err;
  if (int err = NameCompanion(w->copy.get(), target, Companion::OldCopy, file.st_ino, &w->copyName)) return err;
  hidden.remove();
  FlushFolderOf(target);
  return 0;
}

}  // namespace

int WriteInPlace(int from, const std::string& target) {
  ReachReplacementStage(ReplacementStage::OpeningTarget);
  InPlaceWrite w;
  if (int err = OpenTarget(target, &w.target)) return err;
  if (int err = HoldTarget(w.target.get())) return err;
  // A save killed while it wrote the file left the file's last whole
  // content in its copy, and the file may be torn: that copy is this save's
  // copy of the old content, and the file is not copied again.
  if (int err = TakeLeftoverCopy(target, w.target.get(), &w.copy, &w.copyName)) return err;
  if (!w.copy) {
    if (int err = CopyAside(target, &w)) return err;
  }
  ReachReplacementStage(ReplacementStage::CopyNamed);
  if (int err = CopyAndFlush(from, w.target.get(), &kWriteStage)) {
    // Where the old content is back its copy is not needed. Otherwise the
    // copy stays, named for the user; nobody holds it once its descriptor
    // is closed, and the next save of the file takes it.
    if (CopyAndFlush(w.copy.get(), w.target.get()) == 0) ::unlink(w.copyName.c_str());
    return err;
  }
  ReachReplacementStage(ReplacementStage::TargetWritten);
  ::unlink(w.copyName.c_str());
  w.copy.reset();
  // The close of the file written may still report a failed write; one
  // that a signal interrupted has closed it all the same.
  const int closed = w.target.close();
  return closed == EINTR ? 0 : closed;
}

}  // namespace plat
