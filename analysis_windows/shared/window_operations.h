// Window operations that both programs use on their analysis windows and
// that know neither program's document.
#pragma once

#include "framework/window.h"

// Brings an open analysis window to the front and gives it the focus.
void ActivateAnalysisWindow(WindowRecord* window);
