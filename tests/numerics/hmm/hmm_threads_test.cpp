// A group of segments on worker threads: the same estimates for any number of
// threads, and a stop during a threaded iteration that ends it after the
// segment in progress with every worker joined and nothing re-estimated.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/files.h"
#include "hmm_test_support.h"
#include "numerics/hmm/hmm_internal.h"

namespace {

using hmmtest::ModelSpec;

ModelSpec GroupModel(bool excess) {
  ModelSpec m;
  m.levels = {0.0, 0.0, -2e-12};
  m.excess = {0.0, 0.0, excess ? 0.3e-12 : 0.0};
  m.pi = {0.5, 0.3, 0.2};
  m.rates = {{0, 300, 0}, {500, 0, 400}, {0, 550, 0}};
  m.sigma = 0.5e-12;
  m.phi = {0.3, 0.05};
  return m;
}

// Three seeded segments of different lengths, each with its own offset.
void AddGroup(hmmtest::Run* run, const ModelSpec& m, bool drift) {
  const int lengths[] = {9000, 6100, 7700};
  const double offsets[] = {0.2e-12, -0.1e-12, 0.05e-12};
  for (int s = 0; s < 3; ++s) {
    std::vector<double> baseline(lengths[s], drift ? offsets[s] : 0.0);
    run->AddSegment(hmmtest::GenerateChain(m, 1e-4, lengths[s], 200 + s, baseline).y, drift ? offsets[s] : 0.0);
  }
}

// Everything a run leaves: the record's model and log-likelihood, every
// segment's baseline nodes and most probable states.
struct Outcome {
  std::vector<double> values;
  std::vector<std::int32_t> states;
  std::vector<double> likelihoods;
};

Outcome RunGroup(int threads, bool drift, bool excess, bool continuous, int iterations) {
  const ModelSpec m = GroupModel(excess);
  hmmtest::Run run;
  run.SetModel(m);
  run.SetSettings(1e-4, drift, 1500, 1e-12, continuous);
  AddGroup(&run, m, drift);
  HmmRunRecord* r = run.record();
  r->workerThreadCount = threads;
  Outcome out;
  EXPECT_EQ(PrepareHmmEstimator(r, 0), 0);
  EXPECT_EQ(ValidateHmmParameters(r), 0);
  for (int i = 0; i < iterations; ++i) {
    EXPECT_EQ(RunHmmIteration(r), 0) << "iteration " << i;
    out.likelihoods.push_back(r->logLikelihood);
  }
  for (int i = 0; i < r->stateCount; ++i) {
    out.values.push_back(r->stateValues[i].level);
    out.values.push_back(r->stateValues[i].excessNoiseStd);
    out.values.push_back(r->stateValues[i].initialProbability);
    for (int j = 0; j < r->stateCount; ++j) out.values.push_back(r->rates[i][j]);
  }
  out.values.push_back(r->backgroundNoiseStd);
  for (int k = 0; k < r->arOrder; ++k) out.values.push_back(r->arCoefficients[k]);
  for (int s = 0; s < run.segmentCount(); ++s) {
    const SelectedSegment& seg = run.segment(s);
    for (int j = 0; j < seg.nodeCount; ++j) out.values.push_back(seg.baselineNodes[j]);
    out.states.insert(out.states.end(), run.states(s).begin(), run.states(s).end());
  }
  return out;
}

TEST(WorkerThreads, EstimatesAreTheSameForOneTwoAndEightThreads) {
  struct Case {
    const char* name;
    bool drift;
    bool excess;
    bool continuous;
  } cases[] = {
      {"discrete", false, false, false},
      {"discrete, excess noise, drift", true, true, false},
      {"continuous time, drift", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome one = RunGroup(1, c.drift, c.excess, c.continuous, 3);
    for (int threads : {2, 8}) {
      const Outcome many = RunGroup(threads, c.drift, c.excess, c.continuous, 3);
      ASSERT_EQ(many.values.size(), one.values.size());
      for (std::size_t i = 0; i < one.values.size(); ++i)
        EXPECT_EQ(many.values[i], one.values[i]) << threads << " threads, value " << i;
      EXPECT_EQ(many.likelihoods, one.likelihoods) << threads << " threads";
      EXPECT_EQ(many.states, one.states) << threads << " threads";
    }
  }
}

// ------------------------------------------------------------ stopping

struct Poller {
  int calls = 0;
  int stopAt = 0;  // 0 = never
  std::thread::id caller;
  bool fromOtherThread = false;
};

std::int32_t Poll(void* arg) {
  auto* p = static_cast<Poller*>(arg);
  if (std::this_thread::get_id() != p->caller) p->fromOtherThread = true;
  ++p->calls;
  return p->calls == p->stopAt ? 1 : 0;
}

int ThreadsOfThisProcess() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return -1;
}

// The threads of this process once the joined ones are gone. A thread whose
// join has returned is still counted until the kernel has finished its exit,
// a moment later (a few of 5,000 joins of eight threads on a busy machine),
// so the count is read again while it stays above the one expected.
int ThreadsOnceJoinedAreGone(int expected) {
  int count = ThreadsOfThisProcess();
  for (int tries = 0; count > expected && tries < 2000; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    count = ThreadsOfThisProcess();
  }
  return count;
}

// The callback is asked only on the caller's thread: once after the
// iteration's setup, then once as each segment is added in, in segment order.
// A stop after the first segment ends the iteration there: 12, every worker
// joined, no log block, nothing re-estimated, and of the baselines only the
// first segment's has its update.
TEST(WorkerThreads, StopAfterTheFirstSegmentEndsTheIterationThere) {
  const ModelSpec m = GroupModel(false);
  char path[] = "/tmp/hmm_threads_logXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  FileHandle log = kNoFileHandle;
  ASSERT_EQ(OpenExistingFile(path, &log, 0), 0);
  Poller poller;
  poller.caller = std::this_thread::get_id();
  hmmtest::Run run;
  run.SetModel(m);
  run.SetSettings(1e-4, true, 1500);
  AddGroup(&run, m, true);
  HmmRunRecord* r = run.record();
  r->workerThreadCount = 8;
  r->progressCallback = Poll;
  r->progressArgument = &poller;
  r->logFile = log;
  const int threadsBefore = ThreadsOfThisProcess();
  ASSERT_EQ(PrepareHmmEstimator(r, 0), 0);
  ASSERT_EQ(ValidateHmmParameters(r), 0);
  const int pollsBefore = poller.calls;
  ASSERT_EQ(RunHmmIteration(r), 0);
  std::int64_t logged = 0;
  ASSERT_EQ(GetFileLength64(log, &logged), 0);
  EXPECT_GT(logged, 0);
  // Setup, three segments, before the re-estimation and before storing.
  EXPECT_EQ(poller.calls - pollsBefore, 1 + 3 + 2);
  EXPECT_FALSE(poller.fromOtherThread);
  EXPECT_EQ(ThreadsOnceJoinedAreGone(threadsBefore), threadsBefore);

  const HmmRunRecord before = *r;
  std::vector<std::vector<double>> nodes;
  for (int s = 0; s < 3; ++s)
    nodes.emplace_back(run.segment(s).baselineNodes, run.segment(s).baselineNodes + run.segment(s).nodeCount);
  poller.stopAt = poller.calls + 2;
  EXPECT_EQ(RunHmmIteration(r), kHmmInterrupted);
  EXPECT_EQ(poller.calls, poller.stopAt);  // never asked again after the stop
  EXPECT_FALSE(poller.fromOtherThread);
  EXPECT_EQ(ThreadsOnceJoinedAreGone(threadsBefore), threadsBefore);
  EXPECT_EQ(r->estimator->workspace->iteration, 0);
  std::int64_t after = 0;
  ASSERT_EQ(GetFileLength64(log, &after), 0);
  EXPECT_EQ(after, logged);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r->stateValues[i].level, before.stateValues[i].level);
    EXPECT_EQ(r->stateValues[i].initialProbability, before.stateValues[i].initialProbability);
    for (int j = 0; j < 3; ++j) {
      if (j == i) continue;
      EXPECT_EQ(r->rates[i][j], before.rates[i][j]);
    }
  }
  EXPECT_EQ(r->arCoefficients[0], before.arCoefficients[0]);
  EXPECT_EQ(r->backgroundNoiseStd, before.backgroundNoiseStd);
  EXPECT_NE(std::vector<double>(run.segment(0).baselineNodes,
                                run.segment(0).baselineNodes + run.segment(0).nodeCount),
            nodes[0]);
  for (int s = 1; s < 3; ++s)
    EXPECT_EQ(std::vector<double>(run.segment(s).baselineNodes,
                                  run.segment(s).baselineNodes + run.segment(s).nodeCount),
              nodes[s])
        << "segment " << s;

  // The run goes on from where it was: the next iteration is whole again.
  poller.stopAt = 0;
  EXPECT_EQ(RunHmmIteration(r), 0);
  CloseFileHandle(log);
  unlink(path);
}

