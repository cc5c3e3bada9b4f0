// Until the analysis document exists, the program's main routine is this
// small one: the frame with its title and menu bar, run until it is closed.
#include "apps/vyr/vyr_program.h"

#include "framework/base/files.h"
#include "framework/menus.h"
#include "framework/print_dialogs.h"
#include "resources/vyr/vyr_resources.h"

namespace {

void CloseFrame(WindowRecord* frame) { DestroyWindowRecord(frame); }

int VyrMainRoutine(InstanceHandle instance) {
  auto* table = static_cast<WindowTypeTable*>(AllocLocalMemory(sizeof(WindowTypeTable)));
  if (!table) return -1;
  table->OnFrameClose = CloseFrame;
  WindowRecord* frame = CreateFrameWindow(instance, "Vyr", 0, 0, 0, 0, nullptr, table);
  if (!frame) {
    FreeLocalMemory(table);
    return -1;
  }
  ReplaceMenuBar(instance, frame, kVyrMenuBar);
  ShowAndUpdateWindow(frame);
  RunMessageLoop(instance, frame);
  FreeLocalMemory(table);
  return 0;
}

void InitVyrApplication() { SetApplicationMain(VyrMainRoutine); }

}  // namespace

int RunVyrProgram() {
  InstallPrintDialogs();
  SetApplicationInit(InitVyrApplication);
  return WinMain(&VyrResources(), nullptr, nullptr, 0);
}
