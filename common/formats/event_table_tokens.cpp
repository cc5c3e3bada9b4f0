#include "common/formats/event_table_tokens.h"

#include "framework/base/text.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool ReadEventTableToken(const char** cursor, const char* end, char* token, bool* tooLong) {
  SkipWhitespace(cursor, end);
  *tooLong = false;
  token[0] = '\0';
  if (*cursor >= end) return false;
  ReadTextToken(cursor, token, 0, kEventTableTokenSize, end);
  if (*cursor < end && !IsSpace(**cursor)) {
    // The token runs on past the buffer: it is not a cut number or keyword.
    *tooLong = true;
    token[0] = '\0';
    while (*cursor < end && !IsSpace(**cursor)) ++*cursor;
  }
  return true;
}

int ReadEventTableInteger(const char** cursor, const char* end, std::int32_t* value) {
  char token[kEventTableTokenSize];
  bool tooLong = false;
  *value = 0;
  if (!ReadEventTableToken(cursor, end, token, &tooLong) || tooLong) return -1;
  return ParseInteger(value, token);
}

int ReadEventTableDouble(const char** cursor, const char* end, double* value) {
  char token[kEventTableTokenSize];
  bool tooLong = false;
  *value = 0;
  if (!ReadEventTableToken(cursor, end, token, &tooLong) || tooLong) return -1;
  return ParseDouble(value, token);
}

bool SkipEventTableTokens(const char** cursor, const char* end, int n) {
  char token[kEventTableTokenSize];
  bool tooLong = false;
  for (int i = 0; i < n; ++i) {
    if (!ReadEventTableToken(cursor, end, token, &tooLong)) return false;
  }
  return true;
}
