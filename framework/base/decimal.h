// Numbers as decimal texts and back: the formatters every file and window
// writes its numbers with, the parsers every reader reads them with, and
// the quick reading of a short decimal where it stands in a larger text.
//
// Formatting and parsing always use the C locale (a '.' decimal point),
// whatever the user's locale, because the texts go into files that other
// machines read.
#pragma once

#include <cfloat>
#include <cstdint>
#include <limits>
#include <string_view>

// ---------------------------------------------------------------- the quick paths' precondition
// Event tables hold millions of numbers, so both directions have a quick
// path beside the exact conversions of the standard library: a short decimal
// is read with one multiplication or division of two exact doubles (Clinger's
// fast path), and the fixed and exponent forms get their digits from one
// product of the value with an exact power of ten. Both give the exact
// conversions' results only where every double operation rounds its exact
// result once, to the nearest double: IEEE doubles, no excess precision kept
// in intermediates (FLT_EVAL_METHOD 0) and the rounding mode round-to-nearest.
// The first two are properties of the build and checked here, in every file
// that compiles the quick reading below. The rounding mode is state: WinMain
// sets the floating-point unit's default environment (round to nearest)
// before a program starts, and nothing changes it afterwards.
static_assert(FLT_EVAL_METHOD == 0, "the quick decimal paths need double arithmetic without excess precision");
static_assert(std::numeric_limits<double>::is_iec559 &&
                  std::numeric_limits<double>::round_style == std::round_to_nearest,
              "the quick decimal paths need IEEE doubles rounded to nearest");

// The powers of ten that are exact doubles: 5^22 < 2^53, so 10^22 = 5^22 x
// 2^22 still fits the mantissa, and 10^23 no longer does.
inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr int kLargestExactPowerOfTen = 22;
static_assert(sizeof kExactPowersOfTen / sizeof kExactPowersOfTen[0] == kLargestExactPowerOfTen + 1);

// ---------------------------------------------------------------- formatting
// Decimal text of value (printf "%d"); buffer needs 12 bytes. Returns the length.
int FormatInteger(std::int32_t value, char* buffer);
// printf-style "%.<precision><conversion>" (conversion e.g. "f", "E", "g").
// Returns the length, or -1 (with an empty buffer) when the text would not
// fit bufferSize bytes: a cut number would read back as a different value.
int FormatDouble(double value, int precision, const char* conversion, char* buffer, int bufferSize);
// Shortest text that reads back as exactly the same double ("%.17g" quality).
int FormatDoubleRoundTrip(double value, char* buffer, int bufferSize);

// ---------------------------------------------------------------- parsing
// 0 when the whole text is a base-10 integer that fits 32 bits, else -1. The
// value parsed so far is stored either way; the empty text gives 0 and 0.
int ParseInteger(std::int32_t* value, const char* text);
// 0 when the whole text is a finite number that fits a double, else -1.
int ParseDouble(double* value, const char* text);
// The same for a text that is a span of a larger one (no NUL inside): a
// reader parses its tokens where they stand instead of copying each out.
int ParseInteger(std::int32_t* value, std::string_view text);
int ParseDouble(double* value, std::string_view text);

// ---------------------------------------------------------------- quick reading where a number stands
// Nearly every number of a file is a short decimal as the programs write
// them. These read one at first, in the one pass that finds where its text
// ends, and return that end: the caller checks that its token ends there
// (the end of its text, or a separator; a digit there means an exponent too
// long to be short). Null for text of any other form, which the caller's
// general parser then reads from first. The value is stored whenever a
// number was read, so a caller that may still refuse its end reads into a
// value of its own. They read nothing that ParseDouble and ParseInteger
// would read differently from the same characters.

// The run of digits at p appended to *value (modulo 2^64: a caller refuses
// more than 19 digits); where the run ends. One comparison a digit.
inline const char* AppendDecimalDigits(const char* p, const char* last, std::uint64_t* value) {
  std::uint64_t v = *value;
  for (; p < last; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (digit > 9) break;
    v = v * 10 + digit;
  }
  *value = v;
  return p;
}

// An optional '-', at most 19 significant digits with an optional point,
// and an optional exponent of at most 4 digits, whose mantissa is at most
// 2^53 and whose power of ten is at most 10^22: both are exact doubles, so
// one multiplication or division rounds the exact value once, to the double
// from_chars gives.
inline const char* ReadShortDecimal(const char* first, const char* last, double* value) {
  const char* p = first;
  const bool negative = p < last && *p == '-';
  if (negative) ++p;
  std::uint64_t mantissa = 0;
  const char* integral = p;
  p = AppendDecimalDigits(p, last, &mantissa);
  int digits = static_cast<int>(p - integral);
  int fraction = 0;
  if (p < last && *p == '.') {
    const char* decimals = ++p;
    p = AppendDecimalDigits(p, last, &mantissa);
    fraction = static_cast<int>(p - decimals);
    digits += fraction;
  }
  if (digits == 0 || digits > 19) return nullptr;
  int exponent = 0;
  if (p < last && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool negativeExponent = p < last && *p == '-';
    if (p < last && (*p == '-' || *p == '+')) ++p;
    const char* exponentDigits = p;
    for (; p < last && *p >= '0' && *p <= '9' && p - exponentDigits < 4; ++p) exponent = exponent * 10 + (*p - '0');
    if (p == exponentDigits) return nullptr;
    if (negativeExponent) exponent = -exponent;
  }
  if (mantissa > (std::uint64_t{1} << 53)) return nullptr;
  const int scale = exponent - fraction;
  if (scale < -kLargestExactPowerOfTen || scale > kLargestExactPowerOfTen) return nullptr;
  const double m = static_cast<double>(mantissa);
  const double v = scale < 0 ? m / kExactPowersOfTen[-scale] : m * kExactPowersOfTen[scale];
  *value = negative ? -v : v;
  return p;
}

// An optional sign and 1 to 19 digits of a value that fits 32 bits.
inline const char* ReadShortInteger(const char* first, const char* last, std::int32_t* value) {
  const char* p = first;
  const bool negative = p < last && *p == '-';
  if (p < last && (*p == '+' || *p == '-')) ++p;
  const char* digits = p;
  std::uint64_t v = 0;
  p = AppendDecimalDigits(p, last, &v);
  const std::uint64_t limit = negative ? std::uint64_t{INT32_MAX} + 1 : INT32_MAX;
  if (p == digits || p - digits > 19 || v > limit) return nullptr;
  *value = static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v));
  return p;
}
