/*
 * Starts and runs the program. InitApplication initialises the modules, installs the hooks and
 * registers RunApplication, which holds the document and the frame's handler table from their
 * allocation until after the message loop. The handlers in that table find the document through
 * the frame; they record the frame's placement or pass enabling and messages on to the Detection
 * and Correction dialogs. Since moving and sizing the frame call them too, the order of the
 * placement steps in RunApplication matters.
 */
#include "analysis_commands/application.h"

#include <new>

#include "analysis/detection.h"
#include "analysis/document.h"
#include "analysis/frontend_abf.h"
#include "analysis/frontend_igor.h"
#include "analysis/frontend_korvel.h"
#include "analysis/frontend_plenix.h"
#include "analysis/frontend_pulse.h"
#include "analysis/frontend_raw.h"
#include "analysis/messages.h"
#include "analysis/preferences.h"
#include "analysis_commands/document_ui.h"
#include "analysis_commands/file_commands.h"
#include "analysis_commands/file_settings_dialog.h"
#include "analysis_commands/file_type_dialogs.h"
#include "analysis_commands/histogram_commands.h"
#include "analysis_commands/menu_commands.h"
#include "common/output/formula_bitmap.h"
#include "analysis_windows/window_services.h"
#include "framework/dialogs.h"

void AttachMainWindow(WindowRecord* frame) { DocumentOf(frame)->mainWindow = frame; }

void SaveMainWindowPlacement(WindowRecord* frame, int sizeState) {
  DocumentState* document = DocumentOf(frame);
  document->mainWindowState = sizeState;
  // Bounds are taken in the normal state only, so a maximised frame keeps the last normal
  // rectangle to return to.
  if (sizeState == WindowSizeNormal) GetWindowBounds(frame, frame, &document->mainWindowRect);
}

void SaveMainWindowSize(WindowRecord* frame, int sizeState) { SaveMainWindowPlacement(frame, sizeState); }

void EnableModelessDialogs(WindowRecord* frame, int enabled) {
  DataWindowState& data = DocumentOf(frame)->dataWindow;
  // Either pointer may be null, and a dialog without an OnEnable handler is passed over.
  for (WindowRecord* dialog : {data.detectionDialog, data.correctionDialog}) {
    if (dialog != nullptr && dialog->typeTable != nullptr && dialog->typeTable->OnEnable != nullptr) {
      dialog->typeTable->OnEnable(dialog, enabled);
    }
  }
}

int FilterModelessDialogMessage(WindowRecord* frame, WindowMessage* message) {
  DataWindowState& data = DocumentOf(frame)->dataWindow;
  // The Detection dialog is asked first; a message it takes is not offered to the Correction
  // dialog. The result is 1 once either has taken it.
  if (data.detectionDialog != nullptr && RouteDialogMessage(data.detectionDialog, message) != 0) return 1;
  if (data.correctionDialog != nullptr && RouteDialogMessage(data.correctionDialog, message) != 0) return 1;
  return 0;
}

