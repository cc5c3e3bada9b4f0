/*
 * Exports the active analysis window as a picture, from measuring it to closing the written file.
 * The window's size is first stored in the document, then proposed in a dialog whose OK turns the
 * entered values into output geometry, again in the document. The exporters read file type,
 * rectangle, scale and font from there, so they depend on that order. Illustrator and EPS share
 * one path that lends the open file to the output device, while the metafile is rendered as a
 * picture and then finished under the chosen name. Dialog errors collect in a bit mask, and a
 * non-empty mask stops the export.
 */
#include "analysis_commands/graph_export.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "analysis/document.h"
#include "analysis/file_choice.h"
#include "analysis/messages.h"
#include "analysis_commands/modal_dialog.h"
#include "analysis_commands/output_kinds.h"
#include "analysis_commands/print_commands.h"
#include "common/ui/picture_export.h"
#include "common/output/postscript.h"
#include "framework/fields.h"
#include "resources/vyr/export_dialog_templates.h"

// One run's values. Height and width are the active window's size, set
// before the dialog runs.
struct ExportGraphValues {
  double height = 0.0;       // cm
  double width = 0.0;        // cm
  double resolution = 96.0;  // dpi, of the metafile
  std::int32_t segmentsPerPath = 1000;
  int fileType = 1;  // 1-based combo position: GraphFileType + 1
  // One bit per refused value, numbered by the constants below; zero means that everything can be
  // accepted.
  FieldErrorMask mask = 0;
};

namespace {

constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr double kCmPerInch = 2.54;
constexpr double kPointsPerInch = 72.0;
// This is 2.54 / 72, so dividing centimetres by it gives points: 25.4 cm becomes 720.
constexpr double kCmPerPoint = 0.035277777777777776;

// Bits of the dialog's error mask.
constexpr int kHeightBit = 1;
constexpr int kWidthBit = 2;
constexpr int kResolutionBit = 3;
constexpr int kSegmentsBit = 4;
// Belongs to no single field, since the geometry depends on size, resolution and file type
// together; UpdateMaskBit keeps it.
constexpr int kGeometryBit = 5;

constexpr double kMinHeightCm = 3.0;
constexpr double kMinWidthCm = 5.0;
// Practically no limit for the field itself; the limit that matters varies with file type and
// resolution and is tested by ExportGeometryFits.
constexpr double kMaxSizeCm = 1e20;
constexpr std::int32_t kMaxSegmentsPerPath = 999999;

// Program state, not a dialog's value: the last file an Illustrator or EPS
// export was given, for the whole run; the next save dialog starts there.
char gGraphExportPath[kPathBufferSize] = {};

// Combo positions count from 1 and file types from 0, so position 3 gives 2, GraphFileEps. The
// clamp comes first so that a position of 0 gives Illustrator instead of wrapping round to 255.
std::uint8_t SelectedFileType(const ExportGraphValues& v) {
  return static_cast<std::uint8_t>(std::clamp(v.fileType, 1, 4) - 1);
}

// Sets or clears a mask bit that no field validator keeps, greying OK as
// the validators do when the mask turns non-empty and enabling it when the
// mask empties.
void UpdateMaskBit(WindowRecord* dialog, ExportGraphValues* v, int bit, bool valid) {
  // The old mask is needed to find the transition. With the height bit set (mask 2), a geometry
  // error makes it 34 and leaves OK grey; clearing that error returns it to 2, which is still not
  // empty, so OK is not enabled.
  const FieldErrorMask before = v->mask;
  const FieldErrorMask b = FieldErrorMask{1} << bit;
  v->mask = valid ? (v->mask & ~b) : (v->mask | b);
  if (before == 0 && v->mask != 0) DisableDialogItem(dialog, kOk);
  if (before != 0 && v->mask == 0) EnableDialogItem(dialog, kOk);
}

// Judges the values in the dialog, with the file type taken from the combo, because the document's
// graphFileType keeps the previous choice until OK.
void CheckGeometry(WindowRecord* context, ExportGraphValues* v) {
  UpdateMaskBit(context, v, kGeometryBit,
                ExportGeometryFits(DocumentOf(context), SelectedFileType(*v), v->height, v->width, v->resolution));
}

// ---------------------------------------------------------------- PostScript pictures

// The header, the window and the trailer of one Illustrator or EPS file
// into the output device's open file: 0 or the error of the first failed
// line. The file is closed at the end, or by the library at the failure.
int WritePostScriptPicture(DocumentState* document, const WindowOutputKind& kind, bool eps) {
  OutputDevice& out = document->outputDevice;
  const WindowRect& r = document->exportRect;
  if (eps) {
    std::int32_t box[4];
    // The box is derived from the scale and page height that ComputeExportGeometry set for EPS, so
    // the geometry must be computed before the picture is written.
    GetEpsMarksBoundingBox(r, out.scale, out.pageHeight, box);
    if (int error = WriteEpsHeader(&out.postScriptFile, box)) return error;
    // PostScript needs a procedure defined before it is used, so this goes between the header and
    // the drawing.
    if (kind.rightShow) {
      if (int error = WriteEpsRightShowProc(&out.postScriptFile)) return error;
    }
  }
  if (int error = kind.drawForExport(document, eps ? &document->epsBackEnd : &document->illustratorBackEnd, r)) {
    return error;
  }
  // EPS ends here; the closing U line below belongs to Illustrator files.
  if (eps) return WriteEpsTrailer(&out.postScriptFile);
  if (kind.closingU) {
    if (int error = WritePostScriptLine(out.postScriptFile, "U", 2)) {
      out.postScriptFile = kNoFileHandle;  // the failed write closed it
      return error;
    }
  }
  return WriteIllustratorTrailer(&out.postScriptFile);
}

// Hands the export file's writer to the output device, writes the picture
// and gives the file its name when everything was written.
void FinishPostScriptExport(WindowRecord* frame, const WindowOutputKind& kind, ExportFile* file, bool eps) {
  DocumentState* document = DocumentOf(frame);
  OutputDevice& out = document->outputDevice;
  // The handle moves from the export file to the device, and the old copy is cleared so that two
  // owners can't both close it.
  out.postScriptFile = file->writer;
  file->writer = kNoFileHandle;
  int status = WritePostScriptPicture(document, kind, eps);
  if (out.postScriptFile != kNoFileHandle) {
    // Only a picture that ended early leaves the file open.
    CloseFileHandle(out.postScriptFile);
    out.postScriptFile = kNoFileHandle;
  }
  // The handle is closed on every path by now. The status goes along so that a failed picture is
  // not finished as a good one, and the error that comes back decides whether a message is shown.
  if (const int error = FinishExportFile(file, status)) ShowFileSaveError(frame, gGraphExportPath, error);
}

}  // namespace

