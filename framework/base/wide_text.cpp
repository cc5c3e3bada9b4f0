// The UTF-16 conversions, cut at the caller's buffer without splitting a
// character.
#include "framework/base/wide_text.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/sys/sys.h"

int ConvertToWideText(const char* narrow, char16_t* wide, int wideCount) {
  if (wideCount < 1) return 0;
  std::u16string w = plat::Utf8ToUtf16(narrow);
  std::size_t n = w.size() < static_cast<std::size_t>(wideCount - 1) ? w.size()
                                                                      : static_cast<std::size_t>(wideCount - 1);
  // Never split a surrogate pair at the cut.
  if (n > 0 && n < w.size() && w[n - 1] >= 0xD800 && w[n - 1] <= 0xDBFF) --n;
  std::memcpy(wide, w.data(), n * sizeof(char16_t));
  wide[n] = u'\0';
  return static_cast<int>(n + 1);
}

int ConvertToNarrowText(const char16_t* wide, char* narrow, int narrowSize) {
  if (narrowSize < 1) return 0;
  std::u16string_view w(wide);
  std::string s = plat::Utf16ToUtf8(w);
  std::size_t n = s.size() < static_cast<std::size_t>(narrowSize - 1) ? s.size()
                                                                     : static_cast<std::size_t>(narrowSize - 1);
  // Never split a multi-byte character at the cut.
  while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  std::memcpy(narrow, s.data(), n);
  narrow[n] = '\0';
  return static_cast<int>(n + 1);
}
