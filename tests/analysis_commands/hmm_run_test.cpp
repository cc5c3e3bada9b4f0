// Model > HMM against a scripted engine: the groups (all at once or by
// segment) and what each status sequence leaves in the segments, the event
// table and the messages; the stop by Ctrl+Break; the points-per-vertex
// check; the events made from the state sequences; and the clean-up on
// every path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "analysis/file_choice.h"
#include "analysis_commands/hmm_commands.h"
#include "analysis_commands/selection_commands.h"
#include "analysis_windows/model_window.h"
#include "analysis_windows/selection_window.h"
#include "tests/analysis_commands/selection_fixture.h"

namespace {

// ---------------------------------------------------------------- the scripted engine
// Statuses per group (a group starts at the preparation and at every reset);
// a group's list, once used up, answers 0. Each iteration writes the state
// sequence `stateOf` and its levels into every segment of the record and
// "estimates" a level.
struct ScriptedEngine {
  // The three statuses from here to `groupPreparation` are handed back unchanged by the matching
  // entries, so a case makes one stage fail by changing one field.
  HmmStatus prepare = kHmmOk;
  HmmStatus likelihood = kHmmOk;
  HmmStatus groupPreparation = kHmmOk;
  std::vector<std::deque<HmmStatus>> groups;
  // By default the state changes every 10 samples: samples 0 to 9 are state 0, 10 to 19 state 1,
  // 20 to 29 state 0 again. A 200-sample segment therefore holds level changes from which events
  // can be made.
  std::function<std::int32_t(std::int32_t sample)> stateOf = [](std::int32_t j) { return (j / 10) % 2; };
  // 2.5e-12 differs from the 2e-12 of SetTwoStateModel, so a stored estimate can be told from a
  // level that was only copied in.
  std::function<void(HmmRunRecord*)> estimate = [](HmmRunRecord* r) { r->stateValues[1].level = 2.5e-12; };
  // Runs last in each iteration with the scripted status, and what it returns replaces that
  // status. It may be left empty.
  std::function<HmmStatus(HmmRunRecord*, HmmStatus)> onIteration;
  // Must be set again after each `script = ScriptedEngine{}`, because ScriptedIteration reads the
  // trace through it.
  DocumentState* document = nullptr;

