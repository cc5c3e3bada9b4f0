// The print-setup and print dialogs, made from the dialog manager's parts.
// Print setup lists the printers of the current provider (the user's CUPS
// destinations, the "PDF file" printer, or the test fake) and chooses one
// and the page orientation; print names the chosen printer and takes the
// number of copies. Both say where the printer's documents go.
#pragma once

#include <cstdint>

#include "platform/core/core.h"
#include "platform/dialogs/dialogs.h"
#include "platform/print/print.h"

namespace plat {

// Template ids are kPrintSetupTemplateId and kPrintTemplateId; the printer
// list of print setup is kPrinterListId, the printer's name in print
// kPrinterNameId (both declared with the dialog manager). Their other controls:
enum PrintDialogControlIds : std::int32_t {
  kPrinterWhereId = 12,  // where the chosen printer's documents go
  kPortraitId = 13,      // print setup
  kLandscapeId = 14,
  kCopiesId = 15,        // print
};

// True when the user confirmed: *printer is then the chosen printer with
// its settings. On cancel *printer is unchanged.
bool RunPrintSetupChooser(WinId owner, PrinterInfo* printer);
bool RunPrintChooser(WinId owner, PrinterInfo* printer);

}  // namespace plat
