/*
 * Reads a text through ReadWholeFile into the heap the caller names, and turns each failure into a
 * message and a null block.
 */
#include "analysis/whole_text_file.h"

#include "analysis/messages.h"
#include "framework/base/whole_file.h"

namespace {

constexpr WholeFileMemory kLocalMemory{AllocLocalMemory, [](void* block) { FreeLocalMemory(block); }};
constexpr WholeFileMemory kGlobalMemory{AllocGlobalMemory, [](void* block) { FreeGlobalMemory(block); }};

}  // namespace

void TextBlockRelease::operator()(char* block) const {
  if (heap == TextHeap::Global)
    FreeGlobalMemory(block);
  else
    FreeLocalMemory(block);
}

TextBlock ReadWholeTextFile(WindowRecord* window, const char* path, FileHandle file, TextHeap heap,
                            std::int64_t* length, const char* bufferName) {
  WholeFileText read;
  // The allocator here and the heap kept in the returned block's deleter come from the same
  // argument; were they to differ, the block would go back to the wrong pool.
  switch (ReadWholeFile(file, kWholeTextFileLimit, WholeFileBeyondLimit::Refuse,
                        heap == TextHeap::Global ? kGlobalMemory : kLocalMemory, &read)) {
    case WholeFileStatus::Read:
      *length = read.length;
      // The block is owned from here on; length is written on this path alone.
      return TextBlock(read.text, TextBlockRelease{heap});
    case WholeFileStatus::SystemError:
    case WholeFileStatus::SizeChanged:
    case WholeFileStatus::TooLarge:
      // A file beyond the limit is refused for its size, which no memory
      // that other programs give up would change.
      ShowFileReadError(window, path, read.error, read.interruptedCopy.c_str());
      return nullptr;
    case WholeFileStatus::NoMemory:
      // Leaves the switch for the memory messages below, the one status to do so.
      break;
  }
  if (bufferName != nullptr)
    ShowOutOfMemoryFor(window, bufferName);
  else
    ShowFileMemoryError(window);
  return nullptr;
}
