/*
 * Checks the helpers the readers share: sample file handles, system error texts, UTF-8 and UTF-16
 * conversion, rounding, overflow-checked arithmetic and decoding of fields from raw bytes. The
 * file tests write known bytes into a fresh folder, open them by their UTF-16 name and compare
 * what comes back. The others run tables of inputs and expected results, with output buffers often
 * filled with a marker first, so that a write past the bound shows. Tests that open a FIFO set an
 * alarm before and clear it afterwards, as an open that waits would otherwise hang the run.
 */
#include "readers/common/reader_common.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/sys/sys.h"
#include "tests/support/bound_socket.h"

namespace {

// A scratch folder per test, removed afterwards.
class SampleFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/readers_common_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The stream is closed when the function returns, so the bytes are in the file before the caller
  // opens it.
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::string path = dir_ + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  static std::u16string WidePath(const std::string& utf8) {
    // UTF-8 text of n bytes never needs more than n UTF-16 units, so size + 1 has room for the
    // result and its terminator.
    std::vector<char16_t> buf(utf8.size() + 1);
    EXPECT_GT(ConvertAnsiToWide(utf8.c_str(), buf.data(), static_cast<std::int32_t>(buf.size())), 0);
    return std::u16string(buf.data());
  }

  std::string dir_;
};

// Byte i is (7 * i + 1) mod 256: 1, 8, 15 and so on. As 7 and 256 share no factor, no value
// repeats within 256 bytes, so a read from a wrong position shows.
std::vector<std::uint8_t> Ramp(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return v;
}

// ---------------------------------------------------------------- files

TEST_F(SampleFileTest, OpensNonAsciiNameReadsAndReportsSize) {
  // A name with a two-byte, a three-byte and a four-byte UTF-8 character:
  // the UTF-16 name must reach the system as the same UTF-8 path.
  std::string path = Write("r\xC3\xA9sum\xE2\x82\xAC_\xF0\x9F\x98\x80.abf", Ramp(100));
  std::u16string name = WidePath(path);
  SampleFileHandle f = kNullSampleFile;
  ASSERT_EQ(OpenSampleFile(&f, name.c_str(), 0), 0);
  ASSERT_NE(f, kNullSampleFile);
  std::uint64_t size = 0;
  EXPECT_EQ(GetSampleFileSize(f, &size), 0);
  EXPECT_EQ(size, 100u);
  std::vector<std::uint8_t> got(100);
  EXPECT_EQ(ReadSampleFileExact(f, got.data(), got.size()), 0);
  EXPECT_EQ(got, Ramp(100));
  EXPECT_EQ(CloseSampleFile(f), 0);
}

TEST_F(SampleFileTest, OpenFailuresGiveErrnoAndNullHandle) {
  std::string missing = dir_ + "/missing.abf";
  // A FIFO would make the open wait for a writer for ever (the alarm ends a
  // test that would hang): it is refused at once, as every file that is not
  // a regular one, with the code the platform layer gives it.
  std::string fifo = dir_ + "/fifo.abf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int notRegular = plat::kErrorNotRegularFile;
  struct Case {
    std::u16string name;
    int mode;
    int expected;
  } cases[] = {
      {WidePath(missing), 0, ENOENT},
      {WidePath(dir_), 0, EISDIR},
      {u"", 0, ENOENT},
      {WidePath(fifo), 0, notRegular},
      {WidePath(fifo), 1, notRegular},
      {u"/dev/null", 0, notRegular},
  };
  ::alarm(20);
  for (const Case& c : cases) {
    // Starts with a stale value, so the null expected after a failure must have been written by
    // the open.
    SampleFileHandle f = 42;
    EXPECT_EQ(OpenSampleFile(&f, c.name.c_str(), c.mode), c.expected);
    EXPECT_EQ(f, kNullSampleFile);
  }
  ::alarm(0);
  SampleFileHandle f = 42;
  // A null name is an argument error, EINVAL, while the empty name in the table above is a file
  // that does not exist, ENOENT.
  EXPECT_EQ(OpenSampleFile(&f, nullptr, 0), EINVAL);
  EXPECT_EQ(f, kNullSampleFile);
}

