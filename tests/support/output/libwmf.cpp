// Reading metafiles back through wmf2svg.
#include "tests/support/output/libwmf.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <utility>

#include "tests/support/read_whole.h"

namespace {

// Turns the five named XML entities back into their characters. The ampersand comes last, so that
// "&amp;lt;" ends as "&lt;" and not as "<".
std::string XmlText(std::string text) {
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : entities) {
    // Searching on from at + 1 passes the character just put in, so "&amp;amp;" becomes "&amp;"
    // and is not undone twice.
    for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
      text.replace(at, std::strlen(entity), plain);
  }
  return text;
}

// The number after the first `key` at or after `from`, 0 without one.
double NumberAfter(const std::string& svg, const std::string& key, std::size_t from) {
  const std::size_t at = svg.find(key, from);
  // strtod stops at the first character that is not part of a number, so width="640" gives 640.
  return at == std::string::npos ? 0.0 : std::strtod(svg.c_str() + at + key.size(), nullptr);
}

}  // namespace

SvgPicture ReadBackByLibwmf(const std::string& wmf) {
  SvgPicture picture;
  const std::string svg = wmf + ".svg";
  // The quotes keep a path with spaces in one piece; the path itself must hold no single quote. On
  // a nonzero status the picture goes back empty.
  if (std::system(("wmf2svg -o '" + svg + "' '" + wmf + "' > /dev/null 2>&1").c_str()) != 0) return picture;
  picture.whole = ReadWhole(svg);
  const std::string& w = picture.whole;
  const std::size_t root = w.find("<svg");
  if (root != std::string::npos) picture.width = NumberAfter(w, "width=\"", root);
  // <text ... transform="matrix(a b c d x y)" ...>text</text>
  for (std::size_t at = w.find("<text"); at != std::string::npos; at = w.find("<text", at + 1)) {
    const std::size_t matrix = w.find("matrix(", at);
    const std::size_t open = w.find('>', at);
    const std::size_t close = w.find("</text>", at);
    // Each search runs to the end of the file, so a piece not found here is missing for every
    // later text too, and the loop can stop.
    if (matrix == std::string::npos || open == std::string::npos || close == std::string::npos) break;
    // 7 is the length of "matrix(". From "matrix(1 0 0 1 30 45)" the last two numbers give x 30
    // and y 45.
    std::istringstream numbers(w.substr(matrix + 7, w.find(')', matrix) - matrix - 7));
    double m[6] = {};
    for (double& v : m) numbers >> v;
    picture.texts.push_back({m[4], m[5], XmlText(w.substr(open + 1, close - open - 1)), at});
  }
  // <rect x="..." y="..." width="..." ...
  for (std::size_t at = w.find("<rect"); at != std::string::npos; at = w.find("<rect", at + 1))
    picture.boxes.push_back({NumberAfter(w, "x=\"", at), NumberAfter(w, "width=\"", at)});
  return picture;
}
