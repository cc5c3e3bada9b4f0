/*
 * Edits how loaded sweeps are filtered and designs inverse-filter coefficients on request. A run
 * works on a DataFilterValues copy filled from the document's DataSettings; the item handler
 * validates edits into that copy, and the copy is written back only after OK with no field in
 * error. Update is the exception: it puts new coefficients and the analysis interval into the
 * document at once, so Cancel does not undo them. When the stored values change the filtering, the
 * current sweep is read again before the histogram, the event proposal and the windows are
 * refreshed.
 */
#include "analysis_commands/data_filter_dialog.h"

#include <cstdint>

#include "analysis/data_view.h"
#include "analysis/document.h"
#include "analysis/messages.h"
#include "analysis/selected_segments.h"
#include "analysis_commands/correction_dialog.h"
#include "analysis_commands/data_settings_dialog.h"
#include "analysis_commands/modal_dialog.h"
#include "analysis_windows/window_services.h"
#include "framework/fields.h"
#include "numerics/filters/data_filter.h"
#include "numerics/filters/inverse_filter.h"
#include "resources/vyr/data_dialog_templates.h"

// One run's values, the kind shown when the dialog opened, and whether
// Update made new coefficients in this run.
struct DataFilterValues {
  int kind = 1;  // 1-based entry
  double bandwidth = 5000;
  double multiplier = 1;
  double frequency = 2000;
  std::int32_t pointsPerWave = 5;
  std::int32_t decimation = 1;
  int shownKind = 1;
  bool updated = false;
  // A nonzero mask keeps ApplyDataFilterIfAccepted from storing any of the values.
  FieldErrorMask errors = 0;
};

namespace {

// A step response sampled more coarsely than the data by this much or more
// cannot make their inverse filter.
constexpr double kIntervalTolerance = 1e-7;

// Takes the 0-based kind, one less than the combo entry that DataFilterValues::kind holds.
bool IsInverse(int kind) {
  return kind == kFilterInverseUser || kind == kFilterInverseBessel4 || kind == kFilterInverseBessel8;
}

bool HasCoefficients(const DataSettings& d) {
  return d.inverseCoefficients != nullptr && d.inverseCoefficientCount > 0;
}

// The filtering the dialog's values make is the one the sweep has.
bool FilteringUnchanged(const DataFilterValues& v, const DataSettings& d) {
  const int kind = v.kind - 1;
  // A changed kind, multiplier or bandwidth counts under every filter kind, None included.
  if (v.kind != v.shownKind || v.multiplier != d.multiplier || v.bandwidth != d.recordingBandwidth) return false;
  // Beyond that, a kind compares only its own fields. A new decimation under the Gaussian
  // therefore counts as unchanged: it is stored without a question and without reading the sweep
  // again.
  if (kind == kFilterGaussian) return v.frequency == d.gaussianFrequency && v.pointsPerWave == d.pointsPerWave;
  // Update has already replaced the document's coefficients, so the field values alone cannot show
  // that change; the flag does.
  if (IsInverse(kind)) return v.decimation == d.decimation && !v.updated;
  return true;
}

// The coefficients of one design into a fresh buffer; false (the buffer
// freed, its message shown) when it fails.
bool DesignCoefficients(WindowRecord* frame, const DataFilterValues& v, int kind, float** taps,
                        std::int32_t* count) {
  // On success the caller owns the buffer in taps and count is above 0. The step response is a
  // temporary of the User's kind and is freed on each path that allocated it.
  DocumentState* document = DocumentOf(frame);
  const DataSettings& d = document->dataSettings;
  const LeakTemplate& leak = document->leakTemplate;
  float* step = nullptr;
  if (kind == kFilterInverseUser) {
    step = ConvertTemplateToStepResponse(frame);
    if (step == nullptr) {
      ShowOperationMemoryError(frame);
      return false;
    }
  }
  *taps = static_cast<float*>(AllocGlobalMemory(sizeof(float) * kMaxInverseCoefficients));
  if (*taps == nullptr) {
    if (step != nullptr) FreeGlobalMemory(step);
    ShowOperationMemoryError(frame);
    return false;
  }
  *count = 0;
  if (kind == kFilterInverseUser) {
    // The ratio is the number of template intervals in one data interval: data at 50 microseconds
    // with a template at 10 gives 5.
    DesignInverseFilterFromStep(step, leak.templateEntries, d.analysisInterval / leak.templateInterval,
                                v.decimation, *taps, count);
    FreeGlobalMemory(step);
  } else {
    // The second argument is the sampling rate over the bandwidth: an interval of 2e-5 s and a
    // bandwidth of 5000 give 1 / 0.1 = 10.
    DesignInverseFilterFromBessel(kind == kFilterInverseBessel4 ? 4 : 8,
                                  1 / (d.analysisInterval * v.bandwidth), v.decimation, *taps, count);
  }
  // The count was set to 0 before the design, so a design that yields no coefficients is treated
  // as a failure.
  if (*count > 0) return true;
  FreeGlobalMemory(*taps);
  *taps = nullptr;
  ShowInvalidFilterCoefficients(frame);
  return false;
}

}  // namespace