// ---------------------------------------------------------------- the command

void ExportGraph(WindowRecord* frame) {
  DocumentState* document = DocumentOf(frame);
  // Must precede the dialog: the rectangle and screen resolution read below are set by this call.
  if (!MeasureActiveWindow(document)) return;
  // The dialog proposes the window's size.
  ExportGraphValues values;
  const WindowRect& r = document->exportRect;
  // Pixels to centimetres: 480 pixels at 96 per inch are 5 inches, or 12.7 cm.
  values.height = (r.bottom - r.top) * kCmPerInch / document->screenResolution;
  values.width = (r.right - r.left) * kCmPerInch / document->screenResolution;
  const int result =
      RunDocumentDialog(frame, values, ShowExportGraphDialogBox, InitExportGraphDialog, HandleExportGraphItem);
  // The mask is tested as well because OK ends the dialog even with errors pending, and in that
  // case the document has received no new geometry.
  if (result != kOk || values.mask != 0) return;
  // A window without an output kind ends the command here without a message.
  const WindowOutputKind* kind = ActiveOutputKind(frame, nullptr);
  if (kind != nullptr) ExportWindowGraph(frame, *kind);
}

bool MeasureActiveWindow(DocumentState* document) {
  WindowRecord* active = GetTopChildRecord(DocumentFrame(document));
  if (active == nullptr) return false;
  const double dpi = WindowPixelsPerInch(active);
  document->screenResolution = dpi;
  // Zero means not chosen yet. A resolution entered in an earlier dialog is kept, so it is
  // proposed again.
  if (document->exportResolution == 0) document->exportResolution = dpi;
  WindowRect client{};
  GetClientBounds(active, &client);
  // Moved to the origin, so right and bottom equal the width and height in pixels.
  document->exportRect = WindowRect{0, 0, client.right - client.left, client.bottom - client.top};
  return true;
}

