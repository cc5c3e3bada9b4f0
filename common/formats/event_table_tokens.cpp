#include "common/formats/event_table_tokens.h"

#include <cstring>

#include "framework/base/decimal.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool ReadEventTableToken(const char** cursor, const char* end, std::string_view* token, bool* tooLong) {
  const char* cur = *cursor;
  while (cur < end && IsSpace(*cur)) ++cur;
  *tooLong = false;
  *token = {};
  const char* first = cur;
  // A NUL ends the token's text as it ends a copied token's C string.
  const char* nul = nullptr;
  for (; cur < end; ++cur) {
    const auto c = static_cast<unsigned char>(*cur);
    // Spaces and NUL are all below '!': one comparison passes the rest.
    if (c > ' ') continue;
    if (IsSpace(static_cast<char>(c))) break;
    if (c == 0 && nul == nullptr) nul = cur;
  }
  *cursor = cur;
  if (first == cur) return false;
  const auto length = static_cast<std::size_t>(cur - first);
  if (length >= static_cast<std::size_t>(kEventTableTokenSize)) {
    // The token runs on past what a token holds: it is not a cut number or
    // keyword.
    *tooLong = true;
    return true;
  }
  *token = std::string_view(first, static_cast<std::size_t>((nul != nullptr ? nul : cur) - first));
  return true;
}

bool ReadEventTableToken(const char** cursor, const char* end, char* token, bool* tooLong) {
  std::string_view text;
  const bool found = ReadEventTableToken(cursor, end, &text, tooLong);
  if (!text.empty()) std::memcpy(token, text.data(), text.size());
  token[text.size()] = '\0';
  return found;
}

int ReadEventTableInteger(const char** cursor, const char* end, std::int32_t* value) {
  std::string_view token;
  bool tooLong = false;
  *value = 0;
  if (!ReadEventTableToken(cursor, end, &token, &tooLong) || tooLong) return -1;
  return ParseInteger(value, token);
}

int ReadEventTableDouble(const char** cursor, const char* end, double* value) {
  std::string_view token;
  bool tooLong = false;
  *value = 0;
  if (!ReadEventTableToken(cursor, end, &token, &tooLong) || tooLong) return -1;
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
