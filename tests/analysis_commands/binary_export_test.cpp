// The binary exports, read back by readers that did not write them: Igor
// waves by python3-igor and by the program's Igor front end, ZUL files by the
// Plenix front end, QUB data files by this test's reading of the published
// layout, plain floats by hand.
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <limits>
#include <sstream>

#include "analysis_commands/binary_export.h"
#include "tests/analysis_commands/export_fixture.h"

namespace {

// A power of two: display starts and window widths in samples come out exact.
constexpr double kDt = 1.0 / 8192;
constexpr double kT0 = 0.25;

std::vector<float> Wave(int n, float scale = 1e-12f) {
  std::vector<float> v;
  for (int i = 0; i < n; ++i) v.push_back(scale * (static_cast<float>((i * 37) % 23) - 11.5f) / 3.0f);
  return v;
}

std::uint16_t BigWord(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

float LittleFloat(const std::vector<std::uint8_t>& b, std::size_t at) {
  const std::uint32_t bits = static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
                             static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

std::vector<float> LittleFloats(const std::vector<std::uint8_t>& b) {
  std::vector<float> v;
  for (std::size_t at = 0; at + 4 <= b.size(); at += 4) v.push_back(LittleFloat(b, at));
  return v;
}

using BinaryExportTest = ExportTest;

// ---------------------------------------------------------------- Igor waves
// Both waves of sweeps of several lengths (the checksum covers the first 16
// bytes after the headers: points, then padding) load in python3-igor with
// their point count, x step, x of point 0 and points, and their first 71
// big-endian words sum to 0.
TEST_F(BinaryExportTest, EveryIgorWaveLoadsInAnIndependentReaderAndSumsToZero) {
  document->binaryFileType = 1;
  document->limitExportToWindow = 0;
  for (int points : {1, 3, 4, 5, 1000}) {
    const std::vector<float> data = Wave(points);
    LoadSweep(data, kT0, kDt);
    std::vector<LeakTemplateEntry> entries;
    std::vector<float> leak;
    for (int i = 0; i < points + 2; ++i) {
      const int count = i % 3;  // every third entry holds nothing and reads 0.0
      entries.push_back({count * 2e-12 * (i - 1.5), count});
      leak.push_back(count != 0 ? static_cast<float>(count * 2e-12 * (i - 1.5) / count) : 0.0f);
    }
    SetTemplate(entries);
    const std::string dataPath = Answered(("data" + std::to_string(points) + ".ibw").c_str());
    const std::string leakPath = Answered(("leak" + std::to_string(points) + ".ibw").c_str());
    ASSERT_EQ(ExportBinaryDataOfView(frame, View(true, true)), 0) << points;

    const std::pair<std::string, const std::vector<float>*> files[] = {{dataPath, &data}, {leakPath, &leak}};
    for (const auto& [path, values] : files) {
      SCOPED_TRACE(path);
      const std::vector<std::uint8_t> bytes = ReadBytes(path);
      ASSERT_EQ(bytes.size(), 142 + 4 * values->size());
      if (values->size() == 3) {
        EXPECT_EQ(bytes.size(), 154u);
      }
      std::uint32_t sum = 0;
      for (std::size_t at = 0; at < 142; at += 2) sum += BigWord(bytes, at);
      EXPECT_EQ(sum % 65536, 0u);
      const IgorReading wave = LoadWithPythonIgor(path);
      EXPECT_EQ(wave.npnts, static_cast<std::int32_t>(values->size()));
      EXPECT_EQ(wave.hsA, kDt);
      EXPECT_EQ(wave.hsB, kT0);
      ASSERT_EQ(wave.data.size(), values->size());
      for (std::size_t i = 0; i < values->size(); ++i) EXPECT_EQ(wave.data[i], (*values)[i]) << i;
    }
  }
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(Asked()[0].title, "Export the sweeep as:");
  EXPECT_EQ(Asked()[0].defaultName, "Data");
  EXPECT_EQ(Asked()[1].title, "Export the leak template as:");
  EXPECT_EQ(Asked()[1].defaultName, "Template");
}

TEST_F(BinaryExportTest, AnIgorWaveReadsBackThroughTheProgramsIgorFrontEnd) {
  document->binaryFileType = 1;
  document->limitExportToWindow = 0;
  const std::vector<float> data = Wave(2500, 3e-11f);
  LoadSweep(data, kT0, kDt);
  const std::string path = Answered("sweep.ibw");
  ASSERT_EQ(ExportBinaryDataOfView(frame, View(true, false)), 0);
  ASSERT_GE(Open(path, DataFileIgorWave), 0);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(ReadAll(0), std::vector<double>(data.begin(), data.end()));
  const SweepRecord& sweep = Table().records[Table().count - 1];
  EXPECT_DOUBLE_EQ(sweep.samplingInterval, kDt);
}

// With "Limit to window" an Igor wave starts at the first sample at or after
// the display start, the plain floats at the one at or before it; both cover
// the window's width in samples, cut at the end of the data.
TEST_F(BinaryExportTest, LimitToWindowTakesTheSamplesTheWindowShows) {
  struct Case {
    double startSamples;  // display start, in samples after the first
    std::int32_t width;   // pixels, at one sample per pixel
    std::int64_t igorFirst;
    std::int64_t igorCount;
    std::int64_t plainFirst;
    std::int64_t plainCount;
  };
  const Case cases[] = {
      {2.0, 4, 2, 4, 2, 4},     {2.5, 4, 3, 4, 2, 4},  {-5.0, 4, 0, 4, 0, 4},
      {95.0, 10, 95, 5, 95, 5}, {0.0, 0, 0, 0, 0, 0},  {99.5, 3, 100, 0, 99, 1},
  };
  const std::vector<float> data = Wave(100);
  LoadSweep(data, kT0, kDt);
  document->limitExportToWindow = 1;
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startSamples);
    const DataExportView view = View(true, false, kT0 + c.startSamples * kDt, kDt, c.width);
    for (int igor = 0; igor < 2; ++igor) {
      document->binaryFileType = static_cast<std::uint8_t>(igor);
      const std::int64_t first = igor ? c.igorFirst : c.plainFirst;
      const std::int64_t count = igor ? c.igorCount : c.plainCount;
      messages.Clear();
      const std::string path = (Scratch() / ("w" + std::to_string(run++))).string();
      if (count > 0) Answer(path);
      ExportBinaryDataOfView(frame, view);
      if (count == 0) {
        EXPECT_EQ(messages.Ids(), std::vector<int>{406});
        EXPECT_FALSE(std::filesystem::exists(path));
        continue;
      }
      EXPECT_TRUE(messages.shown.empty());
      if (igor) {
        const IgorReading wave = LoadWithPythonIgor(path);
        EXPECT_EQ(wave.npnts, count);
        EXPECT_DOUBLE_EQ(wave.hsB, kT0 + static_cast<double>(first) * kDt);
        ASSERT_EQ(wave.data.size(), static_cast<std::size_t>(count));
        EXPECT_EQ(wave.data[0], data[first]);
      } else {
        const std::vector<float> floats = LittleFloats(ReadBytes(path));
        EXPECT_EQ(floats, std::vector<float>(data.begin() + first, data.begin() + first + count));
      }
    }
  }
  EXPECT_EQ(Asked()[0].title, "Export data window as:");
}

// ---------------------------------------------------------------- plain floats
TEST_F(BinaryExportTest, GeneralBinaryWritesPairsAndPadsTheShorterTraceWithZero) {
  document->binaryFileType = 0;
  document->limitExportToWindow = 0;
  const std::vector<float> data = {1e-12f, -2e-12f, 3e-12f, 4e-12f, 5e-12f};
  LoadSweep(data, kT0, kDt);
  SetTemplate({{4e-12, 2}, {0.0, 0}, {-3e-12, 1}});
  const float t0 = static_cast<float>(4e-12 / 2), t2 = static_cast<float>(-3e-12);
  struct Case {
    bool data;
    bool leak;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {true, true, {data[0], t0, data[1], 0.0f, data[2], t2, data[3], 0.0f, data[4], 0.0f}},
      {true, false, data},
      {false, true, {t0, 0.0f, t2}},
  };
  int run = 0;
  for (const Case& c : cases) {
    const std::string path = Answered(("plain" + std::to_string(run++)).c_str());
    ASSERT_EQ(ExportBinaryDataOfView(frame, View(c.data, c.leak)), 0);
    EXPECT_EQ(LittleFloats(ReadBytes(path)), c.expected) << c.data << c.leak;
  }
  // A template longer than the sweep sets the length; the data half pads.
  SetTemplate({{1e-12, 1}, {2e-12, 1}, {3e-12, 1}, {4e-12, 1}, {5e-12, 1}, {6e-12, 1}, {7e-12, 1}});
  const std::string path = Answered("longer");
  ASSERT_EQ(ExportBinaryDataOfView(frame, View(true, true)), 0);
  const std::vector<float> floats = LittleFloats(ReadBytes(path));
  ASSERT_EQ(floats.size(), 14u);
  EXPECT_EQ(floats[12], 0.0f);
  EXPECT_EQ(floats[13], 7e-12f);
  EXPECT_EQ(Asked()[0].title, "Export the sweep and leak as:");
  EXPECT_EQ(Asked()[0].defaultName, "Untitled");
  EXPECT_TRUE(messages.shown.empty());
}

// Nothing shown, nothing of it in view, no template behind a shown template,
// or no sweep loaded: the no-data message, and no file is asked for.
TEST_F(BinaryExportTest, AnExportThatShowsNoSampleGivesTheNoDataMessageAndWritesNothing) {
  struct Case {
    const char* what;
    bool loadSweep;
    bool makeTemplate;
    bool data;
    bool leak;
    bool limit;
    double displayStart;
  };
  const Case cases[] = {
      {"nothing shown", true, true, false, false, false, 0},
      {"view past the data", true, false, true, false, true, kT0 + 1.0},
      {"view past data and template", true, true, true, true, true, kT0 + 1.0},
      {"template shown, none made", true, false, false, true, false, 0},
      {"no sweep loaded", false, false, true, false, false, 0},
  };
  for (const Case& c : cases) {
    for (std::uint8_t type : {0, 1}) {
      SCOPED_TRACE(std::string(c.what) + (type ? " (Igor)" : " (general)"));
      FreeLeakTemplate(frame);
      FreeSweepBuffers(&document->dataSettings);
      if (c.loadSweep) LoadSweep(Wave(10), kT0, kDt);
      if (c.makeTemplate) SetTemplate({{1e-12, 1}});
      document->binaryFileType = type;
      document->limitExportToWindow = c.limit;
      messages.Clear();
      EXPECT_NE(ExportBinaryDataOfView(frame, View(c.data, c.leak, c.displayStart, kDt, 100)), 0);
      EXPECT_EQ(messages.Ids(), std::vector<int>{406});
    }
  }
  EXPECT_TRUE(Asked().empty());
  EXPECT_TRUE(ScratchNames().empty());
}

TEST_F(BinaryExportTest, CancellingTheDataWaveStillOffersTheTemplateWave) {
  document->binaryFileType = 1;
  document->limitExportToWindow = 0;
  LoadSweep(Wave(8), kT0, kDt);
  SetTemplate({{1e-12, 1}, {2e-12, 1}});
  Answer("");
  const std::string path = Answered("template.ibw");
  EXPECT_EQ(ExportBinaryDataOfView(frame, View(true, true)), 0);
  EXPECT_EQ(ScratchNames(), std::vector<std::string>{"template.ibw"});
  EXPECT_EQ(LoadWithPythonIgor(path).npnts, 2);
  EXPECT_TRUE(messages.shown.empty());
}

// ---------------------------------------------------------------- failures
// A write that fails part way: the file-write message, the file that was
// there before is untouched and no temporary file is left. The file size
// limit of the process makes the writes fail.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

TEST_F(BinaryExportTest, AFailingWriterShowsTheWriteErrorAndLeavesNoPartialFile) {
  LoadSweep(Wave(20000), kT0, kDt);
  SetTemplate({{1e-12, 1}});
  std::vector<float> big(20000, 1e-12f);
  SetSegments({{0.0, big}, {3.0, big}}, kDt);
  struct Case {
    const char* what;
    int (*run)(WindowRecord*);
    std::uint8_t binaryType;
    std::uint8_t segmentType;
    int reason;  // the system error the message names; 0: none
  };
  const Case cases[] = {
      {"Igor", [](WindowRecord* f) { return ExportBinaryDataOfView(f, View(true, false)); }, 1, 0, EFBIG},
      {"general", [](WindowRecord* f) { return ExportBinaryDataOfView(f, View(true, true)); }, 0, 0, EFBIG},
      {"QUB", ExportSelectedSegments, 0, 1, EFBIG},
      {"ZUL", ExportSelectedSegments, 0, 0, EFBIG},
  };
  const std::string path = (Scratch() / "kept").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    { std::ofstream(path) << "the previous contents"; }
    document->binaryFileType = c.binaryType;
    document->segmentFileType = c.segmentType;
    document->limitExportToWindow = 0;
    messages.Clear();
    Answer(path);
    int result = 0;
    {
      FileSizeLimit limit(4096);
      result = c.run(frame);
    }
    EXPECT_NE(result, 0);
    ASSERT_EQ(messages.Ids(), std::vector<int>{404});
    EXPECT_EQ(messages.shown[0].text, FileWriteMessage(c.reason));
    std::ifstream in(path);
    std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(contents, "the previous contents");
    EXPECT_EQ(ScratchNames(), std::vector<std::string>{"kept"});
  }
  // A folder that does not exist cannot take the file, which the message
  // names.
  messages.Clear();
  const std::string missing = (Scratch() / "missing" / "data.ibw").string();
  Answer(missing);
  document->binaryFileType = 1;
  EXPECT_NE(ExportBinaryDataOfView(frame, View(true, false)), 0);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, SaveRefusalMessage(missing, ENOENT));
}

