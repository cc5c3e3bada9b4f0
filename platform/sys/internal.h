// What the files of sys/ share among themselves and show no one else: the
// write buffers of replacement files (write_buffers.cpp), the refusals and
// save targets of regular files (files.cpp), the files a save makes beside
// its target (save_companions.cpp) and the writing of a file in place
// (in_place.cpp), which replacement.cpp puts together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

#include "platform/sys/sys.h"

namespace plat {

// ---------------------------------------------------------------- write buffers
// A descriptor with a buffer gathers what is written to it and hands it to
// the system in blocks; one without writes at once. The first failed write
// is kept and reported by every later write, flush and close.

// Gives a replacement's new file a buffer of its own.
void GiveWriteBuffer(FileHandle h);
// Lets a duplicate write through its original's buffer (or through none,
// when the original has none), so the bytes of both keep their order.
void ShareWriteBuffer(FileHandle original, FileHandle copy);
// Forgets the buffer of a descriptor that is closed or new, without writing
// what waits in it.
void DropWriteBuffer(FileHandle h);
// Hands what waits to the system: 0, or the kept error. Called before
// anything that reads the file, its size or moves its position.
int FlushWriteBuffer(FileHandle h);
// Writes *count bytes through the descriptor's buffer, or at once when it
// has none; *count receives the number taken.
int WriteThroughBuffer(FileHandle h, const unsigned char* bytes, std::size_t* count);

// ---------------------------------------------------------------- save targets
// What a file of the given type is refused with: EISDIR, kErrorNotRegularFile
// or 0 for a regular file.
int RefusalOf(mode_t mode);
// The regular file that a save to `path` replaces or creates, its links
// followed; 0 or the refusal.
int ResolveSaveTarget(const char* path, std::string* target);
// For a descriptor opened with O_NONBLOCK: closes it and returns its
// refusal when it is no regular file; a regular file is kept and reads and
// writes block again.
int KeepOnlyRegularFile(int fd);

// ---------------------------------------------------------------- save companions
// The files a save makes beside its target: its new file, named only for
// the rename (or from the start where the file system has no unnamed
// files), and the copy of the old content of a file written in place.
enum class Companion { NewFile, OldCopy };

// The folder a path names a file in ("." for a bare name).
std::string FolderOf(const std::string& path);
enum class Hold { Held, HeldByAnother, NoLocks };
// Takes an open file description lock on the whole file without waiting:
// F_WRLCK for the maker of a companion or a writer of a file in place (its
// descriptor is open for writing), F_RDLCK for a save that checks a
// leftover.
Hold HoldFile(int fd, short type);
bool SameFile(const struct stat& a, const struct stat& b);
// Removes what saves of `target` that are gone left behind: every file of a
// companion's name of that kind that nobody holds. A FIFO, a device, a link
// or a folder of such a name is nobody's leftover and is not even opened.
void RemoveLeftovers(const std::string& target, Companion companion);
// What making a file in the folder of a save's target failed with, as the
// save reports it: a folder its user may not write is named as such.
int FolderRefusal(int err);
// Makes a companion file of `target` without a name in its folder, held by
// this process, to be named by NameCompanion; 0 or errno (where the file
// system has no unnamed files among others).
int MakeUnnamedCompanion(const std::string& target, int* out);
// Gives such a file a companion's name beside `target`; 0 or errno. The
// name of a copy of the old content carries `inode`, the inode number of
// the file whose content it holds (a new file's, this process's id).
int NameCompanion(int fd, const std::string& target, Companion companion, std::uint64_t inode, std::string* name);
// The copy of the old content of the file open as `targetFd` (and held by
// this process) that a save killed while it wrote the file left beside it,
// under whichever of the file's names in that folder: *out receives it,
// open and held by this process, with its path, or -1 when there is none.
// 0, kErrorOldCopyUnreadable when there is one this process may not read,
// or errno.
int TakeLeftoverCopy(const std::string& target, int targetFd, int* out, std::string* name);
// Makes a companion file with a new file's hidden name from the start
// (where the file system has no unnamed files), held by this process; a
// copy of the old content made so gets its visible name from NameCompanion
// once it is complete. mkostemp names the file as it makes it, so for a
// moment another save may find it unheld and remove it: the name is made
// anew when the file turns out held by another or its name no longer leads
// to it once it is held.
int MakeNamedCompanion(const std::string& target, int* out, std::string* name);

// ---------------------------------------------------------------- writing in place
// Calls the test's hook, if one is set, at a stage of a save.
void ReachReplacementStage(ReplacementStage stage);
// Whether tests have replacements named from the start (as on NFS).
bool NamedReplacementsOnly();
// Writes the complete content of `from` (a replacement's new file, its
// buffer handed to the system) over the regular file `target`, which keeps
// its inode, owner, group, mode and links; see in_place.cpp. 0 or errno.
int WriteInPlace(int from, const std::string& target);

}  // namespace plat
