/*
 * Groups the selected levels by level number and reduces each group to a count, a share of time
 * and summary values of duration and amplitude. A first pass finds the span of level numbers,
 * which fixes the number of rows; a second adds each level to its row; a last loop turns the sums
 * into results. During the second pass the mean and deviation fields hold the running sum and sum
 * of squares, so the steps cannot be reordered. The rows are owned by the statistics data and
 * replaced on each computation, which relies on the level and sweep flags being up to date.
 */
#include "fitting/statistics.h"

#include <cmath>
#include <string>

#include "fitting/messages.h"
#include "fitting/text_rows.h"

namespace {

// Adds one value to the running sum, sum of squares, minimum and maximum.
void AddValue(double v, bool first, double* sum, double* squares, double* minimum, double* maximum) {
  // The first value sets all four fields, so nothing they held before matters and no starting
  // extremes are needed.
  if (first) {
    *sum = v;
    *squares = v * v;
    *minimum = v;
    *maximum = v;
    return;
  }
  // One value cannot be both below the minimum and above the maximum, as the first value made them
  // equal.
  if (v < *minimum) {
    *minimum = v;
  } else if (v > *maximum) {
    *maximum = v;
  }
  *sum += v;
  *squares += v * v;
}

// Turns the running sums of n values into the mean and standard deviation.
void Finish(std::int32_t n, double* sum, double* squares) {
  // An empty group has nothing valid in its fields; zeros replace them and the division by n is
  // avoided.
  if (n <= 0) {
    *sum = 0.0;
    *squares = 0.0;
    return;
  }
  double sd = 0.0;
  if (n > 1) {
    // Sample variance with n - 1. For 1, 2 and 3 the sum is 6 and the squares 14, so (14 - 36 / 3)
    // / 2 = 1. A single value keeps a deviation of 0.
    const double variance = (*squares - *sum * *sum / n) / (n - 1);
    // Rounding can push the difference slightly below zero for nearly equal values, and the root
    // would then be NaN.
    sd = variance > 0.0 ? std::sqrt(variance) : 0.0;
  }
  *sum /= n;
  *squares = sd;
}

// The time that the probabilities are shares of: whole sweeps or their relevant spans, selected
// sweeps only, or else the durations gathered in the rows.
double ReferenceTime(const StatisticsData* data, const FitSweepTable* sweeps, std::int64_t rowCount) {
  double total = 0.0;
  switch (data->reference) {
    case StatisticsReferenceSweep:
    case StatisticsReferenceRelevantSegment:
      for (std::int32_t i = 0; i < sweeps->count; ++i) {
        const FitSweepRecord* sweep = GetFitSweepRecord(sweeps, i);
        if (sweep == nullptr || sweep->flags != 0) continue;
        total += data->reference == StatisticsReferenceSweep ? sweep->duration
                                                              : sweep->relevantEnd - sweep->relevantStart;
      }
      return total;
    default:
      for (std::int64_t r = 0; r < rowCount; ++r) total += data->rows[r].durationMean;
      return total;
  }
}

}  // namespace

void ResetStatisticsSettings(StatisticsData* data) {
  data->rows = nullptr;
  data->reference = StatisticsReferenceRelevantSegment;
}

void FreeStatisticsRows(StatisticsData* data) {
  if (data->rows != nullptr) FreeLocalMemory(data->rows);
  data->rows = nullptr;
}

// notAvailable tells the outcome: it stays set when no level is selected or when the rows could
// not be had, and rowCount is then 0 with no rows.
void ComputeLevelStatistics(FitDocumentState* document) {
  StatisticsData* data = &document->statistics;
  std::int32_t lowest = 0, highest = 0;
  FindSelectedLevelNumberRange(&document->levels, data, &lowest, &highest);
  // Rows of an earlier selection must not outlive it.
  FreeStatisticsRows(data);
  data->rowCount = 0;
  if (data->notAvailable) return;
  // Counted in 64 bits because the span of two 32-bit numbers may not fit in 32. Levels 0 to 3
  // give 4 rows.
  const std::int64_t rows = static_cast<std::int64_t>(highest) - lowest + 1;
  // A span above the limit leaves the pointer null and so ends in the same message as a failed
  // allocation.
  if (rows <= kMaxStatisticsRows)
    data->rows = static_cast<StatisticsRow*>(AllocLocalMemory(static_cast<std::size_t>(rows) * sizeof(StatisticsRow)));
  if (data->rows == nullptr) {
    ShowFitNoMemory(document->frameWindow, "calculating statistics");
    data->notAvailable = 1;
    return;
  }
  AccumulateLevelStatistics(&document->levels, data, &document->sweeps, lowest, highest);
}

