// tools/exportprobe on a small recording: one JSON line per file, every
// file there and read back by a reader that did not write it, and a
// non-zero exit when a recording cannot be opened.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <regex>
#include <sys/stat.h>
#include <vector>

#include "analysis_commands/binary_export.h"
#include "analysis/frontend_igor.h"
#include "tests/analysis_commands/export_probe_fixture.h"
#include "tests/support/output/ghostscript.h"
#include "tests/support/plenix_file.h"

namespace {

// A channel that opens to -2 pA for 20 ms out of every 50 ms at 100 µs.
double Channel(std::int32_t i) {
  const bool open = (i % 500) >= 250 && (i % 500) < 450;
  return (open ? -2e-12 : 0.0) + 1e-14 * std::sin(i * 0.7);
}

class ExportProbeTest : public ExportProbeRunTest {
 protected:
  // A big-endian Igor wave of the values as floats (dataType 2) or doubles
  // (dataType 4), `interval` s apart.
  std::string WriteIgorWave(const char* name, std::int16_t dataType, double interval,
                            const std::vector<double>& values) {
    const auto points = static_cast<std::int32_t>(values.size());
    const std::int32_t bytesPerPoint = dataType == 4 ? 8 : 4;
    IgorWaveDescription wave{};
    std::snprintf(wave.name, sizeof wave.name, "%s", "trace");
    wave.dataType = dataType;
    wave.pointCount = points;
    wave.interval = interval;
    std::vector<std::uint8_t> bytes(kIgorPointsOffset + bytesPerPoint * points + kIgorPaddingBytes, 0);
    EncodeIgorBinHeader(bytes.data(), points, bytesPerPoint);
    EncodeIgorWaveHeader(bytes.data() + kIgorBinHeaderBytes, wave);
    for (std::int32_t i = 0; i < points; ++i) {
      std::uint64_t bits = 0;
      if (bytesPerPoint == 8) {
        std::memcpy(&bits, &values[i], 8);
      } else {
        const float value = static_cast<float>(values[i]);
        std::uint32_t narrow;
        std::memcpy(&narrow, &value, 4);
        bits = narrow;
      }
      for (int b = 0; b < bytesPerPoint; ++b) {
        bytes[kIgorPointsOffset + bytesPerPoint * i + b] =
            static_cast<std::uint8_t>(bits >> (8 * (bytesPerPoint - 1 - b)));
      }
    }
    std::uint16_t sum = 0;
    AddToIgorChecksum(&sum, bytes.data(), kIgorChecksumBytes, true);
    const std::uint16_t checksum = static_cast<std::uint16_t>(-sum);
    bytes[14] = static_cast<std::uint8_t>(checksum >> 8);
    bytes[15] = static_cast<std::uint8_t>(checksum);
    return WriteFile(name, bytes);
  }
  // 4000 float samples of the channel 100 µs apart.
  std::string WriteRecording() {
    std::vector<double> values;
    for (std::int32_t i = 0; i < 4000; ++i) values.push_back(Channel(i));
    return WriteIgorWave("recording.ibw", 2, 1e-4, values);
  }
};

// Big-endian floats of a written file from `first` to its end less `tail`.
std::vector<float> BigFloats(const std::vector<std::uint8_t>& bytes, std::size_t first, std::size_t tail) {
  std::vector<float> values;
  for (std::size_t at = first; at + 4 + tail <= bytes.size(); at += 4) {
    std::uint32_t bits = 0;
    for (std::size_t k = 0; k < 4; ++k) bits = bits << 8 | bytes[at + k];
    float value;
    std::memcpy(&value, &bits, 4);
    values.push_back(value);
  }
  return values;
}

// The records of a written ZUL file by the tests' own description of the
// layout (tests/support/plenix_file.h): little-endian magic and version,
// then per record an 80-byte name, the f32 interval, the i32 sample count,
// the i32 channel count and the f32 samples. ok is false unless the records
// fill the file exactly.
struct ZulReading {
  bool ok = false;
  std::vector<float> intervals;
  std::vector<std::vector<float>> samples;  // per record, its one channel
};

ZulReading ReadZulRecords(const std::vector<std::uint8_t>& bytes) {
  const auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
  };
  const auto f32 = [&](std::size_t at) {
    const std::uint32_t bits = u32(at);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
  };
  ZulReading zul;
  if (bytes.size() < 4 || (bytes[0] | bytes[1] << 8) != 0xA5D0 || (bytes[2] | bytes[3] << 8) != 1) return zul;
  std::size_t at = 4;
  while (at < bytes.size()) {
    if (bytes.size() - at < 92) return zul;
    const std::uint32_t count = u32(at + 84);
    if (u32(at + 88) != 1 || (bytes.size() - at - 92) / 4 < count) return zul;
    zul.intervals.push_back(f32(at + 80));
    std::vector<float>& samples = zul.samples.emplace_back();
    for (std::uint32_t i = 0; i < count; ++i) samples.push_back(f32(at + 92 + 4 * static_cast<std::size_t>(i)));
    at += 92 + 4 * static_cast<std::size_t>(count);
  }
  zul.ok = true;
  return zul;
}

