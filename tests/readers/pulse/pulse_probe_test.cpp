// The reader probe on Pulse sets: what it reports and how it refuses.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/readers/pulse/pulse_fixture.h"
#include "tools/readerprobe/probe.h"

namespace pulsefx {
namespace {

namespace fs = std::filesystem;

// Runs ProbeSampleFile on a small set written to a temporary folder and on a bundled recording,
// and compares the JSON it returns. The success case looks for fragments of the JSON, the refusal
// case for the whole text. Each test presets ok to the opposite of what it expects, so a probe
// that never sets the flag fails.
TEST(PulseProbe, DescribesEverySweepOfTheSet) {
  TempFolder folder;
  Set fixture = SimpleSet(2, 3);
  // Only sweep 2 gets a second channel: the JSON lists two channels, but sweep 1 has one first
  // value and sweep 2 has two, the stored 4.0 showing as 0.004.
  fixture.groups[0].series[0].sweeps[1].second = true;
  fixture.groups[0].series[0].sweeps[1].traces.push_back({4.0, 5.0, 6.0});
  WriteSet(folder.path() / "cell", Build(&fixture));
  bool ok = false;
  std::string json = ProbeSampleFile((folder.path() / "cell.dat").c_str(), &ok);
  ASSERT_TRUE(ok) << json;
  // Exact texts only where the values are exact; the means are sums.
  for (const char* part :
       {"{\"format\": \"Pulse\", ", "\"interval\": 1e-04, ",
        "\"channels\": [{\"name\": \"Channel 0\", \"units\": \"\"}, {\"name\": \"Channel 1\", ",
        "{\"samples\": 3, \"start\": 10.0, \"first\": [-7e-12], \"last\": [-1e-12], ",
        "{\"samples\": 3, \"start\": 10.5, \"first\": [9.3e-11, 0.004], \"last\": [9.9e-11, 0.006], "}) {
    EXPECT_NE(json.find(part), std::string::npos) << part << " in " << json;
  }
}

TEST(RealDataPulseProbe, BundledRecordingIsRefusedWithTheReadersText) {
  fs::path file = fs::path(HOLMIRA_DATA_DIR) / "heka" / "test2.dat";
  ASSERT_TRUE(fs::is_regular_file(file)) << "real data file missing: " << file;
  bool ok = true;
  std::string json = ProbeSampleFile(file.c_str(), &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(json,
            "{\"status\": 31, \"text\": \"Pulse: The file is a PatchMaster file, not a Pulse file "
            "set.\"}");
}

}  // namespace
}  // namespace pulsefx
