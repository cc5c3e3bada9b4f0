// Files, folders and memory of the application framework.
//
// Error convention of the whole system: a file operation returns 0 or the
// system error code (errno), an allocator returns null. Nothing here shows a
// message; callers report failures themselves.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/sys/sys.h"

// A file handle is 0 when no file is open, so zero-filled records start out
// with "no file". Internally it is the descriptor plus one.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFileHandle = 0;

// Paths are NUL-terminated byte strings in buffers of this size.
inline constexpr int kPathBufferSize = 260;

// Origin of SetFilePosition; any other value counts as FileSeekStart.
enum FileSeekMode : int { FileSeekStart = 0, FileSeekCurrent = 1, FileSeekEnd = 2 };

// RunFileDialog modes (the dialog itself lives with the window system).
enum FileDialogMode : int { FileDialogSave = 1, FileDialogOpen = 2 };

// Whether an error code is one of the platform's own, for what the system
// has no code of its own (a file that is no regular file, one that changed
// while it was read): its text says everything, with no number to look up.
using plat::IsPlatformErrorCode;

// ---------------------------------------------------------------- files
// Creates the file, or truncates an existing one, and closes it at once.
// creator and fileType are four-character codes kept for the callers' sake;
// they are ignored.
int CreateEmptyFile(const char* path, const char* creator, const char* fileType);
// readOnly non-zero: read access; 0: read and write access.
int OpenExistingFile(const char* path, FileHandle* handle, int readOnly);
int CloseFileHandle(FileHandle handle);
// Non-zero on success, 0 on failure.
int RemoveFile(const char* path);
// Reads up to *count bytes; *count receives the number read (fewer only at
// the end of the file). A negative *count is refused with EINVAL.
int ReadFileBytes(FileHandle handle, void* buffer, std::int32_t* count);
// Writes *count bytes; *count receives the number written.
int WriteFileBytes(FileHandle handle, const void* buffer, std::int32_t* count);
// File size in bytes. A file of 2 GiB or more does not fit the result and
// gives EFBIG rather than a wrapped number; GetFileLength64 has no limit.
int GetFileLength(FileHandle handle, std::int32_t* size);
int GetFileLength64(FileHandle handle, std::int64_t* size);
// Moves the position by offset from the origin given by mode.
int SetFilePosition(FileHandle handle, int mode, std::int32_t offset);
int SetFilePosition64(FileHandle handle, int mode, std::int64_t offset);
// Holds the open file against saves until it is closed, once a save
// writing it just then is done, and tells whether a save that wrote it in
// place was killed and left it torn, where it is no longer than the caller
// reads (mostBytes): 0, or the platform's error (plat::HoldFileToRead),
// *interruptedCopy receiving the copy that holds a torn file's content from
// before that save.
int HoldFileToRead(FileHandle handle, std::int64_t mostBytes, std::string* interruptedCopy);

// Replacing a file safely: a replacement is a save as the rule of saves in
// platform/sys/sys.h states it (which file a path leads to, what is
// refused, how the new contents take the old ones' place, by rename or in
// place, and what a failed, abandoned or killed save leaves).
// The new contents go to a temporary file; where the file system allows,
// it has no name until it is complete (tempPath is then empty), so a
// program killed while writing leaves nothing behind: a second handle of
// it comes from DuplicateReplacementHandle, never from its name.
// The replacement's handles write through a buffer, so the lines of a save
// reach the system in large blocks; a write that fails when they go out is
// reported by a later write, by the close of a second handle or by the
// commit, with the system's reason.
// The record holds the platform's record of the replacement, which keeps
// what the open found, so that the commit saves the very file the path
// led to then. A value-initialised record (`FileReplacement job{}`) is
// one with no replacement under way.
struct FileReplacement {
  FileHandle handle = kNoFileHandle;  // write here (kNoFileHandle once committed/abandoned)
  plat::ReplacementFile file;         // the platform's record behind the handle
};
int BeginFileReplacement(const char* path, FileReplacement* job);
// A second handle of the replacement's file, for a writer that closes its
// own; 0 or the system error.
int DuplicateReplacementHandle(const FileReplacement* job, FileHandle* copy);
// Hands the replacement's contents to the system and its disk, so that a
// write that fails only then is known before any file of a save that writes
// several is committed: 0 or the system error. The replacement stays under
// way.
int FlushFileReplacement(FileReplacement* job);
// Flushes, closes and puts the new contents in place. On failure the
// temporary file is removed and the old contents stay. handle is 0
// afterwards in either case.
int CommitFileReplacement(FileReplacement* job);
// Removes the temporary file. Pass handleClosed = true when the handle was
// already closed by the writer (for instance after a failed write).
void AbandonFileReplacement(FileReplacement* job, bool handleClosed);

// ---------------------------------------------------------------- paths
// Paths split at '/' and also at '\', so names written by other systems work.
// buffer (kPathBufferSize bytes) receives the per-user application-data
// folder followed by '/'. When relativePath holds a separator, its folder
// part (one level) is created inside the application-data folder.
int GetAppDataFolder(char* buffer, const char* relativePath);
// Replaces everything after the last separator (the whole path when there is
// none) by name, cut so that the path fits kPathBufferSize bytes.
void SetFileNamePart(char* path, const char* name);
// Copies the part after the last separator into out (at most size - 1 bytes).
void CopyFileNamePart(const char* path, char* out, int size);
// Copies at most kPathBufferSize - 1 bytes and terminates. Returns 0.
int CopyPathString(char* dst, const char* src);
// Zero-fills dst (dstSize >= kPathBufferSize) and copies the path buffer src.
int CopyPathBuffer(const char* src, char* dst, int dstSize);
// The offset of the first byte after the last separator of path.
std::size_t FileNamePartOffset(const char* path);

// ---------------------------------------------------------------- memory
// Both pools hand out zero-filled blocks; a block is freed by its own pool's
// function. Allocation failure can be injected through plat::ArmAllocationFailure.
void* AllocLocalMemory(std::size_t size);
int FreeLocalMemory(void* block);
void* AllocGlobalMemory(std::size_t size);
int FreeGlobalMemory(void* block);
// A global block of oldSize bytes (null for none) grown to newSize bytes, its
// contents kept and the rest zero-filled; null on failure, the old block then
// untouched.
void* GrowGlobalMemory(void* block, std::size_t oldSize, std::size_t newSize);
