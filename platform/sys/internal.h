// What the files of sys/ share among themselves and show no one else: the
// write buffers of replacement files (write_buffers.cpp) and the refusals and
// save targets of regular files (files.cpp), which replacement.cpp uses too.
#pragma once

#include <cstddef>
#include <string>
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

}  // namespace plat
