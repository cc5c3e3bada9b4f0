// The test's reading of the QUB data file layout, checked first on the
// worked example of the format's own documentation (a shared file, typed in
// from that documentation), so that the export tests rest on a reader that
// agrees with the published layout.
#include <filesystem>

#include "tests/analysis_commands/export_fixture.h"

namespace {

TEST(RealDataQub, TheDocumentationExampleReadsToItsDocumentedValues) {
  const std::filesystem::path path = std::filesystem::path(HOLMIRA_DATA_DIR) / "qub" / "qubdoc_example.ldt";
  ASSERT_TRUE(std::filesystem::exists(path)) << "the shared example " << path << " is missing (HOLMIRA_DATA_DIR)";
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.size(), 52u);
  const LdtFile file = ReadLdt(bytes);
  ASSERT_TRUE(file.ok);
  EXPECT_EQ(file.pads, 2);
  EXPECT_EQ(file.intervalUs, 1024);
  EXPECT_EQ(file.scaling, 32768);
  ASSERT_EQ(file.segments.size(), 2u);

  struct Expected {
    std::int32_t start;
    std::int32_t points;
    std::vector<std::int16_t> data;  // between the pads
    std::vector<double> picoamperes;
  };
  const Expected expected[] = {
      {0, 8, {-12885, 13330, 16515, 17151}, {-39.3219, 40.6799, 50.3998, 52.3407}},
      {33490, 6, {-190, 11724}, {-0.5798, 35.7788}},
  };
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(s);
    const LdtSegment& segment = file.segments[s];
    EXPECT_EQ(segment.start, expected[s].start);
    ASSERT_EQ(segment.points, expected[s].points);
    const std::vector<std::int16_t> data(segment.values.begin() + file.pads, segment.values.end() - file.pads);
    EXPECT_EQ(data, expected[s].data);
    for (std::size_t i = 0; i < data.size(); ++i) {
      EXPECT_NEAR(LdtPicoamperes(file, data[i]), expected[s].picoamperes[i], 5e-5) << i;
    }
  }
}

}  // namespace
