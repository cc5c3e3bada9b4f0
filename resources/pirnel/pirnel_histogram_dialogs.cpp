// Dialog templates of the histogram windows and of the level and sweep filters.
#include "resources/pirnel/pirnel_histogram_dialogs.h"

#include "platform/res/layout.h"
#include "resources/pirnel/pirnel_dialog_layout.h"

namespace {

using namespace plat::res;
using namespace plat::res::layout;

using pirnel_layout::Button;

// One criterion row of the filter dialogs: label, mode combo, low, "to", high.
constexpr std::int16_t kRowLeft = 7, kLabelW = 62, kModeX = 72, kModeW = 56, kLowX = 132, kEditW = 44;
// The columns are worked out by hand from the widths: the low box covers 132 to 176, "to" covers
// 180 to 190 and the high box 192 to 236, which leaves 12 units in a dialog 248 wide. A wider
// kEditW means moving kToX and kHighX too.
constexpr std::int16_t kToX = 180, kHighX = 192;
// Row 0 starts at 20, clear of the column headings, which end at 7 + 8 = 15. The step of 16 leaves
// 4 units between controls 12 high, so row 3 starts at 68 and row 4 at 84.
constexpr std::int16_t RowTop(int row) { return static_cast<std::int16_t>(20 + row * 16); }
// The 2 extra units centre text 8 high beside a control 12 high: in row 0 the text covers 22 to 30
// and the control 20 to 32. Several labels share the id -1, so none can be told apart by its id.
constexpr ControlTemplate RowLabel(int row, const char* text) {
  return {ControlKind::StaticText, -1, text, kRowLeft, static_cast<std::int16_t>(RowTop(row) + 2), kLabelW, 8, 0, 0};
}
// The template gives the list no entries, only its place and id. The group flag makes each list
// start a group of its own.
constexpr ControlTemplate RowMode(int row, std::int32_t id) {
  return {ControlKind::DropDownList, id, "", kModeX, RowTop(row), kModeW, 12, kCtlTabStop | kCtlGroup, 0};
}
// Serves both ends of a range: x is kLowX or kHighX, and other values would run into the
// neighbouring columns.
constexpr ControlTemplate RowEdit(int row, std::int32_t id, std::int16_t x) {
  return {ControlKind::Edit, id, "", x, RowTop(row), kEditW, 12, kCtlTabStop | kCtlGroup, 31};
}
// Sits 4 units after the low box and ends 2 units before the high one, on the same text line as
// RowLabel.
constexpr ControlTemplate RowTo(int row) {
  return {ControlKind::StaticText, -1, "to", kToX, static_cast<std::int16_t>(RowTop(row) + 2), 10, 8, 0, 0};
}

// ---------------------------------------------------------------- Filter Levels (124)
constexpr std::int16_t kLevelsW = 248, kLevelsH = 127;
// The calls that build one criterion must pass the same row number, since nothing else ties its
// label, list and boxes together. Position has no range, so its list is written out with a width
// of 100 and runs on into the low column, from 72 to 172. The dialog height is a plain number that
// does not follow the rows, so a sixth row means raising kLevelsH by hand.
constexpr ControlTemplate kFilterLevelsControls[] = {
    {ControlKind::StaticText, -1, "Selection", kModeX, 7, kModeW, 8, 0, 0},
    {ControlKind::StaticText, -1, "Range", kLowX, 7, kEditW, 8, 0, 0},
    RowLabel(0, "Amplitude (pA):"), RowMode(0, kFilterLevelsAmplitudeMode),
    RowEdit(0, kFilterLevelsAmplitudeLow, kLowX), RowTo(0), RowEdit(0, kFilterLevelsAmplitudeHigh, kHighX),
    RowLabel(1, "Duration (ms):"), RowMode(1, kFilterLevelsDurationMode),
    RowEdit(1, kFilterLevelsDurationLow, kLowX), RowTo(1), RowEdit(1, kFilterLevelsDurationHigh, kHighX),
    RowLabel(2, "Level:"), RowMode(2, kFilterLevelsLevelMode),
    RowEdit(2, kFilterLevelsLevelLow, kLowX), RowTo(2), RowEdit(2, kFilterLevelsLevelHigh, kHighX),
    RowLabel(3, "Tag value:"), RowMode(3, kFilterLevelsTagMode),
    RowEdit(3, kFilterLevelsTagLow, kLowX), RowTo(3), RowEdit(3, kFilterLevelsTagHigh, kHighX),
    RowLabel(4, "Position:"),
    {ControlKind::DropDownList, kFilterLevelsPosition, "", kModeX, RowTop(4), 100, 12, kCtlTabStop | kCtlGroup, 0},
    Button(kLevelsW, kLevelsH, 1, kFilterLevelsOk, "&OK", kCtlDefault | kCtlGroup),
    Button(kLevelsW, kLevelsH, 0, kFilterLevelsCancel, "&Cancel", kCtlCancel),
};

// ---------------------------------------------------------------- Filter Sweeps (134)
constexpr std::int16_t kSweepsW = 248, kSweepsH = 114;
// Uses the same columns as the level filter, so a change to the shared offsets moves both dialogs.
// Its last row ends at 68 + 12 = 80, within a fixed height of 114 that also has to hold the
// buttons.
constexpr ControlTemplate kFilterSweepsControls[] = {
    {ControlKind::StaticText, -1, "Selection", kModeX, 7, kModeW, 8, 0, 0},
    {ControlKind::StaticText, -1, "Range", kLowX, 7, kEditW, 8, 0, 0},
    RowLabel(0, "File:"), RowMode(0, kFilterSweepsFileMode),
    RowEdit(0, kFilterSweepsFileLow, kLowX), RowTo(0), RowEdit(0, kFilterSweepsFileHigh, kHighX),
    RowLabel(1, "Index:"), RowMode(1, kFilterSweepsIndexMode),
    RowEdit(1, kFilterSweepsIndexLow, kLowX), RowTo(1), RowEdit(1, kFilterSweepsIndexHigh, kHighX),
    RowLabel(2, "Relevant value:"), RowMode(2, kFilterSweepsRelevantMode),
    RowEdit(2, kFilterSweepsRelevantLow, kLowX), RowTo(2), RowEdit(2, kFilterSweepsRelevantHigh, kHighX),
    RowLabel(3, "Tag value:"), RowMode(3, kFilterSweepsTagMode),
    RowEdit(3, kFilterSweepsTagLow, kLowX), RowTo(3), RowEdit(3, kFilterSweepsTagHigh, kHighX),
    Button(kSweepsW, kSweepsH, 1, kFilterSweepsOk, "&OK", kCtlDefault | kCtlGroup),
    Button(kSweepsW, kSweepsH, 0, kFilterSweepsCancel, "&Cancel", kCtlCancel),
};

// ---------------------------------------------------------------- Amplitude Histogram Scaling (125)
// "X axis:" rows 0-3 and the scale row 4, "Y axis:" rows 6-7.
constexpr Form kScaleForm{7, 18, 70, 50, 16, 12, 4, 6};
// Shared by the amplitude and the duration dialog, so widening one widens the other.
constexpr std::int16_t kScaleW = static_cast<std::int16_t>(WidthFor(kScaleForm) + 6);
// Eight rows, 0 to 7, including row 5, which stays empty to part the two group boxes.
constexpr std::int16_t kAmplitudeScaleH = HeightFor(kScaleForm, 8);
// Takes x from the caller because two buttons share a row: at 13 and 80, with a width of 60, they
// cover 13 to 73 and 80 to 140. The flags come from the caller too, since only the first button of
// the pair may start the group.
constexpr ControlTemplate ScaleRadio(int row, std::int16_t x, std::int32_t id, const char* text, std::uint32_t flags) {
  return {ControlKind::RadioButton, id, text, x, RowY(kScaleForm, row), 60, 10, flags, 0};
}
// Group takes its first and last row, both inclusive, so 0 to 4 frames the four fields and the
// scale row. Linear carries the group flag and Square root has none, which keeps the two in one
// group where choosing one clears the other. A Label and its Field must name the same row.
constexpr ControlTemplate kAmplitudeScalingControls[] = {
    Group(kScaleForm, 0, 4, -1, "X axis:"),
    Label(kScaleForm, 0, "Minimum (pA):"), Field(kScaleForm, 0, kAmplitudeScalingMinimum, 20),
    Label(kScaleForm, 1, "pA/tick:"), Field(kScaleForm, 1, kAmplitudeScalingTickWidth, 20),
    Label(kScaleForm, 2, "Tick marks:"), Field(kScaleForm, 2, kAmplitudeScalingTicks, 11),
    Label(kScaleForm, 3, "Bins/tick:"), Field(kScaleForm, 3, kAmplitudeScalingBinsPerTick, 11),
    ScaleRadio(4, 13, kAmplitudeScalingLinear, "Linear", kCtlTabStop | kCtlGroup),
    ScaleRadio(4, 80, kAmplitudeScalingSquareRoot, "Square root", 0),
    Group(kScaleForm, 6, 7, -1, "Y axis:"),
    Label(kScaleForm, 6, "Counts/tick:"), Field(kScaleForm, 6, kAmplitudeScalingCountsPerTick, 11),
    Label(kScaleForm, 7, "Minimum ticks:"), Field(kScaleForm, 7, kAmplitudeScalingMinimumTicks, 11),
    Button(kScaleW, kAmplitudeScaleH, 1, kAmplitudeScalingOk, "&OK", kCtlDefault | kCtlGroup),
    Button(kScaleW, kAmplitudeScaleH, 0, kAmplitudeScalingCancel, "&Cancel", kCtlCancel),
};

// ---------------------------------------------------------------- Duration Histogram Scaling (126)
// "X axis:" rows 0-3, the scale row 4, the check box row 5, "Y axis:" rows 7-8.
constexpr std::int16_t kDurationScaleH = HeightFor(kScaleForm, 9);
// The first label ends in "1e", so its box holds only the exponent: -4 reads as 1e-4 s. The check
// box in row 5 pushes the Y axis down one row from the amplitude dialog, with row 6 left empty,
// and its own group flag keeps it out of the radio buttons' group.
constexpr ControlTemplate kDurationScalingControls[] = {
    Group(kScaleForm, 0, 5, -1, "X axis:"),
    Label(kScaleForm, 0, "Minimum (s): 1e"), Field(kScaleForm, 0, kDurationScalingFirstDecade, 11),
    Label(kScaleForm, 1, "Decades:"), Field(kScaleForm, 1, kDurationScalingDecades, 11),
    Label(kScaleForm, 2, "Ticks/decade:"), Field(kScaleForm, 2, kDurationScalingTicksPerDecade, 11),
    Label(kScaleForm, 3, "Bins/decade:"), Field(kScaleForm, 3, kDurationScalingBinsPerDecade, 11),
    ScaleRadio(4, 13, kDurationScalingLinear, "Linear", kCtlTabStop | kCtlGroup),
    ScaleRadio(4, 80, kDurationScalingSquareRoot, "Square root", 0),
    Choice(kScaleForm, 5, ControlKind::CheckBox, kDurationScalingConstrain, "Constrain to positive",
           kCtlTabStop | kCtlGroup),
    Group(kScaleForm, 7, 8, -1, "Y axis:"),
    Label(kScaleForm, 7, "Counts/tick:"), Field(kScaleForm, 7, kDurationScalingCountsPerTick, 11),
    Label(kScaleForm, 8, "Minimum ticks:"), Field(kScaleForm, 8, kDurationScalingMinimumTicks, 11),
    Button(kScaleW, kDurationScaleH, 1, kDurationScalingOk, "&OK", kCtlDefault | kCtlGroup),
    Button(kScaleW, kDurationScaleH, 0, kDurationScalingCancel, "&Cancel", kCtlCancel),
};

// ---------------------------------------------------------------- Fit Settings (127)
constexpr Form kFitForm{7, 7, 80, 60, 16, 12, 4, 0};
// Handed to the buttons and to the template alike; using different widths would shift the buttons
// against the dialog's edge.
constexpr std::int16_t kFitW = static_cast<std::int16_t>(WidthFor(kFitForm) + 6);
// Two rows, 0 and 1; a third setting needs 3 here so that the buttons move down with it.
constexpr std::int16_t kFitH = HeightFor(kFitForm, 2);
// No group boxes are needed here, so rows run on without the empty row the scaling dialogs keep.
constexpr ControlTemplate kFitSettingsControls[] = {
    Label(kFitForm, 0, "Fractional tolerance:"), Field(kFitForm, 0, kFitSettingsTolerance, 20),
    Label(kFitForm, 1, "Maximum iterations:"), Field(kFitForm, 1, kFitSettingsIterations, 11),
    Button(kFitW, kFitH, 1, kFitSettingsOk, "&OK", kCtlDefault | kCtlGroup),
    Button(kFitW, kFitH, 0, kFitSettingsCancel, "&Cancel", kCtlCancel),
};

// ---------------------------------------------------------------- Correction (132)
constexpr Form kFitCorrectionForm{7, 7, 80, 50, 16, 12, 4, 0};
// Adds 30 units to the form where the fit settings add 6; both buttons are placed from the sum.
constexpr std::int16_t kFitCorrectionW = static_cast<std::int16_t>(WidthFor(kFitCorrectionForm) + 30);
constexpr std::int16_t kFitCorrectionH = HeightFor(kFitCorrectionForm, 1);
// The captions have no "&", so unlike the other dialogs here these buttons offer no mnemonic key.
constexpr ControlTemplate kFitCorrectionControls[] = {
    Label(kFitCorrectionForm, 0, "Filter frequency (Hz):"), Field(kFitCorrectionForm, 0, kFitCorrectionFilterFrequency, 20),
    Button(kFitCorrectionW, kFitCorrectionH, 1, kFitCorrectionOk, "OK", kCtlDefault | kCtlGroup),
    Button(kFitCorrectionW, kFitCorrectionH, 0, kFitCorrectionCancel, "Cancel", kCtlCancel),
};

// ---------------------------------------------------------------- Histogram Style (136)
constexpr Form kStyleForm{7, 18, 50, 70, 16, 12, 4, 6};
constexpr std::int16_t kStyleW = static_cast<std::int16_t>(WidthFor(kStyleForm) + 6);
// Five rows although only four hold controls: row 2 is the empty one between "Curves:" and
// "Display:".
constexpr std::int16_t kStyleH = HeightFor(kStyleForm, 5);
// The two lists choose how the bars and the fitted curve are drawn, and the check boxes cover axes
// and labels. Axes starts a group through its explicit flags, while Labels takes the default flags
// of Choice.
constexpr ControlTemplate kFitHistogramStyleControls[] = {
    Group(kStyleForm, 0, 1, -1, "Curves:"),
    Label(kStyleForm, 0, "Histogram:"), Field(kStyleForm, 0, kFitHistogramStyleBars, 0, ControlKind::DropDownList),
    Label(kStyleForm, 1, "Fit:"), Field(kStyleForm, 1, kFitHistogramStyleFit, 0, ControlKind::DropDownList),
    Group(kStyleForm, 3, 4, -1, "Display:"),
    Choice(kStyleForm, 3, ControlKind::CheckBox, kFitHistogramStyleAxes, "Axes", kCtlTabStop | kCtlGroup),
    Choice(kStyleForm, 4, ControlKind::CheckBox, kFitHistogramStyleLabels, "Labels"),
    Button(kStyleW, kStyleH, 1, kFitHistogramStyleOk, "&OK", kCtlDefault | kCtlGroup),
    Button(kStyleW, kStyleH, 0, kFitHistogramStyleCancel, "&Cancel", kCtlCancel),
};

}  // namespace

