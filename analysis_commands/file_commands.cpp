#include "analysis_commands/file_commands.h"

#include <utility>

#include "analysis/detection.h"
#include "analysis/document.h"
#include "analysis/event_table_file.h"
#include "analysis/event_table_reader.h"
#include "analysis/file_choice.h"
#include "analysis/kinetic_model.h"
#include "analysis/leak_template.h"
#include "analysis/messages.h"
#include "analysis/preferences.h"
#include "analysis/step_fit.h"
#include "analysis/whole_text_file.h"
#include "analysis_commands/correction_dialog.h"
#include "common/formats/event_file_type.h"
#include "analysis_commands/event_commands.h"
#include "analysis_commands/file_type_dialogs.h"
#include "analysis_commands/menu_commands.h"
#include "analysis_windows/data_window.h"
#include "analysis_windows/dataset_window.h"
#include "analysis_windows/model_window.h"
#include "analysis_windows/window_services.h"
#include "framework/window.h"
#include "numerics/hmm/hmm.h"

namespace {

// Program state, not a dialog's value: the last file chosen of each kind
// (data, event table, model, simulated data, step response, leak template),
// for the whole run; the next file dialog of that kind opens there.
char gDataFilePath[kPathBufferSize];
char gEventFilePath[kPathBufferSize];
char gModelFilePath[kPathBufferSize];
char gSimulatedDataPath[kPathBufferSize];
char gStepResponsePath[kPathBufferSize];
char gLeakTemplatePath[kPathBufferSize];

// Offers to save a changed event table. False when the command must not go
// on: the user cancelled, or the table could not be saved.
bool SaveChangedEventTable(WindowRecord* frame) {
  FileTable& files = DocumentOf(frame)->fileTable;
  int answer = AskSaveEventTable(frame);
  if (answer == MessageBoxAnswerCancel) return false;
  if (answer == MessageBoxAnswerYes && SaveEvents(frame) != 0) return false;
  files.eventsSaved = 1;
  return true;
}

// Whether any sweep of any open data file holds events.
bool AnyEvents(const FileTable& files) {
  for (std::int32_t f = 0; files.records != nullptr && f < files.count; ++f) {
    const SweepTable& sweeps = files.records[f].sweeps;
    for (std::int32_t i = 0; sweeps.records != nullptr && i < sweeps.count; ++i)
      if (sweeps.records[i].events.count > 0) return true;
  }
  return false;
}

// Opens the file at path and reads it whole into a block of the heap: null
// after the failure was reported.
TextBlock ReadTextFile(WindowRecord* frame, const char* path, TextHeap heap, const char* bufferName,
                       std::int32_t* length) {
  FileHandle file = kNoFileHandle;
  if (int error = OpenExistingFile(path, &file, 1); error != 0) {
    ShowFileReadError(frame, path, error);
    return nullptr;
  }
  // The reader refuses a text whose length does not fit 32 bits.
  std::int64_t read = 0;
  TextBlock text = ReadWholeTextFile(frame, path, file, heap, &read, bufferName);
  *length = static_cast<std::int32_t>(read);
  return text;
}

}  // namespace

void NewDocument(WindowRecord* frame) {
  DocumentState* document = DocumentOf(frame);
  FileTable& files = document->fileTable;
  if (!files.eventsSaved && files.count > 0 && !SaveChangedEventTable(frame)) return;
  files.eventsSaved = 1;
  CloseDataFiles(frame, 0, files.count);
  files.eventsUntitled = 1;
  FreeDocumentBuffers(document);
  ResetKineticModel(&document->kineticModel);
  CloseDetectionDialog(document);
  CloseCorrectionDialog(document);
  CloseAllAnalysisWindows(document);
  InstallDefaultMenus(frame);
}

void OpenDataFile(WindowRecord* frame) {
  DocumentState* document = DocumentOf(frame);
  FileTable& files = document->fileTable;
  if (!ChooseFile(frame, gDataFilePath, "Data file:", "", FileDialogOpen)) return;
  if (files.records == nullptr) {
    if (!AllocateFileTable(frame)) return;
    files.eventsUntitled = 1;
  }
  std::int32_t n = files.count;
  const char* noCursor = nullptr;
  if (OpenDataFileOfType(frame, gDataFilePath, 0, files.dataFileType, &noCursor, nullptr) != 0) return;
  DataFileRecord* record = GetDataFileRecord(frame, n);
  if (record == nullptr) {
    CloseDocument(frame);
    return;
  }
  LoadOpenedDataFile(frame, n, record->longestSweep);
  files.eventsSaved = 0;
}