TEST_F(SampleFileTest, ExclusiveModeRefusesASecondWriterButSharedReadersCoexist) {
  std::u16string name = WidePath(Write("x.dat", Ramp(10)));
  SampleFileHandle a, b, c, d;
  ASSERT_EQ(OpenSampleFile(&a, name.c_str(), 0), 0);
  ASSERT_EQ(OpenSampleFile(&b, name.c_str(), 0), 0);
  // Mode 1 is the exclusive one. It succeeds although two mode 0 handles are open; only the second
  // mode 1 open below is refused, for as long as c stays open.
  ASSERT_EQ(OpenSampleFile(&c, name.c_str(), 1), 0);
  EXPECT_NE(OpenSampleFile(&d, name.c_str(), 1), 0);
  EXPECT_EQ(d, kNullSampleFile);
  CloseSampleFile(a);
  CloseSampleFile(b);
  CloseSampleFile(c);
}

TEST_F(SampleFileTest, ShortReadIsReportedNotPaddedWithStaleBytes) {
  std::u16string name = WidePath(Write("short.dat", Ramp(10)));
  SampleFileHandle f;
  ASSERT_EQ(OpenSampleFile(&f, name.c_str(), 0), 0);

  // "Up to n" read: the count tells what arrived, the rest is untouched.
  std::vector<std::uint8_t> buf(16, 0xEE);
  std::size_t got = 99;
  EXPECT_EQ(ReadSampleFileBytes(f, buf.data(), buf.size(), &got), 0);
  EXPECT_EQ(got, 10u);
  EXPECT_EQ(buf[9], Ramp(10)[9]);
  EXPECT_EQ(buf[10], 0xEE);

  // Exact reads treat the early end as failure.
  ASSERT_EQ(SeekSampleFile(f, 4, 0), 0);
  // From offset 4 of a 10-byte file 7 bytes are one too many, while 6 reach exactly to the end.
  // The seek is repeated so that the second read does not depend on where a short read leaves the
  // position.
  EXPECT_EQ(ReadSampleFileExact(f, buf.data(), 7), kSampleFileShortRead);
  ASSERT_EQ(SeekSampleFile(f, 4, 0), 0);
  EXPECT_EQ(ReadSampleFileExact(f, buf.data(), 6), 0);
  // Positioned reads have the same edge: 5 + 6 is past 10, and at offset 10 even one byte is
  // short, yet a read of no bytes succeeds there.
  EXPECT_EQ(ReadSampleFileAt(f, 5, buf.data(), 6), kSampleFileShortRead);
  EXPECT_EQ(ReadSampleFileAt(f, 10, buf.data(), 1), kSampleFileShortRead);
  EXPECT_EQ(ReadSampleFileAt(f, 10, buf.data(), 0), 0);
  // An offset this large is refused as a bad argument and not reported as an early end.
  EXPECT_EQ(ReadSampleFileAt(f, UINT64_MAX, buf.data(), 1), EINVAL);
  CloseSampleFile(f);
}

