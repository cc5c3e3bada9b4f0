#include "analysis_commands/sweep_selection_commands.h"

#include "analysis/detection.h"
#include "analysis/document.h"
#include "analysis/histogram.h"
#include "analysis/messages.h"
#include "analysis/step_fit.h"
#include "analysis_commands/command_states.h"
#include "analysis_commands/correction_dialog.h"
#include "analysis_commands/selection_apply_to_dialog.h"
#include "analysis_windows/dataset_window.h"
#include "analysis_windows/filelist_window.h"
#include "analysis_windows/window_services.h"

namespace {

// The current data file and its current sweep record with their indices,
// which the walks over the series and files start from; the commands do
// nothing without a loaded sweep, where their submenu is greyed.
struct CurrentSweep {
  DataFileRecord* file;
  SweepRecord* sweep;
  std::int32_t fileIndex;
  std::int32_t sweepIndex;
};

bool FindCurrentSweep(DocumentState* document, CurrentSweep* out) {
  if (!SweepIsLoaded(document)) return false;
  *out = {CurrentFileRecord(document), CurrentSweepRecord(document), document->fileTable.currentFile,
          document->leakTemplate.currentSweep};
  return true;
}

// Where a sweep record's samples end, in the time base of its boundaries.
double RecordEnd(const SweepRecord& record) {
  return record.timeOffset + record.sampleCount * record.samplingInterval;
}

// The segments are what the event table stores beside the events: a change
// must make File > New and Exit ask before they drop it.
void MarkEventTableChanged(DocumentState* document) { document->fileTable.eventsSaved = 0; }

// The common ending of the commands that edit the current sweep's segments.
void ShowEditedSegments(WindowRecord* frame) {
  DocumentState* document = DocumentOf(frame);
  MarkEventTableChanged(document);
  BuildSweepHistogram(frame);
  document->dataWindow.redrawPending = 1;
  RedrawPendingWindows(document);
}

// Gives a sweep record back the segment its reader set. A record's list is
// made with room for two pairs, so it never has to grow here.
void RestoreReaderSegment(SweepRecord* record) {
  if (record->boundaries == nullptr || record->boundaryCapacity < 2) {
    record->boundaryCount = 0;
    return;
  }
  record->boundaries[0] = record->relevantStart;
  record->boundaries[1] = record->relevantEnd;
  record->boundaryCount = record->relevantEnd == 0.0 ? 0 : 2;
}

// One call of the Apply To walk: the records after `start` up to the next
// series header; *done counts the targets given the segments.
bool CopyIntoSeries(WindowRecord* frame, DataFileRecord* file, const SweepRecord* source, std::int32_t start,
                    std::int32_t limit, std::int32_t* done) {
  SweepTable& table = file->sweeps;
  const std::int32_t end = FindNextSweepOfKind(&table, start, SweepKindFileHeader);
  *done = 0;
  for (std::int32_t i = start + 1; i < end; ++i) {
    if (limit > 0 && *done >= limit) break;
    SweepRecord* target = &table.records[i];
    if (target->kind != SweepKindSweep) continue;
    if (target->samplingInterval != source->samplingInterval) break;
    if (!CopyClippedSegments(frame, target, source)) return false;
    ++*done;
  }
  return true;
}

// Modes 0 and 2: series after series and file after file, from the current
// sweep on; a count of 0 means no limit.
bool ApplyAcrossFiles(WindowRecord* frame, const CurrentSweep& current, std::int32_t count, bool* changed) {
  FileTable& files = DocumentOf(frame)->fileTable;
  std::int32_t remaining = count;
  std::int32_t f = current.fileIndex;
  DataFileRecord* file = current.file;
  std::int32_t start = current.sweepIndex;
  for (;;) {
    std::int32_t done = 0;
    const bool copied = CopyIntoSeries(frame, file, current.sweep, start, remaining, &done);
    if (done > 0) *changed = true;
    if (!copied) return false;
    if (count > 0) {
      remaining -= done;
      if (remaining <= 0) return true;
    }
    const std::int32_t header = FindNextSweepOfKind(&file->sweeps, start, SweepKindFileHeader);
    if (header < file->sweeps.count) {
      start = header;
      continue;
    }
    if (++f >= files.count) return true;
    file = &files.records[f];
    start = 0;
  }
}

}  // namespace

bool CopyClippedSegments(WindowRecord* frame, SweepRecord* target, const SweepRecord* source) {
  const std::int32_t n = source->boundaryCount;
  target->boundaryCount = 0;
  if (n > target->boundaryCapacity && !GrowSegmentBoundaries(frame, target, n)) return false;
  const double end = RecordEnd(*target);
  std::int32_t kept = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    const double b = source->boundaries[i];
    if (b > end) {
      // The end of a pair is cut back to the record's end; a pair that
      // starts beyond it is dropped with everything after it.
      if (i % 2 == 1) target->boundaries[kept++] = end;
      break;
    }
    target->boundaries[kept++] = b;
  }
  target->boundaryCount = kept;
  return true;
}

bool ApplySelectionToSweep(WindowRecord* frame, DataFileRecord* file, const SweepRecord* source,
                           std::int32_t start, std::int32_t* remaining) {
  std::int32_t done = 0;
  const bool copied = CopyIntoSeries(frame, file, source, start, *remaining, &done);
  if (*remaining > 0) *remaining -= done;
  return copied;
}

