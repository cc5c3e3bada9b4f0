// The "Model Settings" dialog: the settings of the HMM fit and the seed of
// the simulator.
#pragma once

#include "platform/res/dialog_template.h"

inline constexpr int kModelSettingsDialogId = 133;

enum ModelSettingsItem : int {
  kModelSettingsOk = 1,
  kModelSettingsCancel = 2,
  kModelSettingsAllData = 4,  // "Fit model": 4 + fitBySegment
  kModelSettingsBySegment = 5,
  kModelSettingsDiscrete = 7,  // "Time model": 7 + continuousTimeModel
  kModelSettingsContinuous = 8,
  kModelSettingsZero = 10,  // "Baseline": 10 + automaticBaseline
  kModelSettingsAutomatic = 11,
  kModelSettingsUseEstimate = 12,
  kModelSettingsEstimate = 13,
  kModelSettingsPointsPerVertex = 15,
  kModelSettingsTolerance = 18,
  kModelSettingsMaxIterations = 20,
  kModelSettingsSeed = 23,
  kModelSettingsLogFile = 24,
};

extern const plat::res::DialogTemplate kModelSettingsDialog;
