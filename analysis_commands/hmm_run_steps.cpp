/*
 * Handles the document's share of a hidden-Markov run: readying the selected segments, turning
 * finished state sequences into events, and repainting. PrepareHmmData comes first, since it fills
 * the run record and gives each segment the two buffers that the later steps read.
 * FreeHmmRunBuffers ends the run and can also follow a preparation that stopped half-way, because
 * it looks at each pointer separately. The Data window's trace only borrows the current segment's
 * levelSequence, so trace and buffers must go together. Steps that return false have already told
 * the user why, or the user declined a question.
 */
#include "analysis_commands/hmm_run_steps.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "analysis/data_view.h"
#include "analysis/document.h"
#include "analysis/event_list.h"
#include "analysis/messages.h"
#include "analysis_commands/event_commands.h"
#include "analysis_commands/sweep_selection_commands.h"
#include "analysis_windows/window_kinds.h"
#include "analysis_windows/window_services.h"

namespace {

// A state change between levels closer than this is no transition.
constexpr double kSameLevel = 1e-13;  // A

// The baseline needs more than 2 vertices on the shortest segment and at
// most 100 on the longest.
constexpr std::int32_t kMaxVertices = 100;
constexpr std::int32_t kMinVertices = 3;

// Both divisions drop the remainder. With p = 11, a longest segment of 1050 samples gives 95
// vertices and a shortest of 35 gives 3, which fits; a shortest of 32 gives 2 and does not.
bool PointsPerVertexFit(std::int32_t p, std::int32_t longest, std::int32_t shortest) {
  return p >= 1 && longest / p <= kMaxVertices && shortest / p >= kMinVertices;
}

// Reads record 0 unasked, so the caller must have ruled out an empty table. The intervals must be
// exactly equal, and the document's analysis interval changes only when all of them agree.
bool CheckSegmentIntervals(HmmRun* run) {
  const SelectedSegmentTable& table = run->document->selectedSegments;
  const double interval = table.records[0].samplingInterval;
  for (std::int32_t s = 1; s < table.count; ++s) {
    if (table.records[s].samplingInterval != interval) {
      ShowSweepIntervalsDiffer(run->frame);
      return false;
    }
  }
  run->document->dataSettings.analysisInterval = interval;
  return true;
}

// Makes segment c's file and sweep the current ones when they are not, and
// starts the Data window at the segment.
void ShowSegmentSweep(DocumentState* document, const SelectedSegment& segment) {
  WindowRecord* frame = DocumentFrame(document);
  // Changing the file passes the sweep along too, so the sweep is compared only within the same
  // file; an equal sweep index in another file is a different sweep.
  if (segment.fileIndex != document->fileTable.currentFile) {
    MakeFileSweepCurrent(frame, segment.fileIndex, segment.sweepIndex);
    RefreshFilelistWindow(document->filelistWindow.window);
  } else if (segment.sweepIndex != document->leakTemplate.currentSweep) {
    MakeSweepCurrent(document, segment.sweepIndex);
  }
  SetDataDisplayStart(frame, segment.startTime);
}

// The mean of the first samples of a segment, its first baseline estimate.
double MeanOfFirstSamples(const SelectedSegment& segment, std::int32_t count) {
  // A segment shorter than the requested count is averaged whole, and an empty one yields 0
  // instead of a division by zero.
  const std::int32_t n = std::min(count, segment.sampleCount);
  if (n <= 0) return 0.0;
  double sum = 0.0;
  for (std::int32_t i = 0; i < n; ++i) sum += segment.samples[i];
  return sum / n;
}

// Has to follow BuildHmmSegmentBuffers, which may replace pointsPerVertex: that number sets how
// many samples the mean takes in.
void SetInitialBaselines(HmmRun* run) {
  const KineticModel& model = run->document->kineticModel;
  SelectedSegmentTable& table = run->document->selectedSegments;
  for (std::int32_t s = 0; s < table.count; ++s) {
    SelectedSegment& segment = table.records[s];
    if (!model.automaticBaseline) {
      // A fixed baseline is zero, whatever an earlier automatic run left.
      segment.initialBaseline = 0.0;
    } else if (model.useBaselineEstimate) {
      segment.initialBaseline = model.baselineEstimate;
    } else {
      segment.initialBaseline = MeanOfFirstSamples(segment, run->record->pointsPerVertex);
    }
  }
}

// Where the window kind keeps its window and marks, and whether it paints.
void PaintWindowNow(DocumentState* document, WindowKind kind) {
  const AnalysisWindowKind& row = WindowKindRow(kind);
  WindowRecord* window = *row.fields(document).window;
  // A closed window or a kind without a painter is skipped here, so callers may name any kind. The
  // redraw mark is left alone; PaintWindowNowIfMarked clears it itself.
  if (window == nullptr || row.paint == nullptr) return;
  DrawingRecord drawing{};
  BeginWindowDrawing(window, &drawing);
  row.paint(window, &drawing);
  EndWindowDrawing(window, &drawing);
}

void PaintWindowNowIfMarked(DocumentState* document, WindowKind kind) {
  const WindowStateFields fields = WindowKindRow(kind).fields(document);
  // A closed window keeps its mark, because nothing has been painted for it.
  if (*fields.window == nullptr || !*fields.redrawPending) return;
  PaintWindowNow(document, kind);
  *fields.redrawPending = 0;
}

// The Selection window's list follows the current segment.
void ScrollSelectionToCurrent(DocumentState* document) {
  SelectionWindowState& view = document->selectionWindow;
  const std::int32_t current = document->selectedSegments.currentSegment;
  if (current < 0) return;
  if (current < view.firstVisibleRow) {
    // Scrolls by the least amount that brings the row in. With first row 4 and 10 visible rows,
    // current row 17 gives 17 - 10 + 1 = 8, so rows 8 to 17 show and the current one is last.
    view.firstVisibleRow = current;
  } else if (view.visibleRowCount >= 1 && current >= view.firstVisibleRow + view.visibleRowCount) {
    view.firstVisibleRow = current - view.visibleRowCount + 1;
  }
}

}  // namespace

