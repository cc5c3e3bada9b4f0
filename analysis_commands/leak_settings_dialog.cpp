#include "analysis_commands/leak_settings_dialog.h"

#include <cstdint>

#include "analysis/document.h"
#include "analysis_commands/correction_dialog.h"
#include "analysis_commands/modal_dialog.h"
#include "analysis_windows/window_services.h"
#include "framework/fields.h"
#include "resources/vyr/data_dialog_templates.h"

namespace {

constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr double kSecondsPerMicrosecond = 1e-6;
constexpr int kDataToTemplateBit = 1;
constexpr int kTemplateToDataBit = 2;
constexpr int kToleranceBit = 3;
constexpr int kIterationsBit = 4;
constexpr int kIntervalBit = 5;

struct LeakSettingsValues {
  double dataToTemplate;
  double templateToData;
  double intervalUs;
  // The interval as its field shows it (rounded to the shown decimals): an
  // interval left as shown keeps the template's exact value.
  double shownIntervalUs;
  double tolerance;
  std::int32_t maxIterations;
  FieldErrorMask mask;
} gLeak{1.0, 1.0, 500.0, 500.0, 1e-4, 20, 0};

void ApplyValues(WindowRecord* context) {
  DocumentState* document = DocumentOf(context);
  LeakTemplate& leak = document->leakTemplate;
  if (gLeak.intervalUs != gLeak.shownIntervalUs) {
    const double interval = gLeak.intervalUs * kSecondsPerMicrosecond;
    if (interval != leak.templateInterval) document->dataWindow.redrawPending = 1;
    leak.templateInterval = interval;
  }
  leak.dataToTemplate = gLeak.dataToTemplate;
  leak.templateToData = gLeak.templateToData;
  leak.fitTolerance = gLeak.tolerance;
  leak.fitMaxIterations = gLeak.maxIterations;
  WindowRecord* frame = DocumentFrame(document);
  UpdateCorrectionButtons(frame);
  RedrawPendingWindows(document);
}

}  // namespace

void DoDataLeakSettings(WindowRecord* frame) { RunDataLeakSettingsDialog(frame); }

int InitDataLeakSettingsDialog(WindowRecord* context) {
  const LeakTemplate& leak = DocumentOf(context)->leakTemplate;
  gLeak.dataToTemplate = leak.dataToTemplate;
  gLeak.templateToData = leak.templateToData;
  gLeak.intervalUs = leak.templateInterval / kSecondsPerMicrosecond;
  gLeak.tolerance = leak.fitTolerance;
  gLeak.maxIterations = leak.fitMaxIterations;
  WindowRecord* dialog = context;
  SetDialogFieldDoubleFixed(&dialog, kLeakDataToTemplate, 2, gLeak.dataToTemplate);
  SetDialogFieldDoubleSci(&dialog, kLeakTolerance, gLeak.tolerance);
  SetDialogFieldInteger(&dialog, kLeakMaxIterations, gLeak.maxIterations);
  SetDialogFieldDoubleFixed(&dialog, kLeakInterval, 3, gLeak.intervalUs);
  GetDialogFieldDouble(&dialog, kLeakInterval, &gLeak.intervalUs);
  gLeak.shownIntervalUs = gLeak.intervalUs;
  SetDialogFieldDoubleFixed(&dialog, kLeakTemplateToData, 2, gLeak.templateToData);
  return 0;
}

int HandleDataLeakSettingsItem(WindowRecord* context, int itemId) {
  WindowRecord* dialog = context;
  switch (itemId) {
    case kOk:
      if (gLeak.mask != 0) return 0;
      ApplyValues(context);
      return 1;
    case kCancel:
      return 1;
    case kLeakDataToTemplate:
      return ValidateDialogFieldDouble(&dialog, itemId, &gLeak.mask, &gLeak.dataToTemplate, kDataToTemplateBit);
    case kLeakTemplateToData:
      return ValidateDialogFieldDouble(&dialog, itemId, &gLeak.mask, &gLeak.templateToData, kTemplateToDataBit);
    case kLeakTolerance:
      return ValidateDialogFieldDouble(&dialog, itemId, &gLeak.mask, &gLeak.tolerance, kToleranceBit);
    case kLeakInterval:
      return ValidateDialogFieldPositive(&dialog, itemId, &gLeak.mask, &gLeak.intervalUs, kIntervalBit);
    case kLeakMaxIterations:
      return ValidateDialogFieldIntegerRange(&dialog, itemId, &gLeak.mask, &gLeak.maxIterations, 1, 2147483647,
                                             kIterationsBit);
    default:
      return 0;
  }
}

int ShowDataLeakSettingsDialogBox(WindowRecord* context) {
  return ShowDocumentDialogBox(context, kLeakSettingsDialogId, InitDataLeakSettingsDialog,
                               HandleDataLeakSettingsItem);
}

void RunDataLeakSettingsDialog(WindowRecord* frame) {
  gLeak.mask = 0;
  RunDocumentDialog(frame, ShowDataLeakSettingsDialogBox, InitDataLeakSettingsDialog, HandleDataLeakSettingsItem);
}

void InitDataLeakSettingsModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDialogFieldModule();
  InitDocumentStateModule();
  InitWindowTableUnit();
}
