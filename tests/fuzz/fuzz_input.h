// What the fuzz targets share about their input: the split of one input
// into the several files that some formats read together, and a scratch
// folder of the process for the files a target hands to a reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fuzz {

// One input holds `count` parts. Every part but the last is preceded by its
// length (4 bytes, little-endian); a length beyond the input takes what is
// left, and the last part is the rest. Missing parts are empty.
std::vector<std::span<const std::uint8_t>> SplitInput(const std::uint8_t* data, std::size_t size,
                                                       std::size_t count);
// The input that SplitInput takes apart into these parts (for seeds).
std::vector<std::uint8_t> JoinParts(const std::vector<std::vector<std::uint8_t>>& parts);

// A path in this process's scratch folder (made on first use).
std::string ScratchPath(const std::string& name);
// Writes the bytes as the whole file; false when it cannot.
bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace fuzz
