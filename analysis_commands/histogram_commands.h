// The commands of the two histogram menus: AutoScale, the dialogs, Manual
// Fit, the automatic mixture fit and Set Detection; and the fit host through
// which the fit engine has its progress drawn.
#pragma once

#include <cstdint>

#include "numerics/fit/fit_methods.h"

struct WindowRecord;

// The host the program installs with SetFitHost: it draws a fit's progress
// in the windows of the frame.
const FitHost* HistogramFitHost();
// The four method tables (sweep histogram, selection histogram, baseline,
// segments), filled once.
const FitMethodTable* HistogramFitMethods();
// The hooks of the baseline fit run: the wait cursor, Ctrl+Break for the
// Data window, and the stop messages.
const FitRunHooks* BaselineFitRunHooks();
// Installs the host and fills the tables; run once at start-up.
void InstallHistogramFitHost();

void AutoscaleSweepHistogram(WindowRecord* frame);
void AutoscaleSelectionHistogram(WindowRecord* frame);
// Automatic Fit: only while the histogram's Fit Parameters window is open;
// a histogram whose included bins count nothing is not fitted, which the
// user is told.
void FitSweepHistogram(WindowRecord* frame);
void FitSelectionHistogram(WindowRecord* frame);
// The fit itself (which: 0 sweep, 1 selection): the histogram's terms are
// the start values and receive the result. Returns the engine's stop reason,
// or -1 when there was nothing to fit (no terms, more than ten, no bins).
std::int32_t RunHistogramFit(WindowRecord* frame, std::int32_t which);
// Set Detection: threshold and noise estimate from the sweep histogram's
// terms; nothing while its Fit Parameters window is closed (its item greyed).
void SetDetectionFromFit(WindowRecord* frame);
// The dialogs of the two menus, and Manual Fit: the histogram window in
// front with its Fit Parameters window, whichever window the command came
// from, the histogram window opened where it is closed. The Sweep
// Histogram's needs a loaded sweep (its item is greyed without one); the
// Selection Histogram's asks for the segments where none are loaded.
void DoSweepHistogramScaling(WindowRecord* frame);
void DoSweepHistogramStyle(WindowRecord* frame);
void DoSweepHistogramFilter(WindowRecord* frame);
void DoSweepHistogramFitSettings(WindowRecord* frame);
void OpenSweepFitParameters(WindowRecord* frame);
void DoSelectionHistogramScaling(WindowRecord* frame);
void DoSelectionHistogramStyle(WindowRecord* frame);
void DoSelectionHistogramFilter(WindowRecord* frame);
void DoSelectionHistogramFitSettings(WindowRecord* frame);
void OpenSelectionFitParameters(WindowRecord* frame);

void DispatchSweepHistogramMenu(WindowRecord* frame, int item);
void DispatchSelectionHistogramMenu(WindowRecord* frame, int item);
void InitSweepHistogramCommandsModule();
void InitSelectionHistogramCommandsModule();
