/*
 * Copies a histogram's bins, scaling and terms into a target for the mixture fit, and copies the
 * fitted terms back afterwards. The which value picks the sweep or the selection histogram in both
 * directions, and other values are ignored. The target points into the HistogramFitTarget it was
 * built in, so that object must stay alive and in place while the target is used.
 */
#include "analysis/histogram_fit_target.h"

#include <algorithm>

#include "analysis/document.h"

namespace {

bool IsHistogramFit(std::int32_t which) { return which == kSweepHistogramFit || which == kSelectionHistogramFit; }

// Anything but the sweep value selects the selection histogram, so callers check IsHistogramFit
// first.
AmplitudeHistogram* HistogramOf(DocumentState* document, std::int32_t which) {
  return which == kSweepHistogramFit ? &document->sweepHistogram : &document->selectionHistogram;
}

}  // namespace

std::int32_t HistogramRegularBins(const AmplitudeHistogram* h) {
  if (h->bins == nullptr || h->tickCount <= 0 || h->binsPerTick <= 0) return 0;
  const std::int64_t n = static_cast<std::int64_t>(h->tickCount) * h->binsPerTick;
  // Limited to the entries really allocated, less the two outer bins, in case the scaling was
  // changed after the last build.
  return static_cast<std::int32_t>(std::min<std::int64_t>(n, h->allocatedBins - 2));
}

bool BuildHistogramFitTarget(DocumentState* document, std::int32_t which, HistogramFitTarget* out) {
  if (!IsHistogramFit(which)) return false;
  AmplitudeHistogram* h = HistogramOf(document, which);
  const std::int32_t n = HistogramRegularBins(h);
  const double width = HistogramBinWidth(h);
  if (n <= 0 || !(width > 0)) return false;
  out->counts.resize(static_cast<std::size_t>(n));
  out->excluded.resize(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    // Entry 0 is the underflow bin, so the target's bin i is entry i + 1.
    const HistogramBin& bin = h->bins[i + 1];
    out->counts[i] = bin.count;
    out->excluded[i] = (bin.flags & kBinExcluded) != 0;
  }
  const std::int32_t termCount = TermCountOf(*h);
  for (std::int32_t j = 0; j < termCount; ++j) {
    const HistogramFitTerm& t = h->terms[j];
    out->terms[j] = {t.weight, t.current, t.stdDev, t.countWeight};
  }
  MixtureFitTarget& target = out->target;
  target.histogram = {h->origin, width, n, out->counts.data(), out->excluded.data(),
                      static_cast<double>(h->includedCount), termCount};
  target.rangeLow = h->origin;
  target.rangeHigh = h->origin + h->tickCount * h->tickStep;
  // A tenth of a bin: bins of 5e-14 give 5e-15.
  target.minimumDeviation = width / 10;
  target.terms = out->terms;
  target.frame = DocumentFrame(document);
  target.which = which;
  return true;
}

void TakeHistogramFitTerms(DocumentState* document, const MixtureFitTarget* target) {
  if (!IsHistogramFit(target->which)) return;
  AmplitudeHistogram* h = HistogramOf(document, target->which);
  // Takes the smaller count, so terms removed since the target was built are not written back.
  // termCount itself is unchanged.
  const std::int32_t count = std::min(target->histogram.termCount, TermCountOf(*h));
  for (std::int32_t j = 0; j < count; ++j) {
    const MixtureFitTerm& t = target->terms[j];
    h->terms[j] = {t.weight, t.current, t.standardDeviation, t.expectedCount};
  }
}
