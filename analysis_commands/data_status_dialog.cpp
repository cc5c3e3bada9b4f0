/*
 * Shows the current sweep's relevant value and sampling interval and, while detection has a
 * proposal, the proposal's level. DoDataStatus tests for a loaded sweep before the run, because
 * filling the fields reads the current sweep record directly. Edits are validated into
 * DataStatusValues, and OK writes them to the sweep record and the proposal only when no field is
 * in error. Changed windows are marked and then redrawn together.
 */
#include "analysis_commands/data_status_dialog.h"

#include <cstdint>

#include "analysis/document.h"
#include "analysis_commands/command_states.h"
#include "analysis_commands/modal_dialog.h"
#include "analysis_windows/window_services.h"
#include "framework/fields.h"
#include "resources/vyr/data_dialog_templates.h"

// One run's values.
struct DataStatusValues {
  double relevantValue = 0.0;
  std::int32_t level = 0;
  // Nonzero while a field holds a rejected value, which blocks OK.
  FieldErrorMask mask = 0;
};

namespace {

constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr double kMaxRelevantValue = 1000;
constexpr std::int32_t kMaxLevel = 50;
constexpr int kValueBit = 4;
constexpr int kLevelBit = 2;
constexpr double kSecondsPerMs = 0.001;

// The relevant-value kinds of the "HEKA Pulse" dialog name the label.
constexpr std::uint8_t kRelevantAmplitude = 0;
constexpr std::uint8_t kRelevantDuration = 1;

// Only the label depends on the kind; the stored number is shown unconverted whichever unit the
// label names.
const char* RelevantValueLabel(std::uint8_t kind) {
  switch (kind) {
    case kRelevantAmplitude: return "Relevant value (V):";
    case kRelevantDuration: return "Relevant value (s):";
    default: return "Relevant value:";
  }
}

// The level is shown, accepted and stored under this one condition; the three uses must agree, or
// a level without a proposal could be written.
bool ProposalShown(const DocumentState* document) { return document->dataWindow.detectionMode != kDetectionModeOff; }

void ApplyValues(WindowRecord* context, const DataStatusValues& v) {
  DocumentState* document = DocumentOf(context);
  SweepRecord* sweep = CurrentSweepRecord(document);
  if (sweep == nullptr) return;
  // The comparison keeps an OK with the same value from marking the event table as unsaved.
  if (v.relevantValue != sweep->relevantValue) {
    sweep->relevantValue = v.relevantValue;
    document->datasetWindow.redrawPending = 1;
    // The relevant value is saved with the event table.
    document->fileTable.eventsSaved = 0;
  }
  if (ProposalShown(document)) {
    // The level belongs to a proposal that is not yet an event, so the saved flag stays as it is.
    document->dataWindow.proposal.proposalLevel = v.level;
    document->dataWindow.redrawPending = 1;
  }
  RedrawPendingWindows(document);
}

}  // namespace

void DoDataStatus(WindowRecord* frame) {
  if (!SweepIsLoaded(DocumentOf(frame))) return;
  RunDataStatusDialog(frame);
}

int InitDataStatusDialog(WindowRecord* context, DataStatusValues& v) {
  DocumentState* document = DocumentOf(context);
  // Needs a current sweep; the pointer is not tested here.
  v.relevantValue = CurrentSweepRecord(document)->relevantValue;
  WindowRecord* dialog = context;
  SetDialogFieldDoubleFixed(&dialog, kDataStatusValue, 6, v.relevantValue);
  SetDialogFieldText(&dialog, kDataStatusValueLabel, RelevantValueLabel(document->fileTable.pulseRelevantValueMode), 0);
  // The interval is kept in seconds and shown in milliseconds: 0.00005 appears as 0.050.
  SetDialogFieldDoubleFixed(&dialog, kDataStatusSampling, 3, document->dataSettings.loadedInterval / kSecondsPerMs);
  if (ProposalShown(document)) {
    v.level = document->dataWindow.proposal.proposalLevel;
    SetDialogFieldInteger(&dialog, kDataStatusLevel, v.level);
  } else {
    // The run's level stays 0 in this case and is not stored.
    SetDialogFieldText(&dialog, kDataStatusLevel, "N/A", 0);
  }
  return 0;
}

int HandleDataStatusItem(WindowRecord* context, DataStatusValues& v, int itemId) {
  WindowRecord* dialog = context;
  switch (itemId) {
    case kOk:
      // Returning 0 keeps the dialog open until the rejected field is corrected.
      if (v.mask != 0) return 0;
      ApplyValues(context, v);
      return 1;
    case kCancel:
      return 1;
    case kDataStatusValue:
      return ValidateDialogFieldDoubleRange(&dialog, itemId, &v.mask, &v.relevantValue, kMaxRelevantValue,
                                            -kMaxRelevantValue, kValueBit);
    case kDataStatusLevel:
      // Without a proposal the field holds the text N/A, which is no integer; checking it could
      // set an error that blocks OK.
      if (!ProposalShown(DocumentOf(context))) return 0;
      return ValidateDialogFieldIntegerRange(&dialog, itemId, &v.mask, &v.level, -kMaxLevel, kMaxLevel,
                                             kLevelBit);
    default:
      return 0;
  }
}

int ShowDataStatusDialogBox(WindowRecord* context, DataStatusValues& values) {
  return ShowDocumentDialogBox(context, values, kDataStatusDialogId, InitDataStatusDialog, HandleDataStatusItem);
}

void RunDataStatusDialog(WindowRecord* frame) {
  DataStatusValues values;
  RunDocumentDialog(frame, values, ShowDataStatusDialogBox, InitDataStatusDialog, HandleDataStatusItem);
}

void InitDataStatusModule() {
  // Later calls return at once, so the modules below are initialized a single time from here.
  static bool done = false;
  if (done) return;
  done = true;
  InitDialogFieldModule();
  InitDocumentStateModule();
  InitWindowTableUnit();
}