void OpenEventFile(WindowRecord* frame) {
  FileTable& files = DocumentOf(frame)->fileTable;
  if (!ChooseFile(frame, gEventFilePath, "Event file:", "", FileDialogOpen)) return;
  FileHandle file = kNoFileHandle;
  if (int error = OpenExistingFile(gEventFilePath, &file, 1); error != 0) {
    ShowFileReadError(frame, gEventFilePath, error);
    return;
  }
  const bool named = files.records == nullptr;
  if (named) {
    if (!AllocateFileTable(frame)) {
      CloseFileHandle(file);
      return;
    }
    CopyPathString(files.eventFileName, gEventFilePath);
    files.eventsUntitled = 0;
  }
  const std::int32_t n = files.count;
  std::int32_t longest = 0;
  // The reader closes the file.
  if (!OpenEventTable(frame, gEventFilePath, file, &longest)) {
    // A table that could not be read must not stay the document's name:
    // the next Save Events would write over it without asking.
    if (named) {
      files.eventFileName[0] = '\0';
      files.eventsUntitled = 1;
    }
    return;
  }
  // Data files that were open already now share the table with the new ones.
  if (n > 0) files.eventsSaved = 0;
  LoadOpenedDataFile(frame, n, longest);
}

void OpenKineticModel(WindowRecord* frame) {
  if (!ChooseFile(frame, gModelFilePath, "Kinetic model:", "", FileDialogOpen)) return;
  std::int32_t length = 0;
  TextBlock text = ReadTextFile(frame, gModelFilePath, TextHeap::Local, nullptr, &length);
  if (text == nullptr) return;
  const char* cursor = text.get();
  const int status = ReadKineticModelFile(frame, &cursor, text.get() + length);
  // The text goes before the model's window opens.
  text.reset();
  if (status != 0) return;
  DocumentState* document = DocumentOf(frame);
  OpenModelWindow(frame);
  RefreshModelWindow(document->modelWindow.window);
}

void LoadEvents(WindowRecord* frame) {
  DocumentState* document = DocumentOf(frame);
  FileTable& files = document->fileTable;
  // Events are read into the first data file: with none open there is
  // nowhere to put them (the menus offer the command only with data).
  DataFileRecord* first = files.records != nullptr && files.count > 0 ? GetDataFileRecord(frame, 0) : nullptr;
  if (first == nullptr) return;
  if (files.count > 1 && document->eventFileType == kEventFileTable) {
    ShowMultipleFilesOpen(frame);
    return;
  }
  // A load that reads puts the file's events in place of those of every
  // open file, so the question looks at every file too.
  if (AnyEvents(files) && !AskEraseAllEvents(frame)) return;
  if (!RunLoadEventsDialog(frame)) return;
  if (!ChooseFile(frame, gEventFilePath, "Event file:", "", FileDialogOpen)) return;
  FileHandle file = kNoFileHandle;
  if (int error = OpenExistingFile(gEventFilePath, &file, 1); error != 0) {
    ShowFileReadError(frame, gEventFilePath, error);
    return;
  }
  // The reader closes the file. It puts the file's events in place of the
  // old ones only once it has read the whole file, so that a file it
  // refuses leaves the events the user had, though the user agreed to
  // their erasure, and the Detection dialog that works on them.
  if (!LoadEventTable(frame, gEventFilePath, file)) return;
  CloseDetectionDialog(document);
  RefreshDataWindow(document->dataWindow.window);
  RefreshEventsWindow(document->eventsWindow.window);
}

void LoadOpenedDataFile(WindowRecord* frame, std::int32_t file, std::int32_t longestSweep) {
  DocumentState* document = DocumentOf(frame);
  DataSettings& data = document->dataSettings;
  if (longestSweep > data.bufferPoints) {
    FreeSweepBuffers(&data);
    data.bufferPoints = longestSweep;
  }
  AllocateSweepBuffers(frame);
  if (data.filteredBuffer == nullptr) {
    CloseDocument(frame);
    return;
  }
  DataFileRecord* record = GetDataFileRecord(frame, file);
  if (record == nullptr) return;
  LoadSweep(document, file, FindNextSweepOfKind(&record->sweeps, -1, SweepKindSweep));
  BuildSweepHistogram(frame);
  if (document->dataWindow.detectionDialog != nullptr) ProposeNextEvent(document, GetLastEventIndex(document));
  UpdateCorrectionButtons(frame);

  FilelistWindowState& list = document->filelistWindow;
  if (list.window != nullptr) {
    if (file < list.firstVisibleRow || file >= list.firstVisibleRow + list.visibleRowCount) {
      list.firstVisibleRow = file - list.visibleRowCount / 2;
      if (list.firstVisibleRow < 0) list.firstVisibleRow = 0;
    }
    list.redrawPending = 1;
  }
  // The Data window shows the new file and brings the menus that go with
  // data. When it cannot be opened, the frame's bar itself must offer what
  // a document with data can do (save the events, load a leak, ...). A
  // document without a frame (a tool's) shows nothing.
  if (document->mainWindow == nullptr) {
    document->dataWindow.redrawPending = 1;
  } else if (document->dataWindow.window == nullptr) {
    OpenDataWindow(frame);
    if (document->dataWindow.window == nullptr) {
      InstallDefaultMenus(frame);
      return;
    }
  } else {
    document->dataWindow.redrawPending = 1;
  }
  ShowDatasetOfNewFile(frame);
  // The bar of the window in front may have been built while no sweep was
  // loaded.
  UpdateWindowMenuItems(document);
  document->eventsWindow.redrawPending = 1;
  RedrawPendingWindows(document);
}

