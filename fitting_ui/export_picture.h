// The picture a window of the fitting program is exported as: recorded over
// the document's export rectangle at the export resolution into the output
// device's picture file, drawn through the output device's drawing record.
#pragma once

#include <cstdint>

#include "fitting/document.h"
#include "framework/picture.h"

// The "File type:" entries of Export Graph, in combo order (graphFileType).
enum FitGraphFileType : std::uint8_t {
  FitGraphIllustrator = 0,
  FitGraphClipboard = 1,
  FitGraphEps = 2,
  FitGraphMetafile = 3,
};

// The export pen width in whole pixels, rounded up.
int FitExportPenWidth(const FitDocumentState* document);

// Where a picture's pen is set, if at all: every setting is a record of the
// picture, so their order is part of the exported bytes.
enum class FitPicturePen : int { None, BeforeFont, AfterFont };

// How the picture's drawing record is set up after it begins: the export
// font, a pen of `penWidth` pixels where `pen` says, and a clip to the export
// rectangle when `clip`.
struct FitPictureSetup {
  FitPicturePen pen;
  int penWidth;
  bool clip;
};

// Begins the picture and sets the drawing record up. Null, with the output
// device's status -1, when the picture could not begin.
PictureRecord* BeginFitExportPicture(FitDocumentState* document, const FitPictureSetup& setup);

// Ends what BeginFitExportPicture began: the clip goes, the drawing record is
// restored and the picture is closed; the output device's status becomes -1
// when the picture could not be finished. Returns the picture.
PictureRecord* EndFitExportPicture(FitDocumentState* document, const FitPictureSetup& setup,
                                   PictureRecord* picture);

// The width of `text` in the export font, measured on `window`'s own drawing
// context (a picture measures no text); 0 without a window.
int ExportTextWidth(FitDocumentState* document, WindowRecord* window, const char* text);
