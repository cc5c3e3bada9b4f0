// Text scanning, strings and byte order. The number texts are decimal.h's,
// the UTF-16 conversions wide_text.h's.
//
// A scan works on an in-memory text with a cursor (passed by address and
// advanced by the functions) and an end pointer one past the last byte.
// Whitespace is space, tab, CR and LF; CR, LF and CR LF all end a line.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- scanning
void SkipWhitespace(const char** cursor, const char* end);
// Skips spaces and tabs; at a CR or LF also all following whitespace and
// returns true. Returns false at the end of the text or at another character
// (the cursor stays on it).
bool SkipBlankLineEnd(const char** cursor, const char* end);
// Advances to the next CR or LF, then over all whitespace; false at the end.
bool SkipToNextLine(const char** cursor, const char* end);
// Copies a token until CR, LF, tab, space, the end, or outSize - 1 bytes; out
// is terminated and the cursor stays on the stopping character. A token that
// runs on past 40 characters (with room left in out) is given up: out becomes
// empty and the cursor stays after those 40 characters.
void ReadTextToken(const char** cursor, char* out, int ignored, int outSize, const char* end);
// As ReadTextToken, and also stops at 'F' and 'U' (the fixed and free markers
// written directly behind numbers).
void ReadNumberToken(const char** cursor, char* out, int ignored, int outSize, const char* end);
// Copies until CR, LF, the end, outSize - 1 bytes, or the delimiter, which is consumed.
void ReadTextField(const char** cursor, char delimiter, char* out, int outSize, const char* end);

inline constexpr int kTokenGiveUpLength = 40;

// ---------------------------------------------------------------- byte order
// words[0] low unsigned, words[1] high signed: a signed 64-bit integer as a double.
void ConvertWordPairToDouble(const std::uint32_t* words, double* value);
void SwapBytes16(void* buffer, std::int32_t count);
void SwapBytes32(void* buffer, std::int32_t count);
void SwapBytes64(void* buffer, std::int32_t count);

// ---------------------------------------------------------------- wrappers
bool IsFiniteValue(double value);
bool IsNanValue(double value);
void FillBytes(void* buffer, std::size_t count, int value);
void CopyBytes(void* dst, const void* src, std::size_t count);
char* AppendString(char* dst, const char* src);
std::size_t GetStringLength(const char* text);
// First character of text that occurs in set, or null.
const char* FindCharInSet(const char* text, const char* set);
// Byte-wise unsigned comparison: -1, 0 or 1.
int CompareText(const char* a, const char* b);
char* CopyString(char* dst, const char* src);
// Copies at most n bytes and pads the rest of the n with NULs (strncpy).
char* CopyStringBounded(char* dst, const char* src, std::size_t n);

void InitTextScanModule();