  int group = 0;
  int prepares = 0;
  int estimatorFrees = 0;
  int resets = 0;
  // Grows only when an iteration runs, so an empty list proves that the run ended before
  // iterating.
  std::vector<int> iterations;         // per group
  std::vector<int> segmentsPerGroup;   // the record's segment count in each group
  std::vector<const float*> traces;    // the Data window's trace at each iteration
  std::int32_t pointsPerVertex = 0;    // as the preparation saw it
  bool buffersMissing = false;
};
// The engine entries get only the run record, so they reach the script through this pointer. It
// points at the fixture's member, whose address stays the same when a case assigns a new script to
// it.
ScriptedEngine* gScript = nullptr;
// Only its address is used, as a non-null estimator that the scripted entries never read through.
char gEstimatorToken;

// The call and the points per vertex are noted before the status is looked at, so a failing
// preparation still counts. It sets no estimator then, which is why such cases expect one
// preparation and no freeing.
HmmStatus ScriptedPrepare(HmmRunRecord* r, std::int32_t) {
  ++gScript->prepares;
  gScript->pointsPerVertex = r->pointsPerVertex;
  if (gScript->prepare != kHmmOk) return gScript->prepare;
  r->estimator = reinterpret_cast<HmmEstimator*>(&gEstimatorToken);
  return kHmmOk;
}
HmmStatus ScriptedLikelihood(HmmRunRecord*) { return gScript->likelihood; }
// Plays one iteration: counts it under the current group, notes the trace, fills the sequences,
// changes the estimates, then picks the status. The sequences and estimates are written even when
// the status is an error.
HmmStatus ScriptedIteration(HmmRunRecord* r) {
  ScriptedEngine& s = *gScript;
  if (s.group >= static_cast<int>(s.iterations.size())) {
    s.iterations.resize(s.group + 1);
    s.segmentsPerGroup.resize(s.group + 1);
  }
  ++s.iterations[s.group];
  s.segmentsPerGroup[s.group] = r->segmentCount;
  s.traces.push_back(s.document->dataSettings.hmmTrace);
  for (std::int32_t k = 0; k < r->segmentCount; ++k) {
    SelectedSegment& segment = r->segments[k];
    // A missing buffer is noted and skipped instead of written to, so the test can report it as a
    // failed expectation.
    if (segment.stateSequence == nullptr || segment.levelSequence == nullptr) {
      s.buffersMissing = true;
      continue;
    }
    for (std::int32_t j = 0; j < segment.sampleCount; ++j) {
      segment.stateSequence[j] = s.stateOf(j);
      // Takes the level as it stands before `estimate` runs below, so the first iteration writes
      // the starting levels and the next one the estimated ones.
      segment.levelSequence[j] = static_cast<float>(r->stateValues[segment.stateSequence[j]].level);
    }
  }
  s.estimate(r);
  HmmStatus status = kHmmOk;
  // With {0, 1} the first iteration of the group answers 0, the second 1 and a third would answer
  // 0 again. The size is checked first because a run may reach groups that the script does not
  // list.
  if (s.group < static_cast<int>(s.groups.size()) && !s.groups[s.group].empty()) {
    status = s.groups[s.group].front();
    s.groups[s.group].pop_front();
  }
  return s.onIteration ? s.onIteration(r, status) : status;
}
void ScriptedFreeSegments(HmmRunRecord*) {}
HmmStatus ScriptedPrepareSegments(HmmRunRecord*, std::int32_t) { return gScript->groupPreparation; }
// The reset is what moves the script on to its next list of statuses; preparing the segments does
// not.
HmmStatus ScriptedReset(HmmRunRecord*) {
  ++gScript->resets;
  ++gScript->group;
  return kHmmOk;
}
void ScriptedFreeEstimator(HmmRunRecord* r, std::int32_t) {
  ++gScript->estimatorFrees;
  r->estimator = nullptr;
}

// The entries are matched by position, so their order here has to follow the members of
// HmmEngineEntries.
const HmmEngineEntries kScripted = {ScriptedPrepare,         ScriptedLikelihood, ScriptedIteration,
                                    ScriptedFreeSegments,    ScriptedPrepareSegments, ScriptedReset,
                                    ScriptedFreeEstimator};

// The log file's name as the user gives it (empty: the dialog is
// cancelled), and what the program asked with.
std::string gLogPath;
std::vector<std::string> gAsked;
// Stands in for the file dialog. The request is noted before the answer, so a cancelled dialog
// counts as asked too, and a cancel leaves `path` untouched.
int ChooseLog(WindowRecord*, char* path, const char* title, const char* defaultName, int mode) {
  gAsked.push_back(std::string(title) + "|" + defaultName + "|" + std::to_string(mode));
  if (gLogPath.empty()) return 0;
  CopyPathString(path, gLogPath.c_str());
  return 1;
}

// ---------------------------------------------------------------- fixture
class HmmRunTest : public SelectionTest {
 protected:
  // The base comes first because the lines after it use its document. The replaced engine entries
  // and file chooser are kept so that TearDown can put them back for other tests.
  void SetUp() override {
    SelectionTest::SetUp();
    script.document = document;
    gScript = &script;
    previous_ = SetHmmEngineEntries(kScripted);
    previousChooser_ = SetFileChooser(ChooseLog);
    gLogPath.clear();
    gAsked.clear();
    SetTwoStateModel();
  }
  void TearDown() override {
    SetHmmEngineEntries(previous_);
    SetFileChooser(previousChooser_);
    gScript = nullptr;
    SelectionTest::TearDown();
  }
  // State 0 has level 0 and is the closed one, state 1 has level 2e-12. The cases change parts of
  // this model, so a test that loops over them calls this again.
  void SetTwoStateModel() {
    KineticModel& m = document->kineticModel;
    m.stateCount = 2;
    m.states[0] = {0.0, 0.0, 0.5, 0, 0};
    m.states[1] = {2e-12, 0.0, 0.5, 0, 0};
    m.transitionRates[0][1] = {100.0, 0};
    m.transitionRates[1][0] = {200.0, 0};
    m.standardDeviation = 1e-13;
    m.arOrder = 1;
    m.arCoefficients[0] = 0.1;
    m.pointsPerVertex = 50;
    m.automaticBaseline = 0;
  }
  // Three sweeps of one file, one segment of 200 samples each, loaded.
  void LoadThreeSegments() {
    // The 0.02 s from 0.01 to 0.03 hold 200 samples, so the sampling interval is 1e-4 s.
    AddFile({Sweep({0.01, 0.03}), Sweep({0.01, 0.03}), Sweep({0.01, 0.03})});
    Start();
    LoadSelectedSegments(frame);
    ASSERT_EQ(document->selectedSegments.count, 3);
  }
  std::vector<SegmentFitStatus> Statuses() {
    std::vector<SegmentFitStatus> out;
    for (std::int32_t s = 0; s < document->selectedSegments.count; ++s) {
      out.push_back(document->selectedSegments.records[s].status);
    }
    return out;
  }
  std::vector<std::int32_t> EventCounts() {
    std::vector<std::int32_t> out;
    const SweepTable& t = document->fileTable.records[0].sweeps;
    // Sweep records are used from index 1, so three sweeps give three counts here and the first
    // sweep is Record(0, 1).
    for (std::int32_t i = 1; i < t.count; ++i) out.push_back(t.records[i].events.count);
    return out;
  }
  // What every path must leave: no buffer, no trace, the estimator freed as
  // often as it was made, and the counter back at 0.
  void ExpectCleanedUp(int estimators) {
    const SelectedSegmentTable& t = document->selectedSegments;
    for (std::int32_t s = 0; s < t.count; ++s) {
      EXPECT_EQ(t.records[s].stateSequence, nullptr) << s;
      EXPECT_EQ(t.records[s].levelSequence, nullptr) << s;
    }
    // The trace points into a segment's level sequence, so it must not outlive the buffers checked
    // above.
    EXPECT_EQ(document->dataSettings.hmmTrace, nullptr);
    EXPECT_EQ(script.estimatorFrees, estimators);
    EXPECT_EQ(document->kineticModel.hmmIterationCount, 0);
  }
  ScriptedEngine script;

