// The Igor wave front end: headers of versions 1 and 2 in both byte orders,
// the three stored types, splitting, and every refusal with its message.
#include <cmath>
#include <filesystem>
#include <limits>

#include "analysis/frontend_igor.h"
#include "tests/analysis/frontend_fixture.h"

namespace {

// This test's own description of the Igor binary wave layout.
namespace ibw {
// The sizes and checksum offsets count from the start of the file, while kType to kData count from
// the start of the wave header that follows the 8 or 16 bytes of the binary header.
constexpr int kBin1Size = 8;       // version, wfmSize, checksum
constexpr int kBin2Size = 16;      // version, wfmSize, noteSize, pictSize, checksum
constexpr int kBin1Checksum = 6;
constexpr int kBin2Checksum = 14;
constexpr int kType = 0;
constexpr int kName = 6;
constexpr int kNpnts = 42;
constexpr int kHsA = 48;
constexpr int kHsB = 56;
// The data start 16 bytes before the end of the 126-byte wave header, so the first 16 data bytes
// belong to both. Sample i of a version 2 wave is at 16 + 110 + i * bytes per point.
constexpr int kData = 110;
constexpr int kWaveHeaderSize = 126;
}  // namespace ibw

// Stands for "use the real number of points". Zero or -1 would not do, because the tests also
// store counts that are wrong on purpose, such as -5.
constexpr std::int32_t kPointsUnset = std::numeric_limits<std::int32_t>::min();

// The defaults describe a valid wave of five float points, so a test changes just the field it is
// about.
struct IgorWave {
  int version = 2;
  bool bigEndian = false;
  std::int16_t type = 2;  // 16 int16, 2 float32, 4 float64
  std::vector<double> points = {5, 4, 3, 2, 1};
  double hsA = 1e-4;
  // Replaces the count stored in the header and leaves the data alone, so that the two can
  // disagree.
  std::int32_t npnts = kPointsUnset;
  // Added to the correct wave size, so 1 already makes the stored size reach one byte past a file
  // without a note.
  std::int32_t wfmSizeExtra = 0;
  std::string note;
  bool breakChecksum = false;
};

// Types other than 16 and 2 count as 8 bytes. That includes the unsupported types 0 and 3, for
// which the builder reserves room but writes no samples.
int BytesPerPoint(std::int16_t type) { return type == 16 ? 2 : type == 2 ? 4 : 8; }

// Writes headers and samples first, then the checksum over them, and appends the note last. A
// field changed after the sum was taken would make the checksum wrong.
std::vector<std::uint8_t> BuildIgorWave(const IgorWave& w) {
  const bool be = w.bigEndian;
  const int h = w.version == 1 ? ibw::kBin1Size : ibw::kBin2Size;
  const int bpp = BytesPerPoint(w.type);
  const std::int32_t dataBytes = static_cast<std::int32_t>(w.points.size()) * bpp;
  // The extra 16 bytes let the file hold the wave header and data without overlap: h + 110 + data
  // + 16 equals h + 126 + data. Five floats in version 2 make 162 bytes, of which the wave size
  // names 146.
  std::vector<std::uint8_t> b(static_cast<std::size_t>(h + ibw::kData + dataBytes + 16), 0);
  PutU16(&b, 0, static_cast<std::uint16_t>(w.version), be);
  const std::int32_t wfmSize = ibw::kWaveHeaderSize + dataBytes + w.wfmSizeExtra;
  PutU32(&b, 2, static_cast<std::uint32_t>(wfmSize), be);
  // Version 1 has no note size. Its checksum is at byte 6 and its wave header starts at byte 8, so
  // these four bytes would spill into both.
  if (w.version != 1) PutU32(&b, 6, static_cast<std::uint32_t>(w.note.size()), be);
  PutU16(&b, h + ibw::kType, static_cast<std::uint16_t>(w.type), be);
  const char name[] = "wave0";
  std::memcpy(&b[h + ibw::kName], name, sizeof name);
  PutU32(&b, h + ibw::kNpnts, static_cast<std::uint32_t>(w.npnts != kPointsUnset ? w.npnts : static_cast<std::int32_t>(w.points.size())), be);
  PutF64(&b, h + ibw::kHsA, w.hsA, be);
  PutF64(&b, h + ibw::kHsB, 0.0, be);
  for (std::size_t i = 0; i < w.points.size(); ++i) {
    const std::size_t at = h + ibw::kData + i * bpp;
    // The value passes through a signed 16-bit integer first, so that a negative one keeps its bit
    // pattern; -32768 becomes 0x8000.
    if (w.type == 16) PutU16(&b, at, static_cast<std::uint16_t>(static_cast<std::int16_t>(w.points[i])), be);
    if (w.type == 2) PutF32(&b, at, static_cast<float>(w.points[i]), be);
    if (w.type == 4) PutF64(&b, at, w.points[i], be);
  }
  // The checksum makes the 16-bit words of the binary header and the wave
  // header (with the first 16 data bytes) sum to 0.
  std::uint16_t sum = 0;
  // Words are put together in the byte order of the file, because the sum depends on which byte is
  // the high one.
  auto word = [&](std::size_t at) {
    return be ? static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]) : static_cast<std::uint16_t>(b[at + 1] << 8 | b[at]);
  };
  // The checksum field is still 0 here, so adding the negated sum brings the total to 0 modulo
  // 65536. A sum of 0x1234, for example, gives a checksum of 0xEDCC.
  for (int at = 0; at < h + ibw::kWaveHeaderSize; at += 2) sum = static_cast<std::uint16_t>(sum + word(at));
  std::uint16_t checksum = static_cast<std::uint16_t>(-sum);
  // Flipping the lowest bit moves the total from 0 to plus or minus 1, the smallest error there
  // can be.
  if (w.breakChecksum) checksum ^= 1;
  PutU16(&b, w.version == 1 ? ibw::kBin1Checksum : ibw::kBin2Checksum, checksum, be);
  // The note lies behind the part that was summed and is not counted in the wave size either; the
  // header knows it through the note size.
  b.insert(b.end(), w.note.begin(), w.note.end());
  return b;
}

