#include "analysis_commands/correction_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "analysis/detection.h"
#include "analysis/document.h"
#include "analysis/histogram.h"
#include "analysis/messages.h"
#include "analysis/step_fit.h"
#include "analysis_commands/command_states.h"
#include "analysis_commands/histogram_commands.h"
#include "analysis_commands/menu_commands.h"
#include "analysis_windows/dataset_window.h"
#include "analysis_windows/window_kinds.h"
#include "analysis_windows/window_services.h"
#include "framework/dialogs.h"
#include "framework/fields.h"
#include "numerics/fit/fit_methods.h"
#include "resources/vyr/export_dialog_templates.h"
#include "resources/vyr/vyr_resources.h"

namespace {

// The third of the program's fit tables: the baseline exponential.
constexpr int kBaselineFitTable = 2;
// Add is refused for a template sampled at another interval than the data
// by more than this (s).
constexpr double kIntervalTolerance = 1e-6;

// The smallest step of the fitted amplitude and level (A).
constexpr double kSmallestCurrentScale = 1e-15;

// What the exponential fit works on, for the length of the Fit command: a
// copy of the backup it starts from, the live curve it writes, and the
// sample ranges of the current sweep's relevant segments. The fit engine
// reads and writes its own point records through the fit's target; the
// progress step copies the curve into the template.
struct BaselineFit {
  std::vector<CorrectionPoint> points;
  std::vector<CorrectionPoint> live;
  std::vector<FitSampleRange> ranges;
  double parameters[3] = {};
};

// ---------------------------------------------------------------- the document

bool TemplateExists(const LeakTemplate& leak) { return leak.entries != nullptr && leak.templateEntries > 0; }

bool TemplateCovers(const DocumentState* document) {
  const LeakTemplate& leak = document->leakTemplate;
  return TemplateExists(leak) && leak.templateEntries >= document->dataSettings.loadedPoints;
}

double Average(const LeakTemplateEntry& entry) { return entry.count != 0 ? entry.sum / entry.count : 0.0; }

void RecomputeTemplateMean(LeakTemplate* leak, std::int64_t entries) {
  double sums = 0;
  double counts = 0;
  for (std::int64_t i = 0; i < std::min<std::int64_t>(entries, leak->templateEntries); ++i) {
    sums += leak->entries[i].sum;
    counts += leak->entries[i].count;
  }
  leak->templateMean = counts != 0 ? sums / counts : 0.0;
}

void RedrawDataWindow(DocumentState* document) {
  document->dataWindow.redrawPending = 1;
  RedrawPendingWindows(document);
}

// Keeps the template for Undo: false (after the memory message) when no
// backup could be had.
bool BackUpTemplate(WindowRecord* window) {
  if (!ResetLeakTemplateBackup(window)) return false;
  LeakTemplate& leak = DocumentOf(window)->leakTemplate;
  const std::int32_t n = std::min(leak.templateEntries, leak.backupEntries);
  if (n > 0) std::memcpy(leak.backup, leak.entries, static_cast<std::size_t>(n) * sizeof(LeakTemplateEntry));
  return true;
}

// The entries of the template in [first, last] that exist.
std::int64_t LastCoveredEntry(const LeakTemplate& leak, std::int32_t last) {
  return std::min<std::int64_t>(last, static_cast<std::int64_t>(leak.templateEntries) - 1);
}

// What the three baseline fits start from: the template, the sampling
// interval, the current segment's samples [first, last] and the last
// template entry among them.
struct BaselineFitRange {
  DocumentState* document;
  LeakTemplate* leak;
  double dt;
  std::int32_t first;
  std::int32_t last;
  std::int64_t end;
};

void SetButton(WindowRecord* dialog, int id, bool enabled) {
  if (enabled) {
    EnableDialogItem(dialog, id);
  } else {
    DisableDialogItem(dialog, id);
  }
}

// Previous and Next: the sweep becomes current as the Data menu's sweep
// commands make it (an open Dataset window keeps it in view), and every
// window that shows the sweep is drawn anew.
void MoveToSweep(WindowRecord* window, bool next) {
  DocumentState* document = DocumentOf(window);
  DataFileRecord* file = CurrentFileRecord(document);
  if (file == nullptr) return;
  const std::int32_t current = document->leakTemplate.currentSweep;
  const std::int32_t target = next ? FindNextSweepOfKind(&file->sweeps, current, SweepKindSweep)
                                   : FindPreviousSweepOfKind(&file->sweeps, current, SweepKindSweep);
  if (target >= 0 && target < file->sweeps.count && document->datasetWindow.window != nullptr) {
    GoToSweep(document, target);
    RedrawPendingWindows(document);
  } else if (target >= 0 && target < file->sweeps.count) {
    WindowRecord* frame = DocumentFrame(document);
    LoadSweep(document, document->fileTable.currentFile, target);
    BuildSweepHistogram(frame);
    if (document->dataWindow.detectionDialog != nullptr) ProposeNextEvent(document, GetLastEventIndex(document));
    UpdateEventsScrollRange(frame);
    document->dataWindow.redrawPending = 1;
    document->eventsWindow.redrawPending = 1;
    document->datasetWindow.redrawPending = 1;
    RedrawPendingWindows(document);
  }
  UpdateCorrectionButtons(window);
}

}  // namespace

