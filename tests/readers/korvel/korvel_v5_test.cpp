// Version 5 reader (and the version 4 reader where the behaviour is shared):
// block codes, calibration, reading across blocks, selections, texts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "readers/korvel/korvel.h"
#include "readers/korvel/korvel_reader.h"
#include "tests/readers/korvel/korvel_fixture.h"

namespace korvel_test {
namespace {

// Reads `count` samples of channel 0 of series 0, sweep 0, segment 0.
int ReadFirstSegment(const Bytes& bytes, std::int32_t first, std::int32_t count,
                     std::vector<double>* out) {
  // Each step runs only if the one before it gave 0, so the caller gets the first failing status.
  // If a step fails before the read, the output keeps its zeros.
  Opened o(bytes);
  if (o.status != 0) return o.status;
  int status = SelectKorvelSeries(o.file, 0);
  if (status == 0) status = SelectKorvelSweep(o.file, 0);
  if (status == 0) status = SelectKorvelSegment(o.file, 0);
  // A negative count is clamped to zero for the sizing only. Cast directly to size_t it would ask
  // for a huge vector.
  out->assign(static_cast<std::size_t>(std::max(count, 0)), 0.0);
  if (status == 0) status = ReadKorvelSamples(o.file, 0, first, count, out->data());
  return status;
}

// The sample count is what the block declares, separate from what the coded bytes yield, so a case
// can promise more samples than its codes hold.
struct CodeCase {
  const char* name;
  Bytes coded;
  std::int64_t samples;
  std::vector<double> expected;  // empty: status 22
};

class KorvelReplaceCodes : public ::testing::TestWithParam<CodeCase> {};

// Version 5 and 4 blocks: the escape sets the running value.
TEST_P(KorvelReplaceCodes, DecodeThroughVersion5And4) {
  const CodeCase& c = GetParam();
  const std::vector<Block> blocks = {CodedBlock(c.coded, c.samples)};
  // The same coded bytes go through both file versions, and both must agree on the values and on
  // the refusal.
  for (const Bytes& file :
       {WriteV5(OneSegmentV5(blocks)).bytes, WriteV4(OneSegmentV4(blocks)).bytes}) {
    std::vector<double> v;
    const int status = ReadFirstSegment(file, 0, static_cast<std::int32_t>(c.samples), &v);
    if (c.expected.empty()) {
      EXPECT_EQ(status, kKorvelCorrupted);
    } else {
      ASSERT_EQ(status, 0);
      EXPECT_EQ(v, c.expected);
    }
  }
}

// A byte is a signed step added to a running value that starts at 0, and 0x80 announces a
// big-endian 16-bit value that replaces it. In StepsAndEscape, 0x05 gives 5, 0xFE is -2 and gives
// 3, 0x80 0x01 0x00 sets 256, and 0x03 gives 259. Because 0x80 is taken by the escape, the largest
// step down is 0x81, which is -127. The last three cases run out of bytes before the declared
// samples are complete.
INSTANTIATE_TEST_SUITE_P(
    Cases, KorvelReplaceCodes,
    ::testing::Values(
        CodeCase{"StepsAndEscape", {0x05, 0xFE, 0x80, 0x01, 0x00, 0x03}, 4, {5, 3, 256, 259}},
        CodeCase{"EscapeMinusOne", {0x80, 0xFF, 0xFF}, 1, {-1}},
        CodeCase{"EscapeLargest", {0x80, 0x7F, 0xFF}, 1, {32767}},
        CodeCase{"EscapeSmallest", {0x80, 0x80, 0x00}, 1, {-32768}},
        CodeCase{"LargestSteps", {0x7F, 0x7F, 0x81, 0x81}, 4, {127, 254, 127, 0}},
        CodeCase{"EscapeThenStep", {0x80, 0x10, 0x00, 0xFF}, 2, {4096, 4095}},
        CodeCase{"CodesEndBeforeSamples", {0x01, 0x02}, 3, {}},
        CodeCase{"EscapeCutAfterOneByte", {0x01, 0x80, 0x01}, 2, {}},
        CodeCase{"EscapeWithoutWord", {0x80}, 1, {}}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

TEST(KorvelCalibration, CodesBecomePhysicalValues) {
  // The fields are the upper and lower physical value, the upper and lower code, and the gain.
  Calibration cal{10, -10, 32767, -32768, 2};
  V5File f = OneSegmentV5({CodesBlock({-32768, 0, 32767})}, cal);
  f.channels = {Channel{u"Imon", u"second", u"A", 7}};
  Opened o(WriteV5(f).bytes);
  ASSERT_EQ(o.status, 0);
  ASSERT_EQ(SelectKorvelSeries(o.file, 0), 0);
  ASSERT_EQ(SelectKorvelSweep(o.file, 0), 0);
  ASSERT_EQ(SelectKorvelSegment(o.file, 0), 0);
  double v[3];
  ASSERT_EQ(ReadKorvelSamples(o.file, 0, 0, 3, v), 0);
  // One code step is 20 / 65535 / 2, about 1.526e-4, and a value is -5 + (code + 32768) * scale.
  // Code 0 therefore comes out near 7.6e-5 and not at exactly zero, since the code range is not
  // symmetric.
  const double scale = 20.0 / 65535.0 / 2.0;
  EXPECT_NEAR(v[0], -5.0, 1e-12);
  EXPECT_NEAR(v[1], -5.0 + 32768 * scale, 1e-12);
  EXPECT_NEAR(v[2], 5.0, 1e-12);

  KorvelReader* r = o.Reader();
  double lo = 0, hi = 0, gain = 0;
  std::uint32_t levels = 0, attribute = 0;
  char16_t units[17];
  EXPECT_EQ(r->GetChannelRange(0, &lo, &hi), 0);
  EXPECT_DOUBLE_EQ(lo, -5.0);
  EXPECT_DOUBLE_EQ(hi, 5.0);
  EXPECT_EQ(r->GetChannelLevelCount(0, &levels), 0);
  // Both end codes count: 32767 - (-32768) + 1 = 65536.
  EXPECT_EQ(levels, 65536u);
  EXPECT_EQ(r->GetChannelGain(0, &gain, units, 17, &attribute), 0);
  EXPECT_DOUBLE_EQ(gain, 2.0);
  EXPECT_EQ(attribute, 7u);
  EXPECT_EQ(std::u16string(units), u"A");
}

struct RefusedCalibration {
  const char* name;
  Calibration calibration;
};

class KorvelCalibrationRefused : public ::testing::TestWithParam<RefusedCalibration> {};

// A calibration that cannot scale codes is refused rather than divided by.
TEST_P(KorvelCalibrationRefused, ReadAndRangeGiveCorrupted) {
  const Calibration& cal = GetParam().calibration;
  Opened o(WriteV5(OneSegmentV5({CodesBlock({1, 2})}, cal)).bytes);
  // Opening succeeds, so a bad calibration shows up only when a call needs it for scaling.
  ASSERT_EQ(o.status, 0);
  ASSERT_EQ(o.Reader()->SelectSeriesSweepSegment(0, 0, 0), 0);
  // The sevens reveal whether a refused read has written to the buffer.
  double v[2] = {7, 7};
  EXPECT_EQ(ReadKorvelSamples(o.file, 0, 0, 2, v), kKorvelCorrupted);
  EXPECT_EQ(v[0], 7);
  double lo = 0, hi = 0;
  EXPECT_EQ(o.Reader()->GetChannelRange(0, &lo, &hi), kKorvelCorrupted);
  // The gain itself is still reported as stored.
  double gain = -1;
  std::uint32_t attribute = 0;
  // A null units buffer of length 0 is accepted, and the gain is still delivered.
  EXPECT_EQ(o.Reader()->GetChannelGain(0, &gain, nullptr, 0, &attribute), 0);
  EXPECT_EQ(gain, cal.gain);
}

// Scaling divides by the gain and by the difference of the two codes. The first case makes the
// gain 0, the second makes the difference 5 - 5 = 0.
INSTANTIATE_TEST_SUITE_P(Cases, KorvelCalibrationRefused,
                         ::testing::Values(RefusedCalibration{"GainZero",
                                                              {10, -10, 32767, -32768, 0}},
                                           RefusedCalibration{"EqualCounts", {10, -10, 5, 5, 1}}),
                         [](const ::testing::TestParamInfo<RefusedCalibration>& info) {
                           return std::string(info.param.name);
                         });

// A segment of 2,500 samples in blocks of uneven length: every range reads
// the same values as the codes, wherever it starts and ends.
TEST(KorvelBlockWalk, RangesAcrossBlockBoundaries) {
  const std::vector<std::int32_t> codes = RampCodes(2500, 7);
  std::vector<Block> blocks;
  std::size_t at = 0;
  // The blocks begin at samples 0, 1000, 1001, 1300 and 2000. The one-sample block makes a short
  // range able to touch three blocks.
  for (std::size_t n : {1000u, 1u, 299u, 700u, 500u}) {
    blocks.push_back(CodesBlock({codes.begin() + at, codes.begin() + at + n}));
    at += n;
  }
  for (const Bytes& file :
       {WriteV5(OneSegmentV5(blocks)).bytes, WriteV4(OneSegmentV4(blocks)).bytes}) {
    Opened o(file);
    ASSERT_EQ(o.status, 0);
    ASSERT_EQ(o.Reader()->SelectSeriesSweepSegment(0, 0, 0), 0);
    std::int64_t total = 0;
    ASSERT_EQ(GetKorvelSegmentSampleCount(o.file, &total), 0);
    ASSERT_EQ(total, 2500);
    // The ranges are chosen around those boundaries: {999, 2} crosses into the one-sample block,
    // {1000, 1} is exactly that block, {1001, 299} and {1300, 700} are whole blocks, {1500, 1000}
    // starts inside the fourth block and runs to the end, and {17, 1983} stops on sample 1999, the
    // last one before a boundary.
    const std::pair<int, int> ranges[] = {{0, 2500},    {0, 1},      {999, 2},     {1000, 1},
                                          {1000, 1000}, {1001, 299}, {1500, 1000}, {2499, 1},
                                          {2000, 500},  {1300, 700}, {17, 1983}};
    for (auto [first, count] : ranges) {
      // The fill value lies far outside the 16-bit codes, so a sample the reader skipped cannot
      // pass as a correct one.
      std::vector<double> v(static_cast<std::size_t>(count), -1e9);
      ASSERT_EQ(ReadKorvelSamples(o.file, 0, first, count, v.data()), 0) << first << "+" << count;
      // Values can be compared with the codes exactly because the default calibration leaves codes
      // unchanged.
      for (int i = 0; i < count; ++i)
        ASSERT_EQ(v[static_cast<std::size_t>(i)], codes[static_cast<std::size_t>(first + i)])
            << "sample " << first + i << " of range " << first << "+" << count;
    }
    std::uint32_t n = 0;
    ASSERT_EQ(o.Reader()->GetBlockCount(0, &n), 0);
    EXPECT_EQ(n, 5u);
    // Block indexes count from 0, so index 2 is the block of 299 samples. With five blocks, 5 is
    // the first index refused.
    ASSERT_EQ(o.Reader()->GetBlockSampleCount(0, 2, &n), 0);
    EXPECT_EQ(n, 299u);
    EXPECT_EQ(o.Reader()->GetBlockSampleCount(0, 5, &n), kKorvelInvalidBlock);
    EXPECT_EQ(o.Reader()->GetBlockSampleCount(0, -1, &n), kKorvelInvalidBlock);
  }
}

TEST(KorvelBlockWalk, RangesOutsideTheSegmentWriteNothing) {
  Opened o(WriteV5(OneSegmentV5(SplitIntoBlocks(RampCodes(2500), 1000))).bytes);
  ASSERT_EQ(o.status, 0);
  ASSERT_EQ(o.Reader()->SelectSeriesSweepSegment(0, 0, 0), 0);
  // {1, 2500} ends one sample too late and {2500, 1} starts just past the end. Counts of 0 and
  // below are refused as well, even where the start is valid. For {INT32_MAX, 2} the sum of start
  // and count does not fit in 32 bits, so a bounds check that added them in that width would go
  // wrong.
  const std::pair<int, int> ranges[] = {{1, 2500}, {2500, 1}, {-1, 2},
                                        {0, 0},    {5, -1},   {INT32_MAX, 2}};
  for (auto [first, count] : ranges) {
    // The buffer is longer than the segment and wholly checked afterwards, so even a partial read
    // of the valid part would be noticed.
    std::vector<double> v(2600, 42.0);
    EXPECT_EQ(ReadKorvelSamples(o.file, 0, first, count, v.data()), kKorvelInvalidSection)
        << first << "+" << count;
    EXPECT_EQ(std::count(v.begin(), v.end(), 42.0), 2600) << first << "+" << count;
  }
  double v = 0;
  // The range {0, 1} is valid here, which leaves the channel index as the only reason for refusal.
  EXPECT_EQ(ReadKorvelSamples(o.file, 1, 0, 1, &v), kKorvelInvalidChannel);
  EXPECT_EQ(ReadKorvelSamples(o.file, -1, 0, 1, &v), kKorvelInvalidChannel);
}

// Several channels and segments: each channel has its own block table.
TEST(KorvelBlockWalk, ChannelsAndSegmentsKeepTheirOwnSamples) {
  V5File f;
  f.channels = {Channel{u"A", u"", u"A", 0}, Channel{u"B", u"", u"V", 0}};
  Sweep sweep;
  // Segments differ in length (40, 41 and 42 samples), and the two channels differ in ramp seed
  // and block size (16 and 7). Using another channel's or segment's block table would therefore
  // give wrong values or a wrong count.
  for (int g = 0; g < 3; ++g) {
    Segment seg;
    seg.start = 100 * g;
    seg.blocks = {SplitIntoBlocks(RampCodes(40 + g, g), 16),
                  SplitIntoBlocks(RampCodes(40 + g, 10 + g), 7)};
    sweep.segments.push_back(seg);
  }
  f.series = {Series{u"S", u"", 0, {sweep}}};
  Opened o(WriteV5(f).bytes);
  ASSERT_EQ(o.status, 0);
  ASSERT_EQ(SelectKorvelSeries(o.file, 0), 0);
  ASSERT_EQ(SelectKorvelSweep(o.file, 0), 0);
  // Going backwards shows that selecting a segment does not depend on having visited the earlier
  // ones.
  for (int g = 2; g >= 0; --g) {
    ASSERT_EQ(SelectKorvelSegment(o.file, g), 0);
    std::int64_t start = -1;
    ASSERT_EQ(GetKorvelSegmentStart(o.file, &start), 0);
    EXPECT_EQ(start, 100 * g);
    for (int c = 0; c < 2; ++c) {
      // The ramp is generated again with the seeds used when writing: g for channel 0 and 10 + g
      // for channel 1.
      const std::vector<std::int32_t> codes = RampCodes(40 + g, c == 0 ? g : 10 + g);
      std::vector<double> v(codes.size());
      ASSERT_EQ(ReadKorvelSamples(o.file, c, 0, static_cast<int>(v.size()), v.data()), 0);
      EXPECT_EQ(v, std::vector<double>(codes.begin(), codes.end()))
          << "segment " << g << " channel " << c;
    }
  }
}

// Files with two series: reading a sweep of the first series after the
// second was walked reads the first series' samples.
TEST(KorvelSelection, SeriesSelectionReachesItsOwnSweeps) {
  V5File f;
  for (int s = 0; s < 2; ++s) {
    Series series{s == 0 ? u"first" : u"second", u"proto", 0, {}};
    for (int w = 0; w < 2; ++w) {
      Sweep sweep;
      sweep.name = u"sweep";
      // The first code names its origin: 10 * s + w gives 0 and 1 for the sweeps of the first
      // series and 10 for the one kept in the second.
      sweep.segments = {Segment{0, -1, {{CodesBlock({10 * s + w, 1, 2})}}}};
      series.sweeps.push_back(sweep);
    }
    f.series.push_back(series);
  }
  // With unequal sweep counts, index 1 is valid in the first series only, so a count or table left
  // over from the other series is caught.
  f.series[1].sweeps.pop_back();
  Opened o(WriteV5(f).bytes);
  ASSERT_EQ(o.status, 0);
  std::uint32_t n = 0;
  // The second series is selected first on purpose, so that the later reads must replace its
  // state.
  ASSERT_EQ(SelectKorvelSeries(o.file, 1), 0);
  ASSERT_EQ(GetKorvelSweepCount(o.file, &n), 0);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(SelectKorvelSweep(o.file, 1), kKorvelInvalidSweep);
  ASSERT_EQ(SelectKorvelSeries(o.file, 0), 0);
  ASSERT_EQ(GetKorvelSweepCount(o.file, &n), 0);
  EXPECT_EQ(n, 2u);
  ASSERT_EQ(SelectKorvelSweep(o.file, 1), 0);
  ASSERT_EQ(SelectKorvelSegment(o.file, 0), 0);
  double v = 0;
  ASSERT_EQ(ReadKorvelSamples(o.file, 0, 0, 1, &v), 0);
  // The value 1 can only come from series 0, sweep 1.
  EXPECT_EQ(v, 1.0);
  char16_t name[81];
  ASSERT_EQ(o.Reader()->GetSeriesName(name, 81), 0);
  EXPECT_EQ(std::u16string(name), u"first");
}

// Preconditions come in a fixed order: series, sweep, segment, channel,
// then the other indexes.
TEST(KorvelSelection, PreconditionsAndIndexes) {
  V5File f = OneSegmentV5({CodesBlock({1, 2, 3})});
  f.parameters = {Parameter{u"p", u"", u"", u"", 0, 0}};
  Opened o(WriteV5(f).bytes);
  ASSERT_EQ(o.status, 0);
  KorvelReader* r = o.Reader();
  std::uint32_t u = 0;
  std::int64_t i = 0;
  double d = 0;
  EXPECT_EQ(r->GetChannelLevelCount(0, &u), kKorvelNoSeriesSelected);
  // Channel 9 does not exist either, but the missing series is reported first.
  EXPECT_EQ(r->GetChannelLevelCount(9, &u), kKorvelNoSeriesSelected);
  EXPECT_EQ(r->GetSweepCount(&u), kKorvelNoSeriesSelected);
  EXPECT_EQ(r->SelectSweep(0), kKorvelNoSeriesSelected);
  EXPECT_EQ(r->GetParameterValue(0, &d), kKorvelNoSeriesSelected);
  // Parameter indexes are the exception to that order: with one parameter, index 1 is refused
  // before the missing series is looked at.
  EXPECT_EQ(r->GetParameterValue(1, &d), kKorvelInvalidChannel);
  EXPECT_EQ(r->SelectSeries(1), kKorvelInvalidSeries);
  EXPECT_EQ(r->SelectSeries(-1), kKorvelInvalidSeries);
  ASSERT_EQ(r->SelectSeries(0), 0);
  EXPECT_EQ(r->GetChannelLevelCount(0, &u), kKorvelNoSweepSelected);
  EXPECT_EQ(r->GetSegmentCount(&u), kKorvelNoSweepSelected);
  EXPECT_EQ(r->SelectSegment(0), kKorvelNoSweepSelected);
  EXPECT_EQ(r->SelectSweep(1), kKorvelInvalidSweep);
  ASSERT_EQ(r->SelectSweep(0), 0);
  // Channel calibration needs a sweep but no segment, so the index is judged as soon as a sweep is
  // selected.
  EXPECT_EQ(r->GetChannelLevelCount(1, &u), kKorvelInvalidChannel);
  EXPECT_EQ(r->GetSegmentSampleCount(&i), kKorvelNoSegmentSelected);
  // Channel 5 is out of range too, yet the missing segment takes precedence. Once a segment is
  // selected, the same call with a bad channel reports the channel.
  EXPECT_EQ(r->GetBlockCount(5, &u), kKorvelNoSegmentSelected);
  EXPECT_EQ(r->ReadSamples(5, 0, 1, &d), kKorvelNoSegmentSelected);
  EXPECT_EQ(r->SelectSegment(1), kKorvelInvalidSegment);
  ASSERT_EQ(r->SelectSegment(0), 0);
  EXPECT_EQ(r->GetBlockCount(1, &u), kKorvelInvalidChannel);
  // Selecting the series again clears the sweep and the segment.
  ASSERT_EQ(r->SelectSeries(0), 0);
  EXPECT_EQ(r->GetSegmentCount(&u), kKorvelNoSweepSelected);
  // Selecting series and sweep together leaves no segment selected.
  ASSERT_EQ(r->SelectSeriesSweep(0, 0), 0);
  EXPECT_EQ(r->GetSegmentSampleCount(&i), kKorvelNoSegmentSelected);
  // A combined selection that fails late keeps what it selected before.
  EXPECT_EQ(r->SelectSeriesSweepSegment(0, 0, 3), kKorvelInvalidSegment);
  // The 0 here is the status: series 0 and sweep 0 are still selected after segment 3 was refused.
  EXPECT_EQ(r->GetSegmentCount(&u), 0);
  EXPECT_EQ(r->SelectSeriesSweepSegment(2, 0, 0), kKorvelInvalidSeries);
}

// The bounded text rule: at most min(length - 2, field - 1) characters.
TEST(KorvelTexts, FieldsAreCutToTheBuffer) {
  // Seventy-nine characters is the longest text that can come back whole from this field, which
  // has room for 80 including the terminator.
  const std::u16string long79(79, u'x');
  V5File f = OneSegmentV5({CodesBlock({1})});
  f.text1 = u"file one";
  f.text2 = u"file two";
  f.channels = {Channel{u"Channel name 15", u"second text", u"pA", 3}};
  f.parameters = {Parameter{u"text one", u"text two", u"text three", u"text four", 99, 0}};
  f.series[0].name = long79;
  f.series[0].protocol = u"protocol";
  f.series[0].sweeps[0].name = u"sweep name";
  f.series[0].sweeps[0].text2 = u"sweep two";
  f.series[0].sweeps[0].text3 = u"sweep three";
  Opened o(WriteV5(f).bytes);
  ASSERT_EQ(o.status, 0);
  KorvelReader* r = o.Reader();
  ASSERT_EQ(r->SelectSeriesSweep(0, 0), 0);

  auto text = [](auto get, int length) {
    // The buffer is filled with markers and has four spare characters. If the getter wrote no
    // terminator, find would return npos and the markers would stay in the result, so the
    // comparison would fail.
    std::u16string buffer(static_cast<std::size_t>(length) + 4, u'#');
    EXPECT_EQ(get(buffer.data(), length), 0);
    return buffer.substr(0, buffer.find(u'\0'));
  };
  auto series = [&](char16_t* t, int n) { return r->GetSeriesName(t, n); };
  // Length 81 gives min(79, 79) = 79 characters, the full text. Length 80 gives 78, length 10
  // gives 8, and length 2 gives none. A larger buffer cannot yield more than the field holds.
  EXPECT_EQ(text(series, 81), long79);
  EXPECT_EQ(text(series, 200), long79);
  EXPECT_EQ(text(series, 80), long79.substr(0, 78));
  EXPECT_EQ(text(series, 10), u"xxxxxxxx");
  EXPECT_EQ(text(series, 2), u"");
  // Length 1 would give a negative count by the rule, but the result is still a terminated empty
  // text.
  EXPECT_EQ(text(series, 1), u"");
  char16_t untouched = u'#';
  // With length 0 there is no room even for a terminator, so nothing is written and the call still
  // succeeds.
  EXPECT_EQ(r->GetSeriesName(&untouched, 0), 0);
  EXPECT_EQ(untouched, u'#');
  // A null buffer is accepted even with a nonzero length, so callers can skip a text they do not
  // need.
  EXPECT_EQ(r->GetSeriesName(nullptr, 10), 0);

  EXPECT_EQ(text([&](char16_t* t, int n) { return r->GetSeriesProtocolName(t, n); }, 81),
            u"protocol");
  EXPECT_EQ(text([&](char16_t* t, int n) { return r->GetFileText1(t, n); }, 81), u"file one");
  EXPECT_EQ(text([&](char16_t* t, int n) { return r->GetFileText2(t, n); }, 81), u"file two");
  EXPECT_EQ(text([&](char16_t* t, int n) { return r->GetSweepName(t, n); }, 81), u"sweep name");
  EXPECT_EQ(text([&](char16_t* t, int n) { return r->GetSweepText2(t, n); }, 81), u"sweep two");
  EXPECT_EQ(text([&](char16_t* t, int n) { return r->GetSweepText3(t, n); }, 81), u"sweep three");

  char16_t name[64], second[64];
  ASSERT_EQ(GetKorvelChannelName(o.file, 0, name, 64, second, 64), 0);
  EXPECT_EQ(std::u16string(name), u"Channel name 15");
  EXPECT_EQ(std::u16string(second), u"second text");
  // Length 8 allows 6 characters, and the null second buffer is skipped.
  ASSERT_EQ(GetKorvelChannelName(o.file, 0, name, 8, nullptr, 0), 0);
  EXPECT_EQ(std::u16string(name), u"Channe");
  EXPECT_EQ(GetKorvelChannelName(o.file, 1, name, 64, second, 64), kKorvelInvalidChannel);

  char16_t t1[81], t2[81], t3[81], t4[81];
  std::uint32_t value = 0;
  ASSERT_EQ(r->GetParameterInfo(0, t1, 81, t2, 81, t3, 81, &value, t4, 81), 0);
  EXPECT_EQ(std::u16string(t1), u"text one");
  EXPECT_EQ(std::u16string(t2), u"text two");
  EXPECT_EQ(std::u16string(t3), u"text three");
  EXPECT_EQ(std::u16string(t4), u"text four");
  EXPECT_EQ(value, 99u);
  // Each text has its own buffer and length, so one can be asked for alone. Length 6 cuts "text
  // three" to its first 4 characters.
  EXPECT_EQ(r->GetParameterInfo(0, nullptr, 0, nullptr, 0, t3, 6, &value, nullptr, 0), 0);
  EXPECT_EQ(std::u16string(t3), u"text");
  EXPECT_EQ(r->GetParameterInfo(1, t1, 81, t2, 81, t3, 81, &value, t4, 81), kKorvelInvalidChannel);
}

TEST(KorvelFileValues, RateVersionParametersAndAuxValues) {
  V5File f = OneSegmentV5({CodesBlock({1})});
  f.subVersion = 9;
  // The sample rate is clock / divisor: 1e7 / 100 = 100000 Hz.
  f.clock = 1e7;
  f.divisor = 100;
  f.fileStart = 123456789;
  f.fileValue = -5;
  f.blockValue = 77;
  f.parameters = {Parameter{u"a", u"", u"", u"", 0, 0}, Parameter{u"b", u"", u"", u"", 0, 0}};
  f.series[0].sweeps[0].parameters = {1.5, -2.25};
  f.series[0].sweeps[0].value = 31;
  f.series[0].start = 987;
  Opened o(WriteV5(f).bytes);
  ASSERT_EQ(o.status, 0);
  KorvelReader* r = o.Reader();
  double rate = 0;
  ASSERT_EQ(GetKorvelSampleRate(o.file, &rate), 0);
  EXPECT_DOUBLE_EQ(rate, 100000.0);
  EXPECT_EQ(r->GetFormatVersion(), 5);
  EXPECT_EQ(r->GetFormatSubVersion(), 9);
  std::uint32_t u = 0;
  std::int64_t a = 0, b = 0;
  ASSERT_EQ(r->GetParameterCount(&u), 0);
  EXPECT_EQ(u, 2u);
  ASSERT_EQ(r->GetBlockAuxValue(&u), 0);
  EXPECT_EQ(u, 77u);
  // The pair returns the stored file value first and the file's start time second.
  ASSERT_EQ(r->GetFileAuxPair(&a, &b), 0);
  EXPECT_EQ(a, -5);
  EXPECT_EQ(b, 123456789);
  ASSERT_EQ(r->SelectSeriesSweep(0, 0), 0);
  double p = 0;
  ASSERT_EQ(r->GetParameterValue(1, &p), 0);
  EXPECT_EQ(p, -2.25);
  ASSERT_EQ(r->GetSweepAuxValue(&a), 0);
  EXPECT_EQ(a, 31);
  // The start time comes back as stored, in ticks and not relative to the file start of 123456789.
  ASSERT_EQ(r->GetSeriesStartTime(&a), 0);
  EXPECT_EQ(a, 987);
}

TEST(KorvelFileValues, ZeroClockDivisorIsRefused) {
  V5File f = OneSegmentV5({CodesBlock({1})});
  f.divisor = 0;
  Opened o(WriteV5(f).bytes);
  // The file still opens, since the divisor matters only when the rate is computed. On refusal the
  // output keeps its -1.
  ASSERT_EQ(o.status, 0);
  double rate = -1;
  EXPECT_EQ(GetKorvelSampleRate(o.file, &rate), kKorvelCorrupted);
  EXPECT_EQ(rate, -1);
}

TEST(KorvelFileValues, NoSeriesIsNoData) {
  V5File f;
  Opened o(WriteV5(f).bytes);
  EXPECT_EQ(o.status, kKorvelNoData);
  // A failed open leaves no reader behind, so tests must check the status before they use the
  // pointer.
  EXPECT_EQ(o.Reader(), nullptr);
}

// A header that declares a block buffer far larger than the file still
// opens (the buffer never needs to outgrow the file) and reads.
TEST(KorvelFileValues, HugeDeclaredBuffersAreNotAllocatedWhole) {
  V5File f = OneSegmentV5({CodesBlock({4, 5, 6})});
  // This is the largest size the 32-bit field can declare, nearly 4 GiB for each buffer.
  f.blockBufferSize = 0xFFFFFFFF;
  f.markerBufferSize = 0xFFFFFFFF;
  std::vector<double> v;
  ASSERT_EQ(ReadFirstSegment(WriteV5(f).bytes, 0, 3, &v), 0);
  EXPECT_EQ(v, (std::vector<double>{4, 5, 6}));
}

}  // namespace
}  // namespace korvel_test
