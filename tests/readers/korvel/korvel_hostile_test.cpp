// Hostile files: every damaged field of every layout gives a status at the
// step that meets it (never a read outside the file's structures). Files
// cut short are swept with the other readers' in
// tests/readers/common/truncation_test.cpp.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>
#include <string>

#include "readers/korvel/korvel.h"
#include "tests/readers/korvel/korvel_fixture.h"

namespace korvel_test {
namespace {

// Stored through SetDirF64 as calibration values. A NaN compares false with everything, so a test
// such as gain == 0 lets it through, and it needs its own case beside zero.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One case of a parameter table: an edit made to a valid file, and the step and status the walk
// must then report. The name also becomes the last part of the test's name, so it must be unique
// within its suite and hold only characters that a test name may have.
struct Damage {
  const char* name;
  // Runs on a private copy of the written file, so it may change anything in it without touching
  // other cases.
  std::function<void(Written&)> damage;
  const char* step;  // where the walk stops; "" when it goes through
  int status;
};

// Damages that store one constant into the written file or its directory
// image (named places and offsets as Written has them).
std::function<void(Written&)> SetFileI64(const char* name, std::uint64_t offset, std::int64_t v) {
  // The edit runs long after this function returned, so everything is captured by value. For name
  // that copies the pointer, not the characters: callers must pass string literals or other
  // storage that outlives the test.
  return [=](Written& w) { w.FileI64(name, offset, v); };
}
// The offset is added to the named place within the directory, not to a file position. Being
// unsigned it wraps, so an argument of -8 becomes 2^64 - 8 and reaches the eight bytes before the
// place.
std::function<void(Written&)> SetDirI64(const char* name, std::uint64_t offset, std::int64_t v) {
  return [=](Written& w) { w.DirI64(name, offset, v); };
}
std::function<void(Written&)> SetDirF64(const char* name, std::uint64_t offset, double v) {
  return [=](Written& w) { w.DirF64(name, offset, v); };
}
// Version 1 cases use the 32-bit big-endian setters, as the 64-bit ones would overwrite the
// neighbouring field too.
std::function<void(Written&)> SetFileU32BE(const char* name, std::uint64_t offset,
                                           std::uint32_t v) {
  return [=](Written& w) { w.FileU32BE(name, offset, v); };
}
std::function<void(Written&)> SetDirU32BE(const char* name, std::uint64_t offset, std::uint32_t v) {
  return [=](Written& w) { w.DirU32BE(name, offset, v); };
}

// Applies one edit to a copy of the valid file and walks the result. Most cases expect the same
// kKorvelCorrupted, so the status alone would not show that the intended check fired; comparing
// the step as well catches damage that is noticed too early or too late.
void CheckDamage(const Written& valid, const Damage& d) {
  Written w = valid;
  d.damage(w);
  const Walk walk = WalkKorvelFile(w.bytes);
  EXPECT_EQ(walk.status, d.status) << d.name << " stopped at " << walk.step;
  EXPECT_EQ(walk.step, d.step) << d.name;
}

// An empty fixture per layout gives the layout its own suite and its own list of cases. The file
// is written anew for each parameter, so cases do not depend on their order.
class KorvelHostileV5 : public ::testing::TestWithParam<Damage> {};
TEST_P(KorvelHostileV5, DamageIsReportedWhereMet) { CheckDamage(WriteV5(RichV5()), GetParam()); }

// Both sizes are known only once the file has been written, so the cases that need them use a
// lambda that asks at damage time rather than a setter with a fixed constant. They are signed
// because the 64-bit setters take signed values, and cases subtract from them to land just inside
// the end.
std::int64_t FileSize(const Written& w) { return static_cast<std::int64_t>(w.bytes.size()); }
std::int64_t DirSize(const Written& w) { return static_cast<std::int64_t>(w.At("directorySize")); }

// Cases follow the walk: open, sample rate, series, sweep, segment, samples. A block table is a
// count of 8 bytes and then entries of 32, with the stored size at 0, the sample count at 8 and
// the position at 24; so 8 + 24 is the position of block 0, and 8 + 32 the size of block 1.
// Calibration starts at 48 in the sweep record with the gain 32 further on. Dividing by a gain of
// 1e-320 overflows a double, while 1e-300 gives a finite result far above the 3.4e38 limit of a
// float.
INSTANTIATE_TEST_SUITE_P(
    Cases, KorvelHostileV5,
    ::testing::Values(
        Damage{"Intact", [](Written&) {}, "", 0},
        Damage{"DirectorySizeBeyondFile", SetFileI64("header", 1112, 0x7FFFFFFF), "open",
               kKorvelCorrupted},
        Damage{"DirectoryPositionAtEnd", [](Written& w) { w.FileI64("header", 1120, FileSize(w)); },
               "open", kKorvelCorrupted},
        Damage{"DirectoryPositionNegative", SetFileI64("header", 1120, -1), "open",
               kKorvelCorrupted},
        Damage{"ChannelCountHuge", SetFileI64("header", 1056, 0x7FFFFFFF), "open",
               kKorvelCorrupted},
        Damage{"ParameterCountHuge", SetFileI64("header", 1080, 0x10000000), "open",
               kKorvelCorrupted},
        Damage{"SeriesCountHuge", SetFileI64("header", 1096, 0xFFFFFFFF), "open", kKorvelCorrupted},
        Damage{"SeriesCountZero", SetFileI64("header", 1096, 0x100000000), "open", kKorvelNoData},
        Damage{"SeriesTableOutside", [](Written& w) { w.FileI64("header", 1128, DirSize(w) - 8); },
               "open", kKorvelCorrupted},
        Damage{"ClockDivisorZero", SetFileI64("header", 1048, 0), "sample rate", kKorvelCorrupted},
        Damage{"SeriesRecordOutside", SetDirI64("seriesTable", 0, 0xFFFFFFF0), "select series",
               kKorvelCorrupted},
        Damage{"SweepCountHuge", SetDirI64("series0", 328, 0x7FFFFFFF), "select series",
               kKorvelCorrupted},
        Damage{"SweepRecordOutside", [](Written& w) { w.DirI64("series0", 336, DirSize(w) - 100); },
               "select sweep", kKorvelCorrupted},
        Damage{"SegmentCountHuge", SetDirI64("sweepHeader0.0", 488, 0x7FFFFFFF), "select sweep",
               kKorvelCorrupted},
        Damage{"SegmentTableOutside", SetDirI64("sweepHeader0.0", 512, 0xFFFFFFFF), "select sweep",
               kKorvelCorrupted},
        Damage{"SegmentRecordOutside",
               [](Written& w) { w.DirI64("segmentTable0.0", 8, DirSize(w) - 20); },
               "select segment", kKorvelCorrupted},
        Damage{"BlockTableOutside", SetDirI64("segment0.0.1", 16 + 8, 0x7FFFFFFF), "read samples",
               kKorvelCorrupted},
        Damage{"BlockCountHuge", SetDirI64("blocks0.0.0.0", 0, 0x7FFFFFFF), "read samples",
               kKorvelCorrupted},
        Damage{"StoredSizeBelowHead", SetDirI64("blocks0.0.0.0", 8 + 32, 63), "read samples",
               kKorvelCorrupted},
        Damage{"StoredSizeAboveBuffer", SetDirI64("blocks0.0.0.0", 8, 8193), "read samples",
               kKorvelCorrupted},
        Damage{"BlockPositionAtEnd",
               [](Written& w) { w.DirI64("blocks0.0.0.0", 8 + 24, FileSize(w)); }, "read samples",
               kKorvelCorrupted},
        Damage{"BlockRunsPastEnd",
               [](Written& w) { w.DirI64("blocks0.0.0.0", 8 + 24, FileSize(w) - 70); },
               "read samples", kKorvelCorrupted},
        Damage{"BlockSampleCountBeyondCodes", SetDirI64("blocks0.0.0.0", 8 + 8, 100000),
               "read samples", kKorvelCorrupted},
        Damage{"SegmentLongerThanBlocks", SetDirI64("segment0.0.0", 8, 301), "read samples",
               kKorvelCorrupted},
        Damage{"CalibrationGainZero", SetDirF64("sweep0.1", 48 + 32, 0.0), "read samples",
               kKorvelCorrupted},
        // A calibration that scales codes to no finite number.
        Damage{"CalibrationGainNaN", SetDirF64("sweep0.1", 48 + 32, kNaN), "read samples",
               kKorvelCorrupted},
        Damage{"CalibrationMaximumInfinite", SetDirF64("sweep0.1", 48, kInf), "read samples",
               kKorvelCorrupted},
        Damage{"CalibrationGainTiny", SetDirF64("sweep0.1", 48 + 32, 1e-320), "read samples",
               kKorvelCorrupted},
        // Finite, yet scaling 16-bit codes beyond single precision.
        Damage{"CalibrationGainScalingBeyondSingle", SetDirF64("sweep0.1", 48 + 32, 1e-300), "read samples",
               kKorvelCorrupted},
        Damage{"CalibrationMaximumBeyondSingle", SetDirF64("sweep0.1", 48, 1e300), "read samples",
               kKorvelCorrupted},
        // Damaged markers fail only the marker questions: every sample is read.
        Damage{"MarkerRecordLengthZero", SetFileI64("markerBlock0.1.0", 64, 0), "", 0},
        // Only the low 32 bits of offsets and counts are meaningful.
        Damage{"HighBitsOfOffsetsIgnored",
               [](Written& w) {
                 // 0x700000000 is 7 in the upper half of the 64-bit word. The lower half still
                 // holds the true offset of series 0, so the walk must find the same record.
                 w.DirI64("seriesTable", 0,
                          static_cast<std::int64_t>(w.At("series0") | 0x700000000ull));
                 // Stores 0x500000002: the lower half is 2, the number of sweeps that series 0
                 // really has, so the walk must still go through. SeriesCountZero shows the other
                 // side of the rule, as 0x100000000 counts as zero.
                 w.DirI64("series0", 328, 2 | 0x500000000ll);
               },
               "", 0}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

class KorvelHostileV4 : public ::testing::TestWithParam<Damage> {};
TEST_P(KorvelHostileV4, DamageIsReportedWhereMet) { CheckDamage(WriteV4(RichV4()), GetParam()); }

// The place of the damage and the step that reports it can lie far apart: FurtherCalibrationsHuge
// edits the header, yet open succeeds and the first sweep selection fails. BlockCountHuge damages
// sweep 1, segment 1, channel 1, the last table the walk reaches, so everything before it has to
// read well. A bad marker descriptor leaves the walk untouched.
INSTANTIATE_TEST_SUITE_P(
    Cases, KorvelHostileV4,
    ::testing::Values(
        Damage{"Intact", [](Written&) {}, "", 0},
        Damage{"DirectorySizeBeyondFile", SetFileI64("header", 424, 0x7FFFFFFF), "open",
               kKorvelCorrupted},
        Damage{"ChannelCountHuge", SetFileI64("header", 352, 0x7FFFFFFF), "open", kKorvelCorrupted},
        Damage{"SweepCountHuge", SetFileI64("header", 408, 0x7FFFFFFF), "open", kKorvelCorrupted},
        Damage{"FurtherCalibrationsHuge", SetFileI64("header", 376, 0x7FFFFFFF), "select sweep",
               kKorvelCorrupted},
        Damage{"SweepRecordOutside", [](Written& w) { w.DirI64("sweepTable", 8, DirSize(w) - 8); },
               "select sweep", kKorvelCorrupted},
        Damage{"SegmentRecordOutside", SetDirI64("segmentTable0.0", 0, 0xFFFFFF00),
               "select segment", kKorvelCorrupted},
        Damage{"BlockCountHuge", SetDirI64("blocks0.1.1.1", 0, 0x7FFFFFFF), "read samples",
               kKorvelCorrupted},
        Damage{"StoredSizeAboveBuffer", SetDirI64("blocks0.0.0.1", 8, 9000), "read samples",
               kKorvelCorrupted},
        Damage{"MarkerDescriptorOutside", SetFileI64("markerBlock0.0.0", 64 + 8, 1), "", 0}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

class KorvelHostileV2 : public ::testing::TestWithParam<Damage> {};
TEST_P(KorvelHostileV2, DamageIsReportedWhereMet) { CheckDamage(WriteV2(RichV2()), GetParam()); }

// Calibration belongs to the channel record here, not to the sweep, but a bad gain still surfaces
// only when samples are read. The place channel1 names a record's payload, and its length lies
// eight bytes earlier, hence the offset -8. A length of 40 is too short because the gain at offset
// 56 ends at byte 64.
INSTANTIATE_TEST_SUITE_P(
    Cases, KorvelHostileV2,
    ::testing::Values(
        Damage{"Intact", [](Written&) {}, "", 0},
        Damage{"RecordCountBeyondList", SetFileI64("header", 184, 0x7FFFFFFF), "open",
               kKorvelCorrupted},
        Damage{"RecordLengthBeyondDirectory", SetDirI64("channels", 8, 0x7FFFFFF0), "open",
               kKorvelCorrupted},
        Damage{"ChannelPayloadTooShort", SetDirI64("channel1", -8, 40), "open", kKorvelCorrupted},
        Damage{"ChannelListOutside", [](Written& w) { w.FileI64("header", 240, DirSize(w)); },
               "open", kKorvelCorrupted},
        Damage{"SweepTableOutside", [](Written& w) { w.FileI64("header", 232, DirSize(w) - 4); },
               "open", kKorvelCorrupted},
        Damage{"SweepRecordOutside", SetDirI64("sweepTable", 0, 0xFFFFFFF0), "select sweep",
               kKorvelCorrupted},
        Damage{"SegmentCountHuge", SetDirI64("sweep0.0", 8, 0x7FFFFFFF), "select sweep",
               kKorvelCorrupted},
        Damage{"SegmentRecordOutside", SetDirI64("sweep0.1", 24 + 8, 0xFFFFFFF0), "select segment",
               kKorvelCorrupted},
        Damage{"BlockTableOutside", SetDirI64("segment0.0.0", 16, 0xFFFFFFF0), "read samples",
               kKorvelCorrupted},
        Damage{"TooFewBlocks", SetDirI64("blocks0.0.0.0", 0, 2), "read samples", kKorvelCorrupted},
        Damage{"StoredSizeBelowHead", SetDirI64("blocks0.0.0.0", 8, 31), "read samples",
               kKorvelCorrupted},
        Damage{"BlockPositionAtEnd", [](Written& w) { w.DirI64("blocks0.0.0.0", 16, FileSize(w)); },
               "read samples", kKorvelCorrupted},
        Damage{"GainZero", SetDirF64("channel1", 56, 0.0), "read samples", kKorvelCorrupted},
        Damage{"GainNaN", SetDirF64("channel1", 56, kNaN), "read samples", kKorvelCorrupted},
        Damage{"GainScalingBeyondSingle", SetDirF64("channel1", 56, 1e-40), "read samples", kKorvelCorrupted},
        Damage{"EqualCounts", SetDirI64("channel0", 32, -32768), "read samples", kKorvelCorrupted}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

class KorvelHostileV1 : public ::testing::TestWithParam<Damage> {};
TEST_P(KorvelHostileV1, DamageIsReportedWhereMet) { CheckDamage(WriteV1(RichV1()), GetParam()); }

// Block entries sit inside the segment record, the first at offset 16 with its size and then its
// position. A huge block count therefore fails already at "select segment", whereas versions 5 and
// 4 report it when samples are read.
INSTANTIATE_TEST_SUITE_P(
    Cases, KorvelHostileV1,
    ::testing::Values(
        Damage{"Intact", [](Written&) {}, "", 0},
        Damage{"DirectorySizeBeyondFile", SetFileU32BE("header", 124, 0x7FFFFFFF), "open",
               kKorvelCorrupted},
        Damage{"ChannelCountHuge", SetFileU32BE("header", 152, 0x7FFFFFFF), "open",
               kKorvelCorrupted},
        Damage{"SweepCountHuge", SetFileU32BE("header", 156, 0x7FFFFFFF), "open", kKorvelCorrupted},
        Damage{"SweepCountZero", SetFileU32BE("header", 156, 0), "open", kKorvelNoData},
        Damage{"ClockDivisorZero", SetFileU32BE("header", 24, 0), "sample rate", kKorvelCorrupted},
        Damage{"SweepRecordOutside", SetDirU32BE("sweepTable", 4, 0xFFFFFFF0), "select sweep",
               kKorvelCorrupted},
        Damage{"SamplesPerBlockZero", SetDirU32BE("sweep0.0", 8, 0), "select sweep",
               kKorvelCorrupted},
        Damage{"BlockCountHuge", SetDirU32BE("segment0.0.0", 8, 0x7FFFFFFF), "select segment",
               kKorvelCorrupted},
        Damage{"SegmentCountBeyondRecords", SetDirU32BE("sweep0.1", 4, 40), "select segment",
               kKorvelCorrupted},
        Damage{"TooFewBlocks", SetDirU32BE("segment0.1.1", 4, 400), "read samples",
               kKorvelCorrupted},
        Damage{"StoredSizeAboveBuffer", SetDirU32BE("segment0.0.0", 16, 4097), "read samples",
               kKorvelCorrupted},
        Damage{"BlockPositionPastEnd",
               [](Written& w) {
                 // The position itself is still inside the file, but only five bytes follow it, so
                 // the block's extent has to be checked and not just its start.
                 w.DirU32BE("segment0.0.0", 16 + 4, static_cast<std::uint32_t>(FileSize(w) - 5));
               },
               "read samples", kKorvelCorrupted},
        Damage{"GainZero", SetDirF64("channels", 72 + 32, 0.0), "read samples", kKorvelCorrupted}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

// Seeded random damage to the directory and the version header: whatever
// the walk answers, it must stay inside the file's structures (the
// sanitizers watch every access).
void ByteDamage(const Written& valid, std::uint32_t seed) {
  // The standard fixes the number sequence of mt19937, and plain remainders are used instead of
  // library distributions, whose results may differ between platforms. A seed thus gives the same
  // damage everywhere.
  std::mt19937 random(seed);
  // Used as an index into the file's bytes, so this is a file position. Damage falls between here
  // and the last byte, and the range must not be empty, because its length is a divisor below.
  const std::uint64_t from = valid.At("directory");
  const std::uint64_t to = valid.bytes.size();
  for (int round = 0; round < 300; ++round) {
    // Starts from the valid bytes again, so damage does not pile up and a failing round is
    // explained by its own few changes.
    Bytes bytes = valid.bytes;
    // Gives 1 to 4 changes. Two of them may hit the same byte, and a new value may equal the old
    // one.
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < changes; ++i) {
      const std::uint64_t at = from + random() % (to - from);
      // About a third of the changes store 0xFF, which turns counts and offsets huge or negative
      // far more often than uniform bytes would. The others keep the low byte of a further draw.
      bytes[at] = static_cast<std::uint8_t>(random() % 3 == 0 ? 0xFF : random());
    }
    const Walk walk = WalkKorvelFile(bytes);
    // Success and failure are both acceptable, as random damage may hit bytes that do not matter;
    // only a negative status is wrong. To replay a reported round, run the earlier ones too, since
    // the generator's state carries over.
    EXPECT_GE(walk.status, 0) << "round " << round;
  }
}

// The version number doubles as the seed, so the layouts get different sequences. The file is
// written once and shared by the 300 rounds.
TEST(KorvelByteDamage, Version5) { ByteDamage(WriteV5(RichV5()), 5); }
TEST(KorvelByteDamage, Version4) { ByteDamage(WriteV4(RichV4()), 4); }
TEST(KorvelByteDamage, Version2) { ByteDamage(WriteV2(RichV2()), 2); }
TEST(KorvelByteDamage, Version1) { ByteDamage(WriteV1(RichV1()), 1); }

}  // namespace
}  // namespace korvel_test
