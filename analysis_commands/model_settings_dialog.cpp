/*
 * Edits a copy of the kinetic model's settings and writes the copy back only when OK ends the
 * dialog with no edit field in error. RunModelSettingsDialog zeroes the values record and hands
 * the box, init and item callbacks to the shared dialog steps. The init fills the record and the
 * controls from the model, and the item handler then updates the record as controls are used.
 * Nothing before OK writes to the model, so Cancel needs no undo.
 */
#include "analysis_commands/model_settings_dialog.h"

#include <cstdint>

#include "analysis/document.h"
#include "analysis_commands/modal_dialog.h"
#include "analysis_windows/window_services.h"
#include "framework/fields.h"
#include "resources/vyr/dialog_model_settings.h"

// One run's values, in the units the dialog shows.
struct ModelSettingsValues {
  // The three radio choices are held as offsets from the first button of their pair: here 0 is all
  // data and 1 is by segment.
  std::uint8_t fitBySegment;
  std::uint8_t continuousTimeModel;
  std::uint8_t automaticBaseline;
  std::uint8_t useBaselineEstimate;
  double baselineEstimate;  // pA
  std::int32_t pointsPerVertex;
  double convergenceTolerance;
  std::int32_t maxIterations;
  std::int32_t simulationSeed;
  std::uint8_t generateLogFile;
  // Bits of the edit fields whose entry was refused. OK stores the record only while this is 0, so
  // one bad field holds back all the settings together.
  FieldErrorMask errors;
};

namespace {

// Error bits of the edit fields.
constexpr int kMaxIterationsBit = 1;
constexpr int kSeedBit = 2;
constexpr int kPointsPerVertexBit = 3;
constexpr int kToleranceBit = 4;
constexpr int kEstimateBit = 5;

// The model keeps the baseline in amperes and the dialog shows picoamperes: 2.5 pA in the record
// is stored as 2.5e-12.
constexpr double kAmperesPerPicoampere = 1e-12;

// A choice of one of two radio buttons: the value is the offset from the first.
int ChooseRadio(WindowRecord* context, int item, int first, std::uint8_t* value) {
  // The two buttons of a pair must have consecutive ids, since the second is taken as first + 1
  // and the stored value is the difference.
  SelectDialogFieldRadio(&context, item, first, first + 1);
  *value = static_cast<std::uint8_t>(item - first);
  // Zero keeps the dialog running; of the items handled here, OK and Cancel answer 1.
  return 0;
}

void StoreValues(const ModelSettingsValues& d, KineticModel* model) {
  model->fitBySegment = d.fitBySegment;
  model->continuousTimeModel = d.continuousTimeModel;
  model->automaticBaseline = d.automaticBaseline;
  model->useBaselineEstimate = d.useBaselineEstimate;
  model->baselineEstimate = d.baselineEstimate * kAmperesPerPicoampere;
  model->pointsPerVertex = d.pointsPerVertex;
  model->convergenceTolerance = d.convergenceTolerance;
  model->maxIterations = d.maxIterations;
  model->simulationSeed = d.simulationSeed;
  model->generateLogFile = d.generateLogFile;
}

}  // namespace

int InitModelSettingsDialog(WindowRecord* context, ModelSettingsValues& d) {
  const KineticModel& m = DocumentOf(context)->kineticModel;
  // Reduced to 0 or 1 because the value is added to the first button's id below; a stored 2 would
  // name a control outside the pair.
  d.fitBySegment = m.fitBySegment ? 1 : 0;
  d.continuousTimeModel = m.continuousTimeModel ? 1 : 0;
  d.automaticBaseline = m.automaticBaseline ? 1 : 0;
  d.useBaselineEstimate = m.useBaselineEstimate;
  // Inverse of the conversion in StoreValues: -3e-12 A becomes -3 pA, which the field shows with
  // two decimals.
  d.baselineEstimate = m.baselineEstimate / kAmperesPerPicoampere;
  d.pointsPerVertex = m.pointsPerVertex;
  d.convergenceTolerance = m.convergenceTolerance;
  d.maxIterations = m.maxIterations;
  d.simulationSeed = m.simulationSeed;
  d.generateLogFile = m.generateLogFile;
  SetDialogFieldRadio(&context, kModelSettingsAllData, kModelSettingsBySegment, kModelSettingsAllData + d.fitBySegment);
  SetDialogFieldRadio(&context, kModelSettingsDiscrete, kModelSettingsContinuous,
                      kModelSettingsDiscrete + d.continuousTimeModel);
  SetDialogFieldRadio(&context, kModelSettingsZero, kModelSettingsAutomatic, kModelSettingsZero + d.automaticBaseline);
  SetDialogFieldCheck(&context, kModelSettingsUseEstimate, d.useBaselineEstimate);
  SetDialogFieldDoubleFixed(&context, kModelSettingsEstimate, 2, d.baselineEstimate);
  SetDialogFieldInteger(&context, kModelSettingsPointsPerVertex, d.pointsPerVertex);
  SetDialogFieldDoubleSci(&context, kModelSettingsTolerance, d.convergenceTolerance);
  SetDialogFieldInteger(&context, kModelSettingsSeed, d.simulationSeed);
  SetDialogFieldCheck(&context, kModelSettingsLogFile, d.generateLogFile);
  SetDialogFieldInteger(&context, kModelSettingsMaxIterations, d.maxIterations);
  return 0;
}