// ---------------------------------------------------------------- selected segments
TEST_F(BinaryExportTest, ZulExportReadsBackSampleForSampleThroughThePlenixFrontEnd) {
  document->segmentFileType = 0;
  const std::vector<float> a = Wave(300, 5e-12f), b = {1.5e-12f}, c = Wave(4000, -2e-12f);
  SetSegments({{0.5, a}, {1.25, b}, {7.0, c}}, 2e-5);
  const std::string path = Answered("segments.zul");
  ASSERT_EQ(ExportSelectedSegments(frame), 0);
  EXPECT_EQ(Asked().back().defaultName, "Untitled.zul");
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes[0] | bytes[1] << 8, 0xA5D0);
  EXPECT_EQ(bytes[92] | bytes[93] << 8, 1) << "one channel in the first record";

  ASSERT_GE(Open(path, DataFilePlenix), 0);
  EXPECT_TRUE(messages.shown.empty());
  std::vector<double> expected;
  for (const auto* part : {&a, &b, &c}) expected.insert(expected.end(), part->begin(), part->end());
  EXPECT_EQ(ReadAll(0), expected);
  for (int i = 0; i < Table().count; ++i) {
    if (Table().records[i].kind == SweepKindSweep) {
      EXPECT_FLOAT_EQ(Table().records[i].samplingInterval, 2e-5);
    }
  }
}

