// Dialog templates of the scatter, stationarity and statistics windows.
#include "resources/pirnel/plot_dialogs.h"

#include <array>
#include <cstddef>

#include "platform/res/layout.h"

namespace {

using namespace plat::res;
using namespace plat::res::layout;

// ---------------------------------------------------------------- scaling
// The labels of the axis rows stand inside their group boxes, the marker's
// label outside. The fields are wide enough for the longest entry of the
// value list, "Sweep Relevant".
constexpr Form kGrouped{7, 18, 80, 70, 16, 12, 4, 6};
constexpr Form kPlain{7, 18, 80, 70, 16, 12, 4, 0};
constexpr std::int16_t kScalingW = static_cast<std::int16_t>(WidthFor(kGrouped) + 6);

// One row of a scaling dialog: its label and the field it names.
struct ScalingRow {
  const char* label;
  std::int32_t id;
  std::int32_t textLimit;
  ControlKind kind = ControlKind::Edit;
};

constexpr std::int16_t ScalingHeight(std::size_t axisRows) {
  return HeightFor(kGrouped, static_cast<int>(axisRows) + 2);
}

// The controls of a scaling dialog: the x axis rows in their group, a free
// row, the y axis rows in theirs, the marker size, OK and Cancel.
template <std::size_t X, std::size_t Y>
constexpr std::array<ControlTemplate, 2 * (X + Y) + 6> ScalingControls(const std::array<ScalingRow, X>& x,
                                                                         const std::array<ScalingRow, Y>& y,
                                                                         std::int32_t symbolSize) {
  std::array<ControlTemplate, 2 * (X + Y) + 6> c{};
  std::size_t n = 0;
  const auto rows = [&](const auto& r, int first) {
    for (std::size_t i = 0; i < r.size(); ++i) {
      const int row = first + static_cast<int>(i);
      c[n++] = Label(kGrouped, row, r[i].label);
      c[n++] = Field(kGrouped, row, r[i].id, r[i].textLimit, r[i].kind);
    }
  };
  const int xLast = static_cast<int>(X) - 1;
  const int yFirst = xLast + 2;
  const int symbolRow = yFirst + static_cast<int>(Y);
  c[n++] = Group(kGrouped, 0, xLast, -1, "X axis:");
  rows(x, 0);
  c[n++] = Group(kGrouped, yFirst, symbolRow - 1, -1, "Y axis:");
  rows(y, yFirst);
  c[n++] = Label(kPlain, symbolRow, "Symbol size (cm):");
  c[n++] = Field(kGrouped, symbolRow, symbolSize, 20);
  c[n++] = OkButton(kScalingW, ScalingHeight(X + Y), "&OK");
  c[n++] = CancelButton(kScalingW, ScalingHeight(X + Y), "&Cancel");
  return c;
}

// The rows of an axis in decades of seconds and of an axis in pA.
constexpr std::array<ScalingRow, 3> DecadeRows(std::int32_t minimum, std::int32_t decades, std::int32_t ticks) {
  return {{{"Minimum (s): 1e", minimum, 11}, {"Decades:", decades, 11}, {"Ticks/decade:", ticks, 11}}};
}
constexpr std::array<ScalingRow, 3> CurrentRows(std::int32_t minimum, const char* ticksLabel, std::int32_t ticks,
                                                std::int32_t perTick) {
  return {{{"Minimum (pA):", minimum, 20}, {ticksLabel, ticks, 11}, {"pA/tick:", perTick, 20}}};
}

// "Amplitude Scatter Scaling" and "Duration Scatter Scaling" ask the same of
// the x axis; their y axes differ.
constexpr std::array<ScalingRow, 4> kScatterX{{
    {"Value:", kScatterScalingValue, 0, ControlKind::DropDownList},
    {"Minimum:", kScatterScalingXMinimum, 20},
    {"Tick marks:", kScatterScalingXTicks, 11},
    {"Value/tick:", kScatterScalingXPerTick, 20},
}};
constexpr auto kAmplitudeScatterControls = ScalingControls(
    kScatterX, CurrentRows(kScatterScalingYMinimum, "Tick marks:", kScatterScalingYTicks, kScatterScalingYPerTick),
    kScatterScalingSymbolSize);
constexpr DialogTemplate kAmplitudeScatterDialog{kAmplitudeScatterScalingDialogId, "Amplitude Scatter Scaling",
                                                 kScalingW, ScalingHeight(7), kAmplitudeScatterControls};
constexpr auto kDurationScatterControls = ScalingControls(
    kScatterX, DecadeRows(kScatterScalingYMinimum, kScatterScalingYTicks, kScatterScalingYPerTick),
    kScatterScalingSymbolSize);
constexpr DialogTemplate kDurationScatterDialog{kDurationScatterScalingDialogId, "Duration Scatter Scaling", kScalingW,
                                                ScalingHeight(7), kDurationScatterControls};

// A logarithmic x axis and a linear y axis.
constexpr auto kAmplitudeDurationControls = ScalingControls(
    DecadeRows(kAmplitudeDurationXMinimum, kAmplitudeDurationXDecades, kAmplitudeDurationXTicksPerDecade),
    CurrentRows(kAmplitudeDurationYMinimum, "Ticks:", kAmplitudeDurationYTicks, kAmplitudeDurationYPerTick),
    kAmplitudeDurationSymbolSize);
constexpr DialogTemplate kAmplitudeDurationDialog{kAmplitudeDurationScalingDialogId, "Amplitude/Duration Scaling",
                                                  kScalingW, ScalingHeight(6), kAmplitudeDurationControls};

// ---------------------------------------------------------------- styles
constexpr Form kStyleForm{7, 18, 60, 0, 14, 10, 4, 6};
constexpr std::int16_t kStyleW = 130;
constexpr std::int16_t kStyleH = HeightFor(kStyleForm, 2);

// "Axes" and "Labels" in their group, then OK and Cancel with the texts the
// dialog gives them.
constexpr std::array<ControlTemplate, 5> StyleControls(std::int32_t axes, std::int32_t labels, const char* ok,
                                                       const char* cancel) {
  return {Group(kStyleForm, 0, 1, -1, "Display:"),
          Choice(kStyleForm, 0, ControlKind::CheckBox, axes, "Axes", kCtlTabStop | kCtlGroup),
          Choice(kStyleForm, 1, ControlKind::CheckBox, labels, "Labels"), OkButton(kStyleW, kStyleH, ok),
          CancelButton(kStyleW, kStyleH, cancel)};
}

constexpr auto kScatterStyleControls = StyleControls(kScatterStyleAxes, kScatterStyleLabels, "&OK", "&Cancel");
constexpr DialogTemplate kScatterStyleDialog{kScatterStyleDialogId, "Scatter Style", kStyleW, kStyleH,
                                             kScatterStyleControls};

constexpr auto kStationarityStyleControls =
    StyleControls(kStationarityStyleAxes, kStationarityStyleLabels, "OK", "Cancel");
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
