// The file of a graph or text export of the analysis program: asked for with
// the save dialog, then written through the shared export file (see
// common/ui/export_target.h), so no export leaves a partial
// file or spoils an earlier one.
#pragma once

#include "common/ui/export_target.h"
#include "framework/base/files.h"

struct WindowRecord;

// Asks for the file (title, default name) into path (kPathBufferSize bytes,
// keeping the last choice) and opens it for writing: 0, -1 when the user
// cancelled, or the system error after the file-write message.
int BeginExportFile(WindowRecord* frame, char* path, const char* title, const char* defaultName, ExportFile* file);
