// The "File Settings" dialog of the analysis program.
#pragma once

#include "platform/res/dialog_template.h"

inline constexpr int kFileSettingsDialogId = 126;

// Control ids.
enum FileSettingsItem : int {
  kFileSettingsOk = 1,
  kFileSettingsCancel = 2,
  kFileSettingsDataFileType = 3,
  kFileSettingsDatasetEntries = 5,
  kFileSettingsFileEntries = 7,
  kFileSettingsSweepPoints = 9,
  kFileSettingsFontSize = 11,
  kFileSettingsPenSize = 13,
  kFileSettingsHideAtStartup = 14,
};

extern const plat::res::DialogTemplate kFileSettingsDialog;