// ---------------------------------------------------------------- opening and closing

void OpenLeakCorrection(WindowRecord* frame) {
  if (!RecordingIsOpen(DocumentOf(frame))) return;
  WindowRecord* dialog = DocumentOf(frame)->dataWindow.correctionDialog;
  if (dialog != nullptr) {
    ActivateChildWindow(dialog);
    return;
  }
  OpenCorrectionDialog(frame);
}

void OpenCorrectionDialog(WindowRecord* window) {
  DocumentState* document = DocumentOf(window);
  DataWindowState& data = document->dataWindow;
  if (data.correctionDialog != nullptr) return;
  auto* table = static_cast<WindowTypeTable*>(AllocLocalMemory(sizeof(WindowTypeTable)));
  if (table == nullptr) {
    ShowWindowMemoryError(window);
    return;
  }
  table->OnCreate = AttachCorrectionDialog;
  table->OnDialogInit = AttachCorrectionDialog;
  table->OnMove = SaveCorrectionDialogPosition;
  table->OnClose = CloseCorrectionDialogWindow;
  table->OnActivate = ActivateCorrectionDialog;
  table->OnEnable = EnableCorrectionDialog;
  table->OnDialogCommand = HandleCorrectionAction;
  table->OnKeyDown = DeclineWindowEvent;
  table->OnFilterMessage = DeclineWindowEvent;

  WindowRect& saved = data.correctionDialogRect;
  if (saved.right == saved.left || saved.bottom == saved.top) {
    WindowPoint corner{document->cascadeStep, document->cascadeStep};
    if (document->mainWindow != nullptr) ClientPointToScreen(document->mainWindow, &corner);
    saved.left = corner.x;
    saved.top = corner.y;
  }
  InstanceHandle instance = document->instance != nullptr ? document->instance : &VyrResources();
  WindowRecord* dialog = CreateModelessDialog(instance, DocumentFrame(document), kCorrectionDialogId, saved.left,
                                              saved.top, document, table);
  if (dialog == nullptr) {
    FreeLocalMemory(table);
    ShowWindowMemoryError(window);
    return;
  }
  data.correctionDialog = dialog;
  UpdateCorrectionButtons(window);
  RedrawPendingWindows(document);
}

void CloseCorrectionDialog(DocumentState* document) {
  DataWindowState& data = document->dataWindow;
  WindowRecord* dialog = data.correctionDialog;
  if (dialog == nullptr) return;
  data.correctionDialog = nullptr;
  WindowTypeTable* table = dialog->typeTable;
  DestroyModelessDialog(dialog);
  if (table != nullptr) FreeLocalMemory(table);
}

