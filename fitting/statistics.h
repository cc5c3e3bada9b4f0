// The statistics of the selected levels: one row per level number from the
// lowest to the highest selected one, with the count, the share of the
// reference time, and the mean, standard deviation, minimum and maximum of
// duration and amplitude; and the rows Export Text writes for them.
#pragma once

#include <cstdint>

#include "fitting/document.h"
#include "framework/base/files.h"

// The most rows a statistics table may have: the span of level numbers
// comes from the event table and could ask for billions of rows.
inline constexpr std::int64_t kMaxStatisticsRows = std::int64_t{1} << 20;

void ResetStatisticsSettings(StatisticsData* data);
void FreeStatisticsRows(StatisticsData* data);

// Rebuilds the rows from the selected levels. Without a selected level, and
// without memory for the rows (message "calculating statistics"), the
// statistics are not available.
void ComputeLevelStatistics(FitDocumentState* document);
// Lowest and highest selected level number; notAvailable and
// selectedLevelCount set by the way.
void FindSelectedLevelNumberRange(const LevelTable* levels, StatisticsData* data, std::int32_t* lowest,
                                  std::int32_t* highest);
void AccumulateLevelStatistics(const LevelTable* levels, StatisticsData* data, const FitSweepTable* sweeps,
                               std::int32_t lowest, std::int32_t highest);

// One row per level number, those of count 0 included. 0, or the write error
// after the file was closed (*file is then kNoFileHandle).
int WriteStatisticsText(const StatisticsData* data, FileHandle* file);

void InitStatisticsUnit();
