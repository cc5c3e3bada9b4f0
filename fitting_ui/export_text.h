// File > Export Text: the data behind the active window as an Igor text
// file ("IGOR", the wave line, "BEGIN", the rows, "END") or as the bare
// tab-separated rows for a spreadsheet ("Excel"). The rows are the window
// kinds' own row writers, reached through the kinds' output table.
#pragma once

#include <cstdint>

#include "fitting/document.h"
#include "fitting_ui/export_kinds.h"

struct FitExportTextValues;

// The "File type:" entries, in combo order (textFileType).
enum FitTextFileType : std::uint8_t {
  FitTextExcel = 0,
  FitTextIgor = 1,
};

// The command.
void ExportFitText(WindowRecord* frame);

// Dialog 129.
int ShowFitExportTextDialogBox(WindowRecord* context, FitExportTextValues& values);
int InitFitExportTextDialog(WindowRecord* context, FitExportTextValues& values);
int HandleFitExportTextItem(WindowRecord* context, FitExportTextValues& values, int item);

// One kind's text export in the given file type: asks for the file, writes
// it and reports a failure. 0 when written or when the user cancelled.
int ExportFitKindText(WindowRecord* frame, const FitOutputKind& kind, int fileType);
// The same file written to the given path without dialogs or messages (the
// export probe writes through this): 0, or the first error. An earlier file
// of that name stays as it was unless the whole new file was written.
int WriteFitKindText(FitDocumentState* document, const FitOutputKind& kind, int fileType, const char* path);

// The named routines of the kinds that have them.
int ExportFitEventText(WindowRecord* frame);
int ExportLevelText(WindowRecord* frame);
int ExportAmplitudeScatterText(WindowRecord* frame);
int ExportDurationScatterText(WindowRecord* frame);
int ExportAmplitudeDurationText(WindowRecord* frame);
int ExportStationarityText(WindowRecord* frame);
int ExportStatisticsText(WindowRecord* frame);
int ExportFitSweepText(WindowRecord* frame);

void InitFitExportTextUnit();
