// The four dialogs that set up a histogram, each twice: "Histogram Filter"
// (which bins take part), "Histogram Scaling" (axes, bin width and the
// length of the width bars), "Histogram Fit Settings" (tolerance and
// iteration limit of the automatic fit) and "Histogram Style" (bars, fit
// curves, axes and labels). Each run keeps its values and field errors in a
// record of its own, which the callbacks get as values.
#pragma once

#include <cstdint>

struct AmplitudeHistogram;
struct DocumentState;
struct HistogramFilterValues;
struct HistogramScalingValues;
struct WindowRecord;

// ---- Sweep Histogram
void RunSweepHistogramFilterDialog(WindowRecord* frame);
void RunSweepHistogramScalingDialog(WindowRecord* frame);
void RunSweepHistogramFitSettingsDialog(WindowRecord* frame);
void RunSweepHistogramStyleDialog(WindowRecord* frame);
int ShowSweepHistogramFilterDialogBox(WindowRecord* context, void* values);
int ShowSweepHistogramScalingDialogBox(WindowRecord* context, void* values);
int ShowSweepHistogramFitSettingsDialogBox(WindowRecord* context, void* values);
int ShowSweepHistogramStyleDialogBox(WindowRecord* context, void* values);
int InitSweepHistogramFilterDialog(WindowRecord* context, void* values);
int InitSweepHistogramScalingDialog(WindowRecord* context, void* values);
int InitSweepHistogramFitSettingsDialog(WindowRecord* context, void* values);
int InitSweepHistogramStyleDialog(WindowRecord* context, void* values);
int HandleSweepHistogramFilterItem(WindowRecord* context, void* values, int itemId);
int HandleSweepHistogramScalingItem(WindowRecord* context, void* values, int itemId);
int HandleSweepHistogramFitSettingsItem(WindowRecord* context, void* values, int itemId);
int HandleSweepHistogramStyleItem(WindowRecord* context, void* values, int itemId);
int FillSweepHistogramFilterCombo(WindowRecord* context);
// Stores the range and mode, the range in order; false (nothing stored)
// when all three are what the histogram holds.
bool SetSweepHistogramFilterRange(AmplitudeHistogram* histogram, double low, double high, std::uint8_t mode);
void ApplySweepHistogramFilter(DocumentState* document, const HistogramFilterValues& values);
void ApplySweepHistogramScaling(DocumentState* document, const HistogramScalingValues& values);

// ---- Selection Histogram
void RunSelectionHistogramFilterDialog(WindowRecord* frame);
void RunSelectionHistogramScalingDialog(WindowRecord* frame);
void RunSelectionHistogramFitSettingsDialog(WindowRecord* frame);
void RunSelectionHistogramStyleDialog(WindowRecord* frame);
int ShowSelectionHistogramFilterDialogBox(WindowRecord* context, void* values);
int ShowSelectionHistogramScalingDialogBox(WindowRecord* context, void* values);
int ShowSelectionHistogramFitSettingsDialogBox(WindowRecord* context, void* values);
int ShowSelectionHistogramStyleDialogBox(WindowRecord* context, void* values);
int InitSelectionHistogramFilterDialog(WindowRecord* context, void* values);
int InitSelectionHistogramScalingDialog(WindowRecord* context, void* values);
int InitSelectionHistogramFitSettingsDialog(WindowRecord* context, void* values);
int InitSelectionHistogramStyleDialog(WindowRecord* context, void* values);
int HandleSelectionHistogramFilterItem(WindowRecord* context, void* values, int itemId);
int HandleSelectionHistogramScalingItem(WindowRecord* context, void* values, int itemId);
int HandleSelectionHistogramFitSettingsItem(WindowRecord* context, void* values, int itemId);
int HandleSelectionHistogramStyleItem(WindowRecord* context, void* values, int itemId);
int FillSelectionHistogramFilterCombo(WindowRecord* context);
bool SetSelectionHistogramFilterRange(AmplitudeHistogram* histogram, double low, double high, std::uint8_t mode);
void ApplySelectionHistogramFilter(DocumentState* document, const HistogramFilterValues& values);
void ApplySelectionHistogramScaling(DocumentState* document, const HistogramScalingValues& values);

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
