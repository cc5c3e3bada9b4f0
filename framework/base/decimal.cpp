// Numbers as decimal texts and back, in the C locale: the formatters with
// their quick digits, and the parsers with their quick reading (decimal.h).
#include "framework/base/decimal.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <string_view>

namespace {

// A C locale for formatting, created once.
locale_t CLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

// ---------------------------------------------------------------- quick digits
// A file of a million events holds four million numbers, and to_chars with a
// precision takes 50-80 ns for each, more than all the rest of a save. For
// the precisions the files are written with, the digits come quicker from
// one product with an exact power of ten. Below 2^52 every halfway point
// n + 0.5 is itself a double, and rounding the exact product to a double
// keeps its order to it, so the rounded product lies on the same side of it
// as the exact one, or on it. Only a product on a halfway point cannot tell,
// and it goes to to_chars with everything else the product cannot give
// (products past 2^52, powers beyond 10^22, infinities and NaNs). The
// arithmetic is as decimal.h states it.

constexpr int kQuickPrecision = 15;

// value · 10^power (value >= 0), rounded to the nearest integer; false
// where the rounding cannot be told from the product.
bool RoundScaled(double value, int power, std::uint64_t* rounded) {
  if (power > kLargestExactPowerOfTen || power < -kLargestExactPowerOfTen) return false;
  const double product = power >= 0 ? value * kExactPowersOfTen[power] : value / kExactPowersOfTen[-power];
  if (!(product < 0x1p52)) return false;
  const double whole = std::floor(product);
  const double fraction = product - whole;  // exact below 2^52
  if (fraction == 0.5) return false;
  *rounded = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
  return true;
}

// Writes count digits of value, zeros in front, and returns the end; two
// digits at a time.
char* PutDigits(char* out, std::uint64_t value, int count) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  int i = count;
  for (; i >= 2; i -= 2) {
    const auto pair = static_cast<std::size_t>(value % 100) * 2;
    value /= 100;
    out[i - 1] = kPairs[pair + 1];
    out[i - 2] = kPairs[pair];
  }
  if (i == 1) out[0] = static_cast<char>('0' + value % 10);
  return out + count;
}

int DigitCount(std::uint64_t value) {
  int count = 1;
  while (value >= 10) {
    value /= 10;
    ++count;
  }
  return count;
}

// The text of "%.<precision>f" (fixed) or "%.<precision>e" ("E" when
// upper), or -1 where the quick digits cannot be had or the text does not
// fit (to_chars then says which).
int FormatDecimalQuickly(double value, int precision, bool fixed, bool upper, char* buffer, int bufferSize) {
  if (precision > kQuickPrecision || !std::isfinite(value)) return -1;
  const bool negative = std::signbit(value);
  const double magnitude = std::fabs(value);
  const auto ten = static_cast<std::uint64_t>(kExactPowersOfTen[precision]);
  // The longest quick text: a sign, 16 digits, the point, 15 decimals and an
  // exponent of 3 digits with its letter and sign, and the terminator.
  constexpr int kLongest = 40;
  char text[kLongest];
  char* const start = bufferSize >= kLongest ? buffer : text;
  char* out = start;
  if (negative) *out++ = '-';
  if (fixed) {
    std::uint64_t rounded = 0;
    if (!RoundScaled(magnitude, precision, &rounded)) return -1;
    const std::uint64_t whole = rounded / ten;
    out = PutDigits(out, whole, DigitCount(whole));
    if (precision > 0) {
      *out++ = '.';
      out = PutDigits(out, rounded % ten, precision);
    }
  } else {
    std::uint64_t digits = 0;
    int exponent = 0;
    if (magnitude != 0) {
      // The binary exponent from the bits (subnormals go to to_chars), times
      // log10(2): the decimal exponent or one below it, so the digits number
      // precision + 1, or one more, which the next exponent takes back.
      const auto biased = static_cast<int>((std::bit_cast<std::uint64_t>(magnitude) >> 52) & 0x7ff);
      if (biased == 0) return -1;
      exponent = static_cast<int>(std::floor((biased - 1023) * 0.30102999566398120));
      if (!RoundScaled(magnitude, precision - exponent, &digits)) return -1;
      if (digits > ten * 10) {
        ++exponent;
        if (!RoundScaled(magnitude, precision - exponent, &digits)) return -1;
      }
      // Rounded up to the next power of ten.
      if (digits == ten * 10) {
        digits = ten;
        ++exponent;
      }
    }
    *out++ = static_cast<char>('0' + digits / ten);
    if (precision > 0) {
      *out++ = '.';
      out = PutDigits(out, digits % ten, precision);
    }
    *out++ = upper ? 'E' : 'e';
    *out++ = exponent < 0 ? '-' : '+';
    const auto shown = static_cast<std::uint64_t>(exponent < 0 ? -exponent : exponent);
    out = PutDigits(out, shown, std::max(2, DigitCount(shown)));
  }
  const auto length = static_cast<int>(out - start);
  if (length >= bufferSize) return -1;
  if (start != buffer) std::memcpy(buffer, text, static_cast<std::size_t>(length));
  buffer[length] = '\0';
  return length;
}

