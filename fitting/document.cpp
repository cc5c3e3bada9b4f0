// The document record as a whole: its defaults, the allocation of its tables
// at File > Open and the freeing of every table and buffer.
#include "fitting/document.h"

namespace {

const FitDataBlockRoutines* gRoutines = nullptr;

template <typename Fn, typename... Args>
void Run(Fn FitDataBlockRoutines::*slot, Args... args) {
  if (gRoutines != nullptr && gRoutines->*slot != nullptr) (gRoutines->*slot)(args...);
}

}  // namespace

const FitDataBlockRoutines* SetFitDataBlockRoutines(const FitDataBlockRoutines* routines) {
  const FitDataBlockRoutines* previous = gRoutines;
  gRoutines = routines;
  return previous;
}

void ResetFitDocumentState(FitDocumentState* document) {
  ResetFitEventTable(&document->events);
  ResetLevelTable(&document->levels);
  Run(&FitDataBlockRoutines::resetAmplitudeHistogram, &document->amplitudeHistogram);
  Run(&FitDataBlockRoutines::resetDurationHistogram, &document->durationHistogram);
  Run(&FitDataBlockRoutines::resetAmplitudeScatter, &document->amplitudeScatter);
  Run(&FitDataBlockRoutines::resetDurationScatter, &document->durationScatter);
  Run(&FitDataBlockRoutines::resetScatterPlot, &document->scatterPlot);
  Run(&FitDataBlockRoutines::resetStationarity, &document->stationarity);
  Run(&FitDataBlockRoutines::resetStatistics, &document->statistics);
  ResetFitSweepTable(&document->sweeps);
  ResetFitFileTable(&document->files);
  Run(&FitDataBlockRoutines::resetFitMethodTables, document);
  document->framePlacement = {0, 0, 0, 0, WindowSizeNormal};
  document->fontSize = 10;
  document->penSize = 0.25;
  document->doNotShowFileSettings = 0;
  document->lineSearchIterationLimit = 20;
  document->limitToWindow = 1;
  document->saveLevelsType = 1;
  document->textFileType = 0;
  document->graphFileType = 0;
  document->exportResolution = 0.0;
  document->lastHistogramClick = GetMillisecondTicks();
}

void FreeFitDocumentTables(FitDocumentState* document) {
  FreeFitEventTable(&document->events);
  FreeLevelTable(&document->levels);
  Run(&FitDataBlockRoutines::freeAmplitudeHistogramBins, &document->amplitudeHistogram);
  Run(&FitDataBlockRoutines::freeDurationHistogramBins, &document->durationHistogram);
  Run(&FitDataBlockRoutines::freeStationarityPlot, &document->stationarity);
  Run(&FitDataBlockRoutines::freeStatisticsRows, &document->statistics);
  FreeFitSweepTable(&document->sweeps);
  FreeFitFileTable(&document->files);
}

int AllocateFitDocumentTables(WindowRecord* frame) {
  FitDocumentState* document = FitDocumentOf(frame);
  if (AllocateFitEventTable(frame, &document->events) == 0 && AllocateLevelTable(frame, &document->levels) == 0 &&
      AllocateFitSweepTable(frame, &document->sweeps) == 0 && AllocateFitFileTable(frame, &document->files) == 0) {
    return 0;
  }
  FreeFitEventTable(&document->events);
  FreeLevelTable(&document->levels);
  FreeFitSweepTable(&document->sweeps);
  FreeFitFileTable(&document->files);
  return -1;
}

void RebuildFitLevelViews(WindowRecord* frame) {
  Run(&FitDataBlockRoutines::buildAmplitudeHistogram, frame);
  Run(&FitDataBlockRoutines::buildDurationHistogram, frame);
  Run(&FitDataBlockRoutines::computeLevelStatistics, FitDocumentOf(frame));
}
