// The fitting program's start-up: the application module's init installs
// the main routine that runs the document.
#include "apps/pirnel/pirnel_program.h"

#include "fitting_ui/application.h"
#include "framework/print_dialogs.h"
#include "resources/pirnel/pirnel_resources.h"

int RunPirnelProgram() {
  InstallPrintDialogs();
  SetApplicationInit(InitFitApplication);
  return WinMain(&PirnelResources(), nullptr, nullptr, 0);
}