// Starts in µs, the leader as zero pads around every segment counted in its
// points, and the values within one step of the scale (100 / scale pA).
TEST_F(BinaryExportTest, QubExportReadsBackByThePublishedLayout) {
  document->segmentFileType = 1;
  document->qubLeader = 2.5e-3;
  const std::vector<float> first = {100e-12f, -50e-12f, 0.0f, 3.3e-12f, 99.999e-12f, 1e-15f};
  const std::vector<float> second = Wave(1000, 20e-12f);
  const std::vector<float> third = {-12e-12f};
  SetSegments({{0.0125, first}, {5.0, second}, {2000.0, third}}, 1e-4);
  const std::string path = Answered("segments.ldt");
  ASSERT_EQ(ExportSelectedSegments(frame), 0);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(Asked().back().defaultName, "Untitled.ldt");

  const LdtFile file = ReadLdt(ReadBytes(path));
  ASSERT_TRUE(file.ok);
  EXPECT_EQ(file.pads, 25);
  EXPECT_EQ(file.intervalUs, 100);
  EXPECT_EQ(file.scaling, 32767);
  ASSERT_EQ(file.segments.size(), 3u);
  const std::int32_t starts[] = {12500, 5000000, 2000000000};
  const std::vector<float>* samples[] = {&first, &second, &third};
  for (int s = 0; s < 3; ++s) {
    SCOPED_TRACE(s);
    const LdtSegment& segment = file.segments[s];
    EXPECT_EQ(segment.start, starts[s]);
    ASSERT_EQ(segment.points, static_cast<std::int32_t>(samples[s]->size()) + 50);
    for (int i = 0; i < 25; ++i) {
      EXPECT_EQ(segment.values[i], 0);
      EXPECT_EQ(segment.values[segment.points - 1 - i], 0);
    }
    for (std::size_t i = 0; i < samples[s]->size(); ++i) {
      EXPECT_NEAR(LdtPicoamperes(file, segment.values[25 + i]), (*samples[s])[i] * 1e12, 100.0 / file.scaling) << i;
    }
  }
  EXPECT_EQ(file.segments[0].values[25], 32767) << "100 pA is full scale";
  EXPECT_EQ(file.segments[0].values[26], -16383) << "the fraction is cut off";
}