// The entries must stay in the order of the filter kind constants, because the entry number minus
// one is what gets stored as filterKind.
int FillDataFilterCombo(WindowRecord* context) {
  return FillComboBox(context, kDataFilterKind,
                      {"Gaussian", "Inverse, User's", "Inverse, 4 pole Bessel", "Inverse, 8 pole Bessel", "None"});
}

int InitDataFilterDialog(WindowRecord* context, DataFilterValues& v) {
  // The entries have to exist before the selection at the end can pick one; a failure of either
  // step is returned as a negative status.
  if (int status = FillDataFilterCombo(context); status < 0) return status;
  const DataSettings& d = DocumentOf(context)->dataSettings;
  v.kind = d.filterKind + 1;
  v.shownKind = v.kind;
  v.bandwidth = d.recordingBandwidth;
  v.multiplier = d.multiplier;
  v.frequency = d.gaussianFrequency;
  v.pointsPerWave = d.pointsPerWave;
  v.decimation = d.decimation;
  v.updated = false;
  WindowRecord* dialog = context;
  // This tells only that the document holds coefficients, not that they were designed for the kind
  // or the values now shown.
  SetDialogFieldText(&dialog, kDataFilterCoefficients, HasCoefficients(d) ? "Available" : "None", 0);
  SetDialogFieldDoubleFixed(&dialog, kDataFilterFrequency, 2, v.frequency);
  SetDialogFieldDoubleFixed(&dialog, kDataFilterBandwidth, 2, v.bandwidth);
  SetDialogFieldInteger(&dialog, kDataFilterPointsPerWave, v.pointsPerWave);
  SetDialogFieldDoubleSci(&dialog, kDataFilterMultiplier, v.multiplier);
  SetDialogFieldInteger(&dialog, kDataFilterDecimation, v.decimation);
  return SetComboBoxSelection(context, kDataFilterKind, v.kind) < 0 ? -1 : 0;
}

// Returns 1 for the two items that end the run. OK does so even with a field in error, because the
// error mask is tested after the run.
int HandleDataFilterItem(WindowRecord* context, DataFilterValues& v, int itemId) {
  WindowRecord* dialog = context;
  switch (itemId) {
    case kDataFilterOk:
    case kDataFilterCancel:
      return 1;
    case kDataFilterKind: {
      int index = 0;
      // When the selection cannot be read, the previous kind is kept.
      if (GetComboBoxSelection(context, kDataFilterKind, &index) == 0) v.kind = index;
      return 0;
    }
    case kDataFilterBandwidth:
      return ValidateDialogFieldPositive(&dialog, itemId, &v.errors, &v.bandwidth, 5);
    case kDataFilterMultiplier:
      return ValidateDialogFieldNonZero(&dialog, itemId, &v.errors, &v.multiplier, 3);
    case kDataFilterFrequency:
      return ValidateDialogFieldPositive(&dialog, itemId, &v.errors, &v.frequency, 1);
    case kDataFilterPointsPerWave:
      return ValidateDialogFieldIntegerRange(&dialog, itemId, &v.errors, &v.pointsPerWave, 1, 50000, 2);
    case kDataFilterDecimation:
      return ValidateDialogFieldIntegerRange(&dialog, itemId, &v.errors, &v.decimation, 1, 2147483647, 4);
    case kDataFilterUpdate:
      // The design uses the kind now selected in the combo, which need not be the one stored in
      // the document.
      return ComputeInverseFilterCoefficients(context, &v, v.kind);
    default:
      return 0;
  }
}

// The caller frees the result with FreeGlobalMemory and must first make sure that the template has
// entries, as ComputeInverseFilterCoefficients does.
float* ConvertTemplateToStepResponse(WindowRecord* frame) {
  const LeakTemplate& leak = DocumentOf(frame)->leakTemplate;
  auto* step = static_cast<float*>(AllocGlobalMemory(sizeof(float) * static_cast<std::size_t>(leak.templateEntries)));
  if (step == nullptr) return nullptr;
  for (std::int32_t i = 0; i < leak.templateEntries; ++i) {
    const LeakTemplateEntry& e = leak.entries[i];
    step[i] = e.count != 0 ? static_cast<float>(e.sum / e.count) : 0.0f;
  }
  return step;
}

