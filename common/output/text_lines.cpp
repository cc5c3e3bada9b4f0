#include "common/output/text_lines.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// One rule for every line writer: a line that cannot be written whole, for
// whatever reason, closes the file, so a writer stops at its first failure
// and never goes on to write past a hole in the file.
int WriteAll(FileHandle file, const char* bytes, std::size_t size) {
  if (size > static_cast<std::size_t>(INT32_MAX)) {
    CloseFileHandle(file);
    return EINVAL;
  }
  std::int32_t count = static_cast<std::int32_t>(size);
  int error = WriteFileBytes(file, bytes, &count);
  if (error == 0 && static_cast<std::size_t>(count) != size) error = EIO;
  if (error != 0) CloseFileHandle(file);
  return error;
}

// The text, then CR LF, under that rule.
int WriteLineAndEnd(FileHandle file, const char* text, std::size_t length) {
  if (int error = WriteAll(file, text, length)) return error;
  return WriteAll(file, "\r\n", 2);
}

}  // namespace

int WriteTextLine(FileHandle file, char* text, std::int32_t capacity) {
  std::size_t length = std::strlen(text);
  if (capacity >= 0 && length + 3 <= static_cast<std::size_t>(capacity)) {
    text[length] = '\r';
    text[length + 1] = '\n';
    text[length + 2] = '\0';
    return WriteAll(file, text, length + 2);
  }
  return WriteLineAndEnd(file, text, length);
}

int WriteTextLine(FileHandle* file, std::string_view text) {
  const int error = WriteLineAndEnd(*file, text.data(), text.size());
  if (error != 0) *file = kNoFileHandle;
  return error;
}

int WriteText(FileHandle file, const char* text, std::int32_t size) {
  if (size < 0) return EINVAL;
  return WriteAll(file, text, static_cast<std::size_t>(size));
}

void InitTextLineModule() {
  static bool done = false;
  if (done) return;
  done = true;
}
