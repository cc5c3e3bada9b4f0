// Shared fixture of the export tests: a document with a frame window (its
// dialogs are answered by scripts), a queue of answers for the save dialog,
// and helpers that fill the loaded sweep, the leak template and the selected
// segments, read files back and read QUB data files by the published layout.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <deque>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/data_view.h"
#include "analysis/file_choice.h"
#include "tests/analysis/frontend_fixture.h"

// What one save dialog was asked with.
struct AskedFile {
  std::string title;
  std::string defaultName;
};

class ExportTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    Answers().clear();
    Asked().clear();
    previousChooser_ = SetFileChooser(&ChooseQueued);
  }
  void TearDown() override {
    SetFileChooser(previousChooser_);
    FrontEndTest::TearDown();
  }

  // The next save dialog chooses this file; an empty name cancels it.
  void Answer(const std::string& path) { Answers().push_back(path); }
  std::string Answered(const char* name) {
    std::string path = (Scratch() / name).string();
    Answer(path);
    return path;
  }
  static std::vector<AskedFile>& Asked() {
    static std::vector<AskedFile> asked;
    return asked;
  }

  // The loaded sweep: its filtered samples, the time of the first and the interval.
  void LoadSweep(const std::vector<float>& samples, double start, double interval) {
    DataSettings& d = document->dataSettings;
    FreeSweepBuffers(&d);
    d.bufferPoints = std::max<std::int32_t>(static_cast<std::int32_t>(samples.size()), 1);
    AllocateSweepBuffers(frame);
    ASSERT_NE(d.filteredBuffer, nullptr);
    std::copy(samples.begin(), samples.end(), d.filteredBuffer);
    d.loadedPoints = static_cast<std::int32_t>(samples.size());
    d.loadedStart = start;
    d.loadedInterval = interval;
  }
  // The leak template: (sum, count) per entry.
  void SetTemplate(const std::vector<LeakTemplateEntry>& entries) {
    FreeLeakTemplate(frame);
    ASSERT_TRUE(ResizeLeakTemplate(frame, static_cast<std::int32_t>(entries.size())));
    std::copy(entries.begin(), entries.end(), document->leakTemplate.entries);
  }
  // The selected segments: start time (s) and samples (A) of each, at one interval.
  void SetSegments(const std::vector<std::pair<double, std::vector<float>>>& segments, double interval) {
    FreeSelectedSegmentTable(frame);
    if (segments.empty()) return;
    ASSERT_TRUE(AllocateSelectedSegments(frame, static_cast<std::int32_t>(segments.size())));
    SelectedSegmentTable& table = document->selectedSegments;
    for (const auto& [start, samples] : segments) {
      SelectedSegment& s = table.records[table.count++];
      s.startTime = start;
      s.sampleCount = static_cast<std::int32_t>(samples.size());
      s.samples = static_cast<float*>(AllocGlobalMemory(std::max<std::size_t>(samples.size(), 1) * sizeof(float)));
      std::copy(samples.begin(), samples.end(), s.samples);
      s.samplingInterval = interval;
    }
    table.convertedInterval = interval;
  }

  static DataExportView View(bool data, bool leak, double displayStart = 0, double secondsPerPixel = 0,
                             std::int32_t width = 0) {
    return {static_cast<std::uint8_t>(data), static_cast<std::uint8_t>(leak), displayStart, secondsPerPixel, width};
  }

  static std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The files in the scratch folder, to show that nothing else was left there.
  std::vector<std::string> ScratchNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Scratch())) {
      if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  static std::deque<std::string>& Answers() {
    static std::deque<std::string> answers;
    return answers;
  }
  static int ChooseQueued(WindowRecord*, char* path, const char* title, const char* defaultName, int mode) {
    EXPECT_EQ(mode, FileDialogSave);
    Asked().push_back({title != nullptr ? title : "", defaultName != nullptr ? defaultName : ""});
    if (Answers().empty()) {
      ADD_FAILURE() << "a save dialog that no test answers: " << (title != nullptr ? title : "");
      return 0;
    }
    const std::string answer = Answers().front();
    Answers().pop_front();
    if (answer.empty()) return 0;
    std::snprintf(path, kPathBufferSize, "%s", answer.c_str());
    return 1;
  }
  FileChooser previousChooser_ = nullptr;
};

// ---------------------------------------------------------------- Igor waves
// What python3-igor reads of a wave: point count, x step, x of point 0 and
// the points, one number per line.
struct IgorReading {
  std::int32_t npnts = -1;
  double hsA = 0;
  double hsB = 0;
  std::vector<double> data;
};

inline std::string Python() { return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

inline IgorReading LoadWithPythonIgor(const std::string& path) {
  const std::string script =
      "import sys\n"
      "from igor.binarywave import load\n"
      "w = load(sys.argv[1])['wave']\n"
      "h = w['wave_header']\n"
      "print(h['npnts']); print(repr(float(h['hsA']))); print(repr(float(h['hsB'])))\n"
      "for x in w['wData']: print(repr(float(x)))\n";
  const std::string command = Python() + " -c \"" + script + "\" '" + path + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  IgorReading reading;
  if (pipe == nullptr) return reading;
  std::string out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = ::pclose(pipe);
  EXPECT_EQ(status, 0) << "python3-igor could not load " << path << ":\n" << out;
  std::istringstream lines(out);
  lines >> reading.npnts >> reading.hsA >> reading.hsB;
  double x;
  while (lines >> x) reading.data.push_back(x);
  return reading;
}

// ---------------------------------------------------------------- QUB data files
// This test's reading of the published QUB data file layout: a header of the
// pad point count (i32), the sampling interval in µs (u16) and the scaling
// (u16); then segments of a start in µs (i32), a point count that includes the
// pads before and after (i32) and the points (i16), all little-endian. A
// point's current in pA is its value / (scaling / 100).
struct LdtSegment {
  std::int32_t start = 0;
  std::int32_t points = 0;
  std::vector<std::int16_t> values;  // all points, pads included
};
struct LdtFile {
  bool ok = false;
  std::int32_t pads = 0;
  std::uint16_t intervalUs = 0;
  std::uint16_t scaling = 0;
  std::vector<LdtSegment> segments;
};

inline LdtFile ReadLdt(const std::vector<std::uint8_t>& b) {
  auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); };
  auto i32 = [&](std::size_t at) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
                                     static_cast<std::uint32_t>(b[at + 2]) << 16 |
                                     static_cast<std::uint32_t>(b[at + 3]) << 24);
  };
  LdtFile file;
  if (b.size() < 8) return file;
  file.pads = i32(0);
  file.intervalUs = u16(4);
  file.scaling = u16(6);
  std::size_t at = 8;
  while (at < b.size()) {
    if (at + 8 > b.size()) return file;
    LdtSegment s;
    s.start = i32(at);
    s.points = i32(at + 4);
    at += 8;
    if (s.points < 0 || at + 2 * static_cast<std::size_t>(s.points) > b.size()) return file;
    for (std::int32_t i = 0; i < s.points; ++i) s.values.push_back(static_cast<std::int16_t>(u16(at + 2 * i)));
    at += 2 * static_cast<std::size_t>(s.points);
    file.segments.push_back(std::move(s));
  }
  file.ok = true;
  return file;
}

// The current of a stored point, pA.
inline double LdtPicoamperes(const LdtFile& file, std::int16_t value) { return value / (file.scaling / 100.0); }
