// The fitting program's export dialogs: resource ids, control ids and the
// templates.
#pragma once

#include "platform/res/dialog_template.h"

// "Export Graph": size of the picture, file type and metafile resolution.
inline constexpr int kFitExportGraphDialogId = 131;
enum FitExportGraphItem : int {
  kFitExportGraphOk = 1,
  kFitExportGraphCancel = 2,
  kFitExportGraphWindowLabel = 3,
  kFitExportGraphHeightLabel = 4,
  kFitExportGraphHeight = 5,
  kFitExportGraphWidthLabel = 6,
  kFitExportGraphWidth = 7,
  kFitExportGraphFileType = 8,
  kFitExportGraphMetafileLabel = 9,
  kFitExportGraphResolutionLabel = 10,
  kFitExportGraphResolution = 11,
  kFitExportGraphFileTypeLabel = 17,
};

extern const plat::res::DialogTemplate kFitExportGraphDialog;

// "Export Text": file type and "Limit to window".
inline constexpr int kFitExportTextDialogId = 129;
enum FitExportTextItem : int {
  kFitExportTextOk = 1,
  kFitExportTextCancel = 2,
  kFitExportTextFileType = 3,
  kFitExportTextLimit = 4,
  kFitExportTextFileTypeLabel = 5,
};

extern const plat::res::DialogTemplate kFitExportTextDialog;
