/*
 * Cuts the stretches marked by boundaries out of the loaded sweeps into a table of records, each
 * with its own samples and its own copy of the kinetic model, and writes that table as
 * tab-separated text. The build walks the files twice: a counting pass finds how many records and
 * how large a buffer are needed, then a copying pass loads, filters and cuts one sweep at a time.
 * The sample buffers and the converted start, interval and count are shared by all sweeps and
 * describe the one loaded last. The table owns all this memory, and FreeSelectedSegmentTable
 * releases it, including what a failed build leaves behind.
 */
#include "analysis/selected_segments.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "analysis/document.h"
#include "analysis/messages.h"
#include "common/formats/number_text.h"
#include "common/output/text_lines.h"
#include "numerics/filters/data_filter.h"

namespace {

// The null tests and resets let this run on a partly filled record, and twice on the same one. The
// samples are not touched; they are released separately.
void FreeSegmentModel(SelectedSegment* segment) {
  if (segment->states != nullptr) FreeGlobalMemory(segment->states);
  if (segment->arCoefficients != nullptr) FreeGlobalMemory(segment->arCoefficients);
  if (segment->rates != nullptr) FreeGlobalMemory(segment->rates);
  segment->states = nullptr;
  segment->arCoefficients = nullptr;
  segment->rates = nullptr;
}

// Copies the document's model into the segment. The AR buffer has room for
// the largest order, because an HMM run stores the order it estimates.
bool CopyDocumentModel(const KineticModel& model, SelectedSegment* segment) {
  // The clamps keep the copies below within the model's fixed arrays, whatever counts it holds.
  // Callers come here only with at least one state.
  const std::int32_t n = std::clamp(model.stateCount, 0, kMaxKineticStates);
  const std::int32_t order = std::clamp(model.arOrder, 0, kMaxArCoefficients);
  segment->states = static_cast<KineticState*>(AllocGlobalMemory(sizeof(KineticState) * n));
  segment->rates = static_cast<KineticRate*>(AllocGlobalMemory(sizeof(KineticRate) * n * n));
  segment->arCoefficients = static_cast<double*>(AllocGlobalMemory(sizeof(double) * kMaxArCoefficients));
  // One test covers the three allocations, because FreeSegmentModel releases whichever of them
  // succeeded.
  if (segment->states == nullptr || segment->rates == nullptr || segment->arCoefficients == nullptr) {
    FreeSegmentModel(segment);
    return false;
  }
  segment->stateCount = n;
  segment->backgroundStd = model.standardDeviation;
  segment->arOrder = order;
  std::memcpy(segment->states, model.states, sizeof(KineticState) * n);
  // The rates are packed into n rows of n, while a row of the model's matrix can be longer, so one
  // block copy would misplace them. With three states, the rate from state 1 to state 2 lands at
  // index 1 * 3 + 2 = 5.
  for (std::int32_t i = 0; i < n; ++i) {
    for (std::int32_t j = 0; j < n; ++j) segment->rates[i * n + j] = model.transitionRates[i][j];
  }
  std::memcpy(segment->arCoefficients, model.arCoefficients, sizeof(double) * order);
  segment->status = kSegmentModelCopied;
  return true;
}

// The converted samples of relevant segment k (1-based) of the sweep. A last
// boundary without a partner starts a segment that runs to the last loaded
// sample.
void SegmentSamples(const SweepRecord* sweep, const SelectedSegmentTable& table, std::int32_t k,
                    std::int32_t* first, std::int32_t* last) {
  // Segment k lies between boundaries 2k - 2 and 2k - 1. With five boundaries, segments 1 and 2
  // have both ends, and segment 3 would need a sixth, so it takes the path below.
  if (2 * k <= sweep->boundaryCount) {
    MapSegmentToSamples(sweep, table.convertedStart, table.convertedInterval, table.convertedCount, k, first, last);
    return;
  }
  // The missing end is supplied in a local copy of the sweep, which leaves the real one unchanged.
  // HUGE_VAL lies beyond every sample time. The copy points at a local array and holds a single
  // pair, so it must not outlive this call and is asked for segment 1.
  SweepRecord open = *sweep;
  double pair[2] = {sweep->boundaries[2 * k - 2], HUGE_VAL};
  open.boundaries = pair;
  open.boundaryCount = 2;
  MapSegmentToSamples(&open, table.convertedStart, table.convertedInterval, table.convertedCount, 1, first, last);
}

}  // namespace

