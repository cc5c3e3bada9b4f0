#include "analysis_commands/file_settings_dialog.h"

#include <limits>

#include "analysis/document.h"
#include "analysis_windows/window_services.h"
#include "framework/dialogs.h"
#include "framework/fields.h"
#include "resources/vyr/dialog_file_settings.h"

namespace {

// The smallest pen size above 0 points.
constexpr double kThinnestPen = std::numeric_limits<double>::denorm_min();

// The dialog's values, in the units it shows, kept between runs.
std::int32_t gDataFileType = 1;  // 1-based entry of the combo
std::int32_t gDatasetEntries = 0;
std::int32_t gFileEntries = 0;
std::int32_t gSweepPoints = 0;
std::int32_t gFontSize = 0;
double gPenSize = 0;
std::uint8_t gHideAtStartup = 0;
FieldErrorMask gErrors = 0;

constexpr const char* kDataFileTypeNames[] = {"Axon ABF (pClamp)", "Holmira Korvel", "Holmira Plenix",
                                              "HEKA Pulse",        "Igor Wave",      "Raw Continuous"};

void ApplyValues(DocumentState* document) {
  if (gFontSize != document->fontSize || gPenSize != document->penSize) {
    document->dataWindow.redrawPending = 1;
    document->eventsWindow.redrawPending = 1;
    document->sweepHistogramWindow.redrawPending = 1;
    document->sweepHistogramWindow.fitRedrawPending = 1;
    document->modelWindow.redrawPending = 1;
    document->filelistWindow.redrawPending = 1;
    document->datasetWindow.redrawPending = 1;
    RedrawPendingWindows(document);
  }
  document->leakTemplate.sweepTableCapacity = gDatasetEntries;
  document->dataSettings.sweepPoints = gSweepPoints;
  document->fileTable.capacity = gFileEntries;
  document->fontSize = gFontSize;
  document->penSize = gPenSize;
  document->fileTable.dataFileType = static_cast<std::uint8_t>(gDataFileType - 1);
  document->hideFileSettingsAtStartup = gHideAtStartup;
}

}  // namespace

int FillDataFileTypeCombo(WindowRecord* context) {
  ClearComboBox(context, kFileSettingsDataFileType);
  for (const char* name : kDataFileTypeNames) {
    if (AddComboBoxItem(context, kFileSettingsDataFileType, name) != 0) return -1;
  }
  return 0;
}

int InitFileSettingsDialog(WindowRecord* context) {
  DocumentState* document = DocumentOf(context);
  if (FillDataFileTypeCombo(context) != 0) return -1;
  gDataFileType = document->fileTable.dataFileType + 1;
  gDatasetEntries = document->leakTemplate.sweepTableCapacity;
  gFileEntries = document->fileTable.capacity;
  gSweepPoints = document->dataSettings.sweepPoints;
  gFontSize = document->fontSize;
  gPenSize = document->penSize;
  gHideAtStartup = document->hideFileSettingsAtStartup;
  WindowRecord* dialog = context;
  SetComboBoxSelection(context, kFileSettingsDataFileType, gDataFileType);
  SetDialogFieldInteger(&dialog, kFileSettingsSweepPoints, gSweepPoints);
  SetDialogFieldInteger(&dialog, kFileSettingsDatasetEntries, gDatasetEntries);
  SetDialogFieldInteger(&dialog, kFileSettingsFontSize, gFontSize);
  SetDialogFieldDoubleFixed(&dialog, kFileSettingsPenSize, 2, gPenSize);
  SetDialogFieldCheck(&dialog, kFileSettingsHideAtStartup, gHideAtStartup);
  SetDialogFieldInteger(&dialog, kFileSettingsFileEntries, gFileEntries);
  return 0;
}

int HandleFileSettingsItem(WindowRecord* context, int itemId) {
  WindowRecord* dialog = context;
  switch (itemId) {
    case kFileSettingsOk:
      if (gErrors != 0) return 0;
      ApplyValues(DocumentOf(context));
      return 1;
    case kFileSettingsCancel:
      return 1;
    case kFileSettingsDataFileType: {
      std::int32_t index = 0;
      if (GetComboBoxSelection(context, kFileSettingsDataFileType, &index) == 0) gDataFileType = index;
      return 0;
    }
    case kFileSettingsDatasetEntries:
      return ValidateDialogFieldIntegerRange(&dialog, itemId, &gErrors, &gDatasetEntries, 1, 15339168, 2);
    case kFileSettingsFileEntries:
      return ValidateDialogFieldIntegerRange(&dialog, itemId, &gErrors, &gFileEntries, 1, 9418787, 3);
    case kFileSettingsSweepPoints:
      return ValidateDialogFieldIntegerRange(&dialog, itemId, &gErrors, &gSweepPoints, 1, 536870911, 1);
    case kFileSettingsFontSize:
      return ValidateDialogFieldIntegerRange(&dialog, itemId, &gErrors, &gFontSize, 1, kLargestFontPoints, 4);
    case kFileSettingsPenSize:
      return ValidateDialogFieldDoubleRange(&dialog, itemId, &gErrors, &gPenSize, kLargestPenPoints, kThinnestPen, 5);
    case kFileSettingsHideAtStartup:
      return ToggleDialogFieldCheck(&dialog, itemId, &gHideAtStartup);
    default:
      return 0;
  }
}

int ShowFileSettingsDialogBox(WindowRecord* context) {
  DocumentState* document = DocumentOf(context);
  return RunModalDialog(document->instance, document->mainWindow, context, kFileSettingsDialogId,
                        InitFileSettingsDialog, HandleFileSettingsItem);
}

int RunFileSettingsDialog(WindowRecord* frame) {
  auto* context = static_cast<WindowRecord*>(AllocLocalMemory(sizeof(WindowRecord)));
  if (context == nullptr) return 0;
  context->ownerData = DocumentOf(frame);
  gErrors = 0;
  RunDialog(context, ShowFileSettingsDialogBox, InitFileSettingsDialog, HandleFileSettingsItem);
  FreeLocalMemory(context);
  return 0;
}

void InitFileSettingsModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDialogFieldModule();
  InitDocumentStateModule();
}