TEST_F(ExportProbeTest, WritesEveryExportOfTheRecordingAndReportsEachFile) {
  const std::string recording = WriteRecording();
  const std::string folder = (Scratch() / "out").string();
  std::filesystem::create_directories(folder);
  std::vector<std::string> lines;
  ASSERT_EQ(Probe(recording, folder, &lines), 0) << ::testing::PrintToString(lines);
  std::map<std::string, std::string> status;
  for (const std::string& line : lines) status[Field(line, "file")] = Field(line, "status");
  // Every kind reports all four of its files, and the binary exports follow.
  for (const char* kind : {"data", "events", "sweep_histogram", "sweep_fit_parameters", "filelist", "model",
                           "dataset", "selection", "selection_histogram", "selection_fit_parameters"}) {
    for (const char* ext : {".eps", ".ai", ".wmf", ".txt"}) {
      const std::string file = std::string(kind) + ext;
      ASSERT_TRUE(status.count(file)) << file;
      EXPECT_NE(status[file], "failed") << file;
      if (status[file] == "written") {
        EXPECT_TRUE(std::filesystem::exists(folder + "/" + file)) << file;
      }
    }
  }
  // The kinds that draw: their pictures are there, read back, and hold a
  // text of the window (the Fit Parameters metafile its table under the
  // formula picture).
  const struct {
    const char* kind;
    const char* text;
  } drawn[] = {{"model", "States:"},
               {"sweep_histogram", "Amplitude (pA)"},
               {"sweep_fit_parameters", "Weight"},
               {"selection_histogram", "Counts"},
               {"selection_fit_parameters", "StdDev"}};
  for (const auto& d : drawn) {
    SCOPED_TRACE(d.kind);
    const std::string base = folder + "/" + d.kind;
    EXPECT_EQ(status[std::string(d.kind) + ".eps"], "written");
    EXPECT_EQ(GhostscriptNullpageExit(base + ".eps", PictureFormat::Eps), 0);
    EXPECT_EQ(GhostscriptNullpageExit(base + ".ai", PictureFormat::Illustrator), 0);
    EXPECT_NE(GhostscriptText(base + ".eps", PictureFormat::Eps).find(d.text), std::string::npos);
    ASSERT_EQ(std::system(("wmf2svg -o '" + base + ".svg' '" + base + ".wmf' > /dev/null 2>&1").c_str()), 0);
    EXPECT_NE(ReadText(base + ".svg").find(d.text), std::string::npos);
  }
  for (const char* file : {"data.ibw", "selection.ldt", "selection.zul", "events.evt", "data.txt"}) {
    EXPECT_EQ(status[file], "written") << file;
  }
  EXPECT_EQ(status["template.ibw"], "refused");
  // The wave and the text hold the same samples: all that were loaded.
  const std::size_t rows = Lines(folder + "/data.txt").size() - 4;
  EXPECT_GT(rows, 3900u);
  EXPECT_EQ(ReadBytes(folder + "/data.ibw").size(), 142u + 4u * rows);
  // The ZUL file holds every selected segment at the recording's interval,
  // as many points as the probe reports.
  const ZulReading zul = ReadZulRecords(ReadBytes(folder + "/selection.zul"));
  ASSERT_TRUE(zul.ok);
  const std::map<std::string, std::string> byFile = ByFile(lines);
  ASSERT_EQ(std::to_string(zul.samples.size()), Field(byFile.at("selection.zul"), "rows"));
  std::size_t points = 0;
  for (std::size_t r = 0; r < zul.samples.size(); ++r) {
    EXPECT_EQ(zul.intervals[r], 1e-4f);
    points += zul.samples[r].size();
  }
  EXPECT_EQ(std::to_string(points), Field(byFile.at("selection.zul"), "points"));
}

