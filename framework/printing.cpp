#include "framework/printing.h"

#include <cerrno>

#include "framework/base/files.h"
#include "platform/print/print.h"
#include "platform/windraw/windraw.h"

namespace {

PrintDialogRunner gRunner = nullptr;
PrintRecord* gCurrent = nullptr;  // the abort procedure has no parameter of its own
constexpr const char* kAbortClass = "#printabort";
constexpr int kCancelId = 2;

plat::PrinterInfo* Printer(PrintRecord* r) {
  return static_cast<plat::PrinterInfo*>(r->dialog.deviceNames);
}
plat::Dc* Dc(plat::DrawContext dc) { return static_cast<plat::Dc*>(dc); }

void EnableOwner(WindowRecord* owner, bool enable) {
  if (owner) plat::EnableWindow(owner->hwnd, enable);
}

void DestroyAbortDialog(PrintRecord* r) {
  if (r->abortDialog != plat::kNoWindow) {
    plat::WinId w = r->abortDialog;
    r->abortDialog = plat::kNoWindow;
    plat::DestroyWindow(w);
  }
}

// ------------------------------------------------------------------ abort dialog

plat::Rect CancelRect(plat::WinId dialog) {
  plat::Rect c = plat::GetClientRect(dialog);
  const int w = 75, h = 23;
  int left = (c.width() - w) / 2;
  return {left, c.height() - h - 10, left + w, c.height() - 10};
}

void PaintAbortDialog(plat::WinId win) {
  plat::PaintInfo info;
  auto* dc = Dc(plat::BeginPaint(win, &info));
  if (dc) {
    plat::Rect c = plat::GetClientRect(win);
    plat::BrushObj* face = plat::CreateSolidBrush(plat::kFaceColor);
    plat::SelectBrush(dc, face);
    plat::SelectPen(dc, plat::StockNullPen());
    plat::Rectangle(dc, 0, 0, c.right, c.bottom);
    plat::FontSpec spec;
    spec.face = "Liberation Sans";
    spec.height = -11;
    plat::FontObj* font = plat::CreateFont(spec);
    plat::SelectFont(dc, font);
    plat::SetBkMode(dc, plat::BkMode::Transparent);
    plat::SetTextAlign(dc, plat::kAlignTop | plat::kAlignCenter);
    plat::TextOut(dc, c.width() / 2, 14, kPrintAbortText);
    plat::Rect b = CancelRect(win);
    plat::SelectPen(dc, plat::StockBlackPen());
    plat::Rectangle(dc, b.left, b.top, b.right, b.bottom);
    plat::TextOut(dc, (b.left + b.right) / 2, b.top + 5, "Cancel");
    plat::SelectBrush(dc, plat::StockWhiteBrush());
    plat::SelectFont(dc, plat::StockSystemFont());
    plat::DeleteBrush(face);
    plat::DeleteFont(font);
  }
  plat::EndPaint(win, info);
}

// Registered on every use: the window system may have been reset since
// (registering a name that is taken changes nothing).
void RegisterAbortClass() {
  if (plat::FindWindowClass(kAbortClass)) return;
  plat::WindowClass cls;
  cls.name = kAbortClass;
  cls.proc = PrintAbortDialogProc;
  plat::RegisterWindowClass(cls);
}

plat::WinId CreateAbortDialog(PrintRecord* r, WindowRecord* owner) {
  RegisterAbortClass();
  plat::CreateInfo ci;
  ci.className = kAbortClass;
  ci.title = kPrintAbortTitle;
  ci.style = plat::kStyleCaption | plat::kStyleSysMenu;
  ci.surface = plat::SurfaceKind::Dialog;
  ci.owner = owner ? owner->hwnd : plat::kNoWindow;
  ci.width = 240;
  ci.height = 110;
  plat::Rect o = owner ? plat::GetWindowScreenRect(owner->hwnd) : plat::Rect{0, 0, 640, 480};
  ci.x = o.left + (o.width() - ci.width) / 2;
  ci.y = o.top + (o.height() - ci.height) / 2;
  ci.param = r;
  plat::WinId w = plat::CreateWindowFrom(ci);
  if (w == plat::kNoWindow) return w;
  plat::SendMessage(w, plat::kMsgDialogInit, 0, reinterpret_cast<plat::MsgParam>(r));
  plat::ShowWindow(w, plat::kShowNormal);
  plat::UpdateWindow(w);
  return w;
}

int PumpAbortProc(plat::Dc* dc, int code, void*) { return PumpPrintAbortMessages(dc, code); }
bool AbortProcAdapter(plat::Dc* dc, int code, void* ctx) { return PumpAbortProc(dc, code, ctx) != 0; }

}  // namespace

