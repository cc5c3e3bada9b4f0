// The "Printing" dialog that stays open while a window is printed (dialog
// 101 of both programs), for programs whose resources do not carry their own.
#pragma once

#include "platform/res/dialog_template.h"

inline constexpr int kPrintAbortDialogTemplateId = 101;

const plat::res::DialogTemplate& PrintAbortDialogTemplate();
