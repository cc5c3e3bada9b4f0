#include "framework/base/decimal.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A small deterministic generator for the tables of numbers below.
struct XorShift64 {
  std::uint64_t state;
  std::uint64_t operator()() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
};

TEST(TextNumbers, FormatDouble) {
  char buf[64];
  EXPECT_EQ(FormatDouble(0.000123, 3, "E", buf, sizeof buf), 9);
  EXPECT_STREQ(buf, "1.230E-04");
  FormatDouble(2.5, 6, "f", buf, sizeof buf);
  EXPECT_STREQ(buf, "2.500000");
  FormatDouble(-1.0 / 3.0, 2, "lf", buf, sizeof buf);
  EXPECT_STREQ(buf, "-0.33");
  // A number that does not fit is refused, never cut into another number.
  EXPECT_EQ(FormatDouble(1e300, 6, "f", buf, sizeof buf), -1);
  EXPECT_STREQ(buf, "");
  // Only plain conversions are accepted.
  EXPECT_EQ(FormatDouble(1.0, 2, "s", buf, sizeof buf), -1);
  EXPECT_EQ(FormatDouble(1.0, 2, "%n", buf, sizeof buf), -1);
}

// Every text file is written through these conversions: they give byte for
// byte what printf gives under the C locale, in every form the writers use,
// for ordinary values, halfway cases, the extremes and the values that are
// no numbers, and a text that does not fit is refused alike.
TEST(TextNumbers, FormatDoubleGivesWhatPrintfGives) {
  const double values[] = {0.0, -0.0, 1.0, -1.0, 0.5, 2.5, 0.125, 1.0 / 3.0, -2e-12, 3e-4, 1.23456789e-7,
                           0.0000005, 9.9999995, 999999.5, 1e21, 1.7976931348623157e308, 2.2250738585072014e-308,
                           4.9e-324, 123456789.123456789, -987.654321e-15, 5e-5, 0.045, 1e-300,
                           std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()};
  for (const char* conversion : {"f", "F", "e", "E", "lf"}) {
    for (int precision : {0, 1, 2, 3, 6, 7, 8, 17, 60}) {
      for (double value : values) {
        char expected[512];
        char format[16];
        std::snprintf(format, sizeof format, "%%.%d%c", precision, conversion[std::strlen(conversion) - 1]);
        const int length = std::snprintf(expected, sizeof expected, format, value);
        char got[512];
        EXPECT_EQ(FormatDouble(value, precision, conversion, got, sizeof got), length) << format << " " << value;
        EXPECT_STREQ(got, expected) << format << " " << value;
        // One byte short of the text and its terminator: refused.
        if (length >= 1 && length < static_cast<int>(sizeof got)) {
          EXPECT_EQ(FormatDouble(value, precision, conversion, got, length), -1) << format << " " << value;
          EXPECT_STREQ(got, "");
        }
      }
    }
  }
}

// The files' fixed and exponent forms get their digits from a quick product
// where it can tell the rounding, and from the exact conversion elsewhere:
// across every scale the files see, the halfway cases whose decimal ends in
// the rounded digit's 5, values next to a power of ten that round up to it,
// and the boundaries of the quick path, the text is printf's.
TEST(TextNumbers, FormatDoubleGivesWhatPrintfGivesAcrossScales) {
  std::vector<double> values;
  XorShift64 next{0x9e3779b97f4a7c15u};
  for (int i = 0; i < 20000; ++i) {
    const double mantissa = static_cast<double>(next() >> 11) * 0x1p-53;  // [0, 1)
    const int exponent = static_cast<int>(next() % 64) - 32;
    values.push_back((i % 2 == 0 ? 1 : -1) * mantissa * std::pow(10.0, exponent));
  }
  // Binary fractions: their decimals end in a 5, a tie at some precision.
  for (int bits = 1; bits <= 12; ++bits) {
    for (int k = 1; k < 400; k += 3) values.push_back(std::ldexp(k, -bits));
    for (int k = 1; k < 400; k += 7) values.push_back(std::ldexp(k, -bits) + 1000.0);
  }
  for (int power = -25; power <= 25; ++power) {
    const double ten = std::pow(10.0, power);
    values.push_back(ten);
    values.push_back(std::nextafter(ten, 0.0));
    values.push_back(std::nextafter(ten, 1e300));
    values.push_back(9.9999995 * ten);
    values.push_back(-9.99999949999 * ten);
    values.push_back(0.5 * ten);
  }
  // Halfway between two texts of 7 and 8 digits, and next to halfway: the
  // nearest doubles lie a hair to either side, which the quick product must
  // not round across.
  for (int i = 0; i < 3000; ++i) {
    const auto digits = static_cast<double>(1000000 + next() % 9000000);
    const int scale = static_cast<int>(next() % 30) - 20;
    for (int shown : {6, 7}) {
      const double halfway = (digits * (shown == 7 ? 10 : 1) + 0.5) * std::pow(10.0, scale - shown);
      values.push_back(halfway);
      values.push_back(std::nextafter(halfway, 0.0));
      values.push_back(std::nextafter(halfway, 1e300));
    }
  }
  for (double edge : {0x1p52, 0x1p52 - 1, 0x1p53, 4503599.6270496, 1e15 + 0.5, 5e-324, 1e-308, 0.0, -0.0}) {
    values.push_back(edge);
  }
  for (const char* conversion : {"f", "E", "e"}) {
    for (int precision : {0, 1, 2, 6, 7, 8, 12, 15, 16}) {
      char format[16];
      std::snprintf(format, sizeof format, "%%.%d%s", precision, conversion);
      for (double value : values) {
        char expected[512];
        const int length = std::snprintf(expected, sizeof expected, format, value);
        char got[512];
        ASSERT_EQ(FormatDouble(value, precision, conversion, got, sizeof got), length) << format << " " << value;
        ASSERT_STREQ(got, expected) << format << " " << value;
      }
    }
  }
}

