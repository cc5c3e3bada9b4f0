// Version 4 reader: one series, 40-byte calibration entries with further
// entries after the channels', 8-byte parameter values, fixed units.
#include <gtest/gtest.h>

#include <string>

#include "readers/korvel/korvel.h"
#include "readers/korvel/korvel_reader.h"
#include "tests/readers/korvel/korvel_fixture.h"

namespace korvel_test {
namespace {

TEST(KorvelV4, OneSeriesStartingWithTheFile) {
  V4File f = OneSegmentV4({CodesBlock({1, 2})});
  f.fileStart = 130000000000000000;
  // Times count in 100 ns ticks, so 5000000 ticks put the sweep 0.5 s after the file start.
  f.sweeps[0].start = f.fileStart + 5000000;
  // The copy keeps the same start time, so sweep 1 must also report 0.5 s below.
  f.sweeps.push_back(f.sweeps[0]);
  Opened o(WriteV4(f).bytes);
  ASSERT_EQ(o.status, 0);
  KorvelReader* r = o.Reader();
  std::uint32_t n = 0;
  ASSERT_EQ(GetKorvelSeriesCount(o.file, &n), 0);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(SelectKorvelSeries(o.file, 1), kKorvelInvalidSeries);
  ASSERT_EQ(SelectKorvelSeries(o.file, 0), 0);
  std::int64_t a = 0, b = 0;
  ASSERT_EQ(r->GetSeriesStartTime(&a), 0);
  ASSERT_EQ(r->GetFileStartTime(&b), 0);
  // The only series takes the file's start as its own, which is why its start in seconds is 0.0 on
  // the next check.
  EXPECT_EQ(a, b);
  double t = -1;
  ASSERT_EQ(GetKorvelSeriesStartTime(o.file, &t), 0);
  EXPECT_EQ(t, 0.0);
  ASSERT_EQ(GetKorvelSweepCount(o.file, &n), 0);
  EXPECT_EQ(n, 2u);
  ASSERT_EQ(SelectKorvelSweep(o.file, 1), 0);
  ASSERT_EQ(GetKorvelSweepStartTime(o.file, &t), 0);
  EXPECT_DOUBLE_EQ(t, 0.5);
  char16_t text[16];
  ASSERT_EQ(r->GetSeriesProtocolName(text, 16), 0);
  EXPECT_EQ(std::u16string(text), u"Manual");
  // This fixed text is cut to length - 1 characters, so a buffer of 4 holds "Man" and the
  // terminator. The stored text fields checked in the version 5 tests lose one character more.
  ASSERT_EQ(r->GetSeriesProtocolName(text, 4), 0);
  EXPECT_EQ(std::u16string(text), u"Man");
  ASSERT_EQ(r->GetSeriesName(text, 16), 0);
  EXPECT_EQ(std::u16string(text), u"");
  // The series index of the combined selections is not looked at.
  EXPECT_EQ(r->SelectSeriesSweepSegment(7, 0, 0), 0);
  // The sweep index is still checked, as the next line shows: with two sweeps, index 2 is refused
  // although series 0 is valid.
  EXPECT_EQ(r->SelectSeriesSweep(-3, 1), 0);
  EXPECT_EQ(r->SelectSeriesSweep(0, 2), kKorvelInvalidSweep);
}

// With 2 channels and 1 further calibration entry, the parameter values
// start 3 x 40 = 120 bytes into the sweep record.
TEST(KorvelV4, ParameterValuesFollowAllCalibrationEntries) {
  V4File f = OneSegmentV4({CodesBlock({1})});
  f.channels = {u"A", u"B"};
  f.furtherCalibrations = 1;
  f.parameters = {Parameter{u"first", u"second", u"third", u"fourth", 0, 0},
                  Parameter{u"x", u"", u"", u"", 0, 4}};
  // The third entry belongs to no channel. A reader that stepped over only the two channels'
  // entries would take its nines for parameter values.
  f.sweeps[0].calibration = {Calibration{}, Calibration{1, -1, 100, -100, 4},
                             Calibration{9, 9, 9, 9, 9}};
  f.sweeps[0].parameters = {3.25, -7.5};
  // OneSegmentV4 supplies blocks for channel 0 only, so the second channel's block list is added
  // by hand.
  f.sweeps[0].segments[0].blocks.push_back({CodesBlock({100})});
  Written w = WriteV4(f);
  // Three calibration entries of 40 bytes are followed by two 8-byte parameter values, 136 bytes
  // in all before the sweep header.
  ASSERT_EQ(w.At("sweepHeader0.0") - w.At("sweep0.0"), 120u + 16u);
  Opened o(w.bytes);
  ASSERT_EQ(o.status, 0);
  KorvelReader* r = o.Reader();
  double v = 0;
  // No series has been selected, yet the first complaint is about the sweep. A version 5 file
  // would ask for a series here.
  EXPECT_EQ(r->GetParameterValue(0, &v), kKorvelNoSweepSelected);
  ASSERT_EQ(r->SelectSweep(0), 0);
  ASSERT_EQ(r->GetParameterValue(0, &v), 0);
  EXPECT_EQ(v, 3.25);
  ASSERT_EQ(r->GetParameterValue(1, &v), 0);
  EXPECT_EQ(v, -7.5);
  // An index past the last parameter shares the status used for a bad channel index.
  EXPECT_EQ(r->GetParameterValue(2, &v), kKorvelInvalidChannel);
  double lo = 0, hi = 0;
  ASSERT_EQ(r->GetChannelRange(1, &lo, &hi), 0);
  // The range is divided by the gain: -1 / 4 = -0.25 and 1 / 4 = 0.25.
  EXPECT_DOUBLE_EQ(lo, -0.25);
  EXPECT_DOUBLE_EQ(hi, 0.25);
  ASSERT_EQ(r->SelectSegment(0), 0);
  ASSERT_EQ(r->ReadSamples(1, 0, 1, &v), 0);
  EXPECT_DOUBLE_EQ(v, 0.25);  // code 100 of the +-1 V / +-100 / gain 4 calibration

  char16_t t1[81], t2[81], t3[81], t4[81];
  // The 55 shows that the call stores a zero and does not leave the variable alone.
  std::uint32_t value = 55;
  ASSERT_EQ(r->GetParameterInfo(0, t1, 81, t2, 81, t3, 81, &value, t4, 81), 0);
  EXPECT_EQ(std::u16string(t1), u"first");
  EXPECT_EQ(std::u16string(t2), u"second");
  EXPECT_EQ(std::u16string(t3), u"third");
  EXPECT_EQ(std::u16string(t4), u"fourth");
  EXPECT_EQ(value, 0u);
}

TEST(KorvelV4, UnitsAreVoltsAndSecondTextIsEmpty) {
  V4File f = OneSegmentV4({CodesBlock({1})});
  f.channels = {u"Vmon"};
  Opened o(WriteV4(f).bytes);
  ASSERT_EQ(o.status, 0);
  KorvelReader* r = o.Reader();
  ASSERT_EQ(r->SelectSweep(0), 0);
  double gain = 0;
  std::uint32_t attribute = 9;
  char16_t units[4] = {u'#', u'#', u'#', u'#'};
  // A length of 1 leaves the units buffer untouched, while the call still succeeds and fills the
  // gain and attribute. Length 2 is the smallest that takes "V" with its terminator.
  ASSERT_EQ(r->GetChannelGain(0, &gain, units, 1, &attribute), 0);
  EXPECT_EQ(units[0], u'#');
  EXPECT_EQ(attribute, 0u);
  ASSERT_EQ(r->GetChannelGain(0, &gain, units, 2, &attribute), 0);
  EXPECT_EQ(std::u16string(units), u"V");
  // The marker in the second buffer proves that an empty text is written out as a terminator.
  char16_t name[17], second[8] = {u'#'};
  ASSERT_EQ(GetKorvelChannelName(o.file, 0, name, 17, second, 8), 0);
  EXPECT_EQ(std::u16string(name), u"Vmon");
  EXPECT_EQ(second[0], u'\0');
  EXPECT_EQ(r->GetFormatVersion(), 4);
  EXPECT_EQ(r->GetFormatSubVersion(), 0);
}

TEST(KorvelV4, NoSweepsIsNoData) {
  V4File f;
  // A file without sweeps is already refused on opening, so no selection is tried.
  Opened o(WriteV4(f).bytes);
  EXPECT_EQ(o.status, kKorvelNoData);
}

}  // namespace
}  // namespace korvel_test
