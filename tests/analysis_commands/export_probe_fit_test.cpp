// tools/exportprobe's histogram fits: each fit reported in a line of its own
// with its status, its messages, the log-likelihood the Fit Parameters
// window shows, its terms and its bins; --autoscale and --terms choose the
// histograms' axes and the number of terms as a user would. A fit that
// reports success lies at the optimum an independent optimiser (scipy, from
// its end point, on its bins) finds, with no term on a single bin; any other
// says why.
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/analysis_commands/export_probe_fixture.h"
#include "tests/support/fit_reference/fit_reference.h"

namespace {

class ExportProbeFit : public ExportProbeRunTest {
 protected:
  // The numbers of the array that follows "key": in a JSON line (nested
  // arrays flattened).
  static std::vector<double> Array(const std::string& line, const std::string& key) {
    std::vector<double> values;
    std::size_t at = line.find("\"" + key + "\": [");
    if (at == std::string::npos) return values;
    at = line.find('[', at);
    int depth = 0;
    for (std::size_t i = at; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '[') ++depth;
      if (c == ']' && --depth == 0) break;
      if (c == '-' || (c >= '0' && c <= '9')) {
        char* end = nullptr;
        values.push_back(std::strtod(line.c_str() + i, &end));
        i = static_cast<std::size_t>(end - line.c_str()) - 1;
      }
    }
    return values;
  }

  static double Number(const std::string& line, const std::string& key) {
    return std::strtod(Field(line, key).c_str(), nullptr);
  }

  // The texts the fit line lists as its messages.
  static std::string Messages(const std::string& line) {
    const std::size_t at = line.find("\"messages\": [");
    return at == std::string::npos ? "" : line.substr(at, line.find(']', at) - at);
  }

  // Judges one fit line: converged at the reference's optimum with no term at
  // its floor, or a message that says why it is not.
  static void ExpectHonestFit(const std::string& line) {
    SCOPED_TRACE(line.substr(0, 200));
    const std::string status = Field(line, "status");
    ASSERT_NE(status, "not run");
    const std::vector<double> terms = Array(line, "terms");
    const std::vector<double> counts = Array(line, "counts");
    const std::vector<double> flags = Array(line, "excluded");
    ASSERT_EQ(counts.size(), flags.size());
    std::vector<std::uint8_t> excluded(flags.begin(), flags.end());
    const double leastSd = Number(line, "leastSd");
    MixtureHistogram h{Number(line, "origin"), Number(line, "binWidth"), static_cast<std::int32_t>(counts.size()),
                       counts.data(), excluded.data(), 0.0, static_cast<std::int32_t>(terms.size() / 3)};
    for (std::size_t i = 0; i < counts.size(); ++i)
      if (!excluded[i]) h.includedCount += counts[i];
    const ReferenceFit reference = RunGaussianReference(h, terms, leastSd);
    ASSERT_TRUE(reference.ran) << reference.error;
    if (status == "converged") {
      EXPECT_EQ(Messages(line), "\"messages\": [");
      EXPECT_LT(reference.start - reference.optimum, 0.05) << "reported converged short of the optimum";
      // A width within a hundredth of its floor is on it, whatever the hair above.
      for (std::size_t j = 2; j < terms.size(); j += 3) EXPECT_GT(terms[j], leastSd * 1.01) << "a collapsed term";
      return;
    }
    const std::map<std::string, std::string> said = {{"not converged", "Exceeded the maximum iteration"},
                                                     {"out of range", "outside of the visible range"},
                                                     {"collapsed", "shrunk to a tenth of a bin"}};
    ASSERT_TRUE(said.count(status)) << status;
    EXPECT_NE(Messages(line).find(said.at(status)), std::string::npos);
  }
};
class RealDataExportProbeFit : public ExportProbeFit {};

