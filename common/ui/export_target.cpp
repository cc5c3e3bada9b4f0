// The export file both programs write through.
#include "common/ui/export_target.h"

int OpenExportFile(const char* path, ExportFile* file) {
  *file = ExportFile{};
  int error = BeginFileReplacement(path, &file->replacement);
  if (error != 0) return error;
  error = DuplicateReplacementHandle(&file->replacement, &file->writer);
  if (error != 0) {
    file->writer = kNoFileHandle;
    // The replacement has already begun, so it is undone here and the caller has nothing to
    // finish.
    AbandonFileReplacement(&file->replacement, false);
  }
  return error;
}

int FinishExportFile(ExportFile* file, int status) {
  if (file->writer != kNoFileHandle) {
    // Closed before the commit, since a buffered write may fail only now; an earlier error in
    // status takes precedence over this one.
    const int closed = CloseFileHandle(file->writer);
    file->writer = kNoFileHandle;
    if (status == 0) status = closed;
  }
  if (status != 0) {
    AbandonFileReplacement(&file->replacement, false);
    return status;
  }
  return CommitFileReplacement(&file->replacement);
}
