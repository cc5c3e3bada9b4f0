// Exported pictures read back by readers that did not write them:
// Ghostscript for EPS and Illustrator files, wmf2svg for metafiles.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/support/output/ghostscript.h"

// The EPS runs whole and its marks lie inside its declared box (up to the
// bbox device's raster, a hundredth of a point or so, for drawings that
// reach their clip's edge); the text holds `text` when one is given.
inline void ExpectEpsReadsBack(const std::string& eps, const char* text = nullptr) {
  SCOPED_TRACE(eps);
  EXPECT_EQ(GhostscriptNullpageExit(eps, PictureFormat::Eps), 0);
  PageBox declared, marks;
  ASSERT_TRUE(DeclaredBoundingBox(eps, &declared));
  ASSERT_TRUE(GhostscriptMarksBox(eps, PictureFormat::Eps, &marks));
  constexpr double kRaster = 0.02;
  EXPECT_GE(marks.left, declared.left - kRaster);
  EXPECT_GE(marks.bottom, declared.bottom - kRaster);
  EXPECT_LE(marks.right, declared.right + kRaster);
  EXPECT_LE(marks.top, declared.top + kRaster);
  if (text != nullptr) {
    EXPECT_NE(GhostscriptText(eps, PictureFormat::Eps).find(text), std::string::npos);
  }
}

inline void ExpectIllustratorReadsBack(const std::string& ai) {
  EXPECT_EQ(GhostscriptNullpageExit(ai, PictureFormat::Illustrator), 0) << ai;
}

inline void ExpectMetafileReadsBack(const std::string& wmf) {
  ASSERT_EQ(std::system("command -v wmf2svg > /dev/null 2>&1"), 0) << "wmf2svg (package libwmf-bin) is not installed";
  const std::string command = "wmf2svg -o '" + wmf + ".svg' '" + wmf + "' > /dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << "wmf2svg rejected " << wmf;
}

// What an independent reader finds in an exported text file: the column
// names of an Igor wave line (none for Excel), the row count and the
// number of fields of every row. The reader is a small Python parser: the
// lines must end in CR LF, an Igor file must be "IGOR", "WAVES /D ...",
// "BEGIN", rows, "END", an Excel file holds rows only, and every field of
// every row is a number.
struct TextExportReading {
  int status = -1;
  std::string columns;  // comma-separated names
  int rows = -1;
  int fields = -1;      // -1 when rows differ in width
  std::string error;
};

inline TextExportReading ReadTextExport(const std::string& path, bool igor) {
  static const char kScript[] = R"PY(
import sys
data = open(sys.argv[1], 'rb').read()
igor = sys.argv[2] == '1'
if data and not data.endswith(b'\r\n'): sys.exit('last line without CR LF')
lines = data.decode('ascii').split('\r\n')[:-1] if data else []
if any('\n' in l or '\r' in l for l in lines): sys.exit('bare line end')
names = []
if igor:
    if len(lines) < 4 or lines[0] != 'IGOR' or lines[2] != 'BEGIN' or lines[-1] != 'END':
        sys.exit('not an Igor text wave file')
    if not lines[1].startswith('WAVES /D '): sys.exit('no wave line')
    names = [n.strip() for n in lines[1][len('WAVES /D '):].split(',')]
    lines = lines[3:-1]
else:
    for l in lines:
        if l in ('IGOR', 'BEGIN', 'END') or l.startswith('WAVES'): sys.exit('Igor line in Excel file')
widths = set()
for l in lines:
    fields = l.split('\t')
    for f in fields: float(f)
    widths.add(len(fields))
if igor and lines and widths != {len(names)}: sys.exit('rows do not match the wave line')
print(','.join(names)); print(len(lines)); print(widths.pop() if len(widths) == 1 else -1)
)PY";
  const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  const std::string script = path + ".py";
  if (FILE* f = std::fopen(script.c_str(), "wb")) {
    std::fputs(kScript, f);
    std::fclose(f);
  }
  const std::string command = python + " '" + script + "' '" + path + "' " + (igor ? "1" : "0") + " 2>&1";
  TextExportReading reading;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return reading;
  std::string out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  reading.status = ::pclose(pipe);
  std::filesystem::remove(script);
  if (reading.status != 0) {
    reading.error = out;
    return reading;
  }
  std::istringstream lines(out);
  std::getline(lines, reading.columns);
  lines >> reading.rows >> reading.fields;
  return reading;
}