// Clears the fields without freeing anything, so it is meant for a new table or one already
// released. The -1 means no current segment; GetSelectedSegment answers it with null.
void ResetSelectedSegmentTable(SelectedSegmentTable* table) {
  table->currentSegment = -1;
  table->records = nullptr;
  table->capacity = 0;
  table->count = 0;
  table->longestSweep = 0;
  table->segmentTotal = 0;
  table->sampleBuffer = nullptr;
  table->convertedSamples = nullptr;
  table->convertedInterval = 0;
  table->convertedStart = 0;
  table->convertedCount = 0;
}

// Releases the models and the record array but not the samples, whose pointers are lost with the
// array. Free the samples first, as FreeSelectedSegmentTable does.
void FreeSelectedSegments(SelectedSegmentTable* table) {
  if (table->records != nullptr) {
    // Runs to the capacity, not the count, so records never filled are visited too and must hold
    // null pointers.
    for (std::int32_t i = 0; i < table->capacity; ++i) FreeSegmentModel(&table->records[i]);
    FreeGlobalMemory(table->records);
  }
  table->records = nullptr;
  table->capacity = 0;
  table->count = 0;
}

void FreeSelectedSegmentTable(WindowRecord* window) {
  SelectedSegmentTable& table = DocumentOf(window)->selectedSegments;
  // The count is enough here, because CopySweepSegments releases the samples of a record it could
  // not finish.
  for (std::int32_t i = 0; table.records != nullptr && i < table.count; ++i) {
    if (table.records[i].samples != nullptr) FreeGlobalMemory(table.records[i].samples);
    table.records[i].samples = nullptr;
  }
  // Unless the filter is Gaussian, both pointers name the same block, and freeing each would free
  // it twice. The casts are needed because one points to float and the other to double.
  if (table.convertedSamples != nullptr &&
      static_cast<void*>(table.convertedSamples) != static_cast<void*>(table.sampleBuffer)) {
    FreeGlobalMemory(table.convertedSamples);
  }
  if (table.sampleBuffer != nullptr) FreeGlobalMemory(table.sampleBuffer);
  table.convertedSamples = nullptr;
  table.sampleBuffer = nullptr;
  table.convertedCount = 0;
  table.currentSegment = -1;
  table.longestSweep = 0;
  table.segmentTotal = 0;
  // Comes last, since it clears the record pointer and count that the sample loop above depends
  // on.
  FreeSelectedSegments(&table);
}

// The index is zero-based, one less than the number written in the text. The pointer is good until
// the records are freed or reallocated.
SelectedSegment* GetSelectedSegment(WindowRecord* window, std::int32_t index) {
  SelectedSegmentTable& table = DocumentOf(window)->selectedSegments;
  if (table.records == nullptr || index < 0 || index >= table.count) return nullptr;
  return &table.records[index];
}

// One walk serves counting, copying and checking, so they visit the same sweeps in the same order,
// and the records end up in file and sweep order. The first failure ends it. Counting cannot fail,
// and a table without files gives true.
bool ScanRelevantSegments(WindowRecord* window, std::int32_t mode) {
  DocumentState* document = DocumentOf(window);
  FileTable& files = document->fileTable;
  for (std::int32_t f = 0; files.records != nullptr && f < files.count; ++f) {
    DataFileRecord* file = &files.records[f];
    for (std::int32_t s = 0; s < file->sweeps.count; ++s) {
      const SweepRecord* sweep = &file->sweeps.records[s];
      if (sweep->kind != SweepKindSweep) continue;
      if (mode == SegmentScanCount) {
        CountSweepSegments(&document->selectedSegments, file, sweep);
      } else if (mode == SegmentScanCopy) {
        if (!CopySweepSegments(window, f, s)) return false;
      } else if (mode == SegmentScanCheckInterval) {
        if (!CheckSweepInterval(window, sweep)) return false;
      }
    }
  }
  return true;
}

