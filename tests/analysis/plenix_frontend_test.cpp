// The Plenix front end: files written by the simulator, hand-made files of
// several records and channels in both byte orders, and damaged files.
#include <filesystem>
#include <fstream>
#include <limits>

#include "analysis/frontend_plenix.h"
#include "numerics/hmm/hmm.h"
#include "tests/analysis/frontend_fixture.h"
#include "tests/support/plenix_file.h"

namespace {

// Builds Plenix files as byte vectors, opens them through the shared fixture and compares the
// sweep table, samples, channel and message numbers with what went in. A file is a 4-byte header
// followed by records, each a 92-byte header and its samples, one channel after the other; offsets
// such as 96 come from this. A record with samples becomes a header entry in the sweep table,
// followed by its sweep or by several pieces of it. The channel default is kept in the document's
// file table, so tests set it before they open a file.
std::vector<float> Ramp(int n, float scale, float offset) {
  std::vector<float> v;
  for (int i = 0; i < n; ++i) v.push_back(offset + scale * static_cast<float>(i));
  return v;
}

// Widening a float to double is exact, so samples can be compared with EXPECT_EQ and need no
// tolerance.
std::vector<double> Widened(const std::vector<float>& v) { return std::vector<double>(v.begin(), v.end()); }

// Decodes a little-endian file of the layout for comparison: all samples of
// `channel` of every record, in record order.
std::vector<double> DecodeZulChannel(const std::string& path, int channel, int* records) {
  // Works from the bytes alone, without the front end, which makes the result an independent
  // check. The file must be complete and its records must have `channel`, because positions are
  // taken straight from the header counts.
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u32 = [&](std::size_t at) {
    // A byte is promoted to int before it is shifted, and from 0x80 up a shift by 24 no longer
    // fits an int, hence the cast of the top byte.
    return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24);
  };
  std::vector<double> out;
  *records = 0;
  std::size_t at = 4;
  // The counts at 84 and 88 need the full 92 header bytes. A file of just the 4-byte header gives
  // 96 > 4 and leaves `records` at 0.
  while (at + 92 <= b.size()) {
    const auto count = static_cast<std::int32_t>(u32(at + 84));
    const auto channels = static_cast<std::int32_t>(u32(at + 88));
    // Channels lie one after the other: with 30 samples, channel 1 starts 120 bytes after channel
    // 0.
    const std::size_t data = at + 92 + static_cast<std::size_t>(channel) * count * 4;
    for (std::int32_t i = 0; i < count; ++i) {
      std::uint32_t bits = u32(data + 4 * static_cast<std::size_t>(i));
      float f;
      std::memcpy(&f, &bits, 4);
      out.push_back(f);
    }
    at += 92 + static_cast<std::size_t>(count) * channels * 4;
    ++*records;
  }
  return out;
}

class PlenixFrontEndTest : public FrontEndTest {
 protected:
  int OpenZul(const std::vector<std::uint8_t>& bytes, const std::string& name = "data.zul") {
    return Open(WriteFile(name, bytes), DataFilePlenix);
  }
  // For files refused before the channel is asked.
  int OpenZulNoDialog(const std::vector<std::uint8_t>& bytes, const std::string& name = "data.zul") {
    return OpenNoDialog(WriteFile(name, bytes), DataFilePlenix);
  }
};

