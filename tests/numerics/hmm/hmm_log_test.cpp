// The HMM log: the exact text of one block, what a run writes, and write
// errors.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/base/files.h"
#include "tests/support/full_device.h"
#include "hmm_test_support.h"
#include "numerics/hmm/hmm_internal.h"

namespace {

class TempFile {
 public:
  TempFile() {
    char path[] = "/tmp/hmm_logXXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    close(fd);
    path_ = path;
    EXPECT_EQ(OpenExistingFile(path_.c_str(), &handle_, 0), 0);
  }
  ~TempFile() {
    if (handle_ != kNoFileHandle) CloseFileHandle(handle_);
    unlink(path_.c_str());
  }
  FileHandle handle() const { return handle_; }
  std::string Contents() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::string path_;
  FileHandle handle_ = kNoFileHandle;
};

std::string ReadGolden(const char* name) {
  const std::string path = std::string(HOLMIRA_SOURCE_DIR) + "/tests/data/numerics/hmm/" + name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing fixture " << path;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(HmmLog, OneBlockMatchesTheGoldenText) {
  HmmMarkovParameters mk{};
  mk.stateCount = 2;
  mk.transitions = AllocMatrix(2, 2);
  Matrix rates = AllocMatrix(2, 2);
  ASSERT_NE(mk.transitions, nullptr);
  ASSERT_NE(rates, nullptr);
  const double a[2][2] = {{0.97, 0.03}, {0.05, 0.95}};
  const double q[2][2] = {{-300, 300}, {500, -500}};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      mk.transitions[i][j] = a[i][j];
      rates[i][j] = q[i][j];
    }
  mk.levels[1] = -2e-12;
  mk.initialProbabilities[0] = 0.25;
  mk.initialProbabilities[1] = 0.75;
  mk.backgroundStd = 5e-13;
  mk.arOrder = 3;
  mk.arCoefficients[0] = 0.5;
  mk.arCoefficients[1] = -0.25;
  mk.arCoefficients[2] = 0.125;
  mk.excessStd[1] = 3e-13;
  mk.logLikelihood = 1234.5;
  TempFile file;
  EXPECT_EQ(WriteHmmIterationLog(file.handle(), &mk, rates, 1), 0);
  EXPECT_EQ(file.Contents(), ReadGolden("iteration_block.log"));
  FreeMatrix(mk.transitions);
  FreeMatrix(rates);
}

TEST(HmmLog, NoLogFileWritesNothing) {
  HmmMarkovParameters mk{};
  EXPECT_EQ(WriteHmmIterationLog(kNoFileHandle, &mk, nullptr, 3), 0);
}

TEST(HmmLog, WriteErrorReturnsTheSystemCode) {
  FileHandle full = OpenFullDeviceForWriting();
  if (full == kNoFileHandle) GTEST_SKIP() << "no /dev/full";
  const double v[] = {1.0, 2.0};
  EXPECT_EQ(WriteLogVector(v, 2, full), ENOSPC);
  HmmMarkovParameters mk{};
  mk.stateCount = 1;
  mk.transitions = AllocMatrix(1, 1);
  EXPECT_EQ(WriteHmmIterationLog(full, &mk, mk.transitions, 1), ENOSPC);
  FreeMatrix(mk.transitions);

  // A run whose log cannot be written stops its iteration with that code.
  hmmtest::ModelSpec m;
  m.levels = {0.0, -2e-12};
  m.rates = {{0, 300}, {500, 0}};
  m.phi = {0.3};
  m.sigma = 0.5e-12;
  hmmtest::Run run;
  run.SetModel(m);
  run.SetSettings(1e-4, false, 100);
  run.AddSegment(hmmtest::GenerateChain(m, 1e-4, 500, 2).y);
  run.record()->logFile = full;
  ASSERT_EQ(PrepareHmmEstimator(run.record(), 0), 0);
  ASSERT_EQ(ValidateHmmParameters(run.record()), 0);
  const double rate = run.record()->rates[0][1];
  EXPECT_EQ(RunHmmIteration(run.record()), ENOSPC);
  EXPECT_EQ(run.record()->rates[0][1], rate);
  EXPECT_EQ(run.record()->estimator->workspace->iteration, 0);
  CloseFileHandle(full);
}

