/*
 * Sets the starting values of the detection and filter settings, and owns the memory behind the
 * loaded sweep: two buffers that are allocated and freed as a pair. bufferPoints has to be set
 * before the pair is allocated, and freeing resets it to 0 together with the count of loaded
 * points. The remaining code works on that sweep: it takes the leak template off a trace, divides
 * long recordings into sweeps and writes the visible samples as tab-separated text.
 */
#include "analysis/data_settings.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "analysis/data_view.h"
#include "analysis/document.h"
#include "analysis/messages.h"
#include "common/formats/number_text.h"
#include "common/output/text_lines.h"

// Overwrites the buffer pointers without freeing them, so a settings block that already owns
// memory must go through FreeDataBuffers first. analysisInterval and mean are left as they are.
void ResetDataSettings(DataSettings* settings) {
  settings->amplitudeMode = kAmplitudeTrackEvents;
  settings->amplitude = 1.2e-12;
  settings->thresholdMode = kThresholdFixed;
  settings->threshold = 6e-13;
  settings->sweepStartingLevel = 0;
  settings->riseTime = 0.001;
  settings->search = 3;
  settings->noiseEstimate = 1e-10;
  settings->noiseLimit = 3;
  settings->sweepBuffer = nullptr;
  settings->filterKind = 0;
  settings->gaussianFrequency = 2000.0;
  settings->recordingBandwidth = 5000.0;
  settings->inverseCoefficients = nullptr;
  settings->inverseCoefficientCount = 0;
  settings->decimation = 1;
  settings->pointsPerWave = 5;
  settings->filteredBuffer = nullptr;
  settings->loadedStart = 0;
  settings->loadedInterval = 0;
  settings->sweepPoints = 100000;
  settings->loadedPoints = 0;
  settings->maximum = 0;
  settings->minimum = 0;
  settings->multiplier = 1.0;
  settings->bufferPoints = 0;
  settings->hmmTrace = nullptr;
  settings->hmmTraceStart = 0;
  settings->hmmTraceCount = 0;
  settings->hmmTraceInterval = 0;
}

void AllocateSweepBuffers(WindowRecord* frame) {
  DataSettings& settings = DocumentOf(frame)->dataSettings;
  // Existing buffers are kept even if bufferPoints has changed since; a new size needs
  // FreeSweepBuffers first, then the new bufferPoints.
  if (settings.sweepBuffer != nullptr || settings.filteredBuffer != nullptr) return;
  std::size_t points = static_cast<std::size_t>(std::max(settings.bufferPoints, 1));
  settings.filteredBuffer = static_cast<float*>(AllocGlobalMemory(2 * points * sizeof(float)));
  if (settings.filteredBuffer == nullptr) {
    ShowOutOfMemoryFor(frame, "filtered data buffer");
    return;
  }
  settings.sweepBuffer = static_cast<double*>(AllocGlobalMemory(points * sizeof(double)));
  // The first buffer is given back when the second fails, so there are either both or neither, and
  // a later call can try again.
  if (settings.sweepBuffer == nullptr) {
    FreeGlobalMemory(settings.filteredBuffer);
    settings.filteredBuffer = nullptr;
    ShowOutOfMemoryFor(frame, "sweep buffer");
  }
}

void FreeSweepBuffers(DataSettings* settings) {
  if (settings->sweepBuffer != nullptr) FreeGlobalMemory(settings->sweepBuffer);
  if (settings->filteredBuffer != nullptr) FreeGlobalMemory(settings->filteredBuffer);
  settings->sweepBuffer = nullptr;
  settings->filteredBuffer = nullptr;
  settings->bufferPoints = 0;
  // Nothing of a sweep is left to show or analyse once its points are gone.
  settings->loadedPoints = 0;
}

void FreeInverseFilterCoefficients(DataSettings* settings) {
  if (settings->inverseCoefficients != nullptr) FreeGlobalMemory(settings->inverseCoefficients);
  settings->inverseCoefficients = nullptr;
  settings->inverseCoefficientCount = 0;
}

void FreeDataBuffers(DataSettings* settings) {
  FreeSweepBuffers(settings);
  FreeInverseFilterCoefficients(settings);
}

void SubtractLeakTemplate(DocumentState* document, float* samples, std::int32_t count) {
  const LeakTemplate& leak = document->leakTemplate;
  if (leak.entries == nullptr) return;
  // Samples past the end of the template stay as they are.
  std::int32_t n = std::min(count, leak.templateEntries);
  for (std::int32_t i = 0; i < n; ++i) {
    const LeakTemplateEntry& entry = leak.entries[i];
    // An entry holds a sum over count contributions, so its mean is subtracted in the data's unit:
    // sum 6, count 3 and templateToData 0.5 take 1.0 off the sample. An entry without
    // contributions takes off nothing.
    double value = entry.count != 0 ? entry.sum * leak.templateToData / entry.count : 0.0;
    samples[i] -= static_cast<float>(value);
  }
}

std::int32_t SplitLengthIntoSweeps(const DataSettings* settings, std::int32_t length,
                                   std::int32_t* baseLength, std::int32_t* remainder) {
  std::int64_t m = settings->sweepPoints > 0 ? settings->sweepPoints : 1;
  // A length of 0 also ends here, as one empty piece.
  if (length <= m) {
    *baseLength = length;
    *remainder = 0;
    return 1;
  }
  // Rounds up in 64 bits, where length + m - 1 cannot overflow. With 250000 samples and a limit of
  // 100000 this gives 3 pieces, baseLength 83333 and remainder 1: 83334, 83333 and 83333 samples.
  std::int64_t pieces = (static_cast<std::int64_t>(length) + m - 1) / m;
  *baseLength = static_cast<std::int32_t>(length / pieces);
  *remainder = static_cast<std::int32_t>(length % pieces);
  return static_cast<std::int32_t>(pieces);
}

int WriteDataWindowText(WindowRecord* frame, FileHandle* file) {
  DocumentState* document = DocumentOf(frame);
  const DataSettings& data = document->dataSettings;
  const DataExportView view = GetDataExportView(document);
  const LeakTemplate& leak = document->leakTemplate;
  std::int64_t rows = 0;
  if (view.showData) rows = data.loadedPoints;
  // The longer of the two shown columns sets the number of rows.
  if (view.showLeakTemplate && leak.entries != nullptr) rows = std::max<std::int64_t>(rows, leak.templateEntries);
  const SampleSpan span = GetExportedSampleSpan(data.loadedStart, data.loadedInterval, view,
                                                document->limitExportToWindow != 0, false, rows);
  const std::int64_t first = span.first;
  // From here on rows is the end of the span, one past the last row written, and no longer a
  // count.
  rows = span.last;
  std::string line;
  for (std::int64_t r = first; r < rows; ++r) {
    line.clear();
    AppendFixed(&line, data.loadedStart + static_cast<double>(r) * data.loadedInterval, 8);
    if (view.showData) {
      line += '\t';
      // Where the template is longer than the sweep, the data column is filled with 0 so that the
      // columns stay aligned.
      double value = r < data.loadedPoints ? data.filteredBuffer[r] : 0.0;
      AppendExponent(&line, value, 6);
    }
    if (view.showLeakTemplate) {
      line += '\t';
      AppendExponent(&line, GetLeakTemplateValue(&leak, r), 6);
    }
    int error = WriteTextLine(file, line);
    if (error != 0) {
      ShowFileWriteError(frame, error);
      return error;
    }
  }
  return 0;
}

void InitSweepBufferModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitMessageModule();
}
