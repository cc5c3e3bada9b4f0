// Layout of the drawing objects, shared by the context code of this folder.
#pragma once

#include <cairo.h>

#include "platform/gfx/gfx.h"

namespace plat {

struct PenObj {
  PenStyle style;
  int width;
  Color color;
  bool stock;
  int selections = 0;
  bool deletePending = false;
};

struct BrushObj {
  Color color;
  bool hollow;
  bool stock;
  int selections = 0;
  bool deletePending = false;
};

struct FontObj {
  FontSpec spec;
  bool stock = false;
  int selections = 0;
  bool deletePending = false;
  cairo_scaled_font_t* scaled = nullptr;
};

// A context let go of the object: an object deleted while selected goes now.
void ReleaseSelection(PenObj* p);
void ReleaseSelection(BrushObj* b);
void ReleaseSelection(FontObj* f);

}  // namespace plat