// The buffer pointers are overwritten without being freed, so buffers of an earlier run must be
// gone before this is called.
bool BuildHmmSegmentBuffers(HmmRun* run) {
  DocumentState* document = run->document;
  SelectedSegmentTable& table = document->selectedSegments;
  std::int32_t longest = 0;
  std::int32_t shortest = INT32_MAX;
  for (std::int32_t s = 0; s < table.count; ++s) {
    SelectedSegment& segment = table.records[s];
    // Both element types take 4 bytes, so one size serves both buffers. An empty segment still
    // gets room for one element, so that a null pointer means failure and not a request for zero
    // bytes.
    const auto bytes = static_cast<std::size_t>(std::max(segment.sampleCount, 1)) * 4;
    segment.stateSequence = static_cast<std::int32_t*>(AllocGlobalMemory(bytes));
    segment.levelSequence = static_cast<float*>(AllocGlobalMemory(bytes));
    if (segment.stateSequence == nullptr || segment.levelSequence == nullptr) {
      ShowOutOfMemoryFor(run->frame, "HMM computation");
      // Whatever was allocated up to here stays in the segments, where FreeHmmRunBuffers finds it.
      return false;
    }
    longest = std::max(longest, segment.sampleCount);
    shortest = std::min(shortest, segment.sampleCount);
  }
  run->record->longestSegmentLength = longest;
  const std::int32_t taps = document->dataSettings.inverseCoefficientCount;
  // Even the shortest segment must hold as many samples as there are inverse filter coefficients.
  if (shortest < taps) {
    ShowSegmentTooShort(run->frame, taps);
    return false;
  }
  KineticModel& model = document->kineticModel;
  // Vertices matter only to an automatic baseline; with a fixed one, any number of points per
  // vertex passes.
  if (PointsPerVertexFit(run->record->pointsPerVertex, longest, shortest) || !model.automaticBaseline) return true;
  const std::int32_t proposal = std::max(longest / kMaxVertices, 1);
  if (!AskAdjustPointsPerVertex(run->frame, std::to_string(proposal).c_str())) return false;
  // The accepted number goes into the record for this run and into the model so that the
  // document's setting agrees with it.
  run->record->pointsPerVertex = proposal;
  model.pointsPerVertex = proposal;
  return true;
}

void FreeHmmRunBuffers(DocumentState* document) {
  SelectedSegmentTable& table = document->selectedSegments;
  // The records may be missing altogether, and either buffer may be null after a failed
  // allocation. Clearing the pointers means a second call finds nothing to free.
  for (std::int32_t s = 0; table.records != nullptr && s < table.count; ++s) {
    SelectedSegment& segment = table.records[s];
    if (segment.stateSequence != nullptr) FreeGlobalMemory(segment.stateSequence);
    if (segment.levelSequence != nullptr) FreeGlobalMemory(segment.levelSequence);
    segment.stateSequence = nullptr;
    segment.levelSequence = nullptr;
  }
  DataSettings& data = document->dataSettings;
  // The trace points into one of the buffers just freed; left in place, the next paint of the Data
  // window would read released memory.
  data.hmmTrace = nullptr;
  data.hmmTraceCount = 0;
}

