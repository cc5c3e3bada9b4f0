// The modeless "Detection" dialog (resource 123): the five buttons of
// step-wise detection.
#pragma once

#include "platform/res/dialog_template.h"

extern const plat::res::DialogTemplate kDetectionDialogTemplate;
