#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <random>
#include <vector>

#include "numerics/fit/shared/fit_engine.h"
#include "numerics/fit/shared/fit_line_search.h"

namespace {

// A fit kind without constraints: the parameters move freely.
void FreeStep(double* p, std::int32_t, double* d, std::int32_t, std::int32_t n, double t) {
  for (int i = 0; i < n; ++i) {
    d[i] *= t;
    p[i] += d[i];
  }
}
void NoNormalise(double*, std::int32_t, std::int32_t) {}
bool FreeLinePoint(double t, std::int32_t n, const double* p, std::int32_t, const double* d, std::int32_t,
                   double* out, std::int32_t) {
  for (int i = 0; i < n; ++i) out[i] = p[i] + t * d[i];
  return false;
}
bool FreeExtrapolate(double* ptt, std::int32_t, std::int32_t n, double* pt, std::int32_t, const double* p,
                     std::int32_t, double* xit, std::int32_t) {
  for (int i = 0; i < n; ++i) {
    ptt[i] = 2 * p[i] - pt[i] + 1e-30;
    xit[i] = p[i] - pt[i];
    pt[i] = p[i];
  }
  return false;
}

// The test's objective and its bookkeeping, reached through the frame.
struct Problem {
  std::function<double(const double*)> f;
  int evaluations = 0;
  int normalisations = 0;
  int redraws = 0;
  std::vector<int> progressIterations;
  std::vector<std::vector<double>> progressSeen;
  int refuseAtIteration = -1;
  // Refuses the showing after the last iteration (the second showing of
  // one iteration index), as a mixture clamping a term for display does.
  bool refuseFinalShowing = false;
  int n = 0;
};

double Objective(void* frame, const double* p, std::int32_t) {
  auto* pr = static_cast<Problem*>(frame);
  ++pr->evaluations;
  return pr->f(p);
}
void Redraw(void* frame) { ++static_cast<Problem*>(frame)->redraws; }
std::int32_t Progress(void* frame, double* p, std::int32_t, std::int32_t iteration) {
  auto* pr = static_cast<Problem*>(frame);
  const bool repeated = !pr->progressIterations.empty() && pr->progressIterations.back() == iteration;
  pr->progressIterations.push_back(iteration);
  pr->progressSeen.emplace_back(p, p + pr->n);
  if (pr->refuseFinalShowing && repeated) return -1;
  return iteration == pr->refuseAtIteration ? -1 : 0;
}

const FitMethodTable kFree = {FreeStep, NoNormalise, FreeLinePoint, Objective, FreeExtrapolate, Redraw, Progress};

// Hooks that record what the engine asked of the program.
struct Host {
  std::vector<std::int32_t> keys;  // waiting key-downs, front first
  std::vector<std::int32_t> reports;
  int begins = 0, ends = 0;
  std::int32_t limitSeen = -1;
  std::vector<std::string> order;
};
void Begin(void* doc, std::int32_t limit) {
  auto* h = static_cast<Host*>(doc);
  ++h->begins;
  h->limitSeen = limit;
  h->order.push_back("begin");
}
std::int32_t PeekKey(void* doc, std::int32_t* key) {
  auto* h = static_cast<Host*>(doc);
  if (h->keys.empty()) return 0;
  *key = h->keys.front();
  h->keys.erase(h->keys.begin());
  return 1;
}
void ReportStop(void* doc, std::int32_t reason, const FitJob*) {
  auto* h = static_cast<Host*>(doc);
  h->reports.push_back(reason);
  h->order.push_back("report");
}
void End(void* doc) {
  auto* h = static_cast<Host*>(doc);
  ++h->ends;
  h->order.push_back("end");
}
const FitRunHooks kHooks = {Begin, PeekKey, ReportStop, End};

FitJob MakeJob(Problem* problem, Host* host, const std::vector<double>& start, double scale = 1.0,
               const FitMethodTable* table = &kFree) {
  FitJob job{};
  job.document = host;
  job.frame = problem;
  job.methods = table;
  job.hooks = &kHooks;
  job.parameterCount = static_cast<std::int32_t>(start.size());
  problem->n = job.parameterCount;
  for (std::size_t i = 0; i < start.size(); ++i) {
    job.parameters[i] = start[i];
    job.directions[i][i] = scale;
  }
  job.tolerance = 1e-12;
  job.maxIterations = 200;
  return job;
}

// A quadratic with eigenvalues from 1 to 10^decades in a rotated basis, so
// that the coordinate directions are far from its axes; its least value is
// `bottom`, at the centre.
constexpr int kBowlDimensions = 6;
const std::vector<double> kBowlCentre = {0.5, -1.0, 2.0, 0.0, 3.0, -0.25};
std::function<double(const double*)> RotatedBowl(double bottom, double decades) {
  const int n = kBowlDimensions;
  std::mt19937 rng(17);
  std::normal_distribution<double> g(0, 1);
  // Random orthogonal basis by Gram-Schmidt.
  std::vector<std::vector<double>> q(n, std::vector<double>(n));
  for (int i = 0; i < n; ++i) {
    for (auto& v : q[i]) v = g(rng);
    for (int k = 0; k < i; ++k) {
      double dot = 0;
      for (int j = 0; j < n; ++j) dot += q[i][j] * q[k][j];
      for (int j = 0; j < n; ++j) q[i][j] -= dot * q[k][j];
    }
    double norm = 0;
    for (double v : q[i]) norm += v * v;
    for (double& v : q[i]) v /= std::sqrt(norm);
  }
  return [q, bottom, decades](const double* x) {
    double s = 0;
    for (int i = 0; i < kBowlDimensions; ++i) {
      double y = 0;
      for (int j = 0; j < kBowlDimensions; ++j) y += q[i][j] * (x[j] - kBowlCentre[j]);
      s += std::pow(10.0, decades * i / (kBowlDimensions - 1)) * y * y;
    }
    return bottom + s;
  };
}

TEST(Powell, IllConditionedQuadratic) {
  Problem pr;
  pr.f = RotatedBowl(1.0, 6.0);  // an offset, as a likelihood has: the tolerance is relative
  Host host;
  FitJob job = MakeJob(&pr, &host, std::vector<double>(kBowlDimensions, 0.0));
  job.maxIterations = 500;
  double value = -1;
  EXPECT_EQ(RunPowellFit(&job, &value), kFitConverged);
  for (int i = 0; i < kBowlDimensions; ++i) EXPECT_NEAR(job.parameters[i], kBowlCentre[i], 1e-4) << i;
  EXPECT_LT(value - 1.0, 1e-8);
}

TEST(Powell, Rosenbrock) {
  for (const auto& start : {std::vector<double>{-1.2, 1.0}, std::vector<double>{-1.0, 1.0, -1.0, 1.0}}) {
    const int n = static_cast<int>(start.size());
    Problem pr;
    pr.f = [n](const double* x) {
      double s = 0;
      for (int i = 0; i + 1 < n; ++i) s += 100 * std::pow(x[i + 1] - x[i] * x[i], 2) + std::pow(1 - x[i], 2);
      return s;
    };
    Host host;
    FitJob job = MakeJob(&pr, &host, start);
    job.tolerance = 1e-14;
    job.maxIterations = 1000;
    double value = -1;
    EXPECT_EQ(RunPowellFit(&job, &value), kFitConverged);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(job.parameters[i], 1.0, 1e-4) << "n=" << n << " i=" << i;
  }
}

// Thirty parameters, the full capacity: every array of the engine is used to
// its end (AddressSanitizer checks the bounds).
TEST(Powell, ThirtyParametersAndNoMore) {
  Problem pr;
  pr.f = [](const double* x) {
    double s = 0;
    for (int i = 0; i < 30; ++i) s += (1 + i) * (x[i] - 0.1 * i) * (x[i] - 0.1 * i);
    return s;
  };
  Host host;
  FitJob job = MakeJob(&pr, &host, std::vector<double>(30, 1.0));
  double value = -1;
  EXPECT_EQ(RunPowellFit(&job, &value), kFitConverged);
  for (int i = 0; i < 30; ++i) EXPECT_NEAR(job.parameters[i], 0.1 * i, 1e-5);
  for (std::int32_t bad : {0, -1, 31, 1000}) {
    FitJob refused = MakeJob(&pr, &host, {1.0});
    refused.parameterCount = bad;
    const int before = pr.evaluations;
    EXPECT_EQ(RunPowellFit(&refused, &value), kFitRefused) << bad;
    EXPECT_EQ(pr.evaluations, before);
  }
}

TEST(Powell, ZeroIterationsEvaluatesNothing) {
  Problem pr;
  pr.f = [](const double* x) { return x[0] * x[0]; };
  Host host;
  FitJob job = MakeJob(&pr, &host, {3.0});
  job.maxIterations = 0;
  double value = -1;
  EXPECT_EQ(RunPowellFit(&job, &value), kFitNotConverged);
  EXPECT_EQ(pr.evaluations, 0);
  EXPECT_TRUE(pr.progressIterations.empty());
  EXPECT_EQ(host.reports, std::vector<std::int32_t>{kFitNotConverged});
  EXPECT_EQ(pr.redraws, 1);
  EXPECT_EQ(host.begins, 1);
  EXPECT_EQ(host.limitSeen, 0);
  EXPECT_EQ(host.order, (std::vector<std::string>{"begin", "report", "end"}));
  EXPECT_EQ(job.parameters[0], 3.0);
}

TEST(Powell, ConstantObjectiveConvergesInFirstIteration) {
  Problem pr;
  pr.f = [](const double*) { return 5.0; };
  Host host;
  FitJob job = MakeJob(&pr, &host, {1.0, 2.0});
  double value = -1;
  EXPECT_EQ(RunPowellFit(&job, &value), kFitConverged);
  EXPECT_EQ(value, 5.0);
  // The flat line searches still moved the parameters: the display gets
  // them once more, for the same iteration.
  EXPECT_EQ(pr.progressIterations, (std::vector<int>{0, 0}));
  EXPECT_EQ(pr.progressSeen.back()[0], job.parameters[0]);
  EXPECT_TRUE(host.reports.empty());
  EXPECT_EQ(pr.redraws, 1);
  EXPECT_EQ(host.ends, 1);
}

TEST(Powell, IterationLimitReportsAndShowsFinalParameters) {
  Problem pr;
  pr.f = [](const double* x) { return 100 * std::pow(x[1] - x[0] * x[0], 2) + std::pow(1 - x[0], 2); };
  Host host;
  FitJob job = MakeJob(&pr, &host, {-1.2, 1.0});
  job.maxIterations = 3;
  double value = -1;
  EXPECT_EQ(RunPowellFit(&job, &value), kFitNotConverged);
  EXPECT_EQ(host.reports, std::vector<std::int32_t>{kFitNotConverged});
  // Iterations counted from 0; the final parameters reach the display after
  // the last iteration's line searches.
  EXPECT_EQ(pr.progressIterations, (std::vector<int>{0, 1, 2, 2}));
  EXPECT_EQ(pr.progressSeen.back()[0], job.parameters[0]);
  EXPECT_EQ(pr.progressSeen.back()[1], job.parameters[1]);
  EXPECT_NEAR(value, pr.f(job.parameters), 1e-12);
}

TEST(Powell, ConvergedRunShowsTheFinalParameters) {
  Problem pr;
  pr.f = [](const double* x) { return (x[0] - 1) * (x[0] - 1) + 4 * (x[1] + 2) * (x[1] + 2); };
  Host host;
  FitJob job = MakeJob(&pr, &host, {0.0, 0.0});
  double value = -1;
  ASSERT_EQ(RunPowellFit(&job, &value), kFitConverged);
  ASSERT_FALSE(pr.progressSeen.empty());
  EXPECT_EQ(pr.progressSeen.back()[0], job.parameters[0]);
  EXPECT_EQ(pr.progressSeen.back()[1], job.parameters[1]);
}

// The showing after the stop keeps the final parameters on display. When it
// had to move a term (back into the visible range) the document no longer
// holds the fit's result, so the fit says so instead of reporting its end.
TEST(Powell, AFinalShowingThatMovesATermStopsOutOfRange) {
  for (int maxIterations : {200, 3}) {
    Problem pr;
    // The valley's floor lies at 1, so a relative tolerance ends the run
    // while the parameters still move.
    pr.f = [](const double* x) { return 100 * std::pow(x[1] - x[0] * x[0], 2) + std::pow(1 - x[0], 2) + 1; };
    pr.refuseFinalShowing = true;
    Host host;
    FitJob job = MakeJob(&pr, &host, {-1.2, 1.0});
    job.maxIterations = maxIterations;
    job.tolerance = 1e-8;
    double value = -1;
    EXPECT_EQ(RunPowellFit(&job, &value), kFitOutOfRange) << maxIterations;
    EXPECT_EQ(host.reports, std::vector<std::int32_t>{kFitOutOfRange}) << maxIterations;
    ASSERT_GE(pr.progressIterations.size(), 2u);
    const std::size_t last = pr.progressIterations.size() - 1;
    EXPECT_EQ(pr.progressIterations[last], pr.progressIterations[last - 1]) << "the final showing was made";
  }
}

TEST(Powell, RefusedProgressStops) {
  Problem pr;
  pr.f = [](const double* x) { return x[0] * x[0]; };
  pr.refuseAtIteration = 0;
  Host host;
  FitJob job = MakeJob(&pr, &host, {2.0});
  double value = -1;
  EXPECT_EQ(RunPowellFit(&job, &value), kFitOutOfRange);
  EXPECT_EQ(host.reports, std::vector<std::int32_t>{kFitOutOfRange});
  EXPECT_EQ(pr.evaluations, 0);
  EXPECT_EQ(host.order, (std::vector<std::string>{"begin", "report", "end"}));
  EXPECT_EQ(pr.redraws, 1);
}

TEST(Powell, BreakKeyStopsOtherKeysAreDiscarded) {
  Problem pr;
  pr.f = [](const double* x) { return 100 * std::pow(x[1] - x[0] * x[0], 2) + std::pow(1 - x[0], 2); };
  Host host;
  host.keys = {65, 13};  // not the break key: swallowed, the fit goes on
  FitJob job = MakeJob(&pr, &host, {-1.2, 1.0});
  job.maxIterations = 2;
  double value = -1;
  EXPECT_EQ(RunPowellFit(&job, &value), kFitNotConverged);
  EXPECT_TRUE(host.keys.empty());

  Problem pr2;
  pr2.f = pr.f;
  Host host2;
  host2.keys = {65, kFitBreakKey, 66};
  FitJob job2 = MakeJob(&pr2, &host2, {-1.2, 1.0});
  EXPECT_EQ(RunPowellFit(&job2, &value), kFitAborted);
  EXPECT_EQ(host2.reports, std::vector<std::int32_t>{kFitAborted});
  EXPECT_EQ(pr2.evaluations, 0);  // stopped before the first line search
  EXPECT_EQ(host2.keys, std::vector<std::int32_t>{66});
  EXPECT_EQ(job2.parameters[0], -1.2);
}

// Without hooks the engine runs all the same (the fitting program may pass none).
TEST(Powell, RunsWithoutHooks) {
  Problem pr;
  pr.f = [](const double* x) { return (x[0] - 2) * (x[0] - 2); };
  Host host;
  FitJob job = MakeJob(&pr, &host, {0.0});
  job.hooks = nullptr;
  double value = -1;
  EXPECT_EQ(RunPowellFit(&job, &value), kFitConverged);
  EXPECT_NEAR(job.parameters[0], 2.0, 1e-6);
}

// ---------------------------------------------------------------- how a fit ends
// The score of a test objective: its gradient and a positive definite
// stand-in for the Fisher information (the Gauss-Newton matrix of a sum of
// squares, or the Hessian of a quadratic).
using ScoreOf = std::function<void(const double* x, double* g, double (*info)[kFitParameterCapacity])>;
ScoreOf gScore;
// A null information asks for the gradient alone.
void Score(void*, const double* p, std::int32_t, double* g, double (*info)[kFitParameterCapacity]) {
  static double scratch[kFitParameterCapacity][kFitParameterCapacity];
  gScore(p, g, info ? info : scratch);
}

// A narrow curved valley whose floor falls by only 0.4 from (0, 0) to its
// optimum at (2, 4), 1000 above 0: Powell's iterations gain almost nothing
// far from the optimum, and the tolerance alone would end them short of it.
double Banana(const double* x) { return 1000.0 + 1e4 * std::pow(x[1] - x[0] * x[0], 2) + 0.1 * std::pow(x[0] - 2.0, 2); }
void BananaScore(const double* x, double* g, double (*info)[kFitParameterCapacity]) {
  // Residuals r1 = 100 (x1 - x0^2), r2 = sqrt(0.1) (x0 - 2).
  const double r1 = 100.0 * (x[1] - x[0] * x[0]), r2 = std::sqrt(0.1) * (x[0] - 2.0);
  const double j10 = -200.0 * x[0], j11 = 100.0, j20 = std::sqrt(0.1);
  g[0] = 2.0 * (r1 * j10 + r2 * j20);
  g[1] = 2.0 * r1 * j11;
  info[0][0] = 2.0 * (j10 * j10 + j20 * j20);
  info[0][1] = info[1][0] = 2.0 * j10 * j11;
  info[1][1] = 2.0 * j11 * j11;
}

// 1000 + 50 (x0 - a)^2 + 50 (x1 - 2)^2, with its optimum at x0 = a.
std::function<double(const double*)> Bowl(double a) {
  return [a](const double* x) { return 1000.0 + 50.0 * std::pow(x[0] - a, 2) + 50.0 * std::pow(x[1] - 2.0, 2); };
}
ScoreOf BowlScore(double a) {
  return [a](const double* x, double* g, double (*info)[kFitParameterCapacity]) {
    g[0] = 100.0 * (x[0] - a);
    g[1] = 100.0 * (x[1] - 2.0);
    info[0][0] = info[1][1] = 100.0;
    info[0][1] = info[1][0] = 0.0;
  };
}

// Two weights (parameters 0 and 2, normalised to sum 1) and a mean
// (parameter 1): 500 + 400 (w0 - a)^2 + 30 (x1 - 1.5)^2 over the
// normalised weights.
const FitMethodTable kWeights = {FreeStep,
                                 [](double* p, std::int32_t, std::int32_t) {
                                   const double sum = p[0] + p[2];
                                   p[0] /= sum;
                                   p[2] /= sum;
                                 },
                                 [](double t, std::int32_t n, const double* q, std::int32_t, const double* dir,
                                    std::int32_t, double* out, std::int32_t) {
                                   bool flagged = false;
                                   for (int i = 0; i < n; ++i) out[i] = q[i] + t * dir[i];
                                   flagged = out[0] < 0.0 || out[2] < 0.0;
                                   return flagged;
                                 },
                                 Objective,
                                 FreeExtrapolate,
                                 Redraw,
                                 Progress};
std::function<double(const double*)> Weighted(double a) {
  return [a](const double* x) {
    const double w0 = x[0] / (x[0] + x[2]);
    return 500.0 + 400.0 * std::pow(w0 - a, 2) + 30.0 * std::pow(x[1] - 1.5, 2);
  };
}
ScoreOf WeightedScore(double a) {
  return [a](const double* x, double* g, double (*info)[kFitParameterCapacity]) {
    const double s = x[0] + x[2], w0 = x[0] / s;
    const double dw0 = x[2] / (s * s), dw2 = -x[0] / (s * s);
    g[0] = 800.0 * (w0 - a) * dw0;
    g[1] = 60.0 * (x[1] - 1.5);
    g[2] = 800.0 * (w0 - a) * dw2;
    const double d[3] = {dw0, 0.0, dw2};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) info[i][j] = 800.0 * d[i] * d[j];
    info[1][1] = 60.0;
  };
}

