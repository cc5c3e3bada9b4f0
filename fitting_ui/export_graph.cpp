// File > Export Graph.
//
// Files are written under a temporary name beside the chosen one and take
// that name only when everything was written, so a failed export leaves no
// partial file and never spoils an earlier file of the same name. The
// PostScript writers close the file they write to when a write fails (and
// the trailers close it when done), so they write through a handle of their
// own on the temporary file while the replacement keeps its handle for the
// final flush and rename.
#include "fitting_ui/export_graph.h"

#include <cmath>
#include <cstring>

#include "common/ui/combo_fills.h"
#include "common/ui/export_target.h"
#include "common/ui/picture_export.h"
#include "common/output/postscript.h"
#include "fitting/messages.h"
#include "fitting_ui/clipboard_picture.h"
#include "fitting_ui/dialog_fields.h"
#include "fitting_ui/fit_backends.h"
#include "fitting_ui/table_windows.h"
#include "framework/dialogs.h"
#include "framework/window.h"
#include "resources/pirnel/pirnel_export_dialogs.h"

namespace {

constexpr double kCmPerInch = 2.54;
constexpr double kCmPerPoint = 0.035277777777777776;
constexpr double kPointsPerPixelInch = 0.013888888888888888;  // 1 / 72

std::int32_t Trunc(double value) { return SaturateToDevice(value); }

// ---------------------------------------------------------------- files

// The back-ends write to the output device's handle, which a failed line
// clears; the export file takes it back at the end.
int OpenExportTarget(const char* path, ExportFile* target, FileHandle* writer) {
  // The writer's handle is copied to the device so that the back-ends can reach it. A successful
  // open must be followed by FinishExportTarget; after a failed one the callers return at once.
  const int error = OpenExportFile(path, target);
  *writer = target->writer;
  return error;
}

int FinishExportTarget(ExportFile* target, FileHandle* writer, int status) {
  // The handle goes back to the target before finishing. If a failed write or the trailer has
  // already closed the file, the target learns this from the cleared handle and does not close it
  // again. The device is cleared so that it keeps no handle to a finished file.
  target->writer = *writer;
  *writer = kNoFileHandle;
  return FinishExportFile(target, status);
}

// A line written by the exporter itself; a failure forgets the closed file.
int WriteExporterLine(FileHandle* file, const char* text) {
  const int error = WritePostScriptLine(*file, text, 8);
  if (error != 0) *file = kNoFileHandle;
  return error;
}

// ---------------------------------------------------------------- dialog

}  // namespace

// ================================================================ geometry

void MeasureActiveFitWindow(FitDocumentState* d, FitExportGraphValues* values) {
  WindowRecord* active = GetTopChildRecord(d->frameWindow);
  // Without a child window the size, the rectangle and the resolution stay as they were.
  if (active == nullptr) return;
  DrawingRecord drawing{};
  BeginWindowDrawing(active, &drawing);
  d->screenResolution = GetPixelsPerInch(&drawing);
  EndWindowDrawing(active, &drawing);
  // Zero stands for no resolution chosen yet; one set earlier in the dialog is kept.
  if (d->exportResolution == 0.0) d->exportResolution = d->screenResolution;
  WindowRect client{};
  GetClientBounds(active, &client);
  // The rectangle is moved to the origin, so right and bottom equal width and height. A client
  // area 480 pixels high at 96 pixels per inch gives 480 * 2.54 / 96 = 12.7 cm.
  d->exportRect = WindowRect{0, 0, client.right - client.left, client.bottom - client.top};
  values->height = (d->exportRect.bottom - d->exportRect.top) * kCmPerInch / d->screenResolution;
  values->width = (d->exportRect.right - d->exportRect.left) * kCmPerInch / d->screenResolution;
}

