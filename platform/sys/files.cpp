#include "platform/sys/sys.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

int OpenFile(const char* path, FileAccess access, FileHandle* out) {
  *out = kNoFile;
  if (path == nullptr || *path == '\0') return ENOENT;
  int flags = O_CLOEXEC;
  switch (access) {
    case FileAccess::Read: flags |= O_RDONLY; break;
    case FileAccess::ReadWrite: flags |= O_RDWR; break;
    case FileAccess::Write: flags |= O_WRONLY; break;
  }
  int fd;
  do {
    fd = ::open(path, flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  // A folder opens read-only on POSIX; as a data file it is simply missing.
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return EISDIR;
  }
  *out = fd;
  return 0;
}

int CreateFile(const char* path, FileHandle* out) {
  *out = kNoFile;
  if (path == nullptr || *path == '\0') return ENOENT;
  int fd;
  do {
    fd = ::open(path, O_CREAT | O_TRUNC | O_RDWR | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  *out = fd;
  return 0;
}

int CloseFile(FileHandle h) {
  if (h == kNoFile) return EBADF;
  if (::close(h) != 0 && errno != EINTR) return errno;
  return 0;
}

int ReadFile(FileHandle h, void* buffer, std::size_t* count) {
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
  std::size_t want = *count;
  std::size_t done = 0;
  const auto* p = static_cast<const unsigned char*>(buffer);
  while (done < want) {
    ssize_t n = ::write(h, p + done, want - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      *count = done;
      return errno;
    }
    if (n == 0) {
      *count = done;
      return EIO;
    }
    done += static_cast<std::size_t>(n);
  }
  *count = done;
  return 0;
}

int SeekFile(FileHandle h, std::int64_t offset, int origin, std::int64_t* newPos) {
  int whence = SEEK_SET;
  if (origin == 1) whence = SEEK_CUR;
  if (origin == 2) whence = SEEK_END;
  off_t r = ::lseek(h, static_cast<off_t>(offset), whence);
  if (r < 0) return errno;
  if (newPos) *newPos = r;
  return 0;
}

int GetFileSize(FileHandle h, std::int64_t* size) {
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
  if (e == EEXIST && IsDirectory(path)) return 0;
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

int WriteFileAtomically(const char* path, const void* data, std::size_t size) {
  std::string tmp = std::string(path) + ".tmpXXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return errno;
  std::size_t n = size;
  int err = WriteFile(fd, data, &n);
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  // Keep the permissions an ordinary new file would get.
  if (err == 0) {
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(tmp.c_str(), path) != 0) err = errno;
  if (err != 0) ::unlink(tmp.c_str());
  return err;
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
  char buf[256];
  // GNU strerror_r returns a pointer; unknown codes give "Unknown error N".
  const char* s = ::strerror_r(code, buf, sizeof buf);
  if (s == nullptr || code <= 0 || std::strncmp(s, "Unknown error", 13) == 0) return false;
  *out = s;
  return true;
}

}  // namespace plat
