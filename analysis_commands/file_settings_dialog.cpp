/*
 * Lets the user edit the file table, sweep and drawing settings in a copy of the document's
 * values. InitFileSettingsDialog fills the copy and the fields from the document,
 * HandleFileSettingsItem updates the copy item by item, and ApplyValues writes it back when OK is
 * chosen with no field in error. Cancel ends the dialog without touching the document. One
 * FileSettingsValues, owned by RunFileSettingsDialog, serves the whole run.
 */
#include "analysis_commands/file_settings_dialog.h"

#include <limits>

#include "analysis/document.h"
#include "analysis_commands/modal_dialog.h"
#include "analysis_windows/window_services.h"
#include "framework/fields.h"
#include "resources/vyr/dialog_file_settings.h"

// One run's values, in the units the dialog shows.
struct FileSettingsValues {
  std::int32_t dataFileType = 1;  // 1-based entry of the combo
  std::int32_t datasetEntries = 0;
  std::int32_t fileEntries = 0;
  std::int32_t sweepPoints = 0;
  std::int32_t fontSize = 0;
  double penSize = 0;
  std::uint8_t hideAtStartup = 0;
  // Shared by the range checks of the number fields; while it is nonzero, OK is ignored.
  FieldErrorMask errors = 0;
};

namespace {

// The smallest pen size above 0 points.
constexpr double kThinnestPen = std::numeric_limits<double>::denorm_min();

// The order carries meaning: an entry's position, counted from 0, is the stored dataFileType, so 3
// is HEKA Pulse, and reordering would change what a stored number selects.
constexpr const char* kDataFileTypeNames[] = {"Axon ABF (pClamp)", "Holmira Korvel", "Holmira Plenix",
                                              "HEKA Pulse",        "Igor Wave",      "Raw Continuous"};

void ApplyValues(const FileSettingsValues& v, DocumentState* document) {
  if (v.fontSize != document->fontSize || v.penSize != document->penSize) {
    document->dataWindow.redrawPending = 1;
    document->eventsWindow.redrawPending = 1;
    document->sweepHistogramWindow.redrawPending = 1;
    document->sweepHistogramWindow.fitRedrawPending = 1;
    document->modelWindow.redrawPending = 1;
    document->filelistWindow.redrawPending = 1;
    document->datasetWindow.redrawPending = 1;
    RedrawPendingWindows(document);
  }
  document->leakTemplate.sweepTableCapacity = v.datasetEntries;
  document->dataSettings.sweepPoints = v.sweepPoints;
  document->fileTable.capacity = v.fileEntries;
  document->fontSize = v.fontSize;
  document->penSize = v.penSize;
  // Back from the 1-based entry to the 0-based type: choosing Igor Wave gives entry 5, stored as
  // 4.
  document->fileTable.dataFileType = static_cast<std::uint8_t>(v.dataFileType - 1);
  document->hideFileSettingsAtStartup = v.hideAtStartup;
}

}  // namespace

// Clears the combo first so that a second fill does not double the entries; stops with -1 at the
// first name that cannot be added.
int FillDataFileTypeCombo(WindowRecord* context) {
  ClearComboBox(context, kFileSettingsDataFileType);
  for (const char* name : kDataFileTypeNames) {
    if (AddComboBoxItem(context, kFileSettingsDataFileType, name) != 0) return -1;
  }
  return 0;
}

int InitFileSettingsDialog(WindowRecord* context, FileSettingsValues& v) {
  DocumentState* document = DocumentOf(context);
  // The entries must exist before one can be selected below; on failure v and the document are
  // left as they were.
  if (FillDataFileTypeCombo(context) != 0) return -1;
  v.dataFileType = document->fileTable.dataFileType + 1;
  v.datasetEntries = document->leakTemplate.sweepTableCapacity;
  v.fileEntries = document->fileTable.capacity;
  v.sweepPoints = document->dataSettings.sweepPoints;
  v.fontSize = document->fontSize;
  v.penSize = document->penSize;
  v.hideAtStartup = document->hideFileSettingsAtStartup;
  WindowRecord* dialog = context;
  SetComboBoxSelection(context, kFileSettingsDataFileType, v.dataFileType);
  SetDialogFieldInteger(&dialog, kFileSettingsSweepPoints, v.sweepPoints);
  SetDialogFieldInteger(&dialog, kFileSettingsDatasetEntries, v.datasetEntries);
  SetDialogFieldInteger(&dialog, kFileSettingsFontSize, v.fontSize);
  SetDialogFieldDoubleFixed(&dialog, kFileSettingsPenSize, 2, v.penSize);
  SetDialogFieldCheck(&dialog, kFileSettingsHideAtStartup, v.hideAtStartup);
  SetDialogFieldInteger(&dialog, kFileSettingsFileEntries, v.fileEntries);
  return 0;
}

// Returns 1 to end the dialog and 0 to keep it open; the number fields and the check box pass on
// the result of their helper.
int HandleFileSettingsItem(WindowRecord* context, FileSettingsValues& v, int itemId) {
  WindowRecord* dialog = context;
  switch (itemId) {
    case kFileSettingsOk:
      if (v.errors != 0) return 0;
      ApplyValues(v, DocumentOf(context));
      return 1;
    case kFileSettingsCancel:
      return 1;
    case kFileSettingsDataFileType: {
      std::int32_t index = 0;
      // A failed query leaves the last chosen type in place.
      if (GetComboBoxSelection(context, kFileSettingsDataFileType, &index) == 0) v.dataFileType = index;
      return 0;
    }
    case kFileSettingsDatasetEntries:
      return ValidateDialogFieldIntegerRange(&dialog, itemId, &v.errors, &v.datasetEntries, 1, 15339168, 2);
    case kFileSettingsFileEntries:
      return ValidateDialogFieldIntegerRange(&dialog, itemId, &v.errors, &v.fileEntries, 1, 9418787, 3);
    case kFileSettingsSweepPoints:
      return ValidateDialogFieldIntegerRange(&dialog, itemId, &v.errors, &v.sweepPoints, 1, 536870911, 1);
    case kFileSettingsFontSize:
      return ValidateDialogFieldIntegerRange(&dialog, itemId, &v.errors, &v.fontSize, 1, kLargestFontPoints, 4);
    case kFileSettingsPenSize:
      // The bounds are passed largest first, unlike in the integer checks. The lower one is the
      // smallest positive double instead of 0, which keeps a zero pen size out.
      return ValidateDialogFieldDoubleRange(&dialog, itemId, &v.errors, &v.penSize, kLargestPenPoints, kThinnestPen, 5);
    case kFileSettingsHideAtStartup:
      return ToggleDialogFieldCheck(&dialog, itemId, &v.hideAtStartup);
    default:
      return 0;
  }
}

int ShowFileSettingsDialogBox(WindowRecord* context, FileSettingsValues& values) {
  DocumentState* document = DocumentOf(context);
  return RunModalDialog(document->instance, document->mainWindow, context, values, kFileSettingsDialogId,
                        InitFileSettingsDialog, HandleFileSettingsItem);
}

// Returns 0 after OK and Cancel alike; the outcome shows only in the document.
int RunFileSettingsDialog(WindowRecord* frame) {
  FileSettingsValues values;
  RunDocumentDialog(frame, values, ShowFileSettingsDialogBox, InitFileSettingsDialog, HandleFileSettingsItem);
  return 0;
}

void InitFileSettingsModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDialogFieldModule();
  InitDocumentStateModule();
}
