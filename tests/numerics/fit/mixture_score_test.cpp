// The scores of both mixture likelihoods: their gradients are the slopes of
// the objectives, and their Fisher information is the curvature the
// objective has, on average, at its optimum.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "numerics/fit/shared/exponential_mixture.h"
#include "numerics/fit/shared/fit_engine.h"
#include "numerics/fit/shared/gaussian_mixture.h"

namespace {

constexpr std::int32_t kCap = kFitParameterCapacity;
using Square = double[kCap][kCap];

// A histogram of one kind with its own storage, filled with the expected
// counts of a mixture (so that the mixture is the optimum), some bins
// excluded.
struct Histogram {
  bool gaussian = true;
  std::vector<double> counts;
  std::vector<std::uint8_t> excluded;
  MixtureHistogram amplitude{};
  ExponentialHistogram duration{};

  double Objective(const std::vector<double>& p) const {
    double q[kCap] = {};
    std::copy(p.begin(), p.end(), q);
    return gaussian ? ComputeMixtureNegLogLikelihood(&amplitude, q, kCap)
                    : ComputeExponentialNegLogLikelihood(&duration, q, kCap);
  }
  void Score(const std::vector<double>& p, double* gradient, Square& information) const {
    double q[kCap] = {};
    std::copy(p.begin(), p.end(), q);
    const auto n = static_cast<std::int32_t>(p.size());
    if (gaussian) {
      ComputeMixtureScore(&amplitude, q, n, gradient, information);
    } else {
      ComputeExponentialScore(&duration, q, n, gradient, information);
    }
  }
};

// The bins hold N times each bin's share of the mixture's mass over the
// included bins (massOf(i) gives bin i's mass); returns N as counted.
template <typename MassOf>
double FillExpectedCounts(Histogram* h, double n, MassOf massOf) {
  double mass = 0.0, included = 0.0;
  for (std::size_t i = 0; i < h->counts.size(); ++i) {
    h->counts[i] = massOf(static_cast<std::int32_t>(i));
    if (!h->excluded[i]) mass += h->counts[i];
  }
  for (std::size_t i = 0; i < h->counts.size(); ++i) {
    h->counts[i] *= n / mass;
    if (!h->excluded[i]) included += h->counts[i];
  }
  return included;
}

// 120 bins of 0.05 pA from -1 pA holding N times the mass of the mixture;
// bins 0-9 and 60-64 excluded.
Histogram GaussianHistogram(const std::vector<double>& p, double n) {
  Histogram h;
  h.gaussian = true;
  const int bins = 120;
  h.counts.assign(bins, 0.0);
  h.excluded.assign(bins, 0);
  for (int i = 0; i < 10; ++i) h.excluded[i] = 1;
  for (int i = 60; i < 65; ++i) h.excluded[i] = 1;
  h.amplitude = {-1e-12, 0.05e-12, bins, h.counts.data(), h.excluded.data(), 0.0, static_cast<std::int32_t>(p.size() / 3)};
  double q[kCap] = {};
  std::copy(p.begin(), p.end(), q);
  h.amplitude.includedCount = FillExpectedCounts(&h, n, [&](std::int32_t i) {
    const double x0 = -1e-12 + i * 0.05e-12;
    return ComputeSweepGaussianMixtureBinMass(&h.amplitude, q, kCap, x0, x0 + 0.05e-12);
  });
  return h;
}

// Ten bins a decade from 10 us to 1 s, the first five excluded (a dead time).
Histogram ExponentialHistogramOf(const std::vector<double>& p, double n) {
  Histogram h;
  h.gaussian = false;
  const int bins = 50;
  h.counts.assign(bins, 0.0);
  h.excluded.assign(bins, 0);
  for (int i = 0; i < 5; ++i) h.excluded[i] = 1;
  h.duration = {-5.0, 0.1, bins, h.counts.data(), h.excluded.data(), 0.0, static_cast<std::int32_t>(p.size() / 2)};
  double q[kCap] = {};
  std::copy(p.begin(), p.end(), q);
  h.duration.includedCount = FillExpectedCounts(&h, n, [&](std::int32_t i) {
    return GetFitExponentialBinProbability(&h.duration, q, kCap, GetExponentialBinEdge(&h.duration, i),
                                           GetExponentialBinEdge(&h.duration, i + 1));
  });
  return h;
}

struct Case {
  const char* name;
  bool gaussian;
  std::vector<double> optimum;  // the mixture the counts come from
  std::vector<double> elsewhere;  // a point away from it
  std::vector<double> steps;      // finite-difference step per parameter
};

std::vector<Case> Cases() {
  return {
      {"two Gaussians",
       true,
       {0.6, 0.5e-12, 0.3e-12, 0.4, 1.4e-12, 0.4e-12},
       {0.5, 0.7e-12, 0.25e-12, 0.5, 1.2e-12, 0.5e-12},
       {1e-6, 1e-18, 1e-18, 1e-6, 1e-18, 1e-18}},
      {"three overlapping Gaussians",
       true,
       {0.5, 1.0e-12, 0.3e-12, 0.3, 1.6e-12, 0.3e-12, 0.2, 2.2e-12, 0.3e-12},
       {0.4, 1.1e-12, 0.35e-12, 0.35, 1.5e-12, 0.2e-12, 0.25, 2.4e-12, 0.4e-12},
       {1e-6, 1e-18, 1e-18, 1e-6, 1e-18, 1e-18, 1e-6, 1e-18, 1e-18}},
      {"two exponentials", false, {1e-3, 0.7, 2e-2, 0.3}, {2e-3, 0.5, 1e-2, 0.5}, {1e-9, 1e-6, 1e-8, 1e-6}},
      {"three exponentials",
       false,
       {3e-4, 0.5, 3e-3, 0.3, 4e-2, 0.2},
       {5e-4, 0.4, 2e-3, 0.4, 8e-2, 0.2},
       {1e-10, 1e-6, 1e-9, 1e-6, 1e-8, 1e-6}},
  };
}

Histogram Make(const Case& c, double n) {
  return c.gaussian ? GaussianHistogram(c.optimum, n) : ExponentialHistogramOf(c.optimum, n);
}

TEST(MixtureScore, GradientIsTheSlopeOfTheObjective) {
  for (const Case& c : Cases()) {
    const Histogram h = Make(c, 1e5);
    for (const std::vector<double>* at : {&c.optimum, &c.elsewhere}) {
      double gradient[kCap] = {};
      Square information = {};
      h.Score(*at, gradient, information);
      for (std::size_t i = 0; i < at->size(); ++i) {
        std::vector<double> up = *at, down = *at;
        up[i] += c.steps[i];
        down[i] -= c.steps[i];
        const double slope = (h.Objective(up) - h.Objective(down)) / (2 * c.steps[i]);
        // Central differences of an objective of about 1e5 carry a rounding
        // of about 1e-11 / step.
        const double scale = 1e-9 / c.steps[i] + std::fabs(slope) * 1e-6;
        EXPECT_NEAR(gradient[i], slope, scale) << c.name << ", parameter " << i << (at == &c.optimum ? " at the optimum" : "");
      }
    }
  }
}

// At the mixture the counts come from, the gradient vanishes and the
// objective's curvature is the Fisher information (the counts are their
// expectations, so observed and expected information agree).
TEST(MixtureScore, InformationIsTheCurvatureAtTheOptimum) {
  for (const Case& c : Cases()) {
    const Histogram h = Make(c, 1e5);
    double gradient[kCap] = {};
    Square information = {};
    h.Score(c.optimum, gradient, information);
    const std::size_t n = c.optimum.size();
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_NEAR(gradient[i] * c.steps[i], 0.0, 1e-3) << c.name << ", parameter " << i;
      for (std::size_t j = 0; j < n; ++j) {
        // The curvature from central differences of the analytic gradient.
        std::vector<double> up = c.optimum, down = c.optimum;
        up[j] += c.steps[j];
        down[j] -= c.steps[j];
        double gUp[kCap] = {}, gDown[kCap] = {};
        Square unused = {};
        h.Score(up, gUp, unused);
        h.Score(down, gDown, unused);
        const double curvature = (gUp[i] - gDown[i]) / (2 * c.steps[j]);
        const double size = std::sqrt(std::fabs(information[i][i] * information[j][j]));
        EXPECT_NEAR(information[i][j], curvature, 1e-4 * size) << c.name << ", entry " << i << "," << j;
      }
    }
  }
}

}  // namespace
