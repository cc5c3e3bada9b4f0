// The "Axon ABF (pClamp)" dialog of the analysis program.
#pragma once

#include "platform/res/dialog_template.h"

inline constexpr int kAbfFileDialogId = 149;

enum AbfFileItem : int {
  kAbfFileOk = 1,
  kAbfFileCancel = 2,
  kAbfFileChannel = 5,
  kAbfFileScaling = 7,
  kAbfFileDetection = 9,
  kAbfFileDetectionEpoch = 10,
  kAbfFileSweepValue = 11,
  kAbfFileSweepValueEpoch = 12,
  kAbfFileNotes = 13,
};

extern const plat::res::DialogTemplate kAbfFileDialog;