TEST_F(PlenixFrontEndTest, AFileWrittenByTheSimulatorReadsBackSampleForSample) {
  HmmRunRecord run{};
  run.stateCount = 2;
  run.stateValues[0] = {0.0, 0.0, 0.5};
  run.stateValues[1] = {2e-12, 0.0, 0.5};
  run.rates[0][1] = 300;
  run.rates[1][0] = 500;
  run.backgroundNoiseStd = 2e-13;
  run.arOrder = 1;
  run.arCoefficients[0] = 0.2;
  run.simSweepCount = 3;
  // 32000 points at 8 times oversampling leave 4000 stored samples per sweep, and the interval of
  // 2.5e-5 / 8 becomes 2.5e-5 in the file.
  run.simSampleCount = 4000 * 8;
  run.simInterval = 2.5e-5 / 8;
  run.simOversampling = 8;
  run.simWaveCycles = 1.5;
  run.simSeed = 11;
  const std::string dataPath = (Scratch() / "Data.dat").string();
  const std::string stepPath = (Scratch() / "Step.dat").string();
  ASSERT_EQ(CreateEmptyFile(dataPath.c_str(), "", ""), 0);
  ASSERT_EQ(CreateEmptyFile(stepPath.c_str(), "", ""), 0);
  FileHandle data = kNoFileHandle, step = kNoFileHandle;
  ASSERT_EQ(OpenExistingFile(dataPath.c_str(), &data, 0), 0);
  ASSERT_EQ(OpenExistingFile(stepPath.c_str(), &step, 0), 0);
  ASSERT_EQ(SimulateHmmData(&run, data, step), kHmmOk);
  CloseFileHandle(data);
  CloseFileHandle(step);

  for (const std::string& path : {dataPath, stepPath}) {
    SCOPED_TRACE(path);
    int records = 0;
    const std::vector<double> expected = DecodeZulChannel(path, 0, &records);
    ASSERT_GT(expected.size(), 0u);
    ASSERT_EQ(Open(path, DataFilePlenix), 0);
    // The Data file stays open while the Step file is opened, so the newest file is the last in
    // the table and Table(0) further down is still the Data file.
    const int file = document->fileTable.count - 1;
    EXPECT_EQ(ReadAll(file), expected);
    int headers = 0;
    for (int i = 0; i < Table(file).count; ++i) headers += Table(file).records[i].kind == SweepKindFileHeader;
    EXPECT_EQ(headers, records);
  }
  const SweepRecord& first = Table(0).records[1];
  EXPECT_EQ(first.sampleCount, 4000);
  EXPECT_NEAR(first.samplingInterval, 2.5e-5, 1e-12);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PlenixFrontEndTest, RecordsAndChannelsInBothByteOrders) {
  for (bool be : {false, true}) {
    SCOPED_TRACE(be ? "big-endian" : "little-endian");
    ZulRecord a{"first", 1e-4f, kFromSamples, kFromSamples, {Ramp(30, 1.0f, 0.0f), Ramp(30, -1.0f, 100.0f)}};
    ZulRecord b{"second", 5e-5f, kFromSamples, kFromSamples, {Ramp(20, 0.5f, 7.0f), Ramp(20, 2.0f, -3.0f)}};
    document->fileTable.plenixChannel = 1;
    ASSERT_EQ(OpenZul(BuildZul({a, b}, be)), 0);
    EXPECT_EQ(File().plenixHeader.byteSwap, be ? 1 : 0);
    EXPECT_EQ(File().plenix.channel, 1);
    // Each of the two records gives a header entry and a sweep: headers at 0 and 2, sweeps at 1
    // and 3.
    ASSERT_EQ(Table().count, 4);
    const int headers[] = {0, 2};
    const ZulRecord* source[] = {&a, &b};
    // Byte position of the record's first sample, 96 for the first record. Its two channels take
    // 120 bytes each, so channel 1 starts at 216 and the samples of the second record at 96 + 240
    // + 92 = 428.
    std::int64_t samplesAt = 4 + 92;
    for (int k = 0; k < 2; ++k) {
      const SweepRecord& header = Table().records[headers[k]];
      EXPECT_EQ(header.kind, SweepKindFileHeader);
      EXPECT_DOUBLE_EQ(header.startTime, 0.0);
      // Half the sampling rate, about 5000 for the first record. The float interval is widened
      // before the division, since 1e-4f is not the same number as the double 1e-4.
      EXPECT_DOUBLE_EQ(header.bandwidth, 1.0 / (2.0 * static_cast<double>(source[k]->interval)));
      const SweepRecord& sweep = Table().records[headers[k] + 1];
      EXPECT_STREQ(sweep.name, source[k]->name.c_str());
      EXPECT_DOUBLE_EQ(sweep.startTime, 0.0) << "every file record starts at time 0";
      const auto count = static_cast<std::int64_t>(source[k]->samples[0].size());
      EXPECT_EQ(sweep.channelFirstSample[0], samplesAt);
      EXPECT_EQ(sweep.channelFirstSample[1], samplesAt + count * 4);
      EXPECT_EQ(ReadRecord(0, headers[k] + 1, 1), Widened(source[k]->samples[1]));
      samplesAt += count * 8 + 92;
    }
    EXPECT_EQ(File().longestSweep, 30);
    CloseDataFiles(frame, 0, 1);
  }
}