class IgorFrontEndTest : public FrontEndTest {
 protected:
  // Returns the result of the open call, 0 for success and -1 for a refusal. The default name is
  // reused, so each call writes the file again.
  int OpenWave(const IgorWave& w, const std::string& name = "wave.ibw") {
    return Open(WriteFile(name, BuildIgorWave(w)), DataFileIgorWave);
  }
};

TEST_F(IgorFrontEndTest, EveryVersionOrderAndTypeReadsTheStoredPoints) {
  // Whole numbers up to both limits of a 16-bit integer, which the three types hold exactly, so
  // the values read can be compared without a tolerance.
  const std::vector<double> points = {-3, 0, 7, 32767, -32768, 12};
  for (int version : {1, 2}) {
    for (bool be : {false, true}) {
      for (std::int16_t type : {std::int16_t{16}, std::int16_t{2}, std::int16_t{4}}) {
        SCOPED_TRACE("version " + std::to_string(version) + (be ? " big" : " little") + " type " +
                     std::to_string(type));
        IgorWave w;
        w.version = version;
        w.bigEndian = be;
        w.type = type;
        w.points = points;
        w.hsA = 2.5e-5;
        ASSERT_EQ(OpenWave(w), 0);
        // A wave gives two records, the file header first and then its one sweep.
        ASSERT_EQ(Table().count, 2);
        const SweepRecord& header = Table().records[0];
        EXPECT_EQ(header.kind, SweepKindFileHeader);
        EXPECT_STREQ(header.name, "");
        // Half the sampling rate: an interval of 2.5e-5 s gives 20 kHz.
        EXPECT_DOUBLE_EQ(header.bandwidth, 1.0 / (2 * 2.5e-5));
        const SweepRecord& sweep = Table().records[1];
        EXPECT_EQ(sweep.kind, SweepKindSweep);
        EXPECT_EQ(sweep.sampleCount, 6);
        EXPECT_DOUBLE_EQ(sweep.samplingInterval, 2.5e-5);
        // A position in bytes from the start of the file, 118 for version 1 and 126 for version 2.
        EXPECT_EQ(sweep.channelFirstSample[0], (version == 1 ? 8 : 16) + 110);
        ASSERT_EQ(sweep.boundaryCount, 2);
        EXPECT_DOUBLE_EQ(sweep.boundaries[1], 6 * 2.5e-5);
        EXPECT_EQ(ReadAll(0), points);
        // The longest sweep of a wave with 8-byte points is given as twice its number of points,
        // so six points count as 12.
        EXPECT_EQ(File().longestSweep, type == 4 ? 12 : 6);
        EXPECT_TRUE(messages.shown.empty());
        // Closing the file lets the next combination find its own wave at index 0.
        CloseDataFiles(frame, 0, 1);
      }
    }
  }
}

