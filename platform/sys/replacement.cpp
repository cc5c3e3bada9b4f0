// Replacement files: a new file written beside the one it replaces and
// renamed over it when complete, the write-access check before it, the locks
// that tell a save under way from a leftover, and the removal of leftovers.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/sys/internal.h"

namespace plat {

namespace fs = std::filesystem;

namespace {

// Every temporary name of a replacement is hidden and marked as the
// program's own: "." + the name + the marker + the id of the process that
// made it + "-" + six letters or digits. A program killed between naming its
// complete new file and renaming it over the old one leaves such a name
// behind, and the next save of the same file removes it.
//
// Whether such a file is a leftover or the file of a save under way is told
// by a lock, not by the id in its name: a process id means nothing to a
// process of another pid namespace (a container) or of another host sharing
// the folder (an NFS home folder), and an id may be in use again by another
// process. The maker holds an open file description lock for writing on its
// temporary file from before the file has its name until the rename is
// done; the lock goes with the maker's last descriptor of the file, so also
// with a killed maker. A later save removes a file of that name only while
// it holds a lock for reading on the file itself, which it cannot get while
// the maker lives.
//
// Open file description locks (fcntl F_OFD_SETLK) rather than flock or the
// classic fcntl locks: classic fcntl locks belong to the process, so a check
// by the same process never conflicts with them and the close of any
// descriptor of the file (the export closes its writer's second handle)
// drops them; like flock, open file description locks belong to the open
// file, shared by its duplicates. Unlike flock, they are the byte-range
// locks that NFS clients send to the server (NLM for NFSv3, the LOCK
// operation of NFSv4), so a save on another host sees them; flock reaches
// the server only through Linux's emulation of it by such a lock, which
// kernels before 2.6.12 and the mount options local_lock=flock and
// local_lock=all keep on the client.
// Where a file system has no locks at all, nothing is ever removed: a
// leftover stays rather than a live file being taken.
constexpr std::string_view kTemporaryMarker = ".holmira-save-";
constexpr std::size_t kTemporaryLetters = 6;
// What a temporary name adds to the name it is made from: the dot, the
// marker, a process id of at most ten digits, the dash and the letters.
constexpr std::size_t kTemporaryRoom = 1 + kTemporaryMarker.size() + 10 + 1 + kTemporaryLetters;
// Tries to make a temporary name that leads to a file this process holds.
constexpr int kMostTemporaryAttempts = 100;

// Test state: what runs between naming the new file and the rename, and
// whether replacements are named from the start.
void (*gRenameHook)() = nullptr;
bool gNamedOnly = false;

// The folder a path names a file in ("." for a bare name).
std::string FolderOf(const std::string& path) {
  const fs::path folder = fs::path(path).parent_path();
  return folder.empty() ? "." : folder.string();
}

// "." + the name of `target` + the marker: how every temporary name of a
// save of `target` starts. The name is cut so that a whole temporary name
// fits the folder's name limit: a legal name of up to that limit can then
// always be saved.
std::string TemporaryStemOf(const std::string& target) {
  long limit = ::pathconf(FolderOf(target).c_str(), _PC_NAME_MAX);
  if (limit <= 0) limit = NAME_MAX;
  const std::size_t room = static_cast<std::size_t>(limit) > kTemporaryRoom ? limit - kTemporaryRoom : 0;
  return "." + fs::path(target).filename().string().substr(0, room) + std::string(kTemporaryMarker);
}

// The path of `target` with its name replaced by the stem, this process's id
// and the dash; the letters come last.
std::string TemporaryPrefixOf(const std::string& target) {
  return fs::path(target).replace_filename(TemporaryStemOf(target) + std::to_string(::getpid()) + "-").string();
}

constexpr std::string_view kLettersAndDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Six letters or digits for the end of a temporary name, drawn anew on every
// call. (The process id before them keeps the names of a forked process
// apart from its parent's.)
std::string TemporaryLetters() {
  static std::mt19937_64 generator = [] {
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return std::mt19937_64(now ^ (static_cast<std::uint64_t>(::getpid()) << 32));
  }();
  std::uniform_int_distribution<std::size_t> pick(0, kLettersAndDigits.size() - 1);
  std::string letters;
  for (std::size_t i = 0; i < kTemporaryLetters; ++i) letters.push_back(kLettersAndDigits[pick(generator)]);
  return letters;
}

// Whether `name` is a temporary name of the stem: the stem, a process id of
// one to ten digits (whichever process, here or elsewhere), a dash and six
// letters or digits.
bool IsTemporaryName(std::string_view name, std::string_view stem) {
  if (name.size() <= stem.size() + 1 + kTemporaryLetters || !name.starts_with(stem)) return false;
  std::string_view id = name.substr(stem.size());
  const std::string_view letters = id.substr(id.size() - kTemporaryLetters);
  id.remove_suffix(kTemporaryLetters);
  if (!id.ends_with('-')) return false;
  id.remove_suffix(1);
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  const auto isLetterOrDigit = [](char c) { return kLettersAndDigits.find(c) != std::string_view::npos; };
  return !id.empty() && id.size() <= 10 && std::ranges::all_of(id, isDigit) &&
         std::ranges::all_of(letters, isLetterOrDigit);
}

enum class Hold { Held, HeldByAnother, NoLocks };

// Takes an open file description lock on the whole file without waiting:
// F_WRLCK for the maker (its descriptor is open for writing), F_RDLCK for a
// save that checks a leftover.
Hold HoldFile(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return Hold::Held;
  return errno == EAGAIN || errno == EACCES ? Hold::HeldByAnother : Hold::NoLocks;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes what saves of `target` that are gone left behind: every file of a
// temporary name that nobody holds. A FIFO, a device, a link or a folder of
// such a name is nobody's leftover and is not even opened.
void RemoveLeftoverTemporaries(const std::string& target) {
  DIR* folder = ::opendir(FolderOf(target).c_str());
  if (folder == nullptr) return;
  const int at = ::dirfd(folder);
  const std::string stem = TemporaryStemOf(target);
  while (const dirent* entry = ::readdir(folder)) {
    if (!IsTemporaryName(entry->d_name, stem)) continue;
    // Only a regular file is opened at all: opening a device may act on it.
    struct stat named;
    if (::fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)) continue;
    const int fd = ::openat(at, entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) continue;
    // The name goes while this check holds the file, and only if it still
    // leads to the file held: a maker that named the file just now finds
    // its name gone once it holds the file, and makes another.
    struct stat held;
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && HoldFile(fd, F_RDLCK) == Hold::Held &&
        ::fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, named)) {
      ::unlinkat(at, entry->d_name, 0);
    }
    ::close(fd);
  }
  ::closedir(folder);
}

