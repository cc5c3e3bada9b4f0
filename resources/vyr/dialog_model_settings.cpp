/*
 * Places the fit, baseline and simulator settings at fixed coordinates in two columns of group
 * boxes. Three small helpers fix the size and flags of radio buttons, texts and edits, so the
 * table gives only what differs. Moving a box means moving its contents by hand, since nothing
 * ties their positions together.
 */
#include "resources/vyr/dialog_model_settings.h"

#include "platform/res/layout.h"

namespace {

using namespace plat::res;
using namespace plat::res::layout;

// The right-hand boxes end at 155 + 138 = 293, which leaves a margin of 7.
constexpr std::int16_t kW = 300;
constexpr std::int16_t kH = 172;

// The first radio button of a pair passes kCtlTabStop | kCtlGroup and the second keeps the default
// 0, which makes it part of the same group. The two must stay next to each other in the table.
constexpr ControlTemplate Radio(std::int32_t id, const char* text, std::int16_t y, std::uint32_t flags = 0) {
  return {ControlKind::RadioButton, id, text, 14, y, 126, 10, flags, 0};
}
// Callers pass the y of the edit beside it. The shift of 2 centres a text 8 high on an edit 12
// high: for y = 144 the text covers 146 to 154 and the edit 144 to 156.
constexpr ControlTemplate Text(std::int32_t id, const char* text, std::int16_t x, std::int16_t y) {
  return {ControlKind::StaticText, id, text, x, static_cast<std::int16_t>(y + 2), 72, 8, 0, 0};
}
// The x is the text's x plus its width of 72: 14 + 72 = 86 on the left, 162 + 72 = 234 on the
// right.
constexpr ControlTemplate Edit(std::int32_t id, std::int16_t x, std::int16_t y) {
  return {ControlKind::Edit, id, "", x, y, 54, 12, kCtlTabStop | kCtlGroup, 24};
}

constexpr ControlTemplate kControls[] = {
    {ControlKind::GroupBox, 3, "Fit model", 7, 5, 140, 38, 0, 0},
    Radio(kModelSettingsAllData, "All data simultaneously", 17, kCtlTabStop | kCtlGroup),
    Radio(kModelSettingsBySegment, "By segment", 29),
    {ControlKind::GroupBox, 6, "Time model", 7, 48, 140, 38, 0, 0},
    Radio(kModelSettingsDiscrete, "Standard discrete", 60, kCtlTabStop | kCtlGroup),
    Radio(kModelSettingsContinuous, "Continuous", 72),
    {ControlKind::GroupBox, 9, "Baseline", 7, 91, 140, 70, 0, 0},
    Radio(kModelSettingsZero, "Zero", 103, kCtlTabStop | kCtlGroup),
    Radio(kModelSettingsAutomatic, "Automatic", 115),
    {ControlKind::CheckBox, kModelSettingsUseEstimate, "Estimate (pA):", 14, 130, 64, 10, kCtlTabStop | kCtlGroup,
     0},
    Edit(kModelSettingsEstimate, 86, 129),
    Text(14, "Points per vertex:", 14, 144),
    Edit(kModelSettingsPointsPerVertex, 86, 144),
    {ControlKind::GroupBox, 16, "Fit", 155, 5, 138, 48, 0, 0},
    Text(17, "Tolerance:", 162, 17),
    Edit(kModelSettingsTolerance, 234, 17),
    Text(19, "Maximum iterations:", 162, 34),
    Edit(kModelSettingsMaxIterations, 234, 34),
    {ControlKind::GroupBox, 21, "Simulator", 155, 58, 138, 30, 0, 0},
    Text(22, "Seed:", 162, 70),
    Edit(kModelSettingsSeed, 234, 70),
    {ControlKind::CheckBox, kModelSettingsLogFile, "Generate log file", 162, 97, 120, 10, kCtlTabStop | kCtlGroup, 0},
    OkButton(kW, kH),
    CancelButton(kW, kH),
};

}  // namespace

const plat::res::DialogTemplate kModelSettingsDialog{kModelSettingsDialogId, "Model Settings", kW, kH, kControls};
