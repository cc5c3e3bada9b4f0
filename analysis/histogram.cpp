#include "analysis/histogram.h"

#include <cmath>
#include <cstring>

#include "analysis/document.h"
#include "analysis_commands/messages.h"

namespace {

void ResetHistogram(AmplitudeHistogram* h) {
  h->origin = 0;
  h->tickCount = 5;
  h->binsPerTick = 20;
  h->maxCount = 0;
  h->tickStep = 1e-12;
  h->xScale = h->tickSpan = h->binWidth = h->countScale = h->yTickSpan = 0;
  h->minYTicks = 2;
  h->countsPerTick = 1000;
  h->bins = nullptr;
  h->allocatedBins = 0;
  h->includedCount = 0;
  h->filterMode = 0;
  h->filterLow = -1e-10;
  h->filterHigh = 1e-10;
  h->fitTolerance = 1e-4;
  h->fitMaxIterations = 20;
  h->termCount = 1;
  h->deviationMultiplier = 1.0;
  std::memset(h->terms, 0, sizeof h->terms);
  h->terms[0] = {0.0, 1e-12, 1e-12, 0.0};
  h->handleCount = 1;
  std::memset(h->peakHandles, 0, sizeof h->peakHandles);
  std::memset(h->widthHandles, 0, sizeof h->widthHandles);
  h->fitDisplay = 0;
  h->barStyle = 0;
  h->showAxes = 1;
  h->showLabels = 1;
}

void FreeBins(AmplitudeHistogram* h) {
  if (h->bins != nullptr) FreeLocalMemory(h->bins);
  h->bins = nullptr;
}

double BinWidth(const AmplitudeHistogram* h) { return h->tickStep / h->binsPerTick; }

// Sizes and clears the bins for the current scaling and applies the filter.
// False when the scaling gives no bins or the memory is missing.
bool PrepareBins(WindowRecord* window, AmplitudeHistogram* h, const char* bufferName) {
  if (h->binsPerTick <= 0 || h->tickCount <= 0) return false;
  double width = BinWidth(h);
  if (!(width > 0) || !std::isfinite(width)) return false;
  std::int64_t n = static_cast<std::int64_t>(h->tickCount) * h->binsPerTick;
  if (n > INT32_MAX - 2) return false;
  std::int32_t total = static_cast<std::int32_t>(n + 2);
  if (h->bins != nullptr && h->allocatedBins != total) FreeBins(h);
  if (h->bins == nullptr) {
    h->bins = static_cast<HistogramBin*>(AllocLocalMemory(static_cast<std::size_t>(total) * sizeof(HistogramBin)));
    if (h->bins == nullptr) {
      ShowOutOfMemoryFor(window, bufferName);
      return false;
    }
    h->allocatedBins = total;
  }
  std::memset(h->bins, 0, static_cast<std::size_t>(total) * sizeof(HistogramBin));
  return true;
}

void ApplyFilter(AmplitudeHistogram* h) {
  if (h->filterMode == 1) ExcludeBinsOutsideRange(h, h->filterHigh, h->filterLow);
  if (h->filterMode == 2) ExcludeBinsInRange(h, h->filterHigh, h->filterLow);
}

void CountSample(AmplitudeHistogram* h, double sample) {
  HistogramBin& bin = h->bins[HistogramBinOf(h, sample)];
  if (bin.flags == 0) ++bin.count;
}

void FinishBins(AmplitudeHistogram* h) {
  ComputeBinStatistics(h->tickCount * h->binsPerTick, h->bins, &h->maxCount, &h->includedCount);
}

}  // namespace

void ResetSweepHistogram(AmplitudeHistogram* histogram) { ResetHistogram(histogram); }
void ResetSelectionHistogram(AmplitudeHistogram* histogram) { ResetHistogram(histogram); }
void FreeSweepHistogram(AmplitudeHistogram* histogram) { FreeBins(histogram); }
void FreeSelectionHistogram(AmplitudeHistogram* histogram) { FreeBins(histogram); }