void AttachCorrectionDialog(WindowRecord* dialog) {
  DocumentState* document = DocumentOf(dialog);
  document->dataWindow.correctionDialog = dialog;
  // "Correct" is the document's own flag: the box shows it, and its clicks
  // change it.
  WindowRecord* record = dialog;
  SetDialogFieldCheck(&record, kCorrectionCorrect, document->leakTemplate.correctionEnabled != 0 ? 1 : 0);
}

void CloseCorrectionDialogWindow(WindowRecord* dialog) { CloseCorrectionDialog(DocumentOf(dialog)); }

void SaveCorrectionDialogPosition(WindowRecord* dialog, int sizeState) {
  if (sizeState != WindowSizeNormal) return;
  WindowRect rect{};
  GetWindowScreenRect(dialog, &rect);
  DocumentOf(dialog)->dataWindow.correctionDialogRect = rect;
}

void EnableCorrectionDialog(WindowRecord* dialog, int enabled) { EnableWindowInput(dialog, enabled); }

// The dialog works on the Data window's sweep: while it is active the frame
// shows the Data window's bar; when it gives way to no window that brings a
// bar of its own, the plain bar comes back.
void ActivateCorrectionDialog(WindowRecord* dialog, int active) {
  DocumentState* document = DocumentOf(dialog);
  if (document->mainWindow == nullptr) return;
  if (active) {
    InstallCorrectionDialogMenus(document->mainWindow);
  } else if (document->dataWindow.window == nullptr && document->eventsWindow.window == nullptr &&
             document->sweepHistogramWindow.window == nullptr && document->datasetWindow.window == nullptr) {
    InstallDefaultMenus(document->mainWindow);
  }
}

// ---------------------------------------------------------------- actions

void HandleCorrectionAction(WindowRecord* dialog, int item) {
  DocumentState* document = DocumentOf(dialog);
  if (CurrentFileRecord(document) == nullptr) return;
  // Add, the fits and "Correct" work on the current sweep: without one (a
  // file without sweeps left current) they are greyed and do nothing.
  const bool needsSweep = item == kCorrectionAdd || item == kCorrectionFitExp || item == kCorrectionFitRamp ||
                          item == kCorrectionFitLevel || item == kCorrectionCorrect;
  if (needsSweep && CurrentSweepRecord(document) == nullptr) return;
  switch (item) {
    case kCorrectionPrevious: MoveToSweep(dialog, false); return;
    case kCorrectionNext: MoveToSweep(dialog, true); return;
    case kCorrectionAdd: AddCorrectionPoint(dialog); break;
    case kCorrectionUndo: UndoCorrectionPoint(dialog); break;
    case kCorrectionClear: ClearCorrectionPoints(dialog); break;
    case kCorrectionFitExp: FitBaselineExponential(dialog); break;
    case kCorrectionFitRamp: FitBaselineRamp(dialog); break;
    case kCorrectionFitLevel: FitBaselineLevel(dialog); break;
    case kCorrectionCorrect: {
      WindowRecord* record = dialog;
      ToggleDialogFieldCheck(&record, kCorrectionCorrect, &document->leakTemplate.correctionEnabled);
      break;
    }
    default: return;
  }
  ApplyBaselineCorrection(document);
  UpdateCorrectionButtons(dialog);
}

void ApplyBaselineCorrection(DocumentState* document) {
  WindowRecord* frame = DocumentFrame(document);
  // Without a current sweep there is nothing to read again.
  if (CurrentSweepRecord(document) != nullptr) {
    ReadSweepSamples(document, document->fileTable.currentFile, document->leakTemplate.currentSweep);
  }
  BuildSweepHistogram(frame);
  if (document->dataWindow.detectionDialog != nullptr) ProposeNextEvent(document, GetLastEventIndex(document));
  RedrawDataWindow(document);
}