void SetPrintDialogRunner(PrintDialogRunner runner) { gRunner = runner; }

plat::Rect GetPrintAbortCancelRect(plat::WinId dialog) { return CancelRect(dialog); }

plat::MsgParam PrintAbortDialogProc(plat::WinId dialog, std::uint32_t msg, plat::MsgParam wp,
                                    plat::MsgParam lp) {
  switch (msg) {
    case plat::kMsgDialogInit: {
      auto* r = reinterpret_cast<PrintRecord*>(lp);
      plat::SetProperty(dialog, kWindowRecordProperty, r);
      plat::WinId owner = plat::GetOwner(dialog);
      if (owner != plat::kNoWindow) plat::EnableWindow(owner, false);
      return 1;
    }
    case plat::kMsgPaint:
      PaintAbortDialog(dialog);
      return 0;
    case plat::kMsgLButtonUp: {
      if (CancelRect(dialog).contains(plat::PointX(lp), plat::PointY(lp)))
        plat::PostMessage(dialog, plat::kMsgCommand, kCancelId, 0);
      return 0;
    }
    case plat::kMsgKeyDown:
      if (wp == plat::kVkEscape || wp == plat::kVkReturn || wp == plat::kVkSpace)
        plat::PostMessage(dialog, plat::kMsgCommand, kCancelId, 0);
      return 0;
    case plat::kMsgClose:
      plat::PostMessage(dialog, plat::kMsgCommand, kCancelId, 0);
      return 0;
    case plat::kMsgCommand: {
      // Any command (the Cancel button, Escape) stops the job.
      auto* r = static_cast<PrintRecord*>(plat::GetProperty(dialog, kWindowRecordProperty));
      plat::WinId owner = plat::GetOwner(dialog);
      if (owner != plat::kNoWindow) plat::EnableWindow(owner, true);
      if (r) {
        r->cancelled = 1;
        r->abortDialog = plat::kNoWindow;
      }
      plat::DestroyWindow(dialog);
      return 0;
    }
    case plat::kMsgDestroy:
      plat::RemoveProperty(dialog, kWindowRecordProperty);
      return 0;
    default:
      return plat::DefaultProc(dialog, msg, wp, lp);
  }
}

int PumpPrintAbortMessages(plat::DrawContext, int) {
  PrintRecord* r = gCurrent;
  plat::Message msg;
  while (plat::PeekMessage(&msg, plat::kNoWindow, 0, 0, true)) {
    if (msg.id == plat::kMsgQuit) {
      // The quit belongs to the program's loop: leave it for that loop.
      plat::PostQuitMessage(static_cast<int>(msg.wp));
      break;
    }
    plat::TranslateMessage(msg);
    plat::DispatchMessage(msg);
  }
  return r && r->cancelled ? 0 : 1;
}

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
  if (!r->printerDc) {
    FreeLocalMemory(r);
    return nullptr;
  }
  return r;
}

namespace {
int RunDialog(PrintRecord* record, int kind) {
  if (!record || !record->printerDc) return 0;
  plat::PrinterInfo chosen = *Printer(record);
  int ok = gRunner ? gRunner(kind, record->dialog.owner, &chosen) : 1;
  if (!ok) return 0;
  plat::Dc* dc = plat::CreatePrinterDc(chosen);
  if (!dc) return 0;
  plat::DeleteDc(Dc(record->printerDc));
  *Printer(record) = chosen;
  record->printerDc = dc;
  record->dialog.dc = dc;
  return 1;
}
}  // namespace

int RunPrintSetupDialog(PrintRecord* record) { return RunDialog(record, 0); }
int RunPrintDialog(PrintRecord* record) { return RunDialog(record, 1); }

int BeginPrintJob(PrintRecord* record, InstanceHandle, WindowRecord* owner,
                  DrawingRecord* drawing) {
  record->cancelled = 0;
  EnableOwner(owner, false);
  record->abortDialog = CreateAbortDialog(record, owner);
  if (record->abortDialog == plat::kNoWindow) {
    EnableOwner(owner, true);
    return ENOMEM;
  }
  gCurrent = record;
  plat::SetAbortProc(Dc(record->printerDc), AbortProcAdapter, nullptr);
  int rc = plat::StartDoc(Dc(record->printerDc), "Vyr Window");
  if (rc != 0) {
    EnableOwner(owner, true);
    DestroyAbortDialog(record);
    return rc;
  }
  drawing->dc = record->printerDc;
  drawing->font = nullptr;
  drawing->pen = nullptr;
  drawing->brush = nullptr;
  return 0;
}

namespace {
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
  if (gCurrent == record) gCurrent = nullptr;
  FreeLocalMemory(record);
}
