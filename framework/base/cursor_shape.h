// The mouse cursor's shape around long operations (opening a file, saving
// the event table, fits, detection, HMM runs): the hour-glass first, the
// arrow afterwards. The floors below the window system set it through a
// hook that the window system installs, so they need no window header.
#pragma once

// The window system installs the function that changes the mouse cursor
// (0 arrow, 1 hour-glass); without one these do nothing.
using CursorShapeHook = void (*)(int shape);
void SetCursorShapeHook(CursorShapeHook hook);
void ShowArrowCursor();
void ShowWaitCursor();
