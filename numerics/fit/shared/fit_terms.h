// How many terms a histogram fit may have, the same in both programs, and
// the one way a term count kept in a record is bounded before it indexes
// that record's arrays.
#pragma once

#include <cmath>
#include <cstdint>

// A fit has 1 to this many terms: the mouse adds none beyond it and a fit of
// more is refused. Three parameters a Gaussian term fill the engine's room.
inline constexpr std::int32_t kMaxFitTerms = 10;

// A term or handle count from a record, bounded to 0 .. capacity so that a
// damaged count never reads past the record's arrays of capacity entries.
constexpr std::int32_t ClampTermCount(std::int32_t count, std::int32_t capacity) {
  return count < 0 ? 0 : count > capacity ? capacity : count;
}

// Whether a value the engine holds at a floor (a standard deviation
// raised to a tenth of a bin) sits there: it is raised to exactly the floor,
// and a hair above it is still there.
inline bool IsAtFitFloor(double value, double floor) { return value <= floor + std::fabs(floor) * 1e-9; }

// A fitted value as the text exports write it: one that is no finite number
// (a term whose curve cannot be computed there) is written as 0, never as
// INF or NAN, which no reader of the file would take for a count.
inline double WrittenFitValue(double value) { return std::isfinite(value) ? value : 0.0; }
