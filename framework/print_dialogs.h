// The print-setup and print dialogs, made from the dialog manager's parts.
#pragma once

// Makes the printing functions show these dialogs (the programs call it at start).
void InstallPrintDialogs();

#include "platform/dialogs/dialogs.h"

// Template and control ids of the two dialogs (for scripts that answer them).
inline constexpr int kPrintSetupDialogId = plat::kPrintSetupTemplateId;
inline constexpr int kPrintDialogId = plat::kPrintTemplateId;
using plat::kPrinterListId;
using plat::kPrinterNameId;
