#include "platform/sys/sys.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace plat {

namespace {

// For a descriptor opened with O_NONBLOCK: closes it and returns EISDIR for
// a folder or EINVAL for anything else that is not a regular file (a FIFO, a
// device, a socket); a regular file is kept and reads and writes block again.
int KeepOnlyRegularFile(int fd) {
  struct stat st;
  int err = 0;
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if (S_ISDIR(st.st_mode)) {
    err = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    err = EINVAL;
  } else {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) err = errno;
  }
  if (err != 0) ::close(fd);
  return err;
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
  // Opening a FIFO waits for a writer, for ever if none comes: the open
  // does not wait, and only a regular file stays open.
  int fd;
  do {
    fd = ::open(path, flags | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  if (int err = KeepOnlyRegularFile(fd)) return err;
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

constexpr std::string_view kTemporarySuffix = ".tmpXXXXXX";

// The folder part of a path ("." for a bare name), without the last '/'.
std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A template for mkstemp beside `path`. The name part is cut so that it and
// the suffix fit the folder's name limit: a legal name of up to that limit
// can then always be saved.
std::string TemporaryTemplateFor(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  long limit = ::pathconf(FolderOf(path).c_str(), _PC_NAME_MAX);
  if (limit <= 0) limit = NAME_MAX;
  const std::size_t room = static_cast<std::size_t>(limit) - kTemporarySuffix.size();
  return path.substr(0, nameStart) + path.substr(nameStart, room) + std::string(kTemporarySuffix);
}

// Six letters or digits for the end of a temporary name, different on every
// call.
std::string TemporaryLetters() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::uint64_t state = 0;
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  state += static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(::getpid()) << 32) ^
           0x9E3779B97F4A7C15ull;
  std::uint64_t x = state;
  std::string letters;
  for (int i = 0; i < 6; ++i) {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    letters.push_back(kLetters[x % (sizeof kLetters - 1)]);
  }
  return letters;
}

// Gives a file the permissions an ordinary new file would get (mkstemp
// creates 0600).
void SetNewFileMode(int fd) {
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
}

}  // namespace

int OpenReplacementFile(const char* path, FileHandle* out, std::string* tempPath) {
  *out = kNoFile;
  tempPath->clear();
  if (path == nullptr || *path == '\0') return ENOENT;
  const std::string target = path;
#ifdef O_TMPFILE
  int fd;
  do {
    fd = ::open(FolderOf(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) {
    *out = fd;
    return 0;
  }
  // Any failure here is asked again of a named file, which gives the
  // error that counts (a missing folder, no permission) or succeeds where
  // the file system has no unnamed files.
#endif
  std::string name = TemporaryTemplateFor(target);
  int named = ::mkstemp(name.data());
  if (named < 0) return errno;
  *out = named;
  *tempPath = std::move(name);
  return 0;
}

int CommitReplacementFile(FileHandle h, const std::string& tempPath, const char* path) {
  if (h == kNoFile) return EBADF;
  int err = 0;
  if (::fsync(h) != 0) err = errno;
  std::string named = tempPath;
  if (err == 0 && named.empty()) {
    // linkat cannot replace an existing name: the complete file gets a
    // fresh temporary name first, which rename then moves over the target.
    const std::string link = "/proc/self/fd/" + std::to_string(h);
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string candidate = TemporaryTemplateFor(path);
      candidate.replace(candidate.size() - 6, 6, TemporaryLetters());
      if (::linkat(AT_FDCWD, link.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        named = candidate;
        break;
      }
      err = errno;
      if (err != EEXIST) break;
      err = 0;
    }
    if (err == 0 && named.empty()) err = EEXIST;
  } else if (err == 0) {
    SetNewFileMode(h);
  }
  if (::close(h) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(named.c_str(), path) != 0) err = errno;
  if (err != 0 && !named.empty()) ::unlink(named.c_str());
  return err;
}

int WriteFileAtomically(const char* path, const void* data, std::size_t size) {
  FileHandle fd = kNoFile;
  std::string tmp;
  if (int err = OpenReplacementFile(path, &fd, &tmp)) return err;
  std::size_t n = size;
  int err = WriteFile(fd, data, &n);
  if (err != 0) {
    ::close(fd);
    if (!tmp.empty()) ::unlink(tmp.c_str());
    return err;
  }
  return CommitReplacementFile(fd, tmp, path);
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