TEST_F(IgorFrontEndTest, PointsBeyondTheSweepBufferAreCutIntoContinuations) {
  // Has to be set before the wave is opened, since the cut is made while the records are built.
  document->dataSettings.sweepPoints = 10;
  IgorWave w;
  w.type = 16;
  w.points.clear();
  for (int i = 0; i < 25; ++i) w.points.push_back(i * 10 - 100);
  w.hsA = 1e-3;
  ASSERT_EQ(OpenWave(w), 0);
  ASSERT_EQ(Table().count, 4);
  // 25 points do not fit two pieces of 10, so there are three of nearly equal length. The one
  // point left over from 3 * 8 goes to the first piece.
  const int lengths[] = {9, 8, 8};
  int before = 0;
  for (int p = 0; p < 3; ++p) {
    // Record 0 is the file header, so piece p is record 1 + p.
    const SweepRecord& r = Table().records[1 + p];
    EXPECT_EQ(r.sampleCount, lengths[p]);
    EXPECT_EQ(r.continuation, p > 0 ? 1 : 0);
    EXPECT_STREQ(r.name, "") << "no text is appended to continuations of a wave";
    EXPECT_NEAR(r.startTime, before * 1e-3, 1e-12);
    // Each piece begins where the one before ended. With 2-byte points the offsets are 126, 144
    // and 160.
    EXPECT_EQ(r.channelFirstSample[0], 16 + 110 + before * 2);
    before += lengths[p];
  }
  EXPECT_EQ(File().longestSweep, 9);
  // Read in sequence, the pieces have to give the original points, with none lost or repeated at a
  // cut.
  EXPECT_EQ(ReadAll(0), w.points);
}

TEST_F(IgorFrontEndTest, EightBytePointsDoubleTheLongestSweep) {
  IgorWave w;
  w.type = 4;
  w.points.assign(1000, 0.5);
  ASSERT_EQ(OpenWave(w), 0);
  EXPECT_EQ(Table().count, 2);
  EXPECT_EQ(File().longestSweep, 2000);
}

TEST_F(IgorFrontEndTest, PointsThatAreNotNumbersReadAsZero) {
  const double inf = std::numeric_limits<double>::infinity();
  for (std::int16_t type : {std::int16_t{2}, std::int16_t{4}}) {
    IgorWave w;
    w.type = type;
    // The ordinary numbers at both ends show that just the values which are not finite turn into
    // 0. Type 16 is left out because an integer cannot store them.
    w.points = {1.5, std::nan(""), inf, -inf, -2.5};
    ASSERT_EQ(OpenWave(w, "nan" + std::to_string(type) + ".ibw"), 0);
    EXPECT_EQ(ReadAll(0), (std::vector<double>{1.5, 0, 0, 0, -2.5}));
    CloseDataFiles(frame, 0, 1);
  }
}

