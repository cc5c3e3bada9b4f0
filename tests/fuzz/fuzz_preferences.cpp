// The preferences file, read as File > Load Preferences does. A file that is
// applied must survive the round trip the program makes at every exit and
// start. The input is the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "analysis/preferences.h"
#include "tests/fuzz/fuzz_document.h"
#include "tests/fuzz/settings_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::CheckSettingsRoundTrip<fuzz::FuzzDocument>(
      data, size,
      [](fuzz::FuzzDocument& doc, const std::string& path, FileHandle file) {
        return ReadPreferencesFile(doc.frame, path.c_str(), static_cast<std::int32_t>(path.size() + 1), file,
                                   false);
      },
      [](fuzz::FuzzDocument& doc, FileHandle* file) { return WritePreferences(doc.frame, file); });
}
