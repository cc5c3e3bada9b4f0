/*
 * Cuts the next token out of a bounded text and refuses one that its buffer cannot hold whole.
 */
#include "common/formats/preferences_token.h"

#include "framework/base/text.h"

bool ReadPreferencesToken(const char** cursor, char* token, std::int32_t size, const char* end) {
  if (size < 1) return false;
  SkipWhitespace(cursor, end);
  token[0] = '\0';
  if (*cursor >= end) return false;
  ReadTextToken(cursor, token, 0, size, end);
  // Copying stopped before any whitespace, so the buffer was full: with size 4, 12345 would
  // otherwise pass as 123.
  if (*cursor < end && !(**cursor == ' ' || **cursor == '\t' || **cursor == '\r' || **cursor == '\n')) {
    token[0] = '\0';
    return false;
  }
  return token[0] != '\0';
}
