// The analysis program's start-up: the application module's init installs
// the main routine that runs the document.
#include "apps/vyr/vyr_program.h"

#include "analysis_commands/application.h"
#include "framework/print_dialogs.h"
#include "resources/vyr/vyr_resources.h"

int RunVyrProgram() {
  InstallPrintDialogs();
  SetApplicationInit(InitApplication);
  return WinMain(&VyrResources(), nullptr, nullptr, 0);
}
