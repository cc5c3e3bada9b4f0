// fitprobe --fit: both Automatic Fits on the open levels of a read table,
// reported as members of the probe's JSON.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "fitting/document.h"
#include "tests/fitting/fit_document_fixture.h"
#include "tools/fitprobe/fitprobe.h"
#include "tools/fitprobe/probe_fit.h"

namespace {

// The numbers that follow "key": in the text, in order ("null" skipped).
std::vector<double> Values(const std::string& json, const std::string& key) {
  std::vector<double> values;
  const std::string marker = "\"" + key + "\":";
  for (std::size_t at = json.find(marker); at != std::string::npos; at = json.find(marker, at + 1)) {
    const char* start = json.c_str() + at + marker.size();
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    if (end != start) values.push_back(value);
  }
  return values;
}

class ProbeFitTest : public FitScratchFolderTest {
 protected:
  // One 20 s sweep of openings to about 2 pA (mean dwell 5 ms) and closings
  // (50 ms), from a seeded generator.
  std::string WriteTable() {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::string text = "5\r\nFile\r\nUndefined\r\nSweeps\r\n1\t20.000000\t0.000000\t20.000000\t0\t0\r\nSegments\r\nEvents\r\n";
    double t = 0.0;
    for (bool open = true;; open = !open) {
      t += -(open ? 0.05 : 0.005) * std::log(1.0 - uniform(rng));
      if (t >= 19.9) break;
      const double amplitude = 2e-12 + 0.1e-12 * (uniform(rng) - 0.5);
      char line[160];
      std::snprintf(line, sizeof line, "1\t%.8f\t%.7E\t%.7E\t%d\t0.0000000E+00\r\n", t, open ? 0.0 : amplitude,
                    open ? amplitude : 0.0, open ? 1 : 0);
      text += line;
    }
    const std::filesystem::path path = dir_ / "dwells.evt";
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
};

TEST_F(ProbeFitTest, FitsTheOpenLevelsAndReportsBothFits) {
  FitProbeRequest request;
  request.table = WriteTable();
  request.fitComponents = 1;
  bool ok = false;
  const std::string json = RunFitProbe(request, &ok);
  ASSERT_TRUE(ok) << json;
  EXPECT_NE(json.find(",\"amplitudeFit\":{\"components\":[{\"weight\":1,\"mean\":"), std::string::npos) << json;
  EXPECT_NE(json.find(",\"durationFit\":{\"components\":[{\"weight\":1,\"tau\":"), std::string::npos) << json;
  EXPECT_EQ(Values(json, "status"), (std::vector<double>{0, 0})) << json;
  // The open amplitudes lie within 2 +- 0.05 pA; the open dwells have a mean of 5 ms.
  ASSERT_EQ(Values(json, "mean").size(), 1u);
  EXPECT_NEAR(Values(json, "mean")[0], 2e-12, 0.02e-12) << json;
  EXPECT_LT(Values(json, "sd")[0], 0.05e-12) << json;
  ASSERT_EQ(Values(json, "tau").size(), 1u);
  EXPECT_NEAR(Values(json, "tau")[0], 5e-3, 1e-3) << json;
  for (double iterations : Values(json, "iterations")) EXPECT_GE(iterations, 1) << json;
  for (double likelihood : Values(json, "logLikelihood")) EXPECT_LE(likelihood, 0) << json;
  // The levels as read stay the probe's count: the default position filter
  // keeps all but the first and the last.
  EXPECT_EQ(Values(json, "selectedLevels")[0], Values(json, "levels")[0] - 2) << json;
}

TEST_F(ProbeFitTest, ComponentCountsOutsideTheRangeRunNoFit) {
  FitProbeRequest request;
  request.table = WriteTable();
  for (int components : {-1, 11}) {
    request.fitComponents = components;
    bool ok = false;
    const std::string json = RunFitProbe(request, &ok);
    EXPECT_TRUE(ok) << json;
    for (const char* fit : {"amplitudeFit", "durationFit"})
      EXPECT_NE(json.find("\"" + std::string(fit) +
                          "\":{\"components\":[],\"logLikelihood\":null,\"iterations\":0,\"status\":-1,"
                          "\"message\":null,\"histogram\":null}"),
                std::string::npos)
          << json;
  }
}

// The command line as the probe reads it: the amplitude fit's start and the
// excluded levels reach the request, and what a user could not enter is
// wrong usage.
TEST(ProbeArguments, StartAndExcludedLevelsReachTheRequestAndNothingElseDoes) {
  struct Case {
    std::vector<std::string> arguments;
    int components;
    std::vector<double> start;
    int excludeLow, excludeHigh;
  };
  const Case accepted[] = {
      {{"t.evt", "--fit", "2"}, 2, {}, 0, 0},
      {{"t.evt", "--fit", "0"}, -1, {}, 0, 0},
      {{"t.evt", "--start", "0.5,1.5,0.25"}, 1, {0.5, 1.5, 0.25}, 0, 0},
      {{"t.evt", "--start", "0.5,-1,0.25,0.5,2e0,.5", "--fit", "2"}, 2, {0.5, -1, 0.25, 0.5, 2, 0.5}, 0, 0},
      {{"--exclude-levels", "-2,3", "t.evt", "--fit", "1"}, 1, {}, -2, 3},
  };
  std::vector<std::string> elevenTerms = {"t.evt", "--start", "1,1,1"};
  for (int j = 1; j < 11; ++j) elevenTerms.back() += ",1,1,1";
  const std::vector<std::string> refused[] = {
      {"t.evt", "--start", "0.5,1.5"},
      {"t.evt", "--start", "0.5,1.5,0.25,"},
      {"t.evt", "--start", "0,1.5,0.25"},
      {"t.evt", "--start", "0.5,1.5,-0.25"},
      {"t.evt", "--start", "0.5,nan,0.25"},
      {"t.evt", "--start", "0.5,1.5,0.25", "--fit", "2"},
      {"t.evt", "--start"},
      {"t.evt", "--exclude-levels", "1"},
      {"t.evt", "--exclude-levels", "1,2,3"},
      {"t.evt", "--exclude-levels", "1,x"},
      {"t.evt", "--fit", "two"},
      {"--fit", "2"},
      elevenTerms,
  };
  const auto line = [](const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& word : arguments) text += word + " ";
    return text;
  };
  for (const Case& c : accepted) {
    FitProbeRequest request;
    ASSERT_TRUE(ParseFitProbeArguments(c.arguments, &request)) << line(c.arguments);
    EXPECT_EQ(request.table, "t.evt") << line(c.arguments);
    EXPECT_EQ(request.fitComponents, c.components) << line(c.arguments);
    EXPECT_EQ(request.amplitudeStart, c.start) << line(c.arguments);
    EXPECT_EQ(request.excludeLevelLow, c.excludeLow) << line(c.arguments);
    EXPECT_EQ(request.excludeLevelHigh, c.excludeHigh) << line(c.arguments);
  }
  for (const std::vector<std::string>& arguments : refused) {
    FitProbeRequest request;
    EXPECT_FALSE(ParseFitProbeArguments(arguments, &request)) << line(arguments);
  }
}

// The fits start where the probe is told: the amplitude components at the
// given start, the levels of the given range excluded (here the openings,
// so that the closed levels are fitted), as Settings > Level excludes them.
TEST_F(ProbeFitTest, TheStartAndTheExcludedLevelsAreWhereTheFitsBegin) {
  FitDocumentFixture fixture(FitDocumentFixture::Capacities{20000, 10});
  std::ifstream file(WriteTable(), std::ios::binary);
  ASSERT_TRUE(fixture.Read(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>())));
  FitDocumentState* document = fixture.document();
  ProbeFitSetup setup;
  setup.components = 2;
  setup.amplitudeStart = {0.25, 1.5, 0.125, 0.75, 2.5, 0.0625};
  ASSERT_TRUE(PrepareProbeFits(fixture.frame(), setup));
  const FitAmplitudeHistogramData& a = document->amplitudeHistogram;
  ASSERT_EQ(a.componentCount, 2);
  for (int j = 0; j < 2; ++j) {
    EXPECT_EQ(a.components[j].weight, setup.amplitudeStart[3 * j]) << j;
    EXPECT_EQ(a.components[j].mean, setup.amplitudeStart[3 * j + 1]) << j;
    EXPECT_EQ(a.components[j].sd, setup.amplitudeStart[3 * j + 2]) << j;
  }
  const auto selectedLevels = [&](int level) {
    int count = 0;
    for (std::int32_t i = 0; i < document->levels.count; ++i) {
      const LevelRecord& l = *document->levels.pointers[i];
      count += l.levelFlags == 0 && l.level == level ? 1 : 0;
    }
    return count;
  };
  EXPECT_EQ(selectedLevels(0), 0);
  EXPECT_GT(selectedLevels(1), 0);
  setup.excludeLevelLow = setup.excludeLevelHigh = 1;
  ASSERT_TRUE(PrepareProbeFits(fixture.frame(), setup));
  EXPECT_GT(selectedLevels(0), 0);
  EXPECT_EQ(selectedLevels(1), 0);
  // A start that does not hold three numbers a component runs no fit.
  setup.amplitudeStart.pop_back();
  EXPECT_FALSE(PrepareProbeFits(fixture.frame(), setup));
}

