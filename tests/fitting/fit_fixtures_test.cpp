// The fitting program's amplitude fit on the simulated tables of the shared
// fit fixtures, judged by a descent of the test's own from where the fit
// ended, on the very bins the fit read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fitting/amplitude_histogram.h"
#include "fitting/histogram_fit.h"
#include "numerics/fit/shared/fit_end.h"
#include "numerics/fit/shared/gaussian_mixture.h"
#include "tests/fitting/fit_document_fixture.h"
#include "tools/fitprobe/probe_fit.h"

namespace {

// The objective of a mixture of Gaussians on the bins, over free numbers:
// each weight is the size of its number (the objective divides by the
// mixture's mass), each width the size of its number but no less than the
// least one the fit allows.
struct Landscape {
  const MixtureHistogram* histogram;
  double leastSd;
  double operator()(const std::vector<double>& x) const {
    std::vector<double> p(x);
    for (std::size_t i = 0; i < p.size(); i += 3) {
      p[i] = std::fabs(p[i]);
      p[i + 2] = std::max(std::fabs(p[i + 2]), leastSd);
    }
    p.resize(kFitParameterCapacity, 0.0);
    return ComputeMixtureNegLogLikelihood(histogram, p.data(), kFitParameterCapacity);
  }
};

// Nelder and Mead's simplex from x with the given first steps, until its
// values agree to 1e-10; the best point and its value.
double NelderMead(const Landscape& f, std::vector<double>* x, const std::vector<double>& steps) {
  const std::size_t n = x->size();
  std::vector<std::vector<double>> simplex(n + 1, *x);
  std::vector<double> value(n + 1);
  for (std::size_t i = 0; i < n; ++i) simplex[i + 1][i] += steps[i];
  for (std::size_t i = 0; i <= n; ++i) value[i] = f(simplex[i]);
  const auto along = [&](const std::vector<double>& centre, const std::vector<double>& from, double t) {
    std::vector<double> y(n);
    for (std::size_t j = 0; j < n; ++j) y[j] = centre[j] + t * (from[j] - centre[j]);
    return y;
  };
  for (int iteration = 0; iteration < 20000; ++iteration) {
    std::vector<std::size_t> order(n + 1);
    for (std::size_t i = 0; i <= n; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return value[a] < value[b]; });
    const std::size_t best = order[0], worst = order[n], next = order[n - 1];
    if (value[worst] - value[best] < 1e-10) break;
    std::vector<double> centre(n, 0.0);
    for (std::size_t i = 0; i <= n; ++i)
      if (i != worst)
        for (std::size_t j = 0; j < n; ++j) centre[j] += simplex[i][j] / n;
    const std::vector<double> reflected = along(centre, simplex[worst], -1.0);
    const double fr = f(reflected);
    if (fr < value[best]) {
      const std::vector<double> expanded = along(centre, simplex[worst], -2.0);
      const double fe = f(expanded);
      simplex[worst] = fe < fr ? expanded : reflected;
      value[worst] = std::min(fe, fr);
    } else if (fr < value[next]) {
      simplex[worst] = reflected;
      value[worst] = fr;
    } else {
      const std::vector<double> contracted = along(centre, fr < value[worst] ? reflected : simplex[worst], 0.5);
      const double fc = f(contracted);
      if (fc < std::min(fr, value[worst])) {
        simplex[worst] = contracted;
        value[worst] = fc;
      } else {
        for (std::size_t i = 0; i <= n; ++i)
          if (i != best) {
            simplex[i] = along(simplex[best], simplex[i], 0.5);
            value[i] = f(simplex[i]);
          }
      }
    }
  }
  const std::size_t best = std::min_element(value.begin(), value.end()) - value.begin();
  *x = simplex[best];
  return value[best];
}