TEST_F(SampleFileTest, SeekOriginsAndPositionedReads) {
  std::u16string name = WidePath(Write("seek.dat", Ramp(64)));
  const std::vector<std::uint8_t> ramp = Ramp(64);
  SampleFileHandle f;
  ASSERT_EQ(OpenSampleFile(&f, name.c_str(), 0), 0);
  // Origin 0 counts from the start, 1 from the current position and 2 from the end, so {10, -4, 2}
  // lands on 64 - 4 = 60. An unknown origin, here 7, acts like 0.
  struct Case {
    std::int64_t start;  // position before the seek
    std::int64_t offset;
    int origin;
    std::int64_t expected;
  } cases[] = {
      {10, 20, 0, 20}, {10, 5, 1, 15},  {10, -4, 2, 60},
      {10, 3, 7, 3},   {10, -3, 1, 7},  {10, 100, 0, 100},  // beyond the end is allowed, reads then fail
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SeekSampleFile(f, c.start, 0), 0);
    std::int64_t pos = -1;
    ASSERT_EQ(SeekSampleFile(f, c.offset, c.origin, &pos), 0);
    EXPECT_EQ(pos, c.expected) << c.offset << " origin " << c.origin;
    // Reading one byte shows that the file really stands where the seek said, not just that the
    // number is right.
    std::uint8_t b = 0;
    if (c.expected < 64) {
      EXPECT_EQ(ReadSampleFileExact(f, &b, 1), 0);
      EXPECT_EQ(b, ramp[static_cast<std::size_t>(c.expected)]);
    } else {
      EXPECT_EQ(ReadSampleFileExact(f, &b, 1), kSampleFileShortRead);
    }
  }
  // A target before the start of the file is refused.
  EXPECT_EQ(SeekSampleFile(f, -1, 0), EINVAL);

  // A positioned read neither uses nor moves the current position.
  ASSERT_EQ(SeekSampleFile(f, 2, 0), 0);
  std::uint8_t four[4];
  ASSERT_EQ(ReadSampleFileAt(f, 40, four, 4), 0);
  EXPECT_EQ(four[0], ramp[40]);
  EXPECT_EQ(four[3], ramp[43]);
  std::int64_t pos = -1;
  // A seek by 0 from the current position reports the position without moving it; it must still be
  // the 2 set before the positioned read.
  ASSERT_EQ(SeekSampleFile(f, 0, 1, &pos), 0);
  EXPECT_EQ(pos, 2);
  CloseSampleFile(f);
}

TEST_F(SampleFileTest, OperationsOnAClosedHandleReportErrno) {
  std::uint64_t size;
  std::uint8_t b;
  EXPECT_EQ(GetSampleFileSize(kNullSampleFile, &size), EBADF);
  EXPECT_EQ(ReadSampleFileExact(kNullSampleFile, &b, 1), EBADF);
  EXPECT_EQ(ReadSampleFileAt(kNullSampleFile, 0, &b, 1), EBADF);
  EXPECT_EQ(SeekSampleFile(kNullSampleFile, 0, 0), EBADF);
  // Closing the null handle succeeds, unlike the other operations, so cleanup code can close a
  // handle that was never opened.
  EXPECT_EQ(CloseSampleFile(kNullSampleFile), 0);
}

// ---------------------------------------------------------------- texts

TEST(FormatSystemErrorText, KnownCodeGivesSystemTextCutToBuffer) {
  char16_t buf[64];
  EXPECT_EQ(FormatSystemErrorText(ENOENT, buf, 64), 1);
  EXPECT_EQ(std::u16string(buf), u"No such file or directory");
  char16_t small[4];
  // Cutting is no failure: 4 units hold three characters and the terminator, and the result is
  // still 1.
  EXPECT_EQ(FormatSystemErrorText(ENOENT, small, 4), 1);
  EXPECT_EQ(std::u16string(small), u"No ");
}

