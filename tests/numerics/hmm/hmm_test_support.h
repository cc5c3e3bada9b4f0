// Test helpers: a run record that owns its segments, and an independent
// generator of discrete-time Markov data with AR background noise.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "numerics/hmm/hmm.h"

namespace hmmtest {

// Builds input for the estimator tests: model parameters, simulated samples, and a run record
// whose pointers lead into buffers held by the same object. One ModelSpec can feed both sides,
// written into the record by Run and turned into samples by GenerateChain, so an estimate can be
// compared with the model that produced the data. AddSegment copies samples in and relinks the
// record, so the tests add their segments before they prepare the estimator. The vectors are
// indexed without size checks, so a per-state vector that is filled must cover all states.
struct ModelSpec {
  std::vector<double> levels;
  std::vector<double> excess;
  std::vector<double> pi;
  std::vector<std::vector<double>> rates;  // 1/s, diagonal ignored
  double sigma = 1e-12;
  std::vector<double> phi;
};

// A run record with the segments and result buffers it points at.
class Run {
 public:
  Run() : record_(std::make_unique<HmmRunRecord>()) {}
  // The destructor body runs before the members are destroyed, so the estimator is released while
  // the record and the segment buffers it refers to still exist.
  ~Run() { FreeHmmEstimator(record_.get(), 0); }
  // A copied record would keep raw pointers into the segment vectors of the object it came from.
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  HmmRunRecord* record() { return record_.get(); }

  void SetModel(const ModelSpec& m) {
    HmmRunRecord* r = record_.get();
    const int n = static_cast<int>(m.levels.size());
    r->stateCount = n;
    for (int i = 0; i < n; ++i) {
      r->stateValues[i].level = m.levels[i];
      r->stateValues[i].excessNoiseStd = m.excess.empty() ? 0.0 : m.excess[i];
      r->stateValues[i].initialProbability = m.pi.empty() ? 1.0 / n : m.pi[i];
      for (int j = 0; j < n; ++j) r->rates[i][j] = m.rates.empty() ? 0.0 : m.rates[i][j];
    }
    r->backgroundNoiseStd = m.sigma;
    r->arOrder = static_cast<int>(m.phi.size());
    for (std::size_t k = 0; k < m.phi.size(); ++k) r->arCoefficients[k] = m.phi[k];
  }

  void SetSettings(double dt, bool drift, int pointsPerVertex, double tolerance = 1e-6,
                   bool continuous = false) {
    HmmRunRecord* r = record_.get();
    r->samplingInterval = dt;
    // The record stores the opposite of the argument: drift wanted means 0 here.
    r->baselineDriftOff = drift ? 0 : 1;
    r->pointsPerVertex = pointsPerVertex;
    r->tolerance = tolerance;
    r->continuousTime = continuous ? -1 : 0;
  }

  // Adds a segment; the record is pointed at all segments added so far.
  void AddSegment(const std::vector<float>& samples, double initialBaseline = 0.0,
                  bool resultBuffers = true) {
    samples_.push_back(samples);
    states_.emplace_back(resultBuffers ? samples.size() : 0, -1);
    levels_.emplace_back(resultBuffers ? samples.size() : 0, 0.0f);
    segments_.push_back(SelectedSegment{});
    segments_.back().initialBaseline = initialBaseline;
    // push_back may move the segments to new storage, so the record's pointer has to be set again
    // after each one.
    Relink();
  }

  // Points the record at segments [first, first + count).
  void UseSegments(int first, int count) {
    record_->segments = segments_.data() + first;
    record_->segmentCount = count;
    std::int32_t longest = 0;
    for (int s = first; s < first + count; ++s)
      longest = std::max<std::int32_t>(longest, segments_[s].sampleCount);
    record_->longestSegmentLength = longest;
  }

  SelectedSegment& segment(int s) { return segments_[s]; }
  std::vector<std::int32_t>& states(int s) { return states_[s]; }
  // Values may be changed in place after linking, since the segment points at this storage;
  // changing the size could leave it with a stale pointer and count.
  std::vector<float>& samples(int s) { return samples_[s]; }
  int segmentCount() const { return static_cast<int>(segments_.size()); }

 private:
  void Relink() {
    for (std::size_t s = 0; s < segments_.size(); ++s) {
      SelectedSegment& g = segments_[s];
      g.sampleCount = static_cast<std::int32_t>(samples_[s].size());
      g.samples = samples_[s].data();
      // An empty vector's data() need not be null, so a segment without result buffers gets its
      // null pointer explicitly.
      g.stateSequence = states_[s].empty() ? nullptr : states_[s].data();
      g.levelSequence = levels_[s].empty() ? nullptr : levels_[s].data();
    }
    UseSegments(0, static_cast<int>(segments_.size()));
  }

  std::unique_ptr<HmmRunRecord> record_;
  std::vector<std::vector<float>> samples_;
  std::vector<std::vector<std::int32_t>> states_;
  std::vector<std::vector<float>> levels_;
  std::vector<SelectedSegment> segments_;
};

struct Generated {
  std::vector<float> y;
  std::vector<int> states;
};

// Discrete-time chain with per-sample transition matrix I + Q dt, AR
// background noise, white excess noise per state and an added baseline.
inline Generated GenerateChain(const ModelSpec& m, double dt, int count, std::uint64_t seed,
                               const std::vector<double>& baseline = {}) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::normal_distribution<double> normal(0.0, 1.0);
  const int n = static_cast<int>(m.levels.size());
  std::vector<std::vector<double>> a(n, std::vector<double>(n, 0.0));
  for (int i = 0; i < n; ++i) {
    double out = 0.0;
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      a[i][j] = m.rates[i][j] * dt;
      out += a[i][j];
    }
    // Rates times dt must sum to at most 1 per row. With rates 500 and 400 and dt 1e-4 the row is
    // 0.05, 0.04 and a stay probability of 0.91.
    a[i][i] = 1.0 - out;
  }
  Generated g;
  g.y.resize(count);
  g.states.resize(count);
  const int p = static_cast<int>(m.phi.size());
  std::vector<double> noise(count, 0.0);
  // The path starts in state 0 whatever m.pi says.
  int s = 0;
  // Start from the stationary behaviour of the noise: run it in first.
  std::vector<double> history(p, 0.0);
  for (int t = -200; t < count; ++t) {
    double v = m.sigma * normal(rng);
    for (int k = 0; k < p; ++k) v += m.phi[k] * history[k];
    for (int k = p - 1; k > 0; --k) history[k] = history[k - 1];
    if (p > 0) history[0] = v;
    if (t >= 0) noise[t] = v;
  }
  for (int t = 0; t < count; ++t) {
    if (t > 0) {
      const double u = uniform(rng);
      double sum = 0.0;
      // Rounding can leave the row sum just below 1; a draw above it then falls to the last state.
      int next = n - 1;
      for (int j = 0; j < n; ++j) {
        sum += a[s][j];
        if (u < sum) {
          next = j;
          break;
        }
      }
      s = next;
    }
    g.states[t] = s;
    double v = m.levels[s] + noise[t];
    if (!m.excess.empty()) v += m.excess[s] * normal(rng);
    if (!baseline.empty()) v += baseline[t];
    g.y[t] = static_cast<float>(v);
  }
  return g;
}

}  // namespace hmmtest