void UpdateCorrectionButtons(WindowRecord* window) {
  DocumentState* document = DocumentOf(window);
  WindowRecord* dialog = document->dataWindow.correctionDialog;
  if (dialog == nullptr) return;
  const LeakTemplate& leak = document->leakTemplate;
  const double interval = document->dataSettings.loadedInterval;
  const double mismatch = std::fabs(leak.templateInterval - interval);
  const bool sweep = CurrentSweepRecord(document) != nullptr;
  SetButton(dialog, kCorrectionAdd, sweep && !(TemplateExists(leak) && mismatch > kIntervalTolerance));
  SetButton(dialog, kCorrectionCorrect, sweep && TemplateCovers(document) && mismatch < interval);
  for (int fit : {kCorrectionFitExp, kCorrectionFitRamp, kCorrectionFitLevel}) {
    SetButton(dialog, fit, sweep && TemplateCovers(document));
  }
  if (DataFileRecord* file = CurrentFileRecord(document)) {
    const std::int32_t current = leak.currentSweep;
    SetButton(dialog, kCorrectionNext, FindNextSweepOfKind(&file->sweeps, current, SweepKindSweep) < file->sweeps.count);
    SetButton(dialog, kCorrectionPrevious, FindPreviousSweepOfKind(&file->sweeps, current, SweepKindSweep) >= 0);
  }
  SetButton(dialog, kCorrectionUndo, true);
  SetButton(dialog, kCorrectionClear, true);
}

bool GetCorrectionFitRange(WindowRecord* window, std::int32_t* first, std::int32_t* last) {
  DocumentState* document = DocumentOf(window);
  const DataSettings& data = document->dataSettings;
  const SweepRecord* sweep = CurrentSweepRecord(document);
  *first = 0;
  *last = -1;
  if (sweep != nullptr && sweep->boundaryCount == 2) {
    MapSegmentToSamples(sweep, data.loadedStart, data.loadedInterval, data.loadedPoints, 1, first, last);
  }
  if (*first < *last && data.filteredBuffer != nullptr) return true;
  ShowImproperFitTemplate(window);
  return false;
}

// The range of a baseline fit; false (after the message) when the current
// sweep offers none.
bool BeginBaselineFit(WindowRecord* window, BaselineFitRange* fit) {
  DocumentState* document = DocumentOf(window);
  *fit = {document, &document->leakTemplate, document->dataSettings.loadedInterval, 0, -1, -1};
  if (!GetCorrectionFitRange(window, &fit->first, &fit->last)) return false;
  fit->end = LastCoveredEntry(*fit->leak, fit->last);
  return true;
}

void AddCorrectionPoint(WindowRecord* window) {
  DocumentState* document = DocumentOf(window);
  LeakTemplate& leak = document->leakTemplate;
  const DataSettings& data = document->dataSettings;
  std::int32_t first = 0, last = -1;
  if (!GetCorrectionFitRange(window, &first, &last)) return;
  // The template is first made to cover the sweep, then kept for Undo: Undo
  // then returns exactly the entries this Add changes to what they were, a
  // template made by this Add included.
  const bool existed = TemplateExists(leak);
  if (!ResizeLeakTemplate(window, data.loadedPoints)) return;
  if (!BackUpTemplate(window)) {
    if (!existed) FreeLeakTemplate(window);
    return;
  }
  for (std::int32_t i = first; i <= last; ++i) {
    leak.entries[i].sum += data.filteredBuffer[i] * leak.dataToTemplate;
    leak.entries[i].count += 1;
  }
  RecomputeTemplateMean(&leak, data.loadedPoints);
  leak.templateInterval = data.loadedInterval;
  RedrawDataWindow(document);
}

