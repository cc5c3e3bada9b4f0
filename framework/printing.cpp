/*
 * Carries a print job from the choice of printer to its last page. The print record owns a printer
 * context, which a confirmed dialog replaces; a job opens a document on that context, lends it to
 * the drawing record and brackets the pages. Meanwhile the abort procedure pumps messages so that
 * the modeless dialog can react, and the record's cancelled flag carries a Cancel back to the page
 * steps. Begin the job before its pages, and stop at the first page step that returns non-zero.
 */
#include "framework/printing.h"

#include <cerrno>

#include "framework/base/files.h"
#include "platform/dialogs/dialogs.h"
#include "platform/print/print.h"
#include "resources/framework/print_abort_dialog.h"

namespace {

PrintRecord* gCurrent = nullptr;  // the abort procedure has no parameter of its own

PrintDialogRunner gRunner = nullptr;

// The printer behind this void pointer is allocated by LoadDefaultPrinter and freed by
// DisposePrintRecord.
plat::PrinterInfo* Printer(PrintRecord* r) {
  return static_cast<plat::PrinterInfo*>(r->dialog.deviceNames);
}
plat::Dc* Dc(plat::DrawContext dc) { return static_cast<plat::Dc*>(dc); }

void EnableOwner(WindowRecord* owner, bool enable) {
  if (owner) plat::EnableWindow(owner->hwnd, enable);
}

// Clearing the handle before the window goes keeps code that runs during the destruction from
// finding a dying dialog in the record; it also makes a second call do nothing.
void DestroyAbortDialog(PrintRecord* r) {
  if (r->abortDialog != plat::kNoWindow) {
    plat::WinId w = r->abortDialog;
    r->abortDialog = plat::kNoWindow;
    plat::DestroyWindow(w);
  }
}

// ------------------------------------------------------------------ abort dialog

plat::WinId CreateAbortDialog(PrintRecord* r, InstanceHandle instance, WindowRecord* owner) {
  const plat::res::DialogTemplate* tmpl = plat::res::FindDialog(instance, kPrintAbortDialogId);
  if (!tmpl) tmpl = &PrintAbortDialogTemplate();
  // The record travels as the creation parameter: the dialog procedure gets it as lp at
  // initialisation and attaches it to the dialog.
  plat::WinId w = plat::CreateDialogFromTemplate(tmpl, owner ? owner->hwnd : plat::kNoWindow,
                                                 PrintAbortDialogProc, r);
  if (w == plat::kNoWindow) return w;
  plat::ShowWindow(w, plat::kShowNormal);
  plat::UpdateWindow(w);
  return w;
}

int PumpAbortProc(plat::Dc* dc, int code, void*) { return PumpPrintAbortMessages(dc, code); }
bool AbortProcAdapter(plat::Dc* dc, int code, void* ctx) { return PumpAbortProc(dc, code, ctx) != 0; }

}  // namespace

void SetPrintDialogRunner(PrintDialogRunner runner) { gRunner = runner; }

plat::Rect GetPrintAbortCancelRect(plat::WinId dialog) {
  plat::WinId cancel = plat::GetDialogItem(dialog, kPrintAbortCancelId);
  return cancel == plat::kNoWindow ? plat::Rect{} : plat::GetWindowRect(cancel);
}

plat::MsgParam PrintAbortDialogProc(plat::WinId dialog, std::uint32_t msg, plat::MsgParam,
                                    plat::MsgParam lp) {
  switch (msg) {
    case plat::kMsgDialogInit: {
      auto* r = reinterpret_cast<PrintRecord*>(lp);
      plat::SetProperty(dialog, kWindowRecordProperty, r);
      plat::WinId owner = plat::GetOwner(dialog);
      if (owner != plat::kNoWindow) plat::EnableWindow(owner, false);
      return 1;
    }
    case plat::kMsgCommand: {
      // Any command (the Cancel button, Enter, Escape, the close box) stops the job.
      auto* r = static_cast<PrintRecord*>(plat::GetProperty(dialog, kWindowRecordProperty));
      plat::WinId owner = plat::GetOwner(dialog);
      if (owner != plat::kNoWindow) plat::EnableWindow(owner, true);
      if (r) {
        // The pump and the page steps read this flag. Clearing the handle as well keeps
        // DestroyAbortDialog from destroying the same window again.
        r->cancelled = 1;
        r->abortDialog = plat::kNoWindow;
      }
      plat::DestroyWindow(dialog);
      return 1;
    }
    case plat::kMsgDestroy:
      plat::RemoveProperty(dialog, kWindowRecordProperty);
      return 0;
    default:
      return 0;
  }
}

// Empties the queue without waiting for input, then answers 0 when the current job is cancelled
// and 1 to go on, also when there is no current job.
int PumpPrintAbortMessages(plat::DrawContext, int) {
  PrintRecord* r = gCurrent;
  plat::Message msg;
  while (plat::PeekMessage(&msg, plat::kNoWindow, 0, 0, true)) {
    // The peek has already removed the quit, so it is posted again with its exit code; without the
    // break this loop would fetch it again and again.
    if (msg.id == plat::kMsgQuit) {
      // The quit belongs to the program's loop: leave it for that loop.
      plat::PostQuitMessage(static_cast<int>(msg.wp));
      break;
    }
    // The dialog's own keys (Tab, Enter, Escape, Space, mnemonics) first.
    if (r && r->abortDialog != plat::kNoWindow && plat::IsDialogMessage(r->abortDialog, msg)) continue;
    plat::TranslateMessage(msg);
    plat::DispatchMessage(msg);
  }
  return r && r->cancelled ? 0 : 1;
}

