// The fitting program's dialogs: resource ids and control ids.
#pragma once

#include "platform/res/dialog_template.h"

// "File Settings": table capacities, graphics and the start-up choice.
inline constexpr int kFitFileSettingsDialogId = 122;
enum FitFileSettingsItem : int {
  kFitFileSettingsOpen = 1,
  kFitFileSettingsOk = 2,
  kFitFileSettingsCancel = 3,
  kFitFileSettingsTables = 4,
  kFitFileSettingsEventEntries = 6,
  kFitFileSettingsSweepEntries = 8,
  kFitFileSettingsFontSize = 10,
  kFitFileSettingsPenSize = 12,
  kFitFileSettingsHideAtStartup = 13,
  kFitFileSettingsGraphics = 14,
};

// "Events": how levels are derived from the events.
inline constexpr int kEventsSettingsDialogId = 123;
enum EventsSettingsItem : int {
  kEventsSettingsOk = 1,
  kEventsSettingsCancel = 2,
  kEventsSettingsAmplitude = 4,
  kEventsSettingsRange = 5,
  kEventsSettingsTagValue = 6,
  kEventsSettingsInstrumentDelay = 8,
  kEventsSettingsMultipleOpenings = 10,
  kEventsSettingsBurstResolution = 12,
  kEventsSettingsBaseLevel = 14,
};

// "Level Tag Value": tag values written into the events of selected levels.
inline constexpr int kLevelTagValueDialogId = 143;
enum LevelTagValueItem : int {
  kLevelTagValueSet = 1,
  kLevelTagValueCancel = 2,
  kLevelTagValueHeading = 3,
  kLevelTagValueFromLevel = 4,
  kLevelTagValueManual = 5,
  kLevelTagValueManualValue = 6,
};

// "Save Levels": the file type of File > Save Levels.
inline constexpr int kSaveLevelsDialogId = 144;
enum SaveLevelsItem : int {
  kSaveLevelsOk = 1,
  kSaveLevelsCancel = 2,
  kSaveLevelsFileType = 3,
  kSaveLevelsFileTypeLabel = 4,
};
