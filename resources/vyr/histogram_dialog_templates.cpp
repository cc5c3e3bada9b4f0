/*
 * Defines the four histogram dialogs as constant tables. The filter dialog is placed by
 * coordinates through local helpers, while the scaling, fit and style dialogs use a form each and
 * count in rows. Their sizes are fixed numbers, not computed from the form, so a new row also
 * needs a new height. Each size is used twice, to place the buttons and in the template, and both
 * uses must name the same constants.
 */
#include "resources/vyr/histogram_dialog_templates.h"

#include "platform/res/layout.h"

namespace {

using namespace plat::res;
using namespace plat::res::layout;

// Edits take at most as many characters as the dialog-field helpers read.
constexpr int kEdit = 31;

// Takes plain int, so callers can pass sums without a cast; the narrowing to 16 bits happens here.
// Values must therefore fit in 16 bits.
constexpr ControlTemplate Static(std::int32_t id, const char* text, int x, int y, int w) {
  return {ControlKind::StaticText, id, text, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
          static_cast<std::int16_t>(w), 8, 0, 0};
}
// The fixed kCtlGroup makes each edit a group of its own, also when two share a line as in the
// filter range.
constexpr ControlTemplate Edit(std::int32_t id, int x, int y, int w) {
  return {ControlKind::Edit, id, "", static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
          static_cast<std::int16_t>(w), 12, kCtlTabStop | kCtlGroup, kEdit};
}
// Takes its place from the caller, which allows the stacked buttons that the corner-based OkButton
// and CancelButton are not used for.
constexpr ControlTemplate Button(std::int32_t id, const char* text, int x, int y, std::uint32_t flags) {
  return {ControlKind::PushButton, id, text, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
          kButtonWidth, kButtonHeight, flags, 0};
}

// ---------------------------------------------------------------- "Histogram Filter"
// The selection and the range on the left, OK and Cancel stacked on the right.
constexpr std::int16_t kFilterW = 232;
// The lowest controls, the two range edits, end at 43 + 12 = 55.
constexpr std::int16_t kFilterH = 66;
// The texts have the id -1 and cannot be told apart by id. "Range" is a heading for the line below
// it, where the low edit ends at 66 + 50 = 116, "to" starts at 121 and the high edit at 134. Both
// buttons share one x, measured from the right edge, and are 18 apart.
constexpr ControlTemplate kFilterControls[] = {
    Static(-1, "Selection", 7, 9, 40),
    {ControlKind::DropDownList, kHistogramFilterMode, "", 66, 7, 70, 12, kCtlTabStop | kCtlGroup, 0},
    Static(-1, "Range", 7, 27, 40),
    Static(-1, "Amplitude (pA):", 7, 45, 56),
    Edit(kHistogramFilterLow, 66, 43, 50),
    Static(-1, "to", 121, 45, 10),
    Edit(kHistogramFilterHigh, 134, 43, 50),
    Button(kHistogramDialogOk, "OK", kFilterW - kMargin - kButtonWidth, 7, kCtlDefault | kCtlTabStop | kCtlGroup),
    Button(kHistogramDialogCancel, "Cancel", kFilterW - kMargin - kButtonWidth, 25, kCtlCancel | kCtlTabStop),
};

// ---------------------------------------------------------------- "Histogram Scaling"
// Rows 1..4 the x axis, 6..8 the y axis, in group boxes.
constexpr Form kScaling{7, 7, 64, 36, 14, 12, 4, 6};
// Width and height do not follow kScaling: changing its row step or column widths means revising
// these two numbers as well.
constexpr std::int16_t kScalingW = 124;
constexpr std::int16_t kScalingH = 166;
// Row 5 is left out to separate the two axis boxes, and row 0 is unused above the first. Group
// takes the first and last row it encloses, so a row added to an axis must also be added to that
// range. The box ids let code address an axis box as a whole, while the labels inside have no id
// given here.
constexpr ControlTemplate kScalingControls[] = {
    Group(kScaling, 1, 4, kHistogramScalingXGroup, "X axis"),
    Label(kScaling, 1, "Minimum (pA):"),
    Field(kScaling, 1, kHistogramScalingOrigin, kEdit),
    Label(kScaling, 2, "pA/tick:"),
    Field(kScaling, 2, kHistogramScalingTickStep, kEdit),
    Label(kScaling, 3, "Tick marks:"),
    Field(kScaling, 3, kHistogramScalingTickCount, kEdit),
    Label(kScaling, 4, "Bins/tick:"),
    Field(kScaling, 4, kHistogramScalingBinsPerTick, kEdit),
    Group(kScaling, 6, 8, kHistogramScalingYGroup, "Y axis"),
    Label(kScaling, 6, "Counts/tick:"),
    Field(kScaling, 6, kHistogramScalingCountsPerTick, kEdit),
    Label(kScaling, 7, "Minimum ticks:"),
    Field(kScaling, 7, kHistogramScalingMinYTicks, kEdit),
    Label(kScaling, 8, "Deviation multiplier:"),
    Field(kScaling, 8, kHistogramScalingDeviation, kEdit),
    OkButton(kScalingW, kScalingH, "&OK"),
    CancelButton(kScalingW, kScalingH, "&Cancel"),
};

// ---------------------------------------------------------------- "Histogram Fit Settings"
constexpr Form kFit{7, 7, 72, 45, 16, 12, 4, 0};
// Only two rows, 0 and 1, and no group box, so the form's last value is 0 instead of the 6 used
// with boxes.
constexpr std::int16_t kFitW = 135;
constexpr std::int16_t kFitH = 68;
constexpr ControlTemplate kFitControls[] = {
    Label(kFit, 0, "Fractional tolerance:"),
    Field(kFit, 0, kHistogramFitTolerance, kEdit),
    Label(kFit, 1, "Maximum iterations:"),
    Field(kFit, 1, kHistogramFitMaxIterations, kEdit),
    OkButton(kFitW, kFitH, "OK"),
    CancelButton(kFitW, kFitH, "Cancel"),
};

// ---------------------------------------------------------------- "Histogram Style"
// Rows 1..2 the curves, 4 the two display switches side by side.
constexpr Form kStyle{7, 7, 40, 58, 14, 12, 4, 6};
constexpr std::int16_t kStyleW = 126;
constexpr std::int16_t kStyleH = 111;
// The lists pass 0 where edits pass their text limit. The two check boxes bypass Field because
// they share row 4: "Axes" covers x 13 to 53 and "Labels" starts at 64. Only "Axes" carries
// kCtlGroup, so "Labels" belongs to the same group and has to come right after it.
constexpr ControlTemplate kStyleControls[] = {
    Group(kStyle, 1, 2, kHistogramStyleCurvesGroup, "Curves"),
    Label(kStyle, 1, "Histogram:"),
    Field(kStyle, 1, kHistogramStyleBars, 0, ControlKind::DropDownList),
    Label(kStyle, 2, "Fit:"),
    Field(kStyle, 2, kHistogramStyleFit, 0, ControlKind::DropDownList),
    Group(kStyle, 4, 4, kHistogramStyleDisplayGroup, "Display"),
    {ControlKind::CheckBox, kHistogramStyleAxes, "&Axes", 13, RowY(kStyle, 4), 40, 10, kCtlTabStop | kCtlGroup, 0},
    {ControlKind::CheckBox, kHistogramStyleLabels, "&Labels", 64, RowY(kStyle, 4), 44, 10, kCtlTabStop, 0},
    OkButton(kStyleW, kStyleH, "&OK"),
    CancelButton(kStyleW, kStyleH, "&Cancel"),
};

}  // namespace

// The header's extern declaration gives this constant external linkage; without that include it
// would be private to this file.
const plat::res::DialogTemplate kHistogramFilterDialog{kHistogramFilterDialogId, "Histogram Filter", kFilterW,
                                                       kFilterH, kFilterControls};
const plat::res::DialogTemplate kHistogramScalingDialog{kHistogramScalingDialogId, "Histogram Scaling", kScalingW,
                                                        kScalingH, kScalingControls};
const plat::res::DialogTemplate kHistogramFitSettingsDialog{kHistogramFitSettingsDialogId, "Histogram Fit Settings",
                                                            kFitW, kFitH, kFitControls};
// Pairs the style table with the size its buttons were placed by; another dialog's size would
// compile just as well but leave them out of place.
const plat::res::DialogTemplate kHistogramStyleDialog{kHistogramStyleDialogId, "Histogram Style", kStyleW, kStyleH,
                                                      kStyleControls};
