// The analysis program's own openers of sample-data files, driven as File >
// Open Data drives them: the real front end of a type opens the file through
// the document, with the type's dialog answered by choices the input makes;
// then the first sweep is loaded and its relevant segments are searched for
// events as Analysis > Sweep does. The fuzz targets of the six types share
// this; each target's input holds the choices and the file(s) as parts (see
// fuzz_input.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace fuzz {

// The choices of the type dialogs, taken from the front of `choices` (a
// missing byte counts as 0): each value is one the dialog can give, except
// for the raw continuous settings, which are any numbers.
// Opens `path` as a data file of `type`, loads its first sweep and detects
// events in it; true when the file opened.
bool OpenLoadDetect(std::uint8_t type, const std::string& path, std::span<const std::uint8_t> choices);

}  // namespace fuzz
