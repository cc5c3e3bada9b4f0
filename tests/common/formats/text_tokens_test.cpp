// The token readers of event tables and preferences files, and the exact
// number texts of the written settings.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/formats/event_table_tokens.h"
#include "common/formats/number_text.h"
#include "common/formats/preferences_token.h"
#include "framework/base/decimal.h"

namespace {

// Every token of a text as the event-table reader sees it ("!" marks a token
// that was too long).
std::vector<std::string> EventTableTokens(const std::string& text) {
  std::vector<std::string> tokens;
  const char* cursor = text.data();
  const char* end = text.data() + text.size();
  // Holds 39 characters and the closing NUL, as the longest-token cases below show.
  char token[kEventTableTokenSize];
  bool tooLong = false;
  while (ReadEventTableToken(&cursor, end, token, &tooLong)) {
    // A successful read gives either a too-long mark or some text. This holds for the texts passed
    // here; a token that begins with a NUL would read as empty.
    EXPECT_TRUE(tooLong || token[0] != '\0');
    tokens.push_back(tooLong ? "!" : token);
  }
  // The reader answers false only once the separators at the end are consumed too, so nothing may
  // be left over.
  EXPECT_EQ(cursor, end);
  return tokens;
}

// The limit is tested from both sides: 39 characters are a token, 40 are not. The 80-character run
// must give a single "!", not two.
TEST(EventTableTokens, SeparatorsAndTheLongestToken) {
  const std::string longest(39, 'a');
  const std::string tooLong(40, 'b');
  struct Case {
    std::string text;
    std::vector<std::string> tokens;
  };
  const Case cases[] = {
      {"", {}},
      {" \t\r\n", {}},
      {"5\r\nFile\tpClamp6 x", {"5", "File", "pClamp6", "x"}},
      {"a\n\nb", {"a", "b"}},
      {longest + " c", {longest, "c"}},
      // A run longer than a token is one bad token, not a cut one and a rest.
      {tooLong + "\tc", {"!", "c"}},
      {"c " + tooLong + tooLong, {"c", "!"}},
  };
  for (const Case& c : cases) EXPECT_EQ(EventTableTokens(c.text), c.tokens) << c.text;
}

// A token read where it stands is what a copy of it reads as: up to a NUL,
// empty when too long, with the cursor behind the whole run either way.
TEST(EventTableTokens, TokensInPlaceReadAsTheirCopies) {
  using namespace std::string_literals;
  // The literals are split behind "\0" so that a digit after it is not taken into the octal
  // escape: "\07" would be one character. The s suffix keeps the bytes behind each NUL.
  const std::string texts[] = {
      "5\r\nFile\tpClamp6 x"s, "1.5\0""7 2"s, "\0""abc\t1"s, "File\0x"s, std::string(39, '7') + "\n",
      std::string(40, '7'), std::string(38, '1') + "\0"s + "99 3"s, "  \t"s, "\0"s,
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    const char* end = text.data() + text.size();
    // Each reader has its own cursor over the same text, and both must stand at the same place
    // after every token.
    const char* copyCursor = text.data();
    const char* spanCursor = text.data();
    for (;;) {
      char copy[kEventTableTokenSize];
      bool copyTooLong = false;
      std::string_view span;
      bool spanTooLong = false;
      const bool copied = ReadEventTableToken(&copyCursor, end, copy, &copyTooLong);
      // Fatal, like the cursor check below: once the readers drift apart, later comparisons would
      // pair different tokens.
      ASSERT_EQ(ReadEventTableToken(&spanCursor, end, &span, &spanTooLong), copied);
      ASSERT_EQ(spanCursor, copyCursor);
      EXPECT_EQ(spanTooLong, copyTooLong);
      // The copy ends at its first NUL while the span carries its own length, so equality shows
      // that the span was cut there as well.
      EXPECT_EQ(std::string(span), std::string(copy));
      // Leaves only after the comparisons, so the last, failing read is checked too.
      if (!copied) break;
    }
  }
  // A NUL ends a number's text, as it ends a copied token.
  const std::string number = "1.5\0""7 2"s;
  const char* cursor = number.data();
  double real = 0;
  // The run is "1.5", a NUL and "7". The value is 1.5, but the cursor moves behind the 7, so the
  // integer read next is 2.
  EXPECT_EQ(ReadEventTableDouble(&cursor, number.data() + number.size(), &real), 0);
  EXPECT_EQ(real, 1.5);
  std::int32_t integer = 0;
  EXPECT_EQ(ReadEventTableInteger(&cursor, number.data() + number.size(), &integer), 0);
  EXPECT_EQ(integer, 2);
}

// Status 0 is success and -1 failure. 2147483648 is one more than a 32-bit integer holds, so it
// reads only as a real number. The 1 with 45 zeros fails both ways, being 46 characters long,
// although a double could hold its value.
TEST(EventTableTokens, NumbersParseWholeTokensOnly) {
  struct Case {
    std::string text;
    int integerStatus;
    std::int32_t integer;
    int realStatus;
    double real;
  };
  const Case cases[] = {
      {"12\t", 0, 12, 0, 12.0},
      {"  -3", 0, -3, 0, -3.0},
      {"1.5E-03", -1, 0, 0, 1.5e-3},
      {"x", -1, 0, -1, 0},
      {"12x", -1, 0, -1, 0},
      {"", -1, 0, -1, 0},
      {"2147483648", -1, 0, 0, 2147483648.0},
      {"1" + std::string(45, '0'), -1, 0, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const char* cursor = c.text.data();
    // 99 is no expected result, so a reader that reports success without storing a value is
    // caught. After a failure the value is not checked.
    std::int32_t integer = 99;
    EXPECT_EQ(ReadEventTableInteger(&cursor, c.text.data() + c.text.size(), &integer), c.integerStatus);
    if (c.integerStatus == 0) {
      EXPECT_EQ(integer, c.integer);
    }
    // Back to the start, since the integer read has moved the cursor.
    cursor = c.text.data();
    double real = 99;
    EXPECT_EQ(ReadEventTableDouble(&cursor, c.text.data() + c.text.size(), &real), c.realStatus);
    if (c.realStatus == 0) {
      EXPECT_EQ(real, c.real);
    }
  }
}

TEST(EventTableTokens, SkippingNeedsEveryToken) {
  const std::string text = "a b c";
  const char* cursor = text.data();
  EXPECT_TRUE(SkipEventTableTokens(&cursor, text.data() + text.size(), 2));
  EXPECT_STREQ(cursor, " c");
  // One token is left and two are asked for, so this fails.
  EXPECT_FALSE(SkipEventTableTokens(&cursor, text.data() + text.size(), 2));
}

TEST(PreferencesToken, TokensOfAtMostThirtyNineCharacters) {
  const std::string longest(39, '7');
  struct Case {
    std::string text;
    bool ok;
    std::string token;
    // A token that is too long leaves the cursor at 39, inside the run, whereas the event-table
    // reader goes behind the whole run.
    std::size_t after;  // cursor position after the read
  };
  const Case cases[] = {
      {"  \r\n 12.5 x", true, "12.5", 9},
      {"Vyr5", true, "Vyr5", 4},
      {longest + "\r\n", true, longest, 39},
      {longest + "7", false, "", 39},
      {" \t\r\n", false, "", 4},
      {"", false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const char* cursor = c.text.data();
    // Room for 39 characters and the NUL. The buffer must hold an empty string after a failed
    // read, as the next checks compare it.
    char token[40];
    EXPECT_EQ(ReadPreferencesToken(&cursor, token, sizeof token, c.text.data() + c.text.size()), c.ok);
    EXPECT_EQ(std::string(token), c.token);
    EXPECT_EQ(static_cast<std::size_t>(cursor - c.text.data()), c.after);
  }
}

TEST(NumberText, ExactExponentTextReadsBackExactly) {
  // 1/3 cannot survive with two decimals, so the function must add digits. The second argument
  // acts as a minimum: 1e-4 keeps exactly the two or six places asked for.
  for (double value : {1.0 / 3.0, 0.3125, 1e-4, 2.5e-5, 123456.789, -7.0e-13, 1.0, 0.0}) {
    std::string text = ExactExponentText(value, 2);
    double back = 0;
    ASSERT_EQ(ParseDouble(&back, text.c_str()), 0) << text;
    // Compared without a tolerance, as the text must give back the very same double.
    EXPECT_EQ(back, value) << text;
    EXPECT_NE(text.find('E'), std::string::npos) << text;
    EXPECT_LE(text.size(), 39u) << "fits the readers' tokens";
  }
  EXPECT_EQ(ExactExponentText(1e-4, 2), "1.00E-04") << "values the short form holds keep it";
  EXPECT_EQ(ExactExponentText(1e-3, 6), "1.000000E-03");
}

}  // namespace
