#include "analysis_commands/export_file.h"

#include <cstring>

#include "analysis/file_choice.h"
#include "analysis/messages.h"

int BeginExportFile(WindowRecord* frame, char* path, const char* title, const char* defaultName, ExportFile* file) {
  std::memset(file, 0, sizeof *file);
  if (!ChooseFile(frame, path, title, defaultName, FileDialogSave)) return -1;
  int error = BeginFileReplacement(path, &file->replacement);
  if (error == 0) {
    error = OpenExistingFile(file->replacement.tempPath, &file->writer, 0);
    if (error != 0) AbandonFileReplacement(&file->replacement, false);
  }
  if (error != 0) ShowFileWriteError(frame);
  return error;
}

int FinishExportFile(ExportFile* file, int status) {
  if (file->writer != kNoFileHandle) {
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
