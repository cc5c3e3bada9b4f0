// The PostScript output library: document frames, path, colour and text lines
// of Illustrator and EPS files, composed without a length bound.
#include "common/output/postscript.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/output/text_lines.h"

namespace {

// A double needs at most 309 digits before the point in fixed notation.
constexpr int kNumberBufferSize = 352;

// An interpreter holds its reals in single precision and refuses a longer
// number (/limitcheck). A million points (350 m) lies far off any page, so
// a coordinate held there draws what lies on the page as before.
constexpr double kLargestPoints = 1e6;

// A number that is not finite has no PostScript spelling ("nan" would stop
// a reader at that line): it is written as 0. A finite one is held within
// what an interpreter reads.
void AppendFixed(std::string& line, double value, int decimals) {
  value = std::isfinite(value) ? std::clamp(value, -kLargestPoints, kLargestPoints) : 0.0;
  char buffer[kNumberBufferSize];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                 std::chars_format::fixed, decimals);
  if (ec != std::errc()) return;
  line.append(buffer, end);
}

void AppendInt(std::string& line, std::int64_t value) {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return;
  line.append(buffer, end);
}

std::string_view Bounded(const char* text, std::int32_t maxLength) {
  if (!text || maxLength <= 0) return {};
  return {text, strnlen(text, static_cast<std::size_t>(maxLength))};
}

// A PostScript string body: the bytes that would end the string or start an
// escape are escaped, and control bytes become octal escapes, so a reader
// gets back exactly the bytes of the text.
void AppendEscaped(std::string& line, std::string_view text) {
  for (unsigned char c : text) {
    if (c == '\\' || c == '(' || c == ')') {
      line.push_back('\\');
      line.push_back(static_cast<char>(c));
    } else if (c < 0x20 || c == 0x7F) {
      line.push_back('\\');
      line.push_back(static_cast<char>('0' + ((c >> 6) & 7)));
      line.push_back(static_cast<char>('0' + ((c >> 3) & 7)));
      line.push_back(static_cast<char>('0' + (c & 7)));
    } else {
      line.push_back(static_cast<char>(c));
    }
  }
}

int WriteLine(FileHandle file, std::string line) {
  line += "\r\n";
  return WriteText(file, line.data(), static_cast<std::int32_t>(line.size()));
}

// Writes the lines in order up to the first failure. The failed write closed
// the file, so the variable that held it is cleared.
int WriteLines(FileHandle* file, std::initializer_list<std::string_view> lines) {
  for (std::string_view text : lines) {
    if (int error = WriteLine(*file, std::string(text))) {
      *file = kNoFileHandle;
      return error;
    }
  }
  return 0;
}

std::string BoxLine(std::string_view keyword, const std::int32_t box[4]) {
  std::string line(keyword);
  for (int i = 0; i < 4; ++i) {
    if (i > 0) line += ' ';
    AppendInt(line, box[i]);
  }
  return line;
}

std::string PointLine(double x, double y, const char* op) {
  std::string line;
  AppendFixed(line, x, 3);
  line += ' ';
  AppendFixed(line, y, 3);
  if (op) line += op;
  return line;
}

// Writes the trailer's lines, then closes the file: the result is the first
// write error (the write already closed the file) or the result of closing.
int FinishFile(FileHandle* file, std::initializer_list<std::string_view> lines) {
  if (int error = WriteLines(file, lines)) return error;
  int error = CloseFileHandle(*file);
  *file = kNoFileHandle;
  return error;
}

}  // namespace

int WritePostScriptLine(FileHandle file, const char* text, std::int32_t capacity) {
  return WriteLine(file, std::string(Bounded(text, capacity)));
}

int WriteEpsHeader(FileHandle* file, const std::int32_t boundingBox[4]) {
  return WriteLines(file, {"%!PS-Adobe-3.0 EPSF-3.0", BoxLine("%%BoundingBox: ", boundingBox),
                           "%%EndComments", "%%EndProlog", "30 30 translate"});
}

void GetEpsPictureBoundingBox(std::int32_t width, std::int32_t height, std::int32_t box[4]) {
  auto shifted = [](std::int32_t size) {
    std::int64_t edge = std::int64_t{kEpsPictureOffset} + size;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(edge, INT32_MIN, INT32_MAX));
  };
  box[0] = kEpsPictureOffset;
  box[1] = kEpsPictureOffset;
  box[2] = shifted(width);
  box[3] = shifted(height);
}

