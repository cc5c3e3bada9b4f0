#include "common/ui/window_operations.h"

void ActivateAnalysisWindow(WindowRecord* window) {
  ActivateChildWindow(window);
  // Whoever asks for a window wants to see it: a minimised one comes back
  // at its normal size, not only to the front as its caption. It is
  // activated first, so the window that was active before hears that it
  // no longer is.
  if (window && GetPlacementSizeState(window->hwnd) == WindowSizeMinimised) ShowWindowNormal(window);
}

void IgnoreWindowEvent(WindowRecord*) {}
void IgnoreWindowEvent(WindowRecord*, int) {}
void IgnoreWindowEvent(WindowRecord*, int, int) {}
void IgnoreWindowEvent(WindowRecord*, DrawingRecord*) {}
int DeclineWindowEvent(WindowRecord*, int) { return 0; }
int DeclineWindowEvent(WindowRecord*, WindowMessage*) { return 0; }

void FillIgnoredWindowSlots(WindowTypeTable* t) {
  t->OnCreate = IgnoreWindowEvent;
  t->OnMenuCommand = IgnoreWindowEvent;
  t->OnMouseDown = IgnoreWindowEvent;
  t->OnMouseDrag = IgnoreWindowEvent;
  t->OnMouseUp = IgnoreWindowEvent;
  t->OnBeginScroll = IgnoreWindowEvent;
  t->OnScrollLineUp = IgnoreWindowEvent;
  t->OnScrollPageUp = IgnoreWindowEvent;
  t->OnScrollToStart = IgnoreWindowEvent;
  t->OnScrollToEnd = IgnoreWindowEvent;
  t->OnScrollPageDown = IgnoreWindowEvent;
  t->OnScrollLineDown = IgnoreWindowEvent;
  t->OnEndScroll = IgnoreWindowEvent;
  t->OnMove = IgnoreWindowEvent;
  t->OnResize = IgnoreWindowEvent;
  t->OnClose = IgnoreWindowEvent;
  t->OnActivate = IgnoreWindowEvent;
  t->OnPaint = IgnoreWindowEvent;
  t->OnEnable = IgnoreWindowEvent;
  t->OnDialogInit = IgnoreWindowEvent;
  t->OnDialogCommand = IgnoreWindowEvent;
  t->OnKeyDown = DeclineWindowEvent;
  t->OnChar = IgnoreWindowEvent;
  t->OnFilterMessage = DeclineWindowEvent;
  t->OnFrameClose = IgnoreWindowEvent;
}
