// tools/exportprobe on recordings written by real acquisition software: the
// probe makes its output folder, opens each recording by its content, and
// the list windows' EPS pictures, read by Ghostscript, hold rows below their
// headers, as the JSON lines say; the exported samples are the recording's
// as neo reads it; files the recording cannot be written to are refused by
// the program, not failed.
#include <cstdlib>
#include <map>
#include <sstream>

#include "tests/analysis_commands/export_probe_fixture.h"
#include "tests/support/output/ghostscript.h"
#include "tests/support/read_whole.h"

namespace {

using RealDataExportProbe = ExportProbeRunTest;

struct ListHeader {
  const char* kind;
  std::size_t headerLines;
};

// Each recording goes into a folder that does not exist yet; every list
// window's EPS holds text lines below its header lines, as many rows as its
// JSON line reports (at least one).
TEST_F(RealDataExportProbe, ListWindowPicturesHoldRowsBelowTheirHeaders) {
  const std::filesystem::path data = HOLMIRA_DATA_DIR;
  // Recordings of both ABF versions in which the default detection finds
  // events (a four-channel one among them).
  const char* recordings[] = {"abf1/05210017_vc_abf1.abf", "abf1/pclamp11_4ch_abf1.abf", "abf2/17o05024_vc_steps.abf"};
  const ListHeader lists[] = {{"events", 2}, {"dataset", 2}, {"filelist", 1}, {"selection", 2}};
  int run = 0;
  for (const char* name : recordings) {
    SCOPED_TRACE(name);
    const std::filesystem::path recording = data / name;
    ASSERT_TRUE(std::filesystem::exists(recording)) << recording << " is missing (HOLMIRA_DATA_DIR)";
    const std::string folder = (Scratch() / ("out" + std::to_string(run++)) / "pictures").string();
    std::vector<std::string> lines;
    EXPECT_EQ(Probe(recording.string(), folder, &lines), 0) << ::testing::PrintToString(lines);
    std::map<std::string, std::string> byFile = ByFile(lines);
    for (const ListHeader& list : lists) {
      SCOPED_TRACE(list.kind);
      const std::string file = std::string(list.kind) + ".eps";
      ASSERT_TRUE(byFile.count(file));
      EXPECT_EQ(Field(byFile[file], "status"), "written");
      const int rows = std::atoi(Field(byFile[file], "rows").c_str());
      EXPECT_GE(rows, 1) << byFile[file];
      const std::map<int, std::vector<TextSpan>> text = GhostscriptTextLines(folder + "/" + file, PictureFormat::Eps);
      EXPECT_EQ(text.size(), list.headerLines + static_cast<std::size_t>(rows));
      EXPECT_GT(text.size(), list.headerLines) << "no row below the header";
    }
    // The Data window shows samples from the start of the first sweep.
    EXPECT_GE(std::atoi(Field(byFile["data.eps"], "points").c_str()), 1) << byFile["data.eps"];
  }
}

// Gap-free recordings whose one sweep the default detection finds no event
// in, and whose channel read as amperes is beyond what a QUB data file
// holds: the probe reports the program's refusal of that file instead of a
// failure and exits 0; the Events pictures hold only their header, the other
// lists their rows.
TEST_F(RealDataExportProbe, RecordingsWithoutEventsOrBeyondTheQubRangeAreReportedAsSuch) {
  const std::filesystem::path data = HOLMIRA_DATA_DIR;
  const char* recordings[] = {"abf2/16d22006_kim_gapfree.abf", "single_channel/outfinaltest985sined.abf"};
  const ListHeader lists[] = {{"events", 2}, {"dataset", 2}, {"filelist", 1}, {"selection", 2}};
  int run = 0;
  for (const char* name : recordings) {
    SCOPED_TRACE(name);
    const std::filesystem::path recording = data / name;
    ASSERT_TRUE(std::filesystem::exists(recording)) << recording << " is missing (HOLMIRA_DATA_DIR)";
    const std::string folder = (Scratch() / ("quiet" + std::to_string(run++))).string();
    std::vector<std::string> lines;
    EXPECT_EQ(Probe(recording.string(), folder, &lines), 0) << ::testing::PrintToString(lines);
    std::map<std::string, std::string> byFile = ByFile(lines);
    EXPECT_EQ(Field(byFile["selection.ldt"], "status"), "refused");
    EXPECT_EQ(Field(byFile["selection.ldt"], "message").rfind("Segment 1 holds a current of more than 3276700 pA", 0),
              0u)
        << byFile["selection.ldt"];
    EXPECT_FALSE(std::filesystem::exists(folder + "/selection.ldt"));
    EXPECT_EQ(Field(byFile["events.evt"], "rows"), "0");
    for (const ListHeader& list : lists) {
      SCOPED_TRACE(list.kind);
      const std::string file = std::string(list.kind) + ".eps";
      ASSERT_TRUE(byFile.count(file));
      EXPECT_EQ(Field(byFile[file], "status"), "written");
      const int rows = std::atoi(Field(byFile[file], "rows").c_str());
      EXPECT_EQ(rows >= 1, std::string(list.kind) != "events") << byFile[file];
      const std::map<int, std::vector<TextSpan>> text = GhostscriptTextLines(folder + "/" + file, PictureFormat::Eps);
      EXPECT_EQ(text.size(), list.headerLines + static_cast<std::size_t>(rows));
    }
  }
}

// The Data window's text export holds the first sweep's samples as
// recorded: neo, reading the recording itself, finds every row's current at
// its time within a hundredth of the recording's resolution.
TEST_F(RealDataExportProbe, ExportedSamplesAreTheRecordingsAsNeoReadsThem) {
  const std::filesystem::path recording = std::filesystem::path(HOLMIRA_DATA_DIR) / "abf1/05210017_vc_abf1.abf";
  ASSERT_TRUE(std::filesystem::exists(recording)) << recording << " is missing (HOLMIRA_DATA_DIR)";
  const std::string folder = (Scratch() / "samples").string();
  std::vector<std::string> lines;
  ASSERT_EQ(Probe(recording.string(), folder, &lines), 0) << ::testing::PrintToString(lines);
  std::string rows;
  for (const std::string& line : lines)
    if (Field(line, "file") == "data.txt") rows = Field(line, "rows");
  ASSERT_GE(std::atoi(rows.c_str()), 1);
  const std::string out = (Scratch() / "neo.out").string();
  const std::string command = Python() + " '" + std::string(HOLMIRA_SOURCE_DIR) +
                              "/tests/analysis_commands/neo_samples.py' '" + recording.string() + "' '" + folder +
                              "/data.txt' > '" + out + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << ReadWhole(out);
  std::istringstream result(ReadWhole(out));
  std::string compared;
  double worst = -1;
  result >> compared >> worst;
  EXPECT_EQ(compared, rows);
  EXPECT_GE(worst, 0.0);
  EXPECT_LT(worst, 0.01);
}

// A HEKA PatchMaster bundle is known by its content and handed to the Pulse
// front end, whose own reason for refusing it is reported, not an unknown type.
TEST_F(RealDataExportProbe, PatchMasterBundlesGetTheFrontEndsAnswer) {
  const std::filesystem::path recording = std::filesystem::path(HOLMIRA_DATA_DIR) / "heka" / "test2.dat";
  ASSERT_TRUE(std::filesystem::exists(recording)) << recording << " is missing (HOLMIRA_DATA_DIR)";
  std::vector<std::string> lines;
  EXPECT_EQ(Probe(recording.string(), (Scratch() / "heka").string(), &lines), 2);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Field(lines[0], "status"), "refused");
  EXPECT_EQ(Field(lines[0], "message"), "Pulse: The file is a PatchMaster file, not a Pulse file set.");
}

}  // namespace