// A FIFO, a socket or a device, named directly or through a link, is no
// file to read samples from: the readers' open and the platform layer's
// refuse it alike, with one code, and the readers' text for that code is
// the platform's, the one a save of the same path shows.
TEST_F(SampleFileTest, WhatIsNoRegularFileIsRefusedWithTheTextSavesGive) {
  const std::string fifo = dir_ + "/recording.abf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const BoundSocket socket(dir_ + "/recording.sock");
  const std::string& socketPath = socket.path();
  // The link itself is harmless to create; it is refused for what it leads to, with the same code
  // as the FIFO.
  std::filesystem::create_symlink(fifo, dir_ + "/fifo.lnk");
  ::alarm(20);
  for (const std::string& path : {fifo, socketPath, std::string("/dev/null"), std::string("/dev/zero"),
                                  dir_ + "/fifo.lnk"}) {
    SCOPED_TRACE(path);
    // Both modes are tried, since the refusal must not depend on how the file is to be shared.
    for (int mode : {0, 1}) {
      SampleFileHandle f = 42;
      EXPECT_EQ(OpenSampleFile(&f, WidePath(path).c_str(), mode), plat::kErrorNotRegularFile);
      EXPECT_EQ(f, kNullSampleFile);
    }
    for (plat::FileAccess access : {plat::FileAccess::Read, plat::FileAccess::ReadWrite}) {
      // Preset like f above, so a failed open has to write kNoFile.
      plat::FileHandle h = 42;
      EXPECT_EQ(plat::OpenFile(path.c_str(), access, &h), plat::kErrorNotRegularFile);
      EXPECT_EQ(h, plat::kNoFile);
    }
  }
  ::alarm(0);
  std::string reason;
  ASSERT_TRUE(plat::GetErrorText(plat::kErrorNotRegularFile, &reason));
  EXPECT_EQ(reason, "Not a regular file (a device, a FIFO or a socket)");
  char16_t text[96];
  EXPECT_EQ(FormatSystemErrorText(plat::kErrorNotRegularFile, text, 96), 1);
  EXPECT_EQ(std::u16string(text), u"Not a regular file (a device, a FIFO or a socket)");
  // Every other code has one text in both layers too.
  for (int code : {ENOENT, EACCES, EISDIR, EINVAL, ENXIO}) {
    ASSERT_TRUE(plat::GetErrorText(code, &reason));
    ASSERT_EQ(FormatSystemErrorText(static_cast<std::uint32_t>(code), text, 96), 1);
    // The readers' text is UTF-16 and the platform's UTF-8, so one is converted before they are
    // compared.
    EXPECT_EQ(plat::Utf16ToUtf8(text), reason);
  }
}

TEST(FormatSystemErrorText, UnknownCodeGivesFallbackWithDecimalCode) {
  char16_t buf[30];
  for (char16_t& c : buf) c = u'#';
  // The result 0 tells the fallback from a system text, which gives 1. 30 units leave room for 29
  // characters, so the text is cut inside "message".
  EXPECT_EQ(FormatSystemErrorText(54321, buf, 30), 0);
  EXPECT_EQ(std::u16string(buf), u"Error 54321 detected. No mess");
  char16_t big[100];
  EXPECT_EQ(FormatSystemErrorText(54321, big, 100), 0);
  EXPECT_EQ(std::u16string(big), u"Error 54321 detected. No message is available for this error.");
}

TEST(FormatSystemErrorText, NullOrEmptyBufferWritesNothing) {
  char16_t one[1] = {u'#'};
  EXPECT_EQ(FormatSystemErrorText(ENOENT, nullptr, 10), 0);
  EXPECT_EQ(FormatSystemErrorText(ENOENT, one, 0), 0);
  EXPECT_EQ(one[0], u'#');
  // A buffer of one unit has room for the terminator only; that still counts as success, unlike a
  // length of 0, which writes nothing.
  EXPECT_EQ(FormatSystemErrorText(ENOENT, one, 1), 1);
  EXPECT_EQ(one[0], 0);
}

