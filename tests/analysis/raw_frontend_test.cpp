// The raw continuous front end: sample counts from the file length and the
// data offset, both byte orders and sample types, scaling and refusals.
#include <cmath>
#include <limits>

#include "analysis/frontend_raw.h"
#include "tests/analysis/frontend_fixture.h"

namespace {

// `length` bytes: `offset` bytes of 0xEE, then samples k = 0, 1, ... with the
// value (k * 7 - 300) in the chosen type and byte order, and a trailing part
// of a sample when the rest does not divide.
std::vector<std::uint8_t> RawFile(std::int32_t length, std::int32_t offset, bool floats, bool bigEndian) {
  std::vector<std::uint8_t> b(static_cast<std::size_t>(length), 0xEE);
  const int size = floats ? 4 : 2;
  // The bound tests the whole sample, so a rest shorter than one keeps its 0xEE bytes: length 1003
  // with offset 200 leaves 803 bytes, which hold 200 floats and 3 bytes over. With an offset at or
  // past the end the loop makes no pass.
  for (std::int64_t at = offset, k = 0; at + size <= length; at += size, ++k) {
    const double value = static_cast<double>(k * 7 - 300);
    if (floats) {
      // Halves of small integers are exact in a float, so tests can compare the values read back
      // for equality.
      PutF32(&b, static_cast<std::size_t>(at), static_cast<float>(value) * 0.5f, bigEndian);
    } else {
      // Going through int16 first keeps the two's complement pattern of negative values: -300 is
      // stored as 0xFED4.
      PutU16(&b, static_cast<std::size_t>(at), static_cast<std::uint16_t>(static_cast<std::int16_t>(value)), bigEndian);
    }
  }
  return b;
}

class RawFrontEndTest : public FrontEndTest {
 protected:
  // Puts the settings into the document's file table, where opening picks them up, so it has to
  // run before Open. Type 1 means float and 0 int16; byte order 0 means big endian and 1 little.
  void Remember(std::int32_t offset, bool floats, bool bigEndian) {
    FileTable& t = document->fileTable;
    t.rawDataOffset = offset;
    t.rawDataType = floats ? 1 : 0;
    t.rawByteOrder = bigEndian ? 0 : 1;
    t.rawSamplingInterval = 5e-5;
    t.rawGain = 5e8;      // V/A (0.5 mV/pA)
    t.rawAdScale = 0.3125;  // mV per bit
  }
};

TEST_F(RawFrontEndTest, SampleCountsFollowTheLengthTheOffsetAndTheType) {
  struct Case {
    std::int32_t length;
    std::int32_t offset;
    bool floats;
    std::int32_t samples;
  };
  // The rest of the file is divided by the sample size and rounded down: 1001 - 200 = 801 bytes
  // give 400 int16 samples, and 1000 - 997 = 3 bytes give one.
  const Case cases[] = {
      {1000, 200, false, 400}, {1000, 200, true, 200}, {1001, 200, false, 400},
      {1003, 200, true, 200},  {1000, 0, false, 500},  {1000, 998, false, 1},
      {1000, 997, false, 1},   {1000, 996, true, 1},
  };
  for (const Case& c : cases) {
    for (bool be : {false, true}) {
      SCOPED_TRACE(std::to_string(c.length) + "/" + std::to_string(c.offset) + (c.floats ? " float" : " int16") +
                   (be ? " big" : " little"));
      Remember(c.offset, c.floats, be);
      ASSERT_EQ(Open(WriteFile("raw.dat", RawFile(c.length, c.offset, c.floats, be)), DataFileRawContinuous), 0);
      // Record 0 is the file header and record 1 the one uncut sweep.
      ASSERT_EQ(Table().count, 2);
      EXPECT_EQ(File().rawFileLength, c.length);
      const SweepRecord& header = Table().records[0];
      EXPECT_EQ(header.kind, SweepKindFileHeader);
      // Half the sampling rate: an interval of 5e-5 s gives 10000 Hz.
      EXPECT_DOUBLE_EQ(header.bandwidth, 1.0 / (2 * 5e-5));
      const SweepRecord& sweep = Table().records[1];
      EXPECT_EQ(sweep.sampleCount, c.samples);
      // For raw files this field holds a byte position in the file, not a sample index.
      EXPECT_EQ(sweep.channelFirstSample[0], c.offset);
      EXPECT_DOUBLE_EQ(sweep.samplingInterval, 5e-5);
      EXPECT_EQ(File().longestSweep, c.samples);
      const std::vector<double> values = ReadAll(0);
      ASSERT_EQ(static_cast<std::int32_t>(values.size()), c.samples);
      for (std::int32_t k = 0; k < c.samples; ++k) {
        double expected = static_cast<double>(k * 7 - 300) * (c.floats ? 0.5 : 1.0);
        // ReadAll gives the stored numbers before scaling, so int16 samples come back as whole
        // numbers although their sweep has a scale factor.
        ASSERT_EQ(values[k], expected) << k;
      }
      // Without this the next pass would add a second file, and Table() would still show the
      // first.
      CloseDataFiles(frame, 0, 1);
    }
  }
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(RawFrontEndTest, IntegersAreScaledToAmperesAndFloatsAreNot) {
  Remember(200, false, true);
  ASSERT_EQ(Open(WriteFile("int.dat", RawFile(1000, 200, false, true)), DataFileRawContinuous), 0);
  // 0.3125 mV per bit through 0.5 mV/pA is 0.625 pA per bit.
  EXPECT_NEAR(Table().records[1].scaleFactor, 0.625e-12, 1e-27);
  // The int16 file stays open as file 0, so this one becomes file 1 and is looked up with
  // Table(1).
  Remember(200, true, true);
  ASSERT_EQ(Open(WriteFile("float.dat", RawFile(1000, 200, true, true)), DataFileRawContinuous), 0);
  // Remember sets the same gain and AD scale for floats, yet the factor stays 1: float samples are
  // taken as they are.
  EXPECT_EQ(Table(1).records[1].scaleFactor, 1.0);

  // The sweep loader applies the factor: filter "None" gives raw x scale.
  document->dataSettings.bufferPoints = 500;
  // The buffers are sized from bufferPoints, which is why it is set first; 500 points leave room
  // for the 400 samples.
  AllocateSweepBuffers(frame);
  LoadSweep(document, 0, 1);
  ASSERT_EQ(document->dataSettings.loadedPoints, 400);
  EXPECT_NEAR(document->dataSettings.filteredBuffer[3], (3 * 7 - 300) * 0.625e-12, 1e-18);
}

TEST_F(RawFrontEndTest, LongFilesAreCutIntoContinuationsWithByteOffsets) {
  // The limit is applied while the file is opened, so it must be set before Open. 400 samples need
  // three pieces, and the one left over from 3 * 133 goes to the first.
  document->dataSettings.sweepPoints = 150;
  Remember(200, false, false);
  ASSERT_EQ(Open(WriteFile("long.dat", RawFile(1000, 200, false, false)), DataFileRawContinuous), 0);
  // 400 samples in pieces of at most 150: 134, 133, 133.
  ASSERT_EQ(Table().count, 4);
  const int lengths[] = {134, 133, 133};
  int before = 0;
  for (int p = 0; p < 3; ++p) {
    const SweepRecord& r = Table().records[1 + p];
    EXPECT_EQ(r.sampleCount, lengths[p]);
    EXPECT_EQ(r.continuation, p > 0 ? 1 : 0);
    // Two bytes per sample put the pieces at bytes 200, 468 and 734.
    EXPECT_EQ(r.channelFirstSample[0], 200 + 2 * before);
    EXPECT_NEAR(r.startTime, before * 5e-5, 1e-12);
    before += lengths[p];
  }
  EXPECT_EQ(File().longestSweep, 134);
  // Reading the pieces in turn must give the 400 samples back with no gap or overlap at the cuts.
  std::vector<double> values = ReadAll(0);
  ASSERT_EQ(values.size(), 400u);
  for (int k = 0; k < 400; ++k) ASSERT_EQ(values[k], k * 7 - 300);
}

TEST_F(RawFrontEndTest, AFileWithoutAWholeSampleIsRefused) {
  struct Case {
    const char* what;
    std::int32_t length;
    std::int32_t offset;
  };
  const Case cases[] = {
      {"offset past the end", 1000, 1200},
      {"offset at the end", 1000, 1000},
      {"less than one sample", 1000, 999},
      {"empty file", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.Clear();
    Remember(c.offset, false, true);
    // The file is filled from byte 0 whatever the case's offset is, so it is the remembered offset
    // or the length that causes the refusal.
    EXPECT_EQ(Open(WriteFile("bad.dat", RawFile(c.length, 0, false, true)), DataFileRawContinuous), -1);
    EXPECT_EQ(document->fileTable.count, 0);
    EXPECT_EQ(messages.Ids(), std::vector<int>{420});
  }
}

// An event-table line can carry what the dialog would refuse.
RawContinuousFileFields gLine;
// Leaves the text and the cursor alone and reports success, so a refusal has to come from the
// checks made after parsing.
bool LineParser(WindowRecord*, DataFileRecord* record, std::int32_t, const char**, const char*) {
  record->raw = gLine;
  return true;
}

TEST_F(RawFrontEndTest, SettingsFromAnEventTableThatDescribeNoFileAreRefused) {
  DataFileTypeOps ops = *GetDataFileTypeOps(DataFileRawContinuous);
  // The operations table is shared beyond this test, so the former entry is kept and put back at
  // the end.
  const DataFileTypeOps previous = ops;
  ops.parser = LineParser;
  ReplaceDataFileTypeOps(DataFileRawContinuous, ops);
  const RawContinuousFileFields good{5e8, 5e-5, 200, 0.3125, 0, 0};
  struct Case {
    const char* what;
    void (*change)(RawContinuousFileFields*);
    bool opens;
  };
  const Case cases[] = {
      {"usable", [](RawContinuousFileFields*) {}, true},
      {"negative offset", [](RawContinuousFileFields* f) { f->dataOffset = -2; }, false},
      {"zero interval", [](RawContinuousFileFields* f) { f->samplingInterval = 0; }, false},
      {"interval not a number", [](RawContinuousFileFields* f) { f->samplingInterval = std::nan(""); }, false},
      {"zero gain", [](RawContinuousFileFields* f) { f->gain = 0; }, false},
      {"zero gain of float samples", [](RawContinuousFileFields* f) {
         // Gain does not enter the scaling of floats, so 0 is accepted here while it is refused
         // for int16.
         f->gain = 0;
         f->dataType = 1;
       }, true},
      {"negative AD scale", [](RawContinuousFileFields* f) { f->adScale = -1; }, false},
      {"byte order 3", [](RawContinuousFileFields* f) { f->byteOrder = 3; }, false},
      {"sample type 2", [](RawContinuousFileFields* f) { f->dataType = 2; }, false},
  };
  const std::string path = WriteFile("line.dat", RawFile(1000, 200, false, true));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.Clear();
    // Starting again from the usable settings keeps one case's change out of the next.
    gLine = good;
    c.change(&gLine);
    const char text[] = "x";
    const char* cursor = text;
    const int result = OpenDataFileOfType(frame, path.c_str(), 5, DataFileRawContinuous, &cursor, text + 1);
    if (c.opens) {
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(messages.shown.empty());
      // The refused cases expect an empty file table, so the file that opened must be gone before
      // they run.
      CloseDataFiles(frame, 0, document->fileTable.count);
    } else {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(document->fileTable.count, 0);
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text, "The import event table has the wrong format.");
    }
  }
  ReplaceDataFileTypeOps(DataFileRawContinuous, previous);
}

TEST_F(RawFrontEndTest, AMissingFileIsReportedAndLeavesNoRecord) {
  Remember(0, false, true);
  // The failure comes before any settings dialog, and its message differs from the 420 of a file
  // without a whole sample.
  EXPECT_EQ(OpenNoDialog((Scratch() / "absent.dat").string(), DataFileRawContinuous), -1);
  EXPECT_EQ(document->fileTable.count, 0);
  EXPECT_EQ(messages.Ids(), std::vector<int>{441});
}

}  // namespace

namespace {

// Stored floats that are no finite number read as 0, in both byte orders.
TEST_F(RawFrontEndTest, FloatsThatAreNoFiniteNumberReadAsZero) {
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()};
  for (bool be : {false, true}) {
    SCOPED_TRACE(be ? "big" : "little");
    std::vector<std::uint8_t> bytes = RawFile(40, 0, true, be);
    // Overwrites samples 1, 3 and 5, at bytes 4, 12 and 20, so intact neighbours show that just
    // the bad values are replaced.
    for (int i = 0; i < 3; ++i) PutF32(&bytes, 4 * static_cast<std::size_t>(1 + 2 * i), bad[i], be);
    Remember(0, true, be);
    ASSERT_EQ(Open(WriteFile("nan.dat", bytes), DataFileRawContinuous), 0);
    const std::vector<double> values = ReadAll(0);
    ASSERT_EQ(values.size(), 10u);
    for (int k = 0; k < 10; ++k) {
      const bool zeroed = k == 1 || k == 3 || k == 5;
      EXPECT_EQ(values[k], zeroed ? 0.0 : (k * 7 - 300) * 0.5) << k;
    }
    CloseDataFiles(frame, 0, 1);
  }
}

}  // namespace
