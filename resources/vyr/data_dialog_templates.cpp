/*
 * Lays out seven settings and export dialogs as constant tables. Each dialog starts from one or
 * two Form values; its width and height are computed from them, and its controls are then placed
 * by row number through the layout helpers. The same width and height go to the OK and Cancel
 * buttons and to the template at the end, so all three must use the same pair. Dialogs with group
 * boxes mostly use two forms, one for rows inside a box and one for rows outside.
 */
#include "resources/vyr/data_dialog_templates.h"

#include "platform/res/layout.h"
#include "resources/vyr/dialog_parts.h"

namespace {

using namespace plat::res;
using namespace plat::res::layout;

using namespace vyr_dialogs;

// A text the dialog writes, in the field column.
constexpr ControlTemplate Value(const Form& f, int row, std::int32_t id) {
  // The text is 8 high and starts 2 below the top of the row, which centres it beside controls 12
  // high. The text is empty here because the dialog fills it in by id. The sum is an int, so the
  // cast is needed inside the braces, where narrowing is an error.
  return {ControlKind::StaticText, id, "", FieldX(f), static_cast<std::int16_t>(RowY(f, row) + 2), f.fieldWidth, 8,
          0, 0};
}

// A radio button in the field column of a row, dx right of its start.
constexpr ControlTemplate Radio(const Form& f, int row, int dx, int width, std::int32_t id, const char* text,
                                bool first) {
  // Only the first button of a set carries the tab stop and group flags; those after it get 0 and
  // so belong to the set it opened. Passing true for a later button would split the set, and the
  // two choices would no longer exclude each other.
  return {ControlKind::RadioButton, id, text, static_cast<std::int16_t>(FieldX(f) + dx), RowY(f, row),
          static_cast<std::int16_t>(width), 10, first ? kCtlTabStop | kCtlGroup : 0u, 0};
}

// ---------------------------------------------------------------- "Data Settings"
// Each mode's two radio buttons sit on the row below its value.
constexpr Form kSettings{7, 7, 80, 50, 16, 12, 4, 0};
// The extra 62 makes room for the second radio button, which sticks out past the field: it starts
// at 42 and is 70 wide, so it ends at 112, while the field is only 50 wide. A longer radio text
// needs this number raised too.
constexpr std::int16_t kSettingsW = static_cast<std::int16_t>(WidthFor(kSettings) + 62);
// The height takes a count of rows, while the controls below number them from 0: the last row is
// 8, so the count is 9. Adding a row means changing both.
constexpr std::int16_t kSettingsH = HeightFor(kSettings, 9);
// The first radio button of each pair is 40 wide and the second starts at 42, which leaves a gap
// of 2. The rows after a pair skip its row, so the risetime is on row 2 and the starting level on
// row 8.
constexpr ControlTemplate kSettingsControls[] = {
    Label(kSettings, 0, "Amplitude (pA):"),
    Field(kSettings, 0, kDataSettingsAmplitude, kEdit),
    Radio(kSettings, 1, 0, 40, kDataSettingsAmplitudeFixed, "Fixed", true),
    Radio(kSettings, 1, 42, 70, kDataSettingsAmplitudeTracks, "Track events", false),
    Label(kSettings, 2, "Risetime (ms):"),
    Field(kSettings, 2, kDataSettingsRiseTime, kEdit),
    Label(kSettings, 3, "Search:"),
    Field(kSettings, 3, kDataSettingsSearch, kEdit),
    Label(kSettings, 4, "Noise estimate (pA):"),
    Field(kSettings, 4, kDataSettingsNoiseEstimate, kEdit),
    Label(kSettings, 5, "Noise limit"),
    Field(kSettings, 5, kDataSettingsNoiseLimit, kEdit),
    Label(kSettings, 6, "Threshold (pA):"),
    Field(kSettings, 6, kDataSettingsThreshold, kEdit),
    Radio(kSettings, 7, 0, 40, kDataSettingsThresholdFixed, "Fixed", true),
    Radio(kSettings, 7, 42, 70, kDataSettingsThresholdHalf, "0.5 * Amplitude", false),
    Label(kSettings, 8, "Sweep starting level:"),
    Field(kSettings, 8, kDataSettingsStartingLevel, kEdit),
    OkButton(kSettingsW, kSettingsH, "&OK"),
    CancelButton(kSettingsW, kSettingsH, "&Cancel"),
};

// ---------------------------------------------------------------- "Data Filter"
// Row 0 the kind; 2..3 the recording, 5..6 the Gaussian filter, 8..9 the
// inverse filter, each in its group box.
constexpr Form kFilterTop{7, 7, 70, 86, 16, 12, 4, 0};
// The third and last values add up to 70 in both forms, 64 + 6 here and 70 + 0 above, so that
// fields inside and outside the boxes share one column. Change them together.
constexpr Form kFilterGrouped{7, 7, 64, 86, 16, 12, 4, 6};
// The added 6 equals the inset of the grouped form and leaves the group boxes the same room on the
// right of the fields.
constexpr std::int16_t kFilterW = static_cast<std::int16_t>(WidthFor(kFilterGrouped) + 6);
constexpr std::int16_t kFilterH = HeightFor(kFilterTop, 10);
// Rows 1, 4 and 7 stay free to keep the boxes apart. The coefficients row shares the field column
// of 86 between a text 40 wide and the Update button, which starts at 44 and is 42 wide, so it
// ends exactly at 86. The text is written out by hand because Value would give it the full 86 and
// run it under the button.
constexpr ControlTemplate kFilterControls[] = {
    Label(kFilterTop, 0, "Filter:"),
    Field(kFilterTop, 0, kDataFilterKind, 0, ControlKind::DropDownList),
    Group(kFilterGrouped, 2, 3, -1, "Recording"),
    Label(kFilterGrouped, 2, "Bandwidth (Hz):"),
    Field(kFilterGrouped, 2, kDataFilterBandwidth, kEdit),
    Label(kFilterGrouped, 3, "Multiplier:"),
    Field(kFilterGrouped, 3, kDataFilterMultiplier, kEdit),
    Group(kFilterGrouped, 5, 6, -1, "Gaussian filter"),
    Label(kFilterGrouped, 5, "Frequency (Hz):"),
    Field(kFilterGrouped, 5, kDataFilterFrequency, kEdit),
    Label(kFilterGrouped, 6, "Points per wave:"),
    Field(kFilterGrouped, 6, kDataFilterPointsPerWave, kEdit),
    Group(kFilterGrouped, 8, 9, -1, "Inverse filter"),
    Label(kFilterGrouped, 8, "Decimation:"),
    Field(kFilterGrouped, 8, kDataFilterDecimation, kEdit),
    Label(kFilterGrouped, 9, "Coefficients:"),
    {ControlKind::StaticText, kDataFilterCoefficients, "", FieldX(kFilterGrouped),
     static_cast<std::int16_t>(RowY(kFilterGrouped, 9) + 2), 40, 8, 0, 0},
    {ControlKind::PushButton, kDataFilterUpdate, "Update", static_cast<std::int16_t>(FieldX(kFilterGrouped) + 44),
     RowY(kFilterGrouped, 9), 42, 12, kCtlTabStop | kCtlGroup, 0},
    OkButton(kFilterW, kFilterH, "&OK"),
    CancelButton(kFilterW, kFilterH, "&Cancel"),
};

// ---------------------------------------------------------------- "Data Display"
// Rows: 0 grid, 2..3 divisions, 5..7 the shown parts.
constexpr Form kDisplayTop{7, 7, 56, 60, 16, 12, 4, 0};
// Here the shared sum is 56: 50 + 6 inside the boxes, 56 + 0 outside.
constexpr Form kDisplayGrouped{7, 7, 50, 60, 16, 12, 4, 6};
constexpr std::int16_t kDisplayW = static_cast<std::int16_t>(WidthFor(kDisplayGrouped) + 6);
constexpr std::int16_t kDisplayH = HeightFor(kDisplayTop, 8);

// The first check box opens the group and takes the tab stop, and the other two follow with the
// default flags. Unlike radio buttons they are set independently. Rows 1 and 4 are free.
constexpr ControlTemplate kDisplayControls[] = {
    Label(kDisplayTop, 0, "Grid:"),
    Field(kDisplayTop, 0, kDataDisplayGrid, 0, ControlKind::DropDownList),
    Group(kDisplayGrouped, 2, 3, -1, "Divisions"),
    Label(kDisplayGrouped, 2, "Horizontal:"),
    Field(kDisplayGrouped, 2, kDataDisplayHorizontal, kEdit),
    Label(kDisplayGrouped, 3, "Vertical:"),
    Field(kDisplayGrouped, 3, kDataDisplayVertical, kEdit),
    Group(kDisplayGrouped, 5, 7, -1, "Display"),
    Choice(kDisplayGrouped, 5, ControlKind::CheckBox, kDataDisplayData, "Data", kCtlTabStop | kCtlGroup),
    Choice(kDisplayGrouped, 6, ControlKind::CheckBox, kDataDisplayLeakTemplate, "Leak template"),
    Choice(kDisplayGrouped, 7, ControlKind::CheckBox, kDataDisplayLabels, "Labels"),
    OkButton(kDisplayW, kDisplayH, "&OK"),
    CancelButton(kDisplayW, kDisplayH, "&Cancel"),
};

// ---------------------------------------------------------------- "File Export Binary" (Data window)
constexpr Form kBinaryForm{7, 7, 40, 80, 16, 12, 4, 0};
constexpr std::int16_t kBinaryW = static_cast<std::int16_t>(WidthFor(kBinaryForm) + 20);
constexpr std::int16_t kBinaryH = HeightFor(kBinaryForm, 2);

// The ids are passed by role, not by number: the label is 5, the file type 3 and the limit 4.
// Sorting them would give the wrong ids to the controls.
constexpr auto kBinaryControls = FileTypeAndLimitControls(kBinaryForm, kBinaryW, kBinaryH,
                                                          {kExportBinaryTypeLabel, kExportBinaryFileType,
                                                           kExportBinaryLimit});

// ---------------------------------------------------------------- "File Export Binary" (Selection window)
constexpr Form kSegmentsTop{7, 7, 50, 70, 16, 12, 4, 0};
constexpr Form kSegmentsGrouped{7, 7, 44, 70, 16, 12, 4, 6};
constexpr std::int16_t kSegmentsW = static_cast<std::int16_t>(WidthFor(kSegmentsGrouped) + 20);
// Three rows: the file type on 0, a free row, and the leader in its box on 2.
constexpr std::int16_t kSegmentsH = HeightFor(kSegmentsTop, 3);

// The two labels and the group box have ids of their own, unlike the plain labels and the -1 boxes
// elsewhere, so the dialog can address them as well as the fields.
constexpr ControlTemplate kSegmentsControls[] = {
    NamedLabel(kSegmentsTop, 0, kExportSegmentsTypeLabel, "File type:"),
    Field(kSegmentsTop, 0, kExportSegmentsFileType, 0, ControlKind::DropDownList),
    Group(kSegmentsGrouped, 2, 2, kExportSegmentsQubGroup, "QUB"),
    NamedLabel(kSegmentsGrouped, 2, kExportSegmentsLeaderLabel, "Leader (ms):"),
    Field(kSegmentsGrouped, 2, kExportSegmentsLeader, kEdit),
    OkButton(kSegmentsW, kSegmentsH, "OK"),
    CancelButton(kSegmentsW, kSegmentsH, "Cancel"),
};

// ---------------------------------------------------------------- "Data Leak Settings"
// Rows: 1..2 scaling, 3 the interval, 5..6 fitting.
constexpr Form kLeakGrouped{7, 7, 80, 60, 16, 12, 4, 6};
constexpr Form kLeakTop{7, 7, 86, 60, 16, 12, 4, 0};
constexpr std::int16_t kLeakW = static_cast<std::int16_t>(WidthFor(kLeakGrouped) + 6);
// Seven rows are counted although row 0 holds nothing; it leaves space above the Scaling box.
constexpr std::int16_t kLeakH = HeightFor(kLeakTop, 7);

// The interval follows directly on row 3 but lies outside the Scaling box, which is why it uses
// the ungrouped form. Row 4 separates it from the Fitting box.
constexpr ControlTemplate kLeakControls[] = {
    Group(kLeakGrouped, 1, 2, -1, "Scaling"),
    Label(kLeakGrouped, 1, "Data to template:"),
    Field(kLeakGrouped, 1, kLeakDataToTemplate, kEdit),
    Label(kLeakGrouped, 2, "Template to data:"),
    Field(kLeakGrouped, 2, kLeakTemplateToData, kEdit),
    Label(kLeakTop, 3, "Interval (us):"),
    Field(kLeakTop, 3, kLeakInterval, kEdit),
    Group(kLeakGrouped, 5, 6, -1, "Fitting"),
    Label(kLeakGrouped, 5, "Fractional tolerance:"),
    Field(kLeakGrouped, 5, kLeakTolerance, kEdit),
    Label(kLeakGrouped, 6, "Maximum iterations:"),
    Field(kLeakGrouped, 6, kLeakMaxIterations, kEdit),
    OkButton(kLeakW, kLeakH, "OK"),
    CancelButton(kLeakW, kLeakH, "Cancel"),
};

// ---------------------------------------------------------------- "Data Status"
// Rows: 0 the relevant value, 2 the sampling interval, 4 the level.
constexpr Form kStatusTop{7, 7, 86, 60, 16, 12, 4, 0};
constexpr Form kStatusGrouped{7, 7, 80, 60, 16, 12, 4, 6};
constexpr std::int16_t kStatusW = static_cast<std::int16_t>(WidthFor(kStatusGrouped) + 6);
constexpr std::int16_t kStatusH = HeightFor(kStatusTop, 5);

// The sampling interval is a static text that the user cannot edit; the relevant value and the
// level are edit fields. The label of the relevant value has an id, so its wording can be replaced
// at run time.
constexpr ControlTemplate kStatusControls[] = {
    NamedLabel(kStatusTop, 0, kDataStatusValueLabel, "Relevant value:"),
    Field(kStatusTop, 0, kDataStatusValue, kEdit),
    Group(kStatusGrouped, 2, 2, -1, "Filtered data"),
    Label(kStatusGrouped, 2, "Sampling (ms):"),
    Value(kStatusGrouped, 2, kDataStatusSampling),
    Group(kStatusGrouped, 4, 4, -1, "Proposed transition"),
    Label(kStatusGrouped, 4, "Level:"),
    Field(kStatusGrouped, 4, kDataStatusLevel, kEdit),
    OkButton(kStatusW, kStatusH, "&OK"),
    CancelButton(kStatusW, kStatusH, "&Cancel"),
};

}  // namespace

