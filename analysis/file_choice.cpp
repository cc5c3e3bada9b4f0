/*
 * Passes requests for a file name to one replaceable function pointer shared by the process;
 * installing null brings back RunFileDialog.
 */
#include "analysis/file_choice.h"

#include "framework/dialogs.h"

namespace {

FileChooser gChooser = RunFileDialog;

}  // namespace

int ChooseFile(WindowRecord* owner, char* path, const char* title, const char* defaultName, int mode) {
  return gChooser(owner, path, title, defaultName, mode);
}

FileChooser SetFileChooser(FileChooser chooser) {
  FileChooser previous = gChooser;
  gChooser = chooser != nullptr ? chooser : RunFileDialog;
  return previous;
}
