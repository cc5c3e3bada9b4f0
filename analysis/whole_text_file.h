// Reading a whole text file into one block of the program's heap, with the
// program's message when the file cannot be read or held: the event tables,
// the dwell lists and their class tables, and the files of the file commands.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/base/files.h"

struct WindowRecord;

// The pool a text is read into (the local or the global one of
// framework/base/files.h).
enum class TextHeap : std::uint8_t { Local, Global };

// Gives a block back to the heap it came from.
struct TextBlockRelease {
  TextHeap heap = TextHeap::Local;
  void operator()(char* block) const;
};

// A whole text with a NUL behind it, freed to its own heap when it goes, so
// that no holder has to know which heap that was.
using TextBlock = std::unique_ptr<char, TextBlockRelease>;

// Reads the whole file at path into a block from the heap, with a NUL behind
// its text; the handle is closed. Null after the read or memory message (a
// block that cannot be had is the lack of memory for the named buffer, or
// for the file when none is named; a file whose length does not fit 32 bits
// is too large to read).
TextBlock ReadWholeTextFile(WindowRecord* window, const char* path, FileHandle file, TextHeap heap,
                            std::int64_t* length, const char* bufferName = nullptr);
