// Files of the platform layer: regular files only, replacement files written
// through a buffer, and the temporary files of replacements held by their
// makers so that only what nobody holds is taken for a leftover.
#include "platform/sys/sys.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace plat {

namespace fs = std::filesystem;

namespace {

// What a file of the given type is refused with: EISDIR for a folder,
// kErrorNotRegularFile for anything else that is not a regular file (a FIFO,
// a device, a socket); 0 for a regular file.
int RefusalOf(mode_t mode) {
  if (S_ISREG(mode)) return 0;
  return S_ISDIR(mode) ? EISDIR : kErrorNotRegularFile;
}

// For a descriptor opened with O_NONBLOCK: closes it and returns its
// refusal when it is no regular file; a regular file is kept and reads and
// writes block again.
int KeepOnlyRegularFile(int fd) {
  struct stat st;
  int err = 0;
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if ((err = RefusalOf(st.st_mode)) == 0) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) err = errno;
  }
  if (err != 0) ::close(fd);
  return err;
}

int ResolveSaveTarget(const char* path, std::string* target);

// ---------------------------------------------------------------- write buffers

// A save writes its text a line at a time, and a system call per line made
// a save take many times as long as reading the same file back. The
// descriptors of replacement files (and their duplicates) therefore gather
// what is written to them and hand it to the system in blocks. The first
// failed write is kept: every later write, the close and the commit of the
// file report it, so a failure found only when a block goes out (a full
// disk) still fails the save with its reason.
constexpr std::size_t kWriteBlock = std::size_t{1} << 16;

struct WriteBuffer {
  std::vector<unsigned char> bytes;  // waiting for the system
  int error = 0;                     // the first failed write
};

// The buffers by descriptor, beside the system's table of descriptors (the
// programs have one thread). Duplicates share their original's buffer, so
// bytes written through either keep their order.
std::vector<std::shared_ptr<WriteBuffer>>& Buffers() {
  static std::vector<std::shared_ptr<WriteBuffer>> buffers;
  return buffers;
}

WriteBuffer* BufferOf(FileHandle h) {
  const auto& buffers = Buffers();
  if (h < 0 || static_cast<std::size_t>(h) >= buffers.size()) return nullptr;
  return buffers[static_cast<std::size_t>(h)].get();
}

void SetBuffer(FileHandle h, std::shared_ptr<WriteBuffer> buffer) {
  auto& buffers = Buffers();
  const auto slot = static_cast<std::size_t>(h);
  if (slot >= buffers.size()) buffers.resize(slot + 1);
  buffers[slot] = std::move(buffer);
}

// A descriptor that was closed or is new has no buffer: a number the system
// hands out again never inherits another file's bytes.
void DropBuffer(FileHandle h) {
  if (BufferOf(h) != nullptr) Buffers()[static_cast<std::size_t>(h)].reset();
}

