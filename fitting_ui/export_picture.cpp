// Beginning and ending the picture a fitting window is exported as, and the
// text measure the pictures' layouts take from the window itself.
#include "fitting_ui/export_picture.h"

#include <cmath>
#include <cstring>

#include "framework/drawing.h"

int FitExportPenWidth(const FitDocumentState* d) { return PenWidthToDevice(d->exportPenWidth); }

// Call EndFitExportPicture only after a non-null return, and with the same setup. After a null
// return the drawing record has not been set up, so there is nothing to undo.
PictureRecord* BeginFitExportPicture(FitDocumentState* d, const FitPictureSetup& setup) {
  const WindowRect& r = d->exportRect;
  DrawingRecord* dr = &d->outputDevice.drawingRecord;
  PictureRecord* picture = BeginPicture(d->frameWindow, dr, d->outputDevice.pictureFileName, r.left, r.top, r.right,
                                        r.bottom, static_cast<int>(std::trunc(d->exportResolution)));
  // The resolution passed above is cut to a whole number: 299.7 goes in as 299.
  if (picture == nullptr) {
    d->outputDevice.status = -1;
    return nullptr;
  }
  SetUpDrawingRecord(dr);
  if (setup.pen == FitPicturePen::BeforeFont) SetPenWidth(dr, setup.penWidth);
  SetFontSize(dr, d->exportFontSize);
  if (setup.pen == FitPicturePen::AfterFont) SetPenWidth(dr, setup.penWidth);
  if (setup.clip) SetClipRect(dr, r.left, r.top, r.right, r.bottom);
  return picture;
}

// Undoes the begin steps in reverse: clip, record state, then the picture. The pointer comes back
// even when ending failed, so only the status tells.
PictureRecord* EndFitExportPicture(FitDocumentState* d, const FitPictureSetup& setup, PictureRecord* picture) {
  DrawingRecord* dr = &d->outputDevice.drawingRecord;
  if (setup.clip) ResetClipRect(dr);
  RestoreDrawingRecord(dr);
  if (EndPicture(dr, picture) == 0) d->outputDevice.status = -1;
  return picture;
}

int ExportTextWidth(FitDocumentState* d, WindowRecord* window, const char* text) {
  if (window == nullptr) return 0;
  // A separate record keeps measuring from disturbing the output device's record, where a picture
  // may be in progress.
  DrawingRecord own{};
  BeginWindowDrawing(window, &own);
  SetUpDrawingRecord(&own);
  SetFontSize(&own, d->exportFontSize);
  const int width = GetTextWidth(&own, text, static_cast<int>(std::strlen(text)));
  RestoreDrawingRecord(&own);
  EndWindowDrawing(window, &own);
  return width;
}