void CountSweepSegments(SelectedSegmentTable* table, const DataFileRecord* file, const SweepRecord* sweep) {
  table->longestSweep = std::max(table->longestSweep, file->longestSweep);
  // Rounds up, because a last boundary without a partner still starts a segment: four boundaries
  // give 2, five give 3. CopySweepSegments steps through the boundaries the same way, so this
  // total is the most records it can fill.
  table->segmentTotal += (std::max(sweep->boundaryCount, 0) + 1) / 2;
}

bool CopySweepSegments(WindowRecord* window, std::int32_t file, std::int32_t sweep) {
  DocumentState* document = DocumentOf(window);
  SelectedSegmentTable& table = document->selectedSegments;
  DataFileRecord* fileRecord = &document->fileTable.records[file];
  const SweepRecord* sweepRecord = &fileRecord->sweeps.records[sweep];
  // Tested before loading, so a sweep with nothing marked is neither read nor filtered.
  if (sweepRecord->boundaryCount <= 0) return true;
  if (!LoadSegmentSweep(document, fileRecord, sweepRecord)) return false;
  // k is a boundary index that moves by pairs, and k / 2 + 1 turns it into the segment number: 0,
  // 2 and 4 become 1, 2 and 3.
  for (std::int32_t k = 0; k < sweepRecord->boundaryCount; k += 2) {
    std::int32_t first = 0, last = -1;
    SegmentSamples(sweepRecord, table, k / 2 + 1, &first, &last);
    // A segment with no loaded sample in it gives no record: the engine
    // needs samples to work on.
    if (last < first) continue;
    // Keeps the write inside the array should the boundaries no longer match what the counting
    // pass saw.
    if (table.count >= table.capacity) break;
    SelectedSegment& segment = table.records[table.count];
    // Both ends belong to the segment: samples 10 to 14 make 5.
    const std::int32_t count = last - first + 1;
    segment.samples = static_cast<float*>(AllocGlobalMemory(sizeof(float) * static_cast<std::size_t>(count)));
    if (segment.samples == nullptr) {
      ShowOutOfMemoryFor(window, "selected segments");
      return false;
    }
    // The samples have to be copied, since loading the next sweep overwrites the shared buffer.
    std::memcpy(segment.samples, table.convertedSamples + first, sizeof(float) * static_cast<std::size_t>(count));
    segment.fileIndex = file;
    segment.sweepIndex = sweep;
    segment.sampleCount = count;
    // The index counts converted samples, so the time uses their spacing: sample 100 at 0.0001 s
    // after a start of 0.5 s gives 0.51 s. The next field keeps the sweep's own interval, which
    // can differ after resampling.
    segment.startTime = first * table.convertedInterval + table.convertedStart;
    segment.samplingInterval = sweepRecord->samplingInterval;
    segment.firstConvertedSample = first;
    segment.lastConvertedSample = last;
    if (document->kineticModel.stateCount > 0) {
      if (!CopyDocumentModel(document->kineticModel, &segment)) {
        // The partly built record is not counted: release what it holds now.
        FreeGlobalMemory(segment.samples);
        segment.samples = nullptr;
        ShowOutOfMemoryFor(window, "selected segments");
        return false;
      }
    } else {
      segment.status = kSegmentNoModel;
    }
    segment.logLikelihood = 0;
    // Counted only once complete, so the records below the count are always whole.
    ++table.count;
  }
  return true;
}

// Reads one channel, filters it, records the time base of the result and then subtracts the leak
// template. Each call replaces what the previous sweep left in the shared buffers.
bool LoadSegmentSweep(DocumentState* document, DataFileRecord* file, const SweepRecord* sweep) {
  WindowRecord* frame = DocumentFrame(document);
  SelectedSegmentTable& table = document->selectedSegments;
  const std::int32_t channel = DataFileChannel(file);
  // The buffers were sized from the files' longest sweeps.
  if (channel < 0 || channel >= kMaxSweepChannels || sweep->sampleCount < 0 ||
      sweep->sampleCount > table.longestSweep) {
    ShowIoError(frame);
    return false;
  }
  double* samples = nullptr;
  if (ReadSweepData(frame, file, channel, sweep->channelFirstSample[channel], sweep->sampleCount,
                    sweep->readIndex[0], sweep->readIndex[1], sweep->readIndex[2], table.sampleBuffer,
                    &samples) != 0) {
    ShowIoError(frame);
    return false;
  }
  FilterJob job{};
  // The input is the pointer that ReadSweepData returned, not the buffer itself. The filter
  // reports through the job how it changed the spacing, the count and the delay.
  if (!FilterSweepSamples(document, sweep, samples, table.convertedSamples, &job)) return false;
  table.convertedInterval = job.outputInterval;
  // The time of the first converted sample. An offset of 0.2, a delay of 0.001 and a start of 10
  // give 10.201.
  table.convertedStart = sweep->timeOffset + job.delay + sweep->startTime;
  table.convertedCount = job.outputCount;

  // Runs after the filter because it works on converted samples, and needs the count and interval
  // stored just above.
  SubtractMatchingLeakTemplate(document, table.convertedSamples, table.convertedCount, table.convertedInterval);
  return true;
}

