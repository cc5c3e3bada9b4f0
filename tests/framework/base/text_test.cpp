/*
 * Runs the text readers, line skippers, byte swaps and text conversions on short inputs with known
 * results. The readers move a caller's cursor and stop at an end pointer, so the tests check where
 * the cursor rests as well as what was read: the next reader starts from there. Conversions and
 * copies are checked at the edge of their buffers.
 */
#include "framework/base/text.h"
#include "framework/base/wide_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Keeps a text with the cursor and end pointers into it. The pointers refer to this object's own
// string, so a copied Scan would still point into the original. The string must stay declared
// first, since both pointers are initialised from it.
struct Scan {
  std::string text;
  const char* cur;
  const char* end;
  explicit Scan(std::string t) : text(std::move(t)), cur(text.data()), end(text.data() + text.size()) {}
  std::size_t pos() const { return static_cast<std::size_t>(cur - text.data()); }
};

TEST(TextTokens, StopsAtTabAndLeavesCursorOnIt) {
  Scan s("12.5\t3");
  char out[40];
  ReadTextToken(&s.cur, out, 0, sizeof out, s.end);
  EXPECT_STREQ(out, "12.5");
  EXPECT_EQ(*s.cur, '\t');
}

// The expected length and cursor position for a run of equal letters read into outSize bytes, one
// of which is kept for the terminator.
struct LongTokenCase {
  int letters;
  int outSize;
  const char* expectToken;  // nullptr: that many leading letters
  int expectLen;
  std::size_t expectPos;
};

TEST(TextTokens, FortyCharacterRule) {
  const LongTokenCase cases[] = {
      {45, 64, "", 0, 40},     // given up: empty, cursor after the 40th letter
      {45, 32, nullptr, 31, 31},  // cut by the buffer first
      {40, 64, nullptr, 40, 40},  // exactly 40 then the end of the text: kept
      {45, 41, nullptr, 40, 40},  // outSize - 1 reached at 40: cut, not given up
  };
  for (const auto& c : cases) {
    Scan s(std::string(static_cast<std::size_t>(c.letters), 'a'));
    char out[128];
    // Filled with letters, so that the length measured below depends on the terminator the reader
    // itself writes.
    std::memset(out, 'x', sizeof out);
    ReadTextToken(&s.cur, out, 0, c.outSize, s.end);
    EXPECT_EQ(std::strlen(out), static_cast<std::size_t>(c.expectLen)) << c.letters << "/" << c.outSize;
    EXPECT_EQ(s.pos(), c.expectPos) << c.letters << "/" << c.outSize;
  }
  // Exactly 40 followed by a space is an ordinary token.
  Scan s(std::string(40, 'b') + " x");
  char out[64];
  ReadTextToken(&s.cur, out, 0, sizeof out, s.end);
  EXPECT_EQ(std::strlen(out), 40u);
  EXPECT_EQ(*s.cur, ' ');
}

TEST(TextTokens, NumberTokenStopsAtFixedAndFreeMarkers) {
  for (const char* t : {"0.25F", "0.25U"}) {
    Scan s(t);
    char out[40];
    ReadNumberToken(&s.cur, out, 0, sizeof out, s.end);
    EXPECT_STREQ(out, "0.25");
    // The four characters of "0.25" are taken, and the marker at index 4 is left for the caller to
    // read.
    EXPECT_EQ(*s.cur, t[4]);
  }
  // The plain token reader keeps the letter.
  Scan s("0.25F");
  char out[40];
  ReadTextToken(&s.cur, out, 0, sizeof out, s.end);
  EXPECT_STREQ(out, "0.25F");
}

// Unlike a token, a field keeps its inner spaces and steps over its delimiter. A line end is left
// unread, so the caller can tell that the row is over.
TEST(TextTokens, FieldConsumesDelimiterAndStopsAtLineEnd) {
  Scan s("abc,def");
  char out[40];
  ReadTextField(&s.cur, ',', out, sizeof out, s.end);
  EXPECT_STREQ(out, "abc");
  EXPECT_EQ(*s.cur, 'd');
  Scan t("a b\r\nc");
  ReadTextField(&t.cur, ',', out, sizeof out, t.end);
  EXPECT_STREQ(out, "a b");
  EXPECT_EQ(*t.cur, '\r');
}

