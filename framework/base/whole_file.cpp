#include "framework/base/whole_file.h"

#include "platform/sys/sys.h"

namespace {

// Reads at most this many bytes per call (the read count is 32 bits).
constexpr std::int64_t kReadChunk = 1 << 24;

// The file's bytes from its start into the block; false with *error set
// when the system fails, with *read short when the file ended early.
bool ReadBytes(FileHandle file, char* block, std::int64_t size, std::int64_t* read, int* error) {
  *read = 0;
  *error = SetFilePosition64(file, FileSeekStart, 0);
  while (*error == 0 && *read < size) {
    std::int32_t count = static_cast<std::int32_t>(size - *read < kReadChunk ? size - *read : kReadChunk);
    *error = ReadFileBytes(file, block + *read, &count);
    if (*error == 0 && count == 0) break;
    *read += count;
  }
  return *error == 0;
}

WholeFileStatus Read(FileHandle file, std::int64_t limit, WholeFileBeyondLimit beyond, const WholeFileMemory& memory,
                     WholeFileText* text) {
  // A file beyond the limit is not passed over for its record: it is
  // refused for its size below, or only its start is read.
  if ((text->error = HoldFileToRead(file, limit, &text->interruptedCopy)) != 0) return WholeFileStatus::SystemError;
  std::int64_t size = 0;
  if ((text->error = GetFileLength64(file, &size)) != 0) return WholeFileStatus::SystemError;
  std::int64_t wanted = size;
  if (size > limit) {
    if (beyond == WholeFileBeyondLimit::Refuse) {
      text->error = plat::kErrorFileTooLarge;
      return WholeFileStatus::TooLarge;
    }
    wanted = limit;
  }
  auto* block = static_cast<char*>(memory.allocate(static_cast<std::size_t>(wanted) + 1));
  if (block == nullptr) return WholeFileStatus::NoMemory;
  std::int64_t read = 0;
  std::int64_t after = size;
  WholeFileStatus status = WholeFileStatus::Read;
  if (!ReadBytes(file, block, wanted, &read, &text->error)) {
    status = WholeFileStatus::SystemError;
  } else if (read != wanted || (text->error = GetFileLength64(file, &after)) != 0 || after != size) {
    // A size found again after the read that differs from the first, or a
    // read that ended before it, is a file being written meanwhile.
    text->error = plat::kErrorFileChanged;
    status = WholeFileStatus::SizeChanged;
  }
  if (status != WholeFileStatus::Read) {
    memory.release(block);
    return status;
  }
  block[wanted] = '\0';
  text->text = block;
  text->length = wanted;
  return status;
}

}  // namespace

WholeFileStatus ReadWholeFile(FileHandle file, std::int64_t limit, WholeFileBeyondLimit beyond,
                              const WholeFileMemory& memory, WholeFileText* text) {
  *text = WholeFileText{};
  const WholeFileStatus status = Read(file, limit, beyond, memory, text);
  CloseFileHandle(file);
  return status;
}
