// The fitting program's preferences file, read as File > Load Preferences
// reads it (silently, as at start-up). A file that is applied must survive
// the round trip the program makes at every exit and start: what is written
// then reads back, and writing again gives the same file. The input is the
// file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "fitting/document.h"
#include "fitting_ui/fit_preferences.h"
#include "framework/window.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// A fitting document of a fresh start with a frame record of its own.
struct FitDocument {
  FitDocument() : state(std::make_unique<FitDocumentState>()) {
    ResetFitDocumentState(state.get());
    frame.ownerData = state.get();
    state->frameWindow = &frame;
  }
  std::unique_ptr<FitDocumentState> state;
  WindowRecord frame{};
};

bool Read(FitDocument& doc, const std::string& path) {
  FileHandle file = kNoFileHandle;
  if (OpenExistingFile(path.c_str(), &file, 1) != 0) return false;
  return ReadFitPreferences(&doc.frame, path.c_str(), file, true);
}

std::string Write(FitDocument& doc, const std::string& path) {
  FileReplacement job{};
  if (BeginFileReplacement(path.c_str(), &job) != 0) std::abort();
  FileHandle file = job.handle;
  if (!WriteFitPreferences(&doc.frame, &file) || CommitFileReplacement(&job) != 0) std::abort();
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string input = fuzz::ScratchPath("input.set");
  static const std::string written = fuzz::ScratchPath("written.set");
  if (!fuzz::WriteWholeFile(input, {data, size})) return 0;
  std::string first;
  {
    FitDocument doc;
    if (!Read(doc, input)) return 0;
    first = Write(doc, written);
  }
  FitDocument next;
  if (!Read(next, written)) std::abort();  // the settings would be lost at the next start
  if (Write(next, written) != first) std::abort();
  return 0;
}
