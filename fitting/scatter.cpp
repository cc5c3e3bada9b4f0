/*
 * Places levels as points in three scatter plots and writes tab rows of the same points, or of
 * whole level and sweep lists, as text. Each plot has a locator that turns a level into data
 * values and device coordinates; the text writers pass that locator to one shared loop, so the
 * text holds the points that fall inside the plot area. Defaults and axis scales live in the
 * settings structures, and the scales must be filled in before a locator runs. The writers return
 * 0 or the first write error.
 */
#include "fitting/scatter.h"

#include <cmath>
#include <string>

#include "fitting/text_rows.h"

namespace {

bool gAmplitudeScatterUnitReady = false;
bool gDurationScatterUnitReady = false;
bool gScatterPlotUnitReady = false;

// Level amplitudes are in A while the vertical scales count units per pA, so AmplitudeY divides by
// this.
constexpr double kPicoampere = 1e-12;

// All four borders count as inside. A NaN coordinate fails the comparisons and is therefore
// outside.
bool Inside(const FitScatterPlotArea* area, double x, double y) {
  return area->plotLeft <= x && x <= area->plotRight && area->plotTop <= y && y <= area->plotBottom;
}

// The x quantity of the amplitude and duration scatter plots.
bool ScatterXValue(std::uint8_t which, const FitSweepTable* sweeps, const LevelRecord* level, double* value) {
  // Any choice other than the two sweep values falls back to the level's own tag, which needs no
  // sweep record and cannot fail.
  if (which != ScatterSweepRelevant && which != ScatterSweepTag) {
    *value = level->tagValue;
    return true;
  }
  // Level sweep numbers start at 1 and table indices at 0: sweep 1 reads record 0. Without a
  // record the level has no x value and the point is dropped.
  const FitSweepRecord* sweep = GetFitSweepRecord(sweeps, level->sweep - 1);
  if (sweep == nullptr) return false;
  *value = which == ScatterSweepRelevant ? sweep->relevantValue : sweep->tagValue;
  return true;
}

// Device y grows downwards, hence the subtraction from the bottom edge. With yMinimum 0 and 50
// units per pA, 2e-12 A lies 100 units above plotBottom. yMinimum is in A, like a.
double AmplitudeY(const FitScatterPlotArea* area, double a, double yMinimum, double unitsPerPicoampere) {
  return area->plotBottom - (a - yMinimum) * unitsPerPicoampere / kPicoampere;
}

// The two columns of a scatter row: digits after the point and "f" or "E".
struct ScatterRowFormat {
  int xDigits;
  const char* xConversion;
  int yDigits;
  const char* yConversion;
};

// Only the first character decides: 'f' gives fixed notation, anything else the exponent form.
void AppendValue(std::string* row, double value, int digits, const char* conversion) {
  if (conversion[0] == 'f')
    AppendFitFixed(row, value, digits);
  else
    AppendFitExponent(row, value, digits);
}

// Writes the rows of the selected levels whose point the locator finds inside the area.
template <typename Locate>
int WriteScatterRows(const LevelTable* levels, const FitScatterPlotArea* area, FileHandle* file,
                     const ScatterRowFormat& format, Locate locate) {
  std::string row;
  for (std::int32_t i = 0; i < levels->count; ++i) {
    const LevelRecord* level = GetLevelRecord(levels, i);
    FitScatterPoint point{};
    // Only the Level word is tested, so marks of the neighbour sets must already have been carried
    // into it to count here. The null test has to stay first, and the locator last, since it reads
    // the level.
    if (level == nullptr || level->levelFlags != 0 || !locate(level, &point)) continue;
    if (!Inside(area, point.deviceX, point.deviceY)) continue;
    row.clear();
    AppendValue(&row, point.x, format.xDigits, format.xConversion);
    AppendValue(&row, point.y, format.yDigits, format.yConversion);
    // The first failure ends the loop; rows written before it stay in the file.
    if (int error = WriteFitTextRow(file, row)) return error;
  }
  return 0;
}

}  // namespace

