// The Illustrator and EPS primitives. The two formats draw the same paths
// with different operators and units, so most entries are written once over
// a table of the format's words.
#include "common/output/file_output.h"

#include <cmath>

#include "common/output/postscript.h"

namespace {

// Turns drawing calls in device coordinates into path, text and colour lines of an open file. A
// public drawing entry passes its device and one of the two dialect tables to a shared helper, or
// writes its own lines where the formats differ. An EntryWriter lives for that one call: it maps
// the points, writes the lines and holds the error. What outlives the call is in the device,
// namely the file handle and the status, so an entry must finish with StoreError or StoreResult. A
// path built over several calls needs the move first, then the lines, then the stroke.
struct PostScriptDialect {
  const char* move;
  const char* line;
  const char* width;
  const char* stroke;
  const char* clipLines[2];  // after the closing "h" (Illustrator) or alone (EPS)
  bool inPoints;             // coordinates divided by the core's scale
};

// Operators that follow numbers on their line begin with a space; those that stand alone on a line
// have none.
constexpr PostScriptDialect kIllustrator{" m", " l", " w", "S", {"W", "n"}, false};
constexpr PostScriptDialect kEps{" moveto", " lineto", " setlinewidth", "stroke", {"clip", "newpath"},
                                 true};

// One entry's lines: each write happens only while the entry has no error;
// the first error is kept, and a failed write forgets the (closed) file.
class EntryWriter {
 public:
  EntryWriter(OutputDeviceCore* device, const PostScriptDialect& dialect)
      : device_(device), dialect_(dialect) {}

  bool ok() const { return error_ == 0; }
  int error() const { return error_; }

  void Point(double x, double y, const char* op) {
    // The test comes before the write, so after a failure the remaining calls of an entry fall
    // through without touching the file. Helpers can therefore list their points without checking
    // each one.
    if (ok()) Keep(WritePathPoint(device_->postScriptFile, MapX(x), MapY(y), op));
  }
  void Move(double x, double y) { Point(x, y, dialect_.move); }
  void Line(double x, double y) { Point(x, y, dialect_.line); }
  void Text(const char* text) {
    if (ok()) Keep(WritePostScriptLine(device_->postScriptFile, text, kLineCapacity));
  }
  void Width() {
    if (ok()) Keep(WritePostScriptLineWidth(device_->postScriptFile, device_->lineWidth, dialect_.width));
  }
  // The stroke line is written even after a failed width line.
  void WidthAndStroke() {
    Width();
    // The first error is set aside and cleared because Text writes only while there is none. If
    // the width line failed, Keep has already cleared the handle, so the stroke is tried without
    // the closed file. The earlier error is then put back over the stroke's own; with no earlier
    // error, the stroke's result stands.
    int first = error_;
    error_ = 0;
    Text(dialect_.stroke);
    if (first) error_ = first;
  }
  void Colour(RgbColor color, const char* op) {
    if (ok()) Keep(WritePostScriptCmykColor(device_->postScriptFile, color, op));
  }
  // The result of a library call made by the entry itself.
  void Result(int error) {
    if (ok()) Keep(error);
  }

  // Multi-line entries store an error only.
  void StoreError() {
    // A success must not write 0 here, or it would wipe out an error that an earlier entry left in
    // the status.
    if (error_) device_->status = error_;
  }
  // One-line entries store their result, 0 included.
  void StoreResult() { device_->status = error_; }

  // With scale 2 and pageHeight 792, the point (100, 200) becomes (100, 592) for Illustrator and
  // (50, 692) for EPS. The page height is not divided, so for EPS it must already be in points,
  // and scale must not be 0.
  double MapX(double x) const { return dialect_.inPoints ? x / device_->scale : x; }
  double MapY(double y) const {
    return device_->pageHeight - (dialect_.inPoints ? y / device_->scale : y);
  }

 private:
  static constexpr std::int32_t kLineCapacity = 64;

  // Overwrites whatever error is held, so callers test ok() first to keep the earliest one.
  // Clearing the handle in the device, not in a copy, makes the failure visible to later entries.
  void Keep(int error) {
    if (!error) return;
    error_ = error;
    device_->postScriptFile = kNoFileHandle;
  }