// Reads graphFileType to choose the units, so the caller must store the new type first, as
// HandleExportGraphItem does.
void ComputeExportGeometry(DocumentState* document, double height, double width, double resolution) {
  OutputDevice& out = document->outputDevice;
  const double screen = document->screenResolution;
  document->exportResolution = resolution;
  if (document->graphFileType == GraphFileEps) {
    // EPS pages are measured in points, and the scale is screen pixels per point: at 96 dpi it is
    // 96 / 72, about 1.33.
    out.pageHeight = height / kCmPerPoint;
    out.scale = screen / kPointsPerInch;
  } else {
    // Other types measure the page in screen pixels: 25.4 cm at 96 dpi is 960.
    out.pageHeight = height * screen / kCmPerInch;
  }
  WindowRect& r = document->exportRect;
  const bool metafile = document->graphFileType == GraphFileMetafile;
  // A metafile is laid out at the resolution the user entered; the other types keep the screen's,
  // so the resolution field doesn't change their size.
  const double units = metafile ? resolution : screen;
  if (metafile) {
    // Text and pens must grow with the metafile's units to keep their printed size: 12 points at
    // 300 dpi become 50 units, and a 1 point pen about 4.17.
    document->outputFontSize = TruncateOutputSize(document->fontSize * resolution / kPointsPerInch);
    document->outputPenWidth = document->penSize * resolution / kPointsPerInch;
  } else {
    document->outputFontSize = document->fontSize;
    document->outputPenWidth = document->penSize;
  }
  // The top left corner stays and the far edges are rebuilt from the requested size, replacing the
  // measured window size.
  r.bottom = r.top + TruncateOutputSize(height * units / kCmPerInch);
  r.right = r.left + TruncateOutputSize(width * units / kCmPerInch);
  std::memset(out.pictureFileName, 0, sizeof out.pictureFileName);
  std::snprintf(out.fontName, sizeof out.fontName, "%s", "Helvetica");
  // Copied last, after the sizes above have been scaled for the file type.
  out.fontSize = document->outputFontSize;
  out.lineWidth = document->outputPenWidth;
}

bool ExportGeometryFits(const DocumentState* document, std::uint8_t fileType, double height, double width,
                        double resolution) {
  const bool metafile = fileType == GraphFileMetafile;
  const double units = metafile ? resolution : document->screenResolution;
  // Values the field checks refuse are theirs to report.
  if (!(units > 0) || !(height > 0) || !(width > 0)) return true;
  // A metafile is held to its 16-bit coordinates, other types to the range of a 32-bit integer.
  // The comparison runs in double, so a huge entry can't overflow before it is refused.
  const double limit = metafile ? kMaxMetafileUnits : 2147483647.0;
  const WindowRect& r = document->exportRect;
  // The 1.0 admits a fraction above the limit, which the conversion to whole units drops. With the
  // origin at 0 and 1000 dpi, 83.2 cm gives about 32755.9 units and fits a metafile; 83.3 cm gives
  // about 32795.3 and doesn't.
  return height * units / kCmPerInch < limit - r.top + 1.0 && width * units / kCmPerInch < limit - r.left + 1.0;
}

// ---------------------------------------------------------------- dialog 135

int InitExportGraphDialog(WindowRecord* context, ExportGraphValues& v) {
  DocumentState* document = DocumentOf(context);
  if (FillGraphFileTypeCombo(context) != 0) return -1;
  // Caps the stored type at the last one, then shifts it to the 1-based combo position.
  v.fileType = std::min<int>(document->graphFileType, GraphFileMetafile) + 1;
  v.resolution = document->exportResolution;
  v.segmentsPerPath = document->dataWindow.segmentsPerPath;
  if (SetComboBoxSelection(context, kExportGraphFileType, v.fileType) != 0) return -1;
  WindowRecord* dialog = context;
  SetDialogFieldDoubleFixed(&dialog, kExportGraphHeight, 2, v.height);
  SetDialogFieldDoubleFixed(&dialog, kExportGraphWidth, 2, v.width);
  SetDialogFieldDoubleFixed(&dialog, kExportGraphResolution, 2, v.resolution);
  SetDialogFieldInteger(&dialog, kExportGraphSegments, v.segmentsPerPath);
  // Runs after all values are in place, since a remembered type and resolution may already be too
  // large for this window and OK must then start grey.
  CheckGeometry(context, &v);
  return 0;
}

