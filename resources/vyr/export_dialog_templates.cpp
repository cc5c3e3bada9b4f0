/*
 * Defines the text export, graph export and correction dialogs, each with its own way of layout.
 * The text dialog takes its whole table from the shared file-type helper, the graph dialog
 * combines two forms over one row numbering, and the correction dialog uses a small button grid of
 * its own. In each case the sizes and tables are constants that meet in the templates at the end.
 */
#include "resources/vyr/export_dialog_templates.h"

#include "platform/res/layout.h"
#include "resources/vyr/dialog_parts.h"

namespace {

using namespace plat::res;
using namespace plat::res::layout;

using namespace vyr_dialogs;

// ---------------------------------------------------------------- "File Export Text"
constexpr Form kTextForm{7, 7, 40, 70, 16, 12, 4, 0};
// The same width and height go to the helper that places the buttons and to the template, so the
// two cannot drift apart.
constexpr std::int16_t kTextW = static_cast<std::int16_t>(WidthFor(kTextForm) + 20);
constexpr std::int16_t kTextH = HeightFor(kTextForm, 2);

// The ids are matched by position: label, list, check box. All three have the same type, so the
// compiler would not notice a swap. The result is a std::array, not a plain array as in the other
// tables.
constexpr auto kTextControls =
    FileTypeAndLimitControls(kTextForm, kTextW, kTextH, {kExportTextTypeLabel, kExportTextFileType, kExportTextLimit});

// ---------------------------------------------------------------- "File Export Graph"
// Rows: 1..2 the window's size, 4 the file type, 6 the metafile's
// resolution, 8 the path segmentation.
constexpr Form kGraphTop{7, 7, 66, 80, 16, 12, 4, 0};
// Third and last value add up to the same 66 as in kGraphTop: 60 + 6 here, 66 + 0 there.
constexpr Form kGraphGrouped{7, 7, 60, 80, 16, 12, 4, 6};
constexpr std::int16_t kGraphW = static_cast<std::int16_t>(WidthFor(kGraphGrouped) + 6);
// Counts rows 0 to 8. Rows 0, 3, 5 and 7 stay empty and give the group boxes and the file type
// room.
constexpr std::int16_t kGraphH = HeightFor(kGraphTop, 9);

// Labels and group boxes have real ids here, so that a dialog can grey or rename them together
// with their edits.
constexpr ControlTemplate kGraphControls[] = {
    Group(kGraphGrouped, 1, 2, kExportGraphWindowGroup, "Window"),
    NamedLabel(kGraphGrouped, 1, kExportGraphHeightLabel, "Height (cm):"),
    Field(kGraphGrouped, 1, kExportGraphHeight, kEdit),
    NamedLabel(kGraphGrouped, 2, kExportGraphWidthLabel, "Width (cm):"),
    Field(kGraphGrouped, 2, kExportGraphWidth, kEdit),
    NamedLabel(kGraphTop, 4, kExportGraphTypeLabel, "File type:"),
    Field(kGraphTop, 4, kExportGraphFileType, 0, ControlKind::DropDownList),
    Group(kGraphGrouped, 6, 6, kExportGraphMetafileGroup, "Metafile"),
    NamedLabel(kGraphGrouped, 6, kExportGraphResolutionLabel, "Resolution (dpi):"),
    Field(kGraphGrouped, 6, kExportGraphResolution, kEdit),
    Group(kGraphGrouped, 8, 8, kExportGraphPathGroup, "Adobe Illustrator/EPS type"),
    NamedLabel(kGraphGrouped, 8, kExportGraphSegmentsLabel, "Segments/path:"),
    Field(kGraphGrouped, 8, kExportGraphSegments, kEdit),
    OkButton(kGraphW, kGraphH, "&OK"),
    CancelButton(kGraphW, kGraphH, "&Cancel"),
};

// ---------------------------------------------------------------- "Correction"
// Two columns of buttons: moving between sweeps and building the template
// on the left, fitting and applying it on the right. No button is the
// default or the cancel button: Enter and Escape must never change the
// template by accident.
constexpr std::int16_t kButtonW = 50;
// With a row step of 20, a height of 14 leaves 6 between buttons. The columns are also 6 apart: 6
// + 50 = 56, and the right one starts at 62.
constexpr std::int16_t kButtonH = 14;
constexpr std::int16_t kLeftX = 6;
constexpr std::int16_t kRightX = 62;
// Gives the top of row n, counted from 0: Row(0) is 5 and Row(3) is 65.
constexpr std::int16_t Row(int n) { return static_cast<std::int16_t>(5 + 20 * n); }

constexpr ControlTemplate Button(std::int32_t id, const char* text, std::int16_t x, int row, std::uint32_t flags) {
  return {ControlKind::PushButton, id, text, x, Row(row), kButtonW, kButtonH, flags, 0};
}

// The table runs down the left column and then the right. The check box is 10 high and drops 2
// below its row's top, so it covers 67 to 77, centred on the 65 to 79 a button would fill there.
constexpr ControlTemplate kCorrectionControls[] = {
    Button(kCorrectionPrevious, "Previous", kLeftX, 0, kCtlTabStop | kCtlGroup),
    Button(kCorrectionNext, "Next", kLeftX, 1, kCtlTabStop),
    Button(kCorrectionAdd, "Add", kLeftX, 2, kCtlTabStop),
    Button(kCorrectionUndo, "Undo", kLeftX, 3, kCtlTabStop),
    Button(kCorrectionClear, "Clear", kLeftX, 4, kCtlTabStop),
    Button(kCorrectionFitExp, "Fit Exp", kRightX, 0, kCtlTabStop),
    Button(kCorrectionFitRamp, "Fit Ramp", kRightX, 1, kCtlTabStop),
    Button(kCorrectionFitLevel, "Fit Level", kRightX, 2, kCtlTabStop),
    {ControlKind::CheckBox, kCorrectionCorrect, "Correct", kRightX, static_cast<std::int16_t>(Row(3) + 2), kButtonW,
     10, kCtlTabStop | kCtlGroup, 0},
};

}  // namespace

const DialogTemplate kExportTextDialog{kExportTextDialogId, "File Export Text", kTextW, kTextH, kTextControls};
const DialogTemplate kExportGraphDialog{kExportGraphDialogId, "File Export Graph", kGraphW, kGraphH,
                                        kGraphControls};
// The right column ends at 62 + 50 = 112, leaving 6 of the width of 118. Row(5) - 1 is 104, and
// the last button ends at Row(4) + 14 = 99, which leaves 5 below as there is above. Another row of
// buttons needs a larger argument here.
const DialogTemplate kCorrectionDialogTemplate{kCorrectionDialogId, "Correction", 118, Row(5) - 1,
                                               kCorrectionControls};
