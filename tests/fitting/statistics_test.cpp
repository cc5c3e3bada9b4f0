// The statistics of the selected levels and their Export Text rows.
#include <cmath>
#include <string>
#include <vector>

#include "fitting/statistics.h"
#include "platform/sys/sys.h"
#include "tests/fitting/analysis_fixture.h"

namespace {

// Checks the per-level-number statistics: moments, the probability against each reference time,
// the exported rows, and the cases that leave no rows. Settings and results share one structure in
// the document, so a test sets the reference, calls ComputeLevelStatistics and then reads the rows
// from the same place. Rows run from the lowest selected level number to the highest without gaps,
// so a row's index is its level number minus the lowest.
class StatisticsTest : public FitAnalysisTest {
 protected:
  StatisticsData& s() { return document->statistics; }
};

TEST_F(StatisticsTest, RowsSpanTheSelectedLevelNumbersWithTheirMoments) {
  // Level 1: durations 1, 2, 3 ms; level 3: one 4 ms level; level 2 only unselected.
  AddLevel(1e-12, 1e-3, 1);
  AddLevel(2e-12, 2e-3, 1);
  AddLevel(6e-12, 3e-3, 1);
  AddLevel(5e-12, 4e-3, 3);
  // Deselected, so its 9 ms must show neither in row 2 nor in the time the probabilities share.
  AddLevel(9e-12, 9e-3, 2)->levelFlags = LevelFlagPosition;
  s().reference = StatisticsReferenceLevels;
  ComputeLevelStatistics(document);
  ASSERT_EQ(s().notAvailable, 0);
  EXPECT_EQ(s().selectedLevelCount, 4);
  // From 1 to 3 makes three rows, although only two of the numbers have selected levels.
  ASSERT_EQ(s().rowCount, 3);
  const StatisticsRow& one = s().rows[0];
  EXPECT_EQ(one.levelNumber, 1);
  EXPECT_EQ(one.levelCount, 3);
  EXPECT_NEAR(one.durationMean, 2e-3, 1e-15);
  // The spread divides by n - 1: deviations of -1, 0 and 1 ms give sqrt(2 / 2) = 1 ms.
  EXPECT_NEAR(one.durationStd, 1e-3, 1e-15);
  EXPECT_EQ(one.durationMin, 1e-3);
  EXPECT_EQ(one.durationMax, 3e-3);
  EXPECT_NEAR(one.amplitudeMean, 3e-12, 1e-24);
  // Deviations from 3 pA are -2, -1 and 3, so the variance is 14 / 2 = 7.
  EXPECT_NEAR(one.amplitudeStd, std::sqrt(7.0) * 1e-12, 1e-24);
  EXPECT_EQ(one.amplitudeMin, 1e-12);
  EXPECT_EQ(one.amplitudeMax, 6e-12);
  // The level number without selected levels is a row of zeros.
  const StatisticsRow& two = s().rows[1];
  EXPECT_EQ(two.levelNumber, 2);
  EXPECT_EQ(two.levelCount, 0);
  for (double v : {two.durationMean, two.durationStd, two.durationMin, two.durationMax, two.amplitudeMean,
                   two.amplitudeStd, two.amplitudeMin, two.amplitudeMax, two.probability})
    EXPECT_EQ(v, 0.0);
  // A level number seen once has no spread.
  EXPECT_EQ(s().rows[2].durationStd, 0.0);
  // With one level n - 1 is 0, so the spread has to be set to 0 rather than divided out.
  EXPECT_EQ(s().rows[2].amplitudeStd, 0.0);
  // "Levels": the probabilities share the selected time.
  EXPECT_NEAR(s().rows[0].probability, 0.6, 1e-15);
  // 6 of 10 ms, none, and 4 of 10 ms.
  EXPECT_NEAR(s().rows[0].probability + s().rows[1].probability + s().rows[2].probability, 1.0, 1e-15);

  FileHandle file = OpenScratch();
  EXPECT_EQ(WriteStatisticsText(&s(), &file), 0);
  const std::vector<std::string> rows = ReadRows(file);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], "1\t3\t0.6000\t0.002000\t0.001000\t0.001000\t0.003000\t3.0000000E-12\t2.6457513E-12\t"
                     "1.0000000E-12\t6.0000000E-12");
  EXPECT_EQ(rows[1], "2\t0\t0.0000\t0.000000\t0.000000\t0.000000\t0.000000\t0.0000000E+00\t0.0000000E+00\t"
                     "0.0000000E+00\t0.0000000E+00");
  FileHandle full = OpenFullDevice();
  EXPECT_NE(WriteStatisticsText(&s(), &full), 0);
  EXPECT_EQ(full, kNoFileHandle);
}

