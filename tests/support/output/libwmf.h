// Metafiles read back by libwmf's wmf2svg, a reader that did not write them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A picture as wmf2svg reads it back: each text with its start and
// baseline in the SVG's units, in drawing order, the rectangles (a list's
// row boxes) in the same units, and the width the SVG declares for the
// whole picture.
struct SvgText {
  double x;
  double y;
  std::string text;
  std::size_t offset;  // in the SVG file
};
struct SvgBox {
  double x;
  double width;
};
struct SvgPicture {
  std::vector<SvgText> texts;
  std::vector<SvgBox> boxes;
  double width = 0;
  std::string whole;  // empty when wmf2svg refused the file
};

// Converts wmf into wmf + ".svg" and reads that.
SvgPicture ReadBackByLibwmf(const std::string& wmf);