// The order matters: the interval check needs a non-empty table, validation needs the filled
// record, and the trace and baselines need the buffers and the final points per vertex.
bool PrepareHmmData(HmmRun* run) {
  DocumentState* document = run->document;
  SelectedSegmentTable& table = document->selectedSegments;
  const KineticModel& model = document->kineticModel;
  if (table.records == nullptr || table.count <= 0) {
    ShowOpenSelectionHint(run->frame);
    return false;
  }
  const SelectedSegment& first = table.records[0];
  if (first.stateCount <= 0 || first.states == nullptr) {
    ShowInvalidKineticModel(run->frame, " No states defined.");
    return false;
  }
  if (!CheckSegmentIntervals(run)) return false;
  FillHmmRunRecord(run->frame, run->record);
  // An index outside the table falls back to the first segment before it is used as the starting
  // segment below.
  if (table.currentSegment < 0 || table.currentSegment >= table.count) table.currentSegment = 0;
  // All at once, the whole run starts from the current segment's values.
  const std::int32_t start = model.fitBySegment ? 0 : table.currentSegment;
  if (!ValidateHmmRunRecord(run->frame, run->record, start)) return false;
  if (!BuildHmmSegmentBuffers(run)) return false;
  // Fitting by segment begins at segment 0, which must be current before ShowCurrentHmmSegment
  // reads the index.
  if (model.fitBySegment && table.currentSegment != 0) {
    table.currentSegment = 0;
    ShowSegmentSweep(document, table.records[0]);
  }
  ShowCurrentHmmSegment(run);
  SetInitialBaselines(run);
  return true;
}

// The search stops at the first sweep with events, as one is enough to ask. Declining leaves
// events and windows untouched; with nothing to ask about, the erase and the reset of the list
// still run.
bool ConfirmEraseEventsForHmm(HmmRun* run) {
  DocumentState* document = run->document;
  FileTable& files = document->fileTable;
  bool any = false;
  for (std::int32_t f = 0; f < files.count && !any; ++f) {
    const SweepTable& sweeps = files.records[f].sweeps;
    for (std::int32_t i = 0; i < sweeps.count && !any; ++i) {
      any = sweeps.records[i].kind == SweepKindSweep && sweeps.records[i].events.count > 0;
    }
  }
  if (any && !AskEraseAllEvents(run->frame)) return false;
  if (files.count > 0) {
    EraseEventsFrom(run->frame, 0, FindNextSweepOfKind(&files.records[0].sweeps, -1, SweepKindSweep), 0);
  }
  document->eventsWindow.firstVisibleRow = -1;
  files.selectedEvent = -1;
  if (document->eventsWindow.window != nullptr) {
    UpdateEventsScrollRange(run->frame);
    PaintWindowNow(document, WindowKind::Events);
  }
  return true;
}

