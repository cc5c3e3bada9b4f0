// The Data window's own slot handlers: what the kind puts into its
// WindowTypeTable over the common ones.
#include "analysis_windows/data_window.h"
#include "analysis_windows/data_window_mouse.h"
#include "analysis_windows/data_window_scroll.h"

// Home and End have no slots here, so they do not scroll this window.
void FillDataWindowSlots(WindowTypeTable* t) {
  t->OnBeginScroll = BeginDataWindowScroll;
  t->OnScrollLineUp = ScrollDataWindowLineUp;
  t->OnScrollPageUp = ScrollDataWindowPageUp;
  t->OnScrollPageDown = ScrollDataWindowPageDown;
  t->OnScrollLineDown = ScrollDataWindowLineDown;
  t->OnEndScroll = EndDataWindowScroll;
  t->OnMouseDown = HandleDataWindowMouseDown;
  t->OnMouseDrag = HandleDataWindowMouseDrag;
  t->OnMouseUp = HandleDataWindowMouseUp;
  t->OnKeyDown = HandleDataWindowKeyDown;
  t->OnChar = HandleDataWindowChar;
}

void InitDataWindowSlotsUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDataWindowUnit();
}
