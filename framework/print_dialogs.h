// The print-setup and print dialogs, made from the dialog manager's parts.
#pragma once

// Makes the printing functions show these dialogs (the programs call it at start).
void InstallPrintDialogs();

// Control ids of the two dialogs (for scripts that answer them).
inline constexpr int kPrintSetupDialogId = 0x7F01;
inline constexpr int kPrintDialogId = 0x7F02;
inline constexpr int kPrinterListId = 10;
inline constexpr int kPrinterNameId = 11;
