// The Data window's two scroll bars: the thumbs set from the view, and the
// scroll slots, which move only the thumb until the scroll ends and the view
// follows it.
#pragma once

#include "framework/window.h"

// Put the thumb where a display start (s) or a top current (A) lies.
void UpdateDataHorizontalScrollPosition(WindowRecord* window, double time);
void UpdateDataVerticalScrollPosition(WindowRecord* window, double current);

// The slots; bar is ScrollBarVertical or ScrollBarHorizontal.
void BeginDataWindowScroll(WindowRecord* window, int bar);
void ScrollDataWindowLineUp(WindowRecord* window, int bar);
void ScrollDataWindowPageUp(WindowRecord* window, int bar);
void ScrollDataWindowPageDown(WindowRecord* window, int bar);
void ScrollDataWindowLineDown(WindowRecord* window, int bar);
void EndDataWindowScroll(WindowRecord* window, int bar);
