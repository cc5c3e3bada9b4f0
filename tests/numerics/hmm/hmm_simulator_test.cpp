// The simulator: the sample-file layout it writes, the order of its random
// draws, the chain it walks, and its failures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/base/files.h"
#include "tests/support/full_device.h"
#include "hmm_test_support.h"
#include "numerics/hmm/hmm_internal.h"
#include "numerics/hmm/hmm_random.h"
#include "numerics/hmm/hmm_simulator.h"
#include "platform/sys/sys.h"

namespace {

class TempFile {
 public:
  TempFile() {
    char path[] = "/tmp/hmm_simXXXXXX";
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

// The file layout, read with this test's own offsets: little-endian u16
// magic and version, then records of an 80-byte name, f32 interval, i32
// count, i32 channels and the f32 samples.
struct ZulRecord {
  std::string name;
  float interval = 0;
  std::int32_t count = 0;
  std::int32_t channels = 0;
  std::vector<float> samples;
};

std::uint32_t Le32(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

float LeF32(const std::string& b, std::size_t at) {
  const std::uint32_t bits = Le32(b, at);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

std::vector<ZulRecord> ParseZul(const std::string& b) {
  std::vector<ZulRecord> out;
  EXPECT_GE(b.size(), 4u);
  if (b.size() < 4) return out;
  EXPECT_EQ(static_cast<unsigned char>(b[0]), 0xD0);
  EXPECT_EQ(static_cast<unsigned char>(b[1]), 0xA5);
  EXPECT_EQ(static_cast<unsigned char>(b[2]), 1);
  EXPECT_EQ(static_cast<unsigned char>(b[3]), 0);
  std::size_t at = 4;
  while (at < b.size()) {
    EXPECT_LE(at + 92, b.size());
    if (at + 92 > b.size()) break;
    ZulRecord r;
    r.name = b.substr(at, 80);
    r.interval = LeF32(b, at + 80);
    r.count = static_cast<std::int32_t>(Le32(b, at + 84));
    r.channels = static_cast<std::int32_t>(Le32(b, at + 88));
    at += 92;
    const std::size_t bytes = 4u * r.count * r.channels;
    EXPECT_LE(at + bytes, b.size());
    if (at + bytes > b.size()) break;
    for (std::int32_t i = 0; i < r.count * r.channels; ++i) r.samples.push_back(LeF32(b, at + 4 * i));
    at += bytes;
    out.push_back(r);
  }
  return out;
}

hmmtest::ModelSpec SimModel() {
  hmmtest::ModelSpec m;
  m.levels = {0.0, -2e-12, -1e-12};
  m.excess = {0.0, 0.3e-12, 0.0};
  m.pi = {1, 0, 0};
  m.rates = {{0, 300, 100}, {400, 0, 0}, {200, 50, 0}};
  m.sigma = 0.4e-12;
  m.phi = {0.2};
  return m;
}

void SetSimulation(HmmRunRecord* r, int sweeps, int fineSamples, int oversampling, double fineDt,
                   std::int32_t seed) {
  r->simSweepCount = sweeps;
  r->simSampleCount = fineSamples;
  r->simOversampling = oversampling;
  r->simInterval = fineDt;
  r->simSeed = seed;
  r->simWaveCycles = 1.5;
  r->simWaveAmplitude = 0.0;
}

TEST(Simulator, FilesHoldTheSweepsAndTheStepResponse) {
  hmmtest::Run run;
  run.SetModel(SimModel());
  HmmRunRecord* r = run.record();
  SetSimulation(r, 3, 1003, 8, 2.5e-6, -1);
  TempFile data, step;
  ASSERT_EQ(SimulateHmmData(r, data.handle(), step.handle()), 0);
  EXPECT_EQ(r->estimator, nullptr);
  const std::string dataBytes = data.Contents();
  EXPECT_EQ(dataBytes.size(), 4u + 3u * (92u + 125u * 4u));
  const std::vector<ZulRecord> sweeps = ParseZul(dataBytes);
  ASSERT_EQ(sweeps.size(), 3u);
  for (const ZulRecord& s : sweeps) {
    EXPECT_EQ(s.name, std::string(80, '\0'));
    EXPECT_EQ(s.interval, static_cast<float>(8 * 2.5e-6));
    EXPECT_EQ(s.count, 125);  // 1003 / 8
    EXPECT_EQ(s.channels, 1);
    for (float v : s.samples) EXPECT_TRUE(std::isfinite(v) && std::fabs(v) < 1e-11);
  }
  EXPECT_NE(sweeps[0].samples, sweeps[1].samples);
  const std::vector<ZulRecord> response = ParseZul(step.Contents());
  ASSERT_EQ(response.size(), 1u);
  EXPECT_EQ(response[0].count, 128);
  EXPECT_EQ(response[0].interval, static_cast<float>(2.5e-6));
  EXPECT_NEAR(response[0].samples.front(), 0.0f, 1e-3);
  EXPECT_NEAR(response[0].samples.back(), 1.0f, 1e-5);
  EXPECT_NEAR(response[0].samples[63], 0.5f, 0.05);

  // The same seed gives the same files.
  TempFile again, againStep;
  ASSERT_EQ(SimulateHmmData(r, again.handle(), againStep.handle()), 0);
  EXPECT_EQ(again.Contents(), dataBytes);
}

// Without oversampling the output is the raw fine stream, which this test
// rebuilds from the documented order of draws: per sweep the uniforms of the
// chain, then the excess-noise deviates (always all of them), then the
// background deviates.
struct RawCase {
  const char* name;
  std::vector<double> excess;
  double waveAmplitude;
};

TEST(Simulator, RawStreamFollowsTheOrderOfDraws) {
  const RawCase cases[] = {
      {"excess noise in one state", {0.0, 0.3e-12, 0.0}, 0.0},
      {"no excess noise anywhere", {0.0, 0.0, 0.0}, 0.0},
      {"with a baseline wave", {0.0, 0.3e-12, 0.0}, 0.5e-12},
  };
  for (const RawCase& c : cases) {
    SCOPED_TRACE(c.name);
    hmmtest::ModelSpec m = SimModel();
    m.excess = c.excess;
    hmmtest::Run run;
    run.SetModel(m);
    HmmRunRecord* r = run.record();
    const int count = 500;
    const double dt = 1e-5;
    SetSimulation(r, 2, count, 1, dt, -5);
    r->simWaveAmplitude = c.waveAmplitude;
    TempFile data, step;
    ASSERT_EQ(SimulateHmmData(r, data.handle(), step.handle()), 0);
    const std::vector<ZulRecord> sweeps = ParseZul(data.Contents());
    ASSERT_EQ(sweeps.size(), 2u);
    ASSERT_EQ(ParseZul(step.Contents())[0].count, 16);  // still the filter of L = 16

    const int n = 3;
    double a[3][3];
    for (int i = 0; i < n; ++i) {
      double out = 0.0;
      for (int j = 0; j < n; ++j)
        if (j != i) out += a[i][j] = m.rates[i][j] * dt;
      a[i][i] = 1.0 - out;
    }
    const int fine = 16 + count;
    SeedRandomGenerators(-5);
    for (int sw = 0; sw < 2; ++sw) {
      std::vector<int> state(fine);
      int s = 0;
      for (int i = 0; i < fine; ++i) {
        const double u = DrawUniformRandom();
        if (u > a[s][s]) {
          double sum = a[s][s];
          int next = n - 1;
          for (int j = 0; j < n - 1; ++j) {
            if (j == s) continue;
            sum += a[s][j];
            if (sum >= u) {
              next = j;
              break;
            }
          }
          s = next;
        }
        state[i] = s;
      }
      std::vector<float> excess(fine);
      for (int i = 0; i < fine; ++i) {
        const double g = DrawGaussianRandom();
        excess[i] = m.excess[state[i]] > 1e-18 ? static_cast<float>(g * m.excess[state[i]]) : 0.0f;
      }
      std::vector<double> g(fine + 1);
      for (double& v : g) v = DrawGaussianRandom();
      for (int i = 0; i < count; ++i) {
        float background = static_cast<float>((g[i + 1] - g[i]) / std::sqrt(2.0)) * static_cast<float>(m.sigma);
        if (c.waveAmplitude > 0)
          background += static_cast<float>(c.waveAmplitude * std::sin((fine - i) * 2.0 * 3.1415926 * 1.5 / fine));
        const float expected = static_cast<float>(m.levels[state[i]]) + excess[i] + background;
        ASSERT_FLOAT_EQ(sweeps[sw].samples[i], expected) << "sweep " << sw << " sample " << i;
      }
    }
  }
}

TEST(Simulator, WaveNeedsPositiveAmplitudeAndCycles) {
  auto simulate = [](double amplitude, double cycles) {
    hmmtest::Run run;
    run.SetModel(SimModel());
    SetSimulation(run.record(), 1, 400, 8, 1e-5, -9);
    run.record()->simWaveAmplitude = amplitude;
    run.record()->simWaveCycles = cycles;
    TempFile data, step;
    EXPECT_EQ(SimulateHmmData(run.record(), data.handle(), step.handle()), 0);
    return data.Contents();
  };
  const std::string none = simulate(0.0, 1.5);
  EXPECT_EQ(simulate(-1e-12, 1.5), none);
  EXPECT_EQ(simulate(1e-12, 0.0), none);
  EXPECT_EQ(simulate(1e-12, -2.0), none);
  EXPECT_NE(simulate(1e-12, 1.5), none);
}

TEST(Simulator, NoiselessChainHasTheModelRates) {
  hmmtest::ModelSpec m;
  m.levels = {0.0, -2e-12};
  m.excess = {0.0, 0.0};
  m.rates = {{0, 200}, {300, 0}};
  m.sigma = 2e-18;
  m.phi = {0.0};
  hmmtest::Run run;
  run.SetModel(m);
  const double dt = 1e-5;
  SetSimulation(run.record(), 1, 1000000, 1, dt, -17);
  TempFile data, step;
  ASSERT_EQ(SimulateHmmData(run.record(), data.handle(), step.handle()), 0);
  const std::vector<ZulRecord> sweeps = ParseZul(data.Contents());
  ASSERT_EQ(sweeps.size(), 1u);
  const std::vector<float>& y = sweeps[0].samples;
  long dwell[2] = {}, leave[2] = {};
  EXPECT_GT(y[0], -1e-12f);  // every sweep starts in state 0
  for (std::size_t t = 0; t + 1 < y.size(); ++t) {
    const int s = y[t] < -1e-12f ? 1 : 0;
    const int next = y[t + 1] < -1e-12f ? 1 : 0;
    ++dwell[s];
    leave[s] += s != next;
  }
  EXPECT_NEAR(leave[0] / (dwell[0] * dt), 200.0, 0.05 * 200.0);
  EXPECT_NEAR(leave[1] / (dwell[1] * dt), 300.0, 0.05 * 300.0);
}

struct StatusCase {
  const char* name;
  void (*mutate)(HmmRunRecord*);
  HmmStatus expected;
};

TEST(Simulator, RefusedModelsWriteNothing) {
  const StatusCase cases[] = {
      {"negative rate", [](HmmRunRecord* r) { r->rates[0][1] = -5; }, 9},
      {"rate too large for the fine interval", [](HmmRunRecord* r) { r->rates[1][0] = 2e5; }, 10},
      {"no background noise", [](HmmRunRecord* r) { r->backgroundNoiseStd = 1e-18; }, 11},
      {"no oversampling", [](HmmRunRecord* r) { r->simOversampling = 0; }, 4},
      {"negative sweep count", [](HmmRunRecord* r) { r->simSweepCount = -1; }, 4},
      {"sweeps beyond memory", [](HmmRunRecord* r) { r->simSweepCount = 2000000000; }, 4},
      {"no states", [](HmmRunRecord* r) { r->stateCount = 0; }, kHmmBadModelSize},
  };
  for (const StatusCase& c : cases) {
    hmmtest::Run run;
    run.SetModel(SimModel());
    SetSimulation(run.record(), 2, 800, 8, 1e-5, -1);
    c.mutate(run.record());
    TempFile data, step;
    EXPECT_EQ(SimulateHmmData(run.record(), data.handle(), step.handle()), c.expected) << c.name;
    EXPECT_EQ(data.Contents(), "") << c.name;
    EXPECT_EQ(step.Contents(), "") << c.name;
  }
  EXPECT_EQ(HmmArrayBytesInUse(), 0);
}

TEST(Simulator, WriteFailureGivesSixAfterWritingBothFiles) {
  FileHandle full = OpenFullDeviceForWriting();
  if (full == kNoFileHandle) GTEST_SKIP() << "no /dev/full";
  // The ZUL writers themselves name the system's error, for the exports
  // that show it.
  const float samples[3] = {1.0f, 2.0f, 3.0f};
  EXPECT_EQ(WriteZulFileHeader(full), ENOSPC);
  EXPECT_EQ(WriteZulFileRecord(full, 1e-4f, samples, 3), ENOSPC);
  hmmtest::Run run;
  run.SetModel(SimModel());
  SetSimulation(run.record(), 2, 800, 8, 1e-5, -1);
  TempFile step;
  EXPECT_EQ(SimulateHmmData(run.record(), full, step.handle()), 6);
  EXPECT_EQ(ParseZul(step.Contents()).size(), 1u);
  TempFile data;
  EXPECT_EQ(SimulateHmmData(run.record(), data.handle(), full), 6);
  EXPECT_EQ(ParseZul(data.Contents()).size(), 2u);
  CloseFileHandle(full);
}

TEST(Simulator, EveryAllocationFailureGivesFourAndWritesNothing) {
  for (long n = 1;; ++n) {
    hmmtest::Run run;
    run.SetModel(SimModel());
    SetSimulation(run.record(), 3, 800, 8, 1e-5, -1);
    TempFile data, step;
    const long before = plat::AllocationCount();
    plat::ArmAllocationFailure(n);
    const HmmStatus status = SimulateHmmData(run.record(), data.handle(), step.handle());
    plat::ArmAllocationFailure(0);
    if (plat::AllocationCount() - before < n) {
      EXPECT_EQ(status, 0);
      EXPECT_GT(n, 5);
      break;
    }
    EXPECT_EQ(status, 4) << "allocation " << n;
    EXPECT_EQ(data.Contents(), "") << "allocation " << n;
    EXPECT_EQ(step.Contents(), "") << "allocation " << n;
    EXPECT_EQ(HmmArrayBytesInUse(), 0) << "allocation " << n;
    ASSERT_LT(n, 1000);
  }
}

}  // namespace
