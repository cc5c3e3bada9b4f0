// File > Export Graph: the picture of the active window as an Adobe
// Illustrator 1.1 file, on the clipboard, as EPS or as a placeable metafile,
// at the size chosen in the "Export Graph" dialog. The export geometry set
// here is also what printing and the clipboard read.
#pragma once

#include <cstdint>

#include "fitting/document.h"
#include "fitting_ui/export_kinds.h"
#include "fitting_ui/export_picture.h"
#include "framework/fields.h"

// One run's values of the dialog.
struct FitExportGraphValues {
  double height;      // cm
  double width;       // cm
  double resolution;  // dpi of metafiles
  int fileType;       // 1-based combo entry
  FieldErrorMask errors;
  int result;         // 1 after any item, 2 after Cancel
};

// The command.
void ExportFitGraph(WindowRecord* frame);

// The screen resolution of the active window, exportResolution when it is
// still 0, exportRect = the window's client rectangle, and the proposed size
// in cm. Nothing without an active window.
void MeasureActiveFitWindow(FitDocumentState* document, FitExportGraphValues* values);
// The dialog's size, type and resolution turned into the export geometry.
void SetFitExportPage(FitDocumentState* document, const FitExportGraphValues* values);

// Dialog 131; the callbacks get the run's FitExportGraphValues as values.
int ShowFitExportGraphDialogBox(WindowRecord* context, FitExportGraphValues& values);
int InitFitExportGraphDialog(WindowRecord* context, FitExportGraphValues& values);
int HandleFitExportGraphItem(WindowRecord* context, FitExportGraphValues& values, int item);

// One kind exported as the file type asks; the routines' results (0 when
// the file was written or nothing was asked for).
int ExportFitKindGraph(WindowRecord* frame, const FitOutputKind& kind, int fileType);
int ExportFitKindIllustrator(WindowRecord* frame, const FitOutputKind& kind);
int ExportFitKindEps(WindowRecord* frame, const FitOutputKind& kind);
int ExportFitKindMetafile(WindowRecord* frame, const FitOutputKind& kind);

// The same files written to the given path without dialogs or messages
// (the export probe writes through these): 0, or the first error.
int WriteFitKindIllustrator(FitDocumentState* document, const FitOutputKind& kind, const char* path);
int WriteFitKindEps(FitDocumentState* document, const FitOutputKind& kind, const char* path);
int WriteFitKindMetafile(FitDocumentState* document, const FitOutputKind& kind, const char* path);

// The named routines of the kinds that have them.
int ExportFitEventGraph(WindowRecord* frame, int fileType);
int ExportLevelGraph(WindowRecord* frame, int fileType);
int ExportFitSweepGraph(WindowRecord* frame, int fileType);


void InitFitExportGraphUnit();
void InitFitGraphExportUnit();
