// tools/exportprobe on a small recording: one JSON line per file, every
// file there and read back by a reader that did not write it, and a
// non-zero exit when a recording cannot be opened.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "analysis_commands/binary_export.h"
#include "analysis/frontend_igor.h"
#include "tests/analysis_commands/export_probe_fixture.h"
#include "tests/support/output/ghostscript.h"

namespace {

class ExportProbeTest : public ExportProbeRunTest {
 protected:
  // A big-endian Igor wave of 4000 float samples 100 µs apart: a channel
  // that opens to -2 pA for 20 ms out of every 50 ms.
  std::string WriteRecording() {
    constexpr std::int32_t kPoints = 4000;
    IgorWaveDescription wave{};
    std::snprintf(wave.name, sizeof wave.name, "%s", "trace");
    wave.dataType = 2;
    wave.pointCount = kPoints;
    wave.interval = 1e-4;
    std::vector<std::uint8_t> bytes(kIgorPointsOffset + 4 * kPoints + kIgorPaddingBytes, 0);
    EncodeIgorBinHeader(bytes.data(), kPoints, 4);
    EncodeIgorWaveHeader(bytes.data() + kIgorBinHeaderBytes, wave);
    for (std::int32_t i = 0; i < kPoints; ++i) {
      const bool open = (i % 500) >= 250 && (i % 500) < 450;
      const float value = static_cast<float>((open ? -2e-12 : 0.0) + 1e-14 * std::sin(i * 0.7));
      std::uint32_t bits;
      std::memcpy(&bits, &value, 4);
      for (int b = 0; b < 4; ++b) bytes[kIgorPointsOffset + 4 * i + b] = static_cast<std::uint8_t>(bits >> (24 - 8 * b));
    }
    std::uint16_t sum = 0;
    AddToIgorChecksum(&sum, bytes.data(), kIgorChecksumBytes, true);
    const std::uint16_t checksum = static_cast<std::uint16_t>(-sum);
    bytes[14] = static_cast<std::uint8_t>(checksum >> 8);
    bytes[15] = static_cast<std::uint8_t>(checksum);
    return WriteFile("recording.ibw", bytes);
  }
};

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

}  // namespace
