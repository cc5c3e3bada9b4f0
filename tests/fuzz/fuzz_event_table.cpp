// The event table reader: File > Open Events on a fresh document (the table
// names its data files, which the fake front end opens whatever their type)
// and File > Load Events into a document with one data file open. The input
// is the event table.
#include <cstddef>
#include <cstdint>

#include "analysis/event_table_reader.h"
#include "tests/fuzz/fuzz_document.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

FileHandle OpenTable(const std::string& path) {
  FileHandle file = kNoFileHandle;
  return OpenExistingFile(path.c_str(), &file, 1) == 0 ? file : kNoFileHandle;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzz::ScratchPath("table.evt");
  if (!fuzz::WriteWholeFile(path, {data, size})) return 0;
  {
    fuzz::FuzzDocument opened;
    std::int32_t longest = 0;
    if (FileHandle file = OpenTable(path); file != kNoFileHandle) {
      OpenEventTable(opened.frame, path.c_str(), file, &longest);
    }
  }
  {
    fuzz::FuzzDocument loaded;
    if (loaded.OpenDataFile(fuzz::ScratchPath("data.abf").c_str())) {
      if (FileHandle file = OpenTable(path); file != kNoFileHandle) LoadEventTable(loaded.frame, path.c_str(), file);
    }
  }
  return 0;
}