// What a descent of its own gains from a fit's end point p: the simplex,
// started again from its best point with steps of a tenth of each term's
// width in its mean and width and a twentieth of its weight, until a start
// gains less than a millionth.
double DescentGain(const MixtureHistogram& histogram, double leastSd, const std::vector<double>& p) {
  const Landscape f{&histogram, leastSd};
  std::vector<double> x(p);
  const double start = f(x);
  double best = start;
  for (int restart = 0; restart < 50; ++restart) {
    std::vector<double> steps(x.size());
    for (std::size_t i = 0; i < x.size(); i += 3) {
      const double width = std::max(std::fabs(x[i + 2]), leastSd);
      steps[i] = std::fabs(x[i]) / 20.0;
      steps[i + 1] = width / 10.0;
      steps[i + 2] = width / 10.0;
    }
    const double reached = NelderMead(f, &x, steps);
    const bool gainedMore = best - reached > 1e-6;
    best = std::min(best, reached);
    if (!gainedMore) break;
  }
  return start - best;
}

// A fixture table read as File > Open reads it, with room for all its events.
class RealDataFitFixtures : public ::testing::Test {
 protected:
  RealDataFitFixtures() : fixture_(FitDocumentFixture::Capacities{50000, 1000}) {}

  void Read(const char* name) {
    const std::string path = std::string(HOLMIRA_DATA_DIR) + "/fits/" + name;
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << "the fit fixture " << path << " is missing (HOLMIRA_DATA_DIR)";
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(fixture_.Read(text, name));
  }

  // The amplitude fit as fitprobe runs it (the open levels autoscaled, the
  // terms spread or at the start given), at the default settings.
  std::int32_t FitAmplitude(std::int32_t terms, const std::vector<double>& start = {}) {
    ProbeFitSetup setup;
    setup.components = terms;
    setup.amplitudeStart = start;
    if (!PrepareProbeFits(fixture_.frame(), setup)) return kFitRefused;
    fixture_.ClearMessages();
    HistogramFitRun run{};
    FitJob job{};
    if (!BuildFitHistogramJob(fixture_.frame(), kAmplitudeFitMethods, &run, &job)) return kFitRefused;
    double value = 0.0;
    return RunHistogramPowellFit(&job, &value);
  }

  const FitAmplitudeHistogramData& amplitude() { return fixture_.document()->amplitudeHistogram; }

  std::vector<double> Parameters() {
    std::vector<double> p(kFitParameterCapacity, 0.0);
    p.resize(GetFitAmplitudeParameters(&amplitude(), p.data(), kFitParameterCapacity));
    return p;
  }

  // The log-likelihood the fit-parameters window shows.
  double LogLikelihood() {
    const std::vector<double> p = Parameters();
    std::vector<double> q(p);
    q.resize(kFitParameterCapacity, 0.0);
    return ComputeFitAmplitudeSaturatedLogLikelihood(&amplitude()) -
           ComputeFitAmplitudeObjective(&amplitude(), q.data(), kFitParameterCapacity);
  }

  // What the test's own descent gains from the fit's end.
  double Gain() {
    FitAmplitudeHistogramView view;
    EXPECT_TRUE(DescribeFitAmplitudeHistogram(&amplitude(), &view));
    return DescentGain(view.histogram, FitAmplitudeTenthOfBin(&amplitude()), Parameters());
  }

  std::string Said() const {
    std::string text;
    for (const CaughtFitMessage& m : fixture_.messages()) text += m.text + "\n";
    return text;
  }

  FitDocumentFixture fixture_;
};

// The gain that the rule of a fit's end promises is left at an end that
// says "converged" (half the decrement at which the fit has arrived).
constexpr double kPromise = kFitScoreLimit / 2.0;

// Four terms started where a user placed them beside a broad level and two
// exact-value spikes: the first iteration's Newton step gains nothing, and
// the fit takes up Powell's iterations again instead of asking the same
// step again until the iteration limit. It ends on the two spikes, each a
// single bin, and no descent gains more than the promise from there.
TEST_F(RealDataFitFixtures, AFitWhoseNewtonStepGainsNothingGoesOnToItsOptimum) {
  ASSERT_NO_FATAL_FAILURE(Read("stall_spikes.evt"));
  const std::int32_t reason =
      FitAmplitude(4, {0.489, 0.803, 0.5, 0.184, 1.518, 0.5, 0.143, 1.908, 0.5, 0.184, 2.523, 0.5});
  EXPECT_EQ(reason, kFitCollapsed) << Said();
  EXPECT_NE(Said().find("The standard deviations of terms 2 and 4 have shrunk to a tenth of a bin"), std::string::npos)
      << Said();
  EXPECT_NEAR(amplitude().components[1].mean, 1.5125, amplitude().tickWidth / amplitude().binsPerTick);
  EXPECT_NEAR(amplitude().components[3].mean, 2.5125, amplitude().tickWidth / amplitude().binsPerTick);
  // Where it stalled, -22480; a descent from there reached -9195.5.
  EXPECT_GT(LogLikelihood(), -9195.5);
  EXPECT_LE(Gain(), kPromise);
}