int RunApplication(InstanceHandle instance) {
  void* memory = AllocLocalMemory(sizeof(DocumentState));
  if (memory == nullptr) return -1;
  // The allocator gives raw memory, so the document is constructed in place.
  auto* document = new (memory) DocumentState{};
  ResetDocumentState(document);
  InitWindowStates(document);

  auto* table = static_cast<WindowTypeTable*>(AllocLocalMemory(sizeof(WindowTypeTable)));
  if (table == nullptr) {
    FreeLocalMemory(document);
    return -1;
  }
  table->OnCreate = AttachMainWindow;
  table->OnMenuCommand = DispatchMenuCommand;
  table->OnMove = SaveMainWindowPlacement;
  table->OnResize = SaveMainWindowSize;
  table->OnEnable = EnableModelessDialogs;
  table->OnFilterMessage = FilterModelessDialogMessage;
  table->OnFrameClose = CloseDocument;
  document->instance = instance;
  RegisterFormulaBitmap(instance);

  // The frame is created with the bounds the document holds before the preferences are read,
  // because LoadStartupPreferences needs the frame.
  const WindowRect& r = document->mainWindowRect;
  WindowRecord* frame = CreateFrameWindow(instance, "Vyr", r.left, r.top, r.right - r.left, r.bottom - r.top,
                                          document, table);
  if (frame == nullptr) {
    FreeLocalMemory(table);
    FreeLocalMemory(document);
    return -1;
  }
  document->mainWindow = frame;

  LoadStartupPreferences(frame);

  // A copy, not a reference: the move below can make SaveMainWindowPlacement overwrite
  // mainWindowRect before the size is worked out. With left 100, top 50, right 900 and bottom 650,
  // the frame goes to (100, 50) and is sized 800 by 600.
  WindowRect saved = document->mainWindowRect;
  // A rectangle without width or height counts as no saved placement; the frame then stays where
  // it was created and its actual bounds are recorded.
  if (saved.top == saved.bottom || saved.left == saved.right) {
    ShowAndUpdateWindow(frame);
    GetWindowBounds(frame, frame, &document->mainWindowRect);
  } else {
    // Moving and sizing report the state through the frame's handlers; the
    // saved one is put back afterwards.
    std::int32_t state = document->mainWindowState;
    MoveWindowTo(frame, saved.left, saved.top);
    ResizeWindow(frame, saved.right - saved.left, saved.bottom - saved.top);
    document->mainWindowState = state;
    ShowAndUpdateWindow(frame);
  }
  // Comes after the normal bounds are in place; a report of the maximised state changes
  // mainWindowState but leaves mainWindowRect alone.
  if (document->mainWindowState == WindowSizeMaximised) ShowWindowMaximised(frame);
  InstallDocumentMenuBar(frame);
  if (!document->hideFileSettingsAtStartup) RunFileSettingsDialog(frame);

  RunMessageLoop(instance, frame);

  // The loop ends when the frame was destroyed; should it end otherwise, the
  // document is released here all the same.
  if (document->mainWindow != nullptr) {
    FreeDocumentBuffers(document);
    DestroyWindowRecord(document->mainWindow);
    document->mainWindow = nullptr;
  }
  // Released only once the frame is gone, since the frame was created with this table.
  FreeLocalMemory(table);
  // Matches the placement new above: the destructor is run by hand, then the raw block goes back
  // to its heap.
  document->~DocumentState();
  FreeLocalMemory(document);
  return 0;
}

void InitDocumentWindowModule() {
  static bool done = false;
  if (done) return;
  // Set before the calls, so that a nested call returns at once.
  done = true;
  InitDocumentStateModule();
  InitMenuModule();
}

void InitApplication() {
  static bool done = false;
  // Only the module inits are held to one run; the hooks, the fit host and the main routine are
  // set again on each call.
  if (!done) {
    done = true;
    InitFileSettingsModule();
    InitDocumentWindowModule();
    // This init and the menu one were already reached through InitDocumentWindowModule, so both
    // have to bear a second call.
    InitDocumentStateModule();
    InitMenuModule();
    InitPreferencesReaderModule();
    InitEmptyModule();
    InitFileCommandsModule();
    InitDetectionModule();
    InitPClampFrontEndModule();
    InitKorvelFrontEndModule();
    InitPulseFrontEndModule();
    InitIgorWaveFrontEndModule();
    InitPlenixFrontEndModule();
    InitRawContinuousFrontEndModule();
    InitAbfDialogModule();
    InitPulseDialogModule();
    InitKorvelDialogModule();
    InitPlenixDialogModule();
    InitRawContinuousModule();
    InitLoadEventsModule();
    InitWindowTableUnit();
  }
  // The document reaches its windows, menus and dialogs through these hooks,
  // and the histogram fits reach the document through this host.
  InstallDocumentUiHooks();
  InstallHistogramFitHost();
  // The entry runs the init before every start of the program.
  SetApplicationMain(RunApplication);
}