bool CheckSweepInterval(WindowRecord* window, const SweepRecord* sweep) {
  DataSettings& data = DocumentOf(window)->dataSettings;
  // Written as a negated test so that NaN also counts as not set. The first sweep with segments
  // then provides the reference, which means this check can change the document's settings.
  if (!(data.analysisInterval > 0)) {
    if (sweep->boundaryCount > 0) data.analysisInterval = sweep->samplingInterval;
    return true;
  }
  // Sweeps without segments are never refused; an interval within one whole
  // reference interval of it passes (the run command checks exact equality).
  if (sweep->boundaryCount <= 0 ||
      std::fabs(sweep->samplingInterval - data.analysisInterval) <= data.analysisInterval) {
    return true;
  }
  // With a reference of 0.0001, an interval of 0.00025 ends up here because it differs by 0.00015,
  // while 0.0002 still passes.
  ShowSweepIntervalsDiffer(window);
  return false;
}

bool AllocateSelectedSegments(WindowRecord* window, std::int32_t n) {
  SelectedSegmentTable& table = DocumentOf(window)->selectedSegments;
  // A block with enough room is kept as it stands, its count included.
  if (table.records != nullptr && table.capacity >= n) return true;
  void* records = nullptr;
  // The division guards the multiplication below against overflow. An n of zero or less leaves the
  // pointer null and ends in the error path, so callers rule out an empty table first.
  if (n > 0 && static_cast<std::uint64_t>(n) <= SIZE_MAX / sizeof(SelectedSegment)) {
    records = AllocGlobalMemory(static_cast<std::size_t>(n) * sizeof(SelectedSegment));
  }
  if (records == nullptr) {
    ShowOperationMemoryError(window);
    return false;
  }
  // The old records go only after the new block exists, so a failed allocation leaves the table
  // unchanged.
  FreeSelectedSegments(&table);
  table.records = static_cast<SelectedSegment*>(records);
  table.capacity = n;
  table.count = 0;
  return true;
}

// Expects a table that was reset or freed, because the buffer pointers are overwritten below. No
// segments gives false without a message. After a later failure, the memory obtained so far stays
// in the table for FreeSelectedSegmentTable.
bool BuildSelectedSegmentTable(WindowRecord* window) {
  DocumentState* document = DocumentOf(window);
  SelectedSegmentTable& table = document->selectedSegments;
  // The counting pass adds to these two fields, so they have to start at zero.
  table.segmentTotal = 0;
  table.longestSweep = 0;
  ScanRelevantSegments(window, SegmentScanCount);
  if (table.segmentTotal <= 0) return false;
  if (!AllocateSelectedSegments(window, table.segmentTotal)) return false;

  // At least one point, so that the allocation never has size zero.
  const auto points = static_cast<std::size_t>(std::max(table.longestSweep, 1));
  table.sampleBuffer = static_cast<double*>(AllocGlobalMemory(points * sizeof(double)));
  if (table.sampleBuffer == nullptr) {
    ShowHmmMemoryError(window);
    return false;
  }
  // Decides who owns the converted samples: a separate block for the Gaussian filter, otherwise
  // the read buffer itself. FreeSelectedSegmentTable compares the two pointers to tell the cases
  // apart.
  if (document->dataSettings.filterKind == kFilterGaussian) {
    // The Gaussian filter may resample a sweep to twice its points.
    table.convertedSamples = static_cast<float*>(AllocGlobalMemory(points * 2 * sizeof(float)));
    if (table.convertedSamples == nullptr) {
      ShowHmmMemoryError(window);
      return false;
    }
  } else {
    // The other kinds write their output over their own input.
    table.convertedSamples = reinterpret_cast<float*>(table.sampleBuffer);
  }
  return ScanRelevantSegments(window, SegmentScanCopy);
}