int HandleExportGraphItem(WindowRecord* context, ExportGraphValues& v, int itemId) {
  WindowRecord* dialog = context;
  int result = 0;
  switch (itemId) {
    case kOk:
      if (v.mask == 0) {
        DocumentState* document = DocumentOf(context);
        // The type has to be stored before ComputeExportGeometry, which picks its units by it.
        document->graphFileType = SelectedFileType(v);
        document->dataWindow.segmentsPerPath = v.segmentsPerPath;
        ComputeExportGeometry(document, v.height, v.width, v.resolution);
      }
      return 1;
    case kCancel:
      // Closes the dialog like OK but stores nothing from it.
      return 1;
    case kExportGraphHeight:
      result = ValidateDialogFieldDoubleRange(&dialog, itemId, &v.mask, &v.height, kMaxSizeCm,
                                              kMinHeightCm, kHeightBit);
      break;
    case kExportGraphWidth:
      result = ValidateDialogFieldDoubleRange(&dialog, itemId, &v.mask, &v.width, kMaxSizeCm,
                                              kMinWidthCm, kWidthBit);
      break;
    case kExportGraphResolution:
      result = ValidateDialogFieldPositive(&dialog, itemId, &v.mask, &v.resolution, kResolutionBit);
      break;
    case kExportGraphSegments:
      // Returns directly because the path segmentation has no part in the geometry; the cases that
      // break go on to CheckGeometry.
      return ValidateDialogFieldIntegerRange(&dialog, itemId, &v.mask, &v.segmentsPerPath, 1,
                                             kMaxSegmentsPerPath, kSegmentsBit);
    case kExportGraphFileType: {
      int index = v.fileType;
      // If the combo can't be read, the earlier position stays.
      if (GetComboBoxSelection(context, kExportGraphFileType, &index) == 0) v.fileType = index;
      break;
    }
    default:
      return 0;
  }
  // Rechecked after each of these changes, as one field can invalidate another: switching from EPS
  // to metafile may put an accepted height out of range.
  CheckGeometry(context, &v);
  return result;
}

int ShowExportGraphDialogBox(WindowRecord* context, ExportGraphValues& values) {
  return ShowDocumentDialogBox(context, values, kExportGraphDialogId, InitExportGraphDialog, HandleExportGraphItem);
}

// ---------------------------------------------------------------- exporters

void ExportWindowGraph(WindowRecord* frame, const WindowOutputKind& kind) {
  switch (DocumentOf(frame)->graphFileType) {
    case GraphFileIllustrator: ExportWindowIllustrator(frame, kind); break;
    case GraphFileClipboard: CopyWindowPicture(frame); break;
    case GraphFileEps: ExportWindowEps(frame, kind); break;
    case GraphFileMetafile: ExportWindowMetafile(frame, kind); break;
    default: break;
  }
}

int CreateIllustratorFile(WindowRecord* frame, ExportFile* file) {
  // Cancel and failure both leave here with a non-zero result, so the caller stops without
  // writing.
  if (int error = BeginExportFile(frame, gGraphExportPath, "Export window as:", "Untitled", file)) return error;
  const WindowRect& r = DocumentOf(frame)->exportRect;
  const std::int32_t box[4] = {r.left, r.top, r.right, r.bottom};
  const int error = WriteIllustratorHeader(file->writer, box, box);
  if (error != 0) {
    file->writer = kNoFileHandle;  // the failed write closed it
    // The file is finished with the error before the message appears, so nothing is left pending
    // while the user reads it.
    FinishExportFile(file, error);
    ShowFileWriteError(frame, error);
  }
  return error;
}

void ExportWindowIllustrator(WindowRecord* frame, const WindowOutputKind& kind) {
  // Tested before the file dialog, so the user isn't asked for a name that would never be used.
  if (kind.drawForExport == nullptr) return;
  ExportFile file;
  if (CreateIllustratorFile(frame, &file) != 0) return;
  FinishPostScriptExport(frame, kind, &file, false);
}

void ExportWindowEps(WindowRecord* frame, const WindowOutputKind& kind) {
  if (kind.drawForExport == nullptr) return;
  ExportFile file;
  // Unlike the Illustrator path, no header is written yet; WritePostScriptPicture does that for
  // EPS.
  if (BeginExportFile(frame, gGraphExportPath, "Export EPS as:", "Untitled", &file) != 0) return;
  FinishPostScriptExport(frame, kind, &file, true);
}

void ExportWindowMetafile(WindowRecord* frame, const WindowOutputKind& kind) {
  if (kind.renderMetafile == nullptr) return;
  DocumentState* document = DocumentOf(frame);
  OutputDevice& out = document->outputDevice;
  // The name goes straight into the output device, where it must be in place before the picture is
  // rendered.
  if (!ChooseFile(frame, out.pictureFileName, "Export PICT as:", "Untitled.wmf", FileDialogSave)) return;
  PictureRecord* picture = kind.renderMetafile(document);
  // A picture that could not be made is a failed export like any other,
  // without a reason of the system's.
  if (picture == nullptr) {
    ShowFileWriteError(frame, 0);
  } else if (const int error = FinishMetafileExport(frame, picture)) {
    ShowFileSaveError(frame, out.pictureFileName, error);
  }
  // Pictures made later (printing, the clipboard) stay in memory.
  out.pictureFileName[0] = '\0';
}

void InitGraphExportModule() {
  static bool done = false;
  if (done) return;
  // Set before the calls below, so a nested call returns at once.
  done = true;
  InitDialogFieldModule();
  InitDocumentStateModule();
  InitPostScriptModule();
}
