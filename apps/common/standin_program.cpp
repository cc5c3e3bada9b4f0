/*
 * Runs a bare frame window as a whole program. RunStandInProgram hands the title and menu bar over
 * in globals, since the main routine receives only the instance, so both must be set before
 * WinMain is called.
 */
#include "apps/common/standin_program.h"

#include "framework/base/files.h"
#include "framework/menus.h"
#include "framework/print_dialogs.h"

namespace {

const char* g_title = "";
int g_menuBar = 0;

void CloseFrame(WindowRecord* frame) { DestroyWindowRecord(frame); }

int StandInMainRoutine(InstanceHandle instance) {
  auto* table = static_cast<WindowTypeTable*>(AllocLocalMemory(sizeof(WindowTypeTable)));
  if (!table) return -1;
  table->OnFrameClose = CloseFrame;
  WindowRecord* frame = CreateFrameWindow(instance, g_title, 0, 0, 0, 0, nullptr, table);
  if (!frame) {
    FreeLocalMemory(table);
    return -1;
  }
  ReplaceMenuBar(instance, frame, g_menuBar);
  ShowAndUpdateWindow(frame);
  RunMessageLoop(instance, frame);
  // Freed only after the loop, as the frame was created with this table.
  FreeLocalMemory(table);
  return 0;
}

void InitStandInApplication() { SetApplicationMain(StandInMainRoutine); }

}  // namespace

int RunStandInProgram(InstanceHandle instance, const char* title, int menuBarId) {
  // Keeps the pointer, not a copy: the title must stay valid for the whole run.
  g_title = title;
  g_menuBar = menuBarId;
  InstallPrintDialogs();
  SetApplicationInit(InitStandInApplication);
  return WinMain(instance, nullptr, nullptr, 0);
}
