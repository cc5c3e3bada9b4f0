// Window operations that both programs use on their analysis windows and
// that know neither program's document.
#pragma once

#include "framework/drawing_record.h"
#include "framework/window.h"

// Brings an open analysis window to the front and gives it the focus; a
// minimised one is restored to its normal size first.
void ActivateAnalysisWindow(WindowRecord* window);

// What a window kind puts into the slots it does not use: the ignoring
// handlers do nothing, the declining ones say that the key or message was
// not taken.
void IgnoreWindowEvent(WindowRecord* window);
void IgnoreWindowEvent(WindowRecord* window, int value);
void IgnoreWindowEvent(WindowRecord* window, int first, int second);
void IgnoreWindowEvent(WindowRecord* window, DrawingRecord* drawing);
int DeclineWindowEvent(WindowRecord* window, int virtualKey);
int DeclineWindowEvent(WindowRecord* frame, WindowMessage* message);
// Puts those handlers into all 25 slots; the kind then sets its own.
void FillIgnoredWindowSlots(WindowTypeTable* table);