TEST_F(PlenixFrontEndTest, OnlyTheChannelsThatEveryRecordHasAreOffered) {
  // The records have 2, 1 and 2 channels, so channel 0 is the one they share.
  std::vector<ZulRecord> records = {{"a", 1e-4f, kFromSamples, kFromSamples, {Ramp(5, 1, 0), Ramp(5, 1, 10)}},
                                    {"b", 1e-4f, kFromSamples, kFromSamples, {Ramp(5, 1, 20)}},
                                    {"c", 1e-4f, kFromSamples, kFromSamples, {Ramp(5, 1, 30), Ramp(5, 1, 40)}}};
  std::string path = WriteFile("mixed.zul", BuildZul(records, false));
  ASSERT_GE(CreateDataFileRecord(frame, path.c_str(), DataFilePlenix), 0);
  ASSERT_TRUE(CheckPlenixHeader(frame, 0));
  EXPECT_EQ(GetPlenixChannelCount(frame, 0), 1);
  CloseDataFiles(frame, 0, 1);

  // Channel 1 remembered from an earlier file does not reach this one.
  document->fileTable.plenixChannel = 1;
  ASSERT_EQ(Open(path, DataFilePlenix), 0);
  EXPECT_EQ(File().plenix.channel, 0);
}

// A channel the sweep records cannot hold (the 17th) is not offered; the
// one chosen becomes the default once the file has opened with it.
TEST_F(PlenixFrontEndTest, AChannelThatOpensBecomesTheDefault) {
  ZulRecord wide{"wide", 1e-4f, kFromSamples, kFromSamples, {}};
  // Channel c starts at 10 * c and climbs by 1, so a value tells its channel: the second sample of
  // channel 15 is 151.
  for (int c = 0; c < 17; ++c) wide.samples.push_back(Ramp(5, 1, 10.0f * c));
  const std::string path = WriteFile("wide.zul", BuildZul({wide}, false));
  document->fileTable.plenixChannel = 2;
  // Item 5 is the channel list. It opens on the default, 2, and offers 16 of the 17 channels; the
  // last one offered is taken.
  h.OnModal(kPlenixChannelDialogId, [](plat::testing::DialogDriver& d) {
    EXPECT_EQ(d.Selection(5), 2);
    EXPECT_EQ(plat::ListCount(d.Dialog(), 5), 16);
    d.Choose(5, 15);
    d.Click(1);
  });
  EXPECT_EQ(OpenNoDialog(path, DataFilePlenix), 0);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(document->fileTable.plenixChannel, 15);
  EXPECT_EQ(ReadRecord(0, 1, 15)[1], 151.0);
}

// An event-table line names its own channel; one beyond the file's is refused.
bool ChannelFiveParser(WindowRecord*, DataFileRecord* record, std::int32_t version, const char** cursor, const char*) {
  record->plenix.channel = 5;
  *cursor += version;  // the Plenix line is read as table version 1
  return true;
}

TEST_F(PlenixFrontEndTest, AChannelFromAnEventTableIsCheckedAgainstTheFile) {
  // Two copies of the type's operations: `ops` gets the test parser, and `previous` is put back at
  // the end because the replacement is not tied to this document.
  DataFileTypeOps ops = *GetDataFileTypeOps(DataFilePlenix);
  DataFileTypeOps previous = ops;
  ops.parser = ChannelFiveParser;
  ReplaceDataFileTypeOps(DataFilePlenix, ops);
  std::string path = WriteFile("two.zul", BuildZul({{"a", 1e-4f, kFromSamples, kFromSamples, {Ramp(5, 1, 0), Ramp(5, 1, 10)}}}, false));
  const char text[] = "xx";
  const char* cursor = text;
  // 5 is passed here, yet the parser receives 1 and moves the cursor by one character. The file
  // has channels 0 and 1, so channel 5 is refused and no file stays in the table.
  EXPECT_EQ(OpenDataFileOfType(frame, path.c_str(), 5, DataFilePlenix, &cursor, text + 2), -1);
  EXPECT_EQ(cursor, text + 1);
  EXPECT_EQ(document->fileTable.count, 0);
  EXPECT_EQ(messages.Ids(), std::vector<int>{420});
  ReplaceDataFileTypeOps(DataFilePlenix, previous);
}

TEST_F(PlenixFrontEndTest, AFileLineTheParserRefusesHasTheWrongFormat) {
  std::string path = WriteFile("one.zul", BuildZul({{"a", 1e-4f, kFromSamples, kFromSamples, {Ramp(5, 1, 0)}}}, false));
  const char text[] = "x";
  const char* cursor = text;
  // The channel field of this line is no number.
  EXPECT_EQ(OpenDataFileOfType(frame, path.c_str(), 5, DataFilePlenix, &cursor, text + 1), -1);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "The import event table has the wrong format.");
}