// Makes a temporary file of `target` with its name from the start (where
// the file system has no unnamed files), held by this process. mkostemp
// names the file as it makes it, so for a moment another save may find it
// unheld and remove it: the name is made anew when the file turns out held
// by another or its name no longer leads to it once it is held.
int MakeNamedTemporary(const std::string& target, int* out, std::string* name) {
  for (int attempt = 0; attempt < kMostTemporaryAttempts; ++attempt) {
    std::string candidate = TemporaryPrefixOf(target) + std::string(kTemporaryLetters, 'X');
    const int fd = ::mkostemp(candidate.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat made, named;
    if (HoldFile(fd, F_WRLCK) != Hold::HeldByAnother && ::fstat(fd, &made) == 0 &&
        ::lstat(candidate.c_str(), &named) == 0 && SameFile(made, named)) {
      *out = fd;
      *name = std::move(candidate);
      return 0;
    }
    ::close(fd);
  }
  return EEXIST;
}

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
// place, which the rename would replace by a file.
int RefuseChangedTarget(const std::string& target) {
  struct stat st;
  if (::lstat(target.c_str(), &st) == 0) {
    if (int err = RefusalOf(st.st_mode)) return err;
  } else if (errno != ENOENT) {
    return errno;
  }
  return RefuseUnwritableTarget(target);
}

// Gives the new file the permission bits of the file it replaces, and its
// owner and group where this process may (the owner before the bits, since
// a change of owner clears set-id bits); a new file gets what an ordinary
// new file would (mkstemp creates 0600).
int TakeOverFileIdentity(int fd, const std::string& target) {
  struct stat st;
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
    return ::fchmod(fd, st.st_mode & 07777) == 0 ? 0 : errno;
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return ::fchmod(fd, 0666 & ~mask) == 0 ? 0 : errno;
}

}  // namespace