// Returns 0 on success and failure alike, so the button does not end the run. An entry that is not
// an inverse filter does nothing.
int ComputeInverseFilterCoefficients(WindowRecord* context, DataFilterValues* values, int entry) {
  const int kind = entry - 1;
  if (!IsInverse(kind)) return 0;
  DocumentState* document = DocumentOf(context);
  WindowRecord* frame = DocumentFrame(document);
  DataSettings& d = document->dataSettings;
  const LeakTemplate& leak = document->leakTemplate;
  // Every sweep with relevant segments must have the one sampling interval
  // the design is made for (the scan says so when they differ).
  d.analysisInterval = -1;
  // The interval is read again further down, for the coarseness test and for the design, so the
  // scan has to come first.
  if (!ScanRelevantSegments(frame, SegmentScanCheckInterval)) return 0;
  if (kind == kFilterInverseUser) {
    if (leak.entries == nullptr || leak.templateEntries <= 0) {
      ShowStepResponseRequired(frame);
      return 0;
    }
    // A template as fine as the data or finer passes. A template at 2e-5 s against data at 1e-5 s
    // differs by 1e-5, above the tolerance, and is refused.
    if (leak.templateInterval - d.analysisInterval >= kIntervalTolerance) {
      ShowStepResponseTooCoarse(frame);
      return 0;
    }
  }
  float* taps = nullptr;
  std::int32_t count = 0;
  if (!DesignCoefficients(frame, *values, kind, &taps, &count)) return 0;
  // The old buffer is freed only once the new design has succeeded, which is why a failure leaves
  // the old coefficients usable. The document then owns the new buffer.
  FreeInverseFilterCoefficients(&d);
  d.inverseCoefficients = taps;
  d.inverseCoefficientCount = count;
  // Makes OK filter the sweep again even when no field was edited.
  values->updated = true;
  WindowRecord* dialog = context;
  SetDialogFieldText(&dialog, kDataFilterCoefficients, "Available", 0);
  return 0;
}

namespace {

// A new filter can move the loaded data far from where they were (a long
// kernel delays its first point by half the kernel, minutes at a very low
// cut-off) or leave none: a view that no longer starts on the data starts
// at their start.
void KeepViewOnLoadedData(WindowRecord* frame) {
  DocumentState* document = DocumentOf(frame);
  const DataSettings& data = document->dataSettings;
  const double end = data.loadedStart + data.loadedPoints * data.loadedInterval;
  const double start = document->dataWindow.displayStart;
  // The end is exclusive: 1000 points of 0.001 s from 0.5 end at 1.5, and a view starting at 1.5
  // moves back to 0.5. With no points the end equals the start, so the view is reset as well.
  if (start >= data.loadedStart && start < end) return;
  SetDataDisplayStart(frame, data.loadedStart);
  UpdateDataHorizontalScrollRange(frame);
}

}  // namespace

void RefilterCurrentSweep(WindowRecord* frame) {
  DocumentState* document = DocumentOf(frame);
  // Without a loaded sweep there is nothing to read again.
  if (CurrentFileRecord(document) != nullptr && document->leakTemplate.currentSweep >= 0) {
    // The samples must be read before the view is checked, since the new filter can change where
    // the loaded data start and how many there are.
    ReadSweepSamples(document, document->fileTable.currentFile, document->leakTemplate.currentSweep);
    KeepViewOnLoadedData(frame);
  }
  BuildSweepHistogram(frame);
  ReproposeAfterDetectionChange(document);
  UpdateCorrectionButtons(frame);
  document->dataWindow.redrawPending = 1;
  RedrawPendingWindows(document);
}

void ApplyDataFilterSettings(WindowRecord* frame, const DataFilterValues& v) {
  DocumentState* document = DocumentOf(frame);
  DataSettings& d = document->dataSettings;
  // Compared before the assignments below overwrite the old settings; afterwards the two would
  // look equal.
  const bool unchanged = FilteringUnchanged(v, d);
  // Coefficients that Update made stay whatever is answered here.
  if (!unchanged && !ConfirmDetectionChange(frame)) return;
  // Back from the 1-based combo entry to the 0-based kind: entry 5, None, is stored as 4.
  d.filterKind = static_cast<std::uint8_t>(v.kind - 1);
  d.gaussianFrequency = v.frequency;
  d.pointsPerWave = v.pointsPerWave;
  d.multiplier = v.multiplier;
  d.recordingBandwidth = v.bandwidth;
  d.decimation = v.decimation;
  if (!unchanged) RefilterCurrentSweep(frame);
}

void ApplyDataFilterIfAccepted(WindowRecord* frame, const DataFilterValues& values, int result) {
  if (result == kDataFilterOk && values.errors == 0) ApplyDataFilterSettings(frame, values);
}

int ShowDataFilterDialogBox(WindowRecord* context, DataFilterValues& values) {
  return ShowDocumentDialogBox(context, values, kDataFilterDialogId, InitDataFilterDialog, HandleDataFilterItem);
}

void RunDataFilterDialog(WindowRecord* frame) {
  DataFilterValues values;
  const int result =
      RunDocumentDialog(frame, values, ShowDataFilterDialogBox, InitDataFilterDialog, HandleDataFilterItem);
  ApplyDataFilterIfAccepted(frame, values, result);
}

void DoDataFilter(WindowRecord* frame) { RunDataFilterDialog(frame); }

void InitDataFilterModule() {
  // Repeated calls do nothing. The flag is set before the other modules are initialized, so a call
  // coming back through one of them returns at once.
  static bool done = false;
  if (done) return;
  done = true;
  InitDialogFieldModule();
  InitDocumentStateModule();
  InitMessageModule();
  InitSelectedSegmentTableModule();
}
