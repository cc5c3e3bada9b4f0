#include "resources/vyr/detection_dialog.h"

namespace {

using plat::res::ControlKind;
using plat::res::ControlTemplate;

// No button is the default or the cancel button: Enter and Escape must never
// accept or undo an event by accident.
constexpr ControlTemplate kDetectionControls[] = {
    {ControlKind::PushButton, 1, "&F: Accept", 6, 5, 50, 14, plat::res::kCtlTabStop | plat::res::kCtlGroup, 0},
    {ControlKind::PushButton, 2, "&D: Undo", 6, 25, 50, 14, plat::res::kCtlTabStop, 0},
    {ControlKind::PushButton, 3, "&S: Skip", 6, 45, 50, 14, plat::res::kCtlTabStop, 0},
    {ControlKind::PushButton, 4, "&J: Jump", 6, 65, 50, 14, plat::res::kCtlTabStop, 0},
    {ControlKind::PushButton, 5, "&K: Next", 6, 85, 50, 14, plat::res::kCtlTabStop, 0},
};

}  // namespace

const plat::res::DialogTemplate kDetectionDialogTemplate{123, "Detection", 62, 104, kDetectionControls};