// Every way a likelihood fit ends, from the one rule: it has converged only
// where its Newton decrement is negligible; a held parameter less than a
// standard error above its lower limit there is a collapsed term; the iteration limit, a refused showing
// and the break key stop it anywhere.
TEST(FitEnd, EveryEndFollowsTheOneRule) {
  struct Case {
    const char* name;
    std::function<double(const double*)> f;
    ScoreOf score;
    const FitMethodTable* table;
    std::vector<double> start;
    std::vector<double> optimum;  // where it ends, when it converges or collapses
    std::int32_t maxIterations;
    std::int32_t reason;
    int heldLow = -1, heldHigh = -1;  // a parameter held at 0 from below, or at 1 from above
    int lastIteration = -1;           // the last iteration shown, where it matters
  };
  const Case cases[] = {
      {"a curved valley", Banana, BananaScore, &kFree, {0.0, 0.0}, {2.0, 4.0}, 200, kFitConverged},
      {"a curved valley from the far side", Banana, BananaScore, &kFree, {-1.0, 1.0}, {2.0, 4.0}, 200, kFitConverged},
      {"an iteration limit", Banana, BananaScore, &kFree, {-1.0, 1.0}, {}, 2, kFitNotConverged},
      {"a collapsed term", Bowl(-1.0), BowlScore(-1.0), &kFree, {1.0, 0.0}, {0.0, 2.0}, 20, kFitCollapsed, 0},
      {"a held parameter half a standard error above its limit", Bowl(0.05), BowlScore(0.05), &kFree, {1.0, 0.0},
       {0.05, 2.0}, 20, kFitCollapsed, 0},
      {"a held parameter standard errors above its limit", Bowl(0.5), BowlScore(0.5), &kFree, {1.0, 0.0},
       {0.5, 2.0}, 20, kFitConverged, 0},
      {"a held parameter at its upper limit", Bowl(3.0), BowlScore(3.0), &kFree, {0.0, 0.0}, {1.0, 2.0}, 20,
       kFitConverged, -1, 0},
      {"a weight at its limit", Weighted(-0.2), WeightedScore(-0.2), &kWeights, {0.5, 1.0, 0.5}, {0.0, 1.5, 1.0},
       20, kFitConverged},
      {"a fit starting at its optimum, which one more iteration confirms", Weighted(0.3), WeightedScore(0.3),
       &kWeights, {0.3, 1.5, 0.7}, {0.3, 1.5, 0.7}, 20, kFitConverged, -1, -1, 1},
      // The limit bounds the search, not the check of where it ended: an
      // arrival at the limit's last iteration is still confirmed, by an
      // iteration shown under the last one's index.
      {"a fit that arrives at its last iteration, confirmed after it", Weighted(0.3), WeightedScore(0.3), &kWeights,
       {0.3, 1.5, 0.7}, {0.3, 1.5, 0.7}, 1, kFitConverged, -1, -1, 0},
  };
  for (const Case& c : cases) {
    Problem pr;
    pr.f = c.f;
    gScore = c.score;
    Host host;
    FitJob job = MakeJob(&pr, &host, c.start, 0.5, c.table);
    job.tolerance = 1e-4;
    job.maxIterations = c.maxIterations;
    job.score = Score;
    for (std::size_t i = 0; i < c.start.size(); ++i) {
      job.limits.lower[i] = -HUGE_VAL;
      job.limits.upper[i] = HUGE_VAL;
    }
    if (c.table == &kWeights) {
      job.limits.lower[0] = job.limits.lower[2] = 0.0;
      job.limits.weightFirst = 0;
      job.limits.weightStride = 2;
    }
    // The engine holds a held parameter within its limits, as it raises a
    // standard deviation to a tenth of a bin; the progress step only shows.
    if (c.heldLow >= 0) {
      job.limits.lower[c.heldLow] = 0.0;
      job.limits.held[c.heldLow] = 1;
    }
    if (c.heldHigh >= 0) {
      job.limits.upper[c.heldHigh] = 1.0;
      job.limits.held[c.heldHigh] = 1;
    }
    double value = 0;
    const std::int32_t reason = RunPowellFit(&job, &value);
    EXPECT_EQ(reason, c.reason) << c.name << " after " << pr.progressIterations.back();
    EXPECT_EQ(host.reports, reason == kFitConverged ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{reason})
        << c.name;
    // The display holds the parameters the fit ended with.
    ASSERT_FALSE(pr.progressSeen.empty()) << c.name;
    for (std::size_t i = 0; i < c.start.size(); ++i) EXPECT_EQ(pr.progressSeen.back()[i], job.parameters[i]) << c.name;
    // Every showing holds the held parameters within their limits.
    for (const std::vector<double>& seen : pr.progressSeen) {
      if (c.heldLow >= 0) {
        EXPECT_GE(seen[c.heldLow], 0.0) << c.name;
      }
      if (c.heldHigh >= 0) {
        EXPECT_LE(seen[c.heldHigh], 1.0) << c.name;
      }
    }
    // No iteration is shown beyond the limit, not even the one that
    // confirms an arrival at its last iteration.
    EXPECT_LE(pr.progressIterations.back(), c.maxIterations - 1) << c.name;
    if (c.lastIteration >= 0) {
      EXPECT_EQ(pr.progressIterations.back(), c.lastIteration) << c.name;
    }
    if (c.optimum.empty()) continue;
    // Within a thousandth of the optimum's value; the parameters no nearer
    // than that allows along the valley's flat floor.
    std::vector<double> best = c.optimum;
    EXPECT_NEAR(value, c.f(best.data()), 1e-3) << c.name;
    for (std::size_t i = 0; i < c.start.size(); ++i) EXPECT_NEAR(job.parameters[i], c.optimum[i], 0.3) << c.name << " " << i;
  }
}

