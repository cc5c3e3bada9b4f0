// The import of a segmental k-means idealisation into a document with one
// data file open: the dwell file (".dwt") and the class table (".tbl") of the
// same name. The input holds the table file, then the dwell file, as parts
// (see fuzz_input.h).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/loaded_events.h"
#include "analysis/skm_import.h"
#include "tests/fuzz/fuzz_document.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::SplitInput(data, size, 2);
  if (!fuzz::WriteWholeFile(fuzz::ScratchPath("dwell.tbl"), parts[0])) return 0;
  // The dwell text in a block of its own size, so that a read past its end shows.
  const std::vector<char> dwell(parts[1].begin(), parts[1].end());
  fuzz::FuzzDocument doc;
  if (!doc.OpenDataFile(fuzz::ScratchPath("data.abf").c_str())) return 0;
  const FileTable& files = DocumentOf(doc.frame)->fileTable;
  LoadedEvents read;
  if (!StartLoadedEvents(doc.frame, &read)) return 0;
  if (ImportSkmEventList(doc.frame, {files.records, static_cast<std::size_t>(read.count)}, LoadedFiles(read),
                         fuzz::ScratchPath("dwell.dwt").c_str(), dwell.data(), dwell.data() + dwell.size())) {
    PutLoadedEvents(doc.frame, &read);
  } else {
    FreeLoadedEvents(&read);
  }
  return 0;
}
