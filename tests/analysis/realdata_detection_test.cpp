// An event table naming a real recording: Open Events reopens it through the
// ABF front end and restores its segments, tag values and events, and the
// step fit proposes transitions in it.
#include <filesystem>
#include <string>

#include "analysis/detection.h"
#include "analysis/event_table_file.h"
#include "analysis/event_table_reader.h"
#include "analysis/step_fit.h"
#include "analysis_commands/file_commands.h"
#include "tests/analysis/detect_support.h"

namespace {

const std::string kRecording = std::string(HOLMIRA_DATA_DIR) + "/single_channel/outfinaltest985sined.abf";

class RealDataDetection : public DetectTest {
 protected:
  void SetUp() override {
    DetectTest::SetUp();
    // The real ABF front end, not the fake one.
    frontEnd.reset();
  }
};

TEST_F(RealDataDetection, OpenEventsReopensARecordingAndDetectionProposesInIt) {
  ASSERT_TRUE(std::filesystem::exists(kRecording))
      << "the shared recording " << kRecording << " is missing (HOLMIRA_DATA_DIR)";
  const std::string table = "5\r\nFile\r\npClamp6\t" + kRecording +
                            "\t1\t1\t3\t1\t0\t1.000000E+00\r\nSweeps\r\n"
                            "1\t10.013600\t0.000000\t10.013600\t0.0000000E+00\t3.0000000E+00\t\r\n"
                            "Segments\r\n1\t2\t0.100000\t0.200000\t1.000000\t2.000000\t\r\n"
                            "Events\r\n1\t0.15000000\t1.000000E-12\t2.000000E-12\t1\t0.000000E+00\r\n"
                            "1\t1.50000000\t2.000000E-12\t1.000000E-12\t0\t0.000000E+00";
  std::filesystem::path path = Scratch() / "real.evt";
  WriteTextFile(path, table);
  ASSERT_TRUE(AllocateFileTable(frame));
  FileHandle file = kNoFileHandle;
  ASSERT_EQ(OpenExistingFile(path.c_str(), &file, 1), 0);
  std::int32_t longest = 0;
  ASSERT_TRUE(OpenEventTable(frame, path.c_str(), file, &longest))
      << (messages.shown.empty() ? "" : messages.Texts()[0]);
  EXPECT_TRUE(messages.shown.empty());
  ASSERT_EQ(document->fileTable.count, 1);
  EXPECT_EQ(longest, 100000);
  const SweepRecord& sweep = Record(0, 1);
  EXPECT_EQ(sweep.sampleCount, 99999);
  EXPECT_EQ(sweep.tagValue, 3.0);
  ASSERT_EQ(sweep.boundaryCount, 4);
  EXPECT_NEAR(sweep.boundaries[2], 1.0, 1e-9);
  ASSERT_EQ(sweep.events.count, 2);
  EXPECT_NEAR(sweep.events.records[1].time, sweep.startTime + 1.5, 1e-9);

  // Load it and propose: the first proposal lies inside the first segment,
  // after the event read back there.
  LoadOpenedDataFile(frame, 0, longest);
  ASSERT_EQ(document->dataSettings.loadedPoints, 99999);
  DataSettings& s = document->dataSettings;
  s.riseTime = 2 * s.loadedInterval;
  s.amplitude = 1.2;
  s.thresholdMode = 1;
  s.noiseEstimate = 0.45;
  ProposeNextEvent(document, 0);
  EXPECT_EQ(document->dataWindow.proposal.proposalShown, 1);
  EXPECT_GT(document->dataWindow.proposal.proposalTime, sweep.startTime + 0.15);
  EXPECT_LT(document->dataWindow.proposal.proposalTime, sweep.startTime + 0.2);

  // Saved again, the table names the same recording and keeps its segments.
  std::filesystem::path again = Scratch() / "again.evt";
  CopyPathString(document->fileTable.eventFileName, again.c_str());
  document->fileTable.eventsUntitled = 0;
  ASSERT_EQ(SaveEventTable(frame, false), 0);
  const std::string text = ReadWhole(again);
  EXPECT_NE(text.find("pClamp6\t" + kRecording + "\t1\t1\t3\t1\t0\t1.000000E+00\r\n"), std::string::npos);
  EXPECT_NE(text.find("Segments\r\n1\t2\t0.100000\t0.200000\t1.000000\t2.000000\t\r\n"), std::string::npos);
}

}  // namespace