// Level 0 is added second but is row 0. Its 3 ms are divided by 2 + 3 = 5 ms of levels, by the
// segment of 0.6 - 0.2 = 0.4 s, or by the sweep of 1 s. The deselected sweep would raise the last
// two to 1.4 and 4 s.
TEST_F(StatisticsTest, ReferenceTimes) {
  AddLevel(1e-12, 2e-3, 1);
  AddLevel(1e-12, 3e-3, 0);
  AddSweep(1.0, 0.2, 0.6);
  AddSweep(3.0, 0.0, 1.0)->flags = SweepFlagTag;  // not selected
  struct Case {
    std::uint8_t reference;
    double first;  // probability of level 0
  } cases[] = {
      {StatisticsReferenceLevels, 0.6},
      {StatisticsReferenceRelevantSegment, 3e-3 / 0.4},
      {StatisticsReferenceSweep, 3e-3 / 1.0},
  };
  for (const Case& c : cases) {
    s().reference = c.reference;
    ComputeLevelStatistics(document);
    ASSERT_EQ(s().rowCount, 2);
    EXPECT_NEAR(s().rows[0].probability, c.first, 1e-15) << int(c.reference);
  }
  // "Sweep" without a selected sweep: every probability 0.
  document->sweeps.records[0].flags = SweepFlagTag;
  // The reference is still the sweep from the last case. The reference time is now 0, and the
  // result must be 0 rather than a division by it.
  ComputeLevelStatistics(document);
  EXPECT_EQ(s().rows[0].probability, 0.0);
  EXPECT_EQ(s().rows[1].probability, 0.0);
}

TEST_F(StatisticsTest, NotAvailableWithoutSelectedLevelsOrRoomForTheRows) {
  AddLevel(1e-12, 1e-3, 1);
  ComputeLevelStatistics(document);
  // Rows exist at this point, so the null pointer below shows that a later computation drops the
  // old ones.
  ASSERT_NE(s().rows, nullptr);
  // Nothing selected: no rows, nothing written.
  document->levels.records[0].levelFlags = LevelFlagSweep;
  ComputeLevelStatistics(document);
  EXPECT_EQ(s().notAvailable, 1);
  EXPECT_EQ(s().rows, nullptr);
  FileHandle file = OpenScratch();
  EXPECT_EQ(WriteStatisticsText(&s(), &file), 0);
  EXPECT_TRUE(ReadRows(file).empty());
  // Level numbers billions apart would ask for billions of rows.
  document->levels.count = 0;
  AddLevel(1e-12, 1e-3, -2000000000);
  // The span is 4,000,000,001 rows, more than a 32-bit count can hold.
  AddLevel(1e-12, 1e-3, 2000000000);
  ExpectMessage();
  ComputeLevelStatistics(document);
  EXPECT_EQ(s().notAvailable, 1);
  EXPECT_EQ(s().rows, nullptr);
  // A failed allocation says so too.
  document->levels.count = 0;
  AddLevel(1e-12, 1e-3, 1);
  ExpectMessage();
  // Armed only after the level is added, so that the failure falls on the computation, and
  // disarmed right after it.
  plat::ArmAllocationFailure(1);
  ComputeLevelStatistics(document);
  plat::ArmAllocationFailure(0);
  EXPECT_EQ(s().notAvailable, 1);
  // One message for the huge span and one for the failed allocation; having nothing selected is
  // reported by the flag alone.
  ASSERT_EQ(messages.size(), 2u);
  for (const std::string& m : messages) EXPECT_NE(m.find("calculating statistics"), std::string::npos) << m;
}

}  // namespace
