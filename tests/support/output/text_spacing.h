// Checking that the texts of a drawn line keep apart, whatever drew them:
// the screen through a recording back-end, or a picture read back by
// Ghostscript or libwmf.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/output/ghostscript.h"
#include "tests/support/output/libwmf.h"

// One text as the screen or a picture sets it: its horizontal extent and
// its baseline.
struct SetText {
  double left, right, baseline;
  std::string text;
};

// Within every line of more than one text, each text starts at least `gap`
// after the one before it ends; returns how many neighbours were checked.
inline int ExpectApart(const std::vector<SetText>& texts, double gap) {
  std::map<double, std::vector<SetText>> lines;
  for (const SetText& t : texts) lines[t.baseline].push_back(t);
  int checked = 0;
  for (auto& [baseline, line] : lines) {
    std::sort(line.begin(), line.end(), [](const SetText& a, const SetText& b) { return a.left < b.left; });
    for (std::size_t i = 1; i < line.size(); ++i, ++checked) {
      EXPECT_GE(line[i].left - line[i - 1].right, gap)
          << "\"" << line[i - 1].text << "\" then \"" << line[i].text << "\" at " << baseline;
    }
  }
  return checked;
}

// The texts of a page as Ghostscript reads them.
inline std::vector<SetText> SetTextsOf(const std::map<int, std::vector<TextSpan>>& lines) {
  std::vector<SetText> texts;
  for (const auto& [baseline, spans] : lines) {
    for (const TextSpan& s : spans) texts.push_back({double(s.left), double(s.right), double(baseline), s.text});
  }
  return texts;
}

// The texts of a metafile as libwmf reads it back, in the picture's units.
// The reader scales the picture as it likes, so the first text, which the
// picture starts `firstLeft` units right of its left edge, gives the scale;
// `width` measures a text in the picture's font.
inline std::vector<SetText> SetTextsOf(const SvgPicture& read, double firstLeft,
                                       const std::function<int(const std::string&)>& width) {
  std::vector<SetText> texts;
  if (read.texts.empty() || read.texts[0].x <= 0) return texts;
  const double units = firstLeft / read.texts[0].x;
  for (const SvgText& t : read.texts) {
    const double left = t.x * units;
    texts.push_back({left, left + width(t.text), t.y, t.text});
  }
  return texts;
}