struct ScaleCase {
  const char* what;
  std::vector<std::vector<float>> segments;  // A
  std::uint16_t scale;
};

// The scale is the largest up to 32767 under which every current of every
// segment is stored within the 16-bit range: each reads back within one
// step (100 / scale pA), and one step finer would not hold the largest.
// Samples that are not numbers go in as 0 and do not count.
TEST_F(BinaryExportTest, QubScaleHoldsEveryCurrent) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const ScaleCase cases[] = {
      {"within 100 pA", {{100e-12f, -100e-12f, 3e-12f}}, 32767},
      {"a -136 pA recording", {{-136e-12f, -20e-12f}, {5e-12f}}, 24094},
      {"1 nA in the second segment", {{1e-12f}, {1e-9f, -1e-9f}}, 3276},
      {"3.2767 uA at scale 1", {{3.2767e-6f, -3.2767e-6f}}, 1},
      {"not a number and infinities", {{nan, 50e-12f, inf, -inf}}, 32767},
      {"zero and not a number", {{0.0f, nan}}, 1},
  };
  document->segmentFileType = 1;
  int run = 0;
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<double, std::vector<float>>> segments;
    for (std::size_t s = 0; s < c.segments.size(); ++s) segments.push_back({static_cast<double>(s), c.segments[s]});
    SetSegments(segments, 1e-4);
    messages.Clear();
    const std::string path = Answered(("scale" + std::to_string(run++) + ".ldt").c_str());
    ASSERT_EQ(ExportSelectedSegments(frame), 0);
    EXPECT_TRUE(messages.shown.empty());
    const LdtFile file = ReadLdt(ReadBytes(path));
    ASSERT_TRUE(file.ok);
    EXPECT_EQ(file.scaling, c.scale);
    ASSERT_EQ(file.segments.size(), c.segments.size());
    double largest = 0;
    for (std::size_t s = 0; s < c.segments.size(); ++s) {
      for (std::size_t i = 0; i < c.segments[s].size(); ++i) {
        const double pA = c.segments[s][i] * 1e12;
        const std::int16_t stored = file.segments[s].values[i];
        if (!std::isfinite(pA)) {
          EXPECT_EQ(stored, 0) << s << " " << i;
          continue;
        }
        largest = std::max(largest, std::fabs(pA));
        EXPECT_NEAR(LdtPicoamperes(file, stored), pA, 100.0 / file.scaling) << s << " " << i;
      }
    }
    if (c.scale < 32767 && largest > 0) {
      EXPECT_GE(largest * (c.scale + 1) / 100, 32768.0) << "one step finer fits";
    }
  }
}

