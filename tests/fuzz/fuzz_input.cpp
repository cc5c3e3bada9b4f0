/*
 * Cuts one fuzz input into parts, builds such inputs, and puts parts on disk for readers that want
 * a path. SplitInput returns views into the caller's bytes, which must outlive them, while
 * JoinParts copies.
 */
#include "tests/fuzz/fuzz_input.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fuzz {

std::vector<std::span<const std::uint8_t>> SplitInput(const std::uint8_t* data, std::size_t size,
                                                       std::size_t count) {
  std::vector<std::span<const std::uint8_t>> parts;
  std::span<const std::uint8_t> rest(data, size);
  for (std::size_t i = 0; i + 1 < count; ++i) {
    // Too short for a length: the leftover bytes are dropped and all later parts are empty. Three
    // bytes with a count of 2 give two empty parts.
    if (rest.size() < 4) {
      parts.emplace_back();
      rest = {};
      continue;
    }
    // Bytes 3, 1, 0, 0 give 259. If only 10 bytes follow, the part is those 10.
    const std::uint64_t length = std::uint64_t{rest[0]} | std::uint64_t{rest[1]} << 8 |
                                 std::uint64_t{rest[2]} << 16 | std::uint64_t{rest[3]} << 24;
    rest = rest.subspan(4);
    const std::size_t n = length < rest.size() ? static_cast<std::size_t>(length) : rest.size();
    parts.push_back(rest.first(n));
    rest = rest.subspan(n);
  }
  if (count > 0) parts.push_back(rest);
  return parts;
}

std::vector<std::uint8_t> JoinParts(const std::vector<std::vector<std::uint8_t>>& parts) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::vector<std::uint8_t>& part = parts[i];
    if (i + 1 < parts.size()) {
      const auto n = static_cast<std::uint32_t>(part.size());
      for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(n >> (8 * k)));
    }
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

std::string ScratchPath(const std::string& name) {
  static const std::filesystem::path folder = [] {
    // The process id keeps fuzz processes running side by side from overwriting each other's
    // files.
    std::filesystem::path p = std::filesystem::temp_directory_path() /
                              ("holmira_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    // The folder goes with the process, however the run ends normally.
    std::atexit([] {
      // With an error code remove_all reports failure without throwing a filesystem error out of
      // the exit handler.
      std::error_code ignored;
      std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                      ("holmira_fuzz_" + std::to_string(::getpid())),
                                  ignored);
    });
    return p;
  }();
  return (folder / name).string();
}

bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closes first, so the file is closed even after a short write, and a failed flush counts as a
  // failure.
  return std::fclose(f) == 0 && written;
}

}  // namespace fuzz