// xUnitsPerTick and yUnitsPerPicoampere get no default here, as they depend on the size of the
// plot.
void ResetAmplitudeScatterSettings(AmplitudeScatterSettings* s) {
  *s = {};
  s->xValue = ScatterSweepRelevant;
  s->xMinimum = -5.0;
  s->xTickCount = 5;
  s->xValuePerTick = 10.0;
  s->yMinimum = 0.0;
  s->yTickCount = 4;
  s->yPerTick = 1.0;
  s->symbolSize = 0.08;
  s->showAxes = 1;
  s->showLabels = 1;
}

void ResetDurationScatterSettings(DurationScatterSettings* s) {
  *s = {};
  s->xValue = ScatterSweepRelevant;
  // Exponents of ten in seconds: from -5 over 4 decades the axis runs from 10 µs to 0.1 s.
  s->yMinimumExponent = -5;
  s->yDecades = 4;
  s->yTicksPerDecade = 5;
  s->xMinimum = -5.0;
  s->xTickCount = 5;
  s->xValuePerTick = 10.0;
  s->symbolSize = 0.08;
  s->showAxes = 1;
  s->showLabels = 1;
}

void ResetScatterPlotSettings(ScatterPlotSettings* s) {
  *s = {};
  s->xMinimumExponent = -5;
  s->xDecades = 5;
  s->xTicksPerDecade = 10;
  s->yMinimum = 0.0;
  s->yTickCount = 4;
  s->yPerTick = 1.0;
  s->symbolSize = 0.08;
  s->showAxes = 1;
  s->showLabels = 1;
}

bool LocateAmplitudeScatterPoint(const AmplitudeScatterSettings* s, const FitScatterPlotArea* area,
                                 const FitSweepTable* sweeps, const LevelRecord* level, FitScatterPoint* point) {
  // No logarithm is taken here, so only a duration of exactly zero is refused, unlike the two
  // locators below.
  if (level->duration == 0.0 || !ScatterXValue(s->xValue, sweeps, level, &point->x)) return false;
  point->y = level->amplitude;
  // With xMinimum -5, 10 per tick and 40 units per tick, a value of 15 lies (15 + 5) * 40 / 10 =
  // 80 units right of plotLeft. xValuePerTick must not be 0.
  point->deviceX = area->plotLeft + (point->x - s->xMinimum) * s->xUnitsPerTick / s->xValuePerTick;
  point->deviceY = AmplitudeY(area, level->amplitude, s->yMinimum, s->yUnitsPerPicoampere);
  return true;
}

bool LocateDurationScatterPoint(const DurationScatterSettings* s, const FitScatterPlotArea* area,
                                const FitSweepTable* sweeps, const LevelRecord* level, FitScatterPoint* point) {
  // Written as a negated test so that NaN is refused along with zero and negative durations, none
  // of which has a usable logarithm.
  if (!(level->duration > 0.0) || !ScatterXValue(s->xValue, sweeps, level, &point->x)) return false;
  point->y = level->duration;
  point->deviceX = area->plotLeft + (point->x - s->xMinimum) * s->xUnitsPerTick / s->xValuePerTick;
  // A 1 ms level has logarithm -3; with minimum exponent -5 and 30 units per decade it lies 60
  // units above the bottom.
  point->deviceY = area->plotBottom - (std::log10(level->duration) - s->yMinimumExponent) * s->yUnitsPerDecade;
  return true;
}

bool LocateScatterPlotPoint(const ScatterPlotSettings* s, const FitScatterPlotArea* area, const LevelRecord* level,
                            FitScatterPoint* point) {
  if (!(level->duration > 0.0)) return false;
  point->x = level->duration;
  point->y = level->amplitude;
  point->deviceX = area->plotLeft + (std::log10(level->duration) - s->xMinimumExponent) * s->xUnitsPerDecade;
  point->deviceY = AmplitudeY(area, level->amplitude, s->yMinimum, s->yUnitsPerPicoampere);
  return true;
}