  OutputDeviceCore* device_;
  // Held by reference, so the table must outlive the writer; both tables are constants of this
  // namespace.
  const PostScriptDialect& dialect_;
  int error_ = 0;
};

// Drops fractions toward zero: 10.9 gives 10 and -0.5 gives 0. Values beyond the integer range
// stop at its ends.
DrawingRect TruncatedBox(double left, double top, double right, double bottom) {
  return DrawingRect{SaturateToDevice(left), SaturateToDevice(top), SaturateToDevice(right),
                     SaturateToDevice(bottom)};
}

void Segment(OutputDeviceCore* device, const PostScriptDialect& dialect, double x1, double y1,
             double x2, double y2) {
  EntryWriter out(device, dialect);
  out.Move(x1, y1);
  out.Line(x2, y2);
  // WidthAndStroke clears the error for its stroke line, so without this test a stroke would be
  // tried after a failed point.
  if (out.ok()) out.WidthAndStroke();
  out.StoreError();
}

void OnePoint(OutputDeviceCore* device, const PostScriptDialect& dialect, double x, double y,
              bool move) {
  EntryWriter out(device, dialect);
  if (move)
    out.Move(x, y);
  else
    out.Line(x, y);
  // Stores 0 on success too, so unlike the multi-line entries a good move or line resets the
  // status.
  out.StoreResult();
}

void Stroke(OutputDeviceCore* device, const PostScriptDialect& dialect) {
  EntryWriter out(device, dialect);
  out.WidthAndStroke();
  out.StoreError();
}

void Clip(OutputDeviceCore* device, const PostScriptDialect& dialect, std::int32_t left,
          std::int32_t top, std::int32_t right, std::int32_t bottom) {
  EntryWriter out(device, dialect);
  out.Move(left, top);
  out.Line(right, top);
  out.Line(right, bottom);
  out.Line(left, bottom);
  out.Line(left, top);
  // The path already returns to its first corner; Illustrator still gets its explicit close
  // operator before the clip.
  if (!dialect.inPoints) out.Text("h");
  // The clip operator uses the current path but does not remove it. The second word ends that path
  // unpainted, so the rectangle does not join the next drawing.
  for (const char* text : dialect.clipLines) out.Text(text);
  out.StoreError();
}

void Colour(OutputDeviceCore* device, const PostScriptDialect& dialect, RgbColor color,
            const char* op) {
  EntryWriter out(device, dialect);
  out.Colour(color, op);
  out.StoreResult();
}

// The closed path of one bar from its baseline corner, left side first.
void BarPath(EntryWriter& out, const WalkBar& bar, double baseline) {
  out.Move(bar.left, baseline);
  out.Line(bar.left, bar.top);
  out.Line(bar.right, bar.top);
  out.Line(bar.right, baseline);
  // Returning to the start closes the outline by coordinates alone, so the same path serves both
  // dialects without a close operator.
  out.Line(bar.left, baseline);
}

void FramedBars(OutputDeviceCore* device, const PostScriptDialect& dialect, const BarWalk& walk) {
  EntryWriter out(device, dialect);
  for (std::int32_t n = 1; n <= walk.binCount && out.ok(); ++n) {
    WalkBar bar = BarOfWalk(walk, n);
    // With left 0, binWidth 10 and rightLimit 35, bars 1 to 3 are drawn; bar 4 would end at 40 and
    // stops the loop.
    if (!BarFitsWalk(walk, bar)) break;
    BarPath(out, bar, walk.baseline);
    // Width and stroke are separate calls here, so a failed width line also suppresses the stroke,
    // unlike in WidthAndStroke.
    out.Width();
    out.Text(dialect.stroke);
  }
  out.StoreError();
}

void OutlineBars(OutputDeviceCore* device, const PostScriptDialect& dialect, const BarWalk& walk) {
  EntryWriter out(device, dialect);
  out.Move(walk.left, walk.baseline);
  // Follows the right edge of the last bar drawn, where the outline drops to the baseline. It
  // starts at the left edge so that a walk without a fitting bar stays at its starting point.
  double end = walk.left;
  for (std::int32_t n = 1; n <= walk.binCount && out.ok(); ++n) {
    WalkBar bar = BarOfWalk(walk, n);
    if (!BarFitsWalk(walk, bar)) break;
    // The left edge of bar n + 1 is computed exactly as the right edge of bar n, so this line is a
    // vertical step. With left 0, width 10, baseline 100 and tops 80 and 60, the path runs
    // (0,100), (0,80), (10,80), (10,60), (20,60), (20,100).
    out.Line(bar.left, bar.top);
    out.Line(bar.right, bar.top);
    end = bar.right;
  }
  out.Line(end, walk.baseline);
  out.Width();
  out.Text(dialect.stroke);
  out.StoreError();
}

DrawingRect FrameBox(OutputDeviceCore* device, const PostScriptDialect& dialect, double left,
                     double top, double right, double bottom) {
  EntryWriter out(device, dialect);
  out.Move(left, top);
  out.Line(left, bottom);
  out.Line(right, bottom);
  out.Line(right, top);
  out.Line(left, top);
  // Without a width line the frame takes the line width already in force in the file.
  out.Text(dialect.stroke);
  out.StoreError();
  // The box is built from the unmapped arguments, even after a failed write: for EPS with scale 2,
  // a right edge of 300.7 is written from 150.35 but returned as 300.
  return TruncatedBox(left, top, right, bottom);
}

// Each piece of the curve is a path of its own, stroked: a path of several
// pieces is no path to every reader of the Illustrator format.
void Curve(OutputDeviceCore* device, const PostScriptDialect& dialect, const CurveWalk& curve,
           std::int32_t withLineWidth) {
  EntryWriter out(device, dialect);
  // The walk does not stop at an error; the remaining pieces are still computed, but their writes
  // are skipped.
  ForEachCurvePiece(
      curve, [&](double x, double y) { out.Move(x, y); }, [&](double x, double y) { out.Line(x, y); },
      [&] {
        if (withLineWidth) out.Width();
        out.Text(dialect.stroke);
      });
  out.StoreError();
}

}  // namespace