void UndoCorrectionPoint(WindowRecord* window) {
  DocumentState* document = DocumentOf(window);
  LeakTemplate& leak = document->leakTemplate;
  if (leak.backupEntries <= 0 || leak.backup == nullptr) return;
  if (ResizeLeakTemplate(window, leak.backupEntries)) {
    std::memset(leak.entries, 0, static_cast<std::size_t>(leak.templateEntries) * sizeof(LeakTemplateEntry));
    std::memcpy(leak.entries, leak.backup, static_cast<std::size_t>(leak.backupEntries) * sizeof(LeakTemplateEntry));
    leak.templateInterval = leak.backupInterval;
    RecomputeTemplateMean(&leak, leak.templateEntries);
    // A backup without any added value stands for "no template".
    const bool empty = std::none_of(leak.entries, leak.entries + leak.templateEntries,
                                    [](const LeakTemplateEntry& e) { return e.count != 0; });
    if (empty) FreeLeakTemplate(window);
  }
  RedrawDataWindow(document);
}

void ClearCorrectionPoints(WindowRecord* window) {
  DocumentState* document = DocumentOf(window);
  LeakTemplate& leak = document->leakTemplate;
  if (!TemplateExists(leak)) return;
  if (BackUpTemplate(window)) {
    FreeLeakTemplate(window);
    leak.templateMean = 0;
  }
  RedrawDataWindow(document);
}

void FitBaselineLevel(WindowRecord* window) {
  BaselineFitRange fit{};
  if (!BeginBaselineFit(window, &fit)) return;
  LeakTemplate& leak = *fit.leak;
  double sums = 0;
  double counts = 0;
  for (std::int64_t i = fit.first; i <= fit.end; ++i) {
    sums += leak.entries[i].sum;
    counts += leak.entries[i].count;
  }
  if (counts == 0) {
    ShowImproperFitTemplate(window);
    return;
  }
  if (BackUpTemplate(window)) {
    for (std::int64_t i = fit.first; i <= fit.end; ++i) leak.entries[i] = {sums / counts, 1};
  }
  RedrawDataWindow(fit.document);
}

void FitBaselineRamp(WindowRecord* window) {
  BaselineFitRange fit{};
  if (!BeginBaselineFit(window, &fit)) return;
  LeakTemplate& leak = *fit.leak;
  double n = 0, st = 0, stt = 0, sy = 0, sty = 0;
  for (std::int64_t i = fit.first; i <= fit.end; ++i) {
    const LeakTemplateEntry& e = leak.entries[i];
    if (e.count == 0) continue;
    const double t = static_cast<double>(i - fit.first) * fit.dt;
    const double y = Average(e);
    n += 1;
    st += t;
    stt += t * t;
    sy += y;
    sty += t * y;
  }
  const double det = n * stt - st * st;
  if (det == 0) {
    ShowImproperFitTemplate(window);
    return;
  }
  if (BackUpTemplate(window)) {
    const double intercept = (stt * sy - st * sty) / det;
    const double slope = (n * sty - st * sy) / det;
    for (std::int64_t i = fit.first; i <= fit.end; ++i) {
      leak.entries[i] = {slope * static_cast<double>(i - fit.first) * fit.dt + intercept, 1};
    }
  }
  RedrawDataWindow(fit.document);
}

