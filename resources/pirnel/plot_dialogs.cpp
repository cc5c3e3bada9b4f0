// Dialog templates of the scatter, stationarity and statistics windows.
#include "resources/pirnel/plot_dialogs.h"

#include "platform/res/layout.h"

namespace {

using namespace plat::res;
using namespace plat::res::layout;

// ---------------------------------------------------------------- scaling
// Rows 0-3 the x axis, 5-7 the y axis (each in its group), 8 the marker.
constexpr Form kGrouped{7, 18, 80, 60, 16, 12, 4, 6};
constexpr Form kPlain{7, 18, 80, 60, 16, 12, 4, 0};
constexpr std::int16_t kScalingW = static_cast<std::int16_t>(WidthFor(kGrouped) + 6);
constexpr std::int16_t kScalingH = HeightFor(kGrouped, 9);

constexpr ControlTemplate kAmplitudeScatterControls[] = {
    Group(kGrouped, 0, 3, -1, "X axis:"),
    Label(kGrouped, 0, "Value:"),
    Field(kGrouped, 0, kScatterScalingValue, 0, ControlKind::DropDownList),
    Label(kGrouped, 1, "Minimum:"),
    Field(kGrouped, 1, kScatterScalingXMinimum, 20),
    Label(kGrouped, 2, "Tick marks:"),
    Field(kGrouped, 2, kScatterScalingXTicks, 11),
    Label(kGrouped, 3, "Value/tick:"),
    Field(kGrouped, 3, kScatterScalingXPerTick, 20),
    Group(kGrouped, 5, 7, -1, "Y axis:"),
    Label(kGrouped, 5, "Minimum (pA):"),
    Field(kGrouped, 5, kScatterScalingYMinimum, 20),
    Label(kGrouped, 6, "Tick marks:"),
    Field(kGrouped, 6, kScatterScalingYTicks, 11),
    Label(kGrouped, 7, "pA/tick:"),
    Field(kGrouped, 7, kScatterScalingYPerTick, 20),
    Label(kPlain, 8, "Symbol size (cm):"),
    Field(kGrouped, 8, kScatterScalingSymbolSize, 20),
    OkButton(kScalingW, kScalingH, "&OK"),
    CancelButton(kScalingW, kScalingH, "&Cancel"),
};
constexpr DialogTemplate kAmplitudeScatterDialog{kAmplitudeScatterScalingDialogId, "Amplitude Scatter Scaling",
                                                 kScalingW, kScalingH, kAmplitudeScatterControls};

constexpr ControlTemplate kDurationScatterControls[] = {
    Group(kGrouped, 0, 3, -1, "X axis:"),
    Label(kGrouped, 0, "Value:"),
    Field(kGrouped, 0, kScatterScalingValue, 0, ControlKind::DropDownList),
    Label(kGrouped, 1, "Minimum:"),
    Field(kGrouped, 1, kScatterScalingXMinimum, 20),
    Label(kGrouped, 2, "Tick marks:"),
    Field(kGrouped, 2, kScatterScalingXTicks, 11),
    Label(kGrouped, 3, "Value/tick:"),
    Field(kGrouped, 3, kScatterScalingXPerTick, 20),
    Group(kGrouped, 5, 7, -1, "Y axis:"),
    Label(kGrouped, 5, "Minimum (s): 1e"),
    Field(kGrouped, 5, kScatterScalingYMinimum, 11),
    Label(kGrouped, 6, "Decades:"),
    Field(kGrouped, 6, kScatterScalingYTicks, 11),
    Label(kGrouped, 7, "Ticks/decade:"),
    Field(kGrouped, 7, kScatterScalingYPerTick, 11),
    Label(kPlain, 8, "Symbol size (cm):"),
    Field(kGrouped, 8, kScatterScalingSymbolSize, 20),
    OkButton(kScalingW, kScalingH, "&OK"),
    CancelButton(kScalingW, kScalingH, "&Cancel"),
};
constexpr DialogTemplate kDurationScatterDialog{kDurationScatterScalingDialogId, "Duration Scatter Scaling", kScalingW,
                                                kScalingH, kDurationScatterControls};

// Rows 0-2 the x axis, 4-6 the y axis, 7 the marker.
constexpr std::int16_t kPlotH = HeightFor(kGrouped, 8);
constexpr ControlTemplate kAmplitudeDurationControls[] = {
    Group(kGrouped, 0, 2, -1, "X axis:"),
    Label(kGrouped, 0, "Minimum (s): 1e"),
    Field(kGrouped, 0, kAmplitudeDurationXMinimum, 11),
    Label(kGrouped, 1, "Decades:"),
    Field(kGrouped, 1, kAmplitudeDurationXDecades, 11),
    Label(kGrouped, 2, "Ticks/decade:"),
    Field(kGrouped, 2, kAmplitudeDurationXTicksPerDecade, 11),
    Group(kGrouped, 4, 6, -1, "Y axis:"),
    Label(kGrouped, 4, "Minimum (pA):"),
    Field(kGrouped, 4, kAmplitudeDurationYMinimum, 20),
    Label(kGrouped, 5, "Ticks:"),
    Field(kGrouped, 5, kAmplitudeDurationYTicks, 11),
    Label(kGrouped, 6, "pA/tick:"),
    Field(kGrouped, 6, kAmplitudeDurationYPerTick, 20),
    Label(kPlain, 7, "Symbol size (cm):"),
    Field(kGrouped, 7, kAmplitudeDurationSymbolSize, 20),
    OkButton(kScalingW, kPlotH, "&OK"),
    CancelButton(kScalingW, kPlotH, "&Cancel"),
};
constexpr DialogTemplate kAmplitudeDurationDialog{kAmplitudeDurationScalingDialogId, "Amplitude/Duration Scaling",
                                                  kScalingW, kPlotH, kAmplitudeDurationControls};

// ---------------------------------------------------------------- styles
constexpr Form kStyleForm{7, 18, 60, 0, 14, 10, 4, 6};
constexpr std::int16_t kStyleW = 130;
constexpr std::int16_t kStyleH = HeightFor(kStyleForm, 2);

constexpr ControlTemplate kScatterStyleControls[] = {
    Group(kStyleForm, 0, 1, -1, "Display:"),
    Choice(kStyleForm, 0, ControlKind::CheckBox, kScatterStyleAxes, "Axes", kCtlTabStop | kCtlGroup),
    Choice(kStyleForm, 1, ControlKind::CheckBox, kScatterStyleLabels, "Labels"),
    OkButton(kStyleW, kStyleH, "&OK"),
    CancelButton(kStyleW, kStyleH, "&Cancel"),
};
constexpr DialogTemplate kScatterStyleDialog{kScatterStyleDialogId, "Scatter Style", kStyleW, kStyleH,
                                             kScatterStyleControls};

constexpr ControlTemplate kStationarityStyleControls[] = {
    Group(kStyleForm, 0, 1, -1, "Display:"),
    Choice(kStyleForm, 0, ControlKind::CheckBox, kStationarityStyleAxes, "Axes", kCtlTabStop | kCtlGroup),
    Choice(kStyleForm, 1, ControlKind::CheckBox, kStationarityStyleLabels, "Labels"),
    OkButton(kStyleW, kStyleH, "OK"),
    CancelButton(kStyleW, kStyleH, "Cancel"),
};
constexpr DialogTemplate kStationarityStyleDialog{kStationarityStyleDialogId, "Stationarity Style", kStyleW, kStyleH,
                                                  kStationarityStyleControls};

// ---------------------------------------------------------------- settings
constexpr Form kSettingsForm{7, 7, 50, 70, 16, 12, 4, 0};
constexpr std::int16_t kSettingsW = static_cast<std::int16_t>(WidthFor(kSettingsForm) + 20);

constexpr std::int16_t kStationarityH = HeightFor(kSettingsForm, 2);
constexpr ControlTemplate kStationaritySettingsControls[] = {
    Label(kSettingsForm, 0, "Type:"),
    Field(kSettingsForm, 0, kStationaritySettingsType, 0, ControlKind::DropDownList),
    Label(kSettingsForm, 1, "tau (ms):"),
    Field(kSettingsForm, 1, kStationaritySettingsTau, 20),
    OkButton(kSettingsW, kStationarityH, "OK"),
    CancelButton(kSettingsW, kStationarityH, "Cancel"),
};
constexpr DialogTemplate kStationaritySettingsDialog{kStationaritySettingsDialogId, "Stationarity Settings",
                                                     kSettingsW, kStationarityH, kStationaritySettingsControls};

constexpr std::int16_t kStatisticsH = HeightFor(kSettingsForm, 1);
constexpr Form kReferenceForm{7, 7, 50, 90, 16, 12, 4, 0};
constexpr ControlTemplate kStatisticsSettingsControls[] = {
    Label(kReferenceForm, 0, "Reference:"),
    Field(kReferenceForm, 0, kStatisticsSettingsReference, 0, ControlKind::DropDownList),
    OkButton(kSettingsW, kStatisticsH, "&OK"),
    CancelButton(kSettingsW, kStatisticsH, "&Cancel"),
};
constexpr DialogTemplate kStatisticsSettingsDialog{kStatisticsSettingsDialogId, "Statistics Settings", kSettingsW,
                                                   kStatisticsH, kStatisticsSettingsControls};

constexpr const DialogTemplate* kDialogs[] = {
    &kAmplitudeScatterDialog,  &kDurationScatterDialog,       &kAmplitudeDurationDialog, &kScatterStyleDialog,
    &kStationarityStyleDialog, &kStationaritySettingsDialog, &kStatisticsSettingsDialog,
};

}  // namespace

std::span<const plat::res::DialogTemplate* const> PirnelPlotDialogs() { return kDialogs; }