struct RefusalCase {
  const char* what;
  std::vector<std::pair<double, std::vector<float>>> segments;  // start (s), samples (A)
  const char* message;
};

// A current that even scale 1 cannot store, and a start that an i32 of µs
// cannot hold, refuse the export with a message naming the segment, before
// the save dialog is shown.
TEST_F(BinaryExportTest, QubExportRefusesCurrentsAndStartsTheFileCannotHold) {
  const RefusalCase cases[] = {
      {"a start after 2147 s",
       {{0.0, {1e-12f}}, {1000.0, {1e-12f}}, {2000.0, {1e-12f}}, {3000.0, {1e-12f}}, {4000.0, {1e-12f}}},
       "Segment 4 starts at a time a QUB data file cannot hold (its starts reach 2147.483647 s). The file was not "
       "written."},
      {"3.3 uA",
       {{0.0, {1e-12f}}, {1.0, {-3.3e-6f}}},
       "Segment 2 holds a current of more than 3276700 pA (of either sign), more than a QUB data file can hold. The "
       "file was not written."},
      // Finite currents whose pA overflow single precision are no smaller.
      {"3.4e38 A",
       {{0.0, {1e-12f}}, {1.0, {1e-12f}}, {2.0, {1e-12f, 3.4e38f}}},
       "Segment 3 holds a current of more than 3276700 pA (of either sign), more than a QUB data file can hold. The "
       "file was not written."},
      {"-1e27 A",
       {{0.0, {-1e27f, 1e-12f}}},
       "Segment 1 holds a current of more than 3276700 pA (of either sign), more than a QUB data file can hold. The "
       "file was not written."},
  };
  document->segmentFileType = 1;
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetSegments(c.segments, 1e-4);
    messages.Clear();
    Asked().clear();
    EXPECT_NE(ExportSelectedSegments(frame), 0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, c.message);
    EXPECT_TRUE(Asked().empty());
  }

  // The last start the field holds is written as it is.
  SetSegments({{2147.483647, {1e-12f}}}, 1e-4);
  messages.Clear();
  const std::string path = Answered("last.ldt");
  ASSERT_EQ(ExportSelectedSegments(frame), 0);
  const LdtFile file = ReadLdt(ReadBytes(path));
  ASSERT_TRUE(file.ok);
  ASSERT_EQ(file.segments.size(), 1u);
  EXPECT_EQ(file.segments[0].start, 2147483647);
}

