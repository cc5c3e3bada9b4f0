// Dialog templates of the fitting program.
#include "resources/pirnel/pirnel_dialogs.h"

#include <vector>

#include "platform/res/layout.h"
#include "resources/pirnel/pirnel_dialog_layout.h"
#include "resources/pirnel/pirnel_export_dialogs.h"
#include "resources/pirnel/pirnel_histogram_dialogs.h"
#include "resources/pirnel/pirnel_resources.h"
#include "resources/pirnel/plot_dialogs.h"

namespace {

using namespace plat::res;
using namespace plat::res::layout;

using pirnel_layout::Button;

// ---------------------------------------------------------------- File Settings (122)
// Rows 0-1 the tables, 3-4 the graphics, 5 the start-up box.
constexpr Form kSettingsForm{7, 18, 80, 50, 16, 12, 4, 6};
// Button puts slot 2 at width - kMargin - 3 * kButtonWidth - 8. With this width that is WidthFor -
// 2 - kMargin - kButtonWidth, so the two extra button widths keep the leftmost of three buttons
// inside the dialog.
constexpr std::int16_t kSettingsW = static_cast<std::int16_t>(WidthFor(kSettingsForm) + 6 + 2 * kButtonWidth);
// Six rows, 0 to 5: row 2 stays empty as the gap between the two groups, and the check box takes
// the last one.
constexpr std::int16_t kSettingsH = HeightFor(kSettingsForm, 6);

// Open, not OK, carries the default flag. Slots count from the right, so 2, 1, 0 lists the buttons
// from left to right. Open also starts a new group, which keeps the row apart from the check box.
constexpr ControlTemplate kFileSettingsControls[] = {
    Group(kSettingsForm, 0, 1, kFitFileSettingsTables, "Tables"),
    Label(kSettingsForm, 0, "Event (entries):"),
    Field(kSettingsForm, 0, kFitFileSettingsEventEntries, 10),
    Label(kSettingsForm, 1, "Sweep (entries):"),
    Field(kSettingsForm, 1, kFitFileSettingsSweepEntries, 10),
    Group(kSettingsForm, 3, 4, kFitFileSettingsGraphics, "Graphics"),
    Label(kSettingsForm, 3, "Font size (points):"),
    Field(kSettingsForm, 3, kFitFileSettingsFontSize, 10),
    Label(kSettingsForm, 4, "Pen size (points):"),
    Field(kSettingsForm, 4, kFitFileSettingsPenSize, 10),
    {ControlKind::CheckBox, kFitFileSettingsHideAtStartup, "&Do not show this dialog on startup", 7,
     RowY(kSettingsForm, 5), 150, 10, kCtlTabStop | kCtlGroup, 0},
    Button(kSettingsW, kSettingsH, 2, kFitFileSettingsOpen, "O&pen...", kCtlDefault | kCtlGroup),
    Button(kSettingsW, kSettingsH, 1, kFitFileSettingsOk, "&OK", 0),
    Button(kSettingsW, kSettingsH, 0, kFitFileSettingsCancel, "&Cancel", kCtlCancel),
};
// Takes the same width and height that were given to Button; a different size here would leave the
// buttons away from the bottom right corner.
constexpr DialogTemplate kFileSettingsDialog{kFitFileSettingsDialogId, "File Settings", kSettingsW, kSettingsH,
                                             kFileSettingsControls};

// ---------------------------------------------------------------- Events (123)
// "Levels:" rows 0-3, "Openings:" rows 5-6. The fields are wide enough for
// the longest entry of their lists, "Relevant Segment".
constexpr Form kEventsForm{7, 18, 90, 80, 16, 12, 4, 6};
// Only two buttons stand in this bottom row, so the form's width needs no extra button widths.
constexpr std::int16_t kEventsW = static_cast<std::int16_t>(WidthFor(kEventsForm) + 6);
// Eight rows, 0 to 7: row 4 separates the groups and row 7 holds the base level below them.
constexpr std::int16_t kEventsH = HeightFor(kEventsForm, 8);

// The "Base level:" label uses a copy of kEventsForm whose last number is 0 instead of 6, because
// row 7 lies outside both groups. A change to the form's other numbers must be repeated in that
// copy, or the label no longer lines up with its field.
constexpr ControlTemplate kEventsControls[] = {
    Group(kEventsForm, 0, 3, -1, "Levels:"),
    Label(kEventsForm, 0, "Amplitude:"),
    Field(kEventsForm, 0, kEventsSettingsAmplitude, 0, ControlKind::DropDownList),
    Label(kEventsForm, 1, "Range:"),
    Field(kEventsForm, 1, kEventsSettingsRange, 0, ControlKind::DropDownList),
    Label(kEventsForm, 2, "Tag value:"),
    Field(kEventsForm, 2, kEventsSettingsTagValue, 0, ControlKind::DropDownList),
    Label(kEventsForm, 3, "Instrument delay (ms):"),
    Field(kEventsForm, 3, kEventsSettingsInstrumentDelay, 20),
    Group(kEventsForm, 5, 6, -1, "Openings:"),
    Label(kEventsForm, 5, "Multiple openings:"),
    Field(kEventsForm, 5, kEventsSettingsMultipleOpenings, 0, ControlKind::DropDownList),
    Label(kEventsForm, 6, "Burst resolution (ms):"),
    Field(kEventsForm, 6, kEventsSettingsBurstResolution, 20),
    Label({7, 18, 90, 80, 16, 12, 4, 0}, 7, "Base level:"),
    Field(kEventsForm, 7, kEventsSettingsBaseLevel, 11),
    Button(kEventsW, kEventsH, 1, kEventsSettingsOk, "&OK", kCtlDefault | kCtlGroup),
    Button(kEventsW, kEventsH, 0, kEventsSettingsCancel, "&Cancel", kCtlCancel),
};
constexpr DialogTemplate kEventsDialog{kEventsSettingsDialogId, "Events", kEventsW, kEventsH, kEventsControls};

// ---------------------------------------------------------------- Level Tag Value (143)
constexpr std::int16_t kTagW = 170;
// The controls above the buttons have fixed coordinates. The edit field ends at 35 + 12 = 47, so
// kMargin + kButtonHeight may take at most 35 of these 82 units before the buttons overlap it.
constexpr std::int16_t kTagH = 82;

// The first radio button opens a group and the second, without the flag, joins it; the flag on the
// edit field ends that group. The field sits beside "Manual": both are centred on y = 41 (36 + 5
// and 35 + 6), with 4 units between them.
constexpr ControlTemplate kTagControls[] = {
    {ControlKind::StaticText, kLevelTagValueHeading, "Event tag value:", 7, 7, 100, 8, 0, 0},
    {ControlKind::RadioButton, kLevelTagValueFromLevel, "Level tag value", 14, 20, 90, 10, kCtlTabStop | kCtlGroup, 0},
    {ControlKind::RadioButton, kLevelTagValueManual, "Manual", 14, 36, 50, 10, 0, 0},
    {ControlKind::Edit, kLevelTagValueManualValue, "", 68, 35, 70, 12, kCtlTabStop | kCtlGroup, 31},
    Button(kTagW, kTagH, 1, kLevelTagValueSet, "&Set", kCtlDefault | kCtlGroup),
    Button(kTagW, kTagH, 0, kLevelTagValueCancel, "&Cancel", kCtlCancel),
};
constexpr DialogTemplate kTagDialog{kLevelTagValueDialogId, "Level Tag Value", kTagW, kTagH, kTagControls};

// ---------------------------------------------------------------- Save Levels (144)
constexpr Form kSaveForm{7, 7, 40, 70, 16, 12, 4, 0};
constexpr std::int16_t kSaveW = static_cast<std::int16_t>(WidthFor(kSaveForm) + 20);
// A single row, the file type, above the buttons.
constexpr std::int16_t kSaveH = HeightFor(kSaveForm, 1);

// The label is written out in full because it needs an id of its own, which the Label calls in
// this file do not pass.
constexpr ControlTemplate kSaveControls[] = {
    {ControlKind::StaticText, kSaveLevelsFileTypeLabel, "File type:", 7, 9, 40, 8, 0, 0},
    Field(kSaveForm, 0, kSaveLevelsFileType, 0, ControlKind::DropDownList),
    Button(kSaveW, kSaveH, 1, kSaveLevelsOk, "OK", kCtlDefault | kCtlGroup),
    Button(kSaveW, kSaveH, 0, kSaveLevelsCancel, "Cancel", kCtlCancel),
};
constexpr DialogTemplate kSaveDialog{kSaveLevelsDialogId, "Save Levels", kSaveW, kSaveH, kSaveControls};

// A template has to be listed here to be returned by PirnelDialogs; defining it is not enough. The
// plot dialogs are the exception, as they are appended at run time.
constexpr const DialogTemplate* kDialogs[] = {
    &kFileSettingsDialog, &kEventsDialog, &kTagDialog, &kSaveDialog, &kFitExportGraphDialog, &kFitExportTextDialog,
    &kFilterLevelsDialog, &kFilterSweepsDialog, &kAmplitudeScalingDialog, &kDurationScalingDialog,
    &kFitSettingsDialog, &kFitCorrectionDialog, &kFitHistogramStyleDialog,
};

}  // namespace

// The templates of this file, then those of the other dialog files.
std::span<const plat::res::DialogTemplate* const> PirnelDialogs() {
  // Built once, on the first call, and never changed afterwards. That keeps the returned span
  // valid for later callers, since further growth could move the vector's storage.
  static const std::vector<const plat::res::DialogTemplate*> all = [] {
    std::vector<const plat::res::DialogTemplate*> v(std::begin(kDialogs), std::end(kDialogs));
    // The plot dialogs arrive through a function call, so they cannot be part of the constexpr
    // array and follow its 13 entries here.
    for (const plat::res::DialogTemplate* t : PirnelPlotDialogs()) v.push_back(t);
    return v;
  }();
  return all;
}
