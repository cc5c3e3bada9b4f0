/*
 * Defines two independent dialogs, each as a size, a control table and an exported template that
 * joins them. The coordinates are fixed numbers, while the buttons are placed from the dialog's
 * size. Control ids follow the order of the modes or flags they stand for, so the ids matter as
 * much as the positions.
 */
#include "resources/vyr/dialog_selection.h"

#include "platform/res/layout.h"

namespace {

using namespace plat::res;
using namespace plat::res::layout;

// The group box ends at 7 + 172 = 179, leaving 7 on the right.
constexpr std::int16_t kApplyW = 186;
constexpr std::int16_t kApplyH = 96;

// Only the first radio button carries kCtlGroup, so the three form one exclusive choice. The sweep
// count edit starts the next group and must stay after them. It takes up to 10 characters.
constexpr ControlTemplate kApplyToControls[] = {
    {ControlKind::GroupBox, kApplyToGroup, "Apply the selection to", 7, 5, 172, 62, 0, 0},
    {ControlKind::RadioButton, kApplyToAllRemaining, "All the remainning sweeps", 14, 18, 158, 10,
     kCtlTabStop | kCtlGroup, 0},
    {ControlKind::RadioButton, kApplyToSeries, "All the remainning sweeps in the series", 14, 32, 158, 10, 0, 0},
    {ControlKind::RadioButton, kApplyToCount, "Sweeps:", 14, 47, 44, 10, 0, 0},
    {ControlKind::Edit, kApplyToSweepCount, "", 60, 46, 50, 12, kCtlTabStop | kCtlGroup, 10},
    {ControlKind::PushButton, kApplyToApply, "Apply", static_cast<std::int16_t>(kApplyW - kMargin - 2 * kButtonWidth - 4),
     static_cast<std::int16_t>(kApplyH - kMargin - kButtonHeight), kButtonWidth, kButtonHeight,
     kCtlDefault | kCtlTabStop | kCtlGroup, 0},
    CancelButton(kApplyW, kApplyH),
};

constexpr std::int16_t kDisplayW = 150;
// The model box ends at 38 + 124 = 162, which leaves 30 below it for the buttons.
constexpr std::int16_t kDisplayH = 192;

// One check box per row inside the two group boxes.
constexpr ControlTemplate Box(std::int32_t id, const char* text, std::int16_t y, std::uint32_t flags = kCtlTabStop) {
  return {ControlKind::CheckBox, id, text, 16, y, 120, 10, flags, 0};
}

// Ids 7 to 12 are written as numbers and fill the range between HMM, 6, and Likelihood, 13. In the
// model box, id n sits at y = 50 + 13 * (n - 6), so id 9 is at 89. A new check box in the middle
// would shift the ids that follow it.
constexpr ControlTemplate kDisplayControls[] = {
    {ControlKind::GroupBox, kSelectionDisplaySegmentGroup, "Show segment", 7, 5, 136, 28, 0, 0},
    Box(kSelectionDisplayDuration, "Duration", 17, kCtlTabStop | kCtlGroup),
    {ControlKind::GroupBox, kSelectionDisplayModelGroup, "Show model", 7, 38, 136, 124, 0, 0},
    Box(kSelectionDisplayHmm, "HMM", 50, kCtlTabStop | kCtlGroup),
    Box(7, "Transition rate", 63),
    Box(8, "State current", 76),
    Box(9, "State shot noise", 89),
    Box(10, "State initial probability", 102),
    Box(11, "Standard deviation", 115),
    Box(12, "AR coefficients", 128),
    Box(kSelectionDisplayLikelihood, "Likelihood", 141),
    OkButton(kDisplayW, kDisplayH),
    CancelButton(kDisplayW, kDisplayH),
};

}  // namespace

// The size must be the one the table's buttons were placed with, or they would sit off the corner.
const plat::res::DialogTemplate kSelectionApplyToDialog{kSelectionApplyToDialogId, "Selection Apply To", kApplyW,
                                                        kApplyH, kApplyToControls};
const plat::res::DialogTemplate kSelectionDisplayDialog{kSelectionDisplayDialogId, "Selection Dispay", kDisplayW,
                                                        kDisplayH, kDisplayControls};
