#include "analysis/whole_text_file.h"

#include "analysis/messages.h"
#include "framework/base/whole_file.h"

namespace {

constexpr WholeFileMemory kLocalMemory{AllocLocalMemory, [](void* block) { FreeLocalMemory(block); }};
constexpr WholeFileMemory kGlobalMemory{AllocGlobalMemory, [](void* block) { FreeGlobalMemory(block); }};

}  // namespace

char* ReadWholeTextFile(WindowRecord* window, const char* path, FileHandle file, bool global, std::int64_t* length,
                        const char* bufferName) {
  WholeFileText read;
  switch (ReadWholeFile(file, kWholeTextFileLimit, WholeFileBeyondLimit::Refuse,
                        global ? kGlobalMemory : kLocalMemory, &read)) {
    case WholeFileStatus::Read:
      *length = read.length;
      return read.text;
    case WholeFileStatus::SystemError:
    case WholeFileStatus::SizeChanged:
    case WholeFileStatus::TooLarge:
      // A file beyond the limit is refused for its size, which no memory
      // that other programs give up would change.
      ShowFileReadError(window, path, read.error);
      return nullptr;
    case WholeFileStatus::NoMemory:
      break;
  }
  if (bufferName != nullptr)
    ShowOutOfMemoryFor(window, bufferName);
  else
    ShowFileMemoryError(window);
  return nullptr;
}
