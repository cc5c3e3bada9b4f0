// The probe reads a table as File > Open does and reports counts, levels, or
// the message that refused it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/fitting/fit_document_fixture.h"
#include "tools/fitprobe/fitprobe.h"

namespace {

class FitProbeTest : public FitScratchFolderTest {
 protected:
  std::string Write(const char* name, const std::string& text) {
    const std::filesystem::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
};

TEST_F(FitProbeTest, ReportsCountsLevelsAndRefusals) {
  // One sweep, relevant range [0.1, 0.9], one opening at 0.5: two levels, of
  // which the default Level position drops both (first and last of the sweep).
  const std::string table = Write(
      "one.evt",
      "5\r\nFile\r\nUndefined\r\nSweeps\r\n1\t1.000000\t0.100000\t0.900000\t0\t0\r\nSegments\r\nEvents\r\n"
      "1\t0.50000000\t0.0000000E+00\t2.0000000E-12\t1\t0.0000000E+00\r\n");
  auto request = [](const std::string& path, bool levels) {
    FitProbeRequest r;
    r.table = path;
    r.levels = levels;
    return r;
  };
  struct Case {
    FitProbeRequest request;
    bool ok;
    std::string json;
  };
  const std::vector<Case> cases = {
      {request(table, false), true, "{\"files\":1,\"sweeps\":1,\"events\":1,\"levels\":2,\"selectedLevels\":0}"},
      {request(table, true), true,
       "{\"files\":1,\"sweeps\":1,\"events\":1,\"levels\":2,\"selectedLevels\":0,"
       "\"levelList\":[[1,0,2e-12,0.4],[1,1,2e-12,0.4]]}"},
      {request(Write("bad.csv", "Trace,Search\r\n1,2\r\n"), false), false,
       "{\"status\":310,\"text\":\"Pirnel cannot read file bad.csv. Pirnel expects a tab-delimited text file with a "
       "specific layout. See the manual for more information.\"}"},
  };
  for (const Case& c : cases) {
    bool ok = !c.ok;
    EXPECT_EQ(RunFitProbe(c.request, &ok), c.json);
    EXPECT_EQ(ok, c.ok);
  }
}

// A FIFO or a device is opened by the probe as the program opens a table:
// refused at once with the program's open message, which names the reason a
// save of the same path gives, never waited on or read for ever. (The alarm
// ends a test that would hang.)
TEST_F(FitProbeTest, TablesThatAreNoRegularFilesAreRefusedAtOnce) {
  const std::string fifo = Path("fifo.evt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ::alarm(60);
  for (const std::string& table : {fifo, std::string("/dev/zero"), std::string("/dev/urandom")}) {
    SCOPED_TRACE(table);
    FitProbeRequest request;
    request.table = table;
    bool ok = true;
    const std::string json = RunFitProbe(request, &ok);
    EXPECT_EQ(json.rfind("{\"status\":300,", 0), 0u) << json;
    EXPECT_NE(json.find("\\u000aNot a regular file (a device, a FIFO or a socket).\"}"), std::string::npos) << json;
    EXPECT_FALSE(ok);
  }
  ::alarm(0);
}

TEST_F(FitProbeTest, SavesEventsAndLevelsThroughTheProgramsWriters) {
  const std::string table = Write("t.evt", "1 0.2 0 0 2e-12 0 1\r\n1 0.5 2e-12 0 0 0 0\r\n1 0.9 0 0 2e-12 0 1\r\n");
  FitProbeRequest request;
  request.table = table;
  request.saveEvents = (dir_ / "events.evt").string();
  request.saveLevels = (dir_ / "levels.dwt").string();
  bool ok = false;
  RunFitProbe(request, &ok);
  ASSERT_TRUE(ok);
  std::ifstream events(dir_ / "events.evt", std::ios::binary);
  std::string first;
  std::getline(events, first);
  EXPECT_EQ(first, "5\r");
  // The unversioned sweep spans 0 .. 0.9 s: levels [0, 0.2), [0.2, 0.5),
  // [0.5, 0.9); the default position keeps the middle one.
  std::ifstream levels(dir_ / "levels.dwt", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(levels)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "Segment: 1\tDwells: 1\r\n\t1\t300.000000\r\n");
}

TEST_F(FitProbeTest, TablesAreSizedForTablesBeyondTheDefaultCapacities) {
  // Events at 1 ms steps from 0.5 ms, alternately opening and closing, in
  // sweeps of 10 s relevant throughout: a sweep has one level more than it
  // has events.
  struct Case {
    const char* claim;
    int sweeps, eventsPerSweep;
  } cases[] = {
      {"more events and levels than the default tables hold", 1, 9000},
      {"more sweeps and levels than the default tables hold", 2500, 3},
  };
  for (const Case& c : cases) {
    const auto time = [](int e) { return 0.0005 + 0.001 * e; };
    std::string text = "5\r\nFile\r\nUndefined\r\nSweeps\r\n";
    char line[160];
    for (int s = 1; s <= c.sweeps; ++s) {
      std::snprintf(line, sizeof line, "%d\t10.000000\t0.000000\t10.000000\t0\t0\r\n", s);
      text += line;
    }
    text += "Segments\r\nEvents\r\n";
    for (int s = 1; s <= c.sweeps; ++s)
      for (int e = 0; e < c.eventsPerSweep; ++e) {
        const bool opening = e % 2 == 0;
        std::snprintf(line, sizeof line, "%d\t%.8f\t%s\t%s\t%d\t0.0000000E+00\r\n", s, time(e),
                      opening ? "0.0000000E+00" : "2.0000000E-12", opening ? "2.0000000E-12" : "0.0000000E+00",
                      opening ? 1 : 0);
        text += line;
      }
    FitProbeRequest request;
    request.table = Write("large.evt", text);
    bool ok = false;
    const std::string json = RunFitProbe(request, &ok);
    EXPECT_TRUE(ok) << c.claim << ": " << json.substr(0, 200);
    EXPECT_EQ(json.rfind("{\"files\":1,\"sweeps\":" + std::to_string(c.sweeps) + ",\"events\":" +
                             std::to_string(c.sweeps * c.eventsPerSweep) + ",\"levels\":" + std::to_string(c.sweeps * (c.eventsPerSweep + 1)) +
                             ",",
                         0),
              0u)
        << c.claim << ": " << json.substr(0, 200);
  }
}

}  // namespace
