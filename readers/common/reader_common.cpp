/*
 * Carries out the file, text and rounding work under the sample-file readers as free functions
 * over POSIX calls. A file name is decoded from UTF-16 one character at a time and re-encoded as
 * UTF-8 before the open; the same decoder and encoder serve ConvertWideToAnsi. Reading goes two
 * ways: from the descriptor's current position, where the exact read wraps the counting one, or at
 * an absolute offset that leaves the position alone. System failures come back as errno values,
 * and the allocation countdown is the one piece of state kept between calls.
 */
#include "readers/common/reader_common.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/sys/sys.h"

namespace {

// Decodes one UTF-16 character starting at text[*i]; advances *i. Lone
// surrogates become U+FFFD.
char32_t NextUtf16(const char16_t* text, std::size_t* i) {
  char32_t c = text[*i];
  ++*i;
  if (c >= 0xD800 && c <= 0xDBFF) {
    // Reading one unit ahead stays inside the text: at worst it is the terminating NUL, which is
    // no low surrogate. For example D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
    char32_t low = text[*i];
    if (low >= 0xDC00 && low <= 0xDFFF) {
      ++*i;
      return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
    }
    // The unit after the lone surrogate is not consumed, so the next call decodes it on its own.
    return 0xFFFD;
  }
  if (c >= 0xDC00 && c <= 0xDFFF) return 0xFFFD;
  return c;
}

// Decodes one UTF-8 character starting at text[*i]; advances *i past what it
// consumed. Malformed, overlong and surrogate encodings become U+FFFD (one
// replacement per maximal invalid prefix).
char32_t NextUtf8(const unsigned char* text, std::size_t* i) {
  unsigned char b = text[*i];
  ++*i;
  if (b < 0x80) return b;
  int extra;
  char32_t c;
  char32_t min;
  // Lead bytes C0, C1 and F5 to FF are left out because they could only begin overlong forms or
  // values above U+10FFFF; they fall to the last branch with stray continuation bytes.
  if (b >= 0xC2 && b <= 0xDF) {
    extra = 1; c = b & 0x1F; min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    extra = 2; c = b & 0x0F; min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    extra = 3; c = b & 0x07; min = 0x10000;
  } else {
    return 0xFFFD;
  }
  for (int k = 0; k < extra; ++k) {
    unsigned char n = text[*i];  // a NUL stops here: it is not a continuation byte
    // The byte that breaks the sequence stays unread and starts the next character, so a valid
    // letter after a cut sequence survives.
    if ((n & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (n & 0x3F);
    ++*i;
  }
  // Catches what the lead byte alone cannot show: E0 80 80 decodes to 0, below its minimum of
  // 0x800.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
  return c;
}

// Writes one to four bytes without a terminator and returns their number, so out needs room for
// four. U+00B5 becomes C2 B5.
std::size_t EncodeUtf8(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = char(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = char(0xC0 | (c >> 6));
    out[1] = char(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = char(0xE0 | (c >> 12));
    out[1] = char(0x80 | ((c >> 6) & 0x3F));
    out[2] = char(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = char(0xF0 | (c >> 18));
  out[1] = char(0x80 | ((c >> 12) & 0x3F));
  out[2] = char(0x80 | ((c >> 6) & 0x3F));
  out[3] = char(0x80 | (c & 0x3F));
  return 4;
}

// The UTF-8 path of a UTF-16 name, whole (paths are not cut).
std::string PathFromWide(const char16_t* name) {
  std::string path;
  std::size_t i = 0;
  char bytes[4];
  while (name[i] != 0) {
    char32_t c = NextUtf16(name, &i);
    path.append(bytes, EncodeUtf8(c, bytes));
  }
  return path;
}

// Needs length of at least 1, which the caller checks. Each byte becomes one unit without UTF-8
// decoding; the unsigned cast keeps bytes from 0x80 up from being sign-extended.
void CopyAsciiToWide(const char* text, char16_t* buffer, std::int32_t length) {
  std::int32_t n = 0;
  for (; text[n] != 0 && n < length - 1; ++n) buffer[n] = static_cast<unsigned char>(text[n]);
  buffer[n] = 0;
}

}  // namespace

// ---------------------------------------------------------------- memory

namespace {
// 0 means disarmed; otherwise the failure falls on the allocation this many calls ahead.
long gAllocationsUntilFailure = 0;
}

void ArmReaderAllocationFailure(long n) { gAllocationsUntilFailure = n > 0 ? n : 0; }

bool TakeReaderAllocation() {
  if (gAllocationsUntilFailure == 0) return true;
  // Armed with 3, two calls return true and the third reaches 0 and returns false. That 0 also
  // disarms the counter, which makes the failure happen once.
  return --gAllocationsUntilFailure != 0;
}

// ---------------------------------------------------------------- files

int OpenSampleFile(SampleFileHandle* file, const char16_t* name, int mode) {
  // Set before the arguments are checked, so a null name also leaves a null handle behind.
  if (file) *file = kNullSampleFile;
  if (!file || !name) return EINVAL;
  const std::string path = PathFromWide(name);
  // Opened as the programs open every file, so that a FIFO, a socket or a
  // device is refused at once, never waited on, with the code and the text
  // a save of the same path gives.
  plat::FileHandle fd = plat::kNoFile;
  const plat::FileAccess access = mode == 1 ? plat::FileAccess::ReadWrite : plat::FileAccess::Read;
  if (int e = plat::OpenFile(path.c_str(), access, &fd)) return e;
  // LOCK_NB makes a lock held elsewhere an immediate error instead of a wait.
  if (mode == 1 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, because close may overwrite errno.
    int e = errno;
    ::close(fd);
    return e;
  }
  *file = fd;
  return 0;
}

// The handle comes by value, so the caller must reset its own copy to kNullSampleFile; a second
// close could hit a reused descriptor.
int CloseSampleFile(SampleFileHandle file) {
  if (file == kNullSampleFile) return 0;
  // A close interrupted by a signal has still released the descriptor on
  // Linux; retrying could close a descriptor opened meanwhile by someone else.
  if (::close(file) != 0 && errno != EINTR) return errno;
  return 0;
}

int ReadSampleFileBytes(SampleFileHandle file, void* buffer, std::size_t count,
                        std::size_t* bytesRead) {
  std::size_t done = 0;
  auto* out = static_cast<unsigned char*>(buffer);
  int result = 0;
  while (done < count) {
    ssize_t n = ::read(file, out + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      result = errno;
      break;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  // Also set after a failed read, to the bytes that arrived before the error.
  if (bytesRead) *bytesRead = done;
  return result;
}

int ReadSampleFileExact(SampleFileHandle file, void* buffer, std::size_t count) {
  std::size_t got = 0;
  int rc = ReadSampleFileBytes(file, buffer, count, &got);
  if (rc != 0) return rc;
  return got == count ? 0 : kSampleFileShortRead;
}

int ReadSampleFileAt(SampleFileHandle file, std::uint64_t offset, void* buffer,
                     std::size_t count) {
  // A negative offset converted to unsigned lands above INT64_MAX and is refused here.
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) return EINVAL;
  std::size_t done = 0;
  auto* out = static_cast<unsigned char*>(buffer);
  while (done < count) {
    std::uint64_t at = offset + done;
    // A range that starts validly but runs past the largest file position counts as a file that
    // ended early.
    if (at > static_cast<std::uint64_t>(INT64_MAX)) return kSampleFileShortRead;
    ssize_t n = ::pread(file, out + done, count - done, static_cast<off_t>(at));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return kSampleFileShortRead;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int SeekSampleFile(SampleFileHandle file, std::int64_t offset, int origin,
                   std::int64_t* newPosition) {
  int whence = origin == kSeekFromCurrent ? SEEK_CUR : origin == kSeekFromEnd ? SEEK_END : SEEK_SET;
  // lseek accepts a position beyond the end of the file, so success does not mean there are bytes
  // to read there.
  off_t pos = ::lseek(file, static_cast<off_t>(offset), whence);
  if (pos < 0) return errno;
  if (newPosition) *newPosition = pos;
  return 0;
}

int GetSampleFileSize(SampleFileHandle file, std::uint64_t* size) {
  struct stat st;
  if (::fstat(file, &st) != 0) return errno;
  if (size) *size = static_cast<std::uint64_t>(st.st_size);
  return 0;
}

// ---------------------------------------------------------------- texts

int FormatSystemErrorText(std::uint32_t code, char16_t* buffer, std::int32_t length) {
  if (!buffer || length < 1) return 0;
  // The platform layer's text, so that a code reads the same from a reader
  // as from every other open or save, its own codes included.
  std::string text;
  // Codes above INT_MAX would turn negative as int, so they skip the lookup and get the fallback
  // text; 0xFFFFFFFF prints as -1.
  if (code <= static_cast<std::uint32_t>(INT_MAX) && plat::GetErrorText(static_cast<int>(code), &text)) {
    CopyAsciiToWide(text.c_str(), buffer, length);
    return 1;
  }
  char fallback[96];
  std::snprintf(fallback, sizeof fallback,
                "Error %d detected. No message is available for this error.",
                static_cast<int>(code));
  CopyAsciiToWide(fallback, buffer, length);
  return 0;
}

int CompareSignatureText(const char* text, const char* signature) {
  for (std::size_t i = 0;; ++i) {
    auto a = static_cast<signed char>(text[i]);
    auto b = static_cast<signed char>(signature[i]);
    if (a != b) return a < b ? -1 : 1;  // a NUL (0) sorts before any other byte
    // Both bytes are equal here, so a NUL means both texts ended together. If only one ends, the
    // line above returns, and neither is read past its NUL.
    if (a == 0) return 0;
  }
}

void CopyBoundedWideText(char16_t* destination, const char16_t* source, std::int32_t n) {
  if (!destination || n < 1) return;
  std::int32_t i = 0;
  if (source) {
    for (; i < n - 1 && source[i] != 0; ++i) destination[i] = source[i];
  }
  destination[i] = 0;
}

int ConvertAnsiToWide(const char* text, char16_t* buffer, std::int32_t length) {
  if (!buffer || length < 1) return 0;
  buffer[length - 1] = 0;
  if (!text) {
    buffer[0] = 0;
    return 0;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  std::size_t i = 0;
  std::int32_t n = 0;
  while (bytes[i] != 0) {
    char32_t c = NextUtf8(bytes, &i);
    std::int32_t need = c >= 0x10000 ? 2 : 1;
    // One element stays reserved for the NUL. With length 3 and one unit written, a surrogate pair
    // needs 1 + 2 > 2, so the text is cut before the pair rather than inside it.
    if (n + need > length - 1) {
      buffer[n] = 0;
      return 0;
    }
    if (need == 2) {
      c -= 0x10000;
      buffer[n++] = static_cast<char16_t>(0xD800 + (c >> 10));
      buffer[n++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      buffer[n++] = static_cast<char16_t>(c);
    }
  }
  buffer[n] = 0;
  // Counting the NUL gives an empty text the result 1, which keeps it distinct from 0 for a cut
  // text.
  return n + 1;
}

int ConvertWideToAnsi(const char16_t* text, char* buffer, std::int32_t length) {
  if (!buffer || length < 1) return 0;
  buffer[length - 1] = 0;
  if (!text) {
    buffer[0] = 0;
    return 0;
  }
  std::size_t i = 0;
  std::int32_t n = 0;
  char bytes[4];
  while (text[i] != 0) {
    char32_t c = NextUtf16(text, &i);
    // Encoded into scratch space first, so the size is known before the buffer is touched. With
    // length 3, "µm" keeps only the two-byte µ and returns 0.
    auto need = static_cast<std::int32_t>(EncodeUtf8(c, bytes));
    if (n + need > length - 1) {
      buffer[n] = 0;
      return 0;
    }
    std::memcpy(buffer + n, bytes, static_cast<std::size_t>(need));
    n += need;
  }
  buffer[n] = 0;
  return n + 1;
}

std::int64_t RoundUpToMultiple64(std::int64_t value, std::int64_t unit) {
  if (unit <= 0) return value;
  // Keeps the addition below from overflowing; the clamped result can be smaller than value.
  if (value > INT64_MAX - (unit - 1)) return (INT64_MAX / unit) * unit;
  std::int64_t v = value + unit - 1;
  // For value 1000 and unit 512, v is 1511 and the remainder 487, giving 1024.
  return v - v % unit;
}

std::int32_t RoundUpToMultiple(std::int32_t value, std::int32_t unit) {
  if (unit <= 0) return value;
  std::int64_t r = RoundUpToMultiple64(value, unit);
  // INT32_MAX with unit 512 rounds to 2147483648, which does not fit, so 2147483136 is returned.
  if (r > INT32_MAX) return (INT32_MAX / unit) * unit;
  return static_cast<std::int32_t>(r);
}

std::size_t CopyFixedFieldText(const std::uint8_t* field, std::size_t fieldLength,
                               char* out, std::size_t outLength, bool trimTrailing) {
  if (!out || outLength == 0) return 0;
  std::size_t n = 0;
  if (field) {
    // Both length checks come before the byte is read, so a field filled to its last byte without
    // a NUL is not overrun.
    while (n < fieldLength && n < outLength - 1 && field[n] != 0) {
      out[n] = static_cast<char>(field[n]);
      ++n;
    }
  }
  // Trimming follows the cut, so blanks left at the cut go too; a field of blanks alone gives an
  // empty text and 0.
  if (trimTrailing) {
    while (n > 0 && out[n - 1] == ' ') --n;
  }
  out[n] = 0;
  return n;
}