void ApplySelectionToSweeps(WindowRecord* frame) {
  DocumentState* document = DocumentOf(frame);
  CurrentSweep current{};
  if (!FindCurrentSweep(document, &current)) return;
  if (current.sweep->boundaryCount <= 0) {
    ShowNoSweepSelection(frame);
    return;
  }
  if (!RunSelectionApplyToDialog(frame)) return;
  bool changed = false;
  const LeakTemplate& settings = document->leakTemplate;
  if (settings.applyToMode == kApplyToModeSeries) {
    std::int32_t done = 0;
    CopyIntoSeries(frame, current.file, current.sweep, current.sweepIndex, 0, &done);
    changed = done > 0;
  } else {
    const std::int32_t limit = settings.applyToMode == kApplyToModeCount ? settings.applyToSweepCount : 0;
    ApplyAcrossFiles(frame, current, limit, &changed);
  }
  // The current sweep is never a target: nothing it shows has changed.
  if (changed) MarkEventTableChanged(document);
}

void DeselectSweep(WindowRecord* frame) {
  CurrentSweep current{};
  if (!FindCurrentSweep(DocumentOf(frame), &current)) return;
  current.sweep->boundaryCount = 0;
  ShowEditedSegments(frame);
}

void DeselectAllSweeps(WindowRecord* frame) {
  DocumentState* document = DocumentOf(frame);
  CurrentSweep current{};
  if (!FindCurrentSweep(document, &current)) return;
  if (!AskChangeSelection(frame)) return;
  FileTable& files = document->fileTable;
  for (std::int32_t f = 0; f < files.count; ++f) DeselectFileSweeps(frame, &files.records[f]);
  ShowEditedSegments(frame);
}

void RestoreSweep(WindowRecord* frame) {
  CurrentSweep current{};
  if (!FindCurrentSweep(DocumentOf(frame), &current)) return;
  if (!AskChangeSelection(frame)) return;
  RestoreReaderSegment(current.sweep);
  ShowEditedSegments(frame);
}

void RestoreAllSweeps(WindowRecord* frame) {
  DocumentState* document = DocumentOf(frame);
  CurrentSweep current{};
  if (!FindCurrentSweep(document, &current)) return;
  if (!AskChangeSelection(frame)) return;
  FileTable& files = document->fileTable;
  for (std::int32_t f = 0; f < files.count; ++f) {
    SweepTable& table = files.records[f].sweeps;
    for (std::int32_t i = 0; i < table.count; ++i) {
      if (table.records[i].kind == SweepKindSweep) RestoreReaderSegment(&table.records[i]);
    }
  }
  ShowEditedSegments(frame);
}

void SelectSweep(WindowRecord* frame) {
  DocumentState* document = DocumentOf(frame);
  CurrentSweep current{};
  if (!FindCurrentSweep(document, &current)) return;
  // The nearest earlier sweep with segments: in this file, then in the
  // earlier files from their last record backwards.
  const SweepRecord* source = nullptr;
  for (std::int32_t f = current.fileIndex; f >= 0 && source == nullptr; --f) {
    const SweepTable& table = document->fileTable.records[f].sweeps;
    std::int32_t i = f == current.fileIndex ? current.sweepIndex : table.count;
    while ((i = FindPreviousSweepOfKind(&table, i, SweepKindSweep)) >= 0) {
      if (table.records[i].boundaryCount >= 1) {
        source = &table.records[i];
        break;
      }
    }
  }
  if (source == nullptr) {
    ShowNoPreviousSelection(frame);
    return;
  }
  // A list that cannot grow leaves the sweep without segments; the change
  // still has to be shown and kept.
  CopyClippedSegments(frame, current.sweep, source);
  ShowEditedSegments(frame);
}

void MakeSweepCurrent(DocumentState* document, std::int32_t sweep) { GoToSweep(document, sweep); }

void MakeFileSweepCurrent(WindowRecord* frame, std::int32_t file, std::int32_t sweep) {
  SelectFilelistEntry(frame, file, sweep);
}

void GoToNextSweep(WindowRecord* frame) {
  DocumentState* document = DocumentOf(frame);
  CurrentSweep current{};
  if (!FindCurrentSweep(document, &current)) return;
  const std::int32_t next = FindNextSweepOfKind(&current.file->sweeps, current.sweepIndex, SweepKindSweep);
  if (next >= current.file->sweeps.count) return;
  MakeSweepCurrent(document, next);
  RedrawPendingWindows(document);
}

void GoToPreviousSweep(WindowRecord* frame) {
  DocumentState* document = DocumentOf(frame);
  CurrentSweep current{};
  if (!FindCurrentSweep(document, &current)) return;
  const std::int32_t previous =
      FindPreviousSweepOfKind(&current.file->sweeps, current.sweepIndex, SweepKindSweep);
  if (previous < 0) return;
  MakeSweepCurrent(document, previous);
  RedrawPendingWindows(document);
}

void InitSweepCommandsModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDataFileTableModule();
  InitDocumentStateModule();
  InitSelectionApplyToModule();
  InitDetectionModule();
  InitSweepHistogramModule();
  InitSweepTableModule();
  InitMessageModule();
  InitWindowTableUnit();
}
