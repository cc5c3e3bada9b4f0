/*
 * Edits the document's event-detection settings and guards changes to them once events have been
 * stored. A run converts DataSettings into the dialog's picoamperes and milliseconds, the item
 * handler validates edits into that copy, and OK converts them back and stores them from within
 * the handler. ConfirmDetectionChange and ReproposeAfterDetectionChange also serve the filter
 * dialog, because new filtering needs the same question and a new proposal. Redraws are marked
 * first and carried out by a later RedrawPendingWindows.
 */
#include "analysis_commands/data_settings_dialog.h"

#include <cstdint>
#include <limits>

#include "analysis/detection.h"
#include "analysis/document.h"
#include "analysis/messages.h"
#include "analysis/shown_ranges.h"
#include "analysis/step_fit.h"
#include "analysis_commands/modal_dialog.h"
#include "analysis_windows/window_services.h"
#include "framework/fields.h"
#include "resources/vyr/data_dialog_templates.h"

// One run's values in the units the dialog shows, and the rise time and
// noise estimate as shown when it opened.
struct DataSettingsValues {
  // Amplitude, threshold and noise estimate are in picoamperes here and the rise time is in
  // milliseconds. The document holds them scaled by 1e-12 and 1e-3, so 1.2 here is 1.2e-12 there.
  double amplitude = 1.2;
  std::uint8_t amplitudeMode = kAmplitudeTrackEvents;
  double riseTime = 1;
  std::int32_t search = 3;
  double noiseEstimate = 100;
  std::int32_t noiseLimit = 3;
  double threshold = 0.6;
  std::uint8_t thresholdMode = kThresholdFixed;
  std::int32_t startingLevel = 0;
  double shownRiseTime = 1;
  double shownNoiseEstimate = 100;
  // Nonzero while a field holds a rejected value; OK then stores nothing.
  FieldErrorMask errors = 0;
};

namespace {

constexpr double kPicoampere = 1e-12;
constexpr double kMillisecond = 1e-3;
// Amplitude and threshold are above 0 and a current the windows can show.
constexpr double kSmallestPositive = std::numeric_limits<double>::denorm_min();

// Looks through the sweeps of every file, not just the current one, and stops at the first event.
// A null file or sweep table counts as empty.
bool AnySweepHoldsEvents(const FileTable& files) {
  for (std::int32_t f = 0; files.records != nullptr && f < files.count; ++f) {
    const SweepTable& table = files.records[f].sweeps;
    for (std::int32_t i = 0; table.records != nullptr && i < table.count; ++i) {
      if (table.records[i].events.count > 0) return true;
    }
  }
  return false;
}

// The detection settings other than the rise time; the noise estimate
// against what the dialog showed, so a value that only rounds differently
// on its way into the field is no change.
bool OtherDetectionSettingsDiffer(const DataSettingsValues& v, const DataSettings& d) {
  // The dialog's picoamperes are scaled to the document's unit before the comparison, since the
  // two sides are otherwise a factor of 1e12 apart.
  return v.amplitudeMode != d.amplitudeMode || v.amplitude * kPicoampere != d.amplitude ||
         v.thresholdMode != d.thresholdMode || v.threshold * kPicoampere != d.threshold ||
         v.noiseEstimate != v.shownNoiseEstimate || v.search != d.search || v.noiseLimit != d.noiseLimit;
}

}  // namespace

bool ConfirmDetectionChange(WindowRecord* frame) {
  return !AnySweepHoldsEvents(DocumentOf(frame)->fileTable) || AskDetectionChange(frame);
}

void ReproposeAfterDetectionChange(DocumentState* document) {
  // With the dialog closed there is no proposal to renew.
  if (document->dataWindow.detectionDialog == nullptr) return;
  ProposeNextEvent(document, GetLastEventIndex(document));
  // This only marks the window; the caller has to call RedrawPendingWindows afterwards.
  document->dataWindow.redrawPending = 1;
}

void ApplyDetectionSettings(DocumentState* document, const DataSettingsValues& v) {
  DataSettings& d = document->dataSettings;
  // The question compares the rise time with what the dialog showed; the
  // decision to store compares it with the document's seconds. The sweep
  // starting level does not affect detection: it never asks.
  const bool detectionChanged = OtherDetectionSettingsDiffer(v, d) || v.riseTime != v.shownRiseTime;
  // Refusing leaves the document as it was, including a starting level edited in the same run.
  if (detectionChanged && !ConfirmDetectionChange(DocumentFrame(document))) return;
  // Wider than the test above: a new starting level alone is stored, though it asks nothing.
  const bool anyChanged = OtherDetectionSettingsDiffer(v, d) || v.riseTime * kMillisecond != d.riseTime ||
                          v.startingLevel != d.sweepStartingLevel;
  if (!anyChanged) {
    // Redraws that were already pending are still carried out when there is nothing to store.
    RedrawPendingWindows(document);
    return;
  }
  d.amplitudeMode = v.amplitudeMode;
  d.amplitude = v.amplitude * kPicoampere;
  d.thresholdMode = v.thresholdMode;
  d.threshold = v.threshold * kPicoampere;
  d.sweepStartingLevel = v.startingLevel;
  d.riseTime = v.riseTime * kMillisecond;
  d.noiseEstimate = v.noiseEstimate * kPicoampere;
  d.search = v.search;
  d.noiseLimit = v.noiseLimit;
  // Comes after the assignments so that the new proposal is made with the new settings.
  ReproposeAfterDetectionChange(document);
  RedrawPendingWindows(document);
}