// Two overlapping terms and few events: the objective's valley bends, and
// where it flattens the local model of the Newton step sees an optimum three
// standard errors short of the real one, which lies 0.06 further down the
// valley. The fit says "converged" only where no descent gains more than the
// promise: at the default limit of 20 iterations it is still on its way
// along the valley and says that it did not converge; with room it goes on
// to the optimum.
TEST_F(RealDataFitFixtures, AFitSaysConvergedOnlyWhereNoDescentGainsMoreThanThePromise) {
  ASSERT_NO_FATAL_FAILURE(Read("curved_valley.evt"));
  for (std::int32_t limit : {20, 100}) {
    SCOPED_TRACE(limit);
    fixture_.document()->amplitudeHistogram.maximumIterations = limit;
    const std::int32_t reason = FitAmplitude(2);
    const double gain = Gain();
    if (reason == kFitConverged) {
      EXPECT_LE(gain, kPromise);
      EXPECT_EQ(Said(), "");
    } else {
      EXPECT_EQ(reason, kFitNotConverged);
      EXPECT_EQ(Said(), "Exceeded the maximum iteration. The fit did not converge.\n");
    }
    if (limit == 100) {
      EXPECT_EQ(reason, kFitConverged);
      EXPECT_GT(LogLikelihood(), -95.2717 - kPromise);
    }
  }
}

// The highest iteration index a fit showed, through the windows' drawing hook.
std::int32_t gHighestShown = -1;
void NoteShownIteration(FitDocumentState*, FitMethodKind, std::int32_t iteration) {
  gHighestShown = std::max(gHighestShown, iteration);
}
const FitDriverHooks kNotingHooks = {NoteShownIteration, nullptr};

// Five overlapping levels: near the optimum Newton's steps close in by a
// steady factor of a few per iteration, so each leaves more than a tenth of
// what it gained however small both become, and the fit arrives there on
// the limit's last iterations. It says "converged" where no descent gains
// more than the promise, and shows no iteration beyond its limit.
TEST_F(RealDataFitFixtures, AFitClosingInSteadilyOnItsOptimumAtTheLimitSaysConverged) {
  ASSERT_NO_FATAL_FAILURE(Read("limit_arrival.evt"));
  gHighestShown = -1;
  const FitDriverHooks* previous = SetFitDriverHooks(&kNotingHooks);
  const std::int32_t reason = FitAmplitude(4);
  SetFitDriverHooks(previous);
  EXPECT_EQ(reason, kFitConverged) << Said();
  EXPECT_EQ(Said(), "");
  EXPECT_LE(Gain(), kPromise);
  EXPECT_GE(gHighestShown, 0);
  EXPECT_LE(gHighestShown + 1, amplitude().maximumIterations);
}

// Four levels each far narrower than a bin: every term of a four-term fit
// collapses onto a single bin, and the message asks for narrower bins
// instead of the removal of every term.
TEST_F(RealDataFitFixtures, AFitWhoseEveryTermCollapsedAsksForNarrowerBins) {
  ASSERT_NO_FATAL_FAILURE(Read("all_collapse.evt"));
  EXPECT_EQ(FitAmplitude(4), kFitCollapsed);
  EXPECT_EQ(Said(),
            "Every term's standard deviation has shrunk to a tenth of a bin: the current levels are narrower than the "
            "bins can show. Please make the bins narrower (more \"Bins/tick:\" in Amplitude Histogram Scaling) and "
            "fit again.\n");
}

}  // namespace