// Leaves lowest and highest untouched when no level is selected, so the caller has to give them
// values beforehand.
void FindSelectedLevelNumberRange(const LevelTable* levels, StatisticsData* data, std::int32_t* lowest,
                                  std::int32_t* highest) {
  data->notAvailable = 1;
  data->selectedLevelCount = 0;
  for (std::int32_t i = 0; i < levels->count; ++i) {
    const LevelRecord* level = GetLevelRecord(levels, i);
    if (level == nullptr || level->levelFlags != 0) continue;
    // notAvailable doubles as the mark that no selected level has been seen yet; the first one
    // sets both ends of the range.
    if (data->notAvailable) {
      data->notAvailable = 0;
      *lowest = *highest = level->level;
    } else if (*lowest > level->level) {
      *lowest = level->level;
    } else if (*highest < level->level) {
      *highest = level->level;
    }
    ++data->selectedLevelCount;
  }
}

// Expects data->rows to have room for highest - lowest + 1 rows.
void AccumulateLevelStatistics(const LevelTable* levels, StatisticsData* data, const FitSweepTable* sweeps,
                               std::int32_t lowest, std::int32_t highest) {
  const std::int64_t rowCount = static_cast<std::int64_t>(highest) - lowest + 1;
  // A count of 0 is what makes AddValue start a row afresh, so the counts must be cleared before
  // any level is added.
  for (std::int64_t r = 0; r < rowCount; ++r) data->rows[r].levelCount = 0;
  for (std::int32_t i = 0; i < levels->count; ++i) {
    const LevelRecord* level = GetLevelRecord(levels, i);
    if (level == nullptr || level->levelFlags != 0) continue;
    // Rows are indexed from the lowest number: with lowest 2, level 5 goes to row 3.
    const std::int64_t r = static_cast<std::int64_t>(level->level) - lowest;
    if (r < 0 || r >= rowCount) continue;
    StatisticsRow& row = data->rows[r];
    const bool first = row.levelCount == 0;
    AddValue(level->duration, first, &row.durationMean, &row.durationStd, &row.durationMin, &row.durationMax);
    AddValue(level->amplitude, first, &row.amplitudeMean, &row.amplitudeStd, &row.amplitudeMin, &row.amplitudeMax);
    ++row.levelCount;
  }
  data->rowCount = static_cast<std::int32_t>(rowCount);
  // Has to come before the loop below, as durationMean holds a sum only until Finish turns it into
  // a mean.
  const double total = ReferenceTime(data, sweeps, rowCount);
  for (std::int64_t r = 0; r < rowCount; ++r) {
    StatisticsRow& row = data->rows[r];
    row.levelNumber = static_cast<std::int32_t>(lowest + r);
    // The sum is taken out before Finish overwrites it. With 0.3 s in this level and a reference
    // of 1.2 s the probability is 0.25; a reference of 0 gives 0.
    const double durationSum = row.levelCount > 0 ? row.durationMean : 0.0;
    row.probability = total != 0.0 ? durationSum / total : 0.0;
    Finish(row.levelCount, &row.durationMean, &row.durationStd);
    Finish(row.levelCount, &row.amplitudeMean, &row.amplitudeStd);
    // Numbers inside the span that no selected level has keep a row; its extremes were never set
    // by AddValue.
    if (row.levelCount == 0) row.durationMin = row.durationMax = row.amplitudeMin = row.amplitudeMax = 0.0;
  }
}

int WriteStatisticsText(const StatisticsData* data, FileHandle* file) {
  std::string line;
  // Stops at the first write error, so the rows before it may already have been written.
  for (std::int32_t r = 0; data->rows != nullptr && r < data->rowCount; ++r) {
    const StatisticsRow& row = data->rows[r];
    line.clear();
    AppendFitInteger(&line, row.levelNumber);
    AppendFitInteger(&line, row.levelCount);
    AppendFitFixed(&line, row.probability, 4);
    for (double v : {row.durationMean, row.durationStd, row.durationMin, row.durationMax}) AppendFitFixed(&line, v, 6);
    for (double v : {row.amplitudeMean, row.amplitudeStd, row.amplitudeMin, row.amplitudeMax})
      AppendFitExponent(&line, v, 7);
    if (int error = WriteFitTextRow(file, line)) return error;
  }
  return 0;
}

// The unit keeps no state to prepare; the selection and the Statistics window
// still name it among the units they use.
void InitStatisticsUnit() {}