// ---------------------------------------------------------------- Illustrator

double* QueryPixelSizeIllustrator(OutputDeviceCore*, double* factor) {
  *factor = 0.0;
  return factor;
}

void DrawSegmentIllustrator(OutputDeviceCore* device, double x1, double y1, double x2, double y2) {
  Segment(device, kIllustrator, x1, y1, x2, y2);
}

void MovePenToIllustrator(OutputDeviceCore* device, double x, double y) {
  OnePoint(device, kIllustrator, x, y, true);
}

void DrawLineToIllustrator(OutputDeviceCore* device, double x, double y) {
  OnePoint(device, kIllustrator, x, y, false);
}

void StrokePathIllustrator(OutputDeviceCore* device) { Stroke(device, kIllustrator); }

void BeginClipIllustrator(OutputDeviceCore* device, std::int32_t left, std::int32_t top,
                          std::int32_t right, std::int32_t bottom) {
  Clip(device, kIllustrator, left, top, right, bottom);
}

void SetDrawColorIllustrator(OutputDeviceCore* device, const char* op, std::int32_t,
                             RgbColor color) {
  Colour(device, kIllustrator, color, op);
}

void DrawTextIllustrator(OutputDeviceCore* device, double x, double y, std::int32_t alignment,
                         const char* text, std::int32_t maxLength) {
  EntryWriter out(device, kIllustrator);
  // A reference to the device's handle, so that clearing it after a failure is seen here as well.
  FileHandle& file = device->postScriptFile;
  out.Result(WriteIllustratorTextStart(file, device->fontName, kOutputFontNameSize,
                                       device->fontSize, alignment, out.MapX(x), out.MapY(y)));
  // The explicit test is needed because the argument, which does the writing, is evaluated before
  // Result can check for an error.
  if (out.ok()) out.Result(WriteIllustratorTextString(file, text, maxLength));
  if (out.ok()) out.Result(WriteIllustratorTextEnd(file));
  out.StoreError();
}

void FillBarsIllustrator(OutputDeviceCore* device, const BarWalk* walk) {
  EntryWriter out(device, kIllustrator);
  for (std::int32_t n = 1; n <= walk->binCount && out.ok(); ++n) {
    WalkBar bar = BarOfWalk(*walk, n);
    if (!BarFitsWalk(*walk, bar)) break;
    // Each bar is a path of its own, painted before the next begins, whereas FillBarsEps collects
    // the bars into one polygon.
    BarPath(out, bar, walk->baseline);
    out.Text("F");
  }
  out.StoreError();
}