void SetFitExportPage(FitDocumentState* d, const FitExportGraphValues* v) {
  FitOutputDevice& out = d->outputDevice;
  const double screen = d->screenResolution;
  d->exportResolution = v->resolution;
  // EPS pages are measured in points, the other types in screen pixels. A height of 12.7 cm gives
  // 360 points for EPS, with a scale of 96 / 72 = 1.33 pixels per point at 96 pixels per inch; for
  // the others it gives 480 pixels.
  if (d->graphFileType == FitGraphEps) {
    out.pageHeight = v->height / kCmPerPoint;
    out.scale = kPointsPerPixelInch * screen;
  } else {
    out.pageHeight = v->height * screen / kCmPerInch;
  }
  WindowRect& r = d->exportRect;
  if (d->graphFileType == FitGraphMetafile) {
    // Only the metafile uses the chosen resolution for its coordinates, so font and pen must grow
    // with the rectangle. At 300 dots per inch 12.7 cm comes to 1500 units and a 12-point font to
    // 12 * 300 / 72 = 50.
    const double dpi = d->exportResolution;
    r.bottom = Trunc(r.top + v->height * dpi / kCmPerInch);
    r.right = Trunc(r.left + v->width * dpi / kCmPerInch);
    d->exportFontSize = Trunc(d->fontSize * dpi / 72.0);
    d->exportPenWidth = d->penSize * dpi / 72.0;
  } else {
    d->exportFontSize = d->fontSize;
    d->exportPenWidth = d->penSize;
    r.bottom = Trunc(r.top + v->height * screen / kCmPerInch);
    r.right = Trunc(r.left + v->width * screen / kCmPerInch);
  }
  // The file name is left empty here; WriteFitKindMetafile fills it in, whereas the clipboard
  // export does not.
  std::memset(out.pictureFileName, 0, sizeof out.pictureFileName);
  std::memset(out.fontName, 0, sizeof out.fontName);
  std::strcpy(out.fontName, "Helvetica");
  out.fontSize = d->exportFontSize;
  out.lineWidth = d->exportPenWidth;
}

// ================================================================ dialog 131

int ShowFitExportGraphDialogBox(WindowRecord* context, FitExportGraphValues& values) {
  return ShowFitDialogBox(context, values, kFitExportGraphDialogId, InitFitExportGraphDialog,
                          HandleFitExportGraphItem);
}

int InitFitExportGraphDialog(WindowRecord* context, FitExportGraphValues& v) {
  FitDocumentState* d = FitDocumentOf(context);
  if (FillGraphFileTypeCombo(context) != 0) return -1;
  v.fileType = d->graphFileType + 1;
  if (SetComboBoxSelection(context, kFitExportGraphFileType, v.fileType) != 0) return -1;
  v.resolution = d->exportResolution;
  WindowRecord* dialog = context;
  // After the first negative result the remaining fields are skipped and that result is returned.
  int rc = SetDialogFieldDoubleFixed(&dialog, kFitExportGraphHeight, 2, v.height);
  if (rc >= 0) rc = SetDialogFieldDoubleFixed(&dialog, kFitExportGraphResolution, 2, v.resolution);
  if (rc >= 0) rc = SetDialogFieldDoubleFixed(&dialog, kFitExportGraphWidth, 2, v.width);
  return rc < 0 ? rc : 0;
}

int HandleFitExportGraphItem(WindowRecord* context, FitExportGraphValues& v, int item) {
  FitDocumentState* d = FitDocumentOf(context);
  WindowRecord* dialog = context;
  // Every item sets the result to 1 and only Cancel changes it to 2, so the item that ends the
  // dialog decides what ExportFitGraph sees.
  v.result = 1;
  int rc = 0;
  switch (item) {
    case kFitExportGraphOk:
      // With a field in error OK still ends the dialog but stores nothing; ExportFitGraph then
      // finds the error mask set and writes no file.
      if (v.errors == 0) {
        // The type must be stored first, because SetFitExportPage chooses its units by it.
        d->graphFileType = static_cast<std::uint8_t>(v.fileType - 1);
        SetFitExportPage(d, &v);
      }
      return 1;
    case kFitExportGraphCancel:
      v.result = 2;
      return 1;
    case kFitExportGraphHeight:
      // The upper limit precedes the lower one: the height must be at least 3 cm and, below, the
      // width at least 5 cm.
      rc = ValidateDialogFieldDoubleRange(&dialog, item, &v.errors, &v.height, 1e20, 3.0, 1);
      break;
    case kFitExportGraphWidth:
      rc = ValidateDialogFieldDoubleRange(&dialog, item, &v.errors, &v.width, 1e20, 5.0, 2);
      break;
    case kFitExportGraphFileType: {
      int index = v.fileType;
      // Only entries 1 to 4 are taken over, which keeps the stored type code within 0 to 3.
      if (GetComboBoxSelection(context, item, &index) == 0 && index >= 1 && index <= 4) v.fileType = index;
      break;
    }
    case kFitExportGraphResolution:
      rc = ValidateDialogFieldPositive(&dialog, item, &v.errors, &v.resolution, 3);
      break;
    default:
      break;
  }
  return rc < 0 ? rc : 0;
}

