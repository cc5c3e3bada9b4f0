// The kinetic model: its text file read back exactly as written, the reader
// on hand-written files, the checks for the simulator and for HMM runs, and
// the copies between the model, the run record and the selected segments.
#include <cmath>

#include "analysis/kinetic_model.h"
#include "tests/analysis/frontend_fixture.h"
#include "tests/support/read_whole.h"

namespace {

class KineticModelTest : public FrontEndTest {
 protected:
  KineticModel& Model() { return document->kineticModel; }

  // 0 or non-zero as the reader returns; the text's own end is the end.
  int Read(const std::string& text) {
    // The reader takes the address of the cursor, so it gets a local pointer and the string itself
    // stays as it is.
    const char* cursor = text.data();
    return ReadKineticModelFile(frame, &cursor, text.data() + text.size());
  }

  // Sends the model through a real file and returns its whole text. The file is created before it
  // is opened, and closed before it is read.
  std::string Write() {
    std::string path = (Scratch() / "model.txt").string();
    EXPECT_EQ(CreateEmptyFile(path.c_str(), "", ""), 0);
    FileHandle file = kNoFileHandle;
    EXPECT_EQ(OpenExistingFile(path.c_str(), &file, 0), 0);
    EXPECT_EQ(WriteKineticModelFile(frame, &file), 0);
    // The writer was given the address of the handle, so it is looked at again before it is
    // closed.
    if (file != kNoFileHandle) CloseFileHandle(file);
    return ReadWhole(path);
  }

  // A three-state model whose numbers need more than three digits.
  void FillModel() {
    KineticModel& m = Model();
    m.stateCount = 3;
    const double levels[] = {0.0, -1.2345678901e-12, 2.5e-12};
    for (int i = 0; i < 3; ++i) {
      m.states[i].level = levels[i];
      m.states[i].excessNoise = 1e-14 * (i + 1) / 3.0;
      m.states[i].initialProbability = 0.1 + 0.2 * i;
      m.states[i].levelFixed = i == 1;
      m.states[i].initialProbabilityFixed = i == 2;
      for (int j = 0; j < 3; ++j) {
        // Each off-diagonal rate is different, such as 101.123456789 from state 0 to 1 and
        // 200.123456789 back, so swapped rows and columns would show up.
        m.transitionRates[i][j].rate = i == j ? 0.0 : 100.0 * (i + 1) + j + 0.123456789;
        // Fixes the rates between neighbouring states and leaves those between states 0 and 2
        // free, so both flags occur.
        m.transitionRates[i][j].fixed = i != j && (i + j) % 2 == 1;
      }
    }
    m.noiseControl = 1;
    m.standardDeviation = 3.3333333e-13;
    m.arOrder = 3;
    m.arCoefficients[0] = 0.5;
    m.arCoefficients[1] = -0.25;
    m.arCoefficients[2] = 1.0 / 7.0;
    m.numberOfSweeps = 7;
    m.pointsInSweeps = 12345;
    m.samplingInterval = 2.5e-5;
  }

