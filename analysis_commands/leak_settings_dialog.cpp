/*
 * Edits the leak template's scale factors, sampling interval and fit limits through a working
 * copy. The init handler loads the copy and the fields from the document, the item handler checks
 * each edited field into the copy, and only OK writes the copy back, so Cancel leaves the template
 * as it was. The checks share one error mask, and OK is refused while it is not zero. The template
 * holds its interval in seconds, the dialog in microseconds.
 */
#include "analysis_commands/leak_settings_dialog.h"

#include <cstdint>

#include "analysis/document.h"
#include "analysis_commands/correction_dialog.h"
#include "analysis_commands/modal_dialog.h"
#include "analysis_windows/window_services.h"
#include "framework/fields.h"
#include "resources/vyr/data_dialog_templates.h"

// One run's values.
struct LeakSettingsValues {
  // These starting values are replaced by the document's when the dialog is initialised.
  double dataToTemplate = 1.0;
  double templateToData = 1.0;
  double intervalUs = 500.0;
  // The interval as its field shows it (rounded to the shown decimals): an
  // interval left as shown keeps the template's exact value.
  double shownIntervalUs = 500.0;
  double tolerance = 1e-4;
  std::int32_t maxIterations = 20;
  FieldErrorMask mask = 0;
};

namespace {

constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr double kSecondsPerMicrosecond = 1e-6;
// Each checked field has its own number, passed along with the shared mask so that errors in
// different fields are kept apart.
constexpr int kDataToTemplateBit = 1;
constexpr int kTemplateToDataBit = 2;
constexpr int kToleranceBit = 3;
constexpr int kIterationsBit = 4;
constexpr int kIntervalBit = 5;

void ApplyValues(WindowRecord* context, const LeakSettingsValues& v) {
  DocumentState* document = DocumentOf(context);
  LeakTemplate& leak = document->leakTemplate;
  // An interval of 1/30000 s is 33.3333... us and shows as 33.333. Storing the shown number would
  // shorten the interval slightly on every plain OK, so an unchanged field is not written back.
  if (v.intervalUs != v.shownIntervalUs) {
    const double interval = v.intervalUs * kSecondsPerMicrosecond;
    // Compared before the assignment below, while the old interval is still there, and marked
    // before RedrawPendingWindows runs at the end.
    if (interval != leak.templateInterval) document->dataWindow.redrawPending = 1;
    leak.templateInterval = interval;
  }
  leak.dataToTemplate = v.dataToTemplate;
  leak.templateToData = v.templateToData;
  leak.fitTolerance = v.tolerance;
  leak.fitMaxIterations = v.maxIterations;
  WindowRecord* frame = DocumentFrame(document);
  // Has to follow the assignments, since the buttons depend on the stored interval.
  UpdateCorrectionButtons(frame);
  RedrawPendingWindows(document);
}

}  // namespace

void DoDataLeakSettings(WindowRecord* frame) { RunDataLeakSettingsDialog(frame); }

int InitDataLeakSettingsDialog(WindowRecord* context, LeakSettingsValues& v) {
  const LeakTemplate& leak = DocumentOf(context)->leakTemplate;
  v.dataToTemplate = leak.dataToTemplate;
  v.templateToData = leak.templateToData;
  v.intervalUs = leak.templateInterval / kSecondsPerMicrosecond;
  v.tolerance = leak.fitTolerance;
  v.maxIterations = leak.fitMaxIterations;
  WindowRecord* dialog = context;
  SetDialogFieldDoubleFixed(&dialog, kLeakDataToTemplate, 2, v.dataToTemplate);
  SetDialogFieldDoubleSci(&dialog, kLeakTolerance, v.tolerance);
  SetDialogFieldInteger(&dialog, kLeakMaxIterations, v.maxIterations);
  SetDialogFieldDoubleFixed(&dialog, kLeakInterval, 3, v.intervalUs);
  // Reading the field back gives the number as rounded to three decimals, the same one a later
  // check of the untouched field would read. Both members then start equal, and ApplyValues takes
  // any difference for an edit.
  GetDialogFieldDouble(&dialog, kLeakInterval, &v.intervalUs);
  v.shownIntervalUs = v.intervalUs;
  SetDialogFieldDoubleFixed(&dialog, kLeakTemplateToData, 2, v.templateToData);
  return 0;
}

int HandleDataLeakSettingsItem(WindowRecord* context, LeakSettingsValues& v, int itemId) {
  WindowRecord* dialog = context;
  switch (itemId) {
    case kOk:
      // With a field in error, OK returns 0 as an unknown item does, and nothing is stored.
      if (v.mask != 0) return 0;
      ApplyValues(context, v);
      return 1;
    case kCancel:
      return 1;
    case kLeakDataToTemplate:
      return ValidateDialogFieldDouble(&dialog, itemId, &v.mask, &v.dataToTemplate, kDataToTemplateBit);
    case kLeakTemplateToData:
      return ValidateDialogFieldDouble(&dialog, itemId, &v.mask, &v.templateToData, kTemplateToDataBit);
    case kLeakTolerance:
      return ValidateDialogFieldDouble(&dialog, itemId, &v.mask, &v.tolerance, kToleranceBit);
    case kLeakInterval:
      // The interval gets the stricter check for a positive number, unlike the factors and the
      // tolerance.
      return ValidateDialogFieldPositive(&dialog, itemId, &v.mask, &v.intervalUs, kIntervalBit);
    case kLeakMaxIterations:
      // At least one iteration is required; the upper end is the largest 32-bit signed integer.
      return ValidateDialogFieldIntegerRange(&dialog, itemId, &v.mask, &v.maxIterations, 1, 2147483647,
                                             kIterationsBit);
    default:
      return 0;
  }
}

int ShowDataLeakSettingsDialogBox(WindowRecord* context, LeakSettingsValues& values) {
  return ShowDocumentDialogBox(context, values, kLeakSettingsDialogId, InitDataLeakSettingsDialog,
                               HandleDataLeakSettingsItem);
}

void RunDataLeakSettingsDialog(WindowRecord* frame) {
  // Lives only for this call, so each opening starts from the document's values and an empty error
  // mask.
  LeakSettingsValues values;
  RunDocumentDialog(frame, values, ShowDataLeakSettingsDialogBox, InitDataLeakSettingsDialog,
                    HandleDataLeakSettingsItem);
}

void InitDataLeakSettingsModule() {
  static bool done = false;
  if (done) return;
  // Set before the calls, so that a module that leads back here returns at once.
  done = true;
  InitDialogFieldModule();
  InitDocumentStateModule();
  InitWindowTableUnit();
}