void FrameBarsIllustrator(OutputDeviceCore* device, const BarWalk* walk) {
  // The walk is dereferenced at once, so it must not be null.
  FramedBars(device, kIllustrator, *walk);
}

void OutlineBarsIllustrator(OutputDeviceCore* device, const BarWalk* walk) {
  OutlineBars(device, kIllustrator, *walk);
}

DrawingRect FrameBoxIllustrator(OutputDeviceCore* device, double left, double top, double right,
                                double bottom) {
  return FrameBox(device, kIllustrator, left, top, right, bottom);
}

void DrawCurveIllustrator(OutputDeviceCore* device, const CurveWalk* curve,
                          std::int32_t withLineWidth) {
  Curve(device, kIllustrator, *curve, withLineWidth);
}

// ---------------------------------------------------------------- EPS

double* QueryPixelSizeEps(OutputDeviceCore*, double* factor) {
  *factor = 0.0;
  return factor;
}

void DrawSegmentEps(OutputDeviceCore* device, double x1, double y1, double x2, double y2) {
  Segment(device, kEps, x1, y1, x2, y2);
}

void MovePenToEps(OutputDeviceCore* device, double x, double y) { OnePoint(device, kEps, x, y, true); }

void DrawLineToEps(OutputDeviceCore* device, double x, double y) {
  OnePoint(device, kEps, x, y, false);
}

void StrokePathEps(OutputDeviceCore* device) { Stroke(device, kEps); }

void BeginClipEps(OutputDeviceCore* device, std::int32_t left, std::int32_t top, std::int32_t right,
                  std::int32_t bottom) {
  Clip(device, kEps, left, top, right, bottom);
}

void SetDrawColorEps(OutputDeviceCore* device, const char*, std::int32_t, RgbColor color) {
  Colour(device, kEps, color, " setcmykcolor");
}

void DrawTextEps(OutputDeviceCore* device, double x, double y, std::int32_t alignment,
                 const char* text, std::int32_t maxLength) {
  EntryWriter out(device, kEps);
  FileHandle& file = device->postScriptFile;
  int fontError = WriteEpsFont(file, device->fontName, kOutputFontNameSize, device->fontSize);
  // Cleared by hand because the font error reaches the writer only after the text call, which
  // would otherwise get the handle of the closed file.
  if (fontError) file = kNoFileHandle;
  // The text is written even after failed font lines; the first error stays.
  int textError = WriteEpsText(&file, alignment, out.MapX(x), out.MapY(y), text, maxLength);
  // One call passes on the earlier of the two errors; if only the text failed, this is also where
  // the handle is cleared.
  out.Result(fontError ? fontError : textError);
  out.StoreError();
}

void FillBarsEps(OutputDeviceCore* device, const BarWalk* walk) {
  EntryWriter out(device, kEps);
  out.Move(walk->left, walk->baseline);
  for (std::int32_t n = 1; n <= walk->binCount && out.ok(); ++n) {
    WalkBar bar = BarOfWalk(*walk, n);
    // Written before the fit test. With left 0, width 10, rightLimit 35 and baseline 100, a fourth
    // bar with top 50 adds (30,50) and ends the loop; the next points are (35,100) and (0,100).
    out.Line(bar.left, bar.top);
    if (!BarFitsWalk(*walk, bar)) break;
    out.Line(bar.right, bar.top);
  }
  out.Line(walk->rightLimit, walk->baseline);
  out.Line(walk->left, walk->baseline);
  out.Text("fill");
  out.StoreError();
}

void FrameBarsEps(OutputDeviceCore* device, const BarWalk* walk) { FramedBars(device, kEps, *walk); }

void OutlineBarsEps(OutputDeviceCore* device, const BarWalk* walk) {
  OutlineBars(device, kEps, *walk);
}

DrawingRect FrameBoxEps(OutputDeviceCore* device, double left, double top, double right,
                        double bottom) {
  return FrameBox(device, kEps, left, top, right, bottom);
}

void DrawCurveEps(OutputDeviceCore* device, const CurveWalk* curve, std::int32_t withLineWidth) {
  Curve(device, kEps, *curve, withLineWidth);
}
