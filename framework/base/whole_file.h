// Whole files read into one block, for the readers that parse a file's text
// at once (event tables, dwell lists, preferences, kinetic models). One rule
// for every one of them: a file whose size changes while it is read is
// refused, never taken cut or with a tail that was not there when the read
// began, and so is a file that a save writing it in place was killed in and
// left torn, before anything of it is read. Nothing here shows a message;
// the caller reports the status.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/base/files.h"

// Every status but Read and NoMemory leaves a code in the text's `error`
// whose text (plat::GetErrorText) says why the file was not read.
enum class WholeFileStatus : std::uint8_t {
  Read,
  SystemError,  // the system's error code, or the platform's: a torn file, one a save holds
  SizeChanged,  // the file grew or shrank while it was read: plat::kErrorFileChanged
  TooLarge,     // larger than the caller's limit: plat::kErrorFileTooLarge
  NoMemory,
};

// The longest text file either program reads whole (event tables, dwell
// lists, models, leak templates): a text's length is counted in 32 bits. A
// longer file is refused for its size (TooLarge), which no memory other
// programs give up would change, in both programs alike.
inline constexpr std::int64_t kWholeTextFileLimit = INT32_MAX - 1;

// What a file larger than the limit gets: refused (TooLarge), or read up to
// the limit, for a format whose values lie within its first bytes.
enum class WholeFileBeyondLimit : std::uint8_t { Refuse, ReadUpToLimit };

// The caller's memory pool: the block holds the text and a NUL behind it.
struct WholeFileMemory {
  void* (*allocate)(std::size_t bytes);
  void (*release)(void* block);
};

struct WholeFileText {
  char* text = nullptr;     // null unless Read; the caller releases it to its pool
  std::int64_t length = 0;  // bytes of text, without the NUL behind them
  int error = 0;            // why it was not read (above), or 0
  // For a file refused as torn (error plat::kErrorInterruptedSave): the
  // copy that holds its content from before the save that tore it, or
  // empty where that copy is gone.
  std::string interruptedCopy;
};

// Reads the whole file behind the handle from its start, and closes it.
WholeFileStatus ReadWholeFile(FileHandle file, std::int64_t limit, WholeFileBeyondLimit beyond,
                              const WholeFileMemory& memory, WholeFileText* text);
