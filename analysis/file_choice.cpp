#include "analysis/file_choice.h"

namespace {

// Without a file dialog nothing can be chosen: the request ends as cancelled.
int ChooseNothing(WindowRecord*, char*, const char*, const char*, int) { return 0; }

FileChooser gChooser = ChooseNothing;

}  // namespace

int ChooseFile(WindowRecord* owner, char* path, const char* title, const char* defaultName, int mode) {
  return gChooser(owner, path, title, defaultName, mode);
}

FileChooser SetFileChooser(FileChooser chooser) {
  FileChooser previous = gChooser;
  gChooser = chooser != nullptr ? chooser : ChooseNothing;
  return previous;
}
