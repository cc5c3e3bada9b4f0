#include "common/output/text_lines.h"

#include <cerrno>
#include <cstring>

namespace {

int WriteAll(FileHandle file, const char* bytes, std::int32_t size) {
  std::int32_t count = size;
  int error = WriteFileBytes(file, bytes, &count);
  if (error == 0 && count != size) error = EIO;
  if (error != 0) CloseFileHandle(file);
  return error;
}

}  // namespace

int WriteTextLine(FileHandle file, char* text, std::int32_t capacity) {
  std::size_t length = std::strlen(text);
  if (capacity >= 0 && length + 3 <= static_cast<std::size_t>(capacity)) {
    text[length] = '\r';
    text[length + 1] = '\n';
    text[length + 2] = '\0';
    return WriteAll(file, text, static_cast<std::int32_t>(length + 2));
  }
  if (length > static_cast<std::size_t>(INT32_MAX)) return EINVAL;
  int error = WriteAll(file, text, static_cast<std::int32_t>(length));
  if (error != 0) return error;
  return WriteAll(file, "\r\n", 2);
}

int WriteTextLine(FileHandle* file, std::string_view text) {
  int error = EINVAL;
  if (text.size() > static_cast<std::size_t>(INT32_MAX)) {
    CloseFileHandle(*file);
  } else {
    error = WriteAll(*file, text.data(), static_cast<std::int32_t>(text.size()));
    if (error == 0) error = WriteAll(*file, "\r\n", 2);
  }
  if (error != 0) *file = kNoFileHandle;
  return error;
}

int WriteText(FileHandle file, const char* text, std::int32_t size) {
  if (size < 0) return EINVAL;
  return WriteAll(file, text, size);
}

void InitTextLineModule() {
  static bool done = false;
  if (done) return;
  done = true;
}
