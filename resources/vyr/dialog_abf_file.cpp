/*
 * Lays out the ABF dialog as constants. The form helpers turn row numbers into coordinates, the
 * dialog's size comes from the same form, and the OK and Cancel positions are measured back from
 * that size. Table and size then meet in the one exported template.
 */
#include "resources/vyr/dialog_abf_file.h"

#include "platform/res/layout.h"

namespace {

using namespace plat::res;
using namespace plat::res::layout;

constexpr Form kForm{7, 7, 60, 110, 16, 12, 4, 0};
// The lists on rows 3 and 4 are 80 wide, so an offset of 84 from their left edge leaves a gap of 4
// before the epoch edits.
constexpr std::int16_t kEpochX = static_cast<std::int16_t>(FieldX(kForm) + 84);
constexpr std::int16_t kW = static_cast<std::int16_t>(WidthFor(kForm) + 40);
// The notes on row 5 are 32 high against 8 for a one-line text, which takes up the 24 added to the
// six rows.
constexpr std::int16_t kH = static_cast<std::int16_t>(HeightFor(kForm, 6) + 24);

// "Epochs:" heads the column of the two edits below it. Their last value, 2, limits the text to
// two characters, so an epoch number can be at most 99.
constexpr ControlTemplate kControls[] = {
    Label(kForm, 0, "Channel:"),
    {ControlKind::DropDownList, kAbfFileChannel, "", FieldX(kForm), RowY(kForm, 0), 150, 12,
     kCtlTabStop | kCtlGroup, 0},
    Label(kForm, 1, "Scaling:"),
    Field(kForm, 1, kAbfFileScaling, 20),
    {ControlKind::StaticText, -1, "Epochs:", kEpochX, static_cast<std::int16_t>(RowY(kForm, 2) + 2), 40, 8, 0, 0},
    Label(kForm, 3, "Detection:"),
    {ControlKind::DropDownList, kAbfFileDetection, "", FieldX(kForm), RowY(kForm, 3), 80, 12,
     kCtlTabStop | kCtlGroup, 0},
    {ControlKind::Edit, kAbfFileDetectionEpoch, "", kEpochX, RowY(kForm, 3), 30, 12, kCtlTabStop | kCtlGroup, 2},
    Label(kForm, 4, "Sweep value:"),
    {ControlKind::DropDownList, kAbfFileSweepValue, "", FieldX(kForm), RowY(kForm, 4), 80, 12,
     kCtlTabStop | kCtlGroup, 0},
    {ControlKind::Edit, kAbfFileSweepValueEpoch, "", kEpochX, RowY(kForm, 4), 30, 12, kCtlTabStop | kCtlGroup, 2},
    {ControlKind::StaticText, kAbfFileNotes, "", kForm.left, RowY(kForm, 5),
     static_cast<std::int16_t>(kW - 2 * kMargin), 32, 0, 0},
    {ControlKind::PushButton, kAbfFileOk, "&OK", static_cast<std::int16_t>(kW - kMargin - 2 * kButtonWidth - 4),
     static_cast<std::int16_t>(kH - kMargin - kButtonHeight), kButtonWidth, kButtonHeight,
     kCtlDefault | kCtlTabStop | kCtlGroup, 0},
    {ControlKind::PushButton, kAbfFileCancel, "&Cancel", static_cast<std::int16_t>(kW - kMargin - kButtonWidth),
     static_cast<std::int16_t>(kH - kMargin - kButtonHeight), kButtonWidth, kButtonHeight, kCtlCancel | kCtlTabStop,
     0},
};

}  // namespace

const plat::res::DialogTemplate kAbfFileDialog{kAbfFileDialogId, "Axon ABF (pClamp)", kW, kH, kControls};
