// Templates of the graph and text export dialogs ("File Export Graph",
// "File Export Text") and of the modeless "Correction" dialog.
#pragma once

#include "platform/res/dialog_template.h"

// These numbers differ from those of the other dialogs of the program, and a new one has to as
// well.
enum VyrExportDialogId : int {
  kExportTextDialogId = 129,
  kExportGraphDialogId = 135,
  kCorrectionDialogId = 139,
};

// Control ids count only within their dialog: 3 is a list here and a group box in the graph
// dialog.
enum ExportTextItem : int {
  kExportTextFileType = 3,
  kExportTextLimit = 4,
  kExportTextTypeLabel = 5,
};

enum ExportGraphItem : int {
  kExportGraphWindowGroup = 3,
  kExportGraphHeightLabel = 4,
  kExportGraphHeight = 5,
  kExportGraphWidthLabel = 6,
  kExportGraphWidth = 7,
  kExportGraphFileType = 8,
  kExportGraphMetafileGroup = 9,
  kExportGraphResolutionLabel = 10,
  kExportGraphResolution = 11,
  kExportGraphPathGroup = 12,
  kExportGraphSegmentsLabel = 13,
  kExportGraphSegments = 14,
  kExportGraphTypeLabel = 15,
};

// Here 1 and 2 are ordinary buttons, not OK and Cancel as in the other dialogs.
enum CorrectionItem : int {
  kCorrectionPrevious = 1,
  kCorrectionNext = 2,
  kCorrectionAdd = 3,
  kCorrectionUndo = 4,
  kCorrectionClear = 5,
  kCorrectionFitExp = 6,
  kCorrectionFitRamp = 7,
  kCorrectionFitLevel = 8,
  kCorrectionCorrect = 9,
};

// A const object is local to its source file by default; this extern declaration, included there,
// makes it visible to others.
extern const plat::res::DialogTemplate kExportTextDialog;
extern const plat::res::DialogTemplate kExportGraphDialog;
extern const plat::res::DialogTemplate kCorrectionDialogTemplate;
