// Laying out text of dialogs: lines broken at line ends and wrapped at a
// width, and the message box sized to its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/core/geometry.h"

namespace plat {

// One line of a laid-out text: bytes [start, start + length) of the text,
// without the line end and without the blanks where it was wrapped.
struct TextLine {
  std::size_t start = 0;
  std::size_t length = 0;
  std::int32_t width = 0;  // pixels
};
using TextMeasure = std::function<std::int32_t(std::string_view)>;

// Breaks at CR LF, LF and a lone CR; within a paragraph wraps at blanks so
// that no line is wider than maxWidth; a word wider than maxWidth alone is
// cut between characters (never inside a UTF-8 sequence). An empty text, or
// an empty paragraph, gives an empty line; a final line end adds none.
std::vector<TextLine> BreakTextIntoLines(std::string_view text, std::int32_t maxWidth, const TextMeasure& measure);

// The font of dialogs and message boxes.
std::int32_t DialogTextWidth(std::string_view text);
std::int32_t DialogLineHeight();
// Whether the font can show the text now (see FontCanShowText): a text it
// lacks the memory for would measure and draw as nothing.
bool DialogFontCanShow(std::string_view text);

// Everything of a message box in pixels of its client area.
struct MessageBoxLayout {
  std::int32_t clientWidth = 0, clientHeight = 0;
  Rect icon;  // empty without an icon
  Rect text;
  std::vector<TextLine> lines;
  std::int32_t lineHeight = 0;
  std::vector<Rect> buttons;
};
// buttonCount 1-3; captionWidth: the pixels the caption's text needs. The box
// keeps inside a screen of the given size: a text too tall for it is wrapped
// wider before anything is cut.
MessageBoxLayout LayoutMessageBox(std::string_view text, int buttonCount, bool hasIcon, std::int32_t captionWidth,
                                  std::int32_t screenWidth, std::int32_t screenHeight);

}  // namespace plat
