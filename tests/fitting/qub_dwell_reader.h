// A reader of QUB dwell-time text written from the format's published
// description: segments, each a header line "Segment: <n> Dwells: <d> ..."
// (further header fields are allowed) followed by d lines "<class> <duration
// in ms>". The tests read both the documentation's example and our files
// with it, so the writer is checked by a reader that did not come from it.
#pragma once

#include <string>
#include <vector>

struct QubDwell {
  int dwellClass;
  double milliseconds;
};
struct QubSegment {
  int number;
  std::vector<QubDwell> dwells;
};

// False (with a reason) when the text breaks the layout.
bool ReadQubDwellText(const std::string& text, std::vector<QubSegment>* segments, std::string* reason);
