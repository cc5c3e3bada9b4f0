/*
 * Checks the keywords of the data-file types and the line that describes a data file in an event
 * table, in both directions. Lines are parsed from a cursor into the text into a DataFileFields
 * block, and formatted from such a block with keyword, path and values. The tests cover which
 * lines are accepted for each type and table version, that a refused line changes nothing, and
 * that a formatted line parses back to values that format to the same text. The parser starts
 * behind the path, so keyword and path are left to its caller.
 */
#include "common/formats/descriptors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/formats/data_file_types.h"

namespace {

// Several words may read as one type, but one of them is written: "ABF" and "pClamp6" both give
// DataFilePClamp, which comes back as "pClamp6". Matching is by case and whole word, so "pclamp6"
// and "Pulses" are unknown.
TEST(DataFileTypes, KeywordsMatchExactlyAndTheWrittenOneComesBack) {
  struct Case {
    const char* word;
    DataFileType type;
  };
  const Case cases[] = {
      {"pClamp6", DataFilePClamp},  {"ABF", DataFilePClamp},         {"Korvel", DataFileKorvel},
      {"Plenix", DataFilePlenix},   {"Pulse", DataFilePulse},        {"IgorWave", DataFileIgorWave},
      {"RawContinuous", DataFileRawContinuous}, {"Undefined", DataFileUndefined},
      {"pclamp6", DataFileUnknown}, {"Pulses", DataFileUnknown},     {"", DataFileUnknown},
      {"File", DataFileUnknown},
  };
  for (const Case& c : cases) EXPECT_EQ(DataFileTypeOfKeyword(c.word), c.type) << c.word;

  // The position in this list is the numeric value of the type, so reordering the enumerators
  // breaks the loop below. A number outside 0 to 6 has no keyword and gives a null pointer, which
  // callers must test before building a string from it.
  const char* written[] = {"pClamp6", "Korvel", "Plenix", "Pulse", "IgorWave", "RawContinuous", "Undefined"};
  for (int type = 0; type < 7; ++type) EXPECT_STREQ(DataFileTypeKeyword(type), written[type]);
  EXPECT_EQ(DataFileTypeKeyword(DataFileUnknown), nullptr);
  EXPECT_EQ(DataFileTypeKeyword(200), nullptr);
}

// The values behind the path of a data-file line, by type and table version.
TEST(Descriptors, LinesOfEveryTypeAndVersion) {
  struct Case {
    DataFileType type;
    std::int32_t version;
    std::string text;
    bool ok;
    std::function<void(const DataFileFields&)> check;
  };
  // Modes stand on the line one higher than in the fields: a written 1 is stored as 0. Epochs,
  // segment numbers and channels are stored as written.
  const std::vector<Case> cases = {
      {DataFilePClamp, 5, "2\t2\t1\t3\t1\t5.0E-01", true,
       [](const DataFileFields& f) {
         EXPECT_EQ(f.pclamp.detectionEpoch, 2);
         EXPECT_EQ(f.pclamp.detectionMode, 1);
         EXPECT_EQ(f.pclamp.sweepValueMode, 0);
         EXPECT_EQ(f.pclamp.sweepValueEpoch, 3);
         EXPECT_EQ(f.pclamp.channel, 1);
         EXPECT_EQ(f.pclamp.scaling, 0.5);
       }},
      // Below version 4 two leading fields; below 5 no scaling.
      {DataFilePClamp, 3, "9\t9\t2\t1\t2\t4\t0", true,
       [](const DataFileFields& f) {
         // The two leading 9s are passed over, so the first 2 is the epoch, and the 2 behind the
         // detection mode becomes sweep value mode 1. With no scaling on the line the parser has
         // to set 1.0 itself, as the block started at zero.
         EXPECT_EQ(f.pclamp.detectionEpoch, 2);
         EXPECT_EQ(f.pclamp.sweepValueMode, 1);
         EXPECT_EQ(f.pclamp.scaling, 1.0);
       }},
      {DataFilePClamp, 4, "2\t3\t1\t4\t0", false, nullptr},   // detection mode 3
      {DataFilePClamp, 4, "0\t1\t1\t4\t0", false, nullptr},   // epoch 0
      {DataFilePClamp, 4, "2\t1\t1\t9\t0", false, nullptr},   // epoch 9
      {DataFilePClamp, 5, "2\t1\t1\t4\t0", false, nullptr},   // no scaling
      {DataFileKorvel, 5, "3\t", true, [](const DataFileFields& f) { EXPECT_EQ(f.korvel.channel, 3); }},
      {DataFileKorvel, 3, "3\tx\ty", true, [](const DataFileFields& f) { EXPECT_EQ(f.korvel.channel, 3); }},
      {DataFileKorvel, 3, "3\tx", false, nullptr},             // a version-3 line cut short
      {DataFileKorvel, 5, "-1\t", false, nullptr},
      {DataFilePlenix, 5, "2", true, [](const DataFileFields& f) { EXPECT_EQ(f.plenix.channel, 2); }},
      {DataFilePlenix, 5, "2.5", false, nullptr},
      {DataFilePulse, 5, "1\t2\t3\t4\t2\t1", true,
       [](const DataFileFields& f) {
         EXPECT_EQ(f.pulse.ySegmentMode, 0);
         EXPECT_EQ(f.pulse.ySegmentNumber, 2);
         EXPECT_EQ(f.pulse.xSegmentMode, 2);
         EXPECT_EQ(f.pulse.xSegmentNumber, 4);
         EXPECT_EQ(f.pulse.relevantValueMode, 1);
         EXPECT_EQ(f.pulse.channel, 1);
       }},
      {DataFilePulse, 5, "4\t2\t3\t4\t2\t1", false, nullptr},
      {DataFileIgorWave, 5, "", true, nullptr},
      {DataFileUndefined, 5, "", true, nullptr},
      {DataFileUnknown, 5, "1", false, nullptr},
      {DataFileRawContinuous, 5, "1.0E+09\t1.0E-04\t512\t3.1E-01\t2\t1\t", true,
       [](const DataFileFields& f) {
         // Byte order 2 and data type 1 are stored as 1 and 0.
         EXPECT_EQ(f.raw.gain, 1e9);
         EXPECT_EQ(f.raw.samplingInterval, 1e-4);
         EXPECT_EQ(f.raw.dataOffset, 512);
         EXPECT_EQ(f.raw.adScale, 0.31);
         EXPECT_EQ(f.raw.byteOrder, 1);
         EXPECT_EQ(f.raw.dataType, 0);
       }},
      {DataFileRawContinuous, 3, "x\t1.0E+09\t1.0E-04\t512\t3.1E-01\t1\t2", true,
       [](const DataFileFields& f) { EXPECT_EQ(f.raw.dataType, 1); }},
      {DataFileRawContinuous, 5, "1.0E+09\t0\t512\t3.1E-01\t2\t1", false, nullptr},
      {DataFileRawContinuous, 5, "1.0E+09\t1.0E-04\t-2\t3.1E-01\t2\t1", false, nullptr},
      // A token longer than a table token is no number, even when its start is one.
      {DataFileRawContinuous, 5, "1.0E+09\t1.0E-04\t512\t3." + std::string(60, '1') + "\t2\t1", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DataFileFields fields{};
    const char* cursor = c.text.data();
    EXPECT_EQ(ParseDataFileDescriptor(c.type, c.version, &cursor, c.text.data() + c.text.size(), &fields), c.ok);
    // A case without a check holds an empty std::function, and calling that would throw.
    if (c.ok && c.check) c.check(fields);
  }
}

TEST(Descriptors, AFailedLineLeavesTheBlockAsItWas) {
  DataFileFields fields{};
  // The first value of each line below differs from the one set here (epoch 2 against 3, gain 1e9
  // against 2e9), so a parser that stored values as it read them would be caught.
  fields.pclamp = {3, 1, 2, 4, 1, 2e-3};
  fields.pulse = {1, 5, 1, 6, 2, 1};
  fields.raw = {2e9, 5e-5, 64, 0.5, 0, 1};
  const DataFileFields before = fields;
  // Each line fails at its last value, after the earlier ones were read.
  const std::pair<DataFileType, std::string> lines[] = {
      {DataFilePClamp, "2\t2\t1\t3\t1\tx"},
      {DataFilePulse, "1\t2\t3\t4\t2\t-1"},
      {DataFileRawContinuous, "1.0E+09\t1.0E-04\t512\t3.1E-01\t2\t3"},
  };
  // All lines run on the same block without a reset, so damage done by one is still there for the
  // comparisons at the end.
  for (const auto& [type, text] : lines) {
    const char* cursor = text.data();
    EXPECT_FALSE(ParseDataFileDescriptor(type, 5, &cursor, text.data() + text.size(), &fields)) << text;
  }
  EXPECT_EQ(std::memcmp(&fields.pclamp, &before.pclamp, sizeof fields.pclamp), 0);
  EXPECT_EQ(std::memcmp(&fields.pulse, &before.pulse, sizeof fields.pulse), 0);
  EXPECT_EQ(std::memcmp(&fields.raw, &before.raw, sizeof fields.raw), 0);
}

// The written lines: exact texts, and every value read back as it was,
// however many digits a real needs.
TEST(Descriptors, WrittenLinesReadBackToTheSameValues) {
  DataFileFields fields{};
  // One third has no finite decimal form, so it shows that a real is written with as many digits
  // as it takes to get the same double back, while 1.0 in the raw block is written short.
  fields.pclamp = {3, 1, 0, 2, 1, 1.0 / 3.0};
  fields.korvel = {2};
  fields.plenix = {1};
  fields.pulse = {2, 7, 0, 1, 1, 1};
  fields.raw = {1.0, 1e-4, 200, 0.3125, 1, 0};
  struct Case {
    DataFileType type;
    const char* line;
  };
  const Case cases[] = {
      {DataFilePClamp, "pClamp6\tC:\\a b\\x.abf\t3\t2\t1\t2\t1\t3.333333333333333E-01"},
      {DataFileKorvel, "Korvel\tC:\\a b\\x.abf\t2\t"},
      {DataFilePlenix, "Plenix\tC:\\a b\\x.abf\t1"},
      {DataFilePulse, "Pulse\tC:\\a b\\x.abf\t3\t7\t1\t1\t2\t1"},
      {DataFileIgorWave, "IgorWave\tC:\\a b\\x.abf"},
      {DataFileRawContinuous, "RawContinuous\tC:\\a b\\x.abf\t1.00E+00\t1.00E-04\t200\t3.125E-01\t2\t1\t"},
      {DataFileUndefined, "Undefined"},
  };
  const std::string path = "C:\\a b\\x.abf";
  for (const Case& c : cases) {
    const std::string line = FormatDataFileDescriptor(c.type, path, fields);
    EXPECT_EQ(line, c.line);
    // An undefined file is written as its keyword alone, so there is no path to step over and no
    // value to parse.
    if (c.type == DataFileUndefined) continue;
    // Behind the keyword and the path (which ends at its tab) the values parse back.
    const std::string prefix = std::string(DataFileTypeKeyword(c.type)) + "\t" + path;
    // This has to stop the test, since the cursor below is set by the length of the prefix and
    // would otherwise point at the wrong place or past the line.
    ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0);
    DataFileFields back{};
    const char* cursor = line.data() + prefix.size();
    ASSERT_TRUE(ParseDataFileDescriptor(c.type, 5, &cursor, line.data() + line.size(), &back)) << line;
    // A line carries the values of one type only, so the texts are compared and not the whole
    // blocks, whose other members differ.
    EXPECT_EQ(FormatDataFileDescriptor(c.type, path, back), line);
  }
  EXPECT_EQ(FormatDataFileDescriptor(DataFileUnknown, path, fields), "");
}

}  // namespace
