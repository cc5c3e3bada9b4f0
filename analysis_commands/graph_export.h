// File > Export Graph: the active analysis window as an Adobe Illustrator
// 1.1 file, an EPS file, a placeable metafile, or a picture on the clipboard.
// The command measures the window, asks for the output size, the metafile
// resolution, the file type and the path segmentation ("File Export
// Graph"), computes the output geometry and hands over to the exporter of
// the chosen type, which draws the window through its kind's row of
// output_kinds.h.
#pragma once

#include <cstdint>

#include "analysis_commands/export_file.h"
#include "framework/picture.h"

struct DocumentState;
struct ExportGraphValues;
struct WindowOutputKind;
struct WindowRecord;

enum GraphFileType : std::uint8_t {
  GraphFileIllustrator = 0,
  GraphFileClipboard = 1,
  GraphFileEps = 2,
  GraphFileMetafile = 3,
};

// The largest metafile extent: the placeable header holds 16-bit coordinates.
inline constexpr std::int32_t kMaxMetafileUnits = 32767;

void ExportGraph(WindowRecord* frame);

// The active window's screen resolution and client rectangle into the
// document (exportRect, screenResolution, a first exportResolution); false
// when no window is active.
bool MeasureActiveWindow(DocumentState* document);
// The dialog's values as the output geometry: exportResolution, exportRect,
// outputFontSize, outputPenWidth and the output device's page height,
// scale, font and (cleared) picture file name.
void ComputeExportGeometry(DocumentState* document, double height, double width, double resolution);
// Whether the geometry of those values keeps exportRect within its device's
// range (a metafile at most kMaxMetafileUnits on a side).
bool ExportGeometryFits(const DocumentState* document, std::uint8_t fileType, double height, double width,
                        double resolution);

// Dialog 135.
int ShowExportGraphDialogBox(WindowRecord* context, ExportGraphValues& values);
int InitExportGraphDialog(WindowRecord* context, ExportGraphValues& values);
int HandleExportGraphItem(WindowRecord* context, ExportGraphValues& values, int itemId);

// The exporters of one kind, by the document's graphFileType (the clipboard
// choice is CopyWindowPicture). Each asks for its file; a cancelled dialog
// ends it silently, any failure shows the file-write message and leaves no file.
void ExportWindowGraph(WindowRecord* frame, const WindowOutputKind& kind);
void ExportWindowIllustrator(WindowRecord* frame, const WindowOutputKind& kind);
void ExportWindowEps(WindowRecord* frame, const WindowOutputKind& kind);
void ExportWindowMetafile(WindowRecord* frame, const WindowOutputKind& kind);

// Asks for an Illustrator file ("Export window as:") and writes its header:
// 0, -1 when the user cancelled, else the error (after the message).
int CreateIllustratorFile(WindowRecord* frame, ExportFile* file);

void InitGraphExportModule();
