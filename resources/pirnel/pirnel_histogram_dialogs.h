// The fitting program's histogram and filter dialogs: resource ids and
// control ids. Item 1 is OK and item 2 Cancel in every one.
#pragma once

#include "platform/res/dialog_template.h"

// "Filter Levels": four range criteria and the position of a level set.
inline constexpr int kFilterLevelsDialogId = 124;
// The criteria are 5 apart: with the mode at n, the low box is n + 1 and the high box n + 3, so
// Duration has 9, 10 and 12. The numbers skipped between them name no control, as the template
// gives its labels the id -1.
enum FilterLevelsItem : int {
  kFilterLevelsOk = 1,
  kFilterLevelsCancel = 2,
  kFilterLevelsAmplitudeMode = 4,
  kFilterLevelsAmplitudeLow = 5,
  kFilterLevelsAmplitudeHigh = 7,
  kFilterLevelsDurationMode = 9,
  kFilterLevelsDurationLow = 10,
  kFilterLevelsDurationHigh = 12,
  kFilterLevelsLevelMode = 14,
  kFilterLevelsLevelLow = 15,
  kFilterLevelsLevelHigh = 17,
  kFilterLevelsTagMode = 19,
  kFilterLevelsTagLow = 20,
  kFilterLevelsTagHigh = 22,
  kFilterLevelsPosition = 23,
};

// "Filter Sweeps": four range criteria of the sweeps.
inline constexpr int kFilterSweepsDialogId = 134;
// Keeps the same spacing as the level filter but starts at 6 instead of 4, so the numbers of one
// dialog mean something else in the other: 7 is the low file box here and the high amplitude box
// there.
enum FilterSweepsItem : int {
  kFilterSweepsOk = 1,
  kFilterSweepsCancel = 2,
  kFilterSweepsFileMode = 6,
  kFilterSweepsFileLow = 7,
  kFilterSweepsFileHigh = 9,
  kFilterSweepsIndexMode = 11,
  kFilterSweepsIndexLow = 12,
  kFilterSweepsIndexHigh = 14,
  kFilterSweepsRelevantMode = 16,
  kFilterSweepsRelevantLow = 17,
  kFilterSweepsRelevantHigh = 19,
  kFilterSweepsTagMode = 21,
  kFilterSweepsTagLow = 22,
  kFilterSweepsTagHigh = 24,
};

inline constexpr int kAmplitudeScalingDialogId = 125;
// Agrees with the duration dialog on Linear and Square root, 13 and 14, but not on the items after
// them.
enum AmplitudeScalingItem : int {
  kAmplitudeScalingOk = 1,
  kAmplitudeScalingCancel = 2,
  kAmplitudeScalingMinimum = 5,
  kAmplitudeScalingTickWidth = 7,
  kAmplitudeScalingTicks = 9,
  kAmplitudeScalingBinsPerTick = 11,
  kAmplitudeScalingLinear = 13,
  kAmplitudeScalingSquareRoot = 14,
  kAmplitudeScalingCountsPerTick = 16,
  kAmplitudeScalingMinimumTicks = 18,
};

inline constexpr int kDurationScalingDialogId = 126;
// The check box takes 15, which moves the two count fields up by one: counts per tick is 17 here
// and 16 in the amplitude dialog.
enum DurationScalingItem : int {
  kDurationScalingOk = 1,
  kDurationScalingCancel = 2,
  kDurationScalingFirstDecade = 5,
  kDurationScalingDecades = 7,
  kDurationScalingTicksPerDecade = 9,
  kDurationScalingBinsPerDecade = 11,
  kDurationScalingLinear = 13,
  kDurationScalingSquareRoot = 14,
  kDurationScalingConstrain = 15,
  kDurationScalingCountsPerTick = 17,
  kDurationScalingMinimumTicks = 19,
};

inline constexpr int kFitSettingsDialogId = 127;
// Numbers 3 and 5 are left out; the labels of the two fields carry -1.
enum FitSettingsItem : int {
  kFitSettingsOk = 1,
  kFitSettingsCancel = 2,
  kFitSettingsTolerance = 4,
  kFitSettingsIterations = 6,
};

inline constexpr int kFitCorrectionDialogId = 132;
enum FitCorrectionItem : int {
  kFitCorrectionOk = 1,
  kFitCorrectionCancel = 2,
  kFitCorrectionFilterFrequency = 4,
};

inline constexpr int kFitHistogramStyleDialogId = 136;
// Bars and Fit are drop-down lists, Axes and Labels check boxes.
enum FitHistogramStyleItem : int {
  kFitHistogramStyleOk = 1,
  kFitHistogramStyleCancel = 2,
  kFitHistogramStyleBars = 4,
  kFitHistogramStyleFit = 5,
  kFitHistogramStyleAxes = 7,
  kFitHistogramStyleLabels = 8,
};

// These declarations also give the const definitions external linkage, so removing one breaks the
// link for its users.
extern const plat::res::DialogTemplate kFilterLevelsDialog;
extern const plat::res::DialogTemplate kFilterSweepsDialog;
extern const plat::res::DialogTemplate kAmplitudeScalingDialog;
extern const plat::res::DialogTemplate kDurationScalingDialog;
extern const plat::res::DialogTemplate kFitSettingsDialog;
extern const plat::res::DialogTemplate kFitCorrectionDialog;
extern const plat::res::DialogTemplate kFitHistogramStyleDialog;
