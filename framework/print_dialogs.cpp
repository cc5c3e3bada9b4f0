/*
 * Connects the platform's print and print-setup choosers to the printing functions, through a
 * runner that works on the caller's printer and reports confirmation as 1 or 0.
 */
#include "framework/print_dialogs.h"

#include "framework/printing.h"
#include "platform/print/print_dialogs.h"

namespace {

int RunPrinterDialog(int kind, WindowHandle owner, void* printer) {
  auto* info = static_cast<plat::PrinterInfo*>(printer);
  if (!info) return 0;
  const bool confirmed = kind == kPrintSetupDialogKind ? plat::RunPrintSetupChooser(owner, info)
                                                       : plat::RunPrintChooser(owner, info);
  return confirmed ? 1 : 0;
}

}  // namespace

void InstallPrintDialogs() { SetPrintDialogRunner(RunPrinterDialog); }