TEST_F(PlenixFrontEndTest, LongRecordsAreCutAndKeepTheirName) {
  document->dataSettings.sweepPoints = 40;
  ZulRecord r{"long record", 1e-3f, kFromSamples, kFromSamples, {Ramp(100, 1, 0), Ramp(100, -1, 0)}};
  ASSERT_EQ(OpenZul(BuildZul({r}, true)), 0);
  // 100 samples in pieces of at most 40: 34, 33, 33.
  ASSERT_EQ(Table().count, 4);
  // The pieces are kept nearly equal; filling each to the limit would give 40, 40 and 20 instead.
  const int lengths[] = {34, 33, 33};
  int before = 0;
  for (int p = 0; p < 3; ++p) {
    const SweepRecord& s = Table().records[1 + p];
    EXPECT_STREQ(s.name, "long record");
    EXPECT_EQ(s.continuation, p > 0 ? 1 : 0);
    EXPECT_EQ(s.sampleCount, lengths[p]);
    EXPECT_NEAR(s.startTime, before * static_cast<double>(1e-3f), 1e-12);
    // A piece points into the sample blocks of the whole record. The second piece starts after 34
    // samples: byte 96 + 136 = 232 for channel 0, and 400 bytes further, at 632, for channel 1.
    EXPECT_EQ(s.channelFirstSample[0], 96 + 4 * before);
    EXPECT_EQ(s.channelFirstSample[1], 96 + 400 + 4 * before);
    before += lengths[p];
  }
  EXPECT_EQ(File().longestSweep, 34);
  EXPECT_EQ(ReadAll(0), Widened(r.samples[0]));
}

TEST_F(PlenixFrontEndTest, DamagedHeadersAreRefusedWithTheirMessage) {
  const ZulRecord good{"ok", 1e-4f, kFromSamples, kFromSamples, {Ramp(8, 1, 0)}};
  // The damaged record comes second, after a good one: an impossible header value refuses the
  // whole file, whereas a trailing record that is merely incomplete is dropped.
  auto with = [&](auto change) {
    ZulRecord r = good;
    change(r);
    return BuildZul({good, r}, false);
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    int message;
  };
  // 419 goes with a header that is wrong, 420 with acceptable headers but no complete record to
  // read.
  const Case cases[] = {
      {"empty file", {}, 419},
      {"shorter than the file header", {0xD0, 0xA5, 0x01}, 419},
      {"wrong magic", BuildZul({good}, false, 0x1234), 419},
      {"version 2", BuildZul({good}, false, 0xA5D0, 2), 419},
      {"only the file header", BuildZul({}, false), 420},
      {"first record cut short", [&] {
         auto b = BuildZul({good}, false);
         b.resize(b.size() - 1);
         return b;
       }(), 420},
      {"no channels", with([](ZulRecord& r) { r.channels = 0; }), 419},
      {"negative channels", with([](ZulRecord& r) { r.channels = -2; }), 419},
      {"negative count", with([](ZulRecord& r) { r.count = -1000; }), 419},
      {"zero interval", with([](ZulRecord& r) { r.interval = 0.0f; }), 419},
      {"interval not a number", with([](ZulRecord& r) { r.interval = std::numeric_limits<float>::quiet_NaN(); }), 419},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.Clear();
    EXPECT_EQ(OpenZulNoDialog(c.bytes), -1);
    EXPECT_EQ(document->fileTable.count, 0);
    EXPECT_EQ(messages.Ids(), std::vector<int>{c.message});
  }
}