TEST_F(BinaryExportTest, QubSegmentsThatAreAllZeroWriteScaleOne) {
  document->segmentFileType = 1;
  SetSegments({{0.0, {0.0f, 0.0f, 0.0f}}, {1.0, {0.0f}}}, 1e-4);
  const std::string path = Answered("zero.ldt");
  ASSERT_EQ(ExportSelectedSegments(frame), 0);
  const LdtFile file = ReadLdt(ReadBytes(path));
  ASSERT_TRUE(file.ok);
  EXPECT_EQ(file.scaling, 1);
  EXPECT_EQ(file.pads, 0);
  ASSERT_EQ(file.segments.size(), 2u);
  EXPECT_EQ(file.segments[0].values, std::vector<std::int16_t>(3, 0));
}

// The interval goes in as whole µs from 1 to 65535, and the points of a
// segment with its pads must fit an i32: otherwise a message that names
// what the file cannot hold, before any file is asked for. Intervals of
// 1e300 s and 1e-300 s come from Igor waves, 1e30 s and 3e38 s from Plenix
// files.
TEST_F(BinaryExportTest, QubExportRefusesWhatTheLayoutCannotHoldAndSaysWhy) {
  const std::string interval =
      " an interval a QUB data file cannot hold (its intervals are whole microseconds from 1 to 65535). The file was "
      "not written.";
  struct Case {
    double interval;
    double leader;
    std::uint16_t intervalUs;  // 0: refused with the message
    std::string message;
  };
  const Case cases[] = {
      {1e-6, 0, 1, ""},
      {0.6e-6, 0, 1, ""},
      {65535.4e-6, 0, 65535, ""},
      {2.4e-5, 0, 24, ""},
      // The interval in µs (UTF-8, as every text of the messages), with the
      // digits that decide how it rounds to whole µs.
      {0.4e-6, 0, 0, "The selected segments are sampled 0.4 \xC2\xB5s apart," + interval},
      {0.4999e-6, 0, 0, "The selected segments are sampled 0.4999 \xC2\xB5s apart," + interval},
      {65535.6e-6, 0, 0, "The selected segments are sampled 65535.6 \xC2\xB5s apart," + interval},
      {65535.5001e-6, 0, 0, "The selected segments are sampled 65535.5 \xC2\xB5s apart," + interval},
      {0, 0, 0, "The selected segments are sampled 0 \xC2\xB5s apart," + interval},
      {1e300, 0, 0, "The selected segments are sampled 1e+306 \xC2\xB5s apart," + interval},
      {1e-300, 0, 0, "The selected segments are sampled 1e-294 \xC2\xB5s apart," + interval},
      {1e30, 0, 0, "The selected segments are sampled 1e+36 \xC2\xB5s apart," + interval},
      {3e38, 0, 0, "The selected segments are sampled 3e+44 \xC2\xB5s apart," + interval},
      {1e-4, 1e300, 0,
       "A leader of 1e+300 s at 0.0001 s per point is longer than a QUB data file can hold (2147483647 points). The "
       "file was not written."},
      {1e-4, 1.1e5, 0,
       "Segment 1 with its leader before and after holds more than 2147483647 points, more than a QUB data file can "
       "hold. The file was not written."},
  };
  document->segmentFileType = 1;
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    SetSegments({{0.0, {1e-12f, 2e-12f}}}, c.interval);
    document->qubLeader = c.leader;
    messages.Clear();
    Asked().clear();
    const std::string path = (Scratch() / ("q" + std::to_string(run++))).string();
    if (c.message.empty()) Answer(path);
    const int result = ExportSelectedSegments(frame);
    if (c.message.empty()) {
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(messages.shown.empty());
      EXPECT_EQ(ReadLdt(ReadBytes(path)).intervalUs, c.intervalUs);
    } else {
      EXPECT_NE(result, 0);
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text, c.message);
      EXPECT_TRUE(Asked().empty());
    }
  }
}

