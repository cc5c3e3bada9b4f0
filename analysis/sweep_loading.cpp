// Loading a sweep: reading its samples through the file table, filtering and
// scaling them, subtracting the leak template, and making the sweep current.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "analysis/data_settings.h"
#include "analysis/data_view.h"
#include "analysis/document.h"
#include "analysis/messages.h"
#include "analysis/ui_hooks.h"
#include "numerics/filters/data_filter.h"

namespace {

constexpr double kLargestFloat = 3.4028235e38;

// A sample that the single-precision filtered buffer cannot hold, as read or
// once scaled, reads as 0, as a stored sample that is no number does: the
// filter would spread its infinity over its neighbours.
void ZeroSamplesBeyondSinglePrecision(double* samples, std::int32_t count, double gain, double offset) {
  for (std::int32_t i = 0; i < count; ++i) {
    const double x = samples[i];
    if (!(std::fabs(x) <= kLargestFloat && std::fabs(x * gain + offset) <= kLargestFloat)) samples[i] = 0;
  }
}

// The filter and the template subtraction work in single precision: a point
// they take beyond it (an infinity, or the NaN of infinities met) is 0 too,
// so nothing downstream ever subtracts one infinity from another.
void ZeroPointsBeyondSinglePrecision(float* points, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    if (!std::isfinite(points[i])) points[i] = 0;
  }
}

}  // namespace

bool FilterSweepSamples(DocumentState* document, const SweepRecord* sweep, double* samples, float* output,
                        FilterJob* job) {
  const DataSettings& data = document->dataSettings;
  WindowRecord* frame = DocumentFrame(document);
  FilterCoefficients coefficients{};
  if (data.filterKind >= kFilterInverseUser && data.filterKind <= kFilterInverseBessel8) {
    if (data.inverseCoefficients != nullptr && data.inverseCoefficientCount > 0) {
      coefficients.tapCount = std::min(data.inverseCoefficientCount, kMaxInverseCoefficients);
      std::memcpy(coefficients.taps, data.inverseCoefficients,
                  static_cast<std::size_t>(coefficients.tapCount) * sizeof(float));
    } else {
      // No inverse filter designed yet: a single unit tap, a scaled copy.
      coefficients.tapCount = 1;
      coefficients.taps[0] = 1.0f;
    }
    coefficients.decimationStep = data.decimation;
  }
  *job = FilterJob{};
  job->input = samples;
  job->pointCount = sweep->sampleCount;
  job->kind = data.filterKind;
  job->samplingInterval = sweep->samplingInterval;
  job->cutoffFrequency = data.gaussianFrequency;
  job->pointsPerWave = data.pointsPerWave;
  job->output = output;
  job->gain = sweep->scaleFactor * data.multiplier;
  job->offset = sweep->sampleOffset;
  ZeroSamplesBeyondSinglePrecision(samples, sweep->sampleCount, job->gain, job->offset);
  const int status = RunFilterJob(job, &coefficients);
  if (status == kFilterNoMemory) {
    ShowOperationMemoryError(frame);
    return false;
  }
  if (status != kFilterOk) {
    ShowFileErrorText(frame, "The sweep cannot be filtered: its sampling interval or the filter settings are not valid.");
    return false;
  }
  ZeroPointsBeyondSinglePrecision(output, job->outputCount);
  return true;
}

void SubtractMatchingLeakTemplate(DocumentState* document, float* samples, std::int32_t count, double interval) {
  const LeakTemplate& leak = document->leakTemplate;
  if (leak.correctionEnabled && leak.entries != nullptr && leak.templateEntries >= count &&
      std::fabs(interval - leak.templateInterval) < interval) {
    SubtractLeakTemplate(document, samples, count);
    ZeroPointsBeyondSinglePrecision(samples, count);
  }
}

int ReadSweepSamples(DocumentState* document, std::int32_t file, std::int32_t sweep) {
  DataSettings& data = document->dataSettings;
  data.loadedStart = 0;
  data.loadedInterval = 0;
  data.loadedPoints = 0;
  data.maximum = 0;
  data.minimum = 0;
  WindowRecord* frame = DocumentFrame(document);

  DataFileRecord* fileRecord = GetDataFileRecord(frame, file);
  if (fileRecord == nullptr) return 0;
  SweepRecord* record = GetSweepRecord(frame, &fileRecord->sweeps, sweep);
  if (record == nullptr) return 0;
  if (record->kind != SweepKindSweep) {
    ShowEventPositionError(frame);
    return 0;
  }
  if (data.sweepBuffer == nullptr || data.filteredBuffer == nullptr) return 0;
  if (record->sampleCount < 0 || record->sampleCount > data.bufferPoints) {
    ShowSweepTooLongMessage(frame);
    return 0;
  }
  std::int32_t channel = DataFileChannel(fileRecord);
  if (channel < 0 || channel >= kMaxSweepChannels) {
    ShowNoChannelDataMessage(frame);
    return 0;
  }

  double* samples = nullptr;
  if (ReadSweepData(frame, fileRecord, channel, record->channelFirstSample[channel], record->sampleCount,
                    record->readIndex[0], record->readIndex[1], record->readIndex[2], data.sweepBuffer,
                    &samples) != 0) {
    return 0;
  }

  FilterJob job{};
  if (!FilterSweepSamples(document, record, samples, data.filteredBuffer, &job)) return 0;

  data.loadedStart = record->startTime + record->timeOffset + job.delay;
  data.loadedInterval = job.outputInterval;
  data.loadedPoints = job.outputCount;

  SubtractMatchingLeakTemplate(document, data.filteredBuffer, data.loadedPoints, data.loadedInterval);

  if (data.loadedPoints > 0) {
    double maximum = -kLargestFloat;
    double minimum = kLargestFloat;
    double sum = 0;
    for (std::int32_t i = 0; i < data.loadedPoints; ++i) {
      double value = data.filteredBuffer[i];
      maximum = std::max(maximum, value);
      minimum = std::min(minimum, value);
      sum += value;
    }
    data.maximum = maximum;
    data.minimum = minimum;
    data.mean = sum / data.loadedPoints;
  } else {
    data.mean = 0;
  }

  DataWindowState& view = document->dataWindow;
  if (sweep != document->leakTemplate.currentSweep || file != document->fileTable.currentFile) {
    view.displayStart = data.loadedStart;
  }
  UiUpdateDataHorizontalScrollRange(frame);
  // The scroll origin is recomputed only while the window is open; a closed
  // window's origin belongs to an earlier sweep.
  if (view.window != nullptr && view.minDisplayStart > view.displayStart) {
    view.displayStart = view.minDisplayStart;
  }
  // The mean lies on the middle line of the plot.
  view.topCurrent = (view.verticalDivisions / 2) * GetDataCurrentPerDivision(document) + data.mean;
  UiUpdateDataVerticalScrollRange(frame);
  return 1;
}

void LoadSweep(DocumentState* document, std::int32_t file, std::int32_t sweep) {
  document->dataWindow.displayStart = 0.0;
  document->eventsWindow.firstVisibleRow = -1;
  if (ReadSweepSamples(document, file, sweep) == 0) return;
  document->leakTemplate.currentSweep = sweep;
  document->fileTable.currentFile = file;
  document->fileTable.selectedEvent = -1;
  document->dataWindow.displayStart = document->dataSettings.loadedStart;
  DataFileRecord* record = &document->fileTable.records[file];
  if (record->sweeps.records[sweep].events.count > 0) document->eventsWindow.firstVisibleRow = 0;
}