// Recordings of finite values that single precision, a page or a QUB file
// cannot hold: Igor doubles beyond single precision (up to the largest
// double) 1e300 s apart, and Plenix floats of +-3.4e38 A 3e38 s apart. Each
// is read, and then every number of every file the probe writes is finite
// and every picture reads back whole; what a QUB file cannot hold is refused,
// and so is a ZUL file of an interval beyond single precision.
TEST_F(ExportProbeTest, ExtremeFiniteValuesGiveFiniteFilesOrARefusal) {
  constexpr float kMax = std::numeric_limits<float>::max();
  std::vector<double> beyondSingle;
  std::vector<float> largest;
  for (std::int32_t i = 0; i < 2000; ++i) {
    beyondSingle.push_back(i % 700 == 5 ? (i % 1400 == 5 ? 1e39 : -1.7976931348623157e308) : Channel(i));
    largest.push_back((i % 500) < 250 ? kMax : -kMax);
  }
  struct Case {
    const char* what;
    std::string recording;
    const char* zulStatus;
  };
  const Case cases[] = {
      {"Igor doubles beyond single precision, 1e300 s apart", WriteIgorWave("beyond.ibw", 4, 1e300, beyondSingle),
       "refused"},
      {"Plenix samples of +-3.4e38 A, 3e38 s apart",
       WriteFile("largest.zul", BuildZul({{"largest", 3e38f, kFromSamples, kFromSamples, {largest}}}, false)),
       "written"},
  };
  const std::regex notFinite("(^|[^A-Za-z])(inf|nan)([^A-Za-z]|$)", std::regex::icase);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = (Scratch() / "out").string();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::vector<std::string> lines;
    ASSERT_EQ(Probe(c.recording, folder, &lines), 0) << ::testing::PrintToString(lines);
    int written = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string path = entry.path().string();
      const std::string ext = entry.path().extension().string();
      SCOPED_TRACE(path);
      ++written;
      if (ext == ".txt" || ext == ".evt" || ext == ".eps" || ext == ".ai") {
        std::smatch found;
        const std::string text = ReadText(path);
        EXPECT_FALSE(std::regex_search(text, found, notFinite)) << found.str();
      }
      if (ext == ".eps") {
        EXPECT_EQ(GhostscriptNullpageExit(path, PictureFormat::Eps), 0);
      }
      if (ext == ".ai") {
        EXPECT_EQ(GhostscriptNullpageExit(path, PictureFormat::Illustrator), 0);
      }
      if (ext == ".ibw") {
        for (float v : BigFloats(ReadBytes(path), kIgorPointsOffset, kIgorPaddingBytes)) {
          ASSERT_TRUE(std::isfinite(v)) << v;
        }
      }
      if (ext == ".zul") {
        const ZulReading zul = ReadZulRecords(ReadBytes(path));
        ASSERT_TRUE(zul.ok);
        EXPECT_FALSE(zul.samples.empty());
        for (std::size_t r = 0; r < zul.samples.size(); ++r) {
          EXPECT_TRUE(std::isnormal(zul.intervals[r]) && zul.intervals[r] > 0) << zul.intervals[r];
          for (float v : zul.samples[r]) ASSERT_TRUE(std::isfinite(v)) << v;
        }
      }
    }
    // Every file the probe reports as written is there, and no other.
    std::map<std::string, std::string> status;
    int reportedWritten = 0;
    for (const std::string& line : lines) {
      status[Field(line, "file")] = Field(line, "status");
      if (Field(line, "status") == "written") ++reportedWritten;
    }
    EXPECT_GE(written, 40);
    EXPECT_EQ(written, reportedWritten);
    EXPECT_EQ(status["events.evt"], "written");
    EXPECT_EQ(status["selection.ldt"], "refused");
    EXPECT_EQ(status["selection.zul"], c.zulStatus);
  }
}

TEST_F(ExportProbeTest, RecordingsThatCannotBeOpenedEndTheProbe) {
  std::vector<std::string> lines;
  EXPECT_EQ(Probe(WriteFile("broken.ibw", {1, 2, 3}), Scratch().string(), &lines), 2);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Field(lines[0], "status"), "refused");
  lines.clear();
  EXPECT_EQ(Probe(WriteFile("notes.txt", {'x'}), Scratch().string(), &lines), 2);
  EXPECT_EQ(Field(lines.at(0), "status"), "refused");
}

// A FIFO or a device is refused at once, as the program refuses it, with
// the reason a save of the same path gives; nothing waits on it or reads it
// for ever.
TEST_F(ExportProbeTest, RecordingsThatAreNoRegularFilesAreRefusedAtOnce) {
  const std::string fifo = (Scratch() / "recording.abf").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& recording : {fifo, std::string("/dev/zero"), std::string("/dev/urandom")}) {
    SCOPED_TRACE(recording);
    std::vector<std::string> lines;
    EXPECT_EQ(Probe(recording, (Scratch() / "out").string(), &lines), 2);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Field(lines[0], "status"), "refused");
    EXPECT_EQ(Field(lines[0], "reason"), "Not a regular file (a device, a FIFO or a socket)");
  }
}

}  // namespace