TEST_F(IgorFrontEndTest, DamagedOrUnsupportedWavesAreRefusedWithTheirMessage) {
  struct Case {
    const char* what;
    IgorWave wave;
    int message;
  };
  // Starts from a valid wave and applies one change, so the message can be traced to that change.
  auto make = [](auto change) {
    IgorWave w;
    change(w);
    return w;
  };
  // The builder gives versions other than 1 the layout and checksum of version 2, so the waves of
  // version 3 and 5 are refused for their number and not for a wrong sum. The wave without points
  // is consistent in itself and therefore has a message of its own, 420.
  const Case cases[] = {
      {"checksum", make([](IgorWave& w) { w.breakChecksum = true; }), 433},
      {"complex type", make([](IgorWave& w) { w.type = 3; }), 473},
      {"text wave", make([](IgorWave& w) { w.type = 0; }), 473},
      {"version 3", make([](IgorWave& w) { w.version = 3; }), 461},
      {"version 5 big-endian", make([](IgorWave& w) {
         w.version = 5;
         w.bigEndian = true;
       }), 461},
      {"points beyond the file", make([](IgorWave& w) { w.npnts = 100; }), 433},
      {"negative point count", make([](IgorWave& w) { w.npnts = -5; }), 433},
      {"no points", make([](IgorWave& w) { w.points.clear(); }), 420},
      {"zero interval", make([](IgorWave& w) { w.hsA = 0; }), 433},
      {"negative interval", make([](IgorWave& w) { w.hsA = -1e-4; }), 433},
      {"interval not a number", make([](IgorWave& w) { w.hsA = std::nan(""); }), 433},
      {"wave size beyond the file", make([](IgorWave& w) { w.wfmSizeExtra = 1; }), 433},
      {"negative wave size", make([](IgorWave& w) { w.wfmSizeExtra = -100000; }), 433},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.Clear();
    EXPECT_EQ(OpenWave(c.wave), -1);
    // A refused wave must leave no entry in the file table.
    EXPECT_EQ(document->fileTable.count, 0);
    ASSERT_EQ(messages.Ids(), std::vector<int>{c.message});
  }
}

TEST_F(IgorFrontEndTest, TheVersionMessageNamesTheVersion) {
  IgorWave w;
  w.version = 5;
  // Big-endian, so the number has to be put in order before it is shown; read the wrong way round,
  // 5 would be 1280.
  w.bigEndian = true;
  EXPECT_EQ(OpenWave(w), -1);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find("Version 5 of Igor wave files are not supported!"), std::string::npos)
      << messages.shown[0].text;
}

TEST_F(IgorFrontEndTest, EveryCutOfAWaveIsRefused) {
  IgorWave w;
  w.version = 2;
  w.bigEndian = true;
  w.note = "a note";
  const std::vector<std::uint8_t> full = BuildIgorWave(w);
  // Runs from an empty file to one that lacks a single byte. The last six cuts remove nothing but
  // note text, and these are refused too, because the header states the length of the note.
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    SCOPED_TRACE(cut);
    messages.Clear();
    std::vector<std::uint8_t> part(full.begin(), full.begin() + static_cast<long>(cut));
    EXPECT_EQ(Open(WriteFile("cut.ibw", part), DataFileIgorWave), -1);
    EXPECT_EQ(document->fileTable.count, 0);
    // The wave's own message, also for a file too short for its headers
    // (an empty one included), never a read error.
    EXPECT_EQ(messages.Ids(), std::vector<int>{433});
  }
  // The uncut file opens, which shows that the cuts caused the refusals above.
  ASSERT_EQ(Open(WriteFile("cut.ibw", full), DataFileIgorWave), 0);
  EXPECT_EQ(ReadAll(0), w.points);
}