// A const at namespace scope is local to its file unless an extern declaration comes first, so
// this file must include its header for the definitions below to be linkable. The width and height
// must be the pair the control table passed to Button.
const DialogTemplate kFilterLevelsDialog{kFilterLevelsDialogId, "Filter Levels", kLevelsW, kLevelsH,
                                         kFilterLevelsControls};
const DialogTemplate kFilterSweepsDialog{kFilterSweepsDialogId, "Filter Sweeps", kSweepsW, kSweepsH,
                                         kFilterSweepsControls};
// Combines the shared width with a height of its own, as this dialog has one row fewer than the
// duration one.
const DialogTemplate kAmplitudeScalingDialog{kAmplitudeScalingDialogId, "Amplitude Histogram Scaling", kScaleW,
                                             kAmplitudeScaleH, kAmplitudeScalingControls};
const DialogTemplate kDurationScalingDialog{kDurationScalingDialogId, "Duration Histogram Scaling", kScaleW,
                                            kDurationScaleH, kDurationScalingControls};
const DialogTemplate kFitSettingsDialog{kFitSettingsDialogId, "Fit Settings", kFitW, kFitH, kFitSettingsControls};
const DialogTemplate kFitCorrectionDialog{kFitCorrectionDialogId, "Correction", kFitCorrectionW, kFitCorrectionH,
                                       kFitCorrectionControls};
// The id must be unique among the program's dialogs, while control ids need only be unique within
// one dialog.
const DialogTemplate kFitHistogramStyleDialog{kFitHistogramStyleDialogId, "Histogram Style", kStyleW, kStyleH,
                                           kFitHistogramStyleControls};
