// The settings dialogs of the histogram windows: "Histogram Style", "Fit
// Settings", "Amplitude Histogram Scaling", "Duration Histogram Scaling" and
// "Correction". Each takes the frame; OK stores the fields, rebuilds what
// they change and marks the windows that show it; Cancel stores nothing.
#pragma once

struct WindowRecord;

void RunAmplitudeHistogramScalingDialog(WindowRecord* frame);
void RunDurationHistogramScalingDialog(WindowRecord* frame);
void RunAmplitudeHistogramStyleDialog(WindowRecord* frame);
void RunDurationHistogramStyleDialog(WindowRecord* frame);
void RunAmplitudeFitSettingsDialog(WindowRecord* frame);
void RunDurationFitSettingsDialog(WindowRecord* frame);
void RunDurationCorrectionDialog(WindowRecord* frame);