// ================================================================ the command

void ExportFitGraph(WindowRecord* frame) {
  FitDocumentState* d = FitDocumentOf(frame);
  FitExportGraphValues values{};
  MeasureActiveFitWindow(d, &values);
  const int result = RunFitDialogOnContext(frame, values, ShowFitExportGraphDialogBox, InitFitExportGraphDialog,
                                           HandleFitExportGraphItem);
  if (result < 0 || values.result == 2 || values.errors != 0) return;
  // The active window decides what is exported. If it is of no known output kind, nothing is
  // written, but the settings from the dialog stay in the document.
  const FitOutputKind* kind = FindFitOutputKind(GetTopChildRecord(frame));
  if (kind != nullptr) ExportFitKindGraph(frame, *kind, d->graphFileType);
}

int ExportFitKindGraph(WindowRecord* frame, const FitOutputKind& kind, int fileType) {
  switch (fileType) {
    case FitGraphIllustrator: return ExportFitKindIllustrator(frame, kind);
    case FitGraphClipboard: {
      PictureRecord* picture = RenderFitKindMetafile(FitDocumentOf(frame), kind);
      PutFitPictureOnClipboard(frame, picture, kind.windowName, 31);
      return 0;
    }
    case FitGraphEps: return ExportFitKindEps(frame, kind);
    case FitGraphMetafile: return ExportFitKindMetafile(frame, kind);
    default: return 0;
  }
}

int WriteFitKindIllustrator(FitDocumentState* d, const FitOutputKind& kind, const char* path) {
  FitOutputDevice& out = d->outputDevice;
  ExportFile target;
  int status = OpenExportTarget(path, &target, &out.postScriptFile);
  if (status != 0) return status;
  const WindowRect rect = d->exportRect;
  const std::int32_t box[4] = {rect.left, rect.top, rect.right, rect.bottom};
  status = WriteIllustratorHeader(out.postScriptFile, box, box);
  // This writer is passed the handle itself, not its address as the EPS writers are, so the
  // clearing is done here.
  if (status != 0) out.postScriptFile = kNoFileHandle;  // the failed write closed it
  if (status == 0) status = DrawFitKindForExport(d, kind, &d->illustratorBackEnd, &rect);
  // This line has to follow the drawing and precede the trailer, which closes the file.
  if (status == 0 && kind.closesClipGroup) status = WriteExporterLine(&out.postScriptFile, "Q");
  // The trailer closes the file; a drawing that stopped without a failed
  // write leaves it open for FinishExportTarget to close.
  if (status == 0) status = WriteIllustratorTrailer(&out.postScriptFile);
  return FinishExportTarget(&target, &out.postScriptFile, status);
}

