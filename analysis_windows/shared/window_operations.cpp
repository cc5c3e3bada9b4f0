/*
 * Hands the window to the framework's child activation, without needing any document.
 */
#include "analysis_windows/shared/window_operations.h"

void ActivateAnalysisWindow(WindowRecord* window) { ActivateChildWindow(window); }
