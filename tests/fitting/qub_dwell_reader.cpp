/*
 * Parses dwell text line by line into segments, each opened by a header that states how many
 * dwells follow. That count is checked when the next header arrives and again at the end of the
 * text.
 */
#include "tests/fitting/qub_dwell_reader.h"

#include <sstream>

// On failure, reason is set and segments keeps what was read so far. Text without any segment
// succeeds with an empty list.
bool ReadQubDwellText(const std::string& text, std::vector<QubSegment>* segments, std::string* reason) {
  segments->clear();
  std::istringstream lines(text);
  std::string line;
  std::size_t expected = 0;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;  // segments may be parted by blank lines
    std::istringstream fields(line);
    std::string first;
    fields >> first;
    if (first == "Segment:") {
      if (!segments->empty() && segments->back().dwells.size() != expected) {
        *reason = "segment " + std::to_string(segments->back().number) + " has fewer dwells than its header";
        return false;
      }
      QubSegment segment{};
      std::string dwellsWord;
      if (!(fields >> segment.number >> dwellsWord >> expected) || dwellsWord != "Dwells:") {
        *reason = "bad header: " + line;
        return false;
      }
      segments->push_back(segment);
      continue;
    }
    // Catches a dwell before the first header as well as one beyond the announced count.
    if (segments->empty() || segments->back().dwells.size() >= expected) {
      *reason = "dwell outside a segment: " + line;
      return false;
    }
    std::istringstream dwell(line);
    QubDwell d{};
    std::string rest;
    // A third field on the line makes the dwell bad.
    if (!(dwell >> d.dwellClass >> d.milliseconds) || (dwell >> rest)) {
      *reason = "bad dwell: " + line;
      return false;
    }
    segments->back().dwells.push_back(d);
  }
  if (!segments->empty() && segments->back().dwells.size() != expected) {
    *reason = "the last segment has fewer dwells than its header";
    return false;
  }
  return true;
}