TEST(TextLines, BlankLineEndAndNextLine) {
  // Success passes the line end and the next line's indentation too. Without a line end the blanks
  // are still skipped but the result is false, also when the text simply runs out.
  Scan a("  \r\n  x");
  EXPECT_TRUE(SkipBlankLineEnd(&a.cur, a.end));
  EXPECT_EQ(*a.cur, 'x');
  Scan b("  x");
  EXPECT_FALSE(SkipBlankLineEnd(&b.cur, b.end));
  EXPECT_EQ(*b.cur, 'x');
  Scan c("   ");
  EXPECT_FALSE(SkipBlankLineEnd(&c.cur, c.end));
  EXPECT_EQ(c.cur, c.end);

  // The last text shows that a carriage return and line feed, an empty line and indentation are
  // all crossed in one call.
  for (const char* text : {"one two\rnext", "one two\nnext", "one two\r\n\r\n  next"}) {
    Scan s(text);
    EXPECT_TRUE(SkipToNextLine(&s.cur, s.end)) << text;
    EXPECT_EQ(*s.cur, 'n') << text;
  }
  Scan last("no line end");
  EXPECT_FALSE(SkipToNextLine(&last.cur, last.end));
  EXPECT_EQ(last.cur, last.end);
}

TEST(ByteOrder, WordPairToDouble) {
  std::uint32_t words[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
  double v;
  ConvertWordPairToDouble(words, &v);
  EXPECT_EQ(v, -1.0);
  // The low word comes first and the pair is signed: 1 in the second word is 2 to the 32nd, and
  // all bits set is -1.
  std::uint32_t big[2] = {0u, 1u};
  ConvertWordPairToDouble(big, &v);
  EXPECT_EQ(v, 4294967296.0);
}

TEST(ByteOrder, SwapsEachValueInPlace) {
  unsigned char b32[] = {1, 2, 3, 4, 5, 6, 7, 8};
  SwapBytes32(b32, 2);
  const unsigned char e32[] = {4, 3, 2, 1, 8, 7, 6, 5};
  EXPECT_EQ(std::memcmp(b32, e32, 8), 0);
  unsigned char b16[] = {1, 2, 3, 4};
  SwapBytes16(b16, 2);
  const unsigned char e16[] = {2, 1, 4, 3};
  EXPECT_EQ(std::memcmp(b16, e16, 4), 0);
  // The count is in values, not bytes: one value swaps eight bytes and the ninth must stay.
  unsigned char b64[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  SwapBytes64(b64, 1);
  const unsigned char e64[] = {8, 7, 6, 5, 4, 3, 2, 1, 9};
  EXPECT_EQ(std::memcmp(b64, e64, 9), 0);
}

TEST(TextConversion, WideAndNarrowAreBoundedAndTerminated) {
  char16_t wide[8];
  // The returned count includes the terminator: five characters and a zero make 6, as the two
  // bytes of the micro sign become one unit.
  EXPECT_EQ(ConvertToWideText("pA \xC2\xB5s", wide, 8), 6);
  EXPECT_EQ(wide[3], u'\u00B5');
  EXPECT_EQ(wide[5], u'\0');
  EXPECT_EQ(ConvertToWideText("abcdefghij", wide, 4), 4);
  EXPECT_EQ(std::u16string(wide), u"abc");
  char narrow[5];
  // Three signs would need six bytes and a terminator. Two fit in five bytes, so the third is
  // dropped whole.
  EXPECT_EQ(ConvertToNarrowText(u"\u00B5\u00B5\u00B5", narrow, sizeof narrow), 5);
  EXPECT_STREQ(narrow, "\xC2\xB5\xC2\xB5");  // never half a character
}

TEST(TextWrappers, CompareAndFind) {
  EXPECT_EQ(CompareText("abc", "abd"), -1);
  EXPECT_EQ(CompareText("abc", "abc"), 0);
  EXPECT_EQ(CompareText("\xE9", "e"), 1);  // unsigned bytes
  EXPECT_STREQ(FindCharInSet("a,b;c", ";,"), ",b;c");
  EXPECT_EQ(FindCharInSet("abc", "xyz"), nullptr);
  char pad[6];
  std::memset(pad, 'x', sizeof pad);
  // The copy fills all 5 bytes, padding "ab" with zeros, and leaves the sixth alone.
  CopyStringBounded(pad, "ab", 5);
  EXPECT_EQ(std::memcmp(pad, "ab\0\0\0x", 6), 0);
}

}  // namespace