// Writes one line per record and returns 0 or the first write error. Lines written before an error
// stay in the file.
int WriteSelectedSegmentsText(WindowRecord* window, FileHandle* file) {
  DocumentState* document = DocumentOf(window);
  const SelectedSegmentTable& table = document->selectedSegments;
  const SelectionWindowState& view = document->selectionWindow;
  if (table.records == nullptr) return 0;
  std::int32_t first = 0, end = table.count;
  // Limits the rows to those in view, with end exclusive. First row 10 with 20 visible rows and 25
  // records gives rows 10 to 24. The sum is made in 64 bits so that it cannot overflow before it
  // is capped.
  if (document->limitExportToWindow) {
    first = std::max(view.firstVisibleRow, 0);
    end = static_cast<std::int32_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(first) + std::max(view.visibleRowCount, 0), table.count));
  }
  // Positions in showFlags, the same indices the preferences table stores; 1 is unused here.
  // Reordering them would make saved settings switch the wrong columns.
  enum { kDuration = 0, kRates = 2, kLevels, kNoise, kProbability, kDeviation, kAr, kLikelihood };
  const std::uint8_t* show = view.showFlags;
  std::string line;
  for (std::int32_t r = first; r < end; ++r) {
    const SelectedSegment& s = table.records[r];
    // A skipped record keeps its number, so the first column can jump from 1 to 3.
    if (s.status == kSegmentFailed) continue;
    line.clear();
    AppendInteger(&line, r + 1);
    line += '\t';
    if (show[kDuration]) {
      AppendExponent(&line, s.sampleCount * table.convertedInterval, 6);
      line += '\t';
    }
    // A record without a model ends after its number and duration.
    if (s.stateCount > 0 && s.states != nullptr && s.rates != nullptr) {
      const std::int32_t n = s.stateCount;
      if (show[kRates]) {
        for (std::int32_t i = 0; i < n; ++i) {
          for (std::int32_t j = 0; j < n; ++j) {
            // The diagonal is no transition, so three states give six columns: 0 to 1, 0 to 2, 1
            // to 0, and so on.
            if (i == j) continue;
            AppendExponent(&line, s.rates[i * n + j].rate, 6);
            line += '\t';
          }
        }
      }
      if (show[kLevels]) {
        for (std::int32_t i = 0; i < n; ++i) {
          AppendExponent(&line, s.states[i].level, 6);
          line += '\t';
        }
      }
      if (show[kNoise]) {
        for (std::int32_t i = 0; i < n; ++i) {
          AppendExponent(&line, s.states[i].excessNoise, 6);
          line += '\t';
        }
      }
      if (show[kProbability]) {
        for (std::int32_t i = 0; i < n; ++i) {
          AppendExponent(&line, s.states[i].initialProbability, 6);
          line += '\t';
        }
      }
      if (show[kDeviation]) {
        AppendExponent(&line, s.backgroundStd, 6);
        line += '\t';
      }
      if (show[kAr] && s.arCoefficients != nullptr) {
        for (std::int32_t k = 0; k < s.arOrder; ++k) {
          AppendExponent(&line, s.arCoefficients[k], 6);
          line += '\t';
        }
      }
      // The last column, so no tab follows it. When it is hidden, the line ends with the tab of
      // the column before.
      if (show[kLikelihood]) AppendFixed(&line, s.logLikelihood, 4);
    }
    if (const int error = WriteTextLine(file, line)) return error;
  }
  return 0;
}

void InitSelectedSegmentTableModule() {
  static bool done = false;
  if (done) return;
  // Marked done before the calls below, so a nested call from one of those modules finds it set
  // and returns.
  done = true;
  InitKineticModelModule();
  InitDataFileTableModule();
  InitDocumentStateModule();
  InitSweepBufferModule();
  InitSweepTableModule();
  InitTextLineModule();
  InitMessageModule();
}
