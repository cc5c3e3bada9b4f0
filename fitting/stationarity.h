// The stationarity curve: a quantity of the selected levels (1, amplitude,
// duration or level number) smoothed over the time within the sweep with a
// Gaussian kernel cut at +-3 tau and averaged over the selected sweeps; and
// the rows Export Text writes for it.
#pragma once

#include <cstdint>

#include "fitting/document.h"
#include "framework/base/files.h"

void ResetStationaritySettings(StationarityData* data);
// n zeroed curve values (the "stationary plot"), replacing any earlier
// curve; curvePointCount becomes n, so the curve and its count never
// disagree. False (message, no curve, count 0) without memory.
bool AllocateStationarityPlot(WindowRecord* frame, std::int32_t n);
void FreeStationarityPlot(StationarityData* data);

// Fills the curve (its points, time step and tau as the layout set them)
// with the selected levels that start before the longest selected sweep
// ends, and yMinimum and yMaximum with its extremes.
void ComputeStationarity(FitDocumentState* document);
// Adds one level's value times the share of each point's kernel that its
// dwell covers.
void SpreadLevelOverStationarity(FitDocumentState* document, const LevelRecord* level);
// erfc(b) - erfc(a), both by the rational approximation of the fit engine.
double ComputeErfcDifference(double a, double b);

// One row per curve point: its time (from 3 tau rounded down to whole time
// steps) and value. 0, or the write error after the file was closed (*file
// is then kNoFileHandle).
int WriteStationarityText(const StationarityData* data, FileHandle* file);

void InitStationarityUnit();
