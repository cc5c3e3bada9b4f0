// The clipboard picture of the active window.
#include "fitting_ui/clipboard_picture.h"

#include <cmath>
#include <cstring>

#include "fitting/document.h"
#include "fitting/messages.h"
#include "fitting_ui/export_kinds.h"
#include "framework/window.h"

void PutFitPictureOnClipboard(WindowRecord* frame, PictureRecord* picture, const char* windowName, int) {
  if (OpenClipboardForWindow(frame) == 0) {
    // DisposePicture runs while the arguments are evaluated, so the picture is already released
    // when the message appears, and its result is passed on to the message.
    ShowFitClipboardError(frame, windowName, DisposePicture(frame, picture));
    return;
  }
  if (ClearClipboard() == 0) {
    ShowFitClipboardError(frame, windowName, DisposePicture(frame, picture));
    ReleaseClipboard();
    return;
  }
  if (PutClipboardPicture(picture) == 0) {
    ReleaseClipboard();
    DisposePicture(frame, picture);
    ShowFitClipboardError(frame, windowName, 0);
    return;
  }
  // From here the clipboard owns the picture. A failure to release the clipboard is only reported;
  // disposing of the picture as well would free what the clipboard still refers to.
  if (ReleaseClipboard() == 0) ShowFitClipboardError(frame, windowName, 0);
}

void CopyFitWindowPicture(WindowRecord* frame) {
  FitDocumentState* d = FitDocumentOf(frame);
  WindowRecord* active = GetTopChildRecord(frame);
  const FitOutputKind* kind = FindFitOutputKind(active);
  // Leaves before any export field of the document is changed.
  if (kind == nullptr) return;
  // Rendering reads the resolution from the document, so the window's value replaces the Export
  // Graph one until the picture is made.
  const double savedResolution = d->exportResolution;
  DrawingRecord drawing{};
  BeginWindowDrawing(active, &drawing);
  SetUpDrawingRecord(&drawing);
  d->screenResolution = GetPixelsPerInch(&drawing);
  RestoreDrawingRecord(&drawing);
  EndWindowDrawing(active, &drawing);
  const double ppi = d->screenResolution;
  d->exportResolution = ppi;
  d->exportFontSize = FontPointsToDevice(d->fontSize, ppi);
  // The pen size is in points, 72 to the inch: at 96 pixels per inch a pen of 1.5 becomes 2.0
  // device units.
  d->exportPenWidth = d->penSize * ppi / 72.0;
  WindowRect client{};
  GetClientBounds(active, &client);
  // One pixel counts as one point: at 96 pixels per inch a client area 600 pixels wide becomes 800
  // device units, and a fraction is cut off.
  d->exportRect = WindowRect{client.left, client.top,
                             client.left + static_cast<std::int32_t>(std::trunc((client.right - client.left) * ppi / 72.0)),
                             client.top + static_cast<std::int32_t>(std::trunc((client.bottom - client.top) * ppi / 72.0))};
  std::memset(d->outputDevice.pictureFileName, 0, sizeof d->outputDevice.pictureFileName);
  PictureRecord* picture = RenderFitKindMetafile(d, *kind);
  d->exportResolution = savedResolution;
  // The device status decides, not the pointer, since a failed rendering can still return a
  // picture.
  if (d->outputDevice.status == 0) {
    PutFitPictureOnClipboard(frame, picture, kind->windowName, 31);
    return;
  }
  // A picture that was begun but not finished is released, not left behind.
  if (picture != nullptr) {
    picture->fileName[0] = '\0';
    DisposePicture(frame, picture);
  }
  ShowFitClipboardError(frame, kind->windowName, d->outputDevice.status);
}

void InitFitClipboardUnit() {
  static bool done = false;
  if (done) return;
  done = true;
}