bool IsConversionLetter(char letter) {
  switch (letter) {
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      return true;
    default:
      return false;
  }
}

}  // namespace

int FormatInteger(std::int32_t value, char* buffer) {
  auto r = std::to_chars(buffer, buffer + 11, value);
  *r.ptr = '\0';
  return static_cast<int>(r.ptr - buffer);
}

int FormatDouble(double value, int precision, const char* conversion, char* buffer, int bufferSize) {
  if (bufferSize < 1) return -1;
  buffer[0] = '\0';
  if (precision < 0 || precision > 60 || conversion == nullptr) return -1;
  // Only a plain conversion letter (optionally with a length modifier) is
  // accepted, so a caller's text can never become an arbitrary format.
  const bool lengthModifier = conversion[0] == 'l' || conversion[0] == 'L';
  const char letter = conversion[lengthModifier ? 1 : 0];
  if (!IsConversionLetter(letter) || conversion[lengthModifier ? 2 : 1] != '\0') return -1;
  // The fixed and exponent forms, which the text files are written in, come
  // from the quick digits above or from to_chars: the digits printf gives
  // under the C locale (all round the exact binary value to the precision),
  // at a small part of printf's cost, which made the save of a large event
  // table take many times as long as reading it back.
  if (letter == 'f' || letter == 'F' || letter == 'e' || letter == 'E') {
    const bool fixed = letter == 'f' || letter == 'F';
    const bool upper = letter == 'F' || letter == 'E';
    const int quick = FormatDecimalQuickly(value, precision, fixed, upper, buffer, bufferSize);
    if (quick >= 0) return quick;
    const auto r = std::to_chars(buffer, buffer + bufferSize - 1, value,
                                 fixed ? std::chars_format::fixed : std::chars_format::scientific, precision);
    if (r.ec != std::errc()) {
      buffer[0] = '\0';
      return -1;
    }
    *r.ptr = '\0';
    const auto length = static_cast<int>(r.ptr - buffer);
    if (upper) {
      for (char* p = buffer; p < buffer + length; ++p) {
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
      }
    }
    return length;
  }
  char fmt[16];
  std::snprintf(fmt, sizeof fmt, "%%.%d%c", precision, letter);
  locale_t old = uselocale(CLocale());
  int n = std::snprintf(buffer, static_cast<std::size_t>(bufferSize), fmt, value);
  uselocale(old);
  if (n < 0 || n >= bufferSize) {
    buffer[0] = '\0';
    return -1;
  }
  return n;
}

int FormatDoubleRoundTrip(double value, char* buffer, int bufferSize) {
  if (bufferSize < 1) return -1;
  auto r = std::to_chars(buffer, buffer + bufferSize - 1, value);
  if (r.ec != std::errc()) {
    buffer[0] = '\0';
    return -1;
  }
  *r.ptr = '\0';
  return static_cast<int>(r.ptr - buffer);
}

int ParseInteger(std::int32_t* value, const char* text) { return ParseInteger(value, std::string_view(text)); }

int ParseInteger(std::int32_t* value, std::string_view text) {
  *value = 0;
  if (text.empty()) return 0;
  const char* p = text.data();
  const char* last = p + text.size();
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  const char* digits = p;
  const std::int64_t limit = negative ? static_cast<std::int64_t>(INT32_MAX) + 1 : INT32_MAX;
  std::int64_t v = 0;
  bool overflow = false;
  for (; p < last && *p >= '0' && *p <= '9'; ++p) {
    std::int64_t next = v * 10 + (*p - '0');
    if (next > limit) {
      overflow = true;
      break;
    }
    v = next;
  }
  *value = static_cast<std::int32_t>(negative ? -v : v);
  if (overflow || p == digits || p != last) return -1;
  return 0;
}

int ParseDouble(double* value, const char* text) { return ParseDouble(value, std::string_view(text)); }

int ParseDouble(double* value, std::string_view text) {
  const char* first = text.data();
  const char* last = first + text.size();
  *value = 0.0;
  if (first == last) return 0;
  if (*first == '+' && first + 1 < last && first[1] != '-' && first[1] != '+') ++first;
  double v = 0.0;
  if (ReadShortDecimal(first, last, &v) == last) {
    *value = v;
    return 0;
  }
  auto r = std::from_chars(first, last, v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) return -1;
  if (r.ec != std::errc()) return -1;
  *value = v;
  if (r.ptr != last || !std::isfinite(v)) return -1;
  return 0;
}