  // Gives the text of the one message shown. With none or several it returns their number instead,
  // so a comparison fails with something readable and does not index an empty list.
  std::string Operation() const {
    if (messages.shown.size() != 1) return "<" + std::to_string(messages.shown.size()) + " messages>";
    return messages.shown[0].text;
  }
};

// The text of a valid two-state file; parts can be replaced by the cases.
const char kValid[] =
    "States\r\n"
    "0.00E+00F\t1.00E-14\t1.00E+00U\r\n"
    "2.00E-12\t2.00E-14\t0.00E+00F\r\n"
    "Noise\r\n"
    "NoiseControl\t0\r\n"
    "StandardDeviation\t3.00E-13\r\n"
    "ARCoefficients\t5.00E-01\r\n"
    "TransitionRate\r\n"
    "0.00E+00\t1.00E+02F\t\r\n"
    "2.00E+02U\t0.00E+00\t\r\n"
    "Simulator\r\n"
    "NumberOfSweeps\t3\r\n"
    "PointsInSweeps\t500\r\n"
    "SamplingInterval\t1.00E-05\r\n";

// Changes the first match and returns the text as it was when there is none. A pattern therefore
// has to be long enough to hit the intended place in kValid.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST_F(KineticModelTest, AWrittenModelReadsBackEveryField) {
  FillModel();
  // A copy taken before the model is reset, against which the fields read back are compared.
  const KineticModel written = Model();
  const std::string text = Write();
  // Searching backward from position 0 can match at the very start only, so this tests how the
  // text begins.
  EXPECT_EQ(text.rfind("States\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("\r\nTransitionRate\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nSamplingInterval\t2.50E-05\r\n"), std::string::npos) << "short values keep the short form";

  ResetKineticModel(&Model());
  // The written model has 1 and 7 in these two fields. Other values are put in first, so that the
  // right ones can come from the text alone.
  Model().noiseControl = 0;
  Model().numberOfSweeps = 1;
  ASSERT_EQ(Read(text), 0) << Operation();
  const KineticModel& m = Model();
  ASSERT_EQ(m.stateCount, 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // Doubles are compared exactly, which holds only if the writer gives enough digits for values
    // such as 1/3 of 1e-14.
    EXPECT_EQ(m.states[i].level, written.states[i].level);
    EXPECT_EQ(m.states[i].excessNoise, written.states[i].excessNoise);
    EXPECT_EQ(m.states[i].initialProbability, written.states[i].initialProbability);
    EXPECT_EQ(m.states[i].levelFixed, written.states[i].levelFixed);
    EXPECT_EQ(m.states[i].initialProbabilityFixed, written.states[i].initialProbabilityFixed);
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(m.transitionRates[i][j].rate, written.transitionRates[i][j].rate);
      EXPECT_EQ(m.transitionRates[i][j].fixed, written.transitionRates[i][j].fixed);
    }
  }
  EXPECT_EQ(m.noiseControl, 1);
  EXPECT_EQ(m.standardDeviation, written.standardDeviation);
  ASSERT_EQ(m.arOrder, 3);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(m.arCoefficients[k], written.arCoefficients[k]);
  EXPECT_EQ(m.numberOfSweeps, 7);
  EXPECT_EQ(m.pointsInSweeps, 12345);
  EXPECT_EQ(m.samplingInterval, 2.5e-5);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(KineticModelTest, AModelWithoutStatesWritesNothing) {
  // The write itself succeeds, as the helper checks; the file is simply left empty.
  EXPECT_EQ(Write(), "");
}

TEST_F(KineticModelTest, TheReaderFixtureTable) {
  struct Case {
    const char* what;
    std::string text;
    const char* failure;  // null: read
  };
  // 51 state rows and then the next keyword, so the number of rows is all that is wrong with this
  // text.
  std::string many = "States\n";
  for (int i = 0; i < 51; ++i) many += "0 0 0\n";
  many += "Noise";
  // The function is called on the spot to build a list of 51 coefficients, which again is refused
  // for its length alone.
  const std::string manyAr = Replace(kValid, "ARCoefficients\t5.00E-01", [] {
    std::string s = "ARCoefficients";
    for (int i = 0; i < 51; ++i) s += " 0.01";
    return s;
  }());
  // Each failing text differs from a readable one in a single place, and the message must name the
  // section where reading stopped. An empty list of states passes its own section and fails later,
  // at the transition rates.
  const Case cases[] = {
      {"the valid file", kValid, nullptr},
      {"coefficients on lines of their own", Replace(kValid, "ARCoefficients\t5.00E-01", "ARCoefficients\r\n5.00E-01\r\n-1e-3"), nullptr},
      {"no line end after the last value", Replace(kValid, "1.00E-05\r\n", "1.00E-05"), nullptr},
      {"a sampling interval of 1e-6", Replace(kValid, "1.00E-05", "1e-6"), nullptr},
      {"values on one line with blanks", Replace(kValid, "NoiseControl\t0\r\nStandardDeviation", "NoiseControl 0 StandardDeviation"), nullptr},
      {"no States keyword", Replace(kValid, "States", "Status"), "reading state information"},
      {"a blank before the marker", Replace(kValid, "0.00E+00F\t", "0.00E+00 F\t"), "reading state information"},
      {"a level that is no number", Replace(kValid, "2.00E-12\t", "2.00E-1x\t"), "reading state information"},
      {"51 states", many, "reading state information"},
      {"text ends in the states", "States\n0 0 1\n", "reading state information"},
      {"no NoiseControl", Replace(kValid, "NoiseControl", "NoiseKontrol"), "reading noise control"},
      {"noise control not an integer", Replace(kValid, "NoiseControl\t0", "NoiseControl\t0.5"), "reading noise control"},
      {"no StandardDeviation", Replace(kValid, "StandardDeviation", "Deviation"), "reading noise standard deviation"},
      {"a coefficient that is no number", Replace(kValid, "5.00E-01\r\n", "5.00E-01 x\r\n"), "reading AR coeffiecients"},
      {"51 coefficients", manyAr, "reading AR coeffiecients"},
      {"States then Noise", "States\nNoise\nNoiseControl 0\nStandardDeviation 1\nARCoefficients 1\nTransitionRate\nSimulator\nNumberOfSweeps 1\nPointsInSweeps 1\nSamplingInterval 1",
       "reading transition rate"},
      {"a row one number short", Replace(kValid, "2.00E+02U\t0.00E+00\t\r\n", "2.00E+02U\t\r\n"), "reading transition rate"},
      {"one row too many", Replace(kValid, "Simulator", "1 1\r\nSimulator"), "reading transition rate"},
      {"a rate that is no number", Replace(kValid, "1.00E+02F", "1.00E+0xF"), "reading transition rate"},
      {"no Simulator", Replace(kValid, "Simulator", ""), "reading transition rate"},
      {"zero sweeps", Replace(kValid, "NumberOfSweeps\t3", "NumberOfSweeps\t0"), "reading the number of sweeps"},
      {"zero points", Replace(kValid, "PointsInSweeps\t500", "PointsInSweeps\t0"), "reading the points in sweeps"},
      {"zero interval", Replace(kValid, "1.00E-05", "0"), "reading the sampling interval"},
      {"a token longer than 39 characters", Replace(kValid, "3.00E-13", "0.0000000000000000000000000000000000000003"),
       "reading noise standard deviation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.Clear();
    // Without the reset, a case could find the two states that an earlier case had read.
    ResetKineticModel(&Model());
    const int result = Read(c.text);
    if (c.failure == nullptr) {
      EXPECT_EQ(result, 0) << Operation();
      EXPECT_EQ(Model().stateCount, 2);
      EXPECT_TRUE(messages.shown.empty());
    } else {
      EXPECT_NE(result, 0);
      // The parts join to a full sentence, for example "Error occurred while reading noise control
      // of the kinetic model."
      EXPECT_EQ(Operation(), std::string("Error occurred while ") + c.failure + " of the kinetic model.");
      EXPECT_EQ(messages.shown.size() == 1 ? messages.shown[0].stringId : 0, 434);
    }
  }
}

TEST_F(KineticModelTest, MarkersFixLevelsProbabilitiesAndOffDiagonalRates) {
  // Puts a marker on the first diagonal entry as well. The text must still be read, and the flag
  // of that entry must stay 0.
  ASSERT_EQ(Read(Replace(kValid, "0.00E+00\t1.00E+02F", "0.00E+00F\t1.00E+02F")), 0);
  const KineticModel& m = Model();
  EXPECT_EQ(m.states[0].levelFixed, 1);
  EXPECT_EQ(m.states[0].initialProbabilityFixed, 0) << "U is free";
  EXPECT_EQ(m.states[1].levelFixed, 0) << "no marker is free";
  EXPECT_EQ(m.states[1].initialProbabilityFixed, 1);
  EXPECT_EQ(m.transitionRates[0][0].fixed, 0) << "a diagonal entry is never fixed";
  // Row i, column j is the rate from state i to state j: the first row holds the fixed 100 and the
  // second the free 200.
  EXPECT_EQ(m.transitionRates[0][1].fixed, 1);
  EXPECT_EQ(m.transitionRates[1][0].fixed, 0);
  EXPECT_EQ(m.transitionRates[1][0].rate, 200.0);
  EXPECT_EQ(m.arOrder, 1);
  EXPECT_EQ(m.samplingInterval, 1e-5);
}

TEST_F(KineticModelTest, AFailedReadLeavesThePreviousModel) {
  FillModel();
  // The written text serves as a picture of the whole model, so one comparison after the failed
  // read covers all the fields the file holds.
  const std::string before = Write();
  Model().convergenceTolerance = 3e-7;  // a setting the file does not hold
  // The bad value is the last one in the file. By then the other sections have been read without
  // error, so this shows that nothing reaches the model before the whole text is accepted.
  EXPECT_NE(Read(Replace(kValid, "SamplingInterval\t1.00E-05", "SamplingInterval\t-1")), 0);
  EXPECT_EQ(Write(), before);
  EXPECT_EQ(Model().convergenceTolerance, 3e-7);
}

TEST_F(KineticModelTest, TheSimulatorChecks) {
  struct Case {
    const char* what;
    void (*change)(KineticModel*);
    const char* reason;  // null: usable
  };
  // Rates are measured against the sampling rate of the model, 1 / 1e-5 = 1e5 per second. The
  // limit itself is allowed, and the next larger double is refused.
  const Case cases[] = {
      {"usable", [](KineticModel*) {}, nullptr},
      {"no states", [](KineticModel* m) { m->stateCount = 0; }, " No states defined."},
      {"a rate equal to the sampling rate", [](KineticModel* m) { m->transitionRates[1][0].rate = 1.0 / m->samplingInterval; }, nullptr},
      {"a rate above the sampling rate", [](KineticModel* m) { m->transitionRates[1][0].rate = std::nextafter(1.0 / m->samplingInterval, 1e300); },
       " One of the transition rate is too large."},
      {"a negative probability", [](KineticModel* m) { m->states[1].initialProbability = -0.1; },
       " One of the initial state probability is negative."},
      {"probabilities that add up to zero",
       [](KineticModel* m) {
         m->states[0].initialProbability = 0;
         m->states[1].initialProbability = 0;
       },
       " The initial state probabilities add up to zero."},
      {"no AR coefficients", [](KineticModel* m) { m->arOrder = 0; }, " No AR coefficients defined."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.Clear();
    ResetKineticModel(&Model());
    ASSERT_EQ(Read(kValid), 0);
    // The change is made after a successful read, so each case is one step away from a usable
    // model.
    c.change(&Model());
    HmmRunRecord record{};
    const int usable = ValidateSimulationModel(frame, &record);
    if (c.reason == nullptr) {
      EXPECT_EQ(usable, 1);
      EXPECT_TRUE(messages.shown.empty());
    } else {
      EXPECT_EQ(usable, 0);
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].stringId, 405);
      // The shown text is a fixed beginning followed by the reason, which is why the reasons in
      // the table start with a blank.
      EXPECT_EQ(messages.shown[0].text, std::string("Invalid kinetic model!") + c.reason);
    }
  }
}

TEST_F(KineticModelTest, TheRunRecordGetsTheModelAndTheSettings) {
  ASSERT_EQ(Read(kValid), 0);
  // The probabilities add up to 4 and are scaled to a sum of 1 in the record, which gives 0.5
  // each.
  Model().states[0].initialProbability = 2;
  Model().states[1].initialProbability = 2;
  Model().continuousTimeModel = 1;
  Model().automaticBaseline = 0;
  Model().pointsPerVertex = 321;
  Model().convergenceTolerance = 2e-7;
  Model().simulationSeed = 99;
  // Differs from the 1e-5 s of the model, so the last check can tell which of the two intervals
  // the record takes.
  document->selectedSegments.convertedInterval = 4e-5;
  HmmRunRecord record{};
  // The record is filled and then validated, and the expected values hold after both steps.
  FillHmmRunRecord(frame, &record);
  ASSERT_EQ(ValidateSimulationModel(frame, &record), 1);
  EXPECT_EQ(record.stateCount, 2);
  EXPECT_DOUBLE_EQ(record.stateValues[0].initialProbability, 0.5);
  EXPECT_DOUBLE_EQ(record.stateValues[1].initialProbability, 0.5);
  EXPECT_EQ(record.stateValues[1].level, 2e-12);
  EXPECT_EQ(record.stateValues[1].excessNoiseStd, 2e-14);
  EXPECT_EQ(record.rates[0][1], 100.0);
  EXPECT_EQ(record.rates[1][0], 200.0);
  EXPECT_EQ(record.backgroundNoiseStd, 3e-13);
  EXPECT_EQ(record.arOrder, 1);
  EXPECT_EQ(record.arCoefficients[0], 0.5);
  EXPECT_EQ(record.continuousTime, -1);
  // The sense is turned round: the model says whether the baseline is automatic, and the record
  // says whether drift is off, so 0 becomes 1.
  EXPECT_EQ(record.baselineDriftOff, 1u);
  EXPECT_EQ(record.pointsPerVertex, 321);
  EXPECT_EQ(record.tolerance, 2e-7);
  EXPECT_EQ(record.simSweepCount, 3);
  // The simulator works on an eightfold finer grid: 500 points become 4000 and the interval
  // becomes 1.25e-6 s, while a sweep still lasts 5 ms.
  EXPECT_EQ(record.simSampleCount, 4000);
  EXPECT_DOUBLE_EQ(record.simInterval, 1e-5 / 8);
  EXPECT_EQ(record.simOversampling, 8);
  EXPECT_EQ(record.simWaveCycles, 1.5);
  EXPECT_EQ(record.simSeed, 99);
  EXPECT_EQ(record.samplingInterval, 4e-5);
}

// ---------------------------------------------------------------- segments

class KineticSegmentsTest : public KineticModelTest {
 protected:
  // Two raw files of 400 samples at 1e-4 s, one relevant segment per sweep,
  // loaded into the selected segments with the model of kValid.
  void LoadSegments() {
    // The model is read before the segment table is built, because the segments take their states,
    // rates and noise from it at that point.
    ASSERT_EQ(Read(kValid), 0);
    FileTable& t = document->fileTable;
    // A raw file has no header, so type, byte order, interval and gain have to be in the file
    // table before the files are opened.
    t.rawDataType = 1;
    t.rawByteOrder = 1;
    t.rawSamplingInterval = 1e-4;
    t.rawGain = 1e9;  // 1 mV/pA: the dialog refuses the default gain
    // 400 floats of 4 bytes each, written in little-endian order below.
    std::vector<std::uint8_t> bytes(1600);
    for (int k = 0; k < 400; ++k) PutF32(&bytes, 4 * static_cast<std::size_t>(k), static_cast<float>(k), false);
    ASSERT_EQ(Open(WriteFile("a.raw", bytes), DataFileRawContinuous), 0);
    ASSERT_EQ(Open(WriteFile("b.raw", bytes), DataFileRawContinuous), 0);
    ASSERT_TRUE(BuildSelectedSegmentTable(frame));
    // One segment from each file. The tests index segments 0 and 1, so another count must stop the
    // loading here.
    ASSERT_EQ(document->selectedSegments.count, 2);
    document->dataSettings.analysisInterval = 1e-4;
  }
  SelectedSegment& Segment(int i) { return document->selectedSegments.records[i]; }
};

TEST_F(KineticSegmentsTest, TheRunTakesOneSegmentOrTheWholeTable) {
  LoadSegments();
  HmmRunRecord record{};
  Model().fitBySegment = 1;
  ASSERT_EQ(ValidateHmmRunRecord(frame, &record, 1), 1);
  // The record points into the table and holds no copy, so the table has to stay in place while
  // the record is in use.
  EXPECT_EQ(record.segments, &Segment(1));
  EXPECT_EQ(record.segmentCount, 1);
  // Without fitting by segment the index no longer selects anything, and the run starts at segment
  // 0 and covers both.
  Model().fitBySegment = 0;
  ASSERT_EQ(ValidateHmmRunRecord(frame, &record, 1), 1);
  EXPECT_EQ(record.segments, &Segment(0));
  EXPECT_EQ(record.segmentCount, 2);
  messages.Clear();
  // The index must name an existing segment even when the whole table would be used.
  EXPECT_EQ(ValidateHmmRunRecord(frame, &record, 2), 0);
  EXPECT_EQ(ValidateHmmRunRecord(frame, &record, -1), 0);
  EXPECT_TRUE(messages.shown.empty()) << "a missing segment is no message";

  // The rate limit is the segments' sampling rate, for models of two states or more.
  Segment(0).rates[1].rate = 1.5e4;
  EXPECT_EQ(ValidateHmmRunRecord(frame, &record, 0), 0);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Invalid kinetic model! One of the transition rate is too large.");
  // The model and the segment are both reduced to one state, so that their counts agree. The rate
  // of 1e9 then sits on the diagonal, where no transition takes place.
  Model().stateCount = 1;
  Segment(0).stateCount = 1;
  Segment(0).rates[0].rate = 1e9;
  EXPECT_EQ(ValidateHmmRunRecord(frame, &record, 0), 1) << "a one-state model has no rate limit";
}

TEST_F(KineticSegmentsTest, CopiesSetTheDiagonalToMinusTheRowSum) {
  LoadSegments();
  HmmRunRecord record{};
  ASSERT_EQ(ValidateHmmRunRecord(frame, &record, 0), 1);
  // Only the off-diagonal rates are set; the copy works out the diagonal so that each row adds up
  // to 0.
  record.rates[0][1] = 30;
  record.rates[1][0] = 70;
  record.stateValues[1].level = 5e-12;
  record.arCoefficients[0] = 0.125;
  CopyModelToSelectedSegments(frame, &record, 0);
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(s);
    // The rates of a segment lie in one array, row after row. With two states, entry 1 is the rate
    // from 0 to 1, entry 2 the way back, and entries 0 and 3 are the diagonal.
    EXPECT_EQ(Segment(s).rates[0].rate, -30.0);
    EXPECT_EQ(Segment(s).rates[1].rate, 30.0);
    EXPECT_EQ(Segment(s).rates[2].rate, 70.0);
    EXPECT_EQ(Segment(s).rates[3].rate, -70.0);
    EXPECT_EQ(Segment(s).states[1].level, 5e-12);
    EXPECT_EQ(Segment(s).arCoefficients[0], 0.125);
    EXPECT_EQ(Segment(s).rates[1].fixed, 1) << "fixed flags are not touched";
  }
}

TEST_F(KineticSegmentsTest, StoredResultsKeepFixedValuesAndHeldNoise) {
  struct Case {
    bool noiseControl;
    double probability;  // estimate of state 0
    double storedProbability;
  };
  // An estimate below 1e-5 is stored as 0, while 1e-5 itself is kept. The third case holds the
  // noise, with a probability well away from that limit.
  const Case cases[] = {{false, 9.9e-6, 0.0}, {false, 1e-5, 1e-5}, {true, 0.25, 0.25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.probability) + (c.noiseControl ? " noise held" : ""));
    // Each pass starts from an empty document. Otherwise the files of the pass before would add
    // their segments, and LoadSegments insists on two.
    FreeDocumentBuffers(document);
    // Freeing the buffers took the file table along, and LoadSegments needs one to open its files.
    ASSERT_TRUE(AllocateFileTable(frame));
    LoadSegments();
    Model().noiseControl = c.noiseControl;
    HmmRunRecord record{};
    ASSERT_EQ(ValidateHmmRunRecord(frame, &record, 0), 1);
    record.rates[0][1] = 55;  // fixed in the model: kept at 100
    record.rates[1][0] = 66;
    record.stateValues[0] = {7e-12, 9e-14, c.probability};  // level fixed: kept at 0
    record.stateValues[1] = {3e-12, 8e-14, 0.75};            // probability fixed: kept at 0
    record.backgroundNoiseStd = 4e-13;
    // The model has a single coefficient, so an order of 2 shows whether the order comes from the
    // run.
    record.arOrder = 2;
    record.arCoefficients[0] = 0.3;
    record.arCoefficients[1] = 0.2;
    record.logLikelihood = -1234.5;
    StoreHmmResultsInSegments(frame, &record, 0);
    for (int s = 0; s < 2; ++s) {
      const SelectedSegment& g = Segment(s);
      EXPECT_EQ(g.rates[1].rate, 100.0);
      // The diagonal follows the rate that was kept, 100, and not the estimate of 55, so the row
      // still adds up to 0.
      EXPECT_EQ(g.rates[0].rate, -100.0);
      EXPECT_EQ(g.rates[2].rate, 66.0);
      EXPECT_EQ(g.rates[3].rate, -66.0);
      EXPECT_EQ(g.states[0].level, 0.0);
      EXPECT_EQ(g.states[1].level, 3e-12);
      EXPECT_EQ(g.states[0].initialProbability, c.storedProbability);
      EXPECT_EQ(g.states[1].initialProbability, 0.0);
      // Holding the noise keeps the excess noise, the background deviation and the coefficients of
      // the model; levels, rates and probabilities are still taken from the run unless they are
      // fixed.
      EXPECT_EQ(g.states[0].excessNoise, c.noiseControl ? 1e-14 : 9e-14);
      EXPECT_EQ(g.backgroundStd, c.noiseControl ? 3e-13 : 4e-13);
      EXPECT_EQ(g.arOrder, 2) << "the order is always taken";
      EXPECT_EQ(g.arCoefficients[0], c.noiseControl ? 0.5 : 0.3);
      EXPECT_EQ(g.logLikelihood, -1234.5);
    }
  }
}

}  // namespace
