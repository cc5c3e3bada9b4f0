// The analysis program's start-up: the application module's init installs
// the main routine that runs the document.
#include "apps/vyr/vyr_program.h"

#include <cstdio>

#include "analysis/messages.h"
#include "analysis_commands/application.h"
#include "framework/print_dialogs.h"
#include "resources/vyr/vyr_resources.h"

namespace {

// The analysis program has one message for a window or dialog it lacks
// memory for, and a menu it cannot open is told the same way.
void ShowVyrWindowMemoryMessage(WindowRecord* frame, plat::ShortageKind) { ShowWindowMemoryError(frame); }

}  // namespace

int RunVyrProgram() {
  InstallPrintDialogs();
  SetWindowMemoryMessage(ShowVyrWindowMemoryMessage);
  SetApplicationInit(InitApplication);
  if (WinMain(&VyrResources(), nullptr, nullptr, 0) == 0) return 0;
  // Without its document or frame the program has no window to say it in.
  std::fputs("Vyr: not enough memory to open the main window.\n", stderr);
  return 1;
}
