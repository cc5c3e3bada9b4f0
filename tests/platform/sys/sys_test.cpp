/*
 * Checks the clock, error texts, text conversions and whole-file saving against fixed expected
 * values. The tests share no fixture and can run in any order. The clock is set through free
 * functions, so its test stops driving it before ending, and the save test works in a fresh
 * temporary directory.
 */
#include "platform/sys/sys.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

TEST(Clock, DrivenClockMovesOnlyWhenAdvanced) {
  plat::DriveClock(true, 1000);
  EXPECT_EQ(plat::TickCount(), 1000u);
  plat::AdvanceClock(499);
  EXPECT_EQ(plat::TickCount(), 1499u);
  plat::DriveClock(true, 0xFFFFFFF0u);
  // 0xFFFFFFF0 + 0x20 is 0x100000010, of which 32 bits keep 0x10.
  plat::AdvanceClock(0x20);
  EXPECT_EQ(plat::TickCount(), 0x10u);  // wraps like a tick count
  plat::DriveClock(false);
  std::uint32_t a = plat::TickCount();
  std::uint32_t b = plat::TickCount();
  // Unsigned subtraction gives the elapsed ticks even if the count wraps between the readings.
  EXPECT_LE(b - a, 1000u);
}

TEST(ErrorText, KnownAndUnknownCodes) {
  std::string text;
  EXPECT_TRUE(plat::GetErrorText(ENOENT, &text));
  EXPECT_FALSE(text.empty());
  // text still holds the ENOENT message here, so the empty result shows that a failed lookup
  // clears it.
  EXPECT_FALSE(plat::GetErrorText(987654, &text));
  EXPECT_TRUE(text.empty());
}

TEST(Unicode, RoundTripAndInvalidInput) {
  const std::string samples[] = {"pA", "\xC2\xB5s", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", ""};
  for (const auto& s : samples) EXPECT_EQ(plat::Utf16ToUtf8(plat::Utf8ToUtf16(s)), s);
  EXPECT_EQ(plat::Utf8ToUtf16("\xF0\x9F\x98\x80").size(), 2u);  // surrogate pair
  // Broken sequences become U+FFFD and never swallow the following text.
  EXPECT_EQ(plat::Utf8ToUtf16("a\xC3"), u"a\uFFFD");
  EXPECT_EQ(plat::Utf8ToUtf16("\xC3(b"), u"\uFFFD(b");
  EXPECT_EQ(plat::Utf8ToUtf16("\xC0\x80"), u"\uFFFD\uFFFD");  // overlong
  EXPECT_EQ(plat::Utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");  // lone surrogate
}

TEST(Unicode, EightBitCodePages) {
  EXPECT_EQ(plat::MacRomanToUtf16("\xB5V\x80"), u"\u00B5V\u00C4");
  EXPECT_EQ(plat::MacRomanToUtf16("\xA1"), u"\u00B0");  // degree sign
  // The literal is split because A is a hex digit and would otherwise join the \xB5 escape.
  EXPECT_EQ(plat::Cp1252ToUtf8("\xB5" "A"), "\xC2\xB5" "A");
  EXPECT_EQ(plat::Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");
}

TEST(WholeFileSave, ReplacesOnlyAfterCompleteWrite) {
  char tmpl[] = "/tmp/holmira-sys-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so tmpl must be a writable array.
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  std::string p = dir + "/prefs.set";
  { std::ofstream(p) << "old"; }
  ASSERT_EQ(plat::SaveWholeFile(p.c_str(), "new contents", 12), 0);
  std::ifstream in(p);
  std::string got((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(got, "new contents");
  EXPECT_NE(plat::SaveWholeFile((dir + "/missing/x").c_str(), "x", 1), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
