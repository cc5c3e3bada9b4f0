// The fitting program's preferences file, read as File > Load Preferences
// reads it (silently, as at start-up). A file that is applied must survive
// the round trip the program makes at every exit and start. The input is the
// file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fitting/document.h"
#include "fitting_ui/fit_preferences.h"
#include "framework/window.h"
#include "tests/fuzz/settings_round_trip.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::CheckSettingsRoundTrip<FitDocument>(
      data, size,
      [](FitDocument& doc, const std::string& path, FileHandle file) {
        return ReadFitPreferences(&doc.frame, path.c_str(), file, true);
      },
      [](FitDocument& doc, FileHandle* file) { return WriteFitPreferences(&doc.frame, file); });
}