TEST(TextNumbers, RoundTripFormatReadsBackExactly) {
  const double values[] = {0.3125, 0.1, 1.0 / 3.0, 5e-5, -2.5e-12, 1e300, 4.9e-324};
  for (double v : values) {
    char buf[40];
    ASSERT_GT(FormatDoubleRoundTrip(v, buf, sizeof buf), 0);
    double back;
    ASSERT_EQ(ParseDouble(&back, buf), 0) << buf;
    EXPECT_EQ(back, v) << buf;
  }
}

TEST(TextNumbers, FormatInteger) {
  char buf[12];
  EXPECT_EQ(FormatInteger(-2147483647 - 1, buf), 11);
  EXPECT_STREQ(buf, "-2147483648");
  EXPECT_EQ(FormatInteger(0, buf), 1);
  EXPECT_STREQ(buf, "0");
}

TEST(TextNumbers, ParseInteger) {
  struct Case {
    const char* text;
    int result;
    std::int32_t value;
  } cases[] = {
      {"42", 0, 42},          {"42 ", -1, 42},   {"", 0, 0},
      {"-17", 0, -17},        {"+8", 0, 8},      {"2147483647", 0, 2147483647},
      {"-2147483648", 0, -2147483647 - 1},      {"2147483648", -1, 214748364},
      {"12x", -1, 12},        {"-", -1, 0},      {"x", -1, 0},
  };
  for (const auto& c : cases) {
    std::int32_t v = 99;
    EXPECT_EQ(ParseInteger(&v, c.text), c.result) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

TEST(TextNumbers, ParseDouble) {
  struct Case {
    const char* text;
    int result;
    double value;
  } cases[] = {
      {"1.5", 0, 1.5},  {"-2e-12", 0, -2e-12}, {"", 0, 0.0},   {"3.25 ", -1, 3.25},
      {"1e999", -1, 0}, {"abc", -1, 0},        {"+0.5", 0, 0.5}, {"nan", -1, 0},
      {"inf", -1, 0},   {".5", 0, 0.5},        {"5.", 0, 5.0},
  };
  for (const auto& c : cases) {
    double v = 99;
    EXPECT_EQ(ParseDouble(&v, c.text), c.result) << c.text;
    if (c.result == 0 || c.value != 0) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
}

// What ParseDouble must give: from_chars over the whole text, finite.
int ReferenceParseDouble(const std::string& text, double* value) {
  const char* first = text.data();
  const char* last = first + text.size();
  *value = 0;
  if (first == last) return 0;
  if (*first == '+' && first + 1 < last && first[1] != '-' && first[1] != '+') ++first;
  double v = 0;
  auto r = std::from_chars(first, last, v, std::chars_format::general);
  if (r.ec != std::errc()) return -1;
  *value = v;
  return r.ptr == last && std::isfinite(v) ? 0 : -1;
}

void ExpectSameAsReference(const std::string& text) {
  double expected = 0, got = 0;
  const int status = ReferenceParseDouble(text, &expected);
  ASSERT_EQ(ParseDouble(&got, text.c_str()), status) << text;
  EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << text << ": " << got << " vs " << expected;
}

// Short decimals are read without from_chars; the values are the same bits.
TEST(TextNumbers, ParseDoubleGivesFromCharsBitsForEveryShape) {
  const char* texts[] = {
      "0", "-0", "0.0000000E+00", "-0.0000000E+00", "1", "-2.0000000E-12", "0.00030000", "300.00030000", ".5",
      "5.", "-.5", "1e22", "1e23", "1e-22", "1e-23", "9007199254740992", "9007199254740993", "9007199254740995",
      "1234567890123456789", "12345678901234567890", "0.1234567890123456789", "0.12345678901234567890",
      "4.9406564584124654E-324", "1.7976931348623157E+308", "2.2250738585072014E-308", "1e0000", "1e00001",
      "1e+5", "1E-5", "1e", "1e+", "1e-", "-", ".", "-.", "e5", "1.2.3", "1e5.0", "0x10", "1f", "--1", "+-1",
      "+1.5", "++1", "1 ", " 1", "inf", "-nan", "1e400", "1e-400", "123456789e-30", "3.0000000e-04",
      "0.000000000000000000000000000001", "100000000000000000000000e-10",
  };
  for (const char* text : texts) ExpectSameAsReference(text);
  // The shapes event tables and settings are written in, over the range of
  // mantissas and exponents the short path takes and beyond.
  XorShift64 next{88172645463325252ull};
  const char* formats[] = {"%.*E", "%.*e", "%.*f", "%.*g"};
  for (int i = 0; i < 20000; ++i) {
    const double mantissa = static_cast<double>(next() % 100000000000ull) / 1e5;
    const int exponent = static_cast<int>(next() % 61) - 30;
    const double value = (next() % 2 ? -1 : 1) * mantissa * std::pow(10.0, exponent);
    const int precision = static_cast<int>(next() % 18);
    char buf[512];
    std::snprintf(buf, sizeof buf, formats[i % 4], precision, value);
    ExpectSameAsReference(buf);
  }
}

TEST(TextNumbers, SpansParseOnlyTheirOwnCharacters) {
  const std::string text = "12.5e1x";
  double real = 0;
  EXPECT_EQ(ParseDouble(&real, std::string_view(text).substr(0, 4)), 0);
  EXPECT_EQ(real, 12.5);
  EXPECT_EQ(ParseDouble(&real, std::string_view(text).substr(0, 6)), 0);
  EXPECT_EQ(real, 125.0);
  EXPECT_EQ(ParseDouble(&real, std::string_view(text)), -1);
  EXPECT_EQ(ParseDouble(&real, std::string_view(text).substr(0, 0)), 0);
  EXPECT_EQ(real, 0.0);
  std::int32_t integer = 0;
  EXPECT_EQ(ParseInteger(&integer, std::string_view(text).substr(0, 2)), 0);
  EXPECT_EQ(integer, 12);
  EXPECT_EQ(ParseInteger(&integer, std::string_view(text).substr(0, 3)), -1);
  EXPECT_EQ(integer, 12);
  EXPECT_EQ(ParseInteger(&integer, std::string_view("-", 1)), -1);
}

// The quick reading hands back where a short decimal's text ends, for the
// caller to check that its token ends there, and null for anything the
// general parsers must read.
TEST(TextNumbers, QuickReadingEndsWhereTheShortNumberEnds) {
  struct Case {
    const char* text;
    int decimalEnd;  // -1: null
    double decimal;
    int integerEnd;  // -1: null
    std::int32_t integer;
  } cases[] = {
      {"12.5e1x", 6, 125.0, 2, 12},
      {"-0.25 7", 5, -0.25, 2, 0},
      {"+3", -1, 0, 2, 3},
      {"1e00015", 6, 10.0, 1, 1},  // an exponent of 4 digits at most: the fifth is left
      {"1e", -1, 0, 1, 1},
      {".5", 2, 0.5, -1, 0},
      {"2147483648", 10, 2147483648.0, -1, 0},
      {"-2147483648", 11, -2147483648.0, 11, -2147483647 - 1},
      {"9007199254740992", 16, 9007199254740992.0, -1, 0},
      {"1234567890123456789", -1, 0, -1, 0},
      {"12345678901234567890", -1, 0, -1, 0},
      {"9007199254740993", -1, 0, -1, 0},
      {"1e23", -1, 0, 1, 1},
      {"x", -1, 0, -1, 0},
      {"", -1, 0, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const char* first = c.text;
    const char* last = first + std::strlen(first);
    double decimal = 99;
    const char* decimalEnd = ReadShortDecimal(first, last, &decimal);
    if (c.decimalEnd < 0) {
      EXPECT_EQ(decimalEnd, nullptr);
      EXPECT_EQ(decimal, 99);
    } else {
      EXPECT_EQ(decimalEnd, first + c.decimalEnd);
      if (c.decimal != 0) {
        EXPECT_EQ(decimal, c.decimal);
      }
    }
    std::int32_t integer = 99;
    const char* integerEnd = ReadShortInteger(first, last, &integer);
    if (c.integerEnd < 0) {
      EXPECT_EQ(integerEnd, nullptr);
      EXPECT_EQ(integer, 99);
    } else {
      EXPECT_EQ(integerEnd, first + c.integerEnd);
      EXPECT_EQ(integer, c.integer);
    }
  }
}

}  // namespace
