// Version 2 and version 1 readers: additive escapes, nominal block lengths,
// per-file calibration, the channel record list, big-endian fields, Mac
// texts and the 1904 epoch.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "readers/korvel/korvel.h"
#include "readers/korvel/korvel_reader.h"
#include "tests/readers/korvel/korvel_fixture.h"

namespace korvel_test {
namespace {

// Reads `count` samples of channel 0 of sweep 0, segment 0.
int ReadFirstSegment(const Bytes& bytes, std::int32_t first, std::int32_t count,
                     std::vector<double>* out) {
  // An open error is returned as it is, so callers can't tell from the status alone which stage
  // failed.
  Opened o(bytes);
  if (o.status != 0) return o.status;
  // The vector gets its full size first because the read writes through a plain pointer. After a
  // failure it holds zeros or whatever the read had stored.
  out->assign(static_cast<std::size_t>(count), 0.0);
  int status = o.Reader()->SelectSeriesSweepSegment(0, 0, 0);
  // Samples are read from the selected segment, so the read is skipped when the selection fails
  // and that status is returned instead.
  if (status == 0) status = ReadKorvelSamples(o.file, 0, first, count, out->data());
  return status;
}

struct CodeCase {
  const char* name;
  // The stored code bytes, put into the block as they are.
  Bytes coded;
  // The sample count written to the segment, which may be more than the bytes can supply.
  std::int32_t samples;
  std::vector<double> expected;  // empty: status 22
};

class KorvelAddCodes : public ::testing::TestWithParam<CodeCase> {};

// The escape of the old layouts adds its 16-bit word to the running value.
TEST_P(KorvelAddCodes, DecodeThroughVersion2And1) {
  // Both versions get the same coded bytes and must decode them alike, although their headers
  // differ in layout.
  const CodeCase& c = GetParam();
  const std::vector<Block> blocks = {CodedBlock(c.coded, c.samples)};
  V2File v2 = OneSegmentV2(blocks);
  // The count is set by hand because the damaged cases claim more samples than their bytes
  // contain.
  v2.sweeps[0].segments[0].sampleCount = c.samples;
  V1File v1 = OneSegmentV1(blocks);
  v1.sweeps[0].segments[0].sampleCount = c.samples;
  for (const Bytes& file : {WriteV2(v2).bytes, WriteV1(v1).bytes}) {
    std::vector<double> v;
    const int status = ReadFirstSegment(file, 0, c.samples, &v);
    if (c.expected.empty()) {
      EXPECT_EQ(status, kKorvelCorrupted);
    } else {
      ASSERT_EQ(status, 0);
      EXPECT_EQ(v, c.expected);
    }
  }
}

// A plain byte is a signed step and 0x80 announces a big-endian 16-bit word. In the first case 5
// is followed by 0x0100 = 256, giving 261, and 0xFE = -2 gives 259. In the second, 0xFF00 = -256
// takes 16 to -240. The third reaches 32768, so the running value must be wider than 16 bits. The
// last one has a single byte left where the word needs two.
INSTANTIATE_TEST_SUITE_P(
    Cases, KorvelAddCodes,
    ::testing::Values(
        CodeCase{"StepEscapeStep", {0x05, 0x80, 0x01, 0x00, 0xFE}, 3, {5, 261, 259}},
        CodeCase{"NegativeEscape", {0x10, 0x80, 0xFF, 0x00}, 2, {16, -240}},
        CodeCase{"EscapesAccumulate", {0x80, 0x7F, 0xFF, 0x80, 0x00, 0x01}, 2, {32767, 32768}},
        CodeCase{"CodesEndBeforeSamples", {0x01}, 2, {}},
        CodeCase{"EscapeCut", {0x80, 0x01}, 1, {}}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

// 2,500 samples in blocks of 1,000: the blocks hold 1000, 1000 and 500, and
// a read from 1500 takes the second half of block 1 and the first of block 2.
TEST(KorvelNominalBlocks, SegmentSplitIntoNominalBlocks) {
  const std::vector<std::int32_t> codes = RampCodes(2500, 3);
  const std::vector<Block> blocks = SplitIntoBlocks(codes, 1000);
  for (const Bytes& file :
       {WriteV2(OneSegmentV2(blocks, 1000)).bytes, WriteV1(OneSegmentV1(blocks, 1000)).bytes}) {
    Opened o(file);
    ASSERT_EQ(o.status, 0);
    KorvelReader* r = o.Reader();
    ASSERT_EQ(r->SelectSeriesSweepSegment(0, 0, 0), 0);
    std::uint32_t n = 0;
    ASSERT_EQ(r->GetBlockCount(0, &n), 0);
    EXPECT_EQ(n, 3u);
    // Only the last block is short: 2500 - 2 * 1000 = 500.
    const std::uint32_t expected[] = {1000, 1000, 500};
    for (int b = 0; b < 3; ++b) {
      ASSERT_EQ(r->GetBlockSampleCount(0, b, &n), 0);
      EXPECT_EQ(n, expected[b]) << "block " << b;
    }
    EXPECT_EQ(r->GetBlockSampleCount(0, 3, &n), kKorvelInvalidBlock);
    // Besides the whole segment, these take one sample from each side of a block boundary (999 and
    // 1000), exactly block 1, and the very last sample.
    const std::pair<int, int> ranges[] = {
        {1500, 1000}, {0, 2500}, {999, 2}, {1000, 1000}, {2499, 1}};
    for (auto [first, count] : ranges) {
      std::vector<double> v(static_cast<std::size_t>(count));
      ASSERT_EQ(ReadKorvelSamples(o.file, 0, first, count, v.data()), 0) << first;
      // Samples equal their codes here because the default calibration leaves them unchanged.
      EXPECT_EQ(v, std::vector<double>(codes.begin() + first, codes.begin() + first + count))
          << first << "+" << count << " of version " << r->GetFormatVersion();
    }
    double one = 0;
    // 2000 + 501 is one past the 2500 samples. The buffer has room for a single value, so the
    // range must be refused before anything is stored.
    EXPECT_EQ(ReadKorvelSamples(o.file, 0, 2000, 501, &one), kKorvelInvalidSection);
  }
}

TEST(KorvelNominalBlocks, ShortSegmentIsOneBlock) {
  const std::vector<std::int32_t> codes = RampCodes(40);
  for (const Bytes& file : {WriteV2(OneSegmentV2({CodesBlock(codes)}, 1000)).bytes,
                            WriteV1(OneSegmentV1({CodesBlock(codes)}, 1000)).bytes}) {
    Opened o(file);
    ASSERT_EQ(o.status, 0);
    ASSERT_EQ(o.Reader()->SelectSeriesSweepSegment(3, 0, 0), 0);  // series index ignored
    std::uint32_t n = 0;
    ASSERT_EQ(o.Reader()->GetBlockSampleCount(0, 0, &n), 0);
    // The block reports the 40 samples of the segment and not its nominal length of 1000.
    EXPECT_EQ(n, 40u);
    std::vector<double> v(30);
    ASSERT_EQ(ReadKorvelSamples(o.file, 0, 10, 30, v.data()), 0);
    EXPECT_EQ(v, std::vector<double>(codes.begin() + 10, codes.end()));
  }
}

// A segment that claims more samples than its block table holds is corrupt.
TEST(KorvelNominalBlocks, MissingBlocksAreCorrupted) {
  // The blocks hold samples 0 to 1499 while the segment claims 2500. The fault is found only when
  // a read needs the absent samples: 1200 to 2199 fails, and 0 to 1499 succeeds.
  const std::vector<Block> blocks = SplitIntoBlocks(RampCodes(1500), 1000);
  V2File v2 = OneSegmentV2(blocks);
  v2.sweeps[0].segments[0].sampleCount = 2500;
  V1File v1 = OneSegmentV1(blocks);
  v1.sweeps[0].segments[0].sampleCount = 2500;
  for (const Bytes& file : {WriteV2(v2).bytes, WriteV1(v1).bytes}) {
    std::vector<double> v;
    EXPECT_EQ(ReadFirstSegment(file, 1200, 1000, &v), kKorvelCorrupted);
    EXPECT_EQ(ReadFirstSegment(file, 0, 1500, &v), 0);
  }
}

TEST(KorvelV2, CalibrationAndChannelFieldsFromTheRecord) {
  V2File f = OneSegmentV2({CodesBlock({-32768, -1, 32766, 32767})});
  // The values run from 10 to -10 over the codes 32767 to -32768 and are then divided by the gain
  // of 2, so the lowest code gives -5 and the highest 5.
  f.channels[0].calibration = Calibration{10, -10, 32767, -32768, 2};
  f.channels[0].name = u"Imon";
  f.channels[0].samplesPerBlock = 500;
  f.fileStart = 42;
  f.fileValue = 17;
  f.text1 = u"comment";
  f.clock = 1e7;
  f.divisor = 100;
  Opened o(WriteV2(f).bytes);
  ASSERT_EQ(o.status, 0);
  KorvelReader* r = o.Reader();
  double v[4];
  ASSERT_EQ(r->SelectSeriesSweepSegment(0, 0, 0), 0);
  ASSERT_EQ(r->ReadSamples(0, 0, 4, v), 0);
  EXPECT_NEAR(v[0], -5.0, 1e-12);
  EXPECT_NEAR(v[3], 5.0, 1e-12);
  std::uint32_t u = 0;
  ASSERT_EQ(r->GetBlockAuxValue(&u), 0);
  EXPECT_EQ(u, 500u);
  ASSERT_EQ(r->GetChannelLevelCount(0, &u), 0);
  // The level count includes both ends: 32767 - (-32768) + 1 = 65536.
  EXPECT_EQ(u, 65536u);
  // Nine characters hold an eight-letter name and its NUL; two hold the unit and its NUL.
  char16_t name[9], units[2];
  ASSERT_EQ(r->GetChannelName(0, name, 9, nullptr, 0), 0);
  EXPECT_EQ(std::u16string(name), u"Imon");
  double gain = 0;
  ASSERT_EQ(r->GetChannelGain(0, &gain, units, 2, &u), 0);
  EXPECT_EQ(std::u16string(units), u"V");
  EXPECT_EQ(gain, 2.0);
  double rate = 0;
  ASSERT_EQ(r->GetSampleRate(&rate), 0);
  // The rate is the clock over the divisor: 1e7 / 100 = 100000 Hz.
  EXPECT_DOUBLE_EQ(rate, 100000.0);
  std::int64_t a = 0, b = 0;
  ASSERT_EQ(r->GetFileAuxPair(&a, &b), 0);
  // The pair gives the file value first and the file start second.
  EXPECT_EQ(a, 17);
  EXPECT_EQ(b, 42);
  char16_t text[81];
  ASSERT_EQ(r->GetFileText1(text, 81), 0);
  EXPECT_EQ(std::u16string(text), u"comment");
  ASSERT_EQ(r->GetFileText2(text, 81), 0);
  EXPECT_EQ(std::u16string(text), u"");
  EXPECT_EQ(r->GetFormatVersion(), 2);
  // Version 2 answers questions about markers and parameters with a count of 0 and not with an
  // error.
  ASSERT_EQ(r->GetMarkerCount(&u), 0);
  EXPECT_EQ(u, 0u);
  ASSERT_EQ(r->GetParameterCount(&u), 0);
  EXPECT_EQ(u, 0u);
}

// A record list of 3 records of which 2 are channel records, with the other
// record between them and of another length: 2 channels, the second found by
// walking the list.
TEST(KorvelV2, ChannelRecordsAreFoundByWalkingTheList) {
  V2File f;
  f.channels = {V2Channel{Calibration{}, u"first", 1000, 8192},
                V2Channel{Calibration{20, -20, 1000, -1000, 1}, u"second", 1000, 8192}};
  // Puts the 40-byte record of type 7 before channel 1. Taking list positions for channel numbers,
  // or stepping by a fixed record length, would miss the second channel.
  f.extraRecords[1] = {V2Record{7, Bytes(40, 0x55)}};
  Sweep sweep;
  sweep.segments = {Segment{0, -1, {{CodesBlock({1, 2})}, {CodesBlock({500, -1000})}}}};
  f.sweeps = {sweep};
  Opened o(WriteV2(f).bytes);
  ASSERT_EQ(o.status, 0);
  std::uint32_t n = 0;
  ASSERT_EQ(GetKorvelChannelCount(o.file, &n), 0);
  EXPECT_EQ(n, 2u);
  char16_t name[9];
  ASSERT_EQ(GetKorvelChannelName(o.file, 1, name, 9, nullptr, 0), 0);
  EXPECT_EQ(std::u16string(name), u"second");
  // The list has three records, but index 2 is refused because only channel records count.
  EXPECT_EQ(GetKorvelChannelName(o.file, 2, name, 9, nullptr, 0), kKorvelInvalidChannel);
  ASSERT_EQ(o.Reader()->SelectSeriesSweepSegment(0, 0, 0), 0);
  double v[2];
  ASSERT_EQ(ReadKorvelSamples(o.file, 1, 0, 2, v), 0);
  // Channel 1 maps 1000 to 20 and -1000 to -20, so code 500 gives 500 * 20 / 1000 = 10. The
  // calibration of channel 0 would give 500.
  EXPECT_DOUBLE_EQ(v[0], 10.0);
  EXPECT_DOUBLE_EQ(v[1], -20.0);
}

struct RefusedV2 {
  const char* name;
  // Changes a valid one-channel model before it is written.
  std::function<void(V2File&)> change;
};

class KorvelV2Refused : public ::testing::TestWithParam<RefusedV2> {};

// These faults are found while opening, so no reader is created and no later call has to deal with
// them.
TEST_P(KorvelV2Refused, OpenGivesCorrupted) {
  V2File f = OneSegmentV2({CodesBlock({1, 2})});
  GetParam().change(f);
  Opened o(WriteV2(f).bytes);
  EXPECT_EQ(o.status, kKorvelCorrupted);
  EXPECT_EQ(o.Reader(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KorvelV2Refused,
    ::testing::Values(RefusedV2{"NoChannelRecord",
                                [](V2File& f) {
                                  // The list still has one record, only not a channel record, so
                                  // this is not the case of an empty list.
                                  f.channels.clear();
                                  f.extraRecords[0] = {V2Record{3, Bytes(128, 0)}};
                                }},
                      RefusedV2{"ZeroSamplesPerBlock",
                                [](V2File& f) { f.channels[0].samplesPerBlock = 0; }},
                      RefusedV2{"ZeroSamplesPerBlockSecondChannel",
                                [](V2File& f) {
                                  // Channel 0 stays valid, which shows that the check goes on past
                                  // the first channel.
                                  f.channels.push_back(V2Channel{});
                                  f.channels[1].samplesPerBlock = 0;
                                }}),
    [](const ::testing::TestParamInfo<RefusedV2>& info) { return std::string(info.param.name); });

TEST(KorvelV2, ClosedReaderNeedsAFile) {
  // Built directly and never opened, unlike the readers that the other tests get through Opened.
  KorvelV2Reader r;
  std::uint32_t u = 7;
  std::int64_t i = 0;
  double d = 0;
  char16_t text[4];
  EXPECT_EQ(r.SelectSweep(0), kKorvelNotOpen);
  EXPECT_EQ(r.SelectSeriesSweepSegment(0, 0, 0), kKorvelNotOpen);
  EXPECT_EQ(r.GetSegmentCount(&u), kKorvelNotOpen);
  EXPECT_EQ(r.GetSweepStartTime(&i), kKorvelNotOpen);
  EXPECT_EQ(r.GetChannelName(0, text, 4, text, 4), kKorvelNotOpen);
  EXPECT_EQ(r.GetChannelRange(0, &d, &d), kKorvelNotOpen);
  EXPECT_EQ(r.GetBlockAuxValue(&u), kKorvelNotOpen);
  EXPECT_EQ(r.ReadSamples(0, 0, 1, &d), kKorvelNotOpen);
  // The sweep count is the exception: it succeeds without a file and gives 0. The starting value
  // of 7 shows that the zero was written.
  ASSERT_EQ(r.GetSweepCount(&u), 0);
  EXPECT_EQ(u, 0u);
  KorvelV1Reader r1;
  EXPECT_EQ(r1.SelectSweep(0), kKorvelNotOpen);
  EXPECT_EQ(r1.GetChannelName(0, text, 4, text, 4), kKorvelNotOpen);
  ASSERT_EQ(r1.GetSweepCount(&u), 0);
  EXPECT_EQ(u, 0u);
}

// Version 1 start times count seconds from 1904; the reader gives ticks
// from 1601.
TEST(KorvelV1, TimesFrom1904) {
  struct Case {
    std::uint32_t seconds;
    std::int64_t ticks;
  };
  // 1904 lies 9561628800 s after 1601 and a tick is 100 ns, so 0 seconds gives 9561628800 *
  // 10000000 = 95616288000000000. The largest value checks that the seconds are read as unsigned;
  // read as signed it would be -1 and fall before 1904.
  for (const Case c : {Case{0, 95616288000000000}, Case{3029529600, 125911584000000000},
                       Case{0xFFFFFFFF, (4294967295 + 9561628800) * 10000000}}) {
    V1File f = OneSegmentV1({CodesBlock({1})});
    f.fileStart = c.seconds;
    f.sweeps[0].start = c.seconds;
    Opened o(WriteV1(f).bytes);
    ASSERT_EQ(o.status, 0);
    KorvelReader* r = o.Reader();
    std::int64_t t = 0, value = 0;
    ASSERT_EQ(r->GetFileStartTime(&t), 0);
    EXPECT_EQ(t, c.ticks);
    // The second value of the pair is the file start, already converted to ticks and not the
    // stored seconds.
    ASSERT_EQ(r->GetFileAuxPair(&value, &t), 0);
    EXPECT_EQ(t, c.ticks);
    ASSERT_EQ(r->SelectSweep(0), 0);
    ASSERT_EQ(r->GetSweepStartTime(&t), 0);
    EXPECT_EQ(t, c.ticks);
  }
  // A sweep 90 s into a file started in 2000.
  V1File f = OneSegmentV1({CodesBlock({1})});
  f.fileStart = 3029529600;
  f.sweeps[0].start = 3029529690;
  Opened o(WriteV1(f).bytes);
  ASSERT_EQ(SelectKorvelSeries(o.file, 0), 0);
  ASSERT_EQ(SelectKorvelSweep(o.file, 0), 0);
  double seconds = 0;
  ASSERT_EQ(GetKorvelSweepStartTime(o.file, &seconds), 0);
  // This function gives the start relative to the file in seconds, 3029529690 - 3029529600 = 90,
  // whereas the reader's own method gives absolute ticks.
  EXPECT_DOUBLE_EQ(seconds, 90.0);
}

struct NameCase {
  const char* name;
  std::string bytes;
  // The buffer size passed to the call, in characters and with room for the NUL.
  int length;
  std::u16string expected;
};

class KorvelV1Names : public ::testing::TestWithParam<NameCase> {};

// Version 1 names are 8 Mac Roman bytes, NUL-terminated only when shorter.
TEST_P(KorvelV1Names, MacRomanNames) {
  const NameCase& c = GetParam();
  V1File f = OneSegmentV1({CodesBlock({1})});
  f.channels[0].name = c.bytes;
  Opened o(WriteV1(f).bytes);
  ASSERT_EQ(o.status, 0);
  // The filler shows where writing stopped. The buffer is longer than the largest length used, 30,
  // so the element just past the allowed part can be checked.
  std::u16string buffer(32, u'#');
  // The second text starts with a filler, so the check below shows that the call really writes an
  // empty string for it.
  char16_t second[4] = {u'#'};
  ASSERT_EQ(GetKorvelChannelName(o.file, 0, buffer.data(), c.length, second, 4), 0);
  EXPECT_EQ(buffer.substr(0, buffer.find(u'\0')), c.expected);
  EXPECT_EQ(buffer[static_cast<std::size_t>(c.length)], u'#');
  EXPECT_EQ(second[0], u'\0');
}

// Eight letters fill the field and leave no NUL in the file, so the reader has to stop by count. A
// buffer of 5 keeps 4 letters and a buffer of 1 holds only the NUL. The bytes above 0x7F tell Mac
// Roman from Latin-1: 0x8A is U+00E4 and 0xA5 is the bullet U+2022, where Latin-1 has a control
// character and the yen sign.
INSTANTIATE_TEST_SUITE_P(
    Cases, KorvelV1Names,
    ::testing::Values(NameCase{"EightLetters", "ABCDEFGH", 9, u"ABCDEFGH"},
                      NameCase{"EightLettersLargeBuffer", "ABCDEFGH", 30, u"ABCDEFGH"},
                      NameCase{"CutToBuffer", "ABCDEFGH", 5, u"ABCD"},
                      NameCase{"Shorter", "Imon", 9, u"Imon"},
                      NameCase{"BufferOfOne", "Imon", 1, u""},
                      NameCase{"MacRomanLetters", "\x8A\x9A\xA5\xB5", 9,
                               u"\u00E4\u00F6\u2022\u00B5"},
                      NameCase{"MacRomanHighest", "\xFF\xD0", 9, u"\u02C7\u2013"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST(KorvelV1, FileTextAndFieldsAreBigEndian) {
  V1File f = OneSegmentV1({CodesBlock({-32768, -1, 32766, 32767})});
  f.channels[0].calibration = Calibration{10, -10, 32767, -32768, 2};
  f.text1 = std::string(80, 'z');
  // The four bytes all differ, so a wrong byte order changes the value. The top bit is set, so the
  // 64-bit result stays positive only if the field is read as unsigned.
  f.fileValue = 0xFEDCBA98;
  f.blockValue = 1234;
  f.clock = 1e7;
  f.divisor = 100;
  // With the bytes in the wrong order this would read 0x01000080, and sign extension would make it
  // negative.
  f.sweeps[0].value = 0x80000001;
  Opened o(WriteV1(f).bytes);
  ASSERT_EQ(o.status, 0);
  KorvelReader* r = o.Reader();
  std::u16string text(100, u'#');
  ASSERT_EQ(r->GetFileText1(text.data(), 100), 0);
  EXPECT_EQ(text.substr(0, text.find(u'\0')), std::u16string(80, u'z'));
  // Room for 3 cuts the text to two letters and a NUL.
  ASSERT_EQ(r->GetFileText1(text.data(), 3), 0);
  EXPECT_EQ(text.substr(0, text.find(u'\0')), u"zz");
  std::int64_t value = 0;
  ASSERT_EQ(r->GetFileAuxValue(&value), 0);
  EXPECT_EQ(value, 0xFEDCBA98);
  std::uint32_t u = 0;
  ASSERT_EQ(r->GetBlockAuxValue(&u), 0);
  EXPECT_EQ(u, 1234u);
  double rate = 0;
  ASSERT_EQ(r->GetSampleRate(&rate), 0);
  EXPECT_DOUBLE_EQ(rate, 100000.0);
  ASSERT_EQ(r->SelectSeriesSweepSegment(0, 0, 0), 0);
  ASSERT_EQ(r->GetSweepAuxValue(&value), 0);
  EXPECT_EQ(value, 0x80000001);
  double v[4];
  ASSERT_EQ(r->ReadSamples(0, 0, 4, v), 0);
  EXPECT_NEAR(v[0], -5.0, 1e-12);
  EXPECT_NEAR(v[3], 5.0, 1e-12);
  ASSERT_EQ(r->GetChannelLevelCount(0, &u), 0);
  EXPECT_EQ(u, 65536u);
}

// Version 1 segments carry the block entries of every channel inline, all
// of channel 0 first; segments after the first are found by walking.
TEST(KorvelV1, InlineBlockEntriesOfSeveralChannelsAndSegments) {
  V1File f;
  f.channels = {V1Channel{Calibration{}, "A"}, V1Channel{Calibration{}, "B"},
                V1Channel{Calibration{}, "C"}};
  V1Sweep sweep;
  sweep.samplesPerBlock = 10;
  for (int g = 0; g < 3; ++g) {
    Segment seg;
    seg.start = 1000 * g;
    // Each segment and channel gets its own ramp argument, 10 * g + c, so entries taken from the
    // wrong place give wrong samples. The lengths of 25, 26 and 27 samples each make three blocks,
    // the last holding 5, 6 or 7.
    for (int c = 0; c < 3; ++c)
      seg.blocks.push_back(SplitIntoBlocks(RampCodes(25 + g, 10 * g + c), 10));
    sweep.segments.push_back(seg);
  }
  // The two sweeps are equal, and selecting the second checks that the walk over segments starts
  // at the selected sweep and not at the first.
  f.sweeps = {sweep, sweep};
  Opened o(WriteV1(f).bytes);
  ASSERT_EQ(o.status, 0);
  ASSERT_EQ(SelectKorvelSweep(o.file, 1), 0);
  // Going backwards means that no segment can be found by simply continuing from the one selected
  // before.
  for (int g = 2; g >= 0; --g) {
    ASSERT_EQ(SelectKorvelSegment(o.file, g), 0);
    std::int64_t start = 0, count = 0;
    ASSERT_EQ(GetKorvelSegmentStart(o.file, &start), 0);
    EXPECT_EQ(start, 1000 * g);
    ASSERT_EQ(GetKorvelSegmentSampleCount(o.file, &count), 0);
    EXPECT_EQ(count, 25 + g);
    for (int c = 0; c < 3; ++c) {
      const std::vector<std::int32_t> codes = RampCodes(25 + g, 10 * g + c);
      std::vector<double> v(codes.size());
      ASSERT_EQ(ReadKorvelSamples(o.file, c, 0, static_cast<int>(v.size()), v.data()), 0);
      EXPECT_EQ(v, std::vector<double>(codes.begin(), codes.end()))
          << "segment " << g << " channel " << c;
    }
  }
  EXPECT_EQ(SelectKorvelSegment(o.file, 3), kKorvelInvalidSegment);
}

TEST(KorvelV1, ZeroSamplesPerBlockRefusesTheSweep) {
  V1File f = OneSegmentV1({CodesBlock({1, 2})});
  // In version 1 the block length belongs to the sweep, so the file still opens and the fault
  // appears on selecting the sweep. Version 2 has it in the channel record and refuses the file.
  f.sweeps[0].samplesPerBlock = 0;
  Opened o(WriteV1(f).bytes);
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(SelectKorvelSweep(o.file, 0), kKorvelCorrupted);
  std::uint32_t n = 0;
  // The refused sweep does not count as selected, so later questions report a missing selection.
  EXPECT_EQ(GetKorvelSegmentCount(o.file, &n), kKorvelNoSweepSelected);
}

}  // namespace
}  // namespace korvel_test
