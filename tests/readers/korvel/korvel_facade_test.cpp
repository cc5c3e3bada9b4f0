// The flat interface: which reader a signature header selects, how opening
// fails, what a handle without a file answers, status texts and start times.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "platform/sys/sys.h"
#include "readers/korvel/korvel.h"
#include "readers/korvel/korvel_reader.h"
#include "tests/readers/korvel/korvel_fixture.h"

namespace korvel_test {
namespace {

// The codes 1, 2 and 3 come back as the same numbers through every reader. The dispatch test
// relies on this when it expects 3.0 for the third sample.
std::vector<Block> SmallBlocks() { return {CodesBlock({1, 2, 3})}; }

// The sub-version is a parameter because the dispatch table must see a value other than the
// default come back from the reader: it writes 3 and expects 3.
Bytes ValidV5(std::uint32_t subVersion = 0) {
  V5File f = OneSegmentV5(SmallBlocks());
  f.subVersion = subVersion;
  return WriteV5(f).bytes;
}
Bytes ValidV4() { return WriteV4(OneSegmentV4(SmallBlocks())).bytes; }
Bytes ValidV2() { return WriteV2(OneSegmentV2(SmallBlocks())).bytes; }
Bytes ValidV1() { return WriteV1(OneSegmentV1(SmallBlocks())).bytes; }

// Exactly 8 bytes are copied, so `field8` must hold at least 8, embedded NULs included. Callers
// therefore build it as `std::string(literal, 8)`: the constructor without a length would stop at
// the first NUL. "HolmiraX" has 8 visible characters and can be passed as it is.
Bytes WithSignature(Bytes bytes, const std::string& field8) {
  std::memcpy(bytes.data(), field8.data(), 8);
  return bytes;
}
// Takes the four bytes in file order, not an integer, so one helper serves both byte orders: 5, 0,
// 0, 0 is a little-endian 5 and 0, 0, 0, 5 a big-endian one. `at + 3` must lie inside the file.
Bytes WithWord(Bytes bytes, std::size_t at, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2,
               std::uint8_t b3) {
  bytes[at] = b0;
  bytes[at + 1] = b1;
  bytes[at + 2] = b2;
  bytes[at + 3] = b3;
  return bytes;
}
// `resize` appends zeros when asked for more than there is, so `size` has to be below the
// fixture's length for the result to be a cut file.
Bytes Cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// One row of the dispatch table. `make` is a function, so a file is built when its test runs and
// not while the tests are being registered.
struct DispatchCase {
  const char* name;
  std::function<Bytes()> make;
  // Expected from the open. Only a row with status 0 has its `version` and `subVersion` compared;
  // the refused rows fill them with 0.
  int status;
  int version;  // of the reader behind the open handle
  int subVersion;
};

class KorvelDispatch : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(KorvelDispatch, SignatureHeaderSelectsReader) {
  const DispatchCase& c = GetParam();
  Opened o(c.make());
  ASSERT_EQ(o.status, c.status);
  if (c.status == 0) {
    // Has to be an ASSERT, since the next lines dereference the reader.
    ASSERT_NE(o.Reader(), nullptr);
    EXPECT_EQ(o.Reader()->GetFormatVersion(), c.version);
    EXPECT_EQ(o.Reader()->GetFormatSubVersion(), c.subVersion);
    // And the file really reads through that reader.
    ASSERT_EQ(SelectKorvelSeries(o.file, 0), 0);
    // Selections nest: the sweep is looked up in the selected series and the segment in the
    // selected sweep, so the order of these calls matters.
    ASSERT_EQ(SelectKorvelSweep(o.file, 0), 0);
    ASSERT_EQ(SelectKorvelSegment(o.file, 0), 0);
    double v[3] = {};
    ASSERT_EQ(ReadKorvelSamples(o.file, 0, 0, 3, v), 0);
    EXPECT_DOUBLE_EQ(v[2], 3.0);
  } else {
    // A refused open leaves a handle that can still be called, but it holds no reader. Later calls
    // answer that no file is open; they do not repeat the status of the failed open.
    EXPECT_EQ(o.Reader(), nullptr);
    std::uint32_t n = 0;
    EXPECT_EQ(GetKorvelSeriesCount(o.file, &n), kKorvelNotOpen);
  }
}

// The first five rows open, the others are refused. The version word picks the reader, not the
// signature: MORVAL over a version 4 file gives reader 4, over a version 5 file reader 5. Word 6
// means format version 5, while a little-endian 5 or 1 is unsupported. The signature must end in a
// NUL within its 8 bytes, but what follows the NUL is ignored, as the 0x7f row shows. A bad byte
// order word at offset 8 and a bad version at offset 12 have different statuses. Files that are
// too short count as corrupted, even with a valid signature.
INSTANTIATE_TEST_SUITE_P(
    Cases, KorvelDispatch,
    ::testing::Values(
        DispatchCase{"HolmiraVersionWord6", [] { return ValidV5(3); }, 0, 5, 3},
        DispatchCase{"MorvalVersionWord4",
                     [] { return WithSignature(ValidV4(), std::string("MORVAL\0\0", 8)); }, 0, 4,
                     0},
        DispatchCase{"MorvalVersionWord6",
                     [] { return WithSignature(ValidV5(), std::string("MORVAL\0\x7f", 8)); }, 0, 5,
                     0},
        DispatchCase{"VersionWord2", [] { return ValidV2(); }, 0, 2, 0},
        DispatchCase{"BigEndianVersion1", [] { return ValidV1(); }, 0, 1, 0},
        DispatchCase{"SignatureWithoutNul", [] { return WithSignature(ValidV5(), "HolmiraX"); },
                     kKorvelNotHolmiraFile, 0, 0},
        DispatchCase{"SignatureLowerCase",
                     [] { return WithSignature(ValidV5(), std::string("holmira\0", 8)); },
                     kKorvelNotHolmiraFile, 0, 0},
        DispatchCase{"SignaturePrefix",
                     [] { return WithSignature(ValidV5(), std::string("Holm\0\0\0\0", 8)); },
                     kKorvelNotHolmiraFile, 0, 0},
        DispatchCase{"SignatureLonger",
                     [] { return WithSignature(ValidV4(), std::string("MORVALS\0", 8)); },
                     kKorvelNotHolmiraFile, 0, 0},
        DispatchCase{"BigEndianVersion2", [] { return WithWord(ValidV1(), 12, 0, 0, 0, 2); },
                     kKorvelVersionNotSupported, 0, 0},
        DispatchCase{"ByteOrder5Little", [] { return WithWord(ValidV5(), 8, 5, 0, 0, 0); },
                     kKorvelNotKorvelFile, 0, 0},
        DispatchCase{"ByteOrder5Big", [] { return WithWord(ValidV1(), 8, 0, 0, 0, 5); },
                     kKorvelNotKorvelFile, 0, 0},
        DispatchCase{"LittleVersionWord5", [] { return WithWord(ValidV5(), 12, 5, 0, 0, 0); },
                     kKorvelVersionNotSupported, 0, 0},
        DispatchCase{"LittleVersionWord1", [] { return WithWord(ValidV5(), 12, 1, 0, 0, 0); },
                     kKorvelVersionNotSupported, 0, 0},
        DispatchCase{"File47Bytes", [] { return Cut(ValidV5(), 47); }, kKorvelCorrupted, 0, 0},
        DispatchCase{"EmptyFile", [] { return Bytes{}; }, kKorvelCorrupted, 0, 0},
        DispatchCase{"SignatureOnlyVersion5", [] { return Cut(ValidV5(), 48); }, kKorvelCorrupted,
                     0, 0},
        DispatchCase{"Version5ShorterThanHeaderSpan", [] { return Cut(ValidV5(), 3023); },
                     kKorvelCorrupted, 0, 0},
        DispatchCase{"Version4ShorterThanHeaderSpan", [] { return Cut(ValidV4(), 975); },
                     kKorvelCorrupted, 0, 0},
        DispatchCase{"Version2ShorterThanHeaderSpan", [] { return Cut(ValidV2(), 975); },
                     kKorvelCorrupted, 0, 0},
        DispatchCase{"Version1ShorterThanHeaderSpan", [] { return Cut(ValidV1(), 1023); },
                     kKorvelCorrupted, 0, 0}),
    [](const ::testing::TestParamInfo<DispatchCase>& info) {
      // GoogleTest makes this part of the test's name, so row names must be unique and contain
      // only letters, digits and underscores.
      return std::string(info.param.name);
    });

// For a file error the text is the operating system's own message, kept in the handle, not an
// entry of the fixed status table.
TEST(KorvelOpen, MissingFileReportsSystemText) {
  KorvelFile* file = nullptr;
  ASSERT_EQ(CreateKorvelFile(&file), 0);
  ASSERT_NE(file, nullptr);
  const std::u16string name = plat::Utf8ToUtf16("/nonexistent-korvel-folder/none.dat");
  EXPECT_EQ(OpenKorvelFile(file, name.c_str()), kKorvelFileError);
  char16_t text[64];
  EXPECT_EQ(GetKorvelStatusText(file, kKorvelFileError, text, 64), 1);
  std::string expected;
  // The expected message is asked from the platform layer, so the test does not depend on the
  // system's wording.
  ASSERT_TRUE(plat::GetErrorText(ENOENT, &expected));
  // A buffer of 64 takes 63 characters and the terminator. `substr` counts UTF-8 bytes and the
  // reader UTF-16 units; the two cuts agree as long as the message is ASCII.
  EXPECT_EQ(plat::Utf16ToUtf8(text), expected.substr(0, 63));
  // The error survives the close of the (empty) handle.
  CloseKorvelFile(file);
  EXPECT_EQ(GetKorvelStatusText(file, kKorvelFileError, text, 64), 1);
  EXPECT_EQ(plat::Utf16ToUtf8(text), expected.substr(0, 63));
  DeleteKorvelFile(file);
}

// An open handle is refused before the name is looked at: a null name gives "already open" here,
// and "no file name" only on the empty handle below.
TEST(KorvelOpen, NullNameAndSecondOpen) {
  Opened first(ValidV5());
  ASSERT_EQ(first.status, 0);
  EXPECT_EQ(OpenKorvelFile(first.file, nullptr), kKorvelAlreadyOpen);
  TempFile other(ValidV4());
  EXPECT_EQ(OpenKorvelFile(first.file, other.Name().c_str()), kKorvelAlreadyOpen);
  // The first file stays open and readable.
  EXPECT_EQ(first.Reader()->GetFormatVersion(), 5);
  std::uint32_t series = 0;
  EXPECT_EQ(GetKorvelSeriesCount(first.file, &series), 0);
  EXPECT_EQ(series, 1u);

  KorvelFile* empty = nullptr;
  CreateKorvelFile(&empty);
  EXPECT_EQ(OpenKorvelFile(empty, nullptr), kKorvelNoFileName);
  DeleteKorvelFile(empty);
}

// Closing drops the reader but keeps the handle, which can then take a file of another format.
// Going from version 5 to version 1 shows that the reader really was replaced.
TEST(KorvelOpen, CloseThenOpenAnotherFile) {
  Opened o(ValidV5());
  ASSERT_EQ(o.status, 0);
  CloseKorvelFile(o.file);
  EXPECT_EQ(GetKorvelFileReader(o.file), nullptr);
  TempFile other(ValidV1());
  ASSERT_EQ(OpenKorvelFile(o.file, other.Name().c_str()), 0);
  EXPECT_EQ(o.Reader()->GetFormatVersion(), 1);
}

TEST(KorvelOpen, FolderIsRefused) {
  TempFile temp(ValidV5());
  // Everything before the last slash is the folder. Without a slash `rfind` would return npos and
  // the name would be the file itself, which opens.
  const std::string folder = temp.Path().substr(0, temp.Path().rfind('/'));
  const std::u16string name = plat::Utf8ToUtf16(folder);
  KorvelFile* file = nullptr;
  CreateKorvelFile(&file);
  EXPECT_EQ(OpenKorvelFile(file, name.c_str()), kKorvelFileError);
  EXPECT_EQ(GetKorvelFileReader(file), nullptr);
  DeleteKorvelFile(file);
}

TEST(KorvelOpen, OutOfMemoryLeavesHandleEmpty) {
  const Bytes bytes = ValidV5();
  TempFile temp(bytes);
  KorvelFile* file = nullptr;
  CreateKorvelFile(&file);
  // The open allocates the reader, the directory image, the block buffer and
  // the marker read buffer; each failing allocation gives status 3 and no
  // reader.
  for (long n = 1; n <= 4; ++n) {
    // Makes the n-th allocation from here on fail; 0 switches the failure off again. If the open
    // comes to make fewer allocations, the last round opens the file and the test fails; if it
    // makes more, the loop bound must grow to cover them.
    ArmReaderAllocationFailure(n);
    EXPECT_EQ(OpenKorvelFile(file, temp.Name().c_str()), kKorvelOutOfMemory) << "allocation " << n;
    ArmReaderAllocationFailure(0);
    EXPECT_EQ(GetKorvelFileReader(file), nullptr);
  }
  // The same handle opens normally after four failed attempts, so a failed open must leave nothing
  // behind that blocks the next one.
  EXPECT_EQ(OpenKorvelFile(file, temp.Name().c_str()), 0);
  DeleteKorvelFile(file);

  ArmReaderAllocationFailure(1);
  // Starts as a non-null pointer that is never dereferenced, to prove that a failed creation
  // writes null and does not just leave the variable alone. The status is 0 even then, so callers
  // have to test the pointer.
  KorvelFile* none = reinterpret_cast<KorvelFile*>(&file);
  EXPECT_EQ(CreateKorvelFile(&none), 0);
  EXPECT_EQ(none, nullptr);
  // The failure setting outlives the test body, so it is cleared for the tests that follow.
  ArmReaderAllocationFailure(0);
}

// Every function that needs a file answers 11 on a handle that was never
// opened, on a closed one and on a null one.
TEST(KorvelNotOpen, EveryFunctionAnswersNotOpen) {
  KorvelFile* never = nullptr;
  CreateKorvelFile(&never);
  Opened closed(ValidV5());
  ASSERT_EQ(closed.status, 0);
  CloseKorvelFile(closed.file);

  std::uint32_t u = 0;
  std::int64_t i = 0;
  double d = 0;
  char16_t text[8];
  // Wrapping each call in the same signature lets the loop try it on all three kinds of handle;
  // the name identifies the failing one. A new function that needs a file belongs in this table.
  const std::vector<std::pair<const char*, std::function<int(KorvelFile*)>>> calls = {
      {"GetKorvelSeriesCount", [&](KorvelFile* f) { return GetKorvelSeriesCount(f, &u); }},
      {"SelectKorvelSeries", [&](KorvelFile* f) { return SelectKorvelSeries(f, 0); }},
      {"GetKorvelSeriesStartTime", [&](KorvelFile* f) { return GetKorvelSeriesStartTime(f, &d); }},
      {"GetKorvelSampleRate", [&](KorvelFile* f) { return GetKorvelSampleRate(f, &d); }},
      {"GetKorvelSweepCount", [&](KorvelFile* f) { return GetKorvelSweepCount(f, &u); }},
      {"SelectKorvelSweep", [&](KorvelFile* f) { return SelectKorvelSweep(f, 0); }},
      {"GetKorvelSegmentCount", [&](KorvelFile* f) { return GetKorvelSegmentCount(f, &u); }},
      {"SelectKorvelSegment", [&](KorvelFile* f) { return SelectKorvelSegment(f, 0); }},
      {"GetKorvelChannelCount", [&](KorvelFile* f) { return GetKorvelChannelCount(f, &u); }},
      {"GetKorvelChannelName",
       [&](KorvelFile* f) { return GetKorvelChannelName(f, 0, text, 8, text, 8); }},
      {"GetKorvelSegmentSampleCount",
       [&](KorvelFile* f) { return GetKorvelSegmentSampleCount(f, &i); }},
      {"GetKorvelSegmentStart", [&](KorvelFile* f) { return GetKorvelSegmentStart(f, &i); }},
      {"GetKorvelSweepStartTime", [&](KorvelFile* f) { return GetKorvelSweepStartTime(f, &d); }},
      {"ReadKorvelSamples", [&](KorvelFile* f) { return ReadKorvelSamples(f, 0, 0, 1, &d); }},
  };
  for (const auto& [name, call] : calls) {
    EXPECT_EQ(call(never), kKorvelNotOpen) << name << " never opened";
    EXPECT_EQ(call(closed.file), kKorvelNotOpen) << name << " closed";
    EXPECT_EQ(call(nullptr), kKorvelNotOpen) << name << " null handle";
  }
  EXPECT_EQ(OpenKorvelFile(nullptr, u"x"), kKorvelNotOpen);
  // Closing and deleting return nothing to compare; the check is that a null handle gets through
  // both without a crash.
  CloseKorvelFile(nullptr);
  DeleteKorvelFile(nullptr);
  DeleteKorvelFile(never);
}

// `length` is the buffer size in UTF-16 units with the terminator counted, and `result` is 1 for a
// known code. An unknown code gives 0 but still writes a text.
struct TextCase {
  int code;
  int length;
  const char16_t* text;
  int result;
};

TEST(KorvelStatusText, TableAndCuts) {
  Opened o(ValidV5());
  // Cut texts are always terminated: length 10 leaves 9 characters, "Korvel: A", and length 1 only
  // the terminator. Code 20 is the row whose text has no "Korvel: " prefix. Codes 23, 99 and -1
  // lie outside the known ones on both sides.
  const TextCase cases[] = {
      {0, 64, u"Korvel: No error.", 1},
      {3, 64, u"Korvel: Out of memory.", 1},
      {11, 64, u"Korvel: A file is not open.", 1},
      {11, 10, u"Korvel: A", 1},
      {11, 1, u"", 1},
      {13, 64, u"Korvel: The file is not an Korvel data file.", 1},
      {19, 64, u"Korvel: Invalid segment section.", 1},
      {20, 64, u"The sweep markers have been corrupted.", 1},
      {21, 64, u"Korvel: Invalid marker index.", 1},
      {22, 64, u"Korvel: The file is corrupted.", 1},
      {23, 64, u"Korvel: Unknown status.", 0},
      {99, 64, u"Korvel: Unknown status.", 0},
      {-1, 64, u"Korvel: Unknown status.", 0},
      {99, 8, u"Korvel:", 0},
  };
  for (const TextCase& c : cases) {
    // Larger than the greatest `length` in the table, 64, so the unit just past the permitted end
    // can be inspected. The '#' fill reveals a write there.
    char16_t buffer[80];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(GetKorvelStatusText(o.file, c.code, buffer, c.length), c.result) << c.code;
    EXPECT_EQ(std::u16string(buffer), std::u16string(c.text)) << c.code;
    EXPECT_EQ(buffer[c.length], u'#') << "wrote past the buffer for code " << c.code;
  }
  char16_t untouched[4] = {u'#', u'#', u'#', u'#'};
  // With a null buffer or no room even for the terminator the result is 0, although code 0 is a
  // known one, and nothing is written.
  EXPECT_EQ(GetKorvelStatusText(o.file, 0, nullptr, 10), 0);
  EXPECT_EQ(GetKorvelStatusText(o.file, 0, untouched, 0), 0);
  EXPECT_EQ(untouched[0], u'#');
}

// After a failed open there is no reader to ask for its error, so the reader's file error code
// must fall back to the error kept in the handle and give the same text.
TEST(KorvelStatusText, ReaderErrorWithoutReaderUsesHandleError) {
  KorvelFile* file = nullptr;
  CreateKorvelFile(&file);
  const std::u16string name = plat::Utf8ToUtf16("/nonexistent-korvel-folder/none.dat");
  ASSERT_EQ(OpenKorvelFile(file, name.c_str()), kKorvelFileError);
  char16_t one[64], two[64];
  GetKorvelStatusText(file, kKorvelFileError, one, 64);
  GetKorvelStatusText(file, kKorvelReaderFileError, two, 64);
  EXPECT_EQ(std::u16string(one), std::u16string(two));
  DeleteKorvelFile(file);
}

// Start times: the series from the file's start, the sweep from its series'
// start, or from the file's start when the series has none.
TEST(KorvelStartTimes, SeriesAndSweepOffsets) {
  // Times count units of 100 ns, 10,000,000 to the second: the 25,000,000 added for series A below
  // must come back as 2.5 s.
  const std::int64_t fileStart = 131000000000000000;  // some day in 2016
  V5File f;
  f.fileStart = fileStart;
  Sweep a;
  a.start = fileStart + 25000000 + 10000000;  // 1 s after its series
  a.segments = {Segment{0, -1, {{CodesBlock({1})}}}};
  // Copies the segments as well; only the start differs.
  Sweep b = a;
  b.start = fileStart + 7000000;  // series without a start: 0.7 s after the file
  // A start of 0 marks series B as having none, which sends its sweep's offset back to the file's
  // start.
  f.series = {Series{u"A", u"", fileStart + 25000000, {a}}, Series{u"B", u"", 0, {b}}};
  Opened o(WriteV5(f).bytes);
  ASSERT_EQ(o.status, 0);

  double t = -1;
  ASSERT_EQ(SelectKorvelSeries(o.file, 0), 0);
  ASSERT_EQ(GetKorvelSeriesStartTime(o.file, &t), 0);
  EXPECT_DOUBLE_EQ(t, 2.5);
  ASSERT_EQ(SelectKorvelSweep(o.file, 0), 0);
  ASSERT_EQ(GetKorvelSweepStartTime(o.file, &t), 0);
  // 35,000,000 less the series' 25,000,000 leaves 10,000,000 units, 1 s. Measured from the file's
  // start it would be 3.5.
  EXPECT_DOUBLE_EQ(t, 1.0);

  // Both selections are made again, because sweep 0 now has to mean the one in series B.
  ASSERT_EQ(SelectKorvelSeries(o.file, 1), 0);
  ASSERT_EQ(SelectKorvelSweep(o.file, 0), 0);
  ASSERT_EQ(GetKorvelSweepStartTime(o.file, &t), 0);
  EXPECT_DOUBLE_EQ(t, 0.7);
}

// INT64_MAX minus INT64_MIN does not fit in 64 signed bits, and signed overflow is undefined
// behaviour in C++. The series offset meets that difference and the sweep offset its negative.
// Only the statuses are checked, not the times returned.
TEST(KorvelStartTimes, HostileTimesDoNotOverflow) {
  V5File f = OneSegmentV5(SmallBlocks());
  f.fileStart = INT64_MIN;
  f.series[0].start = INT64_MAX;
  f.series[0].sweeps[0].start = INT64_MIN;
  Opened o(WriteV5(f).bytes);
  ASSERT_EQ(o.status, 0);
  double t = 0;
  ASSERT_EQ(SelectKorvelSeries(o.file, 0), 0);
  EXPECT_EQ(GetKorvelSeriesStartTime(o.file, &t), 0);
  ASSERT_EQ(SelectKorvelSweep(o.file, 0), 0);
  EXPECT_EQ(GetKorvelSweepStartTime(o.file, &t), 0);
}

}  // namespace
}  // namespace korvel_test