// A segment whose likelihood vanishes ends a threaded iteration with 2 as it
// ends a single-threaded one, with the log-likelihood of the segments before
// it, and every worker joined.
TEST(WorkerThreads, FailedSegmentEndsTheIterationAsOnOneThread) {
  HmmStatus status[2] = {};
  double likelihood[2] = {};
  const int threads[2] = {1, 8};
  for (int k = 0; k < 2; ++k) {
    const ModelSpec m = GroupModel(false);
    hmmtest::Run run;
    run.SetModel(m);
    run.SetSettings(1e-4, false, 1500);
    AddGroup(&run, m, false);
    run.samples(1)[3000] = 1e30f;
    HmmRunRecord* r = run.record();
    r->workerThreadCount = threads[k];
    ASSERT_EQ(PrepareHmmEstimator(r, 0), 0);
    ASSERT_EQ(ValidateHmmParameters(r), 0);
    const int threadsBefore = ThreadsOfThisProcess();
    status[k] = RunHmmIteration(r);
    likelihood[k] = r->logLikelihood;
    EXPECT_EQ(ThreadsOnceJoinedAreGone(threadsBefore), threadsBefore);
    EXPECT_EQ(r->estimator->workspace->iteration, 0);
  }
  EXPECT_EQ(status[0], kHmmLikelihoodVanished);
  EXPECT_EQ(status[1], status[0]);
  EXPECT_EQ(likelihood[1], likelihood[0]);
}

}  // namespace
