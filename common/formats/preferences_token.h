// The token reader of both programs' preferences files.
#pragma once

#include <cstdint>

// Skips spaces, tabs, CR and LF, then copies the characters up to the next
// one of them or the end of the text into token (at most size - 1 of them)
// and leaves the cursor behind the last one copied. False, with an empty
// token, at the end of the text and for a token that does not end within the
// buffer: a value cut short would be read as another value.
bool ReadPreferencesToken(const char** cursor, char* token, std::int32_t size, const char* end);
