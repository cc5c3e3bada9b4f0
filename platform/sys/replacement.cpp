// Replacement files: a new file written beside the one it replaces, the
// write-access checks before and after it, and the commit, which renames
// the new file over the old one or, where the rename would not keep what
// the old file is, has it written in place (in_place.cpp).
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/sys/internal.h"

namespace plat {

namespace {

// Test state: what runs at each stage of a commit, and whether
// replacements are named from the start.
void (*gStageHook)(ReplacementStage) = nullptr;
bool gNamedOnly = false;

// The extended attribute that holds a file's access control list beyond
// its permission bits.
constexpr char kAccessList[] = "system.posix_acl_access";

// A save refuses a file that this process may not write, as writing it in
// place would fail: its mode, its access control list, a read-only file
// system or an immutable flag keep it as it is. The rename needs only the
// folder's write permission, so without this check a save would replace a
// read-only file, and in a folder the user may write another user's file,
// which would then change owner. The check is the system's own for the
// process's effective ids, as desktop toolkits make it before a save by
// rename; a target that is not there (yet, or any more) is created.
int RefuseUnwritableTarget(const std::string& target) {
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0) return 0;
  return errno == ENOENT ? 0 : errno;
}

// Asked again at the last moment before the rename, as at the start of the
// save: while the save was written the file may have been made read-only,
// or something that is no regular file (a FIFO, a folder, a link) put in its
// place, which the rename would replace by a file. *present tells whether
// anything has the target's name.
int RefuseChangedTarget(const std::string& target, bool* present) {
  struct stat st;
  *present = ::lstat(target.c_str(), &st) == 0;
  if (*present) {
    if (int err = RefusalOf(st.st_mode)) return err;
  } else if (errno != ENOENT) {
    return errno;
  }
  return RefuseUnwritableTarget(target);
}

// Renames the named new file over the target that the last check found. A
// target found missing (removed while the save was written) is made anew,
// and whatever appeared at its name since is not replaced unseen: the
// rename refuses to replace anything, and what stands there then is
// checked as the target was and replaced only if it passes. Where the file
// system cannot rename without replacing, it renames as usual.
int RenameOverCheckedTarget(const std::string& named, const std::string& target, bool present) {
  if (!present) {
    if (::renameat2(AT_FDCWD, named.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EEXIST && errno != EINVAL && errno != ENOSYS) return errno;
    if (errno == EEXIST) {
      if (int err = RefuseChangedTarget(target, &present)) return err;
    }
  }
  return ::rename(named.c_str(), target.c_str()) == 0 ? 0 : errno;
}

// The ways a commit puts the new content in place of the old.
enum class SaveWay { Rename, InPlace };

// Gives the new file the target's access control list, where it has one
// beyond its permission bits; false where the new file cannot be given it.
bool GiveAccessList(const std::string& target, int fd) {
  const ssize_t size = ::lgetxattr(target.c_str(), kAccessList, nullptr, 0);
  if (size < 0) return errno == ENODATA || errno == ENOTSUP;
  std::vector<char> list(static_cast<std::size_t>(size));
  const ssize_t got = ::lgetxattr(target.c_str(), kAccessList, list.data(), list.size());
  return got >= 0 && ::fsetxattr(fd, kAccessList, list.data(), static_cast<std::size_t>(got), 0) == 0;
}

// Chooses how the commit puts the new content in place, by the rule of
// saves stated in sys.h, and makes the new file what the target is where it
// takes the rename. A new file gets what an ordinary new file would (the
// new file was created 0600).
int ChooseSaveWay(int fd, const std::string& target, SaveWay* way) {
  *way = SaveWay::Rename;
  struct stat st;
  if (::lstat(target.c_str(), &st) != 0) {
    if (errno != ENOENT) return errno;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return ::fchmod(fd, 0666 & ~mask) == 0 ? 0 : errno;
  }
  if (int err = RefusalOf(st.st_mode)) return err;
  // The owner before the bits, since a change of owner clears set-id bits.
  if (st.st_nlink > 1 || ::fchown(fd, st.st_uid, st.st_gid) != 0) {
    *way = SaveWay::InPlace;
    return 0;
  }
  if (::fchmod(fd, st.st_mode & 07777) != 0) return errno;
  if (!GiveAccessList(target, fd)) *way = SaveWay::InPlace;
  return 0;
}

// Gives the complete new file a temporary name where it has none yet,
// checks the target for the last time and renames the file over it. The
// new file is closed, and its temporary name gone on failure.
int RenameIntoPlace(ReplacementFile taken) {
  OwnedFd file(taken.handle);
  // The lock lasts as long as a descriptor of the file is open: a second
  // one keeps the named file held through the rename, after the close of
  // the first has reported what it found, and until a name that failed is
  // gone.
  OwnedFd keeper;
  TransientName named(std::move(taken.tempPath));
  if (::fsync(file.get()) != 0) return errno;
  // linkat cannot replace an existing name: the complete file gets a
  // temporary name first, which rename then moves over the target.
  if (named.path().empty()) {
    if (int err = NameCompanion(file.get(), taken.target, Companion::NewFile, named.out())) return err;
  }
  keeper.reset(::fcntl(file.get(), F_DUPFD_CLOEXEC, 0));
  if (!keeper) return errno;
  if (int err = file.close()) return err;
  ReachReplacementStage(ReplacementStage::Renaming);
  bool present = false;
  if (int err = RefuseChangedTarget(taken.target, &present)) return err;
  ReachReplacementStage(ReplacementStage::TargetChecked);
  if (int err = RenameOverCheckedTarget(named.path(), taken.target, present)) return err;
  named.keep();
  return 0;
}

// Writes the new file's content over the target, then abandons the new
// file, which has served as the source of what was written.
int WriteOverTarget(ReplacementFile taken) {
  const int err = WriteInPlace(taken.handle, taken.tempPath, taken.target);
  AbandonReplacementFile(&taken);
  return err;
}

}  // namespace

void ReachReplacementStage(ReplacementStage stage) {
  if (gStageHook != nullptr) gStageHook(stage);
}

bool NamedReplacementsOnly() { return gNamedOnly; }

int OpenReplacementFile(const char* path, ReplacementFile* out) {
  *out = ReplacementFile{};
  if (path == nullptr || *path == '\0') return ENOENT;
  ReplacementFile file;
  if (int err = ResolveSaveTarget(path, &file.target)) return err;
  if (int err = RefuseUnwritableTarget(file.target)) return err;
  RemoveLeftoverNewFiles(file.target);
  OwnedFd made;
  const HiddenNameNote note{NoteHiddenNameOnTarget, &file.target};
  if (int err = MakeCompanion(file.target, &made, &file.tempPath, &note)) return err;
  file.handle = made.release();
  GiveWriteBuffer(file.handle);
  *out = std::move(file);
  return 0;
}

int CommitReplacementFile(ReplacementFile* file) {
  if (file->handle == kNoFile) return EBADF;
  ReplacementFile taken = std::exchange(*file, ReplacementFile{});
  // Nothing more is written through the buffer once it is flushed.
  const int flushed = FlushWriteBuffer(taken.handle);
  DropWriteBuffer(taken.handle);
  SaveWay way = SaveWay::Rename;
  if (int err = flushed != 0 ? flushed : ChooseSaveWay(taken.handle, taken.target, &way)) {
    AbandonReplacementFile(&taken);
    return err;
  }
  if (way == SaveWay::InPlace) return WriteOverTarget(std::move(taken));
  // The copy that a killed save writing the file in place left of it is
  // superseded once a save has replaced the file, and only then; a save in
  // place removes it itself.
  ReplacedFile replaced;
  FindRecordOfReplacedFile(taken.target, &replaced);
  if (int err = RenameIntoPlace(std::move(taken))) return err;
  ActOnRecordOfReplacedFile(&replaced);
  return 0;
}

int FlushReplacementFile(ReplacementFile* file) {
  if (file->handle == kNoFile) return EBADF;
  if (int err = FlushWriteBuffer(file->handle)) return err;
  return ::fsync(file->handle) == 0 ? 0 : errno;
}

void AbandonReplacementFile(ReplacementFile* file) {
  const ReplacementFile taken = std::exchange(*file, ReplacementFile{});
  // Removed while still held, so no other save takes it meanwhile.
  if (!taken.tempPath.empty()) ::unlink(taken.tempPath.c_str());
  if (taken.handle != kNoFile) {
    DropWriteBuffer(taken.handle);
    ::close(taken.handle);
  }
}

void SetReplacementStageHook(void (*hook)(ReplacementStage stage)) { gStageHook = hook; }

void UseNamedReplacementFiles(bool named) { gNamedOnly = named; }

int SaveWholeFile(const char* path, const void* data, std::size_t size) {
  ReplacementFile file;
  if (int err = OpenReplacementFile(path, &file)) return err;
  std::size_t n = size;
  if (int err = WriteFile(file.handle, data, &n)) {
    AbandonReplacementFile(&file);
    return err;
  }
  return CommitReplacementFile(&file);
}

}  // namespace plat