TEST_F(IgorFrontEndTest, AWaveShrunkAfterOpeningFailsTheReadNotTheProgram) {
  IgorWave w;
  w.points.assign(50, 1.0);
  std::string path = WriteFile("shrink.ibw", BuildIgorWave(w));
  ASSERT_EQ(Open(path, DataFileIgorWave), 0);
  // The 50 floats need 200 bytes after byte 126, and 40 are left. The record still promises 50
  // samples, so the read finds too little, gives back nothing and reports it once.
  std::filesystem::resize_file(path, 16 + 110 + 40);
  messages.Clear();
  EXPECT_TRUE(ReadRecord(0, 1).empty());
  EXPECT_EQ(messages.Ids(), std::vector<int>{445});
}

// The binary export writes a big-endian version-2 float wave named "Korveld"
// whose wave size counts the wave header, the data and 16 bytes of padding.
TEST_F(IgorFrontEndTest, TheBinaryExportLayoutReadsBack) {
  // Put together byte by byte without BuildIgorWave, so an error in that builder cannot hide one
  // in the reader.
  std::vector<std::uint8_t> b(16 + 110, 0);
  const float samples[] = {1.5e-12f, -2.25e-12f, 3e-12f};
  PutU16(&b, 0, 2, true);
  // The wave size is 126 + 12 = 138, the same as 110 header bytes, 12 data bytes and 16 of
  // padding.
  PutU32(&b, 2, 126 + 4 * 3, true);
  PutU16(&b, 16 + 0, 2, true);
  // Copies seven characters without an end mark; the zeros already in the buffer end the name.
  std::memcpy(&b[16 + 6], "Korveld", 7);
  PutU32(&b, 16 + 42, 3, true);
  PutF64(&b, 16 + 48, 1e-4, true);
  PutF64(&b, 16 + 56, 0.25, true);
  for (int i = 0; i < 3; ++i) PutF32(&b, 126 + 4 * i, samples[i], true);
  b.resize(126 + 12 + 16, 0);
  ASSERT_EQ(b.size(), 154u);
  std::uint16_t sum = 0;
  // The 142 bytes are both headers, the 12 data bytes and the first 4 bytes of padding, so the
  // buffer must have its full length before this loop.
  for (int at = 0; at < 142; at += 2) sum = static_cast<std::uint16_t>(sum + (b[at] << 8 | b[at + 1]));
  PutU16(&b, 14, static_cast<std::uint16_t>(-sum), true);

  ASSERT_EQ(Open(WriteFile("export.ibw", b), DataFileIgorWave), 0);
  EXPECT_STREQ(File().igor.name, "Korveld");
  // The expected values are the floats widened to double. The decimal literals as doubles would
  // differ in the last digits.
  EXPECT_EQ(ReadAll(0), (std::vector<double>{samples[0], samples[1], samples[2]}));
}

// ---------------------------------------------------------------- real waves

std::filesystem::path IgorDataFolder() {
  std::filesystem::path folder = std::filesystem::path(HOLMIRA_DATA_DIR) / "ibw";
  if (!std::filesystem::is_directory(folder)) {
    // Records the failure and goes on, because a fatal assertion cannot be used in a function that
    // returns a value.
    ADD_FAILURE() << "The real Igor waves are missing: " << folder
                  << " (configure with HOLMIRA_DATA_DIR pointing at the shared data folder)";
  }
  return folder;
}

// A suite of its own, so the tests that need the data folder can be picked or left out by name.
class RealDataIgorWave : public FrontEndTest {};

