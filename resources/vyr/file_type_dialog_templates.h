// Templates of the dialogs that ask how to read a HEKA Pulse, Holmira
// Korvel, Holmira Plenix or raw continuous data file, and of the choice of the event-file
// kind for File > Load Events.
#pragma once

#include "platform/res/dialog_template.h"

enum VyrFileTypeDialogId : int {
  kRawContinuousDialogId = 127,
  kPulseFileDialogId = 132,
  kKorvelChannelDialogId = 137,
  kLoadEventsDialogId = 143,
  kPlenixChannelDialogId = 150,
};

extern const plat::res::DialogTemplate kRawContinuousDialog;
extern const plat::res::DialogTemplate kPulseFileDialog;
extern const plat::res::DialogTemplate kKorvelChannelDialog;
extern const plat::res::DialogTemplate kPlenixChannelDialog;
extern const plat::res::DialogTemplate kLoadEventsDialog;