// Writes all the bytes in as many calls as the system needs; *done receives
// the number written.
int WriteAll(FileHandle h, const unsigned char* bytes, std::size_t size, std::size_t* done) {
  *done = 0;
  while (*done < size) {
    const ssize_t n = ::write(h, bytes + *done, size - *done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    *done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Hands the waiting bytes to the system: 0, or the kept error.
int FlushBuffer(FileHandle h, WriteBuffer* buffer) {
  if (buffer->error == 0 && !buffer->bytes.empty()) {
    std::size_t done = 0;
    buffer->error = WriteAll(h, buffer->bytes.data(), buffer->bytes.size(), &done);
  }
  buffer->bytes.clear();
  return buffer->error;
}

// Before anything that reads the file or its size or moves its position:
// the bytes written so far are the file's.
int Flush(FileHandle h) {
  WriteBuffer* buffer = BufferOf(h);
  return buffer == nullptr ? 0 : FlushBuffer(h, buffer);
}

}  // namespace

int OpenFile(const char* path, FileAccess access, FileHandle* out) {
  *out = kNoFile;
  if (path == nullptr || *path == '\0') return ENOENT;
  int flags = O_CLOEXEC;
  switch (access) {
    case FileAccess::Read: flags |= O_RDONLY; break;
    case FileAccess::ReadWrite: flags |= O_RDWR; break;
    case FileAccess::Write: flags |= O_WRONLY; break;
  }
  // Only a regular file is opened, and what is none is refused before the
  // open with the reason a save of it gives: opening a FIFO waits for a
  // writer, for ever if none comes, a socket cannot be opened at all, and
  // opening a device may act on it. Whatever the name leads to by the time
  // of the open, the open does not wait, and only a regular file stays open.
  struct stat st;
  if (::stat(path, &st) != 0) return errno;
  if (int err = RefusalOf(st.st_mode)) return err;
  int fd;
  do {
    fd = ::open(path, flags | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  if (int err = KeepOnlyRegularFile(fd)) return err;
  DropBuffer(fd);
  *out = fd;
  return 0;
}

int CreateFile(const char* path, FileHandle* out) {
  *out = kNoFile;
  if (path == nullptr || *path == '\0') return ENOENT;
  // A file written in place goes where a replacement would: through links
  // to the regular file they name, and never to a device or a FIFO. An
  // existing file keeps its permissions.
  std::string target;
  if (int err = ResolveSaveTarget(path, &target)) return err;
  int fd;
  do {
    fd = ::open(target.c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NONBLOCK, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  if (int err = KeepOnlyRegularFile(fd)) return err;
  if (::ftruncate(fd, 0) != 0) {
    const int err = errno;
    ::close(fd);
    return err;
  }
  DropBuffer(fd);
  *out = fd;
  return 0;
}

int CloseFile(FileHandle h) {
  if (h == kNoFile) return EBADF;
  const int flushed = Flush(h);
  DropBuffer(h);
  if (::close(h) != 0 && errno != EINTR && flushed == 0) return errno;
  return flushed;
}

int DuplicateFile(FileHandle h, FileHandle* out) {
  *out = kNoFile;
  if (h == kNoFile) return EBADF;
  const int fd = ::fcntl(h, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return errno;
  if (BufferOf(h) != nullptr) {
    SetBuffer(fd, Buffers()[static_cast<std::size_t>(h)]);
  } else {
    DropBuffer(fd);
  }
  *out = fd;
  return 0;
}

int ReadFile(FileHandle h, void* buffer, std::size_t* count) {
  if (int err = Flush(h)) {
    *count = 0;
    return err;
  }
  std::size_t want = *count;
  std::size_t got = 0;
  auto* p = static_cast<unsigned char*>(buffer);
  while (got < want) {
    ssize_t n = ::read(h, p + got, want - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      *count = got;
      return errno;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  *count = got;
  return 0;
}

int WriteFile(FileHandle h, const void* buffer, std::size_t* count) {
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  const std::size_t size = *count;
  WriteBuffer* waiting = BufferOf(h);
  if (waiting == nullptr) return WriteAll(h, bytes, size, count);
  *count = 0;
  if (waiting->bytes.size() + size > kWriteBlock) {
    if (int err = FlushBuffer(h, waiting)) return err;
  }
  if (waiting->error != 0) return waiting->error;
  // What fills a block by itself goes out at once, behind the bytes that
  // were waiting.
  if (size >= kWriteBlock) {
    waiting->error = WriteAll(h, bytes, size, count);
    return waiting->error;
  }
  if (waiting->bytes.capacity() < kWriteBlock) waiting->bytes.reserve(kWriteBlock);
  waiting->bytes.insert(waiting->bytes.end(), bytes, bytes + size);
  *count = size;
  return 0;
}

int SeekFile(FileHandle h, std::int64_t offset, int origin, std::int64_t* newPos) {
  if (int err = Flush(h)) return err;
  int whence = SEEK_SET;
  if (origin == 1) whence = SEEK_CUR;
  if (origin == 2) whence = SEEK_END;
  off_t r = ::lseek(h, static_cast<off_t>(offset), whence);
  if (r < 0) return errno;
  if (newPos) *newPos = r;
  return 0;
}

int GetFileSize(FileHandle h, std::int64_t* size) {
  if (int err = Flush(h)) return err;
  struct stat st;
  if (::fstat(h, &st) != 0) return errno;
  *size = st.st_size;
  return 0;
}

int RemoveFile(const char* path) {
  if (::unlink(path) != 0) return errno;
  return 0;
}

int ReplaceFile(const char* from, const char* to) {
  if (::rename(from, to) != 0) return errno;
  return 0;
}

int MakeDirectory(const char* path) {
  if (::mkdir(path, 0755) == 0) return 0;
  int e = errno;
  // Something that is not a folder stands there: the folder cannot be made,
  // and "exists" would tell the user the wrong thing.
  if (e == EEXIST) return IsDirectory(path) ? 0 : ENOTDIR;
  return e;
}

bool FileExists(const char* path) {
  struct stat st;
  return path && ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const char* path) {
  struct stat st;
  return path && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// ---------------------------------------------------------------- replacing a file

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
// As many links as the system itself follows in one path.
constexpr int kMostLinksFollowed = 40;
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

// The regular file that a save to `path` replaces or creates: a symbolic
// link is followed to the file it names, as editors do, so the link stays
// and the file behind it gets the new contents; a link that names nothing
// yet gives the name of the file to create. A folder gives EISDIR, anything
// else that is not a regular file (a device, a FIFO, a socket)
// kErrorNotRegularFile: its bytes would go nowhere a file could be read back
// from, or the rename would put a file in place of it.
int ResolveSaveTarget(const char* path, std::string* target) {
  std::string current = path;
  for (int links = 0; links <= kMostLinksFollowed; ++links) {
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0) {
      // A name that is not there yet is created; a missing folder on the
      // way is reported by the open that follows.
      if (errno != ENOENT) return errno;
      *target = std::move(current);
      return 0;
    }
    if (S_ISREG(st.st_mode)) {
      *target = std::move(current);
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) return RefusalOf(st.st_mode);
    std::error_code error;
    const fs::path link = fs::read_symlink(current, error);
    if (error) return error.value();
    // A relative link names a file in the link's own folder.
    current = (fs::path(current).parent_path() / link).string();
  }
  return ELOOP;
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
  SetBuffer(file.handle, std::make_shared<WriteBuffer>());
  *out = std::move(file);
  return 0;
}

int CommitReplacementFile(ReplacementFile* file) {
  if (file->handle == kNoFile) return EBADF;
  const ReplacementFile taken = std::exchange(*file, ReplacementFile{});
  const FileHandle h = taken.handle;
  int err = Flush(h);
  DropBuffer(h);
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
  // Asked again at the last moment: the file may have been made read-only
  // while the save was written.
  if (err == 0) err = RefuseUnwritableTarget(taken.target);
  if (err == 0 && gRenameHook != nullptr) gRenameHook();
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
    DropBuffer(taken.handle);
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

int GetAppDataDir(std::string* out) {
  out->clear();
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // Relative values are to be ignored: they would depend on the working folder.
  if (xdg && xdg[0] == '/') {
    *out = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return ENOENT;
    *out = std::string(home) + "/.config";
  }
  while (out->size() > 1 && out->back() == '/') out->pop_back();
  return 0;
}

bool GetErrorText(int code, std::string* out) {
  out->clear();
  if (code == kErrorNotRegularFile) {
    *out = "Not a regular file (a device, a FIFO or a socket)";
    return true;
  }
  char buf[256];
  // GNU strerror_r returns a pointer; unknown codes give "Unknown error N".
  const char* s = ::strerror_r(code, buf, sizeof buf);
  if (s == nullptr || code <= 0 || std::strncmp(s, "Unknown error", 13) == 0) return false;
  *out = s;
  return true;
}

}  // namespace plat