int WriteFitKindEps(FitDocumentState* d, const FitOutputKind& kind, const char* path) {
  FitOutputDevice& out = d->outputDevice;
  ExportFile target;
  int status = OpenExportTarget(path, &target, &out.postScriptFile);
  if (status != 0) return status;
  const WindowRect rect = d->exportRect;
  std::int32_t box[4];
  // The box is computed from the scale and the page height in points that SetFitExportPage sets
  // for the EPS type.
  GetEpsMarksBoundingBox(rect, out.scale, out.pageHeight, box);
  status = WriteEpsHeader(&out.postScriptFile, box);
  if (status == 0) status = WriteEpsRightShowProc(&out.postScriptFile);
  if (status == 0) status = DrawFitKindForExport(d, kind, &d->epsBackEnd, &rect);
  if (status == 0) status = WriteEpsTrailer(&out.postScriptFile);
  return FinishExportTarget(&target, &out.postScriptFile, status);
}

int WriteFitKindMetafile(FitDocumentState* d, const FitOutputKind& kind, const char* path) {
  FitOutputDevice& out = d->outputDevice;
  std::memset(out.pictureFileName, 0, sizeof out.pictureFileName);
  // The renderer takes no path, so the name is passed through the device. Copying one byte less
  // than the buffer holds leaves the last zero in place, because strncpy adds none when the path
  // fills the space.
  std::strncpy(out.pictureFileName, path, sizeof out.pictureFileName - 1);
  PictureRecord* picture = RenderFitKindMetafile(d, kind);
  // The device status, not the picture pointer, tells whether the drawing succeeded. On success
  // the result is that of writing the file.
  if (out.status == 0) return FinishMetafileExport(d->frameWindow, picture);
  if (picture != nullptr) {
    // Nothing of an unfinished picture reaches the file.
    picture->fileName[0] = '\0';
    DisposePicture(d->frameWindow, picture);
  }
  return out.status;
}

int ExportFitKindIllustrator(WindowRecord* frame, const FitOutputKind& kind) {
  char path[kPathBufferSize] = {};
  // A cancelled file dialog gives -1 without an error message, since nothing was attempted.
  if (RunFileDialog(frame, path, "Export window as:", "Untitled", FileDialogSave) == 0) return -1;
  const int status = WriteFitKindIllustrator(FitDocumentOf(frame), kind, path);
  if (status != 0) ShowFitSaveError(frame, path, status);
  return status;
}

int ExportFitKindEps(WindowRecord* frame, const FitOutputKind& kind) {
  char path[kPathBufferSize] = {};
  if (RunFileDialog(frame, path, "Export EPS as:", "Untitled", FileDialogSave) == 0) return -1;
  const int status = WriteFitKindEps(FitDocumentOf(frame), kind, path);
  if (status != 0) ShowFitSaveError(frame, path, status);
  return status;
}

int ExportFitKindMetafile(WindowRecord* frame, const FitOutputKind& kind) {
  char path[kPathBufferSize] = {};
  // Cancelling gives 0 here, not -1 as in the two PostScript exports, so 0 does not prove that a
  // file was written.
  if (RunFileDialog(frame, path, "Export PICT as:", "Untitled.wmf", FileDialogSave) == 0) return 0;
  const int status = WriteFitKindMetafile(FitDocumentOf(frame), kind, path);
  if (status != 0) ShowFitSaveError(frame, path, status);
  return status;
}

// ================================================================ named kinds

int ExportFitEventGraph(WindowRecord* frame, int fileType) {
  // These three functions skip the dialog: the caller gives the type, and the page comes from the
  // document as it stands. The table of output kinds must have an entry for each window test used
  // here, since the result is dereferenced directly.
  return ExportFitKindGraph(frame, *FindFitOutputKindOf(IsFitEventWindow), fileType);
}
int ExportLevelGraph(WindowRecord* frame, int fileType) {
  return ExportFitKindGraph(frame, *FindFitOutputKindOf(IsLevelWindow), fileType);
}
int ExportFitSweepGraph(WindowRecord* frame, int fileType) {
  return ExportFitKindGraph(frame, *FindFitOutputKindOf(IsFitSweepWindow), fileType);
}

void InitFitExportGraphUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  InitFitGraphExportUnit();
}

// This can be called directly or through InitFitExportGraphUnit; its own flag keeps the two
// modules from being started twice.
void InitFitGraphExportUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  InitPostScriptModule();
  InitFitClipboardUnit();
}
