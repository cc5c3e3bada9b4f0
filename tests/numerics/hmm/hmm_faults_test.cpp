// Every allocation and every poll of the progress callback may fail or stop
// the run: each entry then reports 4 or 12, nothing leaks, and a failed
// preparation leaves no estimator.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "hmm_test_support.h"
#include "numerics/hmm/hmm_internal.h"
#include "framework/base/files.h"
#include "platform/sys/sys.h"

namespace {

using hmmtest::ModelSpec;

struct Scenario {
  const char* name;
  bool drift;
  bool continuous;
  bool excess;
};

const Scenario kScenarios[] = {
    {"discrete, drift", true, false, false},
    {"discrete, excess noise", false, false, true},
    {"continuous time, excess noise, drift", true, true, true},
};

struct Poller {
  int calls = 0;
  int stopAt = 0;  // 0 = never
};

std::int32_t Poll(void* arg) {
  auto* p = static_cast<Poller*>(arg);
  ++p->calls;
  return p->calls == p->stopAt ? 1 : 0;
}

ModelSpec FaultModel(bool excess) {
  ModelSpec m;
  m.levels = {0.0, -2e-12};
  m.excess = {0.0, excess ? 0.3e-12 : 0.0};
  m.pi = {0.5, 0.5};
  m.rates = {{0, 300}, {500, 0}};
  m.sigma = 0.5e-12;
  m.phi = {0.3};
  return m;
}

struct Outcome {
  HmmStatus status = 0;    // first status other than 0 and 1
  const char* entry = "";  // where it came from
  bool estimatorAfterPrepare = false;
};

// Runs a by-segment estimation over two segments: prepare, check, iterate,
// switch to the next segment, check, iterate; stops at the first failure.
Outcome RunScenario(const Scenario& sc, Poller* poller) {
  hmmtest::Run run;
  const ModelSpec m = FaultModel(sc.excess);
  run.SetModel(m);
  run.SetSettings(1e-4, sc.drift, 60, 1e-6, sc.continuous);
  run.AddSegment(hmmtest::GenerateChain(m, 1e-4, 300, 3).y, 0.0);
  run.AddSegment(hmmtest::GenerateChain(m, 1e-4, 200, 4).y, 0.1e-12);
  HmmRunRecord* r = run.record();
  r->progressCallback = Poll;
  r->progressArgument = poller;
  run.UseSegments(0, 1);
  r->longestSegmentLength = 300;
  Outcome out;
  auto step = [&](const char* entry, HmmStatus s) {
    if (out.status == 0 && s != 0 && s != 1) {
      out.status = s;
      out.entry = entry;
    }
    return out.status == 0;
  };
  const HmmStatus prepared = PrepareHmmEstimator(r, 0);
  out.estimatorAfterPrepare = r->estimator != nullptr;
  if (step("prepare", prepared) && step("validate", ValidateHmmParameters(r)) &&
      step("iterate", RunHmmIteration(r)) && step("iterate", RunHmmIteration(r))) {
    // The next group starts again from the model, as the run command does.
    FreeHmmSegmentBuffers(r);
    run.UseSegments(1, 1);
    run.SetModel(m);
    if (step("segments", PrepareHmmSegments(r, 0)) && step("reset", ResetHmmEstimator(r)) &&
        step("validate", ValidateHmmParameters(r))) {
      step("iterate", RunHmmIteration(r));
    }
  }
  FreeHmmEstimator(r, 0);
  for (int s = 0; s < 2; ++s) {
    EXPECT_EQ(run.segment(s).baselineNodes, nullptr);
    EXPECT_EQ(run.segment(s).hatWeights, nullptr);
  }
  EXPECT_EQ(r->estimator, nullptr);
  return out;
}

TEST(FaultInjection, EveryAllocationFailureGivesFourAndLeavesNothing) {
  for (const Scenario& sc : kScenarios) {
    SCOPED_TRACE(sc.name);
    int failures = 0;
    for (long n = 1;; ++n) {
      Poller poller;
      const long before = plat::AllocationCount();
      plat::ArmAllocationFailure(n);
      const Outcome out = RunScenario(sc, &poller);
      plat::ArmAllocationFailure(0);
      const bool fired = plat::AllocationCount() - before >= n;
      if (!fired) {
        EXPECT_EQ(out.status, 0) << out.entry;
        break;
      }
      ++failures;
      EXPECT_EQ(out.status, 4) << "allocation " << n << " in " << out.entry;
      if (std::strcmp(out.entry, "prepare") == 0) {
        EXPECT_FALSE(out.estimatorAfterPrepare) << n;
      }
      EXPECT_EQ(HmmArrayBytesInUse(), 0) << "allocation " << n;
      ASSERT_LT(n, 5000) << "allocations never end";
    }
    EXPECT_GT(failures, 20);
  }
}

TEST(FaultInjection, EveryPollCanStopTheRun) {
  for (const Scenario& sc : kScenarios) {
    SCOPED_TRACE(sc.name);
    Poller count;
    ASSERT_EQ(RunScenario(sc, &count).status, 0);
    ASSERT_GT(count.calls, 20);
    for (int k = 1; k <= count.calls; ++k) {
      Poller poller;
      poller.stopAt = k;
      const Outcome out = RunScenario(sc, &poller);
      EXPECT_EQ(out.status, 12) << "poll " << k;
      EXPECT_EQ(poller.calls, k) << "polled again after the stop, poll " << k;
      if (std::strcmp(out.entry, "prepare") == 0) {
        EXPECT_FALSE(out.estimatorAfterPrepare) << k;
      }
      EXPECT_EQ(HmmArrayBytesInUse(), 0) << "poll " << k;
    }
  }
}

TEST(FaultInjection, FirstPollStopsThePreparation) {
  Poller poller;
  poller.stopAt = 1;
  hmmtest::Run run;
  run.SetModel(FaultModel(false));
  run.SetSettings(1e-4, true, 60);
  run.AddSegment(std::vector<float>(300, 0.0f));
  run.record()->progressCallback = Poll;
  run.record()->progressArgument = &poller;
  EXPECT_EQ(PrepareHmmEstimator(run.record(), 0), 12);
  EXPECT_EQ(run.record()->estimator, nullptr);
  EXPECT_EQ(run.segment(0).baselineNodes, nullptr);
}

// A stop in the second segment's pass on the caller's thread (one thread:
// the passes poll between their blocks): 12, the iteration counter restarts,
// nothing is logged and the model stays as it was.
TEST(FaultInjection, StopInTheSecondSegmentChangesNothing) {
  const ModelSpec m = FaultModel(false);
  char path[] = "/tmp/hmm_stop_logXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  FileHandle log = kNoFileHandle;
  ASSERT_EQ(OpenExistingFile(path, &log, 0), 0);
  Poller poller;
  hmmtest::Run run;
  run.SetModel(m);
  run.SetSettings(1e-4, true, 60);
  run.AddSegment(hmmtest::GenerateChain(m, 1e-4, 640, 5).y);
  run.AddSegment(hmmtest::GenerateChain(m, 1e-4, 640, 6).y);
  HmmRunRecord* r = run.record();
  r->progressCallback = Poll;
  r->progressArgument = &poller;
  r->logFile = log;
  r->workerThreadCount = 1;
  ASSERT_EQ(PrepareHmmEstimator(r, 0), 0);
  ASSERT_EQ(ValidateHmmParameters(r), 0);
  ASSERT_EQ(RunHmmIteration(r), 0);
  std::int64_t logged = 0;
  ASSERT_EQ(GetFileLength64(log, &logged), 0);
  EXPECT_GT(logged, 0);
  const HmmRunRecord before = *r;
  const std::vector<double> nodes(run.segment(1).baselineNodes,
                                  run.segment(1).baselineNodes + run.segment(1).nodeCount);
  // Polls of one iteration: preparation, then per segment one before the
  // pass, one per 64-sample block forward and backward, two after it.
  poller.stopAt = poller.calls + 2 + (1 + 10 + 10 + 2) + 5;
  EXPECT_EQ(RunHmmIteration(r), 12);
  EXPECT_EQ(r->estimator->workspace->iteration, 0);
  std::int64_t after = 0;
  ASSERT_EQ(GetFileLength64(log, &after), 0);
  EXPECT_EQ(after, logged);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(r->stateValues[i].level, before.stateValues[i].level);
    EXPECT_EQ(r->stateValues[i].initialProbability, before.stateValues[i].initialProbability);
    EXPECT_EQ(r->rates[i][1 - i], before.rates[i][1 - i]);
  }
  EXPECT_EQ(r->arCoefficients[0], before.arCoefficients[0]);
  EXPECT_EQ(r->backgroundNoiseStd, before.backgroundNoiseStd);
  // The stopped segment's baseline was not touched.
  for (std::size_t j = 0; j < nodes.size(); ++j) EXPECT_EQ(run.segment(1).baselineNodes[j], nodes[j]);
  CloseFileHandle(log);
  unlink(path);
}

}  // namespace