// Every number of a ZUL file is single precision: an interval beyond its
// range (or below its smallest normal number, which would read as 0 or lose
// its digits), or a sample that is no number or infinite, refuses the export
// with a message naming what the file cannot hold, before the save dialog.
// The ends of the range are written as they are.
TEST_F(BinaryExportTest, ZulExportRefusesWhatSinglePrecisionCannotHold) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::string interval =
      " an interval a ZUL file cannot hold (its intervals are single-precision numbers from 1.18e-38 s to "
      "3.4e+38 s). The file was not written.";
  struct Case {
    const char* what;
    double interval;
    std::vector<std::pair<double, std::vector<float>>> segments;
    std::string message;  // empty: written
  };
  const Case cases[] = {
      {"1e300 s apart", 1e300, {{0.0, {1e-12f}}}, "The selected segments are sampled 1e+300 s apart," + interval},
      {"3.5e38 s apart", 3.5e38, {{0.0, {1e-12f}}}, "The selected segments are sampled 3.5e+38 s apart," + interval},
      {"1e-300 s apart", 1e-300, {{0.0, {1e-12f}}}, "The selected segments are sampled 1e-300 s apart," + interval},
      {"1e-40 s apart", 1e-40, {{0.0, {1e-12f}}}, "The selected segments are sampled 1e-40 s apart," + interval},
      {"no number in segment 2",
       1e-4,
       {{0.0, {1e-12f}}, {1.0, {2e-12f, nan}}},
       "Segment 2 holds a sample that is no number or infinite, which a ZUL file cannot hold. The file was not "
       "written."},
      {"an infinity in segment 1",
       1e-4,
       {{0.0, {-inf}}, {1.0, {2e-12f}}},
       "Segment 1 holds a sample that is no number or infinite, which a ZUL file cannot hold. The file was not "
       "written."},
      {"the largest interval", 3.4e38, {{0.0, {std::numeric_limits<float>::max()}}}, ""},
      {"the smallest interval", 1.2e-38, {{0.0, {-std::numeric_limits<float>::max()}}}, ""},
  };
  document->segmentFileType = 0;
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetSegments(c.segments, c.interval);
    messages.Clear();
    Asked().clear();
    if (c.message.empty()) {
      const std::string path = Answered(("ends" + std::to_string(run++) + ".zul").c_str());
      ASSERT_EQ(ExportSelectedSegments(frame), 0);
      EXPECT_TRUE(messages.shown.empty());
      const std::vector<std::uint8_t> bytes = ReadBytes(path);
      ASSERT_EQ(bytes.size(), 4u + 92u + 4u);
      EXPECT_EQ(LittleFloat(bytes, 4 + 80), static_cast<float>(c.interval));
      EXPECT_EQ(LittleFloat(bytes, 4 + 92), c.segments[0].second[0]);
    } else {
      EXPECT_NE(ExportSelectedSegments(frame), 0);
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text, c.message);
      EXPECT_TRUE(Asked().empty());
    }
  }
  EXPECT_EQ(ScratchNames(), (std::vector<std::string>{"ends0.zul", "ends1.zul"}));
}

