// The document's two amplitude histograms as the fit engine reads them:
// plain arrays of counts and exclusion flags, and the terms in the engine's
// own record. The program's fit host hands these to the engine, and the Fit
// Parameters windows measure the perfect fit's likelihood on them.
#pragma once

#include <cstdint>

struct AmplitudeHistogram;
struct DocumentState;
struct MixtureFitTarget;

// The regular bins the block really holds: no more than its array has.
std::int32_t HistogramRegularBins(const AmplitudeHistogram* histogram);

// Fills the target of the sweep (kSweepHistogramFit) or selection
// (kSelectionHistogramFit) histogram from a view of it rebuilt at every call;
// the target's arrays and terms point into that view, which lives until the
// next call for the same histogram. False for another `which` or a block
// without bins.
bool GetHistogramFitTarget(DocumentState* document, std::int32_t which, MixtureFitTarget* out);

// The terms the engine has written into the view become the histogram's
// (no more than either holds).
void TakeHistogramFitTerms(DocumentState* document, std::int32_t which);
