// The commands of the Amplitude and Duration menus: their dispatchers,
// Autoscale, Manual Fit and the automatic fit; the menus' dialogs are in
// histogram_dialogs.h.
#pragma once

struct WindowRecord;

// The menus' dispatchers; items without a command are ignored.
void DispatchAmplitudeHistogramMenu(WindowRecord* frame, int item);
void DispatchDurationHistogramMenu(WindowRecord* frame, int item);

void DoAmplitudeAutoscale(WindowRecord* frame);
void DoDurationAutoscale(WindowRecord* frame);
// Manual Fit: the histogram's window in front with its fit-parameters
// window, whichever window the command came from, the histogram's window
// opened where it is closed; nothing without a table.
void OpenAmplitudeFitParameters(WindowRecord* frame);
void OpenDurationFitParameters(WindowRecord* frame);
// Runs the Powell fit from the current components; nothing unless the
// fit-parameters window is open (the item is greyed then). Bins that hold
// no event are not fitted, which the user is told.
void DoAmplitudeAutomaticFit(WindowRecord* frame);
void DoDurationAutomaticFit(WindowRecord* frame);
