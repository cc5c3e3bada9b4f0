// The settings of the three scatter plots (amplitude and duration against a
// level or sweep quantity, amplitude against duration), where a level's
// point lies on each, and the rows Export Text writes for the scatter plots
// and for the Level and Sweep tables.
#pragma once

#include <cstdint>

#include "fitting/document.h"
#include "framework/base/files.h"

void ResetAmplitudeScatterSettings(AmplitudeScatterSettings* settings);
void ResetDurationScatterSettings(DurationScatterSettings* settings);
void ResetScatterPlotSettings(ScatterPlotSettings* settings);

// The plot area of a scatter window's last layout, device units; a point on
// any edge is inside.
struct FitScatterPlotArea {
  double plotLeft;
  double plotRight;
  double plotTop;
  double plotBottom;
};

// A level's point on each plot: its two values (as Export Text writes them)
// and its device position. False when the level has no point there: a
// duration of exactly 0, a duration that is not positive on a log axis, or a
// sweep quantity of a sweep that has no record.
struct FitScatterPoint {
  double x;  // value of the x quantity
  double y;  // value of the y quantity
  double deviceX;
  double deviceY;
};
bool LocateAmplitudeScatterPoint(const AmplitudeScatterSettings* settings, const FitScatterPlotArea* area,
                                 const FitSweepTable* sweeps, const LevelRecord* level, FitScatterPoint* point);
bool LocateDurationScatterPoint(const DurationScatterSettings* settings, const FitScatterPlotArea* area,
                                const FitSweepTable* sweeps, const LevelRecord* level, FitScatterPoint* point);
bool LocateScatterPlotPoint(const ScatterPlotSettings* settings, const FitScatterPlotArea* area,
                            const LevelRecord* level, FitScatterPoint* point);

// The rows of the selected levels whose points lie inside the plot area. 0,
// or the write error after the file was closed (*file is then kNoFileHandle).
int WriteAmplitudeScatterText(const AmplitudeScatterSettings* settings, const FitScatterPlotArea* area,
                              const FitSweepTable* sweeps, const LevelTable* levels, FileHandle* file);
int WriteDurationScatterText(const DurationScatterSettings* settings, const FitScatterPlotArea* area,
                             const FitSweepTable* sweeps, const LevelTable* levels, FileHandle* file);
int WriteScatterPlotText(const ScatterPlotSettings* settings, const FitScatterPlotArea* area,
                         const LevelTable* levels, FileHandle* file);
// Levels first .. end - 1 (selected or not), up to the last record; 0 or the
// write error as above.
int WriteLevelListText(const LevelTable* levels, FileHandle* file, std::int32_t first, std::int32_t end);
// Sweeps first .. last inclusive (selected or not), up to the last record;
// 0, or the write error (the file closed, *file kNoFileHandle).
int WriteFitSweepListText(const FitSweepTable* sweeps, FileHandle* file, std::int32_t first, std::int32_t last);

void InitAmplitudeScatterUnit();
void InitDurationScatterUnit();
void InitScatterPlotUnit();