int OpenReplacementFile(const char* path, ReplacementFile* out) {
  *out = ReplacementFile{};
  if (path == nullptr || *path == '\0') return ENOENT;
  ReplacementFile file;
  if (int err = ResolveSaveTarget(path, &file.target)) return err;
  if (int err = RefuseUnwritableTarget(file.target)) return err;
  RemoveLeftoverTemporaries(file.target);
#ifdef O_TMPFILE
  if (!gNamedOnly) {
    do {
      file.handle = ::open(FolderOf(file.target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    } while (file.handle < 0 && errno == EINTR);
    // Held before it has a name, so no other save ever finds it unheld.
    if (file.handle >= 0) HoldFile(file.handle, F_WRLCK);
  }
  // Any failure here is asked again of a named file, which gives the
  // error that counts (a missing folder, no permission) or succeeds where
  // the file system has no unnamed files.
#endif
  if (file.handle < 0) {
    if (int err = MakeNamedTemporary(file.target, &file.handle, &file.tempPath)) return err;
  }
  GiveWriteBuffer(file.handle);
  *out = std::move(file);
  return 0;
}

int CommitReplacementFile(ReplacementFile* file) {
  if (file->handle == kNoFile) return EBADF;
  const ReplacementFile taken = std::exchange(*file, ReplacementFile{});
  const FileHandle h = taken.handle;
  int err = FlushWriteBuffer(h);
  DropWriteBuffer(h);
  if (err == 0) err = TakeOverFileIdentity(h, taken.target);
  if (err == 0 && ::fsync(h) != 0) err = errno;
  std::string named = taken.tempPath;
  if (err == 0 && named.empty()) {
    // linkat cannot replace an existing name: the complete file gets a
    // temporary name first, which rename then moves over the target.
    const std::string link = (fs::path("/proc/self/fd") / std::to_string(h)).string();
    for (int attempt = 0; attempt < kMostTemporaryAttempts; ++attempt) {
      std::string candidate = TemporaryPrefixOf(taken.target) + TemporaryLetters();
      if (::linkat(AT_FDCWD, link.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        named = candidate;
        break;
      }
      err = errno;
      if (err != EEXIST) break;
      err = 0;
    }
    if (err == 0 && named.empty()) err = EEXIST;
  }
  // The lock lasts as long as a descriptor of the file is open: a second
  // one keeps the named file held through the rename, after the close of
  // the first has reported what it found.
  int keeper = -1;
  if (err == 0 && (keeper = ::fcntl(h, F_DUPFD_CLOEXEC, 0)) < 0) err = errno;
  if (::close(h) != 0 && err == 0) err = errno;
  if (err == 0 && gRenameHook != nullptr) gRenameHook();
  if (err == 0) err = RefuseChangedTarget(taken.target);
  if (err == 0 && ::rename(named.c_str(), taken.target.c_str()) != 0) err = errno;
  if (err != 0 && !named.empty()) ::unlink(named.c_str());
  if (keeper >= 0) ::close(keeper);
  return err;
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

void SetReplacementRenameHook(void (*hook)()) { gRenameHook = hook; }

void UseNamedReplacementFiles(bool named) { gNamedOnly = named; }

int WriteFileAtomically(const char* path, const void* data, std::size_t size) {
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