// The points of an Igor wave and the plain floats are single precision: a
// leak template value beyond +-3.4e38 A (a template loaded from a text file
// may hold any double) or no number, or a sample that is no number, refuses
// that file with a message naming the point, before its save dialog; a
// trace that is not exported does not count.
TEST_F(BinaryExportTest, DataExportsRefuseValuesSinglePrecisionCannotHold) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::string beyond =
      " holds a current beyond 3.4e+38 A (of either sign) or no number, which the file's single-precision points "
      "cannot hold. The file was not written.";
  struct Case {
    const char* what;
    std::vector<float> data;
    std::vector<LeakTemplateEntry> leak;
    std::uint8_t type;  // 0 general, 1 Igor
    bool showData, showLeak;
    std::string message;  // empty: written
  };
  const Case cases[] = {
      {"Igor, 1e39 A in the template", {1e-12f, 2e-12f}, {{1e-12, 1}, {1e39, 1}}, 1, false, true,
       "Point 2 of the leak template" + beyond},
      {"Igor, -1e300 A in the template", {1e-12f, 2e-12f}, {{-2e300, 2}, {1e-12, 1}}, 1, false, true,
       "Point 1 of the leak template" + beyond},
      {"Igor, no number in the template", {1e-12f, 2e-12f}, {{1e-12, 1}, {nan, 1}}, 1, false, true,
       "Point 2 of the leak template" + beyond},
      {"Igor, no number in the sweep", {1e-12f, std::numeric_limits<float>::quiet_NaN()}, {{1e-12, 1}}, 1, true,
       false, "Sample 2 of the sweep" + beyond},
      {"general, 1e39 A in the template", {1e-12f, 2e-12f}, {{1e-12, 1}, {1e39, 1}}, 0, true, true,
       "Point 2 of the leak template" + beyond},
      {"general, an infinity in the sweep", {std::numeric_limits<float>::infinity(), 2e-12f}, {{1e-12, 1}}, 0, true,
       true, "Sample 1 of the sweep" + beyond},
      {"general, the template not shown", {1e-12f, 2e-12f}, {{1e-12, 1}, {1e39, 1}}, 0, true, false, ""},
      {"Igor, the largest currents", {3.4e38f, -3.4e38f}, {{-3.4e38, 1}, {6.8e38, 2}}, 1, true, true, ""},
  };
  document->limitExportToWindow = 0;
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadSweep(c.data, kT0, kDt);
    SetTemplate(c.leak);
    document->binaryFileType = c.type;
    messages.Clear();
    Asked().clear();
    if (c.message.empty()) {
      const int files = c.type == 1 ? int{c.showData} + int{c.showLeak} : 1;
      for (int f = 0; f < files; ++f) Answered(("fits" + std::to_string(run++)).c_str());
      ASSERT_EQ(ExportBinaryDataOfView(frame, View(c.showData, c.showLeak)), 0);
      EXPECT_TRUE(messages.shown.empty());
      EXPECT_EQ(Asked().size(), static_cast<std::size_t>(files));
    } else {
      EXPECT_NE(ExportBinaryDataOfView(frame, View(c.showData, c.showLeak)), 0);
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text, c.message);
      EXPECT_TRUE(Asked().empty());
    }
  }
  EXPECT_EQ(ScratchNames(), (std::vector<std::string>{"fits0", "fits1", "fits2"}));
  // The largest currents read back as they are.
  const IgorReading leak = LoadWithPythonIgor((Scratch() / "fits2").string());
  ASSERT_EQ(leak.data.size(), 2u);
  EXPECT_EQ(leak.data[0], static_cast<float>(-3.4e38));
  EXPECT_EQ(leak.data[1], static_cast<float>(3.4e38));
}

TEST_F(BinaryExportTest, SegmentExportsWithoutASelectionShowTheLoadHint) {
  for (std::uint8_t type : {0, 1}) {
    document->segmentFileType = type;
    messages.Clear();
    EXPECT_NE(ExportSelectedSegments(frame), 0);
    EXPECT_EQ(messages.Ids(), std::vector<int>{489});
  }
  EXPECT_TRUE(Asked().empty());
}

}  // namespace
