// The document record as a whole: its defaults, the allocation of its tables
// at File > Open and the freeing of every table and buffer.
#include "fitting/document.h"

#include "fitting/amplitude_histogram.h"
#include "fitting/duration_histogram.h"
#include "fitting/histogram_fit.h"
#include "fitting/scatter.h"
#include "fitting/stationarity.h"
#include "fitting/statistics.h"

// Meant for a document that holds no buffers: ResetFitDurationHistogram, for one, sets its bin
// pointer to null without freeing it. Run FreeFitDocumentTables first on a document already in
// use, or those bins are lost.
void ResetFitDocumentState(FitDocumentState* document) {
  ResetFitEventTable(&document->events);
  ResetLevelTable(&document->levels);
  ResetFitAmplitudeHistogram(&document->amplitudeHistogram);
  ResetFitDurationHistogram(&document->durationHistogram);
  ResetAmplitudeScatterSettings(&document->amplitudeScatter);
  ResetDurationScatterSettings(&document->durationScatter);
  ResetScatterPlotSettings(&document->scatterPlot);
  ResetStationaritySettings(&document->stationarity);
  ResetStatisticsSettings(&document->statistics);
  ResetFitSweepTable(&document->sweeps);
  ResetFitFileTable(&document->files);
  ResetFitMethodTables(document);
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

// A repeated call is harmless because freed pointers are cleared, as FreeFitDurationHistogramBins
// does. With its bins gone, the duration histogram reports zero regular bins until it is built
// again.
void FreeFitDocumentTables(FitDocumentState* document) {
  FreeFitEventTable(&document->events);
  FreeLevelTable(&document->levels);
  FreeFitAmplitudeHistogramBins(&document->amplitudeHistogram);
  FreeFitDurationHistogramBins(&document->durationHistogram);
  FreeStationarityPlot(&document->stationarity);
  FreeStatisticsRows(&document->statistics);
  FreeFitSweepTable(&document->sweeps);
  FreeFitFileTable(&document->files);
}

int AllocateFitDocumentTables(WindowRecord* frame) {
  FitDocumentState* document = FitDocumentOf(frame);
  // The chain stops at the first failure, so later tables may never have been attempted.
  if (AllocateFitEventTable(frame, &document->events) == 0 && AllocateLevelTable(frame, &document->levels) == 0 &&
      AllocateFitSweepTable(frame, &document->sweeps) == 0 && AllocateFitFileTable(frame, &document->files) == 0) {
    return 0;
  }
  // All four are freed whichever one failed, which relies on each free function accepting a table
  // that was not allocated. Histogram bins and statistics rows are not part of this rollback.
  FreeFitEventTable(&document->events);
  FreeLevelTable(&document->levels);
  FreeFitSweepTable(&document->sweeps);
  FreeFitFileTable(&document->files);
  return -1;
}

// Call after the levels or their selection change. A duration histogram that gets no memory shows
// its message and returns, and the statistics are still computed.
void RebuildFitLevelViews(WindowRecord* frame) {
  BuildFitAmplitudeHistogram(frame);
  BuildFitDurationHistogram(frame);
  ComputeLevelStatistics(FitDocumentOf(frame));
}
