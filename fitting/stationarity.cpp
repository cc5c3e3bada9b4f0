/*
 * Builds a smoothed curve over the time within a sweep by adding up, level by level, the part of a
 * cut Gaussian window that each level's dwell covers. The curve array lives in the document's
 * stationarity data and must be allocated, hence zeroed, before each computation, because levels
 * are added to what it holds. The computation then visits the selected levels, spreads each over
 * the points it touches, and divides the sums by the full window and the number of selected
 * sweeps. Drawing scale and text rows depend on the time step, which is derived from the axis
 * layout, so the layout has to be set first.
 */
#include "fitting/stationarity.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "fitting/messages.h"
#include "fitting/selection.h"
#include "fitting/text_rows.h"
#include "numerics/fit/shared/gaussian_mixture.h"

namespace {

bool gStationarityUnitReady = false;

// The kernel is cut at this many tau on either side.
constexpr double kKernelReach = 3.0;

// Seconds per device unit between two curve points; 0 when the layout left
// no usable step.
double PointStep(const StationarityData* data) {
  // For example, 0.5 s per tick over 50 units per tick gives 0.01 s per point. A zero divisor or a
  // NaN ends up as 0, which callers take as nothing to do.
  const double step = data->xStep / data->xUnitsPerTick;
  return step > 0.0 && std::isfinite(step) ? step : 0.0;
}

double LevelValue(std::uint8_t plotType, const LevelRecord* level) {
  switch (plotType) {
    case StationarityOne: return 1.0;
    case StationarityAmplitude: return level->amplitude;
    case StationarityDuration: return level->duration;
    default: return level->level;
  }
}

}  // namespace

void ResetStationaritySettings(StationarityData* data) {
  data->curve = nullptr;
  data->showLabels = 1;
  data->showAxes = 1;
  data->plotType = StationarityOne;
  data->tau = 0.1;
}

bool AllocateStationarityPlot(WindowRecord* frame, std::int32_t n) {
  StationarityData* data = &FitDocumentOf(frame)->stationarity;
  FreeStationarityPlot(data);
  // The extra element keeps the request above zero bytes when n is 0. A negative n skips the
  // allocation, and the null pointer left by the free above leads to the failure path.
  if (n >= 0) data->curve = static_cast<double*>(AllocGlobalMemory((static_cast<std::size_t>(n) + 1) * sizeof(double)));
  if (data->curve == nullptr) {
    ShowFitTableNoMemory(frame, "stationary plot");
    return false;
  }
  std::fill(data->curve, data->curve + n, 0.0);
  data->curvePointCount = n;
  return true;
}

void FreeStationarityPlot(StationarityData* data) {
  if (data->curve != nullptr) FreeGlobalMemory(data->curve);
  data->curve = nullptr;
  data->curvePointCount = 0;
}

void ComputeStationarity(FitDocumentState* document) {
  StationarityData* data = &document->stationarity;
  if (data->curve == nullptr) return;
  for (std::int32_t i = 0; i < document->levels.count; ++i) {
    const LevelRecord* level = GetLevelRecord(&document->levels, i);
    // Written as a negated comparison so that a NaN start time is skipped too.
    if (level == nullptr || level->levelFlags != 0 || !(level->startTime < data->longestSweep)) continue;
    SpreadLevelOverStationarity(document, level);
  }
  // erfc falls as its argument grows, so this is about -2. The sums in the curve are negative
  // multiples in the same way, and the signs cancel in the division.
  double norm = ComputeErfcDifference(-kKernelReach, kKernelReach);
  // A level covering the whole window adds its value times the undivided norm. With amplitude 4
  // there in both of two sweeps, the point becomes 4. Without selected sweeps the factor is left
  // out to avoid dividing by zero.
  if (document->sweeps.selectedCount != 0) norm *= document->sweeps.selectedCount;
  data->yMaximum = -DBL_MAX;
  data->yMinimum = DBL_MAX;
  for (std::int32_t i = 0; i < data->curvePointCount; ++i) {
    data->curve[i] /= norm;
    data->yMaximum = std::max(data->yMaximum, data->curve[i]);
    data->yMinimum = std::min(data->yMinimum, data->curve[i]);
  }
}

// Point i stands at time reach + i * step, so the first window begins at the sweep start. Only the
// points whose window overlaps the level from t0 to t1 are changed.
void SpreadLevelOverStationarity(FitDocumentState* document, const LevelRecord* level) {
  StationarityData* data = &document->stationarity;
  const double step = PointStep(data);
  if (step == 0.0 || data->curve == nullptr) return;
  const double tau = data->tau;
  const double reach = kKernelReach * tau;
  const double v = LevelValue(data->plotType, level);
  const double t0 = level->startTime;
  const double t1 = t0 + level->duration;
  // The first point whose kernel reaches the level's start.
  const double s = std::max(t0 - reach, reach);
  // With tau 0.1, step 0.15 and a start at 1.0, s is 0.7 and the index is 0.4 / 0.15 cut to 2. The
  // comparison in double comes before the cast, so a huge index never reaches the integer.
  const double index = std::trunc((s - reach) / step);
  if (!(index < data->curvePointCount)) return;
  std::int64_t i = static_cast<std::int64_t>(index);
  double g = s;
  // Cutting may land one point early. In the example point 2 lies at 0.6 and reaches only 0.9,
  // short of 1.0, so the walk starts at point 3, at 0.75.
  if (s - reach != i * step) {
    g = reach + i * step;
    if (g + reach < t0) {
      ++i;
      g += step;
    }
  }
  for (; i < data->curvePointCount && !(t1 <= g - reach); ++i, g += step) {
    // The limits are the level's ends in units of tau from the point, held at the window's edges.
    // At point 0.75, a level from 1.0 to 1.1 gives 2.5 to 3.
    const double a = g - reach <= t0 ? (t0 - g) / tau : -kKernelReach;
    const double b = t1 < g + reach ? (t1 - g) / tau : kKernelReach;
    data->curve[i] += ComputeErfcDifference(a, b) * v;
  }
}

double ComputeErfcDifference(double a, double b) { return ComputeErfcApprox(b) - ComputeErfcApprox(a); }

// With tau 0.1 and step 0.04, 0.3 / 0.04 is 7.5, cut to 7, so the first row carries 0.28 and the
// next 0.32.
int WriteStationarityText(const StationarityData* data, FileHandle* file) {
  const double step = PointStep(data);
  // 3 tau rounded down to whole steps; a quotient that rounding left a hair
  // below a whole number still counts as that number.
  double t = std::floor(kKernelReach * data->tau / step + 1e-9) * step;
  std::string row;
  // A step of 0 makes the start time above meaningless, but then no row is written.
  for (std::int32_t i = 0; data->curve != nullptr && step > 0.0 && i < data->curvePointCount; ++i, t += step) {
    row.clear();
    AppendFitExponent(&row, t, 2);
    AppendFitExponent(&row, data->curve[i], 2);
    if (int error = WriteFitTextRow(file, row)) return error;
  }
  return 0;
}

void InitStationarityUnit() {
  if (gStationarityUnitReady) return;
  // Set first, since InitFitAnalysisUnit calls this function again.
  gStationarityUnitReady = true;
  InitFitAnalysisUnit();
  InitFitMessagesUnit();
}
