// The settings dialogs of the scatter, stationarity and statistics windows
// and the commands of those windows' menus. Each dialog is one module of
// five routines: Run (a context whose owner data is the document and a
// values record on its stack, the dialog, the context freed), Show, Init,
// the item handler and a unit init. The callbacks get the run's values
// record as values; Init loads it from the document, which changes only at
// OK.
#pragma once

#include <cstdint>

#include "fitting/document.h"

// ---------------------------------------------------------------- Amplitude Scatter Scaling (133)
int RunAmplitudeScatterScalingDialog(WindowRecord* frame);
int ShowAmplitudeScatterScalingDialogBox(WindowRecord* context, void* values);
int InitAmplitudeScatterScalingDialog(WindowRecord* context, void* values);
int HandleAmplitudeScatterScalingItem(WindowRecord* context, void* values, int item);
int FillAmplitudeScatterValueCombo(WindowRecord* context);
void InitAmplitudeScatterScalingDialogUnit();

// ---------------------------------------------------------------- Duration Scatter Scaling (135)
int RunDurationScatterScalingDialog(WindowRecord* frame);
int ShowDurationScatterScalingDialogBox(WindowRecord* context, void* values);
int InitDurationScatterScalingDialog(WindowRecord* context, void* values);
int HandleDurationScatterScalingItem(WindowRecord* context, void* values, int item);
int FillDurationScatterValueCombo(WindowRecord* context);
void InitDurationScatterScalingDialogUnit();

// ---------------------------------------------------------------- Amplitude/Duration Scaling (130)
int RunAmplitudeDurationScalingDialog(WindowRecord* frame);
int ShowAmplitudeDurationScalingDialogBox(WindowRecord* context, void* values);
int InitAmplitudeDurationScalingDialog(WindowRecord* context, void* values);
int HandleAmplitudeDurationScalingItem(WindowRecord* context, void* values, int item);
void InitAmplitudeDurationScalingDialogUnit();

// ---------------------------------------------------------------- Scatter Style (137), three uses
int RunAmplitudeScatterStyleDialog(WindowRecord* frame);
int ShowAmplitudeScatterStyleDialogBox(WindowRecord* context, void* values);
int InitAmplitudeScatterStyleDialog(WindowRecord* context, void* values);
int HandleAmplitudeScatterStyleItem(WindowRecord* context, void* values, int item);
void InitAmplitudeScatterStyleDialogUnit();
int RunDurationScatterStyleDialog(WindowRecord* frame);
int ShowDurationScatterStyleDialogBox(WindowRecord* context, void* values);
int InitDurationScatterStyleDialog(WindowRecord* context, void* values);
int HandleDurationScatterStyleItem(WindowRecord* context, void* values, int item);
void InitDurationScatterStyleDialogUnit();
int RunAmplitudeDurationStyleDialog(WindowRecord* frame);
int ShowAmplitudeDurationStyleDialogBox(WindowRecord* context, void* values);
int InitAmplitudeDurationStyleDialog(WindowRecord* context, void* values);
int HandleAmplitudeDurationStyleItem(WindowRecord* context, void* values, int item);
void InitAmplitudeDurationStyleDialogUnit();

// ---------------------------------------------------------------- Stationarity Style (141)
int RunStationarityStyleDialog(WindowRecord* frame);
int ShowStationarityStyleDialogBox(WindowRecord* context, void* values);
int InitStationarityStyleDialog(WindowRecord* context, void* values);
int HandleStationarityStyleItem(WindowRecord* context, void* values, int item);
void InitStationarityStyleDialogUnit();

// ---------------------------------------------------------------- Stationarity Settings (142)
int RunStationaritySettingsDialog(WindowRecord* frame);
int ShowStationaritySettingsDialogBox(WindowRecord* context, void* values);
int InitStationaritySettingsDialog(WindowRecord* context, void* values);
int HandleStationaritySettingsItem(WindowRecord* context, void* values, int item);
int FillStationarityTypeCombo(WindowRecord* context);
void InitStationaritySettingsDialogUnit();

// ---------------------------------------------------------------- Statistics Settings (138)
int RunStatisticsSettingsDialog(WindowRecord* frame);
int ShowStatisticsSettingsDialogBox(WindowRecord* context, void* values);
int InitStatisticsSettingsDialog(WindowRecord* context, void* values);
int HandleStatisticsSettingsItem(WindowRecord* context, void* values, int item);
int FillStatisticsReferenceCombo(WindowRecord* context);
void InitStatisticsSettingsDialogUnit();

// ---------------------------------------------------------------- window menus
int DoAmplitudeScatterScaling(WindowRecord* frame);
int DoAmplitudeScatterStyle(WindowRecord* frame);
int DoDurationScatterScaling(WindowRecord* frame);
int DoDurationScatterStyle(WindowRecord* frame);
int DoAmplitudeDurationScaling(WindowRecord* frame);
int DoAmplitudeDurationStyle(WindowRecord* frame);
int DoStationaritySettings(WindowRecord* frame);
int DoStationarityStyle(WindowRecord* frame);
int DoStatisticsSettings(WindowRecord* frame);

// The colour choosers of the Colors popups: 1 and the colour when one was
// chosen, 0 when cancelled. Storing and refreshing are the caller's.
int ChooseAmplitudeScatterColor(FitDocumentState* document, std::int32_t item, RgbColor* chosen);
int ChooseDurationScatterColor(FitDocumentState* document, std::int32_t item, RgbColor* chosen);
int ChooseAmplitudeDurationColor(FitDocumentState* document, std::int32_t item, RgbColor* chosen);
int ChooseStationarityColor(FitDocumentState* document, std::int32_t item, RgbColor* chosen);
int ChooseStatisticsColor(FitDocumentState* document, std::int32_t item, RgbColor* chosen);

// The menus "A&mplitudeScatter", "&DurationScatter", "S&catter",
// "Statio&narity" and "S&tatistics", by item number.
void DispatchAmplitudeScatterMenu(WindowRecord* frame, int item);
void DispatchDurationScatterMenu(WindowRecord* frame, int item);
void DispatchAmplitudeDurationMenu(WindowRecord* frame, int item);
void DispatchStationarityMenu(WindowRecord* frame, int item);
void DispatchStatisticsMenu(WindowRecord* frame, int item);

void InitPlotCommandsUnit();
