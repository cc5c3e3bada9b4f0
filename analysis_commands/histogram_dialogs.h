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
struct HistogramFitSettingsValues;
struct HistogramScalingValues;
struct HistogramStyleValues;
struct WindowRecord;

// ---- Sweep Histogram
void RunSweepHistogramFilterDialog(WindowRecord* frame);
void RunSweepHistogramScalingDialog(WindowRecord* frame);
void RunSweepHistogramFitSettingsDialog(WindowRecord* frame);
void RunSweepHistogramStyleDialog(WindowRecord* frame);
int ShowSweepHistogramFilterDialogBox(WindowRecord* context, HistogramFilterValues& values);
int ShowSweepHistogramScalingDialogBox(WindowRecord* context, HistogramScalingValues& values);
int ShowSweepHistogramFitSettingsDialogBox(WindowRecord* context, HistogramFitSettingsValues& values);
int ShowSweepHistogramStyleDialogBox(WindowRecord* context, HistogramStyleValues& values);
int InitSweepHistogramFilterDialog(WindowRecord* context, HistogramFilterValues& values);
int InitSweepHistogramScalingDialog(WindowRecord* context, HistogramScalingValues& values);
int InitSweepHistogramFitSettingsDialog(WindowRecord* context, HistogramFitSettingsValues& values);
int InitSweepHistogramStyleDialog(WindowRecord* context, HistogramStyleValues& values);
int HandleSweepHistogramFilterItem(WindowRecord* context, HistogramFilterValues& values, int itemId);
int HandleSweepHistogramScalingItem(WindowRecord* context, HistogramScalingValues& values, int itemId);
int HandleSweepHistogramFitSettingsItem(WindowRecord* context, HistogramFitSettingsValues& values, int itemId);
int HandleSweepHistogramStyleItem(WindowRecord* context, HistogramStyleValues& values, int itemId);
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
int ShowSelectionHistogramFilterDialogBox(WindowRecord* context, HistogramFilterValues& values);
int ShowSelectionHistogramScalingDialogBox(WindowRecord* context, HistogramScalingValues& values);
int ShowSelectionHistogramFitSettingsDialogBox(WindowRecord* context, HistogramFitSettingsValues& values);
int ShowSelectionHistogramStyleDialogBox(WindowRecord* context, HistogramStyleValues& values);
int InitSelectionHistogramFilterDialog(WindowRecord* context, HistogramFilterValues& values);
int InitSelectionHistogramScalingDialog(WindowRecord* context, HistogramScalingValues& values);
int InitSelectionHistogramFitSettingsDialog(WindowRecord* context, HistogramFitSettingsValues& values);
int InitSelectionHistogramStyleDialog(WindowRecord* context, HistogramStyleValues& values);
int HandleSelectionHistogramFilterItem(WindowRecord* context, HistogramFilterValues& values, int itemId);
int HandleSelectionHistogramScalingItem(WindowRecord* context, HistogramScalingValues& values, int itemId);
int HandleSelectionHistogramFitSettingsItem(WindowRecord* context, HistogramFitSettingsValues& values, int itemId);
int HandleSelectionHistogramStyleItem(WindowRecord* context, HistogramStyleValues& values, int itemId);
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
