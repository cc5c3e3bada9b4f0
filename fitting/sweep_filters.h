// Selecting sweeps: the sweep criteria turned into the flag words of the
// sweep records, and the setters the "Filter Sweeps" dialog stores through.
#pragma once

#include <cstdint>

#include "fitting/sweep_table.h"

void ClearSweepFilterFlags(FitSweepTable* table);
// File, index, relevant value and tag value, each by its mode; then the
// selected count of the table.
void ApplySweepFilters(FitSweepTable* table);

// Outside marks value < low or value > high, Inside low <= value <= high.
// File and index share one bit.
void ExcludeSweepsOutsideFileRange(FitSweepTable* table);
void ExcludeSweepsInsideFileRange(FitSweepTable* table);
void ExcludeSweepsOutsideIndexRange(FitSweepTable* table);
void ExcludeSweepsInsideIndexRange(FitSweepTable* table);
void ExcludeSweepsOutsideRelevantRange(FitSweepTable* table);
void ExcludeSweepsInsideRelevantRange(FitSweepTable* table);
void ExcludeSweepsOutsideTagRange(FitSweepTable* table);
void ExcludeSweepsInsideTagRange(FitSweepTable* table);

// As the level setters: false when nothing changes, else the ordered pair
// and the mode are stored.
bool SetSweepFileCriterion(FitSweepTable* table, std::int32_t low, std::int32_t high, std::uint8_t mode);
bool SetSweepIndexCriterion(FitSweepTable* table, std::int32_t low, std::int32_t high, std::uint8_t mode);
bool SetSweepRelevantValueCriterion(FitSweepTable* table, double low, double high, std::uint8_t mode);
bool SetSweepTagCriterion(FitSweepTable* table, double low, double high, std::uint8_t mode);
