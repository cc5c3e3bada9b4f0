// The file of a graph or text export in both programs: written under a
// temporary name beside the chosen one and given that name only when
// everything was written, so no export leaves a partial file or spoils an
// earlier one.
//
// The PostScript and text line writers close the file they write to when a
// write fails (and the PostScript trailers close it when they are done).
// They therefore write through a handle of their own on the temporary file,
// `writer`, which they may close; the replacement keeps the handle it made
// for the final flush and rename. Both handles write through the
// replacement's buffer, so a write that fails may show only when the writer
// is closed: FinishExportFile reports it.
#pragma once

#include "framework/base/files.h"

struct ExportFile {
  FileReplacement replacement;
  FileHandle writer = kNoFileHandle;  // kNoFileHandle once closed
};

// Opens the temporary file of path for writing: 0, or the system error
// with nothing left behind.
int OpenExportFile(const char* path, ExportFile* file);
// Ends the export: with status 0 the temporary file takes the chosen name,
// otherwise it is removed. Returns 0, or the error (status itself when it was
// not 0). Shows nothing.
int FinishExportFile(ExportFile* file, int status);
