/*
 * Wraps the platform layer's file, folder and memory calls in the framework's own handles and
 * error codes, and adds path handling on fixed-size buffers. A handle is shifted by one on its way
 * in and out, so zero can mean that nothing is open. A safe save runs as a sequence on one record:
 * begin fills it, writes go through its handle or a duplicate, an optional flush brings late write
 * errors forward, and commit or abandon empties it. The path functions share one rule for where
 * the last separator lies, which the folder creation also uses to split a relative path.
 */
#include "framework/base/files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/sys/sys.h"

namespace {

// kNoFileHandle would become -1 here, so callers test for it before converting.
plat::FileHandle ToFd(FileHandle h) { return static_cast<plat::FileHandle>(h - 1); }
FileHandle FromFd(plat::FileHandle fd) { return static_cast<FileHandle>(fd) + 1; }
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The platform's record of the replacement, whose handle is taken only
// while `open`; the framework's record is left empty.
plat::ReplacementFile TakeReplacement(FileReplacement* job, bool open) {
  // Emptying the job's record as it is taken leaves one owner of the platform's data, so a second
  // commit or abandon cannot act on it again.
  plat::ReplacementFile file = std::exchange(job->file, plat::ReplacementFile{});
  // A descriptor the writer has already closed may by now belong to another file, so it must not
  // be passed on to be closed again.
  if (!open || job->handle == kNoFileHandle) file.handle = plat::kNoFile;
  job->handle = kNoFileHandle;
  return file;
}

}  // namespace

int CreateEmptyFile(const char* path, const char*, const char*) {
  plat::FileHandle fd;
  int err = plat::CreateFile(path, &fd);
  if (err != 0) return err;
  // The close's error becomes the result, so a failure that shows up only there still reaches the
  // caller.
  return plat::CloseFile(fd);
}

int OpenExistingFile(const char* path, FileHandle* handle, int readOnly) {
  *handle = kNoFileHandle;
  plat::FileHandle fd;
  int err = plat::OpenFile(path, readOnly ? plat::FileAccess::Read : plat::FileAccess::ReadWrite, &fd);
  if (err != 0) return err;
  *handle = FromFd(fd);
  return 0;
}

int HoldFileToRead(FileHandle handle, std::int64_t mostBytes, std::string* interruptedCopy) {
  return plat::HoldFileToRead(ToFd(handle), mostBytes, interruptedCopy);
}

int CloseFileHandle(FileHandle handle) {
  if (handle == kNoFileHandle) return EBADF;
  return plat::CloseFile(ToFd(handle));
}

// Turns the error convention round: the platform's 0 becomes 1, and any error code becomes 0, so
// the reason is lost here.
int RemoveFile(const char* path) { return plat::RemoveFile(path) == 0 ? 1 : 0; }

int ReadFileBytes(FileHandle handle, void* buffer, std::int32_t* count) {
  // Checked before the cast to size_t, which would turn -1 into the largest possible size.
  if (*count < 0) {
    *count = 0;
    return EINVAL;
  }
  if (handle == kNoFileHandle) {
    *count = 0;
    return EBADF;
  }
  std::size_t n = static_cast<std::size_t>(*count);
  // n goes in as the size asked for and is copied back even when an error is returned, so the
  // caller must look at both.
  int err = plat::ReadFile(ToFd(handle), buffer, &n);
  *count = static_cast<std::int32_t>(n);
  return err;
}

int WriteFileBytes(FileHandle handle, const void* buffer, std::int32_t* count) {
  if (*count < 0) {
    *count = 0;
    return EINVAL;
  }
  if (handle == kNoFileHandle) {
    *count = 0;
    return EBADF;
  }
  std::size_t n = static_cast<std::size_t>(*count);
  int err = plat::WriteFile(ToFd(handle), buffer, &n);
  *count = static_cast<std::int32_t>(n);
  return err;
}

int GetFileLength64(FileHandle handle, std::int64_t* size) {
  *size = 0;
  if (handle == kNoFileHandle) return EBADF;
  return plat::GetFileSize(ToFd(handle), size);
}

int GetFileLength(FileHandle handle, std::int32_t* size) {
  *size = 0;
  std::int64_t n;
  int err = GetFileLength64(handle, &n);
  if (err != 0) return err;
  // 2147483647 bytes still pass; one more gives EFBIG, with *size left at 0.
  if (n > INT32_MAX) return EFBIG;
  *size = static_cast<std::int32_t>(n);
  return 0;
}

int SetFilePosition64(FileHandle handle, int mode, std::int64_t offset) {
  if (handle == kNoFileHandle) return EBADF;
  if (mode != FileSeekCurrent && mode != FileSeekEnd) mode = FileSeekStart;
  return plat::SeekFile(ToFd(handle), offset, mode);
}

int SetFilePosition(FileHandle handle, int mode, std::int32_t offset) {
  return SetFilePosition64(handle, mode, offset);
}

int BeginFileReplacement(const char* path, FileReplacement* job) {
  *job = FileReplacement{};
  if (path == nullptr || *path == '\0') return ENOENT;
  // The terminator needs a byte too, so the longest path accepted has 259 characters.
  if (std::strlen(path) >= static_cast<std::size_t>(kPathBufferSize)) return ENAMETOOLONG;
  if (int err = plat::OpenReplacementFile(path, &job->file)) return err;
  job->handle = FromFd(job->file.handle);
  return 0;
}

