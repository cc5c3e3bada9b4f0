// Start-up and end of the fitting program.
#include "fitting_ui/application.h"

#include <new>

#include "common/ui/window_operations.h"
#include "fitting/document.h"
#include "fitting/event_table_file.h"
#include "fitting/messages.h"
#include "fitting/selection.h"
#include "fitting_ui/commands.h"
#include "fitting_ui/document_dialogs.h"
#include "fitting_ui/fit_preferences.h"
#include "fitting_ui/menus.h"
#include "fitting_ui/window_kinds.h"
#include "framework/base/files.h"

// Slot 22 (characters) stays empty.
void FillFitFrameSlots(WindowTypeTable* t) {
  FillIgnoredWindowSlots(t);
  t->OnCreate = AttachFitFrameWindow;
  t->OnMenuCommand = DispatchFitMenuCommand;
  t->OnMouseDown = HandleFitFrameMouseDown;
  t->OnMouseDrag = HandleFitFrameMouseDrag;
  t->OnMouseUp = HandleFitFrameMouseUp;
  t->OnMove = HandleFitFrameMove;
  t->OnResize = HandleFitFrameSize;
  t->OnChar = nullptr;
  t->OnFrameClose = DoFitExit;
}

namespace {

// Places the frame where the preferences left it; the show state the
// moves report is put back, and a maximised frame is shown maximised.
void PlaceFrame(FitDocumentState* d, WindowRecord* frame) {
  FitFramePlacement& p = d->framePlacement;
  if (p.top != p.bottom && p.left != p.right) {
    const FitFramePlacement saved = p;
    MoveWindowTo(frame, saved.left, saved.top);
    ResizeWindow(frame, saved.right - saved.left, saved.bottom - saved.top);
    p.showState = saved.showState;
    ShowAndUpdateWindow(frame);
  } else {
    ShowAndUpdateWindow(frame);
    WindowRect r;
    GetWindowBounds(frame, frame, &r);
    p.left = r.left;
    p.top = r.top;
    p.right = r.right;
    p.bottom = r.bottom;
  }
  if (p.showState == WindowSizeMaximised) ShowWindowMaximised(frame);
}

}  // namespace

void LoadStartupFitPreferences(WindowRecord* frame) {
  if (!ReadStartupFitPreferences(frame)) ShowFitWelcome(frame);
}

int CreateFitDocument(InstanceHandle instance) {
  void* memory = AllocLocalMemory(sizeof(FitDocumentState));
  if (memory == nullptr) return -1;
  auto* document = new (memory) FitDocumentState{};
  ResetFitDocumentState(document);
  InitFitWindowStates(document);

  auto* table = static_cast<WindowTypeTable*>(AllocLocalMemory(sizeof(WindowTypeTable)));
  if (table == nullptr) {
    FreeLocalMemory(document);
    return -1;
  }
  FillFitFrameSlots(table);
  document->instance = instance;

  const FitFramePlacement& p = document->framePlacement;
  WindowRecord* frame =
      CreateFrameWindow(instance, "Pirnel", p.left, p.top, p.right - p.left, p.bottom - p.top, document, table);
  if (frame == nullptr) {
    FreeLocalMemory(table);
    FreeLocalMemory(document);
    return -1;
  }
  document->frameWindow = frame;

  LoadStartupFitPreferences(frame);
  PlaceFrame(document, frame);
  SetupFitStartMenus(frame);
  if (document->doNotShowFileSettings == 0)
    DoFitFileSettings(frame);
  else
    DoFitOpen(frame);

  RunMessageLoop(instance, frame);

  // The loop ends when File > Exit or the close box destroyed the frame;
  // should it end otherwise, the document is released here all the same.
  if (document->frameWindow != nullptr) {
    CloseAllFitWindows(document);
    FreeFitDocumentTables(document);
    DestroyWindowRecord(document->frameWindow);
    document->frameWindow = nullptr;
  }
  FreeLocalMemory(table);
  document->~FitDocumentState();
  FreeLocalMemory(document);
  return 0;
}

void InitFitApplication() {
  static bool done = false;
  if (!done) {
    done = true;
    InitFitFrameSlotsUnit();
    InitFitEventTableFileUnit();
    InitFitAnalysisUnit();
    InitFitMenuUnit();
    InitFitFileCommandsUnit();
    InitFitAnalysisWindowsUnit();
  }
  // The document reaches its windows, and the windows the menus, through
  // these hooks.
  InstallFitViewHooks();
  InstallFitMenuHooks();
  // The entry runs the init before every start of the program.
  SetApplicationMain(CreateFitDocument);
}