// A Newton step that gains nothing is not asked again from where it left
// the fit: the fit goes back to Powell's iterations, with fresh directions
// where its set has collapsed, and reaches its optimum (1, 2). Where the
// fit first stands, the score misleads the Newton step as a held weight or
// width can: it is the gradient of a bowl of the same curvature whose
// centre lies along the objective's contour through that point, so the
// step runs along the contour, promises much and gains nothing.
TEST(FitEnd, AFruitlessNewtonStepIsNotRepeatedFromWhereItLeftTheFit) {
  const double curvature[2][2] = {{100.0, 60.0}, {60.0, 100.0}};
  for (bool collapsedSet : {false, true}) {
    SCOPED_TRACE(collapsedSet ? "a collapsed direction set" : "an intact direction set");
    Problem pr;
    pr.f = [](const double* x) {
      const double a = x[0] - 1.0, b = x[1] - 2.0;
      return 1000.0 + 50.0 * a * a + 50.0 * b * b + 60.0 * a * b;
    };
    bool misled = false;
    double first[2] = {}, centre[2] = {};
    gScore = [&](const double* x, double* g, double (*info)[kFitParameterCapacity]) {
      double d[2] = {x[0] - 1.0, x[1] - 2.0};
      if (!misled) {
        // Along the contour, as far as 2000 in units of the curvature.
        misled = true;
        first[0] = x[0];
        first[1] = x[1];
        const double slope[2] = {100.0 * d[0] + 60.0 * d[1], 60.0 * d[0] + 100.0 * d[1]};
        const double along[2] = {-slope[1], slope[0]};
        const double length = along[0] * (100.0 * along[0] + 60.0 * along[1]) + along[1] * (60.0 * along[0] + 100.0 * along[1]);
        for (int i = 0; i < 2; ++i) centre[i] = first[i] + along[i] * std::sqrt(2000.0 / length);
      }
      if (std::hypot(x[0] - first[0], x[1] - first[1]) < 1e-3)
        for (int i = 0; i < 2; ++i) d[i] = x[i] - centre[i];
      for (int i = 0; i < 2; ++i) {
        g[i] = curvature[i][0] * d[0] + curvature[i][1] * d[1];
        for (int j = 0; j < 2; ++j) info[i][j] = curvature[i][j];
      }
    };
    Host host;
    FitJob job = MakeJob(&pr, &host, {0.0, 0.0}, 0.5);
    if (collapsedSet) job.directions[1][1] = 0.0;
    job.tolerance = 1e-4;
    job.maxIterations = 40;
    job.score = Score;
    for (int i = 0; i < 2; ++i) {
      job.limits.lower[i] = -HUGE_VAL;
      job.limits.upper[i] = HUGE_VAL;
    }
    double value = 0;
    EXPECT_EQ(RunPowellFit(&job, &value), kFitConverged) << "after " << pr.progressIterations.back();
    EXPECT_NEAR(job.parameters[0], 1.0, 1e-3);
    EXPECT_NEAR(job.parameters[1], 2.0, 1e-3);
  }
}

