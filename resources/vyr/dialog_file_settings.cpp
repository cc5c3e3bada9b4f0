/*
 * Builds the settings dialog from two forms that share one row numbering: one for controls in the
 * open, one for those inside the group boxes. The size is computed from the forms, and the buttons
 * are placed from the size, so adding a row means raising the row count as well as the table.
 */
#include "resources/vyr/dialog_file_settings.h"

#include "platform/res/layout.h"

namespace {

using namespace plat::res;
using namespace plat::res::layout;

// Same as kGrouped but for the last value, 0 instead of 6; it serves the rows that have no group
// box around them.
constexpr Form kTop{7, 7, 80, 90, 16, 12, 4, 0};
// Rows: 0 the type, 2..4 memory allocation, 6..7 graphics, 8 the start-up box.
constexpr Form kGrouped{7, 7, 80, 90, 16, 12, 4, 6};
constexpr std::int16_t kW = static_cast<std::int16_t>(WidthFor(kGrouped) + 6);
// Nine rows, 0 to 8. Rows 1 and 5 hold no control and keep the boxes apart from their neighbours.
constexpr std::int16_t kH = HeightFor(kTop, 9);

// Both groups and the labels go without ids of their own, so code can reach only the inputs and
// buttons by id. The edits take up to 10 characters.
constexpr ControlTemplate kControls[] = {
    Label(kTop, 0, "Data file type:"),
    Field(kTop, 0, kFileSettingsDataFileType, 0, ControlKind::DropDownList),
    Group(kGrouped, 2, 4, -1, "Memory allocation"),
    Label(kGrouped, 2, "Dataset table (entries):"),
    Field(kGrouped, 2, kFileSettingsDatasetEntries, 10),
    Label(kGrouped, 3, "File table (entries):"),
    Field(kGrouped, 3, kFileSettingsFileEntries, 10),
    Label(kGrouped, 4, "Sweep (points):"),
    Field(kGrouped, 4, kFileSettingsSweepPoints, 10),
    Group(kGrouped, 6, 7, -1, "Graphics"),
    Label(kGrouped, 6, "Font size (points):"),
    Field(kGrouped, 6, kFileSettingsFontSize, 10),
    Label(kGrouped, 7, "Pen size (points):"),
    Field(kGrouped, 7, kFileSettingsPenSize, 10),
    Choice(kTop, 8, ControlKind::CheckBox, kFileSettingsHideAtStartup, "Do not show this dialog on startup",
           kCtlTabStop | kCtlGroup),
    {ControlKind::PushButton, kFileSettingsOk, "&OK", static_cast<std::int16_t>(kW - kMargin - 2 * kButtonWidth - 4),
     static_cast<std::int16_t>(kH - kMargin - kButtonHeight), kButtonWidth, kButtonHeight,
     kCtlDefault | kCtlTabStop | kCtlGroup, 0},
    {ControlKind::PushButton, kFileSettingsCancel, "&Cancel", static_cast<std::int16_t>(kW - kMargin - kButtonWidth),
     static_cast<std::int16_t>(kH - kMargin - kButtonHeight), kButtonWidth, kButtonHeight, kCtlCancel | kCtlTabStop,
     0},
};

}  // namespace

const plat::res::DialogTemplate kFileSettingsDialog{kFileSettingsDialogId, "File Settings", kW, kH, kControls};
