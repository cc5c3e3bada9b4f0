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

struct AmplitudeDurationValues;
struct PlotStyleValues;
struct ScatterScalingValues;
struct ScatterStyleValues;
struct StationaritySettingsValues;
struct StatisticsSettingsValues;

// ---------------------------------------------------------------- Amplitude Scatter Scaling (133)
int RunAmplitudeScatterScalingDialog(WindowRecord* frame);
int ShowAmplitudeScatterScalingDialogBox(WindowRecord* context, ScatterScalingValues& values);
int InitAmplitudeScatterScalingDialog(WindowRecord* context, ScatterScalingValues& values);
int HandleAmplitudeScatterScalingItem(WindowRecord* context, ScatterScalingValues& values, int item);
int FillAmplitudeScatterValueCombo(WindowRecord* context);
void InitAmplitudeScatterScalingDialogUnit();

// ---------------------------------------------------------------- Duration Scatter Scaling (135)
int RunDurationScatterScalingDialog(WindowRecord* frame);
int ShowDurationScatterScalingDialogBox(WindowRecord* context, ScatterScalingValues& values);
int InitDurationScatterScalingDialog(WindowRecord* context, ScatterScalingValues& values);
int HandleDurationScatterScalingItem(WindowRecord* context, ScatterScalingValues& values, int item);
int FillDurationScatterValueCombo(WindowRecord* context);
void InitDurationScatterScalingDialogUnit();

// ---------------------------------------------------------------- Amplitude/Duration Scaling (130)
int RunAmplitudeDurationScalingDialog(WindowRecord* frame);
int ShowAmplitudeDurationScalingDialogBox(WindowRecord* context, AmplitudeDurationValues& values);
int InitAmplitudeDurationScalingDialog(WindowRecord* context, AmplitudeDurationValues& values);
int HandleAmplitudeDurationScalingItem(WindowRecord* context, AmplitudeDurationValues& values, int item);
void InitAmplitudeDurationScalingDialogUnit();

// ---------------------------------------------------------------- Scatter Style (137), three uses
int RunAmplitudeScatterStyleDialog(WindowRecord* frame);
int ShowAmplitudeScatterStyleDialogBox(WindowRecord* context, ScatterStyleValues& values);
int InitAmplitudeScatterStyleDialog(WindowRecord* context, ScatterStyleValues& values);
int HandleAmplitudeScatterStyleItem(WindowRecord* context, ScatterStyleValues& values, int item);
void InitAmplitudeScatterStyleDialogUnit();
int RunDurationScatterStyleDialog(WindowRecord* frame);
int ShowDurationScatterStyleDialogBox(WindowRecord* context, ScatterStyleValues& values);
int InitDurationScatterStyleDialog(WindowRecord* context, ScatterStyleValues& values);
int HandleDurationScatterStyleItem(WindowRecord* context, ScatterStyleValues& values, int item);
void InitDurationScatterStyleDialogUnit();
int RunAmplitudeDurationStyleDialog(WindowRecord* frame);
int ShowAmplitudeDurationStyleDialogBox(WindowRecord* context, ScatterStyleValues& values);
int InitAmplitudeDurationStyleDialog(WindowRecord* context, ScatterStyleValues& values);
int HandleAmplitudeDurationStyleItem(WindowRecord* context, ScatterStyleValues& values, int item);
void InitAmplitudeDurationStyleDialogUnit();

// ---------------------------------------------------------------- Stationarity Style (141)
int RunStationarityStyleDialog(WindowRecord* frame);
int ShowStationarityStyleDialogBox(WindowRecord* context, PlotStyleValues& values);
int InitStationarityStyleDialog(WindowRecord* context, PlotStyleValues& values);
int HandleStationarityStyleItem(WindowRecord* context, PlotStyleValues& values, int item);
void InitStationarityStyleDialogUnit();

// ---------------------------------------------------------------- Stationarity Settings (142)
int RunStationaritySettingsDialog(WindowRecord* frame);
int ShowStationaritySettingsDialogBox(WindowRecord* context, StationaritySettingsValues& values);
int InitStationaritySettingsDialog(WindowRecord* context, StationaritySettingsValues& values);
int HandleStationaritySettingsItem(WindowRecord* context, StationaritySettingsValues& values, int item);
int FillStationarityTypeCombo(WindowRecord* context);
void InitStationaritySettingsDialogUnit();

// ---------------------------------------------------------------- Statistics Settings (138)
int RunStatisticsSettingsDialog(WindowRecord* frame);
int ShowStatisticsSettingsDialogBox(WindowRecord* context, StatisticsSettingsValues& values);
int InitStatisticsSettingsDialog(WindowRecord* context, StatisticsSettingsValues& values);
int HandleStatisticsSettingsItem(WindowRecord* context, StatisticsSettingsValues& values, int item);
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
