// The write buffers of replacement files: a table beside the system's
// descriptors through which a plain write to such a file waits in memory and
// reaches the system in large blocks, keeping the first failed write.
#include <cerrno>
#include <memory>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/sys/internal.h"

namespace plat {

namespace {

// A save writes its text a line at a time, and a system call per line made
// a save take many times as long as reading the same file back. The
// descriptors of replacement files (and their duplicates) therefore gather
// what is written to them and hand it to the system in blocks. The first
// failed write is kept: every later write, the close and the commit of the
// file report it, so a failure found only when a block goes out (a full
// disk) still fails the save with its reason.
constexpr std::size_t kWriteBlock = std::size_t{1} << 16;

struct WriteBuffer {
  std::vector<unsigned char> bytes;  // waiting for the system
  int error = 0;                     // the first failed write
};

// The buffers by descriptor, beside the system's table of descriptors (the
// programs have one thread). Duplicates share their original's buffer, so
// bytes written through either keep their order.
std::vector<std::shared_ptr<WriteBuffer>>& Buffers() {
  static std::vector<std::shared_ptr<WriteBuffer>> buffers;
  return buffers;
}

WriteBuffer* BufferOf(FileHandle h) {
  const auto& buffers = Buffers();
  if (h < 0 || static_cast<std::size_t>(h) >= buffers.size()) return nullptr;
  return buffers[static_cast<std::size_t>(h)].get();
}

void SetBuffer(FileHandle h, std::shared_ptr<WriteBuffer> buffer) {
  auto& buffers = Buffers();
  const auto slot = static_cast<std::size_t>(h);
  if (slot >= buffers.size()) buffers.resize(slot + 1);
  buffers[slot] = std::move(buffer);
}

// A descriptor that was closed or is new has no buffer: a number the system
// hands out again never inherits another file's bytes.
void DropBuffer(FileHandle h) {
  if (BufferOf(h) != nullptr) Buffers()[static_cast<std::size_t>(h)].reset();
}

// Writes all the bytes in as many calls as the system needs; *done receives
// the number written.
int WriteAll(FileHandle h, const unsigned char* bytes, std::size_t size, std::size_t* done) {
  *done = 0;
  while (*done < size) {
    const ssize_t n = ::write(h, bytes + *done, size - *done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    *done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Hands the waiting bytes to the system: 0, or the kept error.
int FlushBuffer(FileHandle h, WriteBuffer* buffer) {
  if (buffer->error == 0 && !buffer->bytes.empty()) {
    std::size_t done = 0;
    buffer->error = WriteAll(h, buffer->bytes.data(), buffer->bytes.size(), &done);
  }
  buffer->bytes.clear();
  return buffer->error;
}

}  // namespace

// Before anything that reads the file or its size or moves its position:
// the bytes written so far are the file's.
int FlushWriteBuffer(FileHandle h) {
  WriteBuffer* buffer = BufferOf(h);
  return buffer == nullptr ? 0 : FlushBuffer(h, buffer);
}


void GiveWriteBuffer(FileHandle h) { SetBuffer(h, std::make_shared<WriteBuffer>()); }

void ShareWriteBuffer(FileHandle original, FileHandle copy) {
  if (BufferOf(original) != nullptr) {
    SetBuffer(copy, Buffers()[static_cast<std::size_t>(original)]);
  } else {
    DropBuffer(copy);
  }
}

void DropWriteBuffer(FileHandle h) { DropBuffer(h); }

int WriteThroughBuffer(FileHandle h, const unsigned char* bytes, std::size_t* count) {
  const std::size_t size = *count;
  WriteBuffer* waiting = BufferOf(h);
  if (waiting == nullptr) return WriteAll(h, bytes, size, count);
  *count = 0;
  if (waiting->bytes.size() + size > kWriteBlock) {
    if (int err = FlushBuffer(h, waiting)) return err;
  }
  if (waiting->error != 0) return waiting->error;
  // What fills a block by itself goes out at once, behind the bytes that
  // were waiting.
  if (size >= kWriteBlock) {
    waiting->error = WriteAll(h, bytes, size, count);
    return waiting->error;
  }
  if (waiting->bytes.capacity() < kWriteBlock) waiting->bytes.reserve(kWriteBlock);
  waiting->bytes.insert(waiting->bytes.end(), bytes, bytes + size);
  *count = size;
  return 0;
}

}  // namespace plat