TEST_F(RealDataIgorWave, VersionTwoWavesOpenWithTheirReferenceValues) {
  struct Case {
    const char* file;
    std::int32_t points;
    double interval;
    std::vector<double> first;
    std::vector<double> last;
  };
  const Case cases[] = {
      {"mac-version2.ibw", 5, 1.0, {5, 4, 3}, {3, 2, 1}},
      {"win-version2.ibw", 5, 1.0, {5, 4, 3}, {3, 2, 1}},
      {"mac-double.ibw", 5, 1.0, {5, 4, 3}, {3, 2, 1}},
      {"win-double.ibw", 5, 1.0, {5, 4, 3}, {3, 2, 1}},
      {"B95_Ch0_IDRest_107.ibw", 12000, 0.00025, {-28.123627, -34.37332, -31.248474},
       {-37.49817, -28.123627, -28.123627}},
      {"B95_Ch3_IDRest_107.ibw", 12000, 0.00025, {-68.5904, -68.5904, -68.55916},
       {-70.152824, -70.090324, -70.152824}},
  };
  const auto folder = IgorDataFolder();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(Open((folder / c.file).string(), DataFileIgorWave), 0);
    // The files stay open from case to case, so the newest is at the end of the table.
    const int index = document->fileTable.count - 1;
    std::vector<double> values = ReadAll(index);
    ASSERT_EQ(static_cast<std::int32_t>(values.size()), c.points);
    EXPECT_NEAR(Table(index).records[1].samplingInterval, c.interval, 1e-12);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(values[i], c.first[i], 1e-5);
      // Compares the last three values. In a wave of five points the middle one is checked by both
      // lines.
      EXPECT_NEAR(values[values.size() - 3 + i], c.last[i], 1e-5);
    }
  }
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(RealDataIgorWave, TheByteOrderTwinsGiveIdenticalSweeps) {
  const auto folder = IgorDataFolder();
  for (const char* name : {"version2.ibw", "double.ibw"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Open((folder / (std::string("mac-") + name)).string(), DataFileIgorWave), 0);
    ASSERT_EQ(Open((folder / (std::string("win-") + name)).string(), DataFileIgorWave), 0);
    // The two files were opened one after the other, so they are the last two entries whatever the
    // earlier pass left open.
    const int mac = document->fileTable.count - 2;
    const int win = document->fileTable.count - 1;
    EXPECT_EQ(File(mac).igor.byteSwap, 1);
    EXPECT_EQ(File(win).igor.byteSwap, 0);
    // The twins must agree bit for bit once the bytes are in order, so there is no tolerance.
    EXPECT_EQ(ReadAll(mac), ReadAll(win));
    ASSERT_EQ(Table(mac).count, Table(win).count);
    for (int i = 0; i < Table(mac).count; ++i) {
      EXPECT_EQ(Table(mac).records[i].sampleCount, Table(win).records[i].sampleCount);
      EXPECT_EQ(Table(mac).records[i].samplingInterval, Table(win).records[i].samplingInterval);
    }
  }
}

TEST_F(RealDataIgorWave, LaterVersionsAreRefusedWithTheVersionMessage) {
  struct Case {
    const char* file;
    int version;
  };
  // The waves without points and the text waves are version 5, and they get the version message
  // and not the one for an empty or unsupported wave. The version is thus judged before the
  // contents.
  const Case cases[] = {
      {"mac-version3Dependent.ibw", 3}, {"mac-version5.ibw", 5},  {"win-version5.ibw", 5},
      {"mac-zeroPointWave.ibw", 5},     {"win-zeroPointWave.ibw", 5}, {"mac-textWave.ibw", 5},
      {"win-textWave.ibw", 5},          {"B6_Ch0_IDRest_181.ibw", 5}, {"B6_Ch3_IDRest_181.ibw", 5},
  };
  const auto folder = IgorDataFolder();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    messages.Clear();
    EXPECT_EQ(Open((folder / c.file).string(), DataFileIgorWave), -1);
    EXPECT_EQ(document->fileTable.count, 0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].stringId, 461);
    // The blank after the number keeps a longer number that begins with the same digit from
    // matching.
    EXPECT_NE(messages.shown[0].text.find("Version " + std::to_string(c.version) + " "), std::string::npos)
        << messages.shown[0].text;
  }
}

}  // namespace
