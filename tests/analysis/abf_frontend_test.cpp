/*
 * Opens ABF files through OpenDataFileOfType and checks what ends up in the document. The tests
 * write a small file to the scratch folder, queue a script that plays the user in the file's
 * dialog, open the file, and then compare the sweep table, the stored dialog values and the
 * messages shown. A script has to be queued before the open, because the dialog runs inside that
 * call. In a sweep table record 0 describes the file, so sweeps are read from record 1 on.
 */
#include <cmath>
#include <fstream>

#include "analysis/frontend_abf.h"
#include "resources/vyr/dialog_abf_file.h"
#include "tests/analysis/abf_fixture.h"
#include "tests/analysis/test_support.h"

namespace {

using plat::testing::DialogDriver;

class PClampFrontEndTest : public WindowedDocumentTest {
 protected:
  void SetUp() override {
    // The base class goes first, since frame and document are used right after it.
    WindowedDocumentTest::SetUp();
    ASSERT_TRUE(AllocateFileTable(frame));
    // Two tests compare filteredBuffer with the written samples, so the filter kind chosen here
    // has to leave them unaltered.
    document->dataSettings.filterKind = 4;
  }
  // Opens the file as a user does; the file's dialog confirms what it shows.
  int Open(const std::string& path) {
    h.OnModal(kAbfFileDialogId, [](DialogDriver& d) { d.Click(kAbfFileOk); });
    return OpenQuietly(path);
  }
  // Queues no script, so a test whose file gets as far as the dialog must queue its own. The null
  // cursor means there is no event table text to take the settings from. The tests expect 0 for
  // success and -1 for a refused or cancelled file.
  int OpenQuietly(const std::string& path) {
    const char* cursor = nullptr;
    return OpenDataFileOfType(frame, path.c_str(), 0, DataFilePClamp, &cursor, nullptr);
  }
  std::string Write(const char* name, const AbfFixture& fixture) {
    std::string path = (Scratch() / name).string();
    WriteAbfFixture(path, fixture);
    return path;
  }
  // The reference points into the file table, so it has to be fetched anew after the table is
  // freed and allocated again.
  SweepTable& Table(int file = 0) { return document->fileTable.records[file].sweeps; }

