// The settings dialogs of the fitting program's scatter, stationarity and
// statistics windows: resource ids and control ids.
#pragma once

#include <span>

#include "platform/res/dialog_template.h"

// Every one of these dialogs ends with OK (1) or Cancel (2).
enum PlotDialogButton : int { kPlotDialogOk = 1, kPlotDialogCancel = 2 };

// "Amplitude Scatter Scaling" and "Duration Scatter Scaling" share their
// layout: the x quantity and its linear axis, then the y axis, then the
// marker size.
inline constexpr int kAmplitudeScatterScalingDialogId = 133;
inline constexpr int kDurationScatterScalingDialogId = 135;
enum ScatterScalingItem : int {
  kScatterScalingValue = 4,
  kScatterScalingXMinimum = 6,
  kScatterScalingXTicks = 8,
  kScatterScalingXPerTick = 10,
  kScatterScalingYMinimum = 13,  // pA, or the decade of the duration axis
  kScatterScalingYTicks = 15,    // tick marks, or decades
  kScatterScalingYPerTick = 17,  // pA per tick, or ticks per decade
  kScatterScalingSymbolSize = 19,
};

// "Amplitude/Duration Scaling": a logarithmic x axis and a linear y axis.
inline constexpr int kAmplitudeDurationScalingDialogId = 130;
enum AmplitudeDurationScalingItem : int {
  kAmplitudeDurationXMinimum = 5,
  kAmplitudeDurationXDecades = 7,
  kAmplitudeDurationXTicksPerDecade = 9,
  kAmplitudeDurationYMinimum = 12,
  kAmplitudeDurationYTicks = 14,
  kAmplitudeDurationYPerTick = 16,
  kAmplitudeDurationSymbolSize = 18,
};

// "Scatter Style", for the three scatter windows.
inline constexpr int kScatterStyleDialogId = 137;
enum ScatterStyleItem : int { kScatterStyleAxes = 3, kScatterStyleLabels = 4 };

inline constexpr int kStationarityStyleDialogId = 141;
enum StationarityStyleItem : int { kStationarityStyleAxes = 4, kStationarityStyleLabels = 5 };

inline constexpr int kStationaritySettingsDialogId = 142;
enum StationaritySettingsItem : int { kStationaritySettingsType = 3, kStationaritySettingsTau = 5 };

inline constexpr int kStatisticsSettingsDialogId = 138;
enum StatisticsSettingsItem : int { kStatisticsSettingsReference = 3 };

std::span<const plat::res::DialogTemplate* const> PirnelPlotDialogs();