// The two files are written beside any files of those names, which are
// replaced only once the simulation has written both completely: a cancelled
// or failed run leaves what was there.
void RunSimulator(WindowRecord* frame) {
  auto* record = static_cast<HmmRunRecord*>(AllocLocalMemory(sizeof(HmmRunRecord)));
  if (record == nullptr) {
    ShowOperationMemoryError(frame);
    return;
  }
  FillHmmRunRecord(frame, record);
  if (!ValidateSimulationModel(frame, record)) {
    FreeLocalMemory(record);
    return;
  }
  FileReplacement data{};
  FileReplacement step{};
  if (!ChooseFile(frame, gSimulatedDataPath, "Save simulated data as:", "Data.dat", FileDialogSave)) {
    FreeLocalMemory(record);
    return;
  }
  if (const int error = BeginFileReplacement(gSimulatedDataPath, &data)) {
    FreeLocalMemory(record);
    ShowFileSaveError(frame, gSimulatedDataPath, error);
    return;
  }
  if (!ChooseFile(frame, gStepResponsePath, "Save step response as:", "Step.dat", FileDialogSave)) {
    AbandonFileReplacement(&data, false);
    FreeLocalMemory(record);
    return;
  }
  if (const int error = BeginFileReplacement(gStepResponsePath, &step)) {
    AbandonFileReplacement(&data, false);
    FreeLocalMemory(record);
    ShowFileSaveError(frame, gStepResponsePath, error);
    return;
  }
  const HmmStatus status = SimulateHmmData(record, data.handle, step.handle);
  FreeLocalMemory(record);
  if (status != kHmmOk) {
    AbandonFileReplacement(&data, false);
    AbandonFileReplacement(&step, false);
    ShowHmmResultError(frame, status);
    return;
  }
  // Both files reach the disk before either takes its name, and the step
  // response only after the data: a write that fails then (a full disk)
  // leaves both earlier files as they were.
  const char* failed = gSimulatedDataPath;
  int error = FlushFileReplacement(&data);
  if (error == 0 && (error = FlushFileReplacement(&step)) != 0) failed = gStepResponsePath;
  if (error == 0) {
    error = CommitFileReplacement(&data);
  } else {
    AbandonFileReplacement(&data, false);
  }
  if (error == 0) {
    if ((error = CommitFileReplacement(&step)) != 0) failed = gStepResponsePath;
  } else {
    AbandonFileReplacement(&step, false);
  }
  if (error != 0) ShowFileSaveError(frame, failed, error);
}

void LoadLeakTemplate(WindowRecord* frame) {
  if (DocumentOf(frame)->leakTemplate.entries != nullptr && !AskImportLeak(frame)) return;
  if (!ChooseFile(frame, gLeakTemplatePath, "Template file:", "", FileDialogOpen)) return;
  std::int32_t length = 0;
  TextBlock text = ReadTextFile(frame, gLeakTemplatePath, TextHeap::Global, "leak template", &length);
  if (text == nullptr) return;
  ReadLeakTemplateFile(frame, std::move(text), length);
}

int SaveEvents(WindowRecord* frame) {
  FileTable& files = DocumentOf(frame)->fileTable;
  if (files.eventsSaved) return 0;
  int result = SaveEventTable(frame, false);
  if (result == 0) files.eventsSaved = 1;
  return result;
}

int SaveEventsAs(WindowRecord* frame) {
  FileTable& files = DocumentOf(frame)->fileTable;
  std::uint8_t untitled = files.eventsUntitled;
  int result = SaveEventTable(frame, true);
  if (result == 0) files.eventsSaved = 1;
  if (result == -1) files.eventsUntitled = untitled;
  return result;
}

void CloseDocument(WindowRecord* frame) {
  DocumentState* document = DocumentOf(frame);
  FileTable& files = document->fileTable;
  if (!files.eventsSaved && !SaveChangedEventTable(frame)) {
    document->closeConfirmed = 0;
    return;
  }
  document->closeConfirmed = 1;
  // Written before the windows close, so that their places and colours are
  // those in force at exit.
  SaveDefaultPreferences(frame);
  CloseDetectionDialog(document);
  CloseAllAnalysisWindows(document);
  CloseDataFiles(frame, 0, files.count);
  FreeDocumentBuffers(document);
  ResetKineticModel(&document->kineticModel);
  // Destroying the frame ends the message loop.
  if (frame == document->mainWindow) {
    document->mainWindow = nullptr;
    DestroyWindowRecord(frame);
  }
}

void InitFileCommandsModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitMessageModule();
  InitDocumentStateModule();
  InitEventTableFileModule();
  InitEventTableReaderModule();
  InitEventCommandsModule();
  InitDetectionModule();
  InitLoadEventsModule();
  InitWindowTableUnit();
  InitDataWindowSlotsUnit();
  InitKineticModelModule();
}