int HandleModelSettingsItem(WindowRecord* context, ModelSettingsValues& d, int item) {
  switch (item) {
    case kModelSettingsOk:
      if (d.errors == 0) StoreValues(d, &DocumentOf(context)->kineticModel);
      return 1;
    case kModelSettingsCancel:
      return 1;
    case kModelSettingsAllData:
    case kModelSettingsBySegment:
      return ChooseRadio(context, item, kModelSettingsAllData, &d.fitBySegment);
    case kModelSettingsDiscrete:
    case kModelSettingsContinuous:
      return ChooseRadio(context, item, kModelSettingsDiscrete, &d.continuousTimeModel);
    case kModelSettingsZero:
    case kModelSettingsAutomatic:
      return ChooseRadio(context, item, kModelSettingsZero, &d.automaticBaseline);
    case kModelSettingsUseEstimate:
      return ToggleDialogFieldCheck(&context, item, &d.useBaselineEstimate);
    case kModelSettingsLogFile:
      return ToggleDialogFieldCheck(&context, item, &d.generateLogFile);
    case kModelSettingsEstimate:
      return ValidateDialogFieldDouble(&context, item, &d.errors, &d.baselineEstimate, kEstimateBit);
    case kModelSettingsPointsPerVertex:
      // At least one point per vertex is required; 0 and negative entries are out of range.
      return ValidateDialogFieldIntegerRange(&context, item, &d.errors, &d.pointsPerVertex, 1, INT32_MAX,
                                             kPointsPerVertexBit);
    case kModelSettingsTolerance:
      return ValidateDialogFieldDouble(&context, item, &d.errors, &d.convergenceTolerance, kToleranceBit);
    case kModelSettingsMaxIterations:
      return ValidateDialogFieldIntegerRange(&context, item, &d.errors, &d.maxIterations, 1, INT32_MAX,
                                             kMaxIterationsBit);
    case kModelSettingsSeed:
      // Only negative seeds are in range: -1 is the largest accepted, while 0 and positive numbers
      // are refused.
      return ValidateDialogFieldIntegerRange(&context, item, &d.errors, &d.simulationSeed, INT32_MIN, -1, kSeedBit);
    default:
      return 0;
  }
}

int ShowModelSettingsDialogBox(WindowRecord* context, ModelSettingsValues& values) {
  return ShowDocumentDialogBox(context, values, kModelSettingsDialogId, InitModelSettingsDialog,
                               HandleModelSettingsItem);
}

void RunModelSettingsDialog(WindowRecord* frame) {
  // The braces zero the whole record, so the error mask starts empty before a field has been
  // validated.
  ModelSettingsValues values{};
  // The result is not needed: the item handler has already stored the values on OK, and when no
  // context could be had the model simply stays as it was.
  RunDocumentDialog(frame, values, ShowModelSettingsDialogBox, InitModelSettingsDialog, HandleModelSettingsItem);
}

void DoModelSettings(WindowRecord* frame) { RunModelSettingsDialog(frame); }

void InitModelSettingsModule() {
  static bool done = false;
  // Later calls return here, and the flag is set before the other modules are initialised, so a
  // call coming back from one of them would also stop here.
  if (done) return;
  done = true;
  InitDialogFieldModule();
  InitKineticModelModule();
  InitDocumentStateModule();
  InitWindowTableUnit();
}
