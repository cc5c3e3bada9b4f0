// Whether a box's words were drawn: the dark pixels of one of its controls,
// and how far a line of words reaches in it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/text_layout.h"
#include "platform/windraw/windraw.h"

inline int InkOf(plat::WinId box, std::int32_t id) {
  const plat::Image* img = plat::GetBackingImage(plat::GetDialogItem(box, id));
  int ink = 0;
  if (img)
    for (int y = 0; y < img->height; ++y)
      for (int x = 0; x < img->width; ++x) ink += img->at(x, y) == 0;
  return ink;
}

// The ink of a message box's words: the least of its text's and its OK
// button's, so 0 where either was left undrawn.
inline int WordsInkOf(plat::WinId box) {
  return std::min(InkOf(box, plat::kMessageBoxTextId), InkOf(box, plat::kAnswerOk));
}

// The columns, left of `right`, in which a control drew something darker
// than middle grey between rows `top` and `bottom`: from the first to one
// past the last (both 0 where it drew nothing there).
struct InkColumns {
  int first = 0, reach = 0;
};
inline InkColumns InkColumnsOf(plat::WinId control, int top, int bottom, int right) {
  InkColumns ink;
  const plat::Image* img = plat::GetBackingImage(control);
  if (!img) return ink;
  bool any = false;
  for (int y = std::max(0, top); y < std::min(bottom, img->height); ++y)
    for (int x = 0; x < std::min(right, img->width); ++x) {
      const plat::Color p = img->at(x, y);
      if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) >= 0x180) continue;
      ink.first = any ? std::min(ink.first, x) : x;
      ink.reach = std::max(ink.reach, x + 1);
      any = true;
    }
  return ink;
}

// Whether the one line of words a control drew between rows `top` and
// `bottom`, left of `right`, is `text` as it is: its ink is as wide as that
// text, give or take the blank a glyph may leave at either end, and not as
// narrow as the text with one character dropped ('&' taken for a letter's
// marker is a narrow one, yet wider than what is given).
inline ::testing::AssertionResult DrawnAsGiven(plat::WinId control, const std::string& text, int top, int bottom,
                                               int right) {
  const InkColumns ink = InkColumnsOf(control, top, bottom, right);
  const int width = plat::DialogTextWidth(text);
  const int drawn = ink.reach - ink.first;
  if (drawn > width || drawn < width - 3)
    return ::testing::AssertionFailure() << "\"" << text << "\" drawn " << drawn << " pixels wide, as given " << width;
  return ::testing::AssertionSuccess();
}
