// Whether a box's words were drawn: the dark pixels of one of its controls.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/dialogs/dialogs.h"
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