// Walks each segment's state sequence and appends one event per change of level. With states 0 and
// 1 at level 0 and state 2 at level 1, the sequence 0 0 1 1 2 gives a single event at sample 4,
// from 0 to 1.
void StoreHmmSegmentEvents(HmmRun* run) {
  DocumentState* document = run->document;
  const HmmRunRecord& record = *run->record;
  FileTable& files = document->fileTable;
  const double interval = record.samplingInterval;
  auto level = [&record](std::int32_t state) { return record.stateValues[state].level; };
  // States index stateValues, so a number outside the model must be dropped before its level is
  // looked up. At the first sample it drops the whole segment, later only that sample.
  auto known = [&record](std::int32_t state) { return state >= 0 && state < record.stateCount; };
  for (std::int32_t k = 0; k < record.segmentCount; ++k) {
    const SelectedSegment& segment = record.segments[k];
    if (segment.stateSequence == nullptr || segment.sampleCount < 1) continue;
    if (segment.fileIndex < 0 || segment.fileIndex >= files.count) continue;
    SweepTable& sweeps = files.records[segment.fileIndex].sweeps;
    if (segment.sweepIndex < 0 || segment.sweepIndex >= sweeps.count) continue;
    EventList* events = &sweeps.records[segment.sweepIndex].events;
    std::int32_t state = segment.stateSequence[0];
    if (!known(state)) continue;
    double before = level(state);
    for (std::int32_t j = 1; j < segment.sampleCount; ++j) {
      const std::int32_t next = segment.stateSequence[j];
      if (next == state || !known(next)) continue;
      const double after = level(next);
      // Moving between states of one level is no transition: the next event
      // keeps the level before them.
      if (std::fabs(before - after) <= kSameLevel) continue;
      // The change lies midway between two samples: for j = 4, a start of 2.0 s and an interval of
      // 0.001 s, the event is at 2.0035 s.
      const std::int32_t index = AppendEvent(run->frame, events, segment.startTime + (j - 0.5) * interval);
      // A failed append ends the storing for all segments; events already appended stay.
      if (index < 0) return;
      EventRecord* event = GetEventRecord(run->frame, events, index);
      event->amplitudeBefore = before;
      event->amplitudeAfter = after;
      event->sampleIndex = j;
      // Takes the number of the state entered, not its amplitude, which is in amplitudeAfter.
      event->level = next;
      event->value = 0.0;
      event->type = EventTypeEvent;
      state = next;
      before = after;
    }
  }
  const SweepRecord* current = CurrentSweepRecord(document);
  // The list starts at its first row when the current sweep has events; -1 stands for no row.
  document->eventsWindow.firstVisibleRow = current != nullptr && current->events.count > 0 ? 0 : -1;
}

void ShowCurrentHmmSegment(HmmRun* run) {
  DocumentState* document = run->document;
  const SelectedSegmentTable& table = document->selectedSegments;
  const std::int32_t c = table.currentSegment;
  if (c < 0 || c >= table.count) return;
  const SelectedSegment& segment = table.records[c];
  if (document->kineticModel.fitBySegment) ShowSegmentSweep(document, segment);
  // When all segments are fitted together the sweep on screen is not changed, so the segment may
  // belong to another one, and its trace would not match the data shown.
  if (segment.fileIndex != document->fileTable.currentFile ||
      segment.sweepIndex != document->leakTemplate.currentSweep) {
    return;
  }
  const double interval = run->record->samplingInterval;
  const double viewStart = document->dataWindow.displayStart;
  const double viewEnd = viewStart + document->dataWindow.horizontalDivisions * GetDataTimePerDivision(document);
  const double start = segment.startTime;
  const double end = start + (segment.lastConvertedSample - segment.firstConvertedSample) * interval;
  auto inView = [&](double t) { return t >= viewStart && t <= viewEnd; };
  // The last test catches a segment that spans the view: one from 0.5 to 3.0 s has neither end in
  // a view from 1.0 to 2.0 s, yet fills it.
  if (!inView(start) && !inView(end) && !(start <= viewStart && end >= viewEnd)) return;
  DataSettings& data = document->dataSettings;
  // Borrowed, not copied: the segment keeps ownership until FreeHmmRunBuffers.
  data.hmmTrace = segment.levelSequence;
  data.hmmTraceStart = start;
  data.hmmTraceCount = segment.sampleCount;
  data.hmmTraceInterval = interval;
}

void RepaintHmmModelWindows(DocumentState* document) {
  PaintWindowNow(document, WindowKind::Model);
  PaintWindowNow(document, WindowKind::SelectionHistogram);
  PaintWindowNow(document, WindowKind::SelectionFitParameters);
}

void RepaintHmmDataWindows(DocumentState* document) {
  PaintWindowNow(document, WindowKind::Data);
  if (document->selectionWindow.window != nullptr) {
    // The scroll position must be settled before the paint, or the current row could be out of
    // sight; the same goes for the Events scroll range below.
    ScrollSelectionToCurrent(document);
    PaintWindowNow(document, WindowKind::Selection);
  }
  if (document->eventsWindow.window != nullptr) {
    UpdateEventsScrollRange(DocumentFrame(document));
    PaintWindowNow(document, WindowKind::Events);
  }
  // These windows are painted only if something marked them, which spares needless drawing when
  // repaints come often.
  PaintWindowNowIfMarked(document, WindowKind::Dataset);
  PaintWindowNowIfMarked(document, WindowKind::Filelist);
  PaintWindowNowIfMarked(document, WindowKind::SweepHistogram);
  PaintWindowNowIfMarked(document, WindowKind::SweepFitParameters);
}
