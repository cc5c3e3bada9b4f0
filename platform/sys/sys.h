// System services of the platform layer: files, memory with allocation-failure
// injection, the per-user application-data folder, a millisecond clock that
// tests can drive, error texts and text conversion.
//
// Every function reports failure by an errno-style integer (0 = success) or a
// null pointer; nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

namespace plat {

// ---------------------------------------------------------------- files
// A file handle is a POSIX descriptor; kNoFile means "no file open".
using FileHandle = int;
inline constexpr FileHandle kNoFile = -1;

enum class FileAccess { Read, ReadWrite, Write };

// Opens an existing regular file without waiting: a folder gives EISDIR,
// anything else that is no regular file (a FIFO, a socket, a device)
// kErrorNotRegularFile, before it is opened. Returns 0 or errno; *out is
// kNoFile on failure.
int OpenFile(const char* path, FileAccess access, FileHandle* out);
// Creates the file (mode 0644) or truncates an existing one, which keeps its
// permissions; returns 0 or errno (kErrorFolderNotWritable where a file
// that is not there yet may not be made in its folder). The path is taken
// as a replacement takes its target (below): links lead to the regular
// file they name.
int CreateFile(const char* path, FileHandle* out);
// Closes; a file written through a buffer (a replacement's, below) first
// hands the system what waits, and a write that fails then is the result.
int CloseFile(FileHandle h);
// A second descriptor of the same open file, sharing its position and, for
// a replacement's file, its buffer. Returns 0 or errno.
int DuplicateFile(FileHandle h, FileHandle* out);
// Reads up to *count bytes; *count receives the number read (short only at end of file).
int ReadFile(FileHandle h, void* buffer, std::size_t* count);
// Writes *count bytes; *count receives the number written (for a file
// written through a buffer: taken into the buffer).
int WriteFile(FileHandle h, const void* buffer, std::size_t* count);
// origin 0 start, 1 current, 2 end; *newPos (optional) receives the new position.
// Reading, seeking and the size of a file written through a buffer see what
// was written to it.
int SeekFile(FileHandle h, std::int64_t offset, int origin, std::int64_t* newPos = nullptr);
int GetFileSize(FileHandle h, std::int64_t* size);
int RemoveFile(const char* path);
// Renames over an existing destination atomically (same folder).
int ReplaceFile(const char* from, const char* to);
int MakeDirectory(const char* path);  // 0 also when it already exists as a folder
bool IsDirectory(const char* path);

// ---------------------------------------------------------------- saves
// How every save of the programs replaces a file, whether it writes the
// file whole at once (SaveWholeFile) or piece by piece (the replacement
// files below), so that a failure never destroys the previous copy. The
// framework's files, the README and the code that carries the rule out
// point here rather than tell it again, so that it has one wording.
//
// The file replaced is the one `path` names after its symbolic links are
// followed, as editors do: the links stay, the regular file they lead to gets
// the new contents, and a link that names nothing yet creates that file. A
// path that leads to a folder fails with EISDIR, one that leads to anything
// else but a regular file (a device, a FIFO, a socket) with
// kErrorNotRegularFile, in CreateFile too. A file the process may not write
// (by its mode, its access control list or its file system) is not replaced
// either: the save fails with the system's reason (EACCES, EROFS), asked
// when the replacement begins and again when it ends, and the file stays as
// it was, as it would when written in place. What is no regular file by
// then (a FIFO put in its place meanwhile) is refused at that moment too,
// with the reason the start would give it.
//
// The bytes always go to a new file in the same folder first, so a folder
// the process may not write refuses the save (kErrorFolderNotWritable),
// whatever the file itself allows. Once all of them are written and
// flushed, the save takes one of two ways:
// - By rename, where the new file can be what the old one was: it gets the
//   old file's permission bits, owner, group and access control list (a new
//   file what the process's mask leaves of 0666) and is renamed over it, so
//   the old file stays whole until the new one is complete.
// - In place, where it cannot: the old file has other names (hard links),
//   which a rename would leave with the old content, or an owner or group
//   this process may not give (another user's file it may write through its
//   group or world bits, its own file in a group it is not in), or an access
//   control list the new file cannot be given. The old content is first
//   copied into a visible file beside it (beside the name the save goes
//   through), which takes its name, "<name>.holmira-old-<process
//   id>-<six letters>", only once it is complete and flushed; then the
//   new content is written over the file through a handle of its own and
//   flushed, the file is closed, and the copy goes. The file keeps its
//   inode, owner, group, mode, links and access control list. A write or
//   close that fails puts the old content back from the copy; where even
//   that fails, the copy stays. Such a save needs read access to the file
//   as well, holds the file locked while it copies and writes it, and waits
//   a moment for another save that holds it (kErrorFileBeingSaved after
//   that, as a reader is told).
//   Before the file is touched, the save records on the file itself (an
//   extended attribute of the file, which every name of it in every folder
//   and every open sees, and which goes with the file) what it is doing:
//   which file it writes (its inode number), where the copy is, what the
//   copy holds and what the save writes, each by its length and checksum.
//   Once the new content is complete and the file closed, the copy goes,
//   then the record. A save that cannot record this (a full disk) fails
//   before it touches the file, and leaves nothing beside it.
//   A save killed on the way leaves its record on the file. By it the file
//   is whole where it holds what that save was writing or what its copy
//   holds, and torn where it holds neither (a file of neither length is
//   torn without a pass over it): its last whole content is then in the
//   copy the record names. The next save in place of the file,
//   through any of its names, removes the copy of a whole file and copies
//   the file anew, and takes the copy of a torn file as its own, once the
//   copy proves to hold what the record says, recording itself in the
//   file's record before it touches the file. A save that may not read
//   that copy fails with kErrorOldCopyUnreadable and leaves file and copy
//   as they were. A copy no longer there or changed since is the user's
//   (it may hold what they kept of it): the save leaves it, and the torn
//   file keeps its mark until a save over it completes. Such a save sets
//   the torn content aside only to put it back where its write or close
//   fails, in a file that gets no visible name and is marked torn itself,
//   and its record, while it writes, still calls the file torn and names
//   no copy; a failed save leaves the torn content and its mark as they
//   were. So at every moment the file's last whole content is in the file
//   or in the one copy its record names, and the record tells which, or
//   that it is nowhere. Opening the file for reading (HoldFileToRead) says
//   the same: a torn file is refused with kErrorInterruptedSave, naming its
//   copy, and one that a save is writing just then is not called torn.
//   The record is data the file carries, which a copy made with attributes
//   takes along and anyone who may write the file may write. It acts only
//   for the file it was written on, and only on that file's companions:
//   files of a companion's name beside one of its names (the name the
//   companion's name carries leads to the file). It lists no more hidden
//   names than a few saves at once of one file write, and is read no
//   further. A record written on another file names nothing: no save or
//   reader opens, takes or removes what it names, a reader is named no
//   copy, and the next save that completes drops it; what it says of the
//   contents still tells a file that holds neither (a copy of a torn file
//   is refused as torn). A file changed in place by another program after
//   a killed save holds neither content either, and is refused as torn
//   until its record is removed (the README says how) or a save completes.
//   Where the file system keeps no such records (ramfs; some network file
//   systems), a save goes on without: it cannot tell the next save what it
//   was doing, so a killed save's copy stays beside the file for the user,
//   one copy for each killed save; no save takes or removes it, and a torn
//   file is told from a whole one by nobody.
// Either way a failed or killed save leaves the file's last whole content
// in the file or in one copy beside one of its names. A save that completes
// leaves none: a save in place removes the copy it made or took, and the
// copy of a whole file's killed save; a save by rename, once the file it
// replaced has no name left, the copy that file's record names (a file
// renamed away keeps its record; its copy, no longer beside a name of it,
// stays for the user). A save removes only a copy its file's own record
// names, beside a name of the file, that holds what the record says, and
// only while the copy's name still leads to it; every other file beside the
// file stays.

// Saves `size` bytes as the whole new content of the file `path` leads to,
// by the rule above: 0 or the reason the save was refused or failed.
int SaveWholeFile(const char* path, const void* data, std::size_t size);
// Holds the open file `h` for reading, as the programs' readers open what
// saves write: a save writing the file just then is waited for a moment,
// as saves wait for each other, and none may write it until `h` is closed.
// Then, where the file is no longer than `mostBytes` (a reader refuses a
// longer one, or takes only its start, so no pass over it is made), the
// file's record tells whether a save writing it in place was killed and
// left it torn. 0 where the file may be read; kErrorInterruptedSave where
// it is torn, *copy receiving the path of the copy that holds its content
// from before that save (empty where the record names none of this file's,
// that copy is no longer there or no longer holds it, or is longer than
// `mostBytes`, which no pass over it would change);
// kErrorFileBeingSaved where a save still holds it after the wait; or errno.
int HoldFileToRead(FileHandle h, std::int64_t mostBytes, std::string* copy);

// The two halves of such a replacement, for writers that write piece by
// piece. The new file is created without a name in the folder of the file
// replaced where the file system allows it (tempPath empty), so that nothing
// is left behind when the program dies while writing; elsewhere under a
// temporary name beside it that fits the folder's name limit (tempPath).
// Temporary names are hidden and marked as the program's own, and the
// process that makes one holds its file locked until the rename: one that a
// program killed at the wrong moment leaves behind, which nobody holds, is
// removed when the same file is next replaced through the same name. Where
// the file has several names, the save first notes the temporary name in
// the file's record (above), so that a later save through any of its names
// removes it.
//
// The file is written through a buffer: the bytes reach the system in large
// blocks, and a write that fails may be reported by a later WriteFile, by
// CloseFile (of a duplicate) or by CommitReplacementFile.
struct ReplacementFile {
  FileHandle handle = kNoFile;  // the new file, written through a buffer
  std::string tempPath;         // its temporary name; empty while it has none
  std::string target;           // the regular file it replaces, found once at the open
};
// Finds the file `path` leads to and opens the new file beside it. On
// failure *out is empty and nothing is left behind.
int OpenReplacementFile(const char* path, ReplacementFile* out);
// Flushes the new file and puts its content in place of the target's, by
// rename or in place (above). On failure nothing of the new file is left
// and the target holds its old content (or, where a failed write in place
// could not put it back, the copy beside it does). *file is empty
// afterwards; a record without a handle gives EBADF and stays as it was.
int CommitReplacementFile(ReplacementFile* file);
// Hands what waits in the new file's buffer to the system and flushes the
// file to its disk, so that a write that fails only then (a full disk) is
// known before any file of a save that writes several takes its name: 0 or
// errno. The replacement stays open, to be committed or abandoned.
int FlushReplacementFile(ReplacementFile* file);
// Gives up a replacement: what waits in its buffer is dropped, the file is
// closed (the handle may be kNoFile when it was closed already) and its
// temporary name, if it has one, removed. The target stays as it was.
// *file is empty afterwards.
void AbandonReplacementFile(ReplacementFile* file);
// For tests: while set, a replacement's new file, and the copy of a file
// written in place, have their names from the start, as on file systems
// without unnamed files (NFS).
void UseNamedReplacementFiles(bool named);
// For tests: the moments of a commit at which a hook may stop or kill the
// process or change the target.
enum class ReplacementStage {
  // The complete new file has its temporary name; the target is checked
  // for the last time and the file renamed over it next (a program killed
  // here leaves that name behind).
  Renaming,
  // The target has been checked for the last time (and found a regular
  // file, or nothing); the new file is renamed over it next.
  TargetChecked,
  // The save writes the target in place and opens it next.
  OpeningTarget,
  // The first block of the old content is in its copy, which is not
  // complete yet; the target is untouched.
  CopyPartlyWritten,
  // The copy of the old content is complete, and the target's record says
  // where it goes and what the save writes; the copy has no name yet.
  CopyRecorded,
  // The copy of the old content is complete and has its name (made by this
  // save, or left by a killed one and taken), and the target's record
  // names it; this save has not touched the target.
  CopyNamed,
  // The first block of the new content is in the target (which, for a new
  // content of more blocks, then holds neither content whole).
  TargetPartlyWritten,
  // The target holds the new content, flushed; its copy goes next.
  TargetWritten,
  // The copy is gone; the target's record goes next.
  CopyRemoved,
};
// Called at each stage; null, the default, calls nothing.
void SetReplacementStageHook(void (*hook)(ReplacementStage stage));
// For tests: while not 0, the record a save writes on a file it writes in
// place fails with this error (ENOTSUP: as on a file system that keeps no
// records; ENOSPC: as on a full one).
void FailSaveRecords(int error);
// For tests: while not 0, the close of a file written in place reports this
// error (after closing it), as a network file system reports there a write
// that failed.
void FailClosesOfFilesWrittenInPlace(int error);

// ---------------------------------------------------------------- memory
// Zero-filled blocks. Both return nullptr when the injected failure fires or
// the system has no memory.
void* AllocZeroed(std::size_t size);
// A block of oldSize bytes (from AllocZeroed or GrowZeroed; null for none)
// as one of newSize bytes: the first bytes kept, the rest zero-filled, the
// old block gone. On failure nullptr, and the old block is as it was. Counts
// as one allocation of newSize bytes.
void* GrowZeroed(void* block, std::size_t oldSize, std::size_t newSize);
void FreeBlock(void* block);
// Counts an allocation that the caller makes itself (the pixels of an image,
// held in a container) as one of this layer's, so that the injected failure
// reaches it too: false when that failure fires, and the caller then fails
// as it would without memory. A refused block lets go of the memory reserve
// here as in AllocZeroed.
bool CountCallerAllocation();
// Tells this layer that the heap refused a block a caller asked for itself;
// the memory reserve goes, as for a block of this layer's.
void CallerAllocationRefused();
// Runs `allocate`, which asks the heap for a caller's block through a
// container: false when the heap refused it (std::bad_alloc, or
// std::length_error for a size no container holds), which ends here as a
// status and counts as a refused block.
template <class Allocate>
bool AskHeapForCaller(Allocate&& allocate) {
  try {
    allocate();
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  CallerAllocationRefused();
  return false;
}

// Allocation-failure injection for tests: after ArmAllocationFailure(n) the
// n-th following allocation (AllocZeroed, GrowZeroed or a counted caller's;
// 1 = the next one) fails, once. ArmAllocationFailure(0) disarms.
// AllocationCount counts those allocations; AllocatedBytes adds up the
// sizes of the blocks that AllocZeroed and GrowZeroed handed out (freeing
// takes nothing off), so a test can bound what an operation asks for.
void ArmAllocationFailure(long n);
long AllocationCount();
std::uint64_t AllocatedBytes();

// The memory reserve: kMemoryReserveBytes that the program holds while it
// has memory, so that the message saying memory ran out can still be drawn.
// Its first part is let go when a block, an image, a window or the fonts of
// a text cannot be had (AllocZeroed and GrowZeroed let go of it themselves);
// the last kMessageReserveBytes are let go only when that message itself
// cannot be made without them (LetGoOfMessageReserve), so that whatever
// took the first part cannot leave the message without memory. Taking the
// reserve asks the system for it (outside the injected failures); false
// when the memory is not there. Parts that were let go are taken back by
// TakeBackMemoryReserve once the memory has returned (the heap first gives
// back what it keeps free); a reserve never taken stays untaken (tests and
// tools that never asked for it keep nothing).
inline constexpr std::size_t kMemoryReserveBytes = std::size_t{2} << 20;
inline constexpr std::size_t kMessageReserveBytes = std::size_t{1} << 20;
bool TakeMemoryReserve();
void LetGoOfMemoryReserve();
void LetGoOfMessageReserve();
// True when every part that was let go is held again (or none was let go).
bool TakeBackMemoryReserve();
// Whether the system has the room for the whole reserve now; nothing is kept.
bool HasRoomForMemoryReserve();
// True while both parts are held.
bool HoldsMemoryReserve();

// ---------------------------------------------------------------- folders
// The per-user application-data folder: $XDG_CONFIG_HOME, else $HOME/.config.
// Returns 0 or errno (ENOENT when neither variable is usable). No trailing '/'.
int GetAppDataDir(std::string* out);

// ---------------------------------------------------------------- clock
// Milliseconds since an arbitrary start, wrapping at 2^32 like a tick count.
std::uint32_t TickCount();
// Tests may take over the clock: while driven, TickCount returns the driven
// value, which only AdvanceClock changes.
void DriveClock(bool driven, std::uint32_t start = 0);
void AdvanceClock(std::uint32_t ms);
inline constexpr std::uint32_t kDoubleClickMs = 500;

// ---------------------------------------------------------------- errors
// An open or a save of a path that leads to something that is no regular
// file (a device, a FIFO, a socket). The system has no code of its own for
// it, so this one lies above every errno value (the kernel's highest is
// 4095); GetErrorText names it.
inline constexpr int kErrorNotRegularFile = 4096;
// A file whose size changed while it was read whole: another program was
// writing it, and what was read may be neither the old content nor the new.
inline constexpr int kErrorFileChanged = 4097;
// A file larger than its reader takes whole.
inline constexpr int kErrorFileTooLarge = 4098;
// A save in place of a file torn by a killed save whose copy, which holds
// the file's last whole content, it may not read.
inline constexpr int kErrorOldCopyUnreadable = 4099;
// A save whose new file (or copy of the old content) cannot be made in the
// folder of the file it saves: the folder may not be written, whatever the
// file itself allows.
inline constexpr int kErrorFolderNotWritable = 4100;
// A file that a save writing it in place left torn when it was killed: it
// holds neither its content from before that save nor the save's.
inline constexpr int kErrorInterruptedSave = 4101;
// A file that a save is writing, for longer than a save takes.
inline constexpr int kErrorFileBeingSaved = 4102;
// Whether the code is one of this layer's own above, which have no number a
// user could look up: their text says everything.
constexpr bool IsPlatformErrorCode(int code) {
  return code >= kErrorNotRegularFile && code <= kErrorFileBeingSaved;
}
// The system's text for an errno value, or this layer's for its own codes.
// Returns false (and leaves *out empty) when there is no specific text for
// the code.
bool GetErrorText(int code, std::string* out);

// ---------------------------------------------------------------- text
// UTF-8 <-> UTF-16. Invalid input sequences become U+FFFD. The result never
// holds a terminating NUL; callers bound and terminate their own buffers.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// Mac Roman (as written by classic Macintosh software) to UTF-16.
std::u16string MacRomanToUtf16(std::string_view text);
// Windows-1252 bytes (the usual 8-bit text of files written on Windows) to UTF-8.
std::string Cp1252ToUtf8(std::string_view text);
// A file's or printer's name as every message and dialog shows it: its
// control characters escaped ("\n", "\t", "\r", "\x1b" for the rest of C0
// and DEL, "\u0085" for C1 as UTF-8 writes it), so that a name can write no
// line, box or terminal command of its own making into what is shown; every
// other byte stays as it is.
std::string EscapeControlCharacters(std::string_view text);

}  // namespace plat