std::vector<std::string> Split(const std::string& text, char end) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == end) {
      lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

TEST(HmmLog, RunWritesOneBlockPerIterationWithTheStartingValues) {
  hmmtest::ModelSpec m;
  m.levels = {0.0, -2e-12};
  m.excess = {0.0, 0.0};
  m.pi = {0.5, 0.5};
  m.rates = {{0, 300}, {500, 0}};
  m.phi = {0.3, -0.1, 0.05};
  m.sigma = 0.5e-12;
  TempFile file;
  hmmtest::Run run;
  run.SetModel(m);
  run.SetSettings(1e-4, false, 100);
  run.AddSegment(hmmtest::GenerateChain(m, 1e-4, 3000, 8).y);
  HmmRunRecord* r = run.record();
  r->logFile = file.handle();
  ASSERT_EQ(PrepareHmmEstimator(r, 0), 0);
  ASSERT_EQ(ValidateHmmParameters(r), 0);
  std::vector<double> likelihoods, closed, open;
  for (int i = 0; i < 3; ++i) {
    closed.push_back(r->stateValues[0].level);
    open.push_back(r->stateValues[1].level);
    ASSERT_EQ(RunHmmIteration(r), 0);
    likelihoods.push_back(r->logLikelihood);
  }
  const std::string text = file.Contents();
  EXPECT_EQ(text.find('\n'), std::string::npos);  // lines end in CR alone
  const std::vector<std::string> lines = Split(text, '\r');
  ASSERT_EQ(lines.size(), 3u * 17u);
  for (int b = 0; b < 3; ++b) {
    const std::string* l = &lines[b * 17];
    EXPECT_EQ(l[0], "Parameter estimates in iteration # " + std::to_string(b + 1));
    EXPECT_EQ(l[1], "");
    char expected[128];
    std::snprintf(expected, sizeof expected, "Log-likelihood of the model :  %f", likelihoods[b]);
    EXPECT_EQ(l[2], expected);
    EXPECT_EQ(l[4], "\tRate matrix :");
    EXPECT_EQ(l[5].substr(0, 4), "\t\t[ ");
    EXPECT_EQ(l[6].substr(0, 4), "\t\t[ ");
    std::snprintf(expected, sizeof expected, "\tCurrent levels :  [%2.2e\t%2.2e\t]", closed[b], open[b]);
    EXPECT_EQ(l[10], expected);
    // Three coefficients, each followed by a tab.
    const std::string ar = l[14];
    EXPECT_EQ(ar.substr(0, 32), "\tAutoregressive coefficients :  ");
    EXPECT_EQ(std::count(ar.begin(), ar.end(), '\t'), 4);
    EXPECT_EQ(ar.substr(ar.size() - 2), "\t]");
    EXPECT_EQ(l[16], std::string(53, '-') + " ");
  }
}

TEST(HmmLog, RunsWithAndWithoutLogAgree) {
  hmmtest::ModelSpec m;
  m.levels = {0.0, -2e-12};
  m.rates = {{0, 300}, {500, 0}};
  m.phi = {0.3};
  m.sigma = 0.5e-12;
  const std::vector<float> y = hmmtest::GenerateChain(m, 1e-4, 2000, 9).y;
  double results[2][3];
  for (int withLog = 0; withLog < 2; ++withLog) {
    TempFile file;
    hmmtest::Run run;
    run.SetModel(m);
    run.SetSettings(1e-4, false, 100);
    run.AddSegment(y);
    if (withLog) run.record()->logFile = file.handle();
    ASSERT_EQ(PrepareHmmEstimator(run.record(), 0), 0);
    ASSERT_EQ(ValidateHmmParameters(run.record()), 0);
    ASSERT_LE(RunHmmIteration(run.record()), 1);
    results[withLog][0] = run.record()->logLikelihood;
    results[withLog][1] = run.record()->rates[0][1];
    results[withLog][2] = run.record()->stateValues[1].level;
    if (!withLog) {
      EXPECT_EQ(file.Contents(), "");
    }
  }
  for (int k = 0; k < 3; ++k) EXPECT_EQ(results[0][k], results[1][k]);
}

}  // namespace
