// Scatter settings, where levels lie on the three scatter plots, and the
// Export Text rows of the scatter plots and of the Level and Sweep tables.
#include <cerrno>
#include <string>
#include <vector>

#include "fitting/scatter.h"
#include "tests/fitting/analysis_fixture.h"

namespace {

// Checks which levels the three scatter writers and the two list writers put into their text, and
// what they do when a write fails. SetUp gives all three plots round axis scales, so that together
// with one shared area a level's position follows by mental arithmetic. Each test adds sweeps and
// levels to the document, has a writer fill a scratch file and compares the rows read back, in
// table order. The x source must be chosen before a writer runs, because the writer takes it from
// the settings passed to it.
class ScatterTest : public FitAnalysisTest {
 protected:
  void SetUp() override {
    FitAnalysisTest::SetUp();
    // x: 0 .. 50 over 500 units; amplitude: 0 .. 4 pA over 400 units;
    // log duration: 1e-5 .. 1e-1 s over 400 units.
    AmplitudeScatterSettings& a = document->amplitudeScatter;
    // The right end follows from the area: 500 units at 100 a tick are 5 ticks of 10, so x ends at
    // 50.
    a.xMinimum = 0.0;
    a.xValuePerTick = 10.0;
    a.xUnitsPerTick = 100.0;
    a.yMinimum = 0.0;
    a.yUnitsPerPicoampere = 100.0;
    DurationScatterSettings& d = document->durationScatter;
    d.xMinimum = 0.0;
    d.xValuePerTick = 10.0;
    d.xUnitsPerTick = 100.0;
    // 400 units at 100 a decade are 4 decades, so the axis that starts at 1e-5 ends at 1e-1.
    d.yMinimumExponent = -5;
    d.yUnitsPerDecade = 100.0;
    ScatterPlotSettings& p = document->scatterPlot;
    p.xMinimumExponent = -5;
    p.xUnitsPerDecade = 100.0;
    p.yMinimum = 0.0;
    p.yUnitsPerPicoampere = 100.0;
  }
  const FitScatterPlotArea area{0.0, 500.0, 0.0, 400.0};
};

// SetUp has put xMinimum to 0, so the -5 found after the reset can only come from the reset. The x
// source is checked first because SetUp leaves it alone.
TEST_F(ScatterTest, ResetsGiveTheDefaults) {
  EXPECT_EQ(document->amplitudeScatter.xValue, ScatterSweepRelevant);
  ResetAmplitudeScatterSettings(&document->amplitudeScatter);
  ResetDurationScatterSettings(&document->durationScatter);
  ResetScatterPlotSettings(&document->scatterPlot);
  EXPECT_EQ(document->amplitudeScatter.xMinimum, -5.0);
  EXPECT_EQ(document->amplitudeScatter.yTickCount, 4);
  EXPECT_EQ(document->amplitudeScatter.symbolSize, 0.08);
  EXPECT_EQ(document->durationScatter.yMinimumExponent, -5);
  EXPECT_EQ(document->durationScatter.yDecades, 4);
  EXPECT_EQ(document->durationScatter.xValuePerTick, 10.0);
  EXPECT_EQ(document->scatterPlot.xDecades, 5);
  EXPECT_EQ(document->scatterPlot.xTicksPerDecade, 10);
  EXPECT_EQ(document->scatterPlot.showLabels, 1);
}

TEST_F(ScatterTest, RowsOfSelectedLevelsInsideThePlot) {
  // 20 and 30 differ from each other and from every level tag below, so the x column shows which
  // source was used. Both lie within 0 to 50, so x excludes no level when the sweep supplies it.
  AddSweep(1.0)->relevantValue = 20.0;
  document->sweeps.records[0].tagValue = 30.0;
  // amplitude pA, duration s, tag: the border is inside, a unit beyond is not.
  AddLevel(1e-12, 1e-3)->tagValue = 5.0;
  // 4 pA is 400 units, 1e-5 s is 0 units and tag 50 is 500 units: each value sits exactly on an
  // edge.
  AddLevel(4e-12, 1e-5)->tagValue = 50.0;     // on the top and left/bottom borders
  // 401 units on an amplitude axis. The duration scatter has no such axis and still lists this
  // level, as its third row.
  AddLevel(4.01e-12, 1e-3)->tagValue = 5.0;   // above the amplitude axes
  AddLevel(2e-12, 0.0)->tagValue = 5.0;       // zero duration: on no plot
  // The amplitude scatter keeps this level, as its third row, since its duration is on neither
  // axis there.
  AddLevel(2e-12, -1e-3)->tagValue = 5.0;     // negative: on no log axis
  // Amplitude and duration lie inside all the axes, so the flags alone keep this level out.
  AddLevel(3e-12, 1e-2)->levelFlags = LevelFlagTag;  // not selected
  // 510 units when x is the level tag. The level comes back as the last row once the sweep
  // supplies x.
  AddLevel(3e-12, 2e-2)->tagValue = 51.0;     // right of the x axes when x is the tag
  // Each call gets a new scratch file, so rows of different writers never mix. The writer takes
  // the handle by pointer and must leave it open on success, because the rows are read through it
  // afterwards.
  const auto write = [&](auto fn) {
    FileHandle file = OpenScratch();
    EXPECT_EQ(fn(&file), 0);
    return ReadRows(file);
  };
  // x = the level tag.
  document->amplitudeScatter.xValue = ScatterLevelTag;
  document->durationScatter.xValue = ScatterLevelTag;
  EXPECT_EQ(write([&](FileHandle* f) {
              return WriteAmplitudeScatterText(&document->amplitudeScatter, &area, &document->sweeps,
                                               &document->levels, f);
            }),
            (std::vector<std::string>{"5.0000000E+00\t1.0000000E-12", "5.0000000E+01\t4.0000000E-12",
                                      "5.0000000E+00\t2.0000000E-12"}));
  EXPECT_EQ(write([&](FileHandle* f) {
              return WriteDurationScatterText(&document->durationScatter, &area, &document->sweeps,
                                              &document->levels, f);
            }),
            (std::vector<std::string>{"5.0000000E+00\t0.001000", "5.0000000E+01\t0.000010",
                                      "5.0000000E+00\t0.001000"}));
  // x = the sweep's relevant value (20) or tag value (30) for every level.
  document->amplitudeScatter.xValue = ScatterSweepRelevant;
  document->durationScatter.xValue = ScatterSweepTag;
  // Four rows instead of three: x is now 20 for the level tagged 51 as well.
  EXPECT_EQ(write([&](FileHandle* f) {
              return WriteAmplitudeScatterText(&document->amplitudeScatter, &area, &document->sweeps,
                                               &document->levels, f);
            }),
            (std::vector<std::string>{"2.0000000E+01\t1.0000000E-12", "2.0000000E+01\t4.0000000E-12",
                                      "2.0000000E+01\t2.0000000E-12", "2.0000000E+01\t3.0000000E-12"}));
  EXPECT_EQ(write([&](FileHandle* f) {
              return WriteDurationScatterText(&document->durationScatter, &area, &document->sweeps,
                                              &document->levels, f);
            }),
            (std::vector<std::string>{"3.0000000E+01\t0.001000", "3.0000000E+01\t0.000010",
                                      "3.0000000E+01\t0.001000", "3.0000000E+01\t0.020000"}));
  // Amplitude against log duration.
  EXPECT_EQ(write([&](FileHandle* f) {
              // No sweep table is passed, because both axes come from the level itself. Only three
              // levels pass both: 0.02 s, for example, is about 330 units and 3 pA is 300.
              return WriteScatterPlotText(&document->scatterPlot, &area, &document->levels, f);
            }),
            (std::vector<std::string>{"0.001000\t1.0000000E-12", "0.000010\t4.0000000E-12",
                                      "0.020000\t3.0000000E-12"}));
}

TEST_F(ScatterTest, LevelAndSweepListRows) {
  AddSweep(1.5, 0.25, 1.25)->relevantValue = 2.5;
  document->sweeps.records[0].tagValue = -1.0;
  // A number unlike the row's own, so the third column is seen to come from the record.
  document->sweeps.records[0].sweepNumber = 7;
  AddSweep(2.0)->flags = SweepFlagFileOrIndex;
  LevelRecord* a = AddLevel(2e-12, 1.5e-3, 2, 1, 0.125);
  a->preAmplitude = -1e-12;
  a->tagValue = 3.0;
  AddLevel(1e-12, 1e-3, 1, 2, 0.5)->levelFlags = LevelFlagPosition;  // unselected levels are listed too
  FileHandle file = OpenScratch();
  // The end of the range may lie beyond the table; the two existing levels are written.
  EXPECT_EQ(WriteLevelListText(&document->levels, &file, 0, 10), 0);
  EXPECT_EQ(ReadRows(file), (std::vector<std::string>{
                                "1\t0.125000\t0.001500\t-1.0000000E-12\t2.0000000E-12\t2.0000000E-12\t2\t3.0000000E+00",
                                "2\t0.500000\t0.001000\t0.0000000E+00\t1.0000000E-12\t1.0000000E-12\t1\t0.0000000E+00"}));
  file = OpenScratch();
  // The level range excludes its end: 1 to 1 is empty although a level with index 1 exists.
  EXPECT_EQ(WriteLevelListText(&document->levels, &file, 1, 1), 0);
  EXPECT_TRUE(ReadRows(file).empty());
  file = OpenScratch();
  // The sweep range includes its last index, unlike that of the levels: 0 to 0 writes one row.
  EXPECT_EQ(WriteFitSweepListText(&document->sweeps, &file, 0, 0), 0);
  EXPECT_EQ(ReadRows(file), (std::vector<std::string>{
                                "1\t1\t7\t0.000000\t1.500000\t2.5000000E-01\t1.2500000E+00\t2.500000\t-1.000000"}));
  file = OpenScratch();
  // Cut off at the table's end, 1 to 99 leaves the second sweep, which is listed although its
  // flags deselect it.
  EXPECT_EQ(WriteFitSweepListText(&document->sweeps, &file, 1, 99), 0);
  EXPECT_EQ(ReadRows(file).size(), 1u);
  FileHandle full = OpenFullDevice();
  EXPECT_EQ(WriteFitSweepListText(&document->sweeps, &full, 0, 1), ENOSPC);
  // After a failed write the caller's handle is cleared, so a caller must not use or close it
  // again.
  EXPECT_EQ(full, kNoFileHandle);
  full = OpenFullDevice();
  EXPECT_EQ(WriteLevelListText(&document->levels, &full, 0, 2), ENOSPC);
  EXPECT_EQ(full, kNoFileHandle);
}

}  // namespace
