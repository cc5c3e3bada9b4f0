#include "analysis_commands/hmm_commands.h"

#include "analysis/detection.h"
#include "analysis/document.h"
#include "analysis/event_list.h"
#include "analysis/file_choice.h"
#include "analysis/messages.h"
#include "analysis_commands/event_commands.h"
#include "analysis_commands/hmm_run_steps.h"
#include "analysis_commands/model_settings_dialog.h"
#include "analysis_windows/window_services.h"
#include "framework/base/cursor_shape.h"
#include "numerics/hmm/hmm.h"

namespace {

constexpr int kBreakKey = 3;  // Ctrl+Break

// The library's likelihood entry is an inline wrapper; the table needs a
// function of its own to point at.
HmmStatus ComputeLikelihood(HmmRunRecord* record) { return ComputeHmmLikelihood(record); }

const HmmEngineEntries kLibraryEngine = {PrepareHmmEstimator, ComputeLikelihood,  RunHmmIteration,
                                         FreeHmmSegmentBuffers, PrepareHmmSegments, ResetHmmEstimator,
                                         FreeHmmEstimator};
// Program state: the engine every run calls, the library's unless a test put
// a scripted one in its place (SetHmmEngineEntries).
HmmEngineEntries gEngine = kLibraryEngine;

// ---------------------------------------------------------------- the log file
// Asks for the log and makes it empty; false when the user cancelled or the
// file cannot be made (after the write message).
bool OpenHmmLogFile(HmmRun* run) {
  if (!ChooseFile(run->frame, run->logPath, "HMM log:", "HMM.log", FileDialogSave)) return false;
  FileHandle file = kNoFileHandle;
  int error = CreateEmptyFile(run->logPath, "", "");
  if (error == 0) error = OpenExistingFile(run->logPath, &file, 0);
  if (error != 0) {
    ShowFileSaveError(run->frame, run->logPath, error);
    return false;
  }
  run->record->logFile = file;
  return true;
}

void CloseHmmLogFile(HmmRun* run) {
  if (run->record->logFile == kNoFileHandle) return;
  CloseFileHandle(run->record->logFile);
  run->record->logFile = kNoFileHandle;
}

// Everything the run made goes, whichever step it ended at.
void CleanUpHmmRun(HmmRun* run) {
  CloseHmmLogFile(run);
  if (run->record->estimator != nullptr) gEngine.freeEstimator(run->record, 0);
  FreeHmmRunBuffers(run->document);
  FreeGlobalMemory(run->record);
  run->record = nullptr;
}

// ---------------------------------------------------------------- iterating
// Iterates the current group until it converges, fails, is stopped or
// reaches the iteration limit; the group's final status.
HmmStatus IterateHmmGroup(HmmRun* run) {
  KineticModel& model = run->document->kineticModel;
  while (model.hmmIterationCount < model.maxIterations) {
    const HmmStatus status = gEngine.runIteration(run->record);
    if (status == kHmmConverged || status == kHmmInterrupted) return status;
    if (status != kHmmOk) {
      ShowHmmResultError(run->frame, status);
      return status;
    }
    StoreHmmResultsInSegments(run->frame, run->record, run->groupStart);
    RepaintHmmDataWindows(run->document);
    ++model.hmmIterationCount;
    if (!ValidateHmmRunRecord(run->frame, run->record, run->groupStart)) return kHmmOk;
  }
  return kHmmOk;
}

// Stores what the group reached: the estimates, "Fitted" only for a group
// that converged, and the events when at least one iteration completed.
void FinishHmmGroup(HmmRun* run, HmmStatus final) {
  DocumentState* document = run->document;
  StoreHmmResultsInSegments(run->frame, run->record, run->groupStart);
  SelectedSegmentTable& table = document->selectedSegments;
  for (std::int32_t s = run->groupStart; s < run->groupStart + run->groupSize && s < table.count; ++s) {
    table.records[s].status = final == kHmmConverged ? kSegmentFitted : kSegmentFailed;
  }
  if (document->kineticModel.hmmIterationCount > 0) {
    StoreHmmSegmentEvents(run);
    document->fileTable.eventsSaved = 0;
  }
}

// Moves to the next group; false when the run ends here (silently, or after
// the user chose not to go on).
bool StartNextHmmGroup(HmmRun* run, HmmStatus final) {
  DocumentState* document = run->document;
  SelectedSegmentTable& table = document->selectedSegments;
  document->kineticModel.hmmIterationCount = 0;
  run->groupStart += run->groupSize;
  if (run->groupStart >= table.count) return false;
  if (final != kHmmOk && final != kHmmConverged && !AskProceedNextSegment(run->frame)) return false;
  gEngine.freeSegmentBuffers(run->record);
  table.currentSegment = run->groupStart;
  ShowCurrentHmmSegment(run);
  if (!ValidateHmmRunRecord(run->frame, run->record, run->groupStart)) return false;
  if (gEngine.prepareSegments(run->record, 0) != kHmmOk || gEngine.resetEstimator(run->record) != kHmmOk ||
      gEngine.computeLikelihood(run->record) != kHmmOk) {
    return false;
  }
  CopyModelToSelectedSegments(run->frame, run->record, run->groupStart);
  return true;
}

// The steps before the first iteration; false when the run ends there.
bool StartHmmRun(HmmRun* run) {
  DocumentState* document = run->document;
  HmmRunRecord* record = run->record;
  record->progressCallback = PollHmmProgress;
  record->progressArgument = document;
  if (document->kineticModel.generateLogFile && !OpenHmmLogFile(run)) return false;
  if (!PrepareHmmData(run)) return false;
  HmmStatus status = gEngine.prepareEstimator(record, 0);
  if (status != kHmmOk) {
    ShowHmmResultError(run->frame, status);
    return false;
  }
  // The engine's own checks of the start model (a zero-current state among
  // them) come before the question: a run it refuses must not have cost the
  // user the event table.
  status = gEngine.computeLikelihood(record);
  if (status != kHmmOk) {
    ShowHmmResultError(run->frame, status);
    return false;
  }
  if (!ConfirmEraseEventsForHmm(run)) return false;
  CloseDetectionDialog(document);
  CopyModelToSelectedSegments(run->frame, record, 0);
  return ValidateHmmRunRecord(run->frame, record, 0) != 0;
}

}  // namespace