 private:
  HmmEngineEntries previous_{};
  FileChooser previousChooser_ = nullptr;
};

// Short names for the case tables. A segment keeps the first of them when the run never gets to
// fit it.
constexpr SegmentFitStatus kCopied = kSegmentModelCopied;
constexpr SegmentFitStatus kFitted = kSegmentFitted;
constexpr SegmentFitStatus kFailed = kSegmentFailed;

TEST_F(HmmRunTest, StatusSequencesDecideFitStatusEventsAndQuestions) {
  struct Case {
    const char* name;
    std::uint8_t bySegment;
    std::int32_t maxIterations;
    std::vector<std::deque<HmmStatus>> groups;
    std::deque<int> answers;  // every message takes one, the error text too
    std::vector<int> iterations;  // per group
    std::vector<SegmentFitStatus> statuses;
    std::vector<bool> events;  // per segment: its sweep got events
    std::vector<int> messages;
  };
  // Status 0 goes on, 1 means converged, and the larger ones used here are errors. {0, 1} thus
  // takes two iterations and ends fitted, while {1} ends fitted after one with no sequence to make
  // events from. Reaching the limit without a 1 marks the segments as failed but keeps estimates
  // and events, and shows no message. By segment, an error shows 493 and then asks 425: No leaves
  // the remaining segments copied, Yes goes on with the third.
  const Case cases[] = {
      {"all at once, converging at iteration 2", 0, 20, {{0, 1}}, {}, {2}, {kFitted, kFitted, kFitted},
       {true, true, true}, {}},
      {"all at once, converging at once: no completed iteration, no events", 0, 20, {{1}}, {}, {1},
       {kFitted, kFitted, kFitted}, {false, false, false}, {}},
      {"one iteration allowed: failed, yet stored", 0, 1, {{0}}, {}, {1}, {kFailed, kFailed, kFailed},
       {true, true, true}, {}},
      {"all at once, an engine error after one iteration", 0, 20, {{0, 3}}, {}, {2},
       {kFailed, kFailed, kFailed}, {true, true, true}, {493}},
      {"by segment, an error in the second, No", 1, 20, {{0, 1}, {0, 2}, {0, 1}},
       {MessageBoxAnswerOk, MessageBoxAnswerNo}, {2, 2}, {kFitted, kFailed, kCopied}, {true, true, false}, {493, 425}},
      {"by segment, an error in the second, Yes", 1, 20, {{0, 1}, {0, 2}, {0, 1}},
       {MessageBoxAnswerOk, MessageBoxAnswerYes}, {2, 2, 2}, {kFitted, kFailed, kFitted}, {true, true, true}, {493, 425}},
      {"by segment, the iteration limit in the first asks nothing", 1, 2, {{0, 0}, {1}, {0, 1}}, {}, {2, 1, 2},
       {kFailed, kFitted, kFitted}, {true, false, true}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case without files; otherwise the sweeps of the case before would add to the
    // three expected segments.
    FreeFileTable(frame);
    ASSERT_TRUE(AllocateFileTable(frame));
    script = ScriptedEngine{};
    script.document = document;
    script.groups = c.groups;
    document->kineticModel.fitBySegment = c.bySegment;
    document->kineticModel.maxIterations = c.maxIterations;
    // Loading copies the model into the segments, so the model is set up before this.
    LoadThreeSegments();
    // Starts as saved so that the change to 0 made by new events can be seen.
    document->fileTable.eventsSaved = 1;
    messages.Clear();
    messages.answers = c.answers;
    RunHmmAnalysis(frame);
    EXPECT_EQ(script.iterations, c.iterations);
    EXPECT_EQ(Statuses(), c.statuses);
    std::vector<bool> events;
    for (std::int32_t n : EventCounts()) events.push_back(n > 0);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(messages.Ids(), c.messages);
    // All at once the record holds the three segments together; by segment it holds one at a time.
    EXPECT_EQ(script.segmentsPerGroup.front(), c.bySegment ? 1 : 3);
    EXPECT_FALSE(script.buffersMissing);
    // The estimates of every reached group are stored, failed or not.
    const SelectedSegmentTable& t = document->selectedSegments;
    for (std::size_t s = 0; s < c.statuses.size(); ++s) {
      const double level = t.records[s].states[1].level;
      // In the case answered No, the third segment is never reached and keeps 2e-12, while the
      // failed second one holds 2.5e-12.
      EXPECT_EQ(level, c.statuses[s] == kCopied ? 2e-12 : 2.5e-12) << s;
    }
    const bool anyEvents = events[0] || events[1] || events[2];
    EXPECT_EQ(document->fileTable.eventsSaved, anyEvents ? 0 : 1);
    // One estimator serves the whole run, even when it goes through three groups.
    ExpectCleanedUp(1);
  }
}

TEST_F(HmmRunTest, CtrlBreakStopsOnlyFromTheKineticModelWindowOnTop) {
  struct Case {
    const char* name;
    bool modelOnTop;
    std::vector<SegmentFitStatus> statuses;
    std::vector<int> messages;
  };
  const Case cases[] = {
      {"on top: the whole run stops, without the question", true, {kFailed, kCopied, kCopied}, {411}},
      {"behind another window: the key is not read", false, {kFitted, kFitted, kFitted}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeFileTable(frame);
    ASSERT_TRUE(AllocateFileTable(frame));
    script = ScriptedEngine{};
    script.document = document;
    script.groups = {{0, 1}, {0, 1}, {0, 1}};
    document->kineticModel.fitBySegment = 1;
    LoadThreeSegments();
    OpenModelWindow(frame);
    ASSERT_NE(document->modelWindow.window, nullptr);
    // Opened after the model window, the selection window comes in front of it.
    if (!c.modelOnTop) OpenSelectionWindow(frame);
    h.Pump();
    // The user presses Ctrl+Break in the Kinetic Model window during the
    // first iteration; the engine asks the callback as it goes on.
    WindowRecord* model = document->modelWindow.window;
    script.onIteration = [model](HmmRunRecord* r, HmmStatus status) {
      // ScriptedIteration counts before it calls this, so the test lets only the very first
      // iteration of the first group through to the key presses.
      if (gScript->iterations.size() != 1 || gScript->iterations[0] != 1) return status;
      // Another key waits ahead of the break, so the callback has to get past it. The 3 posted
      // next is the virtual-key code that Windows gives for Ctrl+Break.
      plat::PostMessage(model->hwnd, plat::kMsgKeyDown, 'A', 1);
      plat::PostMessage(model->hwnd, plat::kMsgKeyDown, 3, 1);
      // When the model window is behind, the callback returns 0, the scripted status stands and
      // the three groups converge as usual.
      return r->progressCallback(r->progressArgument) != 0 ? kHmmInterrupted : status;
    };
    messages.Clear();
    RunHmmAnalysis(frame);
    EXPECT_EQ(Statuses(), c.statuses);
    EXPECT_EQ(messages.Ids(), c.messages);
    ExpectCleanedUp(1);
    DestroyModelWindow(document->modelWindow.window);
    DestroySelectionWindow(document->selectionWindow.window);
    h.Pump();
  }
}

TEST_F(HmmRunTest, EveryEarlyEndCleansUp) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::vector<int> messages;
    int prepares;
    int estimatorFrees;
  };
  // The two counts tell how far the run came: 0 and 0 is an end before the preparation, 1 and 0 a
  // preparation that failed, 1 and 1 an end after it, where the estimator has to be freed.
  const Case cases[] = {
      {"no selection loaded", [this] { UnloadSelection(frame); }, {489}, 0, 0},
      {"no states in the segments' model",
       [this] {
         // The segments hold their own copy of the model, so they are loaded again to take over
         // the empty one.
         document->kineticModel.stateCount = 0;
         LoadSelectedSegments(frame);
       },
       {405}, 0, 0},
      {"segments of two sampling intervals",
       [this] { document->selectedSegments.records[2].samplingInterval = 2e-4; }, {454}, 0, 0},
      {"an invalid model", [this] { document->selectedSegments.records[0].arOrder = 0; }, {405}, 0, 0},
      {"the preparation fails", [this] { script.prepare = kHmmPoorRates; }, {493}, 1, 0},
      {"the preparation is stopped", [this] { script.prepare = kHmmInterrupted; }, {493}, 1, 0},
      {"events kept",
       [this] {
         AppendEvent(frame, &Record(0, 2).events, 1.2);
         messages.answers = {MessageBoxAnswerNo};
       },
       {439}, 1, 1},
      {"the likelihood fails", [this] { script.likelihood = kHmmPoorNoise; }, {493}, 1, 1},
      {"the engine refuses a model without a closed state before the events are asked about",
       [this] {
         // There is an event that the run would ask about, yet 439 is not expected: the likelihood
         // is computed before that question.
         AppendEvent(frame, &Record(0, 2).events, 1.2);
         script.likelihood = kHmmNoClosedState;
       },
       {493}, 1, 1},
      {"the log file is not chosen", [this] { document->kineticModel.generateLogFile = 1; }, {}, 0, 0},
      {"the log file cannot be made",
       [this] {
         document->kineticModel.generateLogFile = 1;
         // The directory does not exist, so the chosen file cannot be created.
         gLogPath = (Scratch() / "missing" / "HMM.log").string();
       },
       {519}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeFileTable(frame);
    ASSERT_TRUE(AllocateFileTable(frame));
    script = ScriptedEngine{};
    script.document = document;
    // Undoes what earlier cases did to the states and the AR order. It does not touch
    // `generateLogFile`, which matters when a case is added after those that set it.
    SetTwoStateModel();
    LoadThreeSegments();
    messages.Clear();
    gLogPath.clear();
    // Runs after the messages are cleared, so that the answers it queues are kept, and before the
    // state is noted below, so that its own changes do not count as the run's.
    c.setUp();
    const std::vector<SegmentFitStatus> before = Statuses();
    const std::vector<std::int32_t> events = EventCounts();
    RunHmmAnalysis(frame);
    EXPECT_EQ(messages.Ids(), c.messages);
    EXPECT_EQ(script.prepares, c.prepares);
    EXPECT_TRUE(script.iterations.empty());
    EXPECT_EQ(Statuses(), before);
    EXPECT_EQ(EventCounts(), events) << "a run that fits nothing erases nothing";
    ExpectCleanedUp(c.estimatorFrees);
  }
}

TEST_F(HmmRunTest, TheLogFileIsAskedForMadeEmptyAndHandedToTheEngine) {
  gLogPath = (Scratch() / "run.log").string();
  {
    // The old content makes the emptying visible. The scripted engine writes nothing to its log,
    // so the size must be 0 afterwards.
    FILE* old = std::fopen(gLogPath.c_str(), "w");
    ASSERT_NE(old, nullptr);
    std::fputs("an older log", old);
    std::fclose(old);
  }
  document->kineticModel.generateLogFile = 1;
  LoadThreeSegments();
  script.groups = {{0, 1}};
  // Starts as no handle, so the check below also fails if no iteration ever ran.
  FileHandle seen = kNoFileHandle;
  script.onIteration = [&seen](HmmRunRecord* r, HmmStatus status) {
    seen = r->logFile;
    return status;
  };
  RunHmmAnalysis(frame);
  EXPECT_EQ(gAsked, std::vector<std::string>{"HMM log:|HMM.log|1"});
  EXPECT_NE(seen, kNoFileHandle);
  EXPECT_EQ(std::filesystem::file_size(gLogPath), 0u) << "the file was emptied";
  EXPECT_TRUE(messages.shown.empty());
  ExpectCleanedUp(1);
}

TEST_F(HmmRunTest, AFailedLaterGroupPreparationEndsTheRunSilently) {
  script.groups = {{0, 1}};
  // Concerns the groups after the first, since the first one is set up by the preparation itself.
  // Hence segment one is fitted and the others stay copied.
  script.groupPreparation = kHmmNoMemory;
  document->kineticModel.fitBySegment = 1;
  LoadThreeSegments();
  RunHmmAnalysis(frame);
  EXPECT_EQ(Statuses(), (std::vector<SegmentFitStatus>{kFitted, kCopied, kCopied}));
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(document->selectedSegments.currentSegment, 1) << "the run had moved on to the second segment";
  ExpectCleanedUp(1);
}

TEST_F(HmmRunTest, PointsPerVertexAreCheckedAgainstTheSegmentLengths) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> lengths;
    std::int32_t pointsPerVertex;
    std::uint8_t automatic;
    std::deque<int> answers;
    const char* question;  // the proposal's value, or null: no question
    std::int32_t used;     // what the engine got (0: not prepared)
  };
  // The vertices are the sample count divided by the points per vertex. 50000 / 500 = 100 on the
  // longest segment and 1500 / 500 = 3 on the shortest pass; 50000 / 400 = 125 and 1000 / 500 = 2
  // are asked about. The proposal is a hundredth of the longest segment, 50000 / 100 = 500, and at
  // least 1, as 80 / 100 would give 0.
  const Case cases[] = {
      {"100 and 3 vertices pass", {50000, 1500}, 500, 1, {}, nullptr, 500},
      {"125 vertices: 500 proposed and taken", {50000, 1500}, 400, 1, {MessageBoxAnswerOk}, "500", 500},
      {"the proposal declined", {50000, 1500}, 400, 1, {MessageBoxAnswerCancel}, "500", 0},
      {"a short longest segment gets 1", {80, 60}, 500, 1, {MessageBoxAnswerOk}, "1", 1},
      {"too few vertices on the shortest", {50000, 1000}, 500, 1, {MessageBoxAnswerOk}, "500", 500},
      {"a zero baseline is not asked about", {50000, 1500}, 400, 0, {}, nullptr, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeFileTable(frame);
    ASSERT_TRUE(AllocateFileTable(frame));
    script = ScriptedEngine{};
    script.document = document;
    script.groups = {{1}};
    std::vector<RecordSpec> sweeps;
    // The selected range reaches past the sweep's end, so the segment takes in all of its `n`
    // samples.
    for (std::int32_t n : c.lengths) sweeps.push_back(Sweep({0.0, 1000.0}, n));
    AddFile(sweeps);
    Start();
    document->kineticModel.pointsPerVertex = c.pointsPerVertex;
    document->kineticModel.automaticBaseline = c.automatic;
    LoadSelectedSegments(frame);
    ASSERT_EQ(document->selectedSegments.records[0].sampleCount, c.lengths[0]);
    messages.Clear();
    messages.answers = c.answers;
    RunHmmAnalysis(frame);
    if (c.question == nullptr) {
      EXPECT_TRUE(messages.shown.empty());
    } else {
      ASSERT_EQ(messages.Ids(), std::vector<int>{492});
      // The full stop and space after the value keep a proposal of 1 from matching one of 100.
      EXPECT_NE(messages.shown[0].text.find(std::string("set the value to ") + c.question + ". "), std::string::npos)
          << messages.shown[0].text;
    }
    EXPECT_EQ(script.pointsPerVertex, c.used);
    // An accepted proposal is written back to the model; a declined one leaves the user's value.
    EXPECT_EQ(document->kineticModel.pointsPerVertex, c.used != 0 ? c.used : c.pointsPerVertex);
    ExpectCleanedUp(c.used != 0 ? 1 : 0);
  }
}

TEST_F(HmmRunTest, InitialBaselinesFollowTheBaselineSetting) {
  // The step at sample 100 ties the mean to the points per vertex: over 100 points it is 1e-12,
  // over 250 it would be (100 * 1 + 150 * 5) / 250 = 3.4e-12.
  frontEnd.source().sample = [](std::int32_t, std::int32_t i) { return i < 100 ? 1e-12 : 5e-12; };
  // The first run uses up the only 1, and the later ones are answered 0. Only their initial
  // baseline is checked, not how they end.
  script.groups = {{1}};
  AddFile({Sweep({0.0, 1000.0}, 1000)});
  Start();
  KineticModel& m = document->kineticModel;
  m.pointsPerVertex = 100;
  m.automaticBaseline = 1;
  LoadSelectedSegments(frame);
  RunHmmAnalysis(frame);
  EXPECT_NEAR(document->selectedSegments.records[0].initialBaseline, 1e-12, 1e-18) << "the mean of 100 float samples";
  m.useBaselineEstimate = 1;
  m.baselineEstimate = -3e-12;
  RunHmmAnalysis(frame);
  EXPECT_EQ(document->selectedSegments.records[0].initialBaseline, -3e-12);
  // `useBaselineEstimate` is still on here, so the 0 shows that a switched-off automatic baseline
  // wins over the estimate as well as over the mean.
  m.automaticBaseline = 0;
  m.pointsPerVertex = 250;
  RunHmmAnalysis(frame);
  EXPECT_EQ(document->selectedSegments.records[0].initialBaseline, 0.0) << "a zero baseline is zero";
}

TEST_F(HmmRunTest, StatesOfOneLevelMakeNoEvent) {
  KineticModel& m = document->kineticModel;
  m.stateCount = 3;
  m.states[2] = {2e-12, 0.0, 0.0, 0, 0};
  m.transitionRates[1][2] = {50.0, 0};
  m.transitionRates[2][0] = {50.0, 0};
  script.groups = {{0, 1}};
  // The default estimate would raise state 1 to 2.5e-12 and so part it from state 2, making an
  // event at sample 40.
  script.estimate = [](HmmRunRecord*) {};
  // Closed, open, the other open state of the same level, closed again.
  script.stateOf = [](std::int32_t j) { return j < 20 ? 0 : j < 40 ? 1 : j < 60 ? 2 : 0; };
  AddFile({Sweep({0.01, 0.03})});
  Start();
  LoadSelectedSegments(frame);
  const SelectedSegment segment = document->selectedSegments.records[0];
  RunHmmAnalysis(frame);
  const EventList& events = Record(0, 1).events;
  ASSERT_EQ(events.count, 2);
  const double dt = document->selectedSegments.convertedInterval;
  struct Expected {
    std::int32_t sample;
    double before, after;
    std::int32_t level;
  };
  // The state changes at samples 20, 40 and 60, but the level only at 20 and 60, so two events are
  // expected.
  const Expected expected[] = {{20, 0.0, 2e-12, 1}, {60, 2e-12, 0.0, 0}};
  for (int e = 0; e < 2; ++e) {
    const EventRecord& r = events.records[e];
    // An event lies halfway between the last sample of the old level and the first of the new one:
    // sample 20 gives 19.5 intervals after the segment's start.
    EXPECT_DOUBLE_EQ(r.time, segment.startTime + (expected[e].sample - 0.5) * dt) << e;
    EXPECT_EQ(r.amplitudeBefore, expected[e].before) << e;
    EXPECT_EQ(r.amplitudeAfter, expected[e].after) << e;
    EXPECT_EQ(r.sampleIndex, expected[e].sample) << e;
    EXPECT_EQ(r.level, expected[e].level) << e;
    EXPECT_EQ(r.type, EventTypeEvent) << e;
    EXPECT_EQ(r.value, 0.0) << e;
  }
  EXPECT_EQ(document->eventsWindow.firstVisibleRow, 0) << "the current sweep holds events";
}

TEST_F(HmmRunTest, TheCurrentSegmentsTraceHangsInTheDataWindowWhileInView) {
  struct Case {
    double viewStartOffset;  // s, of the Data window before the segment's start
    bool attached;
  };
  // 8 divisions of 1 s: a view of 8 s.
  const Case cases[] = {{-5.0, true}, {0.0, true}, {-7.9, true}, {-8.5, false}, {0.05, false}};
  // The segment lasts 0.02 s. At -7.9 the 8 s view ends 0.1 s after the segment's start and still
  // holds it; at -8.5 it ends 0.5 s before it, and at 0.05 it starts 0.03 s after its end.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.viewStartOffset);
    FreeFileTable(frame);
    ASSERT_TRUE(AllocateFileTable(frame));
    script = ScriptedEngine{};
    script.document = document;
    script.groups = {{0, 1}};
    AddFile({Sweep({0.01, 0.03})});
    Start();
    LoadSelectedSegments(frame);
    DataWindowState& view = document->dataWindow;
    view.horizontalDivisions = 8;
    view.timeZoomIndex = kTimeZoomSteps - 1;  // a step in seconds
    view.timePerDivisionTable[kTimeZoomSteps - 1] = 1.0;
    const SelectedSegment& segment = document->selectedSegments.records[0];
    view.displayStart = segment.startTime + c.viewStartOffset;
    const float* buffer = nullptr;
    script.onIteration = [&buffer, this](HmmRunRecord*, HmmStatus status) {
      // Read during the run, because the buffer is gone when the run returns.
      buffer = document->selectedSegments.records[0].levelSequence;
      return status;
    };
    RunHmmAnalysis(frame);
    ASSERT_EQ(script.traces.size(), 2u);
    EXPECT_EQ(script.traces[0], c.attached ? buffer : nullptr);
    EXPECT_EQ(document->dataSettings.hmmTrace, nullptr);
  }
}

}  // namespace
