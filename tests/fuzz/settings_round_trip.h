// The round trip that both programs' settings files make at every exit and
// start: a file that is applied is written, the written file reads back, and
// writing it again gives the same file. A fuzz target supplies the document
// type and how its program reads and writes the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/base/files.h"
#include "tests/fuzz/fuzz_input.h"

namespace fuzz {

// Saves through a file replacement, as the programs do, and returns what the
// file then holds; a save that fails aborts (the settings would be lost).
template <typename Document, typename Writer>
std::string SaveSettings(Document& doc, const std::string& path, Writer write) {
  FileReplacement job{};
  if (BeginFileReplacement(path.c_str(), &job) != 0) std::abort();
  FileHandle file = job.handle;
  if (!write(doc, &file) || CommitFileReplacement(&job) != 0) std::abort();
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// `read(doc, path, file)` applies an opened settings file to a fresh
// document and says whether it was applied; `write(doc, &file)` writes the
// document's settings. The input is the file.
template <typename Document, typename Reader, typename Writer>
int CheckSettingsRoundTrip(const std::uint8_t* data, std::size_t size, Reader read, Writer write) {
  static const std::string input = ScratchPath("input.set");
  static const std::string written = ScratchPath("written.set");
  if (!WriteWholeFile(input, {data, size})) return 0;
  auto apply = [&](Document& doc, const std::string& path) {
    FileHandle file = kNoFileHandle;
    if (OpenExistingFile(path.c_str(), &file, 1) != 0) return false;
    return read(doc, path, file);
  };
  std::string first;
  {
    Document doc;
    if (!apply(doc, input)) return 0;
    first = SaveSettings(doc, written, write);
  }
  Document next;
  if (!apply(next, written)) std::abort();  // the settings would be lost at the next start
  if (SaveSettings(next, written, write) != first) std::abort();
  return 0;
}

}  // namespace fuzz