HmmEngineEntries SetHmmEngineEntries(const HmmEngineEntries& entries) {
  const HmmEngineEntries previous = gEngine;
  gEngine = entries;
  return previous;
}

std::int32_t PollHmmProgress(void* argument) {
  auto* document = static_cast<DocumentState*>(argument);
  WindowRecord* model = document->modelWindow.window;
  if (model == nullptr) return 0;
  int key = 0;
  // Keys for the window are taken only while it is the top child window;
  // any key but Ctrl+Break is dropped.
  while (PeekKeyDown(nullptr, document->mainWindow, model, &key) != 0) {
    if (key == kBreakKey) {
      ShowCalculationAborted(DocumentFrame(document));
      return 1;
    }
  }
  return 0;
}

void RunHmmAnalysis(WindowRecord* owner) {
  DocumentState* document = DocumentOf(owner);
  HmmRun run{};
  run.frame = DocumentFrame(document);
  run.document = document;
  run.record = static_cast<HmmRunRecord*>(AllocGlobalMemory(sizeof(HmmRunRecord)));
  if (run.record == nullptr) {
    ShowOperationMemoryError(run.frame);
    return;
  }
  ShowWaitCursor();
  if (StartHmmRun(&run)) {
    const SelectedSegmentTable& table = document->selectedSegments;
    run.groupStart = 0;
    run.groupSize = document->kineticModel.fitBySegment ? 1 : table.count;
    document->kineticModel.hmmIterationCount = 0;
    RepaintHmmModelWindows(document);
    for (;;) {
      const HmmStatus final = IterateHmmGroup(&run);
      FinishHmmGroup(&run, final);
      if (final == kHmmInterrupted || !StartNextHmmGroup(&run, final)) break;
    }
  }
  document->kineticModel.hmmIterationCount = 0;
  CleanUpHmmRun(&run);
  ShowArrowCursor();
  RepaintHmmDataWindows(document);
}

void InitHmmCommandsModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDocumentStateModule();
  InitDetectionModule();
  InitModelSettingsModule();
  InitDataFileTableModule();
  InitEventListModule();
  InitKineticModelModule();
  InitSweepBufferModule();
  InitSelectedSegmentTableModule();
  InitSweepTableModule();
  InitMessageModule();
  InitEventCommandsModule();
  InitWindowTableUnit();
}
