// Printing of a window: the printer chosen in the print dialogs, its device
// context, and the modeless "Printing" abort dialog that keeps the program
// responsive while pages are drawn.
#pragma once

#include <cstdint>

#include "framework/drawing.h"

// What the print dialogs keep from one use to the next.
struct PrintDialogData {
  WindowHandle owner;
  void* deviceMode;   // unused: printers keep their own settings
  void* deviceNames;  // the chosen printer (plat::PrinterInfo), remembered between dialogs
  plat::DrawContext dc;
  std::uint32_t flags;
};

struct PrintRecord {
  PrintDialogData dialog;
  plat::DrawContext printerDc;  // owned by the record
  WindowHandle abortDialog;
  std::int32_t cancelled;
};

inline constexpr int PrintCancelled = 128;

PrintRecord* CreatePrintRecord();
void LoadDefaultPrinter(PrintRecord* record);
int RunPrintSetupDialog(PrintRecord* record);
int RunPrintDialog(PrintRecord* record);
// Starts the job under the program's name for it (the analysis program's
// "Vyr Window" unless another is given).
int BeginPrintJob(PrintRecord* record, InstanceHandle instance, WindowRecord* owner,
                  DrawingRecord* drawing, const char* jobName = "Vyr Window");
int BeginPrintPage(PrintRecord* record, WindowRecord* owner);
int EndPrintPage(PrintRecord* record, WindowRecord* owner);
void EndPrintJob(PrintRecord* record, WindowRecord* owner);
void DisposePrintRecord(PrintRecord* record);
int PumpPrintAbortMessages(plat::DrawContext dc, int code);
plat::MsgParam PrintAbortDialogProc(plat::WinId dialog, std::uint32_t msg, plat::MsgParam wp,
                                    plat::MsgParam lp);

// The print and print-setup dialogs are installed here (InstallPrintDialogs
// installs the platform's): `kind` says which of the two to show; `printer`
// points to a plat::PrinterInfo to show and change; non-zero when confirmed.
// Without a runner the dialogs confirm the current printer without showing
// anything. They are owned by the record's owner window, or else the active
// window.
inline constexpr int kPrintSetupDialogKind = 0;
inline constexpr int kPrintDialogKind = 1;
using PrintDialogRunner = int (*)(int kind, WindowHandle owner, void* printer);
void SetPrintDialogRunner(PrintDialogRunner runner);

// The abort dialog (dialog 101 of the program's resources, or the
// framework's own when the program carries none): title, text and the
// Cancel button (control 2).
inline constexpr int kPrintAbortDialogId = 101;
inline constexpr const char* kPrintAbortTitle = "Printing";
inline constexpr const char* kPrintAbortText = "Hit cancel to stop printing.";
inline constexpr int kPrintAbortCancelId = 2;
// The Cancel button of an abort dialog, in the dialog's client coordinates.
plat::Rect GetPrintAbortCancelRect(plat::WinId dialog);
