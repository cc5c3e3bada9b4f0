#include "analysis_commands/data_status_dialog.h"

#include <cstdint>

#include "analysis/document.h"
#include "analysis_commands/modal_dialog.h"
#include "analysis_windows/window_services.h"
#include "framework/fields.h"
#include "resources/vyr/data_dialog_templates.h"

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

struct DataStatusValues {
  double relevantValue;
  std::int32_t level;
  FieldErrorMask mask;
} gStatus{0.0, 0, 0};

// The current sweep record, or null when there is no current file or sweep.
// Both are looked up without a message: the menus offer the command only
// with a sweep loaded, and without one the dialog simply does not appear.
SweepRecord* CurrentSweep(DocumentState* document) {
  FileTable& files = document->fileTable;
  if (files.records == nullptr || files.currentFile < 0 || files.currentFile >= files.count) return nullptr;
  SweepTable& sweeps = files.records[files.currentFile].sweeps;
  const std::int32_t index = document->leakTemplate.currentSweep;
  if (sweeps.records == nullptr || index < 0 || index >= sweeps.count) return nullptr;
  return &sweeps.records[index];
}

const char* RelevantValueLabel(std::uint8_t kind) {
  switch (kind) {
    case kRelevantAmplitude: return "Relevant value (V):";
    case kRelevantDuration: return "Relevant value (s):";
    default: return "Relevant value:";
  }
}

bool ProposalShown(const DocumentState* document) { return document->dataWindow.detectionMode != 0; }

void ApplyValues(WindowRecord* context) {
  DocumentState* document = DocumentOf(context);
  SweepRecord* sweep = CurrentSweep(document);
  if (sweep == nullptr) return;
  if (gStatus.relevantValue != sweep->relevantValue) {
    sweep->relevantValue = gStatus.relevantValue;
    document->datasetWindow.redrawPending = 1;
    // The relevant value is saved with the event table.
    document->fileTable.eventsSaved = 0;
  }
  if (ProposalShown(document)) {
    document->dataWindow.proposal.proposalLevel = gStatus.level;
    document->dataWindow.redrawPending = 1;
  }
  RedrawPendingWindows(document);
}

}  // namespace

void DoDataStatus(WindowRecord* frame) { RunDataStatusDialog(frame); }

int InitDataStatusDialog(WindowRecord* context) {
  DocumentState* document = DocumentOf(context);
  const SweepRecord* sweep = CurrentSweep(document);
  if (sweep == nullptr) return -1;
  gStatus.relevantValue = sweep->relevantValue;
  WindowRecord* dialog = context;
  SetDialogFieldDoubleFixed(&dialog, kDataStatusValue, 6, gStatus.relevantValue);
  SetDialogFieldText(&dialog, kDataStatusValueLabel, RelevantValueLabel(document->fileTable.pulseRelevantValueMode), 0);
  SetDialogFieldDoubleFixed(&dialog, kDataStatusSampling, 3, document->dataSettings.loadedInterval / kSecondsPerMs);
  if (ProposalShown(document)) {
    gStatus.level = document->dataWindow.proposal.proposalLevel;
    SetDialogFieldInteger(&dialog, kDataStatusLevel, gStatus.level);
  } else {
    SetDialogFieldText(&dialog, kDataStatusLevel, "N/A", 0);
  }
  return 0;
}

int HandleDataStatusItem(WindowRecord* context, int itemId) {
  WindowRecord* dialog = context;
  switch (itemId) {
    case kOk:
      if (gStatus.mask != 0) return 0;
      ApplyValues(context);
      return 1;
    case kCancel:
      return 1;
    case kDataStatusValue:
      return ValidateDialogFieldDoubleRange(&dialog, itemId, &gStatus.mask, &gStatus.relevantValue, kMaxRelevantValue,
                                            -kMaxRelevantValue, kValueBit);
    case kDataStatusLevel:
      if (!ProposalShown(DocumentOf(context))) return 0;
      return ValidateDialogFieldIntegerRange(&dialog, itemId, &gStatus.mask, &gStatus.level, -kMaxLevel, kMaxLevel,
                                             kLevelBit);
    default:
      return 0;
  }
}

int ShowDataStatusDialogBox(WindowRecord* context) {
  return ShowDocumentDialogBox(context, kDataStatusDialogId, InitDataStatusDialog, HandleDataStatusItem);
}

void RunDataStatusDialog(WindowRecord* frame) {
  gStatus.mask = 0;
  // Without a current sweep there is nothing to show: the dialog is not made.
  if (CurrentSweep(DocumentOf(frame)) == nullptr) return;
  RunDocumentDialog(frame, ShowDataStatusDialogBox, InitDataStatusDialog, HandleDataStatusItem);
}

void InitDataStatusModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDialogFieldModule();
  InitDocumentStateModule();
  InitWindowTableUnit();
}