int DuplicateReplacementHandle(const FileReplacement* job, FileHandle* copy) {
  *copy = kNoFileHandle;
  if (job->handle == kNoFileHandle) return EBADF;
  // Through the platform layer, so that the copy writes through the
  // replacement's buffer.
  plat::FileHandle fd = plat::kNoFile;
  if (int err = plat::DuplicateFile(ToFd(job->handle), &fd)) return err;
  *copy = FromFd(fd);
  return 0;
}

int FlushFileReplacement(FileReplacement* job) {
  if (job->handle == kNoFileHandle) return EBADF;
  return plat::FlushReplacementFile(&job->file);
}

int CommitFileReplacement(FileReplacement* job) {
  if (job->handle == kNoFileHandle) return EBADF;
  // The record is emptied before the outcome is known, so a failed commit cannot be retried on the
  // same job; a new one has to be begun.
  plat::ReplacementFile file = TakeReplacement(job, true);
  return plat::CommitReplacementFile(&file);
}

void AbandonFileReplacement(FileReplacement* job, bool handleClosed) {
  // A file without a name goes with its handle.
  plat::ReplacementFile file = TakeReplacement(job, !handleClosed);
  plat::AbandonReplacementFile(&file);
}

// For "a/b\c.txt" the result is 4; a path ending in a separator gives its full length, and one
// without any gives 0.
std::size_t FileNamePartOffset(const char* path) {
  std::size_t start = 0;
  for (std::size_t i = 0; path[i] != '\0'; ++i) {
    if (IsSeparator(path[i])) start = i + 1;
  }
  return start;
}

int GetAppDataFolder(char* buffer, const char* relativePath) {
  buffer[0] = '\0';
  std::string dir;
  int err = plat::GetAppDataDir(&dir);
  if (err != 0) return err;
  // Leaves room for the added '/' and the terminator: 258 characters pass and fill the buffer
  // exactly, 259 are refused.
  if (dir.size() + 1 >= static_cast<std::size_t>(kPathBufferSize)) return ENAMETOOLONG;
  // The application-data folder itself may not exist yet on a fresh account.
  err = plat::MakeDirectory(dir.c_str());
  if (err != 0) return err;
  dir.push_back('/');
  // Filled before the subfolder is tried, so an error from there on leaves the buffer holding the
  // main folder.
  std::memcpy(buffer, dir.c_str(), dir.size() + 1);
  if (relativePath != nullptr) {
    std::size_t cut = FileNamePartOffset(relativePath);
    if (cut > 0) {
      // cut - 1 drops the separator: "sets/a.txt" has cut 5 and gives the folder "sets".
      std::string sub = dir + std::string(relativePath, cut - 1);
      std::replace(sub.begin(), sub.end(), '\\', '/');
      if (sub.size() >= static_cast<std::size_t>(kPathBufferSize)) return ENAMETOOLONG;
      err = plat::MakeDirectory(sub.c_str());
      if (err != 0) return err;
    }
  }
  return 0;
}

void SetFileNamePart(char* path, const char* name) {
  std::size_t start = FileNamePartOffset(path);
  std::size_t room = static_cast<std::size_t>(kPathBufferSize) - 1;
  std::size_t i = start;
  for (std::size_t k = 0; name[k] != '\0' && i < room; ++k) path[i++] = name[k];
  // Should the name part start beyond the last usable byte, nothing is copied and the terminator
  // goes to index 259, which cuts the path itself.
  path[i < room ? i : room] = '\0';
}

void CopyFileNamePart(const char* path, char* out, int size) {
  if (size < 1) return;
  const char* name = path + FileNamePartOffset(path);
  int i = 0;
  for (; name[i] != '\0' && i < size - 1; ++i) out[i] = name[i];
  out[i] = '\0';
}

int CopyPathString(char* dst, const char* src) {
  int i = 0;
  for (; src[i] != '\0' && i < kPathBufferSize - 1; ++i) dst[i] = src[i];
  dst[i] = '\0';
  return 0;
}

int CopyPathBuffer(const char* src, char* dst, int dstSize) {
  if (dstSize < 1) return 0;
  // These zeros also terminate the copy, since the memcpy below brings no NUL and stops short of
  // the last byte.
  std::memset(dst, 0, static_cast<std::size_t>(dstSize));
  // Copy only the text: a short source need not be a full path buffer.
  std::size_t limit = static_cast<std::size_t>(dstSize < kPathBufferSize ? dstSize : kPathBufferSize) - 1;
  std::memcpy(dst, src, ::strnlen(src, limit));
  return 0;
}

void* AllocLocalMemory(std::size_t size) { return plat::AllocZeroed(size); }

int FreeLocalMemory(void* block) {
  plat::FreeBlock(block);
  return 0;
}

void* AllocGlobalMemory(std::size_t size) { return plat::AllocZeroed(size); }

// The caller has to remember oldSize, and should keep the old pointer until the result is known
// not to be null, or a failed growth loses the block.
void* GrowGlobalMemory(void* block, std::size_t oldSize, std::size_t newSize) {
  return plat::GrowZeroed(block, oldSize, newSize);
}

int FreeGlobalMemory(void* block) {
  plat::FreeBlock(block);
  return 0;
}
