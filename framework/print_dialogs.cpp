#include "framework/print_dialogs.h"

#include "framework/printing.h"
#include "platform/print/print_dialogs.h"

namespace {

int RunPrinterDialog(int kind, WindowHandle owner, void* printer) {
  auto* info = static_cast<plat::PrinterInfo*>(printer);
  if (!info) return 0;
  return (kind == 0 ? plat::RunPrintSetupChooser(owner, info) : plat::RunPrintChooser(owner, info)) ? 1 : 0;
}

}  // namespace

void InstallPrintDialogs() { SetPrintDialogRunner(RunPrinterDialog); }
