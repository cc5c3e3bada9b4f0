// The selected segment table: built from the relevant segments of every open
// file, equal to the samples the sweep loader gives, freed once whatever the
// filter, the interval check, and the rows of the text export.
#include <fstream>
#include <sstream>

#include "analysis/selected_segments.h"
#include "tests/analysis/frontend_fixture.h"

namespace {

class SelectedSegmentsTest : public FrontEndTest {
 protected:
  // A little-endian float raw file of n samples k * step + base.
  std::string RawFloats(const std::string& name, int n, float step, float base) {
    std::vector<std::uint8_t> bytes(4 * static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) PutF32(&bytes, 4 * static_cast<std::size_t>(k), base + step * static_cast<float>(k), false);
    return WriteFile(name, bytes);
  }
  void OpenRaw(const std::string& path, double interval) {
    FileTable& t = document->fileTable;
    t.rawDataType = 1;
    t.rawByteOrder = 1;
    t.rawSamplingInterval = interval;
    t.rawGain = 1e9;  // 1 mV/pA: the dialog refuses the default gain
    ASSERT_EQ(Open(path, DataFileRawContinuous), 0);
  }
  // Replaces a sweep record's relevant segments by the given relative pairs.
  void SetBoundaries(int file, int sweep, std::vector<double> relative) {
    SweepRecord& r = Table(file).records[sweep];
    if (static_cast<std::int32_t>(relative.size()) > r.boundaryCapacity) {
      ASSERT_TRUE(GrowSegmentBoundaries(frame, &r, static_cast<std::int32_t>(relative.size())));
    }
    r.boundaryCount = static_cast<std::int32_t>(relative.size());
    for (std::size_t i = 0; i < relative.size(); ++i) r.boundaries[i] = relative[i];
  }
  // The loaded (filtered) samples of a sweep, as the Data window has them.
  std::vector<float> Loaded(int file, int sweep) {
    DataSettings& d = document->dataSettings;
    if (d.bufferPoints < 1000) {
      FreeSweepBuffers(&d);
      d.bufferPoints = 1000;
    }
    AllocateSweepBuffers(frame);
    LoadSweep(document, file, sweep);
    return std::vector<float>(d.filteredBuffer, d.filteredBuffer + d.loadedPoints);
  }
  SelectedSegmentTable& Selection() { return document->selectedSegments; }
};

TEST_F(SelectedSegmentsTest, SegmentsOfTwoFilesEqualTheLoadedSamples) {
  for (std::uint8_t kind : {std::uint8_t{4}, std::uint8_t{0}}) {
    SCOPED_TRACE(kind == 0 ? "Gaussian" : "None");
    FreeDocumentBuffers(document);
    ASSERT_TRUE(AllocateFileTable(frame));
    document->dataSettings.filterKind = kind;
    document->dataSettings.gaussianFrequency = 1000;
    OpenRaw(RawFloats("a.raw", 400, 0.5f, -3.0f), 1e-4);
    OpenRaw(RawFloats("b.raw", 300, -1.0f, 50.0f), 1e-4);
    SetBoundaries(0, 1, {0.0021, 0.0105, 0.02, 0.03});
    SetBoundaries(1, 1, {0.001, 0.002});
    ASSERT_TRUE(BuildSelectedSegmentTable(frame));
    ASSERT_EQ(Selection().count, 3);
    EXPECT_EQ(Selection().capacity, 3);
    if (kind == 4) {
      EXPECT_EQ(static_cast<void*>(Selection().convertedSamples), static_cast<void*>(Selection().sampleBuffer));
    } else {
      EXPECT_NE(static_cast<void*>(Selection().convertedSamples), static_cast<void*>(Selection().sampleBuffer));
    }
    const int files[] = {0, 0, 1};
    const int pairs[] = {1, 2, 1};
    for (int s = 0; s < 3; ++s) {
      SCOPED_TRACE(s);
      const SelectedSegment& g = Selection().records[s];
      EXPECT_EQ(g.fileIndex, files[s]);
      EXPECT_EQ(g.sweepIndex, 1);
      EXPECT_EQ(g.status, kSegmentNoModel);
      EXPECT_EQ(g.states, nullptr);
      std::vector<float> loaded = Loaded(files[s], 1);
      const DataSettings& d = document->dataSettings;
      std::int32_t first = 0, last = 0;
      MapSegmentToSamples(&Table(files[s]).records[1], d.loadedStart, d.loadedInterval, d.loadedPoints, pairs[s], &first,
                          &last);
      ASSERT_EQ(g.sampleCount, last - first + 1);
      EXPECT_EQ(g.firstConvertedSample, first);
      EXPECT_EQ(g.lastConvertedSample, last);
      EXPECT_NEAR(g.startTime, d.loadedStart + first * d.loadedInterval, 1e-12);
      EXPECT_EQ(std::vector<float>(g.samples, g.samples + g.sampleCount),
                std::vector<float>(loaded.begin() + first, loaded.begin() + last + 1));
    }
    FreeSelectedSegmentTable(frame);
    EXPECT_EQ(Selection().records, nullptr);
    EXPECT_EQ(Selection().sampleBuffer, nullptr);
    EXPECT_EQ(Selection().convertedSamples, nullptr);
    FreeSelectedSegmentTable(frame);  // a second free finds nothing to free
  }
}

TEST_F(SelectedSegmentsTest, TheModelIsCopiedIntoEverySegment) {
  KineticModel& m = document->kineticModel;
  m.stateCount = 2;
  m.states[1] = {2e-12, 1e-14, 0.25, 1, 0};
  m.transitionRates[0][1] = {150.0, 1};
  m.transitionRates[1][0] = {250.0, 0};
  m.standardDeviation = 4e-13;
  m.arOrder = 2;
  m.arCoefficients[0] = 0.5;
  m.arCoefficients[1] = -0.5;
  OpenRaw(RawFloats("a.raw", 200, 1, 0), 1e-4);
  ASSERT_TRUE(BuildSelectedSegmentTable(frame));
  ASSERT_EQ(Selection().count, 1);
  const SelectedSegment& g = Selection().records[0];
  EXPECT_EQ(g.status, kSegmentModelCopied);
  ASSERT_EQ(g.stateCount, 2);
  EXPECT_EQ(g.states[1].level, 2e-12);
  EXPECT_EQ(g.states[1].levelFixed, 1);
  EXPECT_EQ(g.rates[1].rate, 150.0);
  EXPECT_EQ(g.rates[1].fixed, 1);
  EXPECT_EQ(g.rates[2].rate, 250.0);
  EXPECT_EQ(g.backgroundStd, 4e-13);
  ASSERT_EQ(g.arOrder, 2);
  EXPECT_EQ(g.arCoefficients[1], -0.5);
  EXPECT_EQ(g.logLikelihood, 0.0);
  EXPECT_EQ(g.sampleCount, 200) << "the front end's segment is the whole sweep";
}

TEST_F(SelectedSegmentsTest, AnOddBoundaryStartsASegmentToTheLastLoadedSample) {
  OpenRaw(RawFloats("a.raw", 100, 1, 0), 1e-3);
  SetBoundaries(0, 1, {0.0205, 0.04, 0.0705});
  ASSERT_TRUE(BuildSelectedSegmentTable(frame));
  ASSERT_EQ(Selection().count, 2);
  EXPECT_EQ(Selection().records[1].lastConvertedSample, 99);
  EXPECT_EQ(Selection().records[1].firstConvertedSample, 71);
}

TEST_F(SelectedSegmentsTest, NoRelevantSegmentBuildsNothingAndSaysNothing) {
  OpenRaw(RawFloats("a.raw", 100, 1, 0), 1e-3);
  SetBoundaries(0, 1, {});
  EXPECT_FALSE(BuildSelectedSegmentTable(frame));
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(GetSelectedSegment(frame, 0), nullptr);
}

TEST_F(SelectedSegmentsTest, GetSelectedSegmentOnlyInsideTheTable) {
  OpenRaw(RawFloats("a.raw", 100, 1, 0), 1e-3);
  SetBoundaries(0, 1, {0.01, 0.02, 0.03, 0.04});
  ASSERT_TRUE(BuildSelectedSegmentTable(frame));
  EXPECT_EQ(GetSelectedSegment(frame, 1), &Selection().records[1]);
  EXPECT_EQ(GetSelectedSegment(frame, 2), nullptr);
  EXPECT_EQ(GetSelectedSegment(frame, -1), nullptr);
}

TEST_F(SelectedSegmentsTest, EveryFailedAllocationIsReportedAndFreedOnce) {
  document->dataSettings.filterKind = 0;
  document->dataSettings.gaussianFrequency = 1000;
  KineticModel& m = document->kineticModel;
  m.stateCount = 2;
  m.arOrder = 1;
  OpenRaw(RawFloats("a.raw", 300, 1, 0), 1e-4);
  OpenRaw(RawFloats("b.raw", 300, 1, 0), 1e-4);
  SetBoundaries(0, 1, {0.001, 0.002, 0.003, 0.004});
  bool completed = false;
  for (long n = 1; !completed && n < 200; ++n) {
    SCOPED_TRACE(n);
    messages.Clear();
    FreeSelectedSegmentTable(frame);
    plat::ArmAllocationFailure(n);
    const bool built = BuildSelectedSegmentTable(frame);
    plat::ArmAllocationFailure(0);
    if (built) {
      completed = true;
      EXPECT_TRUE(messages.shown.empty());
      EXPECT_EQ(Selection().count, 3);
    } else {
      ASSERT_EQ(messages.shown.size(), 1u);
      const int id = messages.shown[0].stringId;
      EXPECT_TRUE(id == 453 || id == 468 || id == 409 || id == 475) << id;
      EXPECT_LE(Selection().count, 3);
    }
  }
  EXPECT_TRUE(completed);
}

TEST_F(SelectedSegmentsTest, TheIntervalCheck) {
  OpenRaw(RawFloats("a.raw", 100, 1, 0), 1e-4);
  OpenRaw(RawFloats("b.raw", 100, 1, 0), 1.5e-4);
  OpenRaw(RawFloats("c.raw", 100, 1, 0), 2.5e-4);
  document->dataSettings.analysisInterval = -1;
  SetBoundaries(0, 1, {});
  SetBoundaries(2, 1, {});
  EXPECT_TRUE(ScanRelevantSegments(frame, SegmentScanCheckInterval)) << "sweeps without segments are not refused";
  EXPECT_DOUBLE_EQ(document->dataSettings.analysisInterval, 1.5e-4) << "the first sweep with segments sets the reference";
  SetBoundaries(0, 1, {0.001, 0.002});
  document->dataSettings.analysisInterval = -1;
  EXPECT_TRUE(ScanRelevantSegments(frame, SegmentScanCheckInterval)) << "within one interval of the reference";
  EXPECT_TRUE(messages.shown.empty());
  SetBoundaries(2, 1, {0.001, 0.002});
  EXPECT_FALSE(ScanRelevantSegments(frame, SegmentScanCheckInterval));
  EXPECT_EQ(messages.Ids(), std::vector<int>{454});
}

TEST_F(SelectedSegmentsTest, TheTextExportRows) {
  KineticModel& m = document->kineticModel;
  m.stateCount = 2;
  m.states[0] = {0.0, 1e-14, 0.75, 0, 0};
  m.states[1] = {2e-12, 2e-14, 0.25, 0, 0};
  m.transitionRates[0][1] = {100.0, 0};
  m.transitionRates[1][0] = {200.0, 0};
  m.standardDeviation = 3e-13;
  m.arOrder = 1;
  m.arCoefficients[0] = 0.5;
  OpenRaw(RawFloats("a.raw", 100, 1, 0), 1e-3);
  SetBoundaries(0, 1, {0.0, 0.0095, 0.02, 0.0295, 0.04, 0.0495});
  ASSERT_TRUE(BuildSelectedSegmentTable(frame));
  ASSERT_EQ(Selection().count, 3);
  Selection().records[0].logLikelihood = -12.345678;
  Selection().records[1].status = kSegmentFailed;
  Selection().records[2].logLikelihood = 1.5;
  document->limitExportToWindow = 0;
  std::uint8_t* show = document->selectionWindow.showFlags;
  for (int i = 0; i < kSelectionShowFlags; ++i) show[i] = 1;

  auto exportText = [&]() {
    std::string path = (Scratch() / "rows.txt").string();
    EXPECT_EQ(CreateEmptyFile(path.c_str(), "", ""), 0);
    FileHandle file = kNoFileHandle;
    EXPECT_EQ(OpenExistingFile(path.c_str(), &file, 0), 0);
    EXPECT_EQ(WriteSelectedSegmentsText(frame, &file), 0);
    CloseFileHandle(file);
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  const std::string all = exportText();
  EXPECT_EQ(all,
            "1\t1.000000E-02\t1.000000E+02\t2.000000E+02\t0.000000E+00\t2.000000E-12\t1.000000E-14\t2.000000E-14\t"
            "7.500000E-01\t2.500000E-01\t3.000000E-13\t5.000000E-01\t-12.3457\r\n"
            "3\t1.000000E-02\t1.000000E+02\t2.000000E+02\t0.000000E+00\t2.000000E-12\t1.000000E-14\t2.000000E-14\t"
            "7.500000E-01\t2.500000E-01\t3.000000E-13\t5.000000E-01\t1.5000\r\n");

  // Without a model a row holds its number and, when shown, its duration.
  FreeSelectedSegmentTable(frame);
  m.stateCount = 0;
  ASSERT_TRUE(BuildSelectedSegmentTable(frame));
  show[0] = 0;
  EXPECT_EQ(exportText(), "1\t\r\n2\t\r\n3\t\r\n");

  // Limited to the window: the rows the Selection window shows.
  document->limitExportToWindow = 1;
  document->selectionWindow.firstVisibleRow = 1;
  document->selectionWindow.visibleRowCount = 5;
  EXPECT_EQ(exportText(), "2\t\r\n3\t\r\n");
}

}  // namespace