TEST_F(PlenixFrontEndTest, ATrailingRecordTheFileDoesNotHoldIsNotRead) {
  const ZulRecord a{"a", 1e-4f, kFromSamples, kFromSamples, {Ramp(10, 1, 0)}};
  const ZulRecord b{"b", 1e-4f, kFromSamples, kFromSamples, {Ramp(10, 1, 50)}};
  // A count that reaches far past the end: the record is not read.
  ZulRecord huge = b;
  // Together these counts claim 4 * (2^31 - 1)^2 bytes of samples, more than a signed 64-bit
  // integer holds, so a size check that simply multiplies them would overflow.
  huge.count = 0x7fffffff;
  huge.channels = 0x7fffffff;
  ASSERT_EQ(OpenZul(BuildZul({a, huge}, false), "huge.zul"), 0);
  EXPECT_EQ(Table().count, 2);
  EXPECT_EQ(ReadAll(0), Widened(a.samples[0]));

  // Every cut of a two-record file reads the complete records it holds.
  const std::vector<std::uint8_t> full = BuildZul({a, b}, true);
  for (std::size_t cut = 0; cut <= full.size(); ++cut) {
    SCOPED_TRACE(cut);
    messages.Clear();
    CloseDataFiles(frame, 0, document->fileTable.count);
    std::vector<std::uint8_t> part(full.begin(), full.begin() + static_cast<long>(cut));
    const std::size_t recordBytes = 92 + 40;
    // A record takes 132 bytes, so cuts up to 135 hold none, 136 to 267 hold one and the full 268
    // hold two. Below 4 the unsigned subtraction would wrap, hence the separate case.
    const std::size_t complete = cut < 4 ? 0 : (cut - 4) / recordBytes;
    if (complete == 0) {
      EXPECT_EQ(OpenZulNoDialog(part, "cut.zul"), -1);
      EXPECT_EQ(document->fileTable.count, 0);
      // The message depends on the cut (419 for an incomplete file header, 420 for a lone one), so
      // just the number of messages is checked.
      EXPECT_EQ(messages.shown.size(), 1u);
      continue;
    }
    ASSERT_EQ(OpenZul(part, "cut.zul"), 0);
    std::vector<double> expected = Widened(a.samples[0]);
    if (complete == 2) expected.insert(expected.end(), b.samples[0].begin(), b.samples[0].end());
    EXPECT_EQ(ReadAll(0), expected);
    EXPECT_TRUE(messages.shown.empty());
  }
}

}  // namespace

// A record without samples holds none of the channels it claims: a file of
// one such record (96 bytes claiming 2^31-1 channels) has no channel data,
// and next to a record of samples it offers no more than a sweep record can
// hold (16), however many it claims.
TEST_F(PlenixFrontEndTest, ChannelsOfferedAreTheOnesTheFileAndASweepCanHold) {
  const ZulRecord empty{"empty", 1e-4f, 0, 0x7fffffff, {}};
  const std::vector<std::uint8_t> alone = BuildZul({empty}, false);
  ASSERT_EQ(alone.size(), 96u);
  std::string path = WriteFile("empty.zul", alone);
  ASSERT_GE(CreateDataFileRecord(frame, path.c_str(), DataFilePlenix), 0);
  ASSERT_TRUE(CheckPlenixHeader(frame, 0));
  ASSERT_EQ(GetPlenixChannelCount(frame, 0), 0);
  CloseDataFiles(frame, 0, 1);
  EXPECT_EQ(OpenZulNoDialog(alone), -1);
  EXPECT_EQ(messages.Ids(), std::vector<int>{420});
  EXPECT_EQ(document->fileTable.count, 0);

  ZulRecord wide{"wide", 1e-4f, kFromSamples, kFromSamples, {}};
  for (int c = 0; c < 20; ++c) wide.samples.push_back(Ramp(5, 1, 10.0f * c));
  int offered = -1;
  h.OnModal(kPlenixChannelDialogId, [&](plat::testing::DialogDriver& d) {
    offered = plat::ListCount(d.Dialog(), 5);
    d.Choose(5, 15);
    d.Click(1);
  });
  messages.Clear();
  // The empty record must neither bring the offer down to 0 nor raise it; the 20 channels of
  // `wide` are limited to 16.
  ASSERT_EQ(OpenZulNoDialog(BuildZul({empty, wide}, false), "wide.zul"), 0);
  EXPECT_EQ(offered, 16);
  // The empty record adds a single entry to the sweep table, so the sweep of `wide` is entry 2;
  // after a record with samples it would be 3.
  EXPECT_EQ(ReadRecord(0, 2, 15), Widened(wide.samples[15]));
}

// Stored floats that are no finite number read as 0 on every channel.
TEST_F(PlenixFrontEndTest, SamplesThatAreNoFiniteNumberReadAsZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  ZulRecord r{"bad", 1e-4f, kFromSamples, kFromSamples, {{1, nan, 3, -inf}, {inf, 6, nan, 8}}};
  // Channel 0 is read from a little-endian file and channel 1 from a big-endian one, so the
  // replacement by 0 is also checked on swapped bytes.
  for (int channel : {0, 1}) {
    SCOPED_TRACE(channel);
    document->fileTable.plenixChannel = channel;
    ASSERT_EQ(OpenZul(BuildZul({r}, channel == 1)), 0);
    const std::vector<double> expected = channel == 0 ? std::vector<double>{1, 0, 3, 0} : std::vector<double>{0, 6, 0, 8};
    EXPECT_EQ(ReadRecord(0, 1, channel), expected);
    CloseDataFiles(frame, 0, 1);
  }
  EXPECT_TRUE(messages.shown.empty());
}
