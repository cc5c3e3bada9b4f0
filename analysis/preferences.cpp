#include "analysis/preferences.h"

#include <cstring>

#include "analysis/document.h"
#include "analysis_commands/messages.h"

bool GetDefaultPreferencesPath(char* path) {
  static constexpr char kRelative[] = "Holmira/Vyr.set";
  if (GetAppDataFolder(path, kRelative) != 0) return false;
  std::size_t length = std::strlen(path);
  if (length + sizeof kRelative > kPathBufferSize) return false;
  std::memcpy(path + length, kRelative, sizeof kRelative);
  return true;
}

void LoadStartupPreferences(WindowRecord* frame) {
  char path[kPathBufferSize] = {};
  FileHandle file = kNoFileHandle;
  if (!GetDefaultPreferencesPath(path) || OpenExistingFile(path, &file, 1) != 0) {
    ShowWelcomeMessage(frame);
    return;
  }
  // The file's settings are applied by the preferences reader; until it
  // reads them, the defaults stay.
  CloseFileHandle(file);
}

void InitPreferencesReaderModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitMessageModule();
}
