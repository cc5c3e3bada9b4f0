// The reader probe describes Korvel files: one probe sweep per segment,
// started from the file's start, values in physical units.
#include <gtest/gtest.h>

#include <string>

#include "tests/readers/korvel/korvel_fixture.h"
#include "tools/readerprobe/probe.h"

namespace korvel_test {
namespace {

// Both channels are written as raw codes, and the expected JSON holds them after calibration.
// Channel 0 keeps its codes as values.
TEST(KorvelProbe, DescribesEverySegment) {
  V5File f;
  f.channels = {Channel{u"Imon", u"", u"A", 0}, Channel{u"Vmon", u"", u"V", 0}};
  f.divisor = 1000;  // 10 kHz
  Sweep sweep;
  // The second calibration spreads codes -32768 to 32767 over -10 to 10 and divides by gain 2, so
  // channel 1 must report -5.0 first and 5.0 last.
  sweep.calibration = {Calibration{}, Calibration{10, -10, 32767, -32768, 2}};
  sweep.start = 20000000;  // 2 s after the file, 1 s after the series
  // The second segment starts 5000 samples into the sweep. At 1e-4 s each that is 0.5 s, which
  // gives the expected start of 2.0 + 0.5 = 2.5.
  sweep.segments = {Segment{0, -1, {{CodesBlock({1, 2, 3})}, {CodesBlock({-32768, 0, 32767})}}},
                    Segment{5000, -1, {{CodesBlock({4, 6})}, {CodesBlock({0, 0})}}}};
  f.series = {Series{u"S", u"", 10000000, {sweep}}};
  Written w = WriteV5(f);
  TempFile temp(w.bytes);
  bool ok = false;
  const std::string json = ProbeSampleFile(temp.Path().c_str(), &ok);
  ASSERT_TRUE(ok) << json;
  EXPECT_NE(json.find("\"format\": \"Korvel\", \"version\": \"5\", \"interval\": 1e-04,"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"channels\": [{\"name\": \"Imon\", \"units\": \"A\"}, {\"name\": \"Vmon\", "
                      "\"units\": \"V\"}]"),
            std::string::npos)
      << json;
  EXPECT_NE(
      json.find("{\"samples\": 3, \"start\": 2.0, \"first\": [1.0, -5.0], \"last\": [3.0, 5.0]"),
      std::string::npos)
      << json;
  // The match stops after channel 0 because code 0 of channel 1 becomes a small fraction, about
  // 7.6e-5, and not a round number.
  EXPECT_NE(json.find("{\"samples\": 2, \"start\": 2.5, \"first\": [4.0, "), std::string::npos)
      << json;
  EXPECT_NE(json.find("\"mean\": [5.0, "), std::string::npos) << json;
}

TEST(KorvelProbe, RefusedFileGivesStatusAndText) {
  Written w = WriteV1(OneSegmentV1({CodesBlock({1})}));
  w.FileU32BE("header", 124, 0x7FFFFFFF);
  TempFile temp(w.bytes);
  // Starting from true shows that the probe itself clears the flag on failure.
  bool ok = true;
  const std::string json = ProbeSampleFile(temp.Path().c_str(), &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(json, "{\"status\": 22, \"text\": \"Korvel: The file is corrupted.\"}");
}

}  // namespace
}  // namespace korvel_test