// The templates refer to the control arrays above, which have static storage and so last as long
// as the templates do.
const plat::res::DialogTemplate kDataSettingsDialog{kDataSettingsDialogId, "Data Settings", kSettingsW, kSettingsH,
                                                    kSettingsControls};
const plat::res::DialogTemplate kDataFilterDialog{kDataFilterDialogId, "Data Filter", kFilterW, kFilterH,
                                                  kFilterControls};
const DialogTemplate kDataDisplayDialog{kDataDisplayDialogId, "Data Display", kDisplayW, kDisplayH,
                                        kDisplayControls};
const DialogTemplate kExportBinaryDialog{kExportBinaryDialogId, "File Export Binary", kBinaryW, kBinaryH,
                                         kBinaryControls};
// The title is the same as that of the previous dialog, so only the id, 142 against 140, tells the
// two apart.
const DialogTemplate kExportSegmentsDialog{kExportSegmentsDialogId, "File Export Binary", kSegmentsW, kSegmentsH,
                                           kSegmentsControls};
const DialogTemplate kLeakSettingsDialog{kLeakSettingsDialogId, "Data Leak Settings", kLeakW, kLeakH, kLeakControls};
const DialogTemplate kDataStatusDialog{kDataStatusDialogId, "Data Status", kStatusW, kStatusH, kStatusControls};
