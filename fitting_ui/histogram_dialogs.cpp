// The settings dialogs of the histogram windows.
#include "fitting_ui/histogram_dialogs.h"

// The dialogs come with their templates; until then the items do nothing.
void RunAmplitudeHistogramScalingDialog(WindowRecord*) {}
void RunDurationHistogramScalingDialog(WindowRecord*) {}
void RunAmplitudeHistogramStyleDialog(WindowRecord*) {}
void RunDurationHistogramStyleDialog(WindowRecord*) {}
void RunAmplitudeFitSettingsDialog(WindowRecord*) {}
void RunDurationFitSettingsDialog(WindowRecord*) {}
void RunDurationCorrectionDialog(WindowRecord*) {}
