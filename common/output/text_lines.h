// The line writers through which every text file of both programs is written.
#pragma once

#include <cstdint>
#include <string_view>

#include "framework/base/files.h"

// Both line writers follow one rule: a line that cannot be written whole (a
// failed or short write, or a text longer than one write takes) closes the
// file and returns the error.
//
// Appends CR LF to the NUL-terminated text and writes the line. capacity is
// the size of the text's buffer: when it has room for the two bytes they are
// appended in place, otherwise the line end is written separately. Returns 0,
// or the error after the file has been closed.
int WriteTextLine(FileHandle file, char* text, std::int32_t capacity);
// Writes the text and CR LF behind it, without copying the text. Returns 0,
// or the error after the file has been closed and *file cleared, so that
// the caller cannot write through the closed handle.
int WriteTextLine(FileHandle* file, std::string_view text);
// Writes size bytes of text without a line end; a failed write closes the file.
int WriteText(FileHandle file, const char* text, std::int32_t size);
void InitTextLineModule();