TEST(CompareSignatureText, SignedByteOrderAndPrefixes) {
  // The result is exactly -1, 0 or 1, not just a sign. As signed bytes 0x80 is -128 and 0xFF is
  // -1, so both sort before "A", which is 65.
  struct Case {
    const char* text;
    const char* signature;
    int expected;
  } cases[] = {
      {"ABF ", "ABF ", 0},
      {"ABF 2", "ABF ", 1},   // signature is a prefix of the text
      {"AB", "ABF ", -1},     // text is a prefix of the signature
      {"", "", 0},
      {"", "A", -1},
      {"ABD", "ABF", -1},
      {"ABG", "ABF", 1},
      {"\x80", "A", -1},      // bytes compare signed: 0x80 is negative
      {"A", "\xFF", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompareSignatureText(c.text, c.signature), c.expected) << c.text << " vs " << c.signature;
}

TEST(CopyBoundedWideText, CopiesAtMostNMinusOneAndTerminates) {
  struct Case {
    const char16_t* source;
    // Counts units with the terminator: "hello" needs 6, and with 5 it becomes "hell". A null
    // source acts like an empty one.
    std::int32_t n;
    std::u16string expected;
  } cases[] = {
      {u"hello", 10, u"hello"}, {u"hello", 6, u"hello"}, {u"hello", 5, u"hell"},
      {u"hello", 1, u""},       {u"", 4, u""},           {nullptr, 4, u""},
  };
  for (const Case& c : cases) {
    char16_t buf[12];
    for (char16_t& ch : buf) ch = u'#';
    CopyBoundedWideText(buf, c.source, c.n);
    EXPECT_EQ(std::u16string(buf), c.expected) << c.n;
    // The terminator goes to n - 1 at the latest, so the unit at n must still hold the marker. The
    // buffer of 12 has room for this check even at n = 10.
    EXPECT_EQ(buf[c.n], u'#') << "wrote past the bound";
  }
  char16_t untouched = u'#';
  // A bound of 0 leaves no room even for the terminator, so nothing may be written.
  CopyBoundedWideText(&untouched, u"x", 0);
  EXPECT_EQ(untouched, u'#');
}

TEST(ConvertText, AnsiToWideKeepsCharactersWholeAndTerminates) {
  struct Case {
    const char* text;
    std::int32_t length;
    std::u16string expected;
    // Counts the units written with the terminator, so "IN 0" gives 5. It is 0 when the text did
    // not fit, although the buffer then still holds the whole characters that did.
    int result;
  } cases[] = {
      {"IN 0", 10, u"IN 0", 5},
      {"\xC2\xB5" "A", 10, u"\u00B5A", 3},                 // micro sign
      {"\xE2\x82\xAC", 10, u"\u20AC", 2},
      {"\xF0\x9F\x98\x80", 10, u"\U0001F600", 3},          // surrogate pair
      {"ab\xF0\x9F\x98\x80", 4, u"ab", 0},                 // the pair does not fit: not split
      {"abcdef", 4, u"abc", 0},
      {"", 1, u"", 1},
      {"x", 1, u"", 0},
      {"a\xFF" "b", 10, u"a\uFFFDb", 4},                   // invalid byte
      {"a\xC3", 10, u"a\uFFFD", 3},                        // truncated sequence at the end
      {"\xC0\xAF", 10, u"\uFFFD\uFFFD", 3},                // overlong
      {"\xED\xA0\x80", 10, u"\uFFFD", 2},                  // encoded surrogate
  };
  for (const Case& c : cases) {
    char16_t buf[12];
    for (char16_t& ch : buf) ch = u'#';
    EXPECT_EQ(ConvertAnsiToWide(c.text, buf, c.length), c.result) << c.text;
    EXPECT_EQ(std::u16string(buf), c.expected) << c.text;
    // The buffer was filled with '#', so this asks more than a terminator after the text: "IN 0"
    // ends at unit 4, yet unit 9 must be 0 as well.
    EXPECT_EQ(buf[c.length - 1], 0);
    EXPECT_EQ(buf[c.length], u'#');
  }
}

TEST(ConvertText, WideToAnsiKeepsCharactersWholeAndTerminates) {
  struct Case {
    const char16_t* text;
    // Counts bytes of output, not characters: the micro sign takes two bytes, so with "V" and the
    // terminator the result is 4.
    std::int32_t length;
    std::string expected;
    int result;
  } cases[] = {
      {u"pA", 10, "pA", 3},
      {u"\u00B5V", 10, "\xC2\xB5V", 4},
      {u"\U0001F600", 10, "\xF0\x9F\x98\x80", 5},
      {u"a\u20AC", 3, "a", 0},              // three-byte character does not fit in two
      {u"a\xD800" "b", 10, "a\xEF\xBF\xBD" "b", 6},  // lone surrogate
      {u"\xDC00", 10, "\xEF\xBF\xBD", 4},
      {u"", 1, "", 1},
  };
  for (const Case& c : cases) {
    char buf[12];
    for (char& ch : buf) ch = '#';
    EXPECT_EQ(ConvertWideToAnsi(c.text, buf, c.length), c.result);
    EXPECT_EQ(std::string(buf), c.expected);
    EXPECT_EQ(buf[c.length - 1], 0);
    EXPECT_EQ(buf[c.length], '#');
  }
  // A null output buffer gives 0 in both directions, whatever length is passed.
  EXPECT_EQ(ConvertWideToAnsi(u"x", nullptr, 4), 0);
  EXPECT_EQ(ConvertAnsiToWide("x", nullptr, 4), 0);
}

TEST(RoundUpToMultiple, RoundsUpAndNeverOverflows) {
  struct Case {
    // 1025 with unit 512 gives (1025 + 511) / 512 = 3 units, or 1536. Near the limit the result is
    // the largest multiple that fits, 2147483136 for INT32_MAX, and so may be smaller than the
    // value. A unit of 0 returns the value unchanged.
    std::int32_t value, unit, expected;
  } cases[] = {
      {1000, 512, 1024}, {1024, 512, 1024}, {1025, 512, 1536}, {0, 512, 0},
      {1, 1, 1},         {7, 3, 9},         {-5, 4, 0},         // truncating mod, as the formula says
      {INT32_MAX, 512, (INT32_MAX / 512) * 512},                // would overflow: clamped
      {5, 0, 5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RoundUpToMultiple(c.value, c.unit), c.expected) << c.value << " " << c.unit;
  // A value beyond 32 bits: 5497558138880 goes up to 5497558139000.
  EXPECT_EQ(RoundUpToMultiple64(std::int64_t(5) << 40, 1000),
            ((std::int64_t(5) << 40) + 999) / 1000 * 1000);
  EXPECT_EQ(RoundUpToMultiple64(INT64_MAX - 1, 512), (INT64_MAX / 512) * 512);
}

TEST(CopyFixedFieldText, StopsAtNulCutsAndTrims) {
  struct Case {
    const char* field;
    std::size_t fieldLength;
    // Includes the terminator, so 4 lets through only "abc". fieldLength has none, as a full field
    // ends without a null.
    std::size_t outLength;
    bool trim;
    std::string expected;
  } cases[] = {
      {"IN 0      ", 10, 32, true, "IN 0"},
      {"IN 0      ", 10, 32, false, "IN 0      "},
      {"pA\0garbage", 10, 32, true, "pA"},
      {"abcdefgh", 8, 4, false, "abc"},
      {"abcdefghXYZ", 8, 32, false, "abcdefgh"},  // unterminated field: never reads past it
      {"        ", 8, 32, true, ""},
  };
  for (const Case& c : cases) {
    char out[32];
    std::size_t n = CopyFixedFieldText(reinterpret_cast<const std::uint8_t*>(c.field), c.fieldLength,
                                       out, c.outLength, c.trim);
    EXPECT_EQ(std::string(out), c.expected);
    // The return value is the length of the text after cutting and trimming, without the
    // terminator.
    EXPECT_EQ(n, c.expected.size());
  }
}

// ---------------------------------------------------------------- ranges and fields

TEST(RangeInside, ChecksWithoutOverflow) {
  // An empty range may sit right at the end, {10, 0, 10}, but not beyond it, {11, 0, 10}. Simply
  // adding offset and length would wrap UINT64_MAX + 2 to 1 and take that range for one inside.
  struct Case {
    std::uint64_t offset, length, size;
    bool expected;
  } cases[] = {
      {0, 10, 10, true},   {10, 0, 10, true},  {9, 2, 10, false},  {11, 0, 10, false},
      {UINT64_MAX, 2, 10, false}, {2, UINT64_MAX, 10, false}, {UINT64_MAX - 1, 1, UINT64_MAX, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RangeInside(c.offset, c.length, c.size), c.expected) << c.offset << "+" << c.length;
  std::uint64_t out = 7;
  // The product is 2 to the power 64, one more than fits. A refused operation leaves the output as
  // it was, which the 7 shows.
  EXPECT_FALSE(MultiplyChecked(UINT64_MAX / 2 + 1, 2, &out));
  EXPECT_EQ(out, 7u);
  EXPECT_TRUE(MultiplyChecked(1u << 20, 1u << 20, &out));
  EXPECT_EQ(out, std::uint64_t(1) << 40);
  EXPECT_FALSE(AddChecked(UINT64_MAX, 1, &out));
  EXPECT_TRUE(AddChecked(UINT64_MAX - 1, 1, &out));
  EXPECT_EQ(out, UINT64_MAX);
}

TEST(FieldReader, DecodesBothByteOrders) {
  const std::uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                0x00, 0x00, 0x80, 0x3F,  // 1.0f little-endian
                                0x3F, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};  // 1.0 big-endian
  FieldReader le(bytes, ByteOrder::Little);
  EXPECT_EQ(le.U16(0), 0x0201);
  EXPECT_EQ(le.U32(0), 0x04030201u);
  EXPECT_EQ(le.U64(0), 0x0807060504030201ull);
  EXPECT_EQ(le.F32(8), 1.0f);
  EXPECT_TRUE(le.Ok());
  FieldReader be(bytes, ByteOrder::Big);
  EXPECT_EQ(be.U16(0), 0x0102);
  EXPECT_EQ(be.U32(0), 0x01020304u);
  EXPECT_EQ(be.U64(0), 0x0102030405060708ull);
  EXPECT_EQ(be.F64(12), 1.0);
  EXPECT_TRUE(be.Ok());
  // The same bytes are -2 at widths of 1, 2 and 4, so each read must extend the sign from its own
  // width.
  const std::uint8_t neg[] = {0xFE, 0xFF, 0xFF, 0xFF};
  FieldReader n(neg, ByteOrder::Little);
  EXPECT_EQ(n.I16(0), -2);
  EXPECT_EQ(n.I32(0), -2);
  EXPECT_EQ(n.I8(0), -2);
  EXPECT_EQ(LoadI16BE(neg + 2), -1);
  EXPECT_EQ(LoadI64LE(bytes), 0x0807060504030201ll);
}

TEST(FieldReader, OutOfRangeAccessReturnsZeroAndStaysFailed) {
  std::uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
  // The two huge offsets would wrap when the width is added, UINT64_MAX - 1 + 4 to 2, and look as
  // if they were within the 6 bytes.
  struct Case {
    std::uint64_t offset;
    int width;
  } cases[] = {{5, 2}, {3, 4}, {0, 8}, {6, 1}, {UINT64_MAX, 2}, {UINT64_MAX - 1, 4}};
  for (const Case& c : cases) {
    // Each case needs its own reader, because a failure stays with the reader for good.
    FieldReader r(bytes, ByteOrder::Little);
    // Starts at 1, so the 0 checked below must come from the failed read.
    std::uint64_t v = 1;
    switch (c.width) {
      case 1: v = r.U8(c.offset); break;
      case 2: v = r.U16(c.offset); break;
      case 4: v = r.U32(c.offset); break;
      case 8: v = r.U64(c.offset); break;
    }
    EXPECT_EQ(v, 0u) << c.offset;
    EXPECT_FALSE(r.Ok()) << c.offset;
    EXPECT_EQ(r.U16(0), 0x0201);  // later in-range reads still decode...
    EXPECT_FALSE(r.Ok());         // ...but the failure is remembered
  }
  FieldReader r(bytes, ByteOrder::Little);
  char text[8] = "zzz";
  // Bytes 4 to 7 are asked of a 6-byte array. The text is emptied, not filled with the two bytes
  // that do exist.
  EXPECT_EQ(r.Text(4, 4, text, sizeof text, false), 0u);
  EXPECT_EQ(text[0], 0);
  EXPECT_FALSE(r.Ok());
  FieldReader ok(bytes, ByteOrder::Little);
  EXPECT_TRUE(ok.Has(0, 6));
  // Has only asks: a false answer does not mark the reader as failed, so it can be used to probe
  // for optional fields.
  EXPECT_FALSE(ok.Has(1, 6));
  EXPECT_TRUE(ok.Ok());
}

}  // namespace
