// Tokens of the event-table text: words and numbers separated by spaces,
// tabs, CR and LF, as both programs read them.
#pragma once

#include <cstdint>
#include <string_view>

// Tokens of an event table are at most this many characters less one; a
// longer run of characters is an error, not a number or keyword.
inline constexpr int kEventTableTokenSize = 40;

// One token into a buffer of kEventTableTokenSize bytes: false at the end of
// the text. A token longer than the buffer comes back empty with *tooLong set,
// and the cursor stands behind all of it.
bool ReadEventTableToken(const char** cursor, const char* end, char* token, bool* tooLong);
// The same token where it stands in the text, as far as a copy of it would
// read as a C string (up to a NUL); empty with *tooLong set when over-long.
bool ReadEventTableToken(const char** cursor, const char* end, std::string_view* token, bool* tooLong);

// One token parsed whole as a 32-bit integer or a finite real: 0, or -1 for a
// missing, over-long or unparsable token (the value is then 0 or partial).
int ReadEventTableInteger(const char** cursor, const char* end, std::int32_t* value);
int ReadEventTableDouble(const char** cursor, const char* end, double* value);

// Passes n tokens whatever they hold; false when the text ends first.
bool SkipEventTableTokens(const char** cursor, const char* end, int n);
