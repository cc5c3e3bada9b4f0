// The fitting program's start-up: the application module's init installs
// the main routine that runs the document.
#include "apps/pirnel/pirnel_program.h"

#include <cstdio>

#include "fitting/messages.h"
#include "fitting_ui/application.h"
#include "framework/print_dialogs.h"
#include "resources/pirnel/pirnel_resources.h"

namespace {

// The fitting program's memory message names what it lacks memory for.
void ShowPirnelWindowMemoryMessage(WindowRecord* frame, plat::ShortageKind what) {
  switch (what) {
    case plat::ShortageKind::Menu: ShowFitNoMemory(frame, "showing the menu"); return;
    case plat::ShortageKind::Dialog: ShowFitNoMemory(frame, "showing the dialog"); return;
    case plat::ShortageKind::Window: ShowFitNoMemory(frame, "showing the window"); return;
  }
}

}  // namespace

int RunPirnelProgram() {
  InstallPrintDialogs();
  SetWindowMemoryMessage(ShowPirnelWindowMemoryMessage);
  SetApplicationInit(InitFitApplication);
  if (WinMain(&PirnelResources(), nullptr, nullptr, 0) == 0) return 0;
  // Without its document or frame the program has no window to say it in.
  std::fputs("Pirnel: not enough memory to open the main window.\n", stderr);
  return 1;
}