int WriteAmplitudeScatterText(const AmplitudeScatterSettings* settings, const FitScatterPlotArea* area,
                              const FitSweepTable* sweeps, const LevelTable* levels, FileHandle* file) {
  return WriteScatterRows(levels, area, file, {7, "E", 7, "E"}, [&](const LevelRecord* level, FitScatterPoint* p) {
    return LocateAmplitudeScatterPoint(settings, area, sweeps, level, p);
  });
}

int WriteDurationScatterText(const DurationScatterSettings* settings, const FitScatterPlotArea* area,
                             const FitSweepTable* sweeps, const LevelTable* levels, FileHandle* file) {
  return WriteScatterRows(levels, area, file, {7, "E", 6, "f"}, [&](const LevelRecord* level, FitScatterPoint* p) {
    return LocateDurationScatterPoint(settings, area, sweeps, level, p);
  });
}

int WriteScatterPlotText(const ScatterPlotSettings* settings, const FitScatterPlotArea* area,
                         const LevelTable* levels, FileHandle* file) {
  return WriteScatterRows(levels, area, file, {6, "f", 7, "E"}, [&](const LevelRecord* level, FitScatterPoint* p) {
    return LocateScatterPlotPoint(settings, area, level, p);
  });
}

// Lists levels from first up to but not including end, whether filtered out or not. An end past
// the count just stops at the last level, and a negative first writes nothing.
int WriteLevelListText(const LevelTable* levels, FileHandle* file, std::int32_t first, std::int32_t end) {
  std::string row;
  for (std::int32_t i = first; i < end; ++i) {
    const LevelRecord* level = GetLevelRecord(levels, i);
    if (level == nullptr) break;
    row.clear();
    AppendFitInteger(&row, level->sweep);
    AppendFitFixed(&row, level->startTime, 6);
    AppendFitFixed(&row, level->duration, 6);
    AppendFitExponent(&row, level->preAmplitude, 7);
    AppendFitExponent(&row, level->postAmplitude, 7);
    AppendFitExponent(&row, level->amplitude, 7);
    AppendFitInteger(&row, level->level);
    AppendFitExponent(&row, level->tagValue, 7);
    if (int error = WriteFitTextRow(file, row)) return error;
  }
  return 0;
}

// Unlike the level list, last is included here.
int WriteFitSweepListText(const FitSweepTable* sweeps, FileHandle* file, std::int32_t first, std::int32_t last) {
  std::string row;
  for (std::int32_t i = first; i <= last; ++i) {
    const FitSweepRecord* sweep = GetFitSweepRecord(sweeps, i);
    if (sweep == nullptr) break;
    row.clear();
    // The global number, from 1, that level rows carry as their sweep. Widening before the
    // addition keeps the largest index from overflowing.
    AppendFitInteger(&row, static_cast<std::int64_t>(i) + 1);
    AppendFitInteger(&row, sweep->file);
    AppendFitInteger(&row, sweep->sweepNumber);
    AppendFitFixed(&row, sweep->startTime, 6);
    AppendFitFixed(&row, sweep->duration, 6);
    AppendFitExponent(&row, sweep->relevantStart, 7);
    AppendFitExponent(&row, sweep->relevantEnd, 7);
    AppendFitFixed(&row, sweep->relevantValue, 6);
    AppendFitFixed(&row, sweep->tagValue, 6);
    if (int error = WriteFitTextRow(file, row)) return error;
  }
  return 0;
}

void InitAmplitudeScatterUnit() {
  // The flag is set before the calls below, so a repeated or nested call returns at once.
  if (gAmplitudeScatterUnitReady) return;
  gAmplitudeScatterUnitReady = true;
  InitFitLevelTableUnit();
  InitFitSweepTableUnit();
}

void InitDurationScatterUnit() {
  if (gDurationScatterUnitReady) return;
  gDurationScatterUnitReady = true;
  InitFitLevelTableUnit();
  InitFitSweepTableUnit();
}

void InitScatterPlotUnit() {
  if (gScatterPlotUnitReady) return;
  gScatterPlotUnitReady = true;
  InitFitLevelTableUnit();
}