// On a real recording: the options are read, each histogram gets its line
// with as many terms as asked, and wrong options are wrong usage.
TEST_F(RealDataExportProbeFit, OptionsChooseTheTermsAndEachFitHasItsLine) {
  const std::filesystem::path recording = std::filesystem::path(HOLMIRA_DATA_DIR) / "abf1/130618-1-12.abf";
  ASSERT_TRUE(std::filesystem::exists(recording)) << recording << " is missing (HOLMIRA_DATA_DIR)";
  const struct {
    std::string options;
    std::size_t terms;
  } cases[] = {{"", 2}, {"--terms 1", 1}, {"--autoscale --terms 3", 3}};
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    std::vector<std::string> lines;
    EXPECT_EQ(Probe(recording.string(), (Scratch() / ("out" + std::to_string(run++))).string(), &lines, c.options), 0)
        << ::testing::PrintToString(lines);
    const std::map<std::string, std::string> byFile = ByFile(lines);
    for (const char* fit : {"sweep_histogram_fit", "selection_histogram_fit"}) {
      ASSERT_TRUE(byFile.count(fit)) << fit;
      EXPECT_EQ(Field(byFile.at(fit), "kind"), "fit");
      EXPECT_EQ(Array(byFile.at(fit), "terms").size(), 3 * c.terms) << fit;
      EXPECT_FALSE(Field(byFile.at(fit), "logLikelihood").empty()) << fit;
    }
  }
  for (const char* wrong : {"--terms 0", "--terms 11", "--terms x", "--scale"}) {
    std::vector<std::string> lines;
    EXPECT_EQ(Probe(recording.string(), (Scratch() / "wrong").string(), &lines, wrong), 2) << wrong;
  }
}

// Real episodic recordings, each histogram autoscaled and fitted with four
// terms at the default settings: every fit either lies at its optimum or
// says why not (terms off the axis, a term on a single bin of a model
// cell's quantised currents, the iteration limit).
TEST_F(RealDataExportProbeFit, FourTermFitsOfRealRecordingsAreHonest) {
  const std::filesystem::path data = HOLMIRA_DATA_DIR;
  const char* recordings[] = {"abf1/130618-1-12.abf", "abf2/17o05024_vc_steps.abf", "abf2/model_vc_step.abf"};
  int run = 0, fits = 0;
  for (const char* name : recordings) {
    SCOPED_TRACE(name);
    const std::filesystem::path recording = data / name;
    ASSERT_TRUE(std::filesystem::exists(recording)) << recording << " is missing (HOLMIRA_DATA_DIR)";
    std::vector<std::string> lines;
    Probe(recording.string(), (Scratch() / ("out" + std::to_string(run++))).string(), &lines, "--autoscale --terms 4");
    for (const std::string& line : lines) {
      if (Field(line, "kind") != "fit") continue;
      ++fits;
      ExpectHonestFit(line);
      // Its first term ends 0.58 standard errors above its floor, its
      // second, narrower, 1.87: the message names the first, as the rule
      // found it, not the narrowest.
      if (std::string(name) == "abf2/17o05024_vc_steps.abf" && Field(line, "file") == "selection_histogram_fit") {
        EXPECT_EQ(Field(line, "status"), "collapsed");
        EXPECT_NE(Messages(line).find("The standard deviation of term 1 has shrunk"), std::string::npos);
      }
    }
  }
  EXPECT_EQ(fits, 6);
}

// A recording whose four autoscaled terms all end on single bins: both
// fits ask for narrower bins instead of the removal of every term.
TEST_F(RealDataExportProbeFit, FourTermsThatAllCollapseAskForNarrowerBins) {
  const std::filesystem::path recording = std::filesystem::path(HOLMIRA_DATA_DIR) / "abf2/test_0001.abf";
  ASSERT_TRUE(std::filesystem::exists(recording)) << recording << " is missing (HOLMIRA_DATA_DIR)";
  std::vector<std::string> lines;
  Probe(recording.string(), (Scratch() / "out").string(), &lines, "--autoscale --terms 4");
  const std::map<std::string, std::string> byFile = ByFile(lines);
  for (const char* fit : {"sweep_histogram_fit", "selection_histogram_fit"}) {
    ASSERT_TRUE(byFile.count(fit)) << fit;
    EXPECT_EQ(Field(byFile.at(fit), "status"), "collapsed") << fit;
    EXPECT_EQ(Messages(byFile.at(fit)),
              "\"messages\": [\"Every term's standard deviation has shrunk to a tenth of a bin: the current levels are "
              "narrower than the bins can show. Please make the bins narrower (more \\\"Bins/tick:\\\" in Histogram "
              "Scaling) and fit again.\"")
        << fit;
  }
}

}  // namespace