  static AbfFixture GapFree(int n, double interval) {
    AbfFixture f;
    f.operationMode = 3;
    f.sampleInterval = interval;
    f.samplesPerSweep = n;
    // A ramp from 0 to 9.99 pA that repeats every 1000 samples, so a value tells its index modulo
    // 1000: sample 83334 holds 3.34.
    for (int i = 0; i < n; ++i) f.samples.push_back(static_cast<float>(i % 1000) * 0.01f);
    return f;
  }
  // Three sweeps of 6400 samples at 50 us; epoch 2 steps by 10 mV per sweep.
  // The epochs start after the 100 samples (1/64 of the sweep) at the
  // holding level.
  static AbfFixture Family() {
    AbfFixture f;
    f.operationMode = 5;
    f.sampleInterval = 50e-6;
    f.sweeps = 3;
    f.samplesPerSweep = 6400;
    // After 100 samples of holding, the epochs cover samples 100 to 200, 200 to 400 and 400 to
    // 700, which at 50 us is 5 to 10 ms, 10 to 20 ms and 20 to 35 ms. Epoch 2 is at -80, -70 and
    // -60 mV in the three sweeps.
    f.epochs = {{1, -70, 0, 100, 0}, {1, -80, 10, 200, 0}, {1, -70, 0, 300, 0}};
    f.samples.assign(3 * 6400, 1.0f);
    return f;
  }
};

TEST_F(PClampFrontEndTest, ALongGapFreeSweepIsSplitIntoContinuations) {
  ASSERT_EQ(Open(Write("gapfree.abf", GapFree(250000, 1e-5))), 0);
  SweepTable& t = Table();
  // One file header and three pieces.
  ASSERT_EQ(t.count, 4);
  const SweepRecord& header = t.records[0];
  EXPECT_EQ(header.kind, SweepKindFileHeader);
  EXPECT_STREQ(header.name, "Trail");
  // Half the sampling rate: 1e-5 s per sample is 100 kHz, so 50 kHz.
  EXPECT_DOUBLE_EQ(header.bandwidth, 50000.0);
  EXPECT_EQ(header.holdingLevel, 0.0) << "a file without stimulus has no holding level to tell";
  struct Piece {
    const char* name;
    int count;
    int first;
    bool continuation;
  };
  // 250000 does not divide by three, so the first piece takes the odd sample: 83334 + 83333 +
  // 83333. The starts are running sums of the counts, 83334 and then 166667.
  const Piece pieces[] = {{"Episode 1", 83334, 0, false},
                          {"Episode 1 Continuation", 83333, 83334, true},
                          {"Episode 1 Continuation", 83333, 166667, true}};
  for (int p = 0; p < 3; ++p) {
    const SweepRecord& r = t.records[p + 1];
    EXPECT_STREQ(r.name, pieces[p].name);
    EXPECT_EQ(r.kind, SweepKindSweep);
    EXPECT_EQ(r.continuation, pieces[p].continuation);
    EXPECT_EQ(r.sampleCount, pieces[p].count);
    EXPECT_NEAR(r.startTime, pieces[p].first * 1e-5, 1e-9);
    EXPECT_EQ(r.channelFirstSample[0], pieces[p].first);
    // Stays 1 for all three pieces, which belong to the file's single episode; they differ in
    // channelFirstSample.
    EXPECT_EQ(r.readIndex[0], 1);
    ASSERT_EQ(r.boundaryCount, 2);
    // Boundaries count from the start of the piece, while startTime counts from the start of the
    // recording.
    EXPECT_NEAR(r.boundaries[0], 0.0, 1e-12);
    EXPECT_NEAR(r.boundaries[1], pieces[p].count * 1e-5, 1e-9);
    EXPECT_EQ(r.relevantValue, 0.0);
  }
  EXPECT_EQ(document->fileTable.records[0].longestSweep, 83334);
  EXPECT_TRUE(messages.shown.empty());

  // The second piece reads on from where the first ended.
  document->dataSettings.bufferPoints = 83334;
  AllocateSweepBuffers(frame);
  LoadSweep(document, 0, 2);
  ASSERT_EQ(document->dataSettings.loadedPoints, 83333);
  // Sample 83334 is 334 steps into the ramp, so 3.34 pA, or 3.34e-12 in amperes.
  EXPECT_NEAR(document->dataSettings.filteredBuffer[0], (83334 % 1000) * 0.01e-12, 1e-18);
  EXPECT_NEAR(document->dataSettings.loadedStart, 83334 * 1e-5, 1e-9);
}

TEST_F(PClampFrontEndTest, AnEpisodicSweepLongerThanTheBuffersIsRefused) {
  AbfFixture f = Family();
  // Far below the 6400 samples of a sweep. The refusal must also leave no half-opened file in the
  // table.
  document->dataSettings.sweepPoints = 999;
  ASSERT_EQ(Open(Write("family.abf", f)), -1);
  EXPECT_EQ(messages.Ids(), std::vector<int>{418});
  EXPECT_EQ(document->fileTable.count, 0);
}

TEST_F(PClampFrontEndTest, SweepValuesAndDetectionWindowsPerSweep) {
  struct Case {
    const char* name;
    std::uint8_t sweepValueMode;
    std::int32_t sweepValueEpoch;
    std::uint8_t detectionMode;
    std::int32_t detectionEpoch;
    double values[3];
    double window[2];  // relative to the sweep's start
  };
  // Value mode 0 takes the epoch's duration, 1 its level and 2 nothing; detection mode 0 takes the
  // whole sweep and 1 a single epoch. Results are in seconds and volts: 200 samples of 50 us are
  // 0.01 s, -80 mV is -0.08, the whole sweep is 6400 * 50 us = 0.32 s, and epoch 3 runs from 400 *
  // 50 us = 0.020 s to 0.035 s.
  const Case cases[] = {
      {"none", 2, 1, 0, 1, {0, 0, 0}, {0, 0.32}},
      {"duration of epoch 2", 0, 2, 0, 1, {0.01, 0.01, 0.01}, {0, 0.32}},
      {"level of epoch 2", 1, 2, 0, 1, {-0.08, -0.07, -0.06}, {0, 0.32}},
      {"detection on epoch 3", 2, 1, 1, 3, {0, 0, 0}, {0.020, 0.035}},
      {"detection on epoch 1", 2, 1, 1, 1, {0, 0, 0}, {0.005, 0.010}},
  };
  std::string path = Write("family.abf", Family());
  for (const Case& c : cases) {
    // A new table for each case makes the file record 0 again. The modes are set after the
    // allocation and before the open, because the dialog starts from them and the script merely
    // clicks OK.
    FreeFileTable(frame);
    ASSERT_TRUE(AllocateFileTable(frame));
    document->fileTable.abfSweepValueMode = c.sweepValueMode;
    document->fileTable.abfSweepValueEpoch = c.sweepValueEpoch;
    document->fileTable.abfDetectionMode = c.detectionMode;
    document->fileTable.abfDetectionEpoch = c.detectionEpoch;
    ASSERT_EQ(Open(path), 0) << c.name;
    SweepTable& t = Table();
    ASSERT_EQ(t.count, 4);
    EXPECT_NEAR(t.records[0].holdingLevel, -0.07, 1e-9) << c.name;
    for (int s = 0; s < 3; ++s) {
      const SweepRecord& r = t.records[s + 1];
      EXPECT_NEAR(r.relevantValue, c.values[s], 1e-9) << c.name << " sweep " << s + 1;
      EXPECT_NEAR(r.relevantStart, c.window[0], 1e-9) << c.name;
      EXPECT_NEAR(r.relevantEnd, c.window[1], 1e-9) << c.name;
      EXPECT_NEAR(r.boundaries[0], c.window[0], 1e-9) << c.name;
      EXPECT_NEAR(r.boundaries[1], c.window[1], 1e-9) << c.name;
    }
  }
  EXPECT_TRUE(messages.shown.empty());
}

// A file the reader opens but refuses is reported in the reader's words; one
// that cannot be opened at all is refused by name before the reader is asked.
TEST_F(PClampFrontEndTest, FilesTheReaderRefusesAreReportedWithItsText) {
  struct Case {
    std::string path;
    int stringId;  // 0: the reader's own text
  };
  std::string empty = (Scratch() / "text.abf").string();
  // The temporary stream creates the file and closes it at once, leaving it without a byte.
  std::ofstream(empty, std::ios::trunc);
  for (const Case& c : {Case{empty, 0}, Case{(Scratch() / "none.abf").string(), 441}}) {
    messages.Clear();
    EXPECT_EQ(OpenQuietly(c.path), -1) << c.path;
    EXPECT_EQ(document->fileTable.count, 0);
    ASSERT_EQ(messages.shown.size(), 1u) << c.path;
    EXPECT_EQ(messages.shown[0].stringId, c.stringId) << c.path;
    EXPECT_FALSE(messages.shown[0].text.empty());
  }
}

TEST_F(PClampFrontEndTest, TheDialogOffersTheFilesChannelsAndMode) {
  // A channel remembered from an earlier file that this one lacks; the dialog falls back to the
  // first, and OK stores that 0 as the new default.
  document->fileTable.abfChannel = 3;  // the file has one channel
  h.OnModal(kAbfFileDialogId, [](DialogDriver& d) {
    EXPECT_EQ(d.Selection(kAbfFileChannel), 0);
    EXPECT_EQ(d.Text(kAbfFileNotes), "Operation mode: Gap-Free. ");
    EXPECT_EQ(d.Text(kAbfFileScaling), "1.00E+00") << "pA reaches the program in amperes already";
    EXPECT_EQ(d.Text(kAbfFileDetectionEpoch), "1");
    // A gap-free file has no epochs: a sweep value from one cannot be had.
    d.Choose(kAbfFileSweepValue, 0);
    EXPECT_FALSE(d.Enabled(kAbfFileOk));
    d.Choose(kAbfFileSweepValue, 2);
    EXPECT_TRUE(d.Enabled(kAbfFileOk));
    d.Type(kAbfFileScaling, "0");
    EXPECT_FALSE(d.Enabled(kAbfFileOk));
    d.Type(kAbfFileScaling, "2.5");
    d.Click(kAbfFileOk);
  });
  ASSERT_EQ(OpenQuietly(Write("g.abf", GapFree(100, 1e-4))), 0);
  EXPECT_EQ(document->fileTable.records[0].pclamp.channel, 0);
  EXPECT_EQ(document->fileTable.records[0].pclamp.scaling, 2.5);
  EXPECT_EQ(document->fileTable.abfScaling, 2.5) << "the next file's default";
  EXPECT_EQ(document->fileTable.abfChannel, 0);
  // Shows that the dialog really opened; otherwise the checks inside the script would not have run
  // and the test could pass without them.
  EXPECT_EQ(h.PendingScripts(), 0u);
}

TEST_F(PClampFrontEndTest, EpochsTheWaveformLacksGreyOk) {
  h.OnModal(kAbfFileDialogId, [](DialogDriver& d) {
    EXPECT_EQ(d.Text(kAbfFileNotes), "Operation mode: Waveform. ");
    d.Choose(kAbfFileDetection, 1);  // "Selected" epoch 1: defined
    EXPECT_TRUE(d.Enabled(kAbfFileOk));
    d.Type(kAbfFileDetectionEpoch, "4");  // the waveform has three epochs
    EXPECT_FALSE(d.Enabled(kAbfFileOk));
    d.Choose(kAbfFileDetection, 0);  // "All" needs no epoch
    EXPECT_TRUE(d.Enabled(kAbfFileOk));
    // The range of 1 to 8 is checked even under "All", whereas the existence of epoch 4 mattered
    // just under "Selected".
    d.Type(kAbfFileDetectionEpoch, "9");
    EXPECT_FALSE(d.Enabled(kAbfFileOk)) << "epochs run from 1 to 8";
    d.Type(kAbfFileDetectionEpoch, "3");
    d.Choose(kAbfFileDetection, 1);
    d.Choose(kAbfFileSweepValue, 1);  // "Level" of epoch 1
    EXPECT_TRUE(d.Enabled(kAbfFileOk));
    d.Click(kAbfFileOk);
  });
  ASSERT_EQ(OpenQuietly(Write("family.abf", Family())), 0);
  const PClampFileFields& f = document->fileTable.records[0].pclamp;
  EXPECT_EQ(f.detectionMode, 1);
  EXPECT_EQ(f.detectionEpoch, 3);
  EXPECT_EQ(f.sweepValueMode, 1);
  EXPECT_EQ(f.sweepValueEpoch, 1);
  // Epoch 3 starts at sample 400, and 400 * 50 us = 0.020 s.
  EXPECT_NEAR(document->fileTable.records[0].sweeps.records[1].relevantStart, 0.020, 1e-9);
}

// Reports success without reading the text and asks for channel 5, which the one-channel file does
// not have.
bool ParseChannelFive(WindowRecord*, DataFileRecord* record, std::int32_t, const char** cursor, const char*) {
  record->pclamp = {1, 0, 2, 1, 5, 1.0};
  *cursor = nullptr;
  return true;
}

TEST_F(PClampFrontEndTest, AChannelNamedByAnEventTableMustExist) {
  // Starts from a copy of the current operations, so that the parser is the one thing that
  // changes.
  DataFileTypeOps ops = *GetDataFileTypeOps(DataFilePClamp);
  ops.parser = ParseChannelFive;
  DataFileTypeOps previous = ReplaceDataFileTypeOps(DataFilePClamp, ops);
  std::string path = Write("g.abf", GapFree(100, 1e-4));
  const char text[] = "\t1\t1\t3\t1\t5\t1.0E+00";
  const char* cursor = text;
  // The end pointer leaves out the terminating zero that sizeof counts. EXPECT rather than ASSERT
  // matters here: a failure must not return before the next line puts the shared operations back.
  EXPECT_EQ(OpenDataFileOfType(frame, path.c_str(), 5, DataFilePClamp, &cursor, text + sizeof text - 1), -1);
  ReplaceDataFileTypeOps(DataFilePClamp, previous);
  EXPECT_EQ(messages.Ids(), std::vector<int>{420});
  EXPECT_EQ(document->fileTable.count, 0);
}

TEST_F(PClampFrontEndTest, CancellingTheDialogAddsNoFile) {
  h.OnModal(kAbfFileDialogId, [](DialogDriver& d) { d.Click(kAbfFileCancel); });
  // Cancelling returns -1 just as a refusal does, but no message may appear.
  EXPECT_EQ(OpenQuietly(Write("g.abf", GapFree(100, 1e-4))), -1);
  EXPECT_EQ(document->fileTable.count, 0);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PClampFrontEndTest, TheScalingMultipliesTheSamples) {
  h.OnModal(kAbfFileDialogId, [](DialogDriver& d) {
    d.Type(kAbfFileScaling, "2.5");
    d.Click(kAbfFileOk);
  });
  ASSERT_EQ(OpenQuietly(Write("s.abf", GapFree(100, 1e-4))), 0);
  // Set before the allocation, and equal to the 100 samples of the file.
  document->dataSettings.bufferPoints = 100;
  AllocateSweepBuffers(frame);
  LoadSweep(document, 0, 1);
  ASSERT_EQ(document->dataSettings.loadedPoints, 100);
  // Sample 7 is 0.07 pA; times 2.5 that is 1.75e-13 A.
  EXPECT_NEAR(document->dataSettings.filteredBuffer[7], 7 * 0.01e-12 * 2.5, 1e-20);
}

}  // namespace
