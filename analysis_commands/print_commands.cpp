/*
 * Prints the frame's topmost analysis window on one page, or copies it to the clipboard as a
 * metafile picture. Both paths take the window's row from the output kinds table and do nothing
 * when there is none. They then set the output font size, pen width, resolution and rectangle in
 * the document, which is how the row's routine learns its scale, so these must be set before it is
 * called. Printing overwrites them with printer values and afterwards has the window redrawn for
 * the screen.
 */
#include "analysis_commands/print_commands.h"

#include <cstring>
#include <string>

#include "analysis/document.h"
#include "analysis/messages.h"
#include "analysis_commands/output_kinds.h"
#include "analysis_windows/window_services.h"

namespace {

constexpr double kPointsPerInch = 72.0;

// The codes the print message shows for each failing step.
constexpr int kNoPrinterCode = -1;
constexpr int kStartFailedCode = -11;
constexpr int kEndPageFailedCode = -27;

// Moves the client area to the origin, so right and bottom are its width and height.
WindowRect ClientSize(WindowRecord* window) {
  WindowRect client{};
  GetClientBounds(window, &client);
  return WindowRect{0, 0, client.right - client.left, client.bottom - client.top};
}

// Printing drew the window at the printer's scale, which its mouse must
// not use: it is drawn anew on the screen.
void MarkForRedraw(DocumentState* document, WindowKind kind) {
  *WindowKindRow(kind).fields(document).redrawPending = 1;
}

}  // namespace

// ---------------------------------------------------------------- printing

void PrintActiveWindow(WindowRecord* frame) {
  PrintRecord* record = CreatePrintRecord();
  if (record == nullptr) {
    ShowPrintError(frame, kNoPrinterCode);
    return;
  }
  record->dialog.owner = frame->hwnd;
  // The print dialog appears only if the setup dialog was accepted, and the page is printed only
  // if both were. PrintWindowPage shows its own errors, so its result is not used.
  if (RunPrintSetupDialog(record) != 0 && RunPrintDialog(record) != 0) PrintWindowPage(frame, record);
  DisposePrintRecord(record);
}

int PrintWindowPage(WindowRecord* frame, PrintRecord* record) {
  DocumentState* document = DocumentOf(frame);
  WindowRecord* active = nullptr;
  const WindowOutputKind* kind = ActiveOutputKind(frame, &active);
  if (kind == nullptr || kind->print == nullptr) return 0;
  // Measured before scaling, because ScaleForPrinter divides the printer's resolution by this
  // value.
  document->screenResolution = WindowPixelsPerInch(active);
  DrawingRecord printer{};
  int rc = BeginPrintJob(record, document->instance, frame, &printer);
  if (rc != 0) {
    // A cancelled job is the user's choice and ends without a message; other failures are
    // reported.
    if (rc != PrintCancelled) ShowPrintError(frame, kStartFailedCode);
    return 0;
  }
  rc = BeginPrintPage(record, frame);
  if (rc != 0) {
    if (rc != PrintCancelled) ShowPrintError(frame, kStartFailedCode);
    return 0;
  }
  WindowRect rect = ClientSize(active);
  // Needs the printer's drawing record, so it comes after the job has begun, and it must precede
  // the print call, which draws inside the rectangle set here.
  ScaleForPrinter(active, &printer, &rect);
  kind->print(document, &printer);
  MarkForRedraw(document, kind->kind);
  rc = EndPrintPage(record, frame);
  if (rc != 0) {
    if (rc != PrintCancelled) ShowPrintError(frame, kEndPageFailedCode);
    // The window was already drawn at printer scale, so the screen is refreshed on this failure
    // too.
    RedrawPendingWindows(document);
    return 0;
  }
  EndPrintJob(record, frame);
  RedrawPendingWindows(document);
  return 1;
}

