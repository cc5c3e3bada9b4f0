// The drawing record handed to paint handlers: a device context with the
// font, pen and brush that the program made for it (none when 0).
#pragma once

#include "platform/core/core.h"

struct DrawingRecord {
  plat::DrawContext dc;
  void* font;
  void* pen;
  void* brush;
};
