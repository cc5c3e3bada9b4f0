// Templates of the fitting program's export dialogs.
#include "resources/pirnel/pirnel_export_dialogs.h"

#include "platform/res/layout.h"

namespace {

using namespace plat::res;
using namespace plat::res::layout;

// Rows: 0 "Window:" heading, 1 height, 2 width, 3 file type, 4 "Metafile:"
// heading, 5 resolution.
constexpr Form kGraphForm{7, 7, 70, 70, 16, 12, 4, 8};
// Both push buttons take their x from this width, so a change here moves them together and they
// stay against the right edge.
constexpr std::int16_t kGraphW = static_cast<std::int16_t>(WidthFor(kGraphForm) + 10);
// Counts rows, so it is the highest row index plus one: rows 0 to 5 give 6. A new row needs a
// higher count, or it runs into the buttons.
constexpr std::int16_t kGraphH = HeightFor(kGraphForm, 6);

// Top of the push buttons, measured up from the bottom edge so that OK and Cancel stay level when
// the row count changes.
constexpr std::int16_t Bottom() { return static_cast<std::int16_t>(kGraphH - kMargin - kButtonHeight); }

// Labels sit 2 units below their row's top to line up with the field text, and start at x 15 to
// stand indented under the headings at x 7. OK lies one button width plus 4 units left of Cancel.
constexpr ControlTemplate kGraphControls[] = {
    {ControlKind::StaticText, kFitExportGraphWindowLabel, "Window:", 7, RowY(kGraphForm, 0), 60, 8, 0, 0},
    {ControlKind::StaticText, kFitExportGraphHeightLabel, "Height (cm):", 15,
     static_cast<std::int16_t>(RowY(kGraphForm, 1) + 2), 70, 8, 0, 0},
    Field(kGraphForm, 1, kFitExportGraphHeight, 20),
    {ControlKind::StaticText, kFitExportGraphWidthLabel, "Width (cm):", 15,
     static_cast<std::int16_t>(RowY(kGraphForm, 2) + 2), 70, 8, 0, 0},
    Field(kGraphForm, 2, kFitExportGraphWidth, 20),
    {ControlKind::StaticText, kFitExportGraphFileTypeLabel, "File type:", 15,
     static_cast<std::int16_t>(RowY(kGraphForm, 3) + 2), 70, 8, 0, 0},
    Field(kGraphForm, 3, kFitExportGraphFileType, 0, ControlKind::DropDownList),
    {ControlKind::StaticText, kFitExportGraphMetafileLabel, "Metafile:", 7, RowY(kGraphForm, 4), 60, 8, 0, 0},
    {ControlKind::StaticText, kFitExportGraphResolutionLabel, "Resolution (dpi):", 15,
     static_cast<std::int16_t>(RowY(kGraphForm, 5) + 2), 70, 8, 0, 0},
    Field(kGraphForm, 5, kFitExportGraphResolution, 20),
    {ControlKind::PushButton, kFitExportGraphOk, "OK",
     static_cast<std::int16_t>(kGraphW - kMargin - 2 * kButtonWidth - 4), Bottom(), kButtonWidth, kButtonHeight,
     kCtlDefault | kCtlGroup | kCtlTabStop, 0},
    {ControlKind::PushButton, kFitExportGraphCancel, "Cancel", static_cast<std::int16_t>(kGraphW - kMargin - kButtonWidth),
     Bottom(), kButtonWidth, kButtonHeight, kCtlCancel | kCtlTabStop, 0},
};

// Rows: 0 file type, 1 "Limit to window".
constexpr Form kTextForm{7, 7, 40, 70, 16, 12, 4, 0};
// Passed to OkButton and CancelButton as well as to the template, so the dialog and its buttons
// agree on one width.
constexpr std::int16_t kTextW = static_cast<std::int16_t>(WidthFor(kTextForm) + 20);
constexpr std::int16_t kTextH = HeightFor(kTextForm, 2);

// OK and Cancel are given no id here, so the values 1 and 2 in the header have to match what the
// two helpers assign.
constexpr ControlTemplate kTextControls[] = {
    {ControlKind::StaticText, kFitExportTextFileTypeLabel, "File type:", static_cast<std::int16_t>(kTextForm.left),
     static_cast<std::int16_t>(RowY(kTextForm, 0) + 2), kTextForm.labelWidth, 8, 0, 0},
    Field(kTextForm, 0, kFitExportTextFileType, 0, ControlKind::DropDownList),
    Choice(kTextForm, 1, ControlKind::CheckBox, kFitExportTextLimit, "&Limit to window", kCtlTabStop | kCtlGroup),
    OkButton(kTextW, kTextH),
    CancelButton(kTextW, kTextH),
};

}  // namespace

// A constexpr object at namespace scope would be local to this file; the extern declaration in the
// included header is what lets other files link to it.
constexpr DialogTemplate kFitExportTextDialog{kFitExportTextDialogId, "Export Text", kTextW, kTextH, kTextControls};
constexpr DialogTemplate kFitExportGraphDialog{kFitExportGraphDialogId, "Export Graph", kGraphW, kGraphH,
                                               kGraphControls};
