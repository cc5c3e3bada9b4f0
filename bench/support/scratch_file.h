// New empty files of names of their own for the benchmarks that read or
// write a file, or that hand a document a data file to open.
#pragma once

#include <filesystem>

// A new empty file of a name of its own in the system's temporary folder
// (TMPDIR): the stem, six characters the system chooses, the extension
// (with its dot). Empty when none could be made. The caller removes it.
std::filesystem::path NewBenchScratchFile(const char* stem, const char* extension);

// A scratch file that is removed when it goes. A benchmark's document opens
// it as its data file: the openers refuse what is not a regular file (a
// folder of the same name in the working folder, say), and the front end the
// benchmark puts in reads nothing from it.
class BenchScratchFile {
 public:
  BenchScratchFile(const char* stem, const char* extension) : path_(NewBenchScratchFile(stem, extension)) {}
  ~BenchScratchFile() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove(path_, ignored);
  }
  BenchScratchFile(const BenchScratchFile&) = delete;
  BenchScratchFile& operator=(const BenchScratchFile&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};
