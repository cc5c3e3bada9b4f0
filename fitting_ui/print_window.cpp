// Printing the active window.
#include "fitting_ui/print_window.h"

#include <cmath>

#include "fitting/messages.h"
#include "fitting_ui/export_kinds.h"
#include "fitting_ui/window_kinds.h"
#include "framework/window.h"

namespace {

constexpr int kPrintStartFailed = -11;

// 0 when the step went well; otherwise the page's result, after the message
// for anything but a cancel.
bool StepFailed(WindowRecord* frame, int rc) {
  if (rc == 0) return false;
  // A cancel stays silent; any other code is reported as kPrintStartFailed, so the message does
  // not carry the step's own rc.
  if (rc != PrintCancelled) ShowFitPrintError(frame, kPrintStartFailed);
  return true;
}

}  // namespace

void PrintActiveFitWindow(WindowRecord* frame) {
  PrintRecord* record = CreatePrintRecord();
  if (record == nullptr) {
    ShowFitPrintError(frame, -1);
    return;
  }
  record->dialog.owner = frame->hwnd;
  // The print dialog opens only if setup returned nonzero. The record is disposed here too, since
  // this path leaves before the disposal at the end.
  if (RunPrintSetupDialog(record) == 0 || RunPrintDialog(record) == 0) {
    DisposePrintRecord(record);
    return;
  }
  PrintFitWindowPage(frame, record);
  DisposePrintRecord(record);
}

std::uint8_t PrintFitWindowPage(WindowRecord* frame, PrintRecord* record) {
  FitDocumentState* d = FitDocumentOf(frame);
  WindowRecord* active = GetTopChildRecord(frame);
  if (active == nullptr) return 1;
  // The screen resolution is measured before the job starts because ScaleFitForPrinter divides by
  // it.
  DrawingRecord screen{};
  BeginWindowDrawing(active, &screen);
  d->screenResolution = GetPixelsPerInch(&screen);
  EndWindowDrawing(active, &screen);
  DrawingRecord printer{};
  if (StepFailed(frame, BeginPrintJob(record, d->instance, frame, &printer, kFitPrintJobName))) return 0;
  if (StepFailed(frame, BeginPrintPage(record, frame))) return 0;
  WindowRect client{};
  GetClientBounds(active, &client);
  ScaleFitForPrinter(d, &printer, &client);
  const FitOutputKind* kind = FindFitOutputKind(active);
  // A window whose kind is not found still goes through the page, with nothing drawn on it.
  if (kind != nullptr) kind->print(d, &printer);
  const int rc = EndPrintPage(record, frame);
  if (rc != 0 && rc != PrintCancelled) {
    ShowFitPrintError(frame, rc);
    return 0;
  }
  EndPrintJob(record, frame);
  RedrawPendingFitWindows(d);
  return 1;
}

void ScaleFitForPrinter(FitDocumentState* d, DrawingRecord* printer, const WindowRect* client) {
  const double p = GetPixelsPerInch(printer);
  d->exportFontSize = FontPointsToDevice(d->fontSize, p);
  // Points are 1/72 inch: a penSize of 1.5 at 600 pixels per inch gives 12.5.
  d->exportPenWidth = d->penSize * p / 72.0;
  // Screen pixels become inches, then printer pixels, with the fraction cut off: 480 pixels at 96
  // per inch on a 600 per inch printer give 3000.
  const auto width = static_cast<std::int32_t>(std::trunc((client->right - client->left) * p / d->screenResolution));
  const auto height = static_cast<std::int32_t>(std::trunc((client->bottom - client->top) * p / d->screenResolution));
  d->exportResolution = p;
  // Only the extent is scaled; the top left corner keeps its client coordinates.
  d->exportRect = WindowRect{client->left, client->top, client->left + width, client->top + height};
}

void InitFitPrintUnit() {
  static bool done = false;
  if (done) return;
  done = true;
}