std::int32_t HistogramBinOf(const AmplitudeHistogram* h, double sample) {
  std::int32_t n = h->tickCount * h->binsPerTick;
  // Floor, not truncation toward zero: a sample a fraction of a bin below the
  // origin lies below the range and belongs to the underflow bin.
  double q = std::floor((sample - h->origin) / BinWidth(h));
  if (std::isnan(q)) return 0;
  if (q < 0) return 0;
  if (q >= n) return n + 1;
  return static_cast<std::int32_t>(q) + 1;
}

void ExcludeBinsOutsideRange(AmplitudeHistogram* h, double high, double low) {
  std::int32_t n = h->tickCount * h->binsPerTick;
  double width = BinWidth(h);
  for (std::int32_t i = 1; i <= n; ++i) {
    double a = h->origin + (i - 1) * width;
    double b = h->origin + i * width;
    if (a < low || b > high) h->bins[i].flags = kBinExcluded;
  }
}

void ExcludeBinsInRange(AmplitudeHistogram* h, double high, double low) {
  std::int32_t n = h->tickCount * h->binsPerTick;
  // The bin width comes from the settings: the layout values exist only after
  // a window has drawn the histogram. Every bin that overlaps the range goes.
  double width = BinWidth(h);
  for (std::int32_t i = 1; i <= n; ++i) {
    double a = h->origin + (i - 1) * width;
    double b = h->origin + i * width;
    if (a < high && b > low) h->bins[i].flags = kBinExcluded;
  }
}

void ComputeBinStatistics(std::int32_t binCount, HistogramBin* bins, double* maximum,
                          std::int32_t* total) {
  double largest = 0;
  std::int64_t sum = 0;
  for (std::int32_t i = 1; i <= binCount; ++i) {
    bins[i].value = bins[i].count;
    if (bins[i].value > largest) largest = bins[i].value;
    if (bins[i].flags == 0) sum += bins[i].count;
  }
  *maximum = largest;
  *total = sum > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(sum);
}

void BuildSweepHistogram(WindowRecord* window) {
  DocumentState* document = DocumentOf(window);
  AmplitudeHistogram* h = &document->sweepHistogram;
  if (!PrepareBins(window, h, "raw data histogram")) return;
  const DataSettings& data = document->dataSettings;
  const FileTable& files = document->fileTable;
  std::int32_t sweep = document->leakTemplate.currentSweep;
  bool loaded = data.filteredBuffer != nullptr && data.loadedPoints > 0 && files.records != nullptr &&
                files.currentFile >= 0 && files.currentFile < files.count;
  const SweepRecord* record = nullptr;
  if (loaded) {
    const SweepTable& table = files.records[files.currentFile].sweeps;
    if (sweep >= 0 && sweep < table.count) record = &table.records[sweep];
  }
  if (record != nullptr) {
    ApplyFilter(h);
    for (std::int32_t k = 1; 2 * k <= record->boundaryCount; ++k) {
      std::int32_t first, last;
      MapSegmentToSamples(record, data.loadedStart, data.loadedInterval, data.loadedPoints, k, &first, &last);
      for (std::int32_t i = first; i <= last; ++i) CountSample(h, data.filteredBuffer[i]);
    }
  }
  FinishBins(h);
}

void BuildSelectionHistogram(WindowRecord* window) {
  DocumentState* document = DocumentOf(window);
  AmplitudeHistogram* h = &document->selectionHistogram;
  if (!PrepareBins(window, h, "cumulative histogram")) return;
  const SelectedSegmentTable& table = document->selectedSegments;
  if (table.records != nullptr && table.count > 0) {
    ApplyFilter(h);
    for (std::int32_t s = 0; s < table.count; ++s) {
      const SelectedSegment& segment = table.records[s];
      for (std::int32_t i = 0; segment.samples != nullptr && i < segment.sampleCount; ++i) {
        CountSample(h, segment.samples[i]);
      }
    }
  }
  FinishBins(h);
}

void InitHistogramStatisticsModule() {
  static bool done = false;
  if (done) return;
  done = true;
}

void InitSweepHistogramModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitHistogramStatisticsModule();
  InitMessageModule();
}

void InitSelectionHistogramModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitHistogramStatisticsModule();
  InitMessageModule();
}
