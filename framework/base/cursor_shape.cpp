// The cursor-shape hook and the two shapes the programs ask for.
#include "framework/base/cursor_shape.h"

namespace {

// The window system's own: installed once at its start.
CursorShapeHook g_cursorHook = nullptr;

}  // namespace

void SetCursorShapeHook(CursorShapeHook hook) { g_cursorHook = hook; }
void ShowArrowCursor() {
  if (g_cursorHook) g_cursorHook(0);
}
void ShowWaitCursor() {
  if (g_cursorHook) g_cursorHook(1);
}