// Openings of two populations (0.3 ms and 5 ms, 60:40) between closings of
// 10 ms at about 2 pA, 4,000 of each, from a seeded generator.
std::string TwoTimeConstantTable() {
  std::mt19937_64 rng(33);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::string text = "5\r\nFile\r\nUndefined\r\nSweeps\r\n1\t100.000000\t0.000000\t100.000000\t0\t0\r\nSegments\r\nEvents\r\n";
  double t = 0.0;
  for (int i = 0; i < 8000; ++i) {
    // Each event ends the dwell drawn before it: an opening ends a closing.
    const bool open = i % 2 == 0;
    const double tau = open ? 10e-3 : uniform(rng) < 0.6 ? 0.3e-3 : 5e-3;
    t += -tau * std::log(1.0 - uniform(rng));
    const double amplitude = 2e-12 + 0.1e-12 * (uniform(rng) - 0.5);
    char line[160];
    std::snprintf(line, sizeof line, "1\t%.8f\t%.7E\t%.7E\t%d\t0.0000000E+00\r\n", t, open ? 0.0 : amplitude,
                  open ? amplitude : 0.0, open ? 1 : 0);
    text += line;
  }
  return text;
}

// The fits start where a user would: the means spread over the amplitude
// axis, the time constants over the included bins. From there the duration
// fit of two terms finds both populations and ends within 0.05 of the
// optimum that the same fit reaches at a tolerance of 1e-12.
TEST(ProbeFitStart, TwoTimeConstantsEndAtTheOptimum) {
  FitDocumentFixture fixture(FitDocumentFixture::Capacities{20000, 10});
  ASSERT_TRUE(fixture.Read(TwoTimeConstantTable()));
  const auto durationFit = [&] {
    const std::string json = ProbeHistogramFits(fixture.frame(), 2);
    return json.substr(json.find("\"durationFit\""));
  };
  const std::string atDefault = durationFit();
  FitDurationHistogramData& d = fixture.document()->durationHistogram;
  d.fractionalTolerance = 1e-12;
  d.maximumIterations = 1000;
  const std::string tight = durationFit();
  for (const std::string& fit : {atDefault, tight}) {
    EXPECT_EQ(Values(fit, "status"), std::vector<double>{0}) << fit;
    std::vector<double> tau = Values(fit, "tau");
    ASSERT_EQ(tau.size(), 2u) << fit;
    std::sort(tau.begin(), tau.end());
    // The histogram lengthens dwells shorter than half a period of the
    // recording filter (5 kHz), which moves the short time constant.
    EXPECT_NEAR(tau[0], 0.3e-3, 0.1e-3) << fit;
    EXPECT_NEAR(tau[1], 5e-3, 1e-3) << fit;
  }
  EXPECT_GT(Values(atDefault, "logLikelihood")[0], Values(tight, "logLikelihood")[0] - 0.05) << atDefault << tight;
}

}  // namespace
