// Text scanning with a cursor, byte order and the wrappers over the
// standard string functions.
#include "framework/base/text.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Exactly these four characters separate tokens. Form feeds, vertical tabs and NUL bytes are
// copied as ordinary characters.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Works on a local cursor and stores it back on each exit but the first: with no room even for the
// terminator, neither cursor nor out is touched. When out fills up, the cursor stays inside the
// token and the next call returns its remainder.
void ReadToken(const char** cursor, char* out, int outSize, const char* end, bool numberMarkers) {
  if (outSize < 1) return;
  const char* cur = *cursor;
  int n = 0;
  while (cur < end && n < outSize - 1) {
    char c = *cur;
    if (IsSpace(c) || (numberMarkers && (c == 'F' || c == 'U'))) break;
    // Tested after the stop characters, so exactly 40 characters followed by a space are still a
    // token; only a 41st gives it up. This needs outSize of at least 42: with 41 the loop ends
    // first and the token is cut at 40 characters instead.
    if (n == kTokenGiveUpLength) {
      out[0] = '\0';
      *cursor = cur;
      return;
    }
    out[n++] = c;
    ++cur;
  }
  out[n] = '\0';
  *cursor = cur;
}

template <typename Int>
void SwapN(void* buffer, std::int32_t count) {
  // Going byte by byte lets the buffer have any alignment. count is in elements, not bytes; zero
  // or less changes nothing.
  auto* p = static_cast<unsigned char*>(buffer);
  for (std::int32_t i = 0; i < count; ++i, p += sizeof(Int)) {
    // Swaps from both ends towards the middle: 01 02 03 04 becomes 04 03 02 01.
    for (std::size_t a = 0, b = sizeof(Int) - 1; a < b; ++a, --b) {
      unsigned char t = p[a];
      p[a] = p[b];
      p[b] = t;
    }
  }
}

}  // namespace

void SkipWhitespace(const char** cursor, const char* end) {
  const char* cur = *cursor;
  while (cur < end && IsSpace(*cur)) ++cur;
  *cursor = cur;
}

bool SkipBlankLineEnd(const char** cursor, const char* end) {
  const char* cur = *cursor;
  while (cur < end && (*cur == ' ' || *cur == '\t')) ++cur;
  *cursor = cur;
  if (cur >= end || !IsLineEnd(*cur)) return false;
  // Continues from the stored cursor, so the store above must come first.
  SkipWhitespace(cursor, end);
  return true;
}

bool SkipToNextLine(const char** cursor, const char* end) {
  const char* cur = *cursor;
  while (cur < end && !IsLineEnd(*cur)) ++cur;
  *cursor = cur;
  if (cur >= end) return false;
  SkipWhitespace(cursor, end);
  // True says that a line end was found, not that text follows: "abc" with a final LF gives true
  // with the cursor at the end.
  return true;
}

void ReadTextToken(const char** cursor, char* out, int, int outSize, const char* end) {
  ReadToken(cursor, out, outSize, end, false);
}

void ReadNumberToken(const char** cursor, char* out, int, int outSize, const char* end) {
  ReadToken(cursor, out, outSize, end, true);
}

// Spaces and tabs belong to the field, and neighbouring delimiters give an empty one: "a,,b" reads
// as "a", "" and "b". A line end is not consumed, so the caller has to step over it before the
// next line's fields.
void ReadTextField(const char** cursor, char delimiter, char* out, int outSize, const char* end) {
  if (outSize < 1) return;
  const char* cur = *cursor;
  int n = 0;
  while (cur < end && n < outSize - 1) {
    char c = *cur;
    if (IsLineEnd(c)) break;
    if (c == delimiter) {
      ++cur;
      break;
    }
    out[n++] = c;
    ++cur;
  }
  out[n] = '\0';
  *cursor = cur;
}

void ConvertWordPairToDouble(const std::uint32_t* words, double* value) {
  // The high word is widened before the shift, as shifting a 32-bit value by 32 is undefined.
  // Words {5, 1} give 4294967301, two words of 0xFFFFFFFF give -1. Beyond 2^53 the double is
  // rounded.
  std::uint64_t bits = (static_cast<std::uint64_t>(words[1]) << 32) | words[0];
  *value = static_cast<double>(static_cast<std::int64_t>(bits));
}

void SwapBytes16(void* buffer, std::int32_t count) { SwapN<std::uint16_t>(buffer, count); }
void SwapBytes32(void* buffer, std::int32_t count) { SwapN<std::uint32_t>(buffer, count); }
void SwapBytes64(void* buffer, std::int32_t count) { SwapN<std::uint64_t>(buffer, count); }

bool IsFiniteValue(double value) { return std::isfinite(value); }
bool IsNanValue(double value) { return std::isnan(value); }
void FillBytes(void* buffer, std::size_t count, int value) { std::memset(buffer, value, count); }
// memmove, so the two ranges may overlap.
void CopyBytes(void* dst, const void* src, std::size_t count) { std::memmove(dst, src, count); }
char* AppendString(char* dst, const char* src) { return std::strcat(dst, src); }
std::size_t GetStringLength(const char* text) { return std::strlen(text); }
const char* FindCharInSet(const char* text, const char* set) {
  const char* p = std::strpbrk(text, set);
  return p;
}
int CompareText(const char* a, const char* b) {
  int r = std::strcmp(a, b);
  // strcmp promises only the sign of its result, so it is reduced to the three values callers may
  // compare with.
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}
char* CopyString(char* dst, const char* src) { return std::strcpy(dst, src); }
// No terminator is written when src has n or more characters.
char* CopyStringBounded(char* dst, const char* src, std::size_t n) { return std::strncpy(dst, src, n); }

// The C locale the formatters use is made on their first use.
void InitTextScanModule() {
  static bool done = false;
  if (done) return;
  done = true;
}
