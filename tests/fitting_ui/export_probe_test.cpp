// fitprobe --export, run as a command on a seeded table: every file it
// names is read back by readers that did not write it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "tests/fitting_ui/export_readback.h"
#include "tests/fitting_ui/fit_windows_fixture.h"

namespace {

std::string CrLf(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\r\n";
  return text;
}

class ExportProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("pirnel_probe_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "out");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // The probe's exit code and its lines.
  int RunProbe(const std::string& table, std::vector<std::string>* lines) {
    // A probe that waits on its table for ever ends with the timeout's code.
    const std::string command =
        "timeout 120 " + std::string(FITPROBE_PROGRAM) + " --export '" + table + "' '" + Path("out") + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) lines->push_back(buffer);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  std::filesystem::path dir_;
};

TEST_F(ExportProbeTest, EveryExportOfEveryKindReadsBack) {
  const std::string table = Path("seed.evt");
  { std::ofstream(table, std::ios::binary) << SeededTableText(SeededTable{}); }
  std::vector<std::string> lines;
  ASSERT_EQ(RunProbe(table, &lines), 0);
  // Rows of the whole tables: 40 events and 4 sweeps; the other counts
  // depend on the derivation and are only compared between the two files.
  // The seeded levels last longer than the duration scatter plot's default
  // decades reach, so it has no point inside its plot.
  constexpr int kSome = -1, kNone = 0;
  struct Kind {
    const char* stem;
    int rows;
  };
  const Kind kinds[] = {{"event", 40},           {"level", kSome},        {"amplitude_scatter", kSome},
                        {"duration_scatter", kNone}, {"amplitude_duration", kSome}, {"stationarity", kSome},
                        {"statistics", kSome},   {"sweep", 4},
                        {"amplitude_histogram", kSome}, {"duration_histogram", kSome},
                        // One row per component: opening a fit window leaves one.
                        {"amplitude_fit", 1},    {"duration_fit", 1}};
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.stem);
    const std::string stem = Path("out/") + kind.stem;
    for (const char* ext : {".eps", ".ai", ".wmf", ".itx", ".txt"}) {
      bool named = false;
      for (const std::string& line : lines) named = named || line.find(stem + ext + "\"") != std::string::npos;
      EXPECT_TRUE(named) << stem << ext;
    }
    ExpectEpsReadsBack(stem + ".eps");
    ExpectIllustratorReadsBack(stem + ".ai");
    ExpectMetafileReadsBack(stem + ".wmf");
    const TextExportReading igor = ReadTextExport(stem + ".itx", true);
    const TextExportReading excel = ReadTextExport(stem + ".txt", false);
    ASSERT_EQ(igor.status, 0) << igor.error;
    ASSERT_EQ(excel.status, 0) << excel.error;
    EXPECT_EQ(igor.rows, excel.rows);
    if (kind.rows == kSome) {
      EXPECT_GT(igor.rows, 0);
    } else {
      EXPECT_EQ(igor.rows, kind.rows);
    }
    EXPECT_EQ(excel.fields, igor.fields);
  }
  for (const std::string& line : lines) EXPECT_NE(line.find("\"status\": 0,"), std::string::npos) << line;
}

// A table at the largest values the reader takes, amplitudes of +-1e100 A
// and times and durations of 1e99 s, makes histograms, statistics and plots
// whose every exported number is finite and every picture reads back; a
// table beyond them is refused.
TEST_F(ExportProbeTest, TheLargestValuesATableTakesExportFiniteNumbers) {
  const std::string table = Path("largest.evt");
  {
    std::ofstream(table, std::ios::binary) << CrLf({"5", "File", "Undefined", "Sweeps",
                                                     "1\t1e100\t0\t1e100\t-1e100\t1e100", "Segments",
                                                     "1\t1\t0\t1e100", "Events", "1\t1e99\t0\t-1e100\t1\t0",
                                                     "1\t2e99\t-1e100\t1e100\t2\t-1e100",
                                                     "1\t3e99\t1e100\t1e-12\t1\t1e100",
                                                     "1\t5e99\t1e-12\t0\t0\t0"});
  }
  std::vector<std::string> lines;
  ASSERT_EQ(RunProbe(table, &lines), 0) << ::testing::PrintToString(lines);
  const std::regex notFinite("(^|[^A-Za-z])(inf|nan)([^A-Za-z]|$)", std::regex::icase);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Path("out"))) {
    const std::string path = entry.path().string();
    const std::string ext = entry.path().extension().string();
    if (ext != ".eps" && ext != ".ai" && ext != ".itx" && ext != ".txt") continue;
    SCOPED_TRACE(path);
    ++files;
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::smatch found;
    EXPECT_FALSE(std::regex_search(text, found, notFinite)) << found.str();
    if (ext == ".eps") {
      EXPECT_EQ(GhostscriptNullpageExit(path, PictureFormat::Eps), 0);
    }
    if (ext == ".ai") ExpectIllustratorReadsBack(path);
  }
  EXPECT_EQ(files, 48);

  const std::string beyond = Path("beyond.evt");
  {
    std::ofstream(beyond, std::ios::binary) << CrLf({"5", "File", "Undefined", "Sweeps", "1\t1\t0\t1\t0\t0",
                                                      "Segments", "Events", "1\t0.5\t0\t1e300\t1\t0"});
  }
  std::filesystem::remove_all(Path("out"));
  std::filesystem::create_directories(Path("out"));
  lines.clear();
  EXPECT_EQ(RunProbe(beyond, &lines), 2);
  EXPECT_TRUE(std::filesystem::is_empty(Path("out")));
}

TEST_F(ExportProbeTest, ATableThatCannotBeReadEndsTheProbe) {
  const std::string broken = Path("broken.evt");
  { std::ofstream(broken, std::ios::binary) << "not an event table\r\n"; }
  const std::string fifo = Path("fifo.evt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A FIFO or a device is refused as the program refuses it, at once.
  for (const std::string& table : {broken, Path("missing.evt"), fifo, std::string("/dev/zero"),
                                   std::string("/dev/urandom")}) {
    SCOPED_TRACE(table);
    std::vector<std::string> lines;
    EXPECT_EQ(RunProbe(table, &lines), 2);
    EXPECT_TRUE(std::filesystem::is_empty(Path("out")));
  }
}

}  // namespace
