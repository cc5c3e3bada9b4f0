// The probe's command line read into its request.
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "tools/fitprobe/fitprobe.h"
#include "tools/fitprobe/probe_fit.h"

namespace {

// A whole word as one number of the type, or false.
template <typename Number>
bool ReadNumber(std::string_view text, Number* value) {
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), *value);
  return parsed.ec == std::errc() && parsed.ptr == text.data() + text.size();
}

// Numbers separated by commas, none of them empty.
template <typename Number>
bool ReadList(std::string_view text, std::vector<Number>* values) {
  values->clear();
  for (;;) {
    const std::size_t comma = text.find(',');
    Number value{};
    if (!ReadNumber(text.substr(0, comma), &value)) return false;
    values->push_back(value);
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
}

// Components a user could place: a positive weight and width, a finite mean.
bool ReadStart(std::string_view text, std::vector<double>* start) {
  if (!ReadList(text, start) || start->empty() || start->size() % 3 != 0 ||
      start->size() > 3 * std::size_t{kProbeFitMaxComponents})
    return false;
  for (std::size_t i = 0; i < start->size(); i += 3) {
    const double weight = (*start)[i], mean = (*start)[i + 1], sd = (*start)[i + 2];
    if (!(weight > 0.0) || !std::isfinite(weight) || !std::isfinite(mean) || !(sd > 0.0) || !std::isfinite(sd))
      return false;
  }
  return true;
}

}  // namespace

bool ParseFitProbeArguments(const std::vector<std::string>& arguments, FitProbeRequest* request) {
  *request = FitProbeRequest{};
  bool counted = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    const bool valued = i + 1 < arguments.size();
    if (word == "--levels") {
      request->levels = true;
    } else if (word == "--save-events" && valued) {
      request->saveEvents = arguments[++i];
    } else if (word == "--save-levels" && valued) {
      request->saveLevels = arguments[++i];
    } else if (word == "--fit" && valued) {
      // A count outside 1 .. 10 runs no fit and says so (status -1); a word
      // that is no number is wrong usage.
      int count = 0;
      if (!ReadNumber(arguments[++i], &count)) return false;
      request->fitComponents = count == 0 ? -1 : count;
      counted = true;
    } else if (word == "--start" && valued) {
      if (!ReadStart(arguments[++i], &request->amplitudeStart)) return false;
    } else if (word == "--exclude-levels" && valued) {
      std::vector<int> range;
      if (!ReadList(arguments[++i], &range) || range.size() != 2) return false;
      request->excludeLevelLow = range[0];
      request->excludeLevelHigh = range[1];
    } else if (word[0] != '-' && request->table.empty()) {
      request->table = word;
    } else {
      return false;
    }
  }
  if (!request->amplitudeStart.empty()) {
    const int terms = static_cast<int>(request->amplitudeStart.size() / 3);
    if (counted && request->fitComponents != terms) return false;
    request->fitComponents = terms;
  }
  return !request->table.empty();
}
