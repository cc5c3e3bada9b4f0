// Regular files of the platform layer: opening only what is a regular file,
// creating, reading, writing, seeking, sizes, removal and folders, and which
// regular file a save to a path lands in.
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

#include "platform/sys/internal.h"

namespace plat {

namespace fs = std::filesystem;

// What a file of the given type is refused with: EISDIR for a folder,
// kErrorNotRegularFile for anything else that is not a regular file (a FIFO,
// a device, a socket); 0 for a regular file.
int RefusalOf(mode_t mode) {
  if (S_ISREG(mode)) return 0;
  return S_ISDIR(mode) ? EISDIR : kErrorNotRegularFile;
}

int KeepOnlyRegularFile(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  if (int err = RefusalOf(st.st_mode)) return err;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
  return 0;
}

int OpenUninterrupted(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int OpenRegularFile(const std::string& path, int access, OwnedFd* out) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno;
  if (int err = RefusalOf(st.st_mode)) return err;
  OwnedFd fd(OpenUninterrupted(path.c_str(), access | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (!fd) return errno;
  if (int err = KeepOnlyRegularFile(fd.get())) return err;
  *out = std::move(fd);
  return 0;
}

namespace {

// As many links as the system itself follows in one path.
constexpr int kMostLinksFollowed = 40;

}  // namespace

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
  OwnedFd fd(OpenUninterrupted(path, flags | O_NONBLOCK | O_NOCTTY));
  if (!fd) return errno;
  if (int err = KeepOnlyRegularFile(fd.get())) return err;
  DropWriteBuffer(fd.get());
  *out = fd.release();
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
  OwnedFd fd(OpenUninterrupted(target.c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NONBLOCK, 0644));
  if (!fd) {
    // A file that is not there yet is refused by its folder, as a save's
    // new file is.
    const int err = errno;
    struct stat st;
    return ::lstat(target.c_str(), &st) != 0 && errno == ENOENT ? FolderRefusal(err) : err;
  }
  if (int err = KeepOnlyRegularFile(fd.get())) return err;
  if (::ftruncate(fd.get(), 0) != 0) return errno;
  DropWriteBuffer(fd.get());
  *out = fd.release();
  return 0;
}

int CloseFile(FileHandle h) {
  if (h == kNoFile) return EBADF;
  const int flushed = FlushWriteBuffer(h);
  DropWriteBuffer(h);
  if (::close(h) != 0 && errno != EINTR && flushed == 0) return errno;
  return flushed;
}

int DuplicateFile(FileHandle h, FileHandle* out) {
  *out = kNoFile;
  if (h == kNoFile) return EBADF;
  const int fd = ::fcntl(h, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return errno;
  ShareWriteBuffer(h, fd);
  *out = fd;
  return 0;
}

int ReadFile(FileHandle h, void* buffer, std::size_t* count) {
  if (int err = FlushWriteBuffer(h)) {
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
  return WriteThroughBuffer(h, static_cast<const unsigned char*>(buffer), count);
}

int SeekFile(FileHandle h, std::int64_t offset, int origin, std::int64_t* newPos) {
  if (int err = FlushWriteBuffer(h)) return err;
  int whence = SEEK_SET;
  if (origin == 1) whence = SEEK_CUR;
  if (origin == 2) whence = SEEK_END;
  off_t r = ::lseek(h, static_cast<off_t>(offset), whence);
  if (r < 0) return errno;
  if (newPos) *newPos = r;
  return 0;
}

int GetFileSize(FileHandle h, std::int64_t* size) {
  if (int err = FlushWriteBuffer(h)) return err;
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

bool IsDirectory(const char* path) {
  struct stat st;
  return path && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace plat
