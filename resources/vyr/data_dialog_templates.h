// Templates of the Data window's settings dialogs ("Data Settings", "Data
// Filter", "Data Display", "Data Leak Settings", "Data Status") and of the
// two binary export dialogs.
#pragma once

#include "platform/res/dialog_template.h"

// The "Detection" dialog next door uses 123, so that number is taken too. The ids 141 and 142 also
// occur among the Pirnel plot dialogs, so a number identifies a dialog only within its own set.
enum VyrDataDialogId : int {
  kDataSettingsDialogId = 122,
  kDataFilterDialogId = 125,
  kDataDisplayDialogId = 131,
  kExportBinaryDialogId = 140,
  kLeakSettingsDialogId = 141,
  kExportSegmentsDialogId = 142,
  kDataStatusDialogId = 145,
};

// The skipped numbers match the places of the unnamed labels: with OK and Cancel as 1 and 2, the
// first label would be 3 and its field is 4, and so on up to the last field, 20.
enum DataSettingsItem : int {
  kDataSettingsOk = 1,
  kDataSettingsCancel = 2,
  kDataSettingsAmplitude = 4,       // pA
  kDataSettingsAmplitudeFixed = 5,  // radio group 5 .. 6
  kDataSettingsAmplitudeTracks = 6,
  kDataSettingsRiseTime = 8,  // ms
  kDataSettingsSearch = 10,
  kDataSettingsNoiseEstimate = 12,  // pA
  kDataSettingsNoiseLimit = 14,
  kDataSettingsThreshold = 16,       // pA
  kDataSettingsThresholdFixed = 17,  // radio group 17 .. 18
  kDataSettingsThresholdHalf = 18,
  kDataSettingsStartingLevel = 20,
};

enum DataFilterItem : int {
  kDataFilterOk = 1,
  kDataFilterCancel = 2,
  kDataFilterKind = 3,  // "Gaussian" .. "None"
  kDataFilterBandwidth = 6,  // Hz
  kDataFilterMultiplier = 8,
  kDataFilterFrequency = 11,  // Hz
  kDataFilterPointsPerWave = 13,
  kDataFilterDecimation = 16,
  kDataFilterCoefficients = 18,  // "Available" or "None"
  kDataFilterUpdate = 19,
};

enum DataDisplayItem : int {
  kDataDisplayGrid = 3,
  kDataDisplayHorizontal = 6,
  kDataDisplayVertical = 8,
  kDataDisplayData = 10,
  kDataDisplayLeakTemplate = 11,
  kDataDisplayLabels = 12,
};

enum ExportBinaryItem : int {
  kExportBinaryFileType = 3,
  kExportBinaryLimit = 4,
  kExportBinaryTypeLabel = 5,
};

// The numbers do not follow the order on screen: the file type's label comes first in the template
// but is 6.
enum ExportSegmentsItem : int {
  kExportSegmentsFileType = 3,
  kExportSegmentsLeaderLabel = 4,
  kExportSegmentsLeader = 5,
  kExportSegmentsTypeLabel = 6,
  kExportSegmentsQubGroup = 7,
};

enum LeakSettingsItem : int {
  kLeakDataToTemplate = 5,
  kLeakTemplateToData = 7,
  kLeakInterval = 9,
  kLeakTolerance = 12,
  kLeakMaxIterations = 14,
};

enum DataStatusItem : int {
  kDataStatusValueLabel = 3,
  kDataStatusValue = 4,
  kDataStatusSampling = 7,
  kDataStatusLevel = 10,
};

// Without extern, a const object at this level would be private to the file that defines it. The
// defining file includes this header, which gives its definitions external linkage.
extern const plat::res::DialogTemplate kDataSettingsDialog;
extern const plat::res::DialogTemplate kDataFilterDialog;
extern const plat::res::DialogTemplate kDataDisplayDialog;
extern const plat::res::DialogTemplate kExportBinaryDialog;
extern const plat::res::DialogTemplate kLeakSettingsDialog;
extern const plat::res::DialogTemplate kExportSegmentsDialog;
extern const plat::res::DialogTemplate kDataStatusDialog;
