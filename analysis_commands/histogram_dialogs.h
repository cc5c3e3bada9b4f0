// The four dialogs that set up a histogram, each twice: "Histogram Filter"
// (which bins take part), "Histogram Scaling" (axes, bin width and the
// length of the width bars), "Histogram Fit Settings" (tolerance and
// iteration limit of the automatic fit) and "Histogram Style" (bars, fit
// curves, axes and labels). The Selection and Sweep modules keep their
// values and field errors apart.
#pragma once

#include <cstdint>

struct AmplitudeHistogram;
struct DocumentState;
struct WindowRecord;

// ---- Sweep Histogram
void RunSweepHistogramFilterDialog(WindowRecord* frame);
void RunSweepHistogramScalingDialog(WindowRecord* frame);
void RunSweepHistogramFitSettingsDialog(WindowRecord* frame);
void RunSweepHistogramStyleDialog(WindowRecord* frame);
int ShowSweepHistogramFilterDialogBox(WindowRecord* context);
int ShowSweepHistogramScalingDialogBox(WindowRecord* context);
int ShowSweepHistogramFitSettingsDialogBox(WindowRecord* context);
int ShowSweepHistogramStyleDialogBox(WindowRecord* context);
int InitSweepHistogramFilterDialog(WindowRecord* context);
int InitSweepHistogramScalingDialog(WindowRecord* context);
int InitSweepHistogramFitSettingsDialog(WindowRecord* context);
int InitSweepHistogramStyleDialog(WindowRecord* context);
int HandleSweepHistogramFilterItem(WindowRecord* context, int itemId);
int HandleSweepHistogramScalingItem(WindowRecord* context, int itemId);
int HandleSweepHistogramFitSettingsItem(WindowRecord* context, int itemId);
int HandleSweepHistogramStyleItem(WindowRecord* context, int itemId);
int FillSweepHistogramFilterCombo(WindowRecord* context);
// Stores the range and mode, the range in order; false (nothing stored)
// when all three are what the histogram holds.
bool SetSweepHistogramFilterRange(AmplitudeHistogram* histogram, double low, double high, std::uint8_t mode);
void ApplySweepHistogramFilter(DocumentState* document);
void ApplySweepHistogramScaling(DocumentState* document);

// ---- Selection Histogram
void RunSelectionHistogramFilterDialog(WindowRecord* frame);
void RunSelectionHistogramScalingDialog(WindowRecord* frame);
void RunSelectionHistogramFitSettingsDialog(WindowRecord* frame);
void RunSelectionHistogramStyleDialog(WindowRecord* frame);
int ShowSelectionHistogramFilterDialogBox(WindowRecord* context);
int ShowSelectionHistogramScalingDialogBox(WindowRecord* context);
int ShowSelectionHistogramFitSettingsDialogBox(WindowRecord* context);
int ShowSelectionHistogramStyleDialogBox(WindowRecord* context);
int InitSelectionHistogramFilterDialog(WindowRecord* context);
int InitSelectionHistogramScalingDialog(WindowRecord* context);
int InitSelectionHistogramFitSettingsDialog(WindowRecord* context);
int InitSelectionHistogramStyleDialog(WindowRecord* context);
int HandleSelectionHistogramFilterItem(WindowRecord* context, int itemId);
int HandleSelectionHistogramScalingItem(WindowRecord* context, int itemId);
int HandleSelectionHistogramFitSettingsItem(WindowRecord* context, int itemId);
int HandleSelectionHistogramStyleItem(WindowRecord* context, int itemId);
int FillSelectionHistogramFilterCombo(WindowRecord* context);
bool SetSelectionHistogramFilterRange(AmplitudeHistogram* histogram, double low, double high, std::uint8_t mode);
void ApplySelectionHistogramFilter(DocumentState* document);
void ApplySelectionHistogramScaling(DocumentState* document);

// The module inits, four per histogram.
void InitSweepHistogramFilterModule();
void InitSweepHistogramScalingModule();
void InitSweepHistogramFitSettingsModule();
void InitSweepHistogramStyleModule();
void InitSelectionHistogramFilterModule();
void InitSelectionHistogramScalingModule();
void InitSelectionHistogramFitSettingsModule();
void InitSelectionHistogramStyleModule();
void InitSweepHistogramDialogModules();
void InitSelectionHistogramDialogModules();
