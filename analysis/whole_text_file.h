// Reading a whole text file into one block of the program's heap, with the
// program's message when the file cannot be read or held: the event tables,
// the dwell lists and their class tables, and the files of the file commands.
#pragma once

#include <cstdint>

#include "framework/base/files.h"

struct WindowRecord;

// Reads the whole file at path into a block from the local heap (global when
// global is set), with a NUL behind its text; the handle is closed. Null
// after the read or memory message (a block that cannot be had is the lack
// of memory for the named buffer, or for the file when none is named; a file
// whose length does not fit 32 bits is too large to read).
char* ReadWholeTextFile(WindowRecord* window, const char* path, FileHandle file, bool global, std::int64_t* length,
                        const char* bufferName = nullptr);
