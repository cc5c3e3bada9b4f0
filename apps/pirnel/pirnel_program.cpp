// Until the fitting document exists, the program's main routine is this
// small one: the frame with its title and menu bar, run until it is closed.
#include "apps/pirnel/pirnel_program.h"

#include "framework/base/files.h"
#include "framework/menus.h"
#include "framework/print_dialogs.h"
#include "resources/pirnel/pirnel_resources.h"

namespace {

void CloseFrame(WindowRecord* frame) { DestroyWindowRecord(frame); }

int PirnelMainRoutine(InstanceHandle instance) {
  auto* table = static_cast<WindowTypeTable*>(AllocLocalMemory(sizeof(WindowTypeTable)));
  if (!table) return -1;
  table->OnFrameClose = CloseFrame;
  WindowRecord* frame = CreateFrameWindow(instance, "Pirnel", 0, 0, 0, 0, nullptr, table);
  if (!frame) {
    FreeLocalMemory(table);
    return -1;
  }
  ReplaceMenuBar(instance, frame, kPirnelMenuBar);
  ShowAndUpdateWindow(frame);
  RunMessageLoop(instance, frame);
  FreeLocalMemory(table);
  return 0;
}

void InitPirnelApplication() { SetApplicationMain(PirnelMainRoutine); }

}  // namespace

int RunPirnelProgram() {
  InstallPrintDialogs();
  SetApplicationInit(InitPirnelApplication);
  return WinMain(&PirnelResources(), nullptr, nullptr, 0);
}