int InitDataSettingsDialog(WindowRecord* context, DataSettingsValues& v) {
  const DataSettings& d = DocumentOf(context)->dataSettings;
  v.amplitude = d.amplitude / kPicoampere;
  v.amplitudeMode = d.amplitudeMode;
  v.threshold = d.threshold / kPicoampere;
  v.thresholdMode = d.thresholdMode;
  v.noiseEstimate = d.noiseEstimate / kPicoampere;
  v.riseTime = d.riseTime / kMillisecond;
  v.search = d.search;
  v.noiseLimit = d.noiseLimit;
  v.startingLevel = d.sweepStartingLevel;
  // Taken from the converted values before any edit, so a field left alone compares equal to what
  // was shown.
  v.shownRiseTime = v.riseTime;
  v.shownNoiseEstimate = v.noiseEstimate;
  WindowRecord* dialog = context;
  // The button is found by adding the mode to the first button's id: mode 0 selects Fixed, mode 1
  // the next id. The two ids must stay consecutive and in the order of the modes.
  SetDialogFieldRadio(&dialog, kDataSettingsAmplitudeFixed, kDataSettingsAmplitudeTracks,
                      kDataSettingsAmplitudeFixed + v.amplitudeMode);
  SetDialogFieldDoubleFixed(&dialog, kDataSettingsAmplitude, 2, v.amplitude);
  SetDialogFieldRadio(&dialog, kDataSettingsThresholdFixed, kDataSettingsThresholdHalf,
                      kDataSettingsThresholdFixed + v.thresholdMode);
  SetDialogFieldDoubleFixed(&dialog, kDataSettingsThreshold, 2, v.threshold);
  SetDialogFieldDoubleFixed(&dialog, kDataSettingsRiseTime, 2, v.riseTime);
  SetDialogFieldDoubleFixed(&dialog, kDataSettingsNoiseEstimate, 2, v.noiseEstimate);
  SetDialogFieldInteger(&dialog, kDataSettingsSearch, v.search);
  SetDialogFieldInteger(&dialog, kDataSettingsNoiseLimit, v.noiseLimit);
  SetDialogFieldInteger(&dialog, kDataSettingsStartingLevel, v.startingLevel);
  return 0;
}

int HandleDataSettingsItem(WindowRecord* context, DataSettingsValues& v, int itemId) {
  WindowRecord* dialog = context;
  switch (itemId) {
    case kDataSettingsOk:
      // The values are stored here rather than after the run. With a field in error nothing is
      // stored, but the run ends as it does for Cancel.
      if (v.errors == 0) ApplyDetectionSettings(DocumentOf(context), v);
      return 1;
    case kDataSettingsCancel:
      return 1;
    case kDataSettingsAmplitude:
      // The upper limit comes before the lower one in this call, while the integer checks below
      // take the lower limit first. The last argument tells the field apart in the error mask, so
      // no two fields may share it.
      return ValidateDialogFieldDoubleRange(&dialog, itemId, &v.errors, &v.amplitude, kLargestShownPicoamperes,
                                            kSmallestPositive, 1);
    case kDataSettingsRiseTime:
      return ValidateDialogFieldPositive(&dialog, itemId, &v.errors, &v.riseTime, 5);
    case kDataSettingsNoiseEstimate:
      return ValidateDialogFieldPositive(&dialog, itemId, &v.errors, &v.noiseEstimate, 7);
    case kDataSettingsThreshold:
      return ValidateDialogFieldDoubleRange(&dialog, itemId, &v.errors, &v.threshold, kLargestShownPicoamperes,
                                            kSmallestPositive, 2);
    case kDataSettingsSearch:
      return ValidateDialogFieldIntegerRange(&dialog, itemId, &v.errors, &v.search, 1, 2147483647, 6);
    case kDataSettingsNoiseLimit:
      return ValidateDialogFieldIntegerRange(&dialog, itemId, &v.errors, &v.noiseLimit, 1, 2147483647, 8);
    case kDataSettingsStartingLevel:
      return ValidateDialogFieldIntegerRange(&dialog, itemId, &v.errors, &v.startingLevel, -30, 30, 3);
    case kDataSettingsAmplitudeFixed:
    case kDataSettingsAmplitudeTracks:
      // The reverse of the id sum used when the dialog is filled: the second button gives 1. The
      // mode changes in the run's copy at once but reaches the document only with OK.
      v.amplitudeMode = static_cast<std::uint8_t>(itemId - kDataSettingsAmplitudeFixed);
      return SelectDialogFieldRadio(&dialog, itemId, kDataSettingsAmplitudeFixed, kDataSettingsAmplitudeTracks);
    case kDataSettingsThresholdFixed:
    case kDataSettingsThresholdHalf:
      v.thresholdMode = static_cast<std::uint8_t>(itemId - kDataSettingsThresholdFixed);
      return SelectDialogFieldRadio(&dialog, itemId, kDataSettingsThresholdFixed, kDataSettingsThresholdHalf);
    default:
      return 0;
  }
}

int ShowDataSettingsDialogBox(WindowRecord* context, DataSettingsValues& values) {
  return ShowDocumentDialogBox(context, values, kDataSettingsDialogId, InitDataSettingsDialog, HandleDataSettingsItem);
}

void RunDataSettingsDialog(WindowRecord* frame) {
  DataSettingsValues values;
  // The result is not needed, because the handler has already applied the values when OK was
  // chosen.
  RunDocumentDialog(frame, values, ShowDataSettingsDialogBox, InitDataSettingsDialog, HandleDataSettingsItem);
}

void DoDataSettings(WindowRecord* frame) { RunDataSettingsDialog(frame); }

void InitDataSettingsModule() {
  // The flag makes later calls do nothing, so several users of this module can each ask for it.
  static bool done = false;
  if (done) return;
  done = true;
  InitDialogFieldModule();
  InitDocumentStateModule();
  InitMessageModule();
  InitDetectionModule();
}