void GetEpsMarksBoundingBox(const plat::Rect& drawn, double scale, double pageHeight, std::int32_t box[4]) {
  // A coordinate within a millionth of a point of a whole number is that
  // number: the division by the scale must not widen an exact box.
  constexpr double kSlack = 1e-6;
  auto edge = [](double points, bool up) {
    const double rounded = up ? std::ceil(points - kSlack) : std::floor(points + kSlack);
    const double shifted = std::clamp(rounded + kEpsPictureOffset, double{INT32_MIN}, double{INT32_MAX});
    return std::isnan(shifted) ? kEpsPictureOffset : static_cast<std::int32_t>(shifted);
  };
  const double s = scale > 0 ? scale : 1.0;
  box[0] = edge(drawn.left / s, false);
  box[1] = edge(pageHeight - drawn.bottom / s, false);
  box[2] = edge(drawn.right / s, true);
  box[3] = edge(pageHeight - drawn.top / s, true);
}

int WriteEpsRightShowProc(FileHandle* file) {
  return WriteLines(file, {"/right_show {", "  dup", "  stringwidth pop", "  4 -1 roll exch sub",
                           "  3 -1 roll moveto", "  show", "} def"});
}

int WriteEpsTrailer(FileHandle* file) { return FinishFile(file, {"showpage", "%%EOF"}); }

int WriteIllustratorHeader(FileHandle file, const std::int32_t boundingBox[4],
                           const std::int32_t templateBox[4]) {
  return WriteLines(&file, {"%!PS-Adobe-2.0 EPSF-1.2", "%%DocumentProcSets: Adobe_Illustrator_1.1 0 0",
                            BoxLine("%%BoundingBox: ", boundingBox),
                            BoxLine("%%TemplateBox: ", templateBox), "%%EndComments",
                            "%%EndProlog"});
}

int WriteIllustratorTrailer(FileHandle* file) { return FinishFile(file, {"%%Trailer"}); }

int WritePathStart(FileHandle file, double x, double y, const char* op) {
  return WriteLine(file, PointLine(x, y, op));
}

int WritePathPoint(FileHandle file, double x, double y, const char* op) {
  return WriteLine(file, PointLine(x, y, op));
}

int WritePostScriptCmykColor(FileHandle file, RgbColor color, const char* op) {
  double c = 1.0 - color.red / 65535.0;
  double m = 1.0 - color.green / 65535.0;
  double y = 1.0 - color.blue / 65535.0;
  double k = c;
  if (m < k) k = m;
  if (y < k) k = y;
  std::string line;
  for (double component : {c - k, m - k, y - k, k}) {
    if (!line.empty()) line += ' ';
    AppendFixed(line, std::clamp(component, 0.0, 1.0), 3);
  }
  if (op) line += op;
  return WriteLine(file, std::move(line));
}

int WritePostScriptLineWidth(FileHandle file, double width, const char* op) {
  std::string line;
  AppendFixed(line, width, 2);
  if (op) line += op;
  return WriteLine(file, std::move(line));
}

int WriteIllustratorTextStart(FileHandle file, const char* fontName, std::int32_t nameCapacity,
                              std::int32_t fontSize, std::int32_t alignment, double x, double y) {
  std::string font = "/_";
  font += Bounded(fontName, nameCapacity);
  font += ' ';
  AppendInt(font, fontSize);
  font += " 10 0 ";
  AppendInt(font, alignment);
  font += " z";
  if (int error = WriteLine(file, std::move(font))) return error;
  std::string matrix = "[1 0 0 1 ";
  matrix += PointLine(x, y, "]e");
  return WriteLine(file, std::move(matrix));
}

int WriteIllustratorTextString(FileHandle file, const char* text, std::int32_t maxLength) {
  std::string_view bytes = Bounded(text, maxLength);
  std::string line;
  AppendInt(line, static_cast<std::int64_t>(bytes.size()));
  line += '(';
  AppendEscaped(line, bytes);
  line += ")t";
  return WriteLine(file, std::move(line));
}

int WriteIllustratorTextEnd(FileHandle file) { return WriteLine(file, "T"); }

int WriteEpsFont(FileHandle file, const char* fontName, std::int32_t nameCapacity,
                 std::int32_t fontSize) {
  std::string font = "/";
  font += Bounded(fontName, nameCapacity);
  font += " findfont";
  if (int error = WriteLine(file, std::move(font))) return error;
  std::string size;
  AppendInt(size, fontSize);
  size += " scalefont setfont";
  return WriteLine(file, std::move(size));
}

int WriteEpsText(FileHandle* file, std::int32_t alignment, double x, double y, const char* text,
                 std::int32_t maxLength) {
  bool right = alignment == 2;
  std::string show = "(";
  AppendEscaped(show, Bounded(text, maxLength));
  show += right ? ") right_show" : ") show";
  return WriteLines(file, {PointLine(x, y, right ? nullptr : " moveto"), show});
}

void InitPostScriptModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitTextLineModule();
}
