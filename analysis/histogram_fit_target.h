// The document's two amplitude histograms as a fit reads and writes them:
// the regular bins and their exclusion flags copied once into a record of
// the fit's own, the terms in the engine's record, and the target that the
// engine's callbacks receive. The fit command builds one before its run,
// and the Fit Parameters windows measure the perfect fit's likelihood on one.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/histogram.h"
#include "numerics/fit/fit_methods.h"

struct DocumentState;

// The regular bins the block really holds: no more than its array has.
std::int32_t HistogramRegularBins(const AmplitudeHistogram* histogram);

// One histogram's target with the storage it points into. The target's
// arrays stay where they are for as long as the record lives, so the record
// is never copied.
struct HistogramFitTarget {
  HistogramFitTarget() = default;
  HistogramFitTarget(const HistogramFitTarget&) = delete;
  HistogramFitTarget& operator=(const HistogramFitTarget&) = delete;

  std::vector<double> counts;
  std::vector<std::uint8_t> excluded;
  MixtureFitTerm terms[kMaxHistogramTerms] = {};
  MixtureFitTarget target{};
};

// Fills the record from the sweep (kSweepHistogramFit) or selection
// (kSelectionHistogramFit) histogram: its bins, flags and terms, the range
// of the means, the least width, and the frame and histogram that the
// host's drawing calls receive. False for another `which` or a block
// without bins.
bool BuildHistogramFitTarget(DocumentState* document, std::int32_t which, HistogramFitTarget* out);

// The terms the engine has written into the target become its histogram's
// (no more than either holds).
void TakeHistogramFitTerms(DocumentState* document, const MixtureFitTarget* target);
