// The PostScript output library: every line of the Adobe Illustrator 1.1 and
// EPS files of graph export, in both programs.
//
// Every operation returns 0 or the system error of the first line that could
// not be written. A failed write closes the file (see WriteText), and the
// operations that take the variable holding the handle also clear it, so no
// later line can reach a descriptor the system has meanwhile given to another
// file. Lines end in CR LF and have no length bound.
#pragma once

#include <cstdint>

#include "framework/base/files.h"
#include "framework/drawing.h"

// The EPS header moves the origin by this many points ("30 30 translate"),
// so a picture's marks lie that far in from the page corner.
inline constexpr std::int32_t kEpsPictureOffset = 30;

// ---------------------------------------------------------------- lines
// Writes the text followed by CR LF; the text itself is not changed.
int WritePostScriptLine(FileHandle file, const char* text, std::int32_t capacity);

// ---------------------------------------------------------------- EPS frame
// "%!PS-Adobe-3.0 EPSF-3.0", "%%BoundingBox: " with the four integers in the
// order given, "%%EndComments", "%%EndProlog", "30 30 translate".
int WriteEpsHeader(FileHandle* file, const std::int32_t boundingBox[4]);
// The bounding box of a picture of width by height points drawn after the
// header's translation: kEpsPictureOffset in from the origin on both axes.
void GetEpsPictureBoundingBox(std::int32_t width, std::int32_t height, std::int32_t box[4]);
// The bounding box of marks drawn inside `drawn` (device units, y down) by
// the file back-ends, which place a device point at x / scale and
// pageHeight - y / scale points, after the header's translation. Edges are
// rounded outward, so the marks lie inside also where the page height
// typed in the dialog is not the picture's height or not a whole number of
// points.
void GetEpsMarksBoundingBox(const plat::Rect& drawn, double scale, double pageHeight, std::int32_t box[4]);
// The right_show procedure that right-aligned EPS text relies on.
int WriteEpsRightShowProc(FileHandle* file);
// "showpage", "%%EOF", then closes the file: 0 or the first error.
int WriteEpsTrailer(FileHandle* file);

// ---------------------------------------------------------------- Illustrator frame
int WriteIllustratorHeader(FileHandle file, const std::int32_t boundingBox[4],
                           const std::int32_t templateBox[4]);
// "%%Trailer", then closes the file: 0 or the first error.
int WriteIllustratorTrailer(FileHandle* file);

// ---------------------------------------------------------------- paths and colours
// One line "x y" (three decimals each) followed by the operator text, which
// brings its own leading blank (" moveto", " l", ...).
int WritePathStart(FileHandle file, double x, double y, const char* op);
int WritePathPoint(FileHandle file, double x, double y, const char* op);
// One line "c m y k" (three decimals each) followed by the operator text.
int WritePostScriptCmykColor(FileHandle file, RgbColor color, const char* op);
// One line: the width with two decimals followed by the operator text.
int WritePostScriptLineWidth(FileHandle file, double width, const char* op);

// ---------------------------------------------------------------- text
// Texts are the bytes up to their NUL or maxLength, whichever comes first;
// font names the bytes up to their NUL within nameCapacity bytes. Inside the
// string parentheses a backslash and both parentheses are escaped with a
// backslash, and control bytes are written as three octal digits, so any
// text reads back as it was.
//
// "/_<font> <size> 10 0 <alignment> z", then "[1 0 0 1 <x> <y>]e".
int WriteIllustratorTextStart(FileHandle file, const char* fontName, std::int32_t nameCapacity,
                              std::int32_t fontSize, std::int32_t alignment, double x, double y);
// "<length>(<text>)t"; the length counts the text's own bytes, not the escapes.
int WriteIllustratorTextString(FileHandle file, const char* text, std::int32_t maxLength);
int WriteIllustratorTextEnd(FileHandle file);
// "/<font> findfont", then "<size> scalefont setfont".
int WriteEpsFont(FileHandle file, const char* fontName, std::int32_t nameCapacity,
                 std::int32_t fontSize);
// Alignment 2: "x y" and "(<text>) right_show" (the text ends at x); any other
// alignment: "x y moveto" and "(<text>) show".
int WriteEpsText(FileHandle* file, std::int32_t alignment, double x, double y, const char* text,
                 std::int32_t maxLength);

void InitPostScriptModule();
