// The print-setup and print dialogs, made from the dialog manager's parts.
// Both list the printers of the current provider (the user's CUPS
// destinations, the "PDF file" printer, or the test fake) with the given
// printer chosen; print setup also chooses the orientation, print the number
// of copies.
#pragma once

#include "platform/core/core.h"
#include "platform/print/print.h"
#include "platform/print/print_dialog_ids.h"

namespace plat {

// True when the user confirmed: *printer is then the chosen printer with
// its settings. On cancel *printer is unchanged.
bool RunPrintSetupChooser(WinId owner, PrinterInfo* printer);
bool RunPrintChooser(WinId owner, PrinterInfo* printer);

}  // namespace plat