void FitBaselineExponential(WindowRecord* window) {
  BaselineFitRange fit{};
  if (!BeginBaselineFit(window, &fit)) return;
  LeakTemplate& leak = *fit.leak;
  // Start values: the level at the segment's end, the step to its start,
  // and the rate at which the curve falls to 1/e of that step.
  std::int64_t start = -1, stop = -1;
  for (std::int64_t i = fit.first; i <= fit.end; ++i) {
    if (leak.entries[i].count == 0) continue;
    if (start < 0) start = i;
    stop = i;
  }
  std::int64_t best = -1;
  double c = 0, a = 0;
  if (start >= 0) {
    c = Average(leak.entries[stop]);
    a = Average(leak.entries[start]) - c;
    const double target = a * std::exp(-1.0) + c;
    double distance = std::numeric_limits<double>::infinity();
    for (std::int64_t i = fit.first; i <= fit.end; ++i) {
      if (leak.entries[i].count == 0) continue;
      const double d = std::fabs(Average(leak.entries[i]) - target);
      if (d < distance) {
        distance = d;
        best = i;
      }
    }
  }
  if (best < 0 || best == fit.first || best >= fit.last) {
    ShowImproperFitTemplate(window);
    return;
  }
  const double k = 1.0 / (static_cast<double>(best - fit.first) * fit.dt);
  if (!BackUpTemplate(window)) {
    RedrawDataWindow(fit.document);
    return;
  }
  leak.fitAmplitude = a;
  leak.fitRate = k;
  leak.fitOffset = c;

  WindowRecord* frame = DocumentFrame(fit.document);
  BaselineFit state;
  state.points.assign(static_cast<std::size_t>(leak.backupEntries), CorrectionPoint{});
  for (std::int32_t i = 0; i < leak.backupEntries; ++i) state.points[i] = {leak.backup[i].sum, leak.backup[i].count};
  state.live.assign(static_cast<std::size_t>(leak.templateEntries), CorrectionPoint{});
  for (std::int32_t i = 0; i < leak.templateEntries; ++i) state.live[i] = {leak.entries[i].sum, leak.entries[i].count};
  state.ranges.clear();
  if (const SweepRecord* sweep = CurrentSweepRecord(fit.document)) {
    const DataSettings& data = fit.document->dataSettings;
    for (std::int32_t pair = 1; 2 * pair <= sweep->boundaryCount; ++pair) {
      std::int32_t f = 0, l = -1;
      MapSegmentToSamples(sweep, data.loadedStart, data.loadedInterval, data.loadedPoints, pair, &f, &l);
      if (f <= l) state.ranges.push_back({f, l});
    }
  }
  state.parameters[0] = a;
  state.parameters[1] = k;
  state.parameters[2] = c;
  ExponentialFitTarget target{};
  target.baseline = {state.points.data(), static_cast<std::int64_t>(state.points.size()), fit.first, fit.last, fit.dt};
  target.output = {state.parameters,
                   state.live.data(),
                   static_cast<std::int64_t>(state.live.size()),
                   state.ranges.data(),
                   static_cast<std::int32_t>(state.ranges.size()),
                   fit.dt};
  target.frame = frame;

  FitJob job{};
  job.document = fit.document;
  job.frame = &target;
  job.methods = &HistogramFitMethods()[kBaselineFitTable];
  job.parameterCount = 3;
  job.parameters[0] = a;
  job.parameters[1] = k;
  job.parameters[2] = c;
  // The template holds amperes: a direction one ampere long would step far
  // past every value the line search can resolve, so the amplitude and the
  // level move on the scale of the data itself.
  const double scale = std::max({std::fabs(a), std::fabs(c), kSmallestCurrentScale});
  job.directions[0][0] = scale;
  job.directions[1][1] = 1.0 / fit.dt;
  job.directions[2][2] = scale;
  job.tolerance = leak.fitTolerance;
  job.maxIterations = leak.fitMaxIterations;
  job.hooks = BaselineFitRunHooks();
  double value = 0;
  RunPowellFit(&job, &value);
}

// ---------------------------------------------------------------- the fit's drawing

void PaintBaselineFitProgress(const ExponentialFitTarget* target) {
  DocumentState* document = DocumentOf(static_cast<WindowRecord*>(target->frame));
  LeakTemplate& leak = document->leakTemplate;
  const BaselineFitOutput& out = target->output;
  const std::int64_t n = std::min<std::int64_t>(leak.templateEntries, out.liveCount);
  for (std::int64_t i = 0; i < n; ++i) leak.entries[i] = {out.live[i].sum, out.live[i].count};
  leak.fitAmplitude = out.parameters[0];
  leak.fitRate = out.parameters[1];
  leak.fitOffset = out.parameters[2];
  RedrawDataWindow(document);
}

void InitCorrectionDialogModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDialogFieldModule();
  InitDocumentStateModule();
  InitFitMethodUnit();
}