void ScaleForPrinter(WindowRecord* window, DrawingRecord* printer, WindowRect* rect) {
  DocumentState* document = DocumentOf(window);
  const double dpi = GetPixelsPerInch(printer);
  // Points become printer pixels: a 10 point font at 600 dpi is 83.33, truncated to 83.
  document->outputFontSize = TruncateOutputSize(document->fontSize * dpi / kPointsPerInch);
  document->outputPenWidth = document->penSize * dpi / kPointsPerInch;
  // A 96 dpi screen and a 600 dpi printer give 6.25, so a window 800 pixels wide becomes 5000
  // printer pixels wide and keeps its physical size.
  const double factor = dpi / document->screenResolution;
  rect->right = rect->left + TruncateOutputSize((rect->right - rect->left) * factor);
  rect->bottom = rect->top + TruncateOutputSize((rect->bottom - rect->top) * factor);
  document->exportResolution = dpi;
  document->exportRect = *rect;
}

// ---------------------------------------------------------------- the clipboard

void CopyWindowPicture(WindowRecord* frame) {
  DocumentState* document = DocumentOf(frame);
  WindowRecord* active = nullptr;
  const WindowOutputKind* kind = ActiveOutputKind(frame, &active);
  if (kind == nullptr || kind->renderMetafile == nullptr) return;
  // Put back right after rendering, ahead of the error check, so that success and failure both
  // leave the earlier resolution in place.
  const double keptResolution = document->exportResolution;
  // Each screen pixel of the window becomes one point of the picture.
  const WindowRect client = ClientSize(active);
  const double dpi = WindowPixelsPerInch(active);
  document->screenResolution = dpi;
  document->exportResolution = dpi;
  document->outputFontSize = TruncateOutputSize(document->fontSize * dpi / kPointsPerInch);
  document->outputPenWidth = document->penSize * dpi / kPointsPerInch;
  // At 96 dpi a client width of 720 pixels gives 960 units, which at 96 units per inch is 10
  // inches, or 720 points.
  document->exportRect = WindowRect{0, 0, TruncateOutputSize(client.right * dpi / kPointsPerInch),
                                    TruncateOutputSize(client.bottom * dpi / kPointsPerInch)};
  OutputDevice& out = document->outputDevice;
  std::memset(out.pictureFileName, 0, sizeof out.pictureFileName);
  PictureRecord* picture = kind->renderMetafile(document);
  document->exportResolution = keptResolution;
  const char* name = OutputWindowName(document, *kind);
  // Counts the terminator, so "Selection" gives 10.
  const int nameCapacity = static_cast<int>(strnlen(name, kPathBufferSize)) + 1;
  // A status other than 0 rejects the picture even if one was returned; a missing picture with
  // status 0 is reported as -1.
  if (out.status != 0 || picture == nullptr) {
    DisposePicture(frame, picture);
    ShowClipboardError(frame, name, out.status != 0 ? out.status : -1);
    return;
  }
  PutPictureOnClipboard(frame, picture, name, nameCapacity);
}

// Takes over the picture: each failure before or during the put disposes of it here, and the
// caller does not touch it again. A capacity of zero or less gives an empty name.
void PutPictureOnClipboard(WindowRecord* frame, PictureRecord* picture, const char* windowName, int nameCapacity) {
  const std::string name(windowName, strnlen(windowName, static_cast<std::size_t>(nameCapacity > 0 ? nameCapacity : 0)));
  if (OpenClipboardForWindow(frame) == 0) {
    DisposePicture(frame, picture);
    ShowClipboardError(frame, name.c_str(), kClipboardOpenFailed);
    return;
  }
  // Emptied before the put so that formats from an earlier copy do not remain beside the new
  // picture. On failure the clipboard is already open and must still be released.
  if (ClearClipboard() == 0) {
    DisposePicture(frame, picture);
    ShowClipboardError(frame, name.c_str(), kClipboardEmptyFailed);
    ReleaseClipboard();
    return;
  }
  if (PutClipboardPicture(picture) == 0) {
    DisposePicture(frame, picture);
    ShowClipboardError(frame, name.c_str(), kClipboardPutFailed);
  }
  // Reached after a failed put as well, since the clipboard is open either way; a failed close
  // then adds a second message.
  if (ReleaseClipboard() == 0) ShowClipboardError(frame, name.c_str(), kClipboardCloseFailed);
}

void InitPrintCommandsModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDocumentStateModule();
}
