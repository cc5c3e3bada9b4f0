/*
 * Resets the export file, asks for its path and only then opens it, so a cancelled dialog returns
 * with nothing opened.
 */
#include "analysis_commands/export_file.h"

#include "analysis/file_choice.h"
#include "analysis/messages.h"

int BeginExportFile(WindowRecord* frame, char* path, const char* title, const char* defaultName, ExportFile* file) {
  *file = ExportFile{};
  if (!ChooseFile(frame, path, title, defaultName, FileDialogSave)) return -1;
  const int error = OpenExportFile(path, file);
  if (error != 0) ShowFileSaveError(frame, path, error);
  return error;
}