// A collapsed end marks every held parameter less than a standard error
// above its lower limit, whatever the others: here parameter 0 lies 0.5
// standard errors above its limit, and parameter 1, nearer to its own in
// value, 3 standard errors (or, in the second case, also 0.5).
TEST(FitEnd, ACollapsedEndMarksEveryParameterWithinAStandardErrorOfItsLimit) {
  struct Case {
    double optimum1;
    std::vector<std::uint8_t> collapsed;
  };
  const Case cases[] = {{0.03, {1, 0}}, {0.005, {1, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.optimum1);
    const double b = c.optimum1;
    Problem pr;
    pr.f = [b](const double* x) { return 1000.0 + 50.0 * std::pow(x[0] - 0.05, 2) + 5000.0 * std::pow(x[1] - b, 2); };
    gScore = [b](const double* x, double* g, double (*info)[kFitParameterCapacity]) {
      g[0] = 100.0 * (x[0] - 0.05);
      g[1] = 10000.0 * (x[1] - b);
      info[0][0] = 100.0;
      info[1][1] = 10000.0;
      info[0][1] = info[1][0] = 0.0;
    };
    Host host;
    FitJob job = MakeJob(&pr, &host, {0.5, 0.5}, 0.5);
    job.tolerance = 1e-4;
    job.maxIterations = 20;
    job.score = Score;
    for (int i = 0; i < 2; ++i) {
      job.limits.lower[i] = 0.0;
      job.limits.upper[i] = HUGE_VAL;
      job.limits.held[i] = 1;
    }
    double value = 0;
    ASSERT_EQ(RunPowellFit(&job, &value), kFitCollapsed);
    EXPECT_EQ(std::vector<std::uint8_t>(job.collapsed, job.collapsed + 2), c.collapsed);
    EXPECT_EQ(std::count(job.collapsed + 2, job.collapsed + kFitParameterCapacity, 0), kFitParameterCapacity - 2);
  }
}

// A fit whose score is no number can tell nothing of where it stands: it
// goes on until the iteration limit says that it did not converge.
TEST(FitEnd, AScoreThatIsNoNumberNeverEndsConverged) {
  Problem pr;
  pr.f = Bowl(1.0);
  gScore = [](const double*, double* g, double (*info)[kFitParameterCapacity]) {
    g[0] = g[1] = NAN;
    info[0][0] = info[1][1] = 1.0;
    info[0][1] = info[1][0] = 0.0;
  };
  Host host;
  FitJob job = MakeJob(&pr, &host, {0.0, 0.0});
  job.tolerance = 1e-4;
  job.maxIterations = 5;
  job.score = Score;
  double value = 0;
  EXPECT_EQ(RunPowellFit(&job, &value), kFitNotConverged);
}

// Points of a line held within limits: beyond a limit the objective is taken
// at the limit; a held point that the kind forbids still costs 1e12.
TEST(LineSearch, LinesWithLimitsHoldTheirPoints) {
  Problem pr;
  pr.f = [](const double* x) { return x[0] * 10.0 + x[1]; };
  FitParameterLimits limits{};
  limits.lower[0] = 1.0;
  limits.upper[0] = 2.0;
  limits.held[0] = 1;
  // Limits of the second parameter, but not held.
  limits.lower[1] = -1.0;
  limits.upper[1] = 1.0;
  const double p[2] = {1.5, 0.0}, d[2] = {1.0, 1.0};
  const FitLine line{&pr, &kFree, p, d, 2, &limits};
  EXPECT_EQ(EvaluateAlongLine(&line, 3.0), 2.0 * 10.0 + 3.0);
  EXPECT_EQ(EvaluateAlongLine(&line, -3.0), 1.0 * 10.0 - 3.0);
  EXPECT_EQ(EvaluateAlongLine(&line, 0.25), 1.75 * 10.0 + 0.25);
  static const FitMethodTable kNegativeForbidden = {
      FreeStep, NoNormalise,
      [](double t, std::int32_t n, const double* q, std::int32_t, const double* dir, std::int32_t, double* out,
         std::int32_t) {
        bool flagged = false;
        for (int i = 0; i < n; ++i) {
          out[i] = q[i] + t * dir[i];
          flagged = flagged || out[i] < 0.0;
        }
        return flagged;
      },
      Objective, FreeExtrapolate, Redraw, Progress};
  // The second parameter has no limit to hold it above 0.
  const FitLine forbidden{&pr, &kNegativeForbidden, p, d, 2, &limits};
  EXPECT_EQ(EvaluateAlongLine(&forbidden, -3.0), 1e12);
  EXPECT_EQ(EvaluateAlongLine(&forbidden, 3.0), 23.0);
}

// ---------------------------------------------------------------- line search

TEST(LineSearch, BracketsAndFindsMinimumOnTheLine) {
  Problem pr;
  pr.f = [](const double* x) { return std::pow(x[0] - 7.3, 2) + 1.0; };
  const double p[1] = {0.0}, d[1] = {1.0};
  const FitLine line{&pr, &kFree, p, d, 1, nullptr};
  double a = 0, b = 1, c = 0, fa = 0, fb = 0, fc = 0;
  BracketMinimum(&line, &a, &b, &c, &fa, &fb, &fc);
  EXPECT_LT(std::min(a, c), 7.3);
  EXPECT_GT(std::max(a, c), 7.3);
  EXPECT_LT(fb, fa);
  EXPECT_LT(fb, fc);
  double xmin = 0;
  const double fmin = MinimiseBrent(&line, a, b, c, 1e-40, 100, &xmin);
  EXPECT_NEAR(xmin, 7.3, 1e-8);
  EXPECT_NEAR(fmin, 1.0, 1e-15);

  // MinimiseAlongLine moves p and leaves the displacement in the direction.
  double q[1] = {0.0}, dir[1] = {2.0};
  double result = 0;
  MinimiseAlongLine(&pr, &kFree, q, kFitParameterCapacity, dir, kFitParameterCapacity, 1, 100, &result);
  EXPECT_NEAR(q[0], 7.3, 1e-8);
  EXPECT_NEAR(dir[0], 7.3, 1e-8);
  EXPECT_NEAR(result, 1.0, 1e-15);
}

TEST(LineSearch, BrentStopsAtItsIterationLimit) {
  Problem pr;
  pr.f = [](const double* x) { return std::pow(x[0] - 0.3, 2); };
  const double p[1] = {0.0}, d[1] = {1.0};
  const FitLine line{&pr, &kFree, p, d, 1, nullptr};
  double xmin = -1;
  pr.evaluations = 0;
  MinimiseBrent(&line, -1.0, 0.9, 1.0, 1e-40, 2, &xmin);
  EXPECT_EQ(pr.evaluations, 3);  // the start point and two iterations
  pr.evaluations = 0;
  const double f0 = MinimiseBrent(&line, -1.0, 0.9, 1.0, 1e-40, 0, &xmin);
  EXPECT_EQ(xmin, 0.9);
  EXPECT_NEAR(f0, 0.36, 1e-15);
}

TEST(LineSearch, FlaggedPointsCostWithoutEvaluation) {
  static const FitMethodTable flagged = {
      FreeStep, NoNormalise,
      [](double, std::int32_t, const double*, std::int32_t, const double*, std::int32_t, double*, std::int32_t) {
        return true;
      },
      Objective, FreeExtrapolate, Redraw, Progress};
  Problem pr;
  pr.f = [](const double*) { return 0.0; };
  const double p[1] = {0.0}, d[1] = {1.0};
  const FitLine line{&pr, &flagged, p, d, 1, nullptr};
  EXPECT_EQ(EvaluateAlongLine(&line, 0.5), 1e12);
  EXPECT_EQ(pr.evaluations, 0);
  double a = 1, b = 2, c = 3;
  ShiftTriple(&a, &b, &c, 4);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 3);
  EXPECT_EQ(c, 4);
}

}  // namespace