// Changes the record only once the new context exists, so a failure leaves the earlier printer and
// context in place.
void LoadDefaultPrinter(PrintRecord* record) {
  plat::PrinterInfo info;
  if (plat::GetDefaultPrinter(&info) != 0) return;
  plat::Dc* dc = plat::CreatePrinterDc(info);
  if (!dc) return;
  if (record->printerDc) plat::DeleteDc(Dc(record->printerDc));
  delete Printer(record);
  record->dialog.deviceNames = new plat::PrinterInfo(info);
  record->dialog.dc = dc;
  record->printerDc = dc;
}

PrintRecord* CreatePrintRecord() {
  auto* r = static_cast<PrintRecord*>(AllocLocalMemory(sizeof(PrintRecord)));
  if (!r) return nullptr;
  LoadDefaultPrinter(r);
  // LoadDefaultPrinter returns nothing, so a context that is still null tells of its failure. This
  // needs the record's memory to start out zeroed.
  if (!r->printerDc) {
    FreeLocalMemory(r);
    return nullptr;
  }
  return r;
}

namespace {
int RunDialog(PrintRecord* record, int kind) {
  // LoadDefaultPrinter sets printer and context together, so a record with a context also has a
  // printer to copy.
  if (!record || !record->printerDc) return 0;
  // The dialog edits a copy: a refusal, or a printer for which no context can be made, leaves the
  // record as it was.
  plat::PrinterInfo chosen = *Printer(record);
  // Without an owner of the caller's the dialogs belong to the active
  // window, so that it cannot take commands while they are open.
  WindowHandle owner = record->dialog.owner != plat::kNoWindow ? record->dialog.owner : plat::GetActiveWindow();
  int ok = gRunner ? gRunner(kind, owner, &chosen) : 1;
  if (!ok) return 0;
  plat::Dc* dc = plat::CreatePrinterDc(chosen);
  if (!dc) return 0;
  // Confirming replaces the context even when the printer is the same, so a context taken from the
  // record earlier must not be used after this.
  plat::DeleteDc(Dc(record->printerDc));
  *Printer(record) = chosen;
  record->printerDc = dc;
  record->dialog.dc = dc;
  return 1;
}
}  // namespace

int RunPrintSetupDialog(PrintRecord* record) { return RunDialog(record, kPrintSetupDialogKind); }
int RunPrintDialog(PrintRecord* record) { return RunDialog(record, kPrintDialogKind); }

int BeginPrintJob(PrintRecord* record, InstanceHandle instance, WindowRecord* owner,
                  DrawingRecord* drawing, const char* jobName) {
  // Lets a record whose last job was cancelled print again.
  record->cancelled = 0;
  EnableOwner(owner, false);
  record->abortDialog = CreateAbortDialog(record, instance, owner);
  if (record->abortDialog == plat::kNoWindow) {
    EnableOwner(owner, true);
    return ENOMEM;
  }
  // Must be set before the abort procedure is installed, since the pump finds the dialog and the
  // cancelled flag through it.
  gCurrent = record;
  plat::SetAbortProc(Dc(record->printerDc), AbortProcAdapter, nullptr);
  int rc = plat::StartDoc(Dc(record->printerDc), jobName);
  if (rc != 0) {
    EnableOwner(owner, true);
    DestroyAbortDialog(record);
    return rc;
  }
  // The context is lent, not handed over: the record still deletes it.
  drawing->dc = record->printerDc;
  drawing->font = nullptr;
  drawing->pen = nullptr;
  drawing->brush = nullptr;
  return 0;
}

namespace {
// Starts or ends a page and returns 0, PrintCancelled or the platform's error. After an error the
// document, the dialog and the owner's disabled state are already undone.
int PageStep(PrintRecord* record, WindowRecord* owner, bool start) {
  if (record->cancelled) return PrintCancelled;
  plat::Dc* dc = Dc(record->printerDc);
  int rc = start ? plat::StartPage(dc) : plat::EndPage(dc);
  if (rc == 0) return 0;
  // A Cancel pressed while the page step pumped messages: the job is gone
  // already, and the dialog has enabled the owner and closed itself.
  if (record->cancelled) return PrintCancelled;
  // Any other failure: the document is abandoned, so nothing half-done is printed.
  if (plat::DocIsOpen(dc)) plat::AbortDoc(dc);
  EnableOwner(owner, true);
  DestroyAbortDialog(record);
  return rc;
}
}  // namespace

int BeginPrintPage(PrintRecord* record, WindowRecord* owner) {
  return PageStep(record, owner, true);
}

int EndPrintPage(PrintRecord* record, WindowRecord* owner) {
  return PageStep(record, owner, false);
}

void EndPrintJob(PrintRecord* record, WindowRecord* owner) {
  plat::Dc* dc = Dc(record->printerDc);
  if (record->cancelled) {
    // A cancelled job never reaches the printer.
    if (plat::DocIsOpen(dc)) plat::AbortDoc(dc);
  } else {
    // A failed page step may have aborted the document already, hence the test. In the cancelled
    // branch above, owner and dialog are left alone because the dialog's own procedure has dealt
    // with them.
    if (plat::DocIsOpen(dc)) plat::EndDoc(dc);
    EnableOwner(owner, true);
    DestroyAbortDialog(record);
  }
  if (gCurrent == record) gCurrent = nullptr;
}

void DisposePrintRecord(PrintRecord* record) {
  if (!record) return;
  // Deleting the context of an open document aborts that document.
  if (record->printerDc) plat::DeleteDc(Dc(record->printerDc));
  delete Printer(record);
  DestroyAbortDialog(record);
  // The pump must not be left with a pointer to the record freed next.
  if (gCurrent == record) gCurrent = nullptr;
  FreeLocalMemory(record);
}
