// The request as JSON on the optimiser's standard input, its answer read
// back from a file: popen gives one direction only.
#include "tests/support/fit_reference/fit_reference.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Seventeen significant digits bring a double back exactly, so the optimiser works on the very
// values of the fit: 0.1 is written as 0.10000000000000001.
std::string Number(double v) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

std::string List(const double* values, std::int32_t count) {
  std::string s = "[";
  for (std::int32_t i = 0; i < count; ++i) s += (i ? "," : "") + Number(values[i]);
  return s + "]";
}

// A null array means that no bin is excluded, and the list still has one entry per bin: three bins
// give [0,0,0].
std::string Flags(const std::uint8_t* excluded, std::int32_t count) {
  std::string s = "[";
  for (std::int32_t i = 0; i < count; ++i) s += std::string(i ? "," : "") + (excluded && excluded[i] ? "1" : "0");
  return s + "]";
}

// The number after "key": in the answer.
bool Member(const std::string& json, const std::string& key, double* value) {
  const std::size_t at = json.find("\"" + key + "\":");
  if (at == std::string::npos) return false;
  // The 3 stands for the two quotes and the colon around the key: for start, 5 + 3 = 8 characters
  // are passed over. strtod then skips blanks before the number.
  const char* start = json.c_str() + at + key.size() + 3;
  char* end = nullptr;
  *value = std::strtod(start, &end);
  // strtod leaves end at start when it finds no number, so a key with another kind of value counts
  // as missing.
  return end != start;
}

ReferenceFit Run(const std::string& request) {
  ReferenceFit fit;
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  // The process id keeps test processes that run at the same time from using each other's files.
  const std::string stem = (folder / ("holmira-reference-" + std::to_string(::getpid()))).string();
  {
    // The unnamed stream is destroyed at the end of the statement, which writes out and closes the
    // request before the command reads it.
    std::ofstream(stem + ".json") << request;
  }
  const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  // Error output goes into the answer file too, so that the error text below can show why the
  // script failed.
  const std::string command = python + " '" + HOLMIRA_SOURCE_DIR + "/tests/support/fit_reference/reference_fit.py' < '" +
                              stem + ".json' > '" + stem + ".out' 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(stem + ".out");
  std::stringstream text;
  text << in.rdbuf();
  // The answer is already in memory, so both files go before the outcome is judged and a failed
  // run leaves none behind.
  std::filesystem::remove(stem + ".json");
  std::filesystem::remove(stem + ".out");
  // The numbers are stored while they are being checked, so start may be filled in although
  // optimum is missing; only ran tells whether they count.
  if (status != 0 || !Member(text.str(), "start", &fit.start) || !Member(text.str(), "optimum", &fit.optimum)) {
    fit.error = "the reference optimiser (python3-scipy) failed: " + text.str();
    return fit;
  }
  fit.ran = true;
  return fit;
}

}  // namespace

ReferenceFit RunGaussianReference(const MixtureHistogram& h, const std::vector<double>& p, double leastSd) {
  return Run("{\"kind\":\"gaussian\",\"origin\":" + Number(h.origin) + ",\"binWidth\":" + Number(h.binWidth) +
             ",\"leastSd\":" + Number(leastSd) + ",\"counts\":" + List(h.counts, h.binCount) +
             ",\"excluded\":" + Flags(h.excluded, h.binCount) +
             ",\"start\":" + List(p.data(), static_cast<std::int32_t>(p.size())) + "}");
}

ReferenceFit RunExponentialReference(const ExponentialHistogram& h, const std::vector<double>& p) {
  return Run("{\"kind\":\"exponential\",\"firstDecade\":" + Number(h.firstDecade) + ",\"decadesPerBin\":" +
             Number(h.decadesPerBin) + ",\"counts\":" + List(h.counts, h.binCount) +
             ",\"excluded\":" + Flags(h.excluded, h.binCount) +
             ",\"start\":" + List(p.data(), static_cast<std::int32_t>(p.size())) + "}");
}
