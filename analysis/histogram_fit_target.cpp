#include "analysis/histogram_fit_target.h"

#include <algorithm>
#include <vector>

#include "analysis/document.h"
#include "analysis/histogram.h"
#include "numerics/fit/fit_methods.h"

namespace {

// The engine asks at every objective evaluation and progress step, so one
// view per histogram is kept and rebuilt at every request.
struct HistogramView {
  std::vector<double> counts;
  std::vector<std::uint8_t> excluded;
  MixtureFitTerm terms[kMaxHistogramTerms];
  std::int32_t termCount = 0;
};
HistogramView gViews[2];

bool IsHistogramFit(std::int32_t which) { return which == kSweepHistogramFit || which == kSelectionHistogramFit; }

AmplitudeHistogram* HistogramOf(DocumentState* document, std::int32_t which) {
  return which == kSweepHistogramFit ? &document->sweepHistogram : &document->selectionHistogram;
}

}  // namespace

std::int32_t HistogramRegularBins(const AmplitudeHistogram* h) {
  if (h->bins == nullptr || h->tickCount <= 0 || h->binsPerTick <= 0) return 0;
  const std::int64_t n = static_cast<std::int64_t>(h->tickCount) * h->binsPerTick;
  return static_cast<std::int32_t>(std::min<std::int64_t>(n, h->allocatedBins - 2));
}

bool GetHistogramFitTarget(DocumentState* document, std::int32_t which, MixtureFitTarget* out) {
  if (!IsHistogramFit(which)) return false;
  AmplitudeHistogram* h = HistogramOf(document, which);
  const std::int32_t n = HistogramRegularBins(h);
  const double width = HistogramBinWidth(h);
  if (n <= 0 || !(width > 0)) return false;
  HistogramView& view = gViews[which];
  view.counts.resize(static_cast<std::size_t>(n));
  view.excluded.resize(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    const HistogramBin& bin = h->bins[i + 1];
    view.counts[i] = bin.count;
    view.excluded[i] = (bin.flags & kBinExcluded) != 0;
  }
  view.termCount = TermCountOf(*h);
  for (std::int32_t j = 0; j < view.termCount; ++j) {
    const HistogramFitTerm& t = h->terms[j];
    view.terms[j] = {t.weight, t.current, t.stdDev, t.countWeight};
  }
  out->histogram = {h->origin, width, n, view.counts.data(), view.excluded.data(),
                    static_cast<double>(h->includedCount), view.termCount};
  out->rangeLow = h->origin;
  out->rangeHigh = h->origin + h->tickCount * h->tickStep;
  out->minimumDeviation = width / 10;
  out->terms = view.terms;
  return true;
}

void TakeHistogramFitTerms(DocumentState* document, std::int32_t which) {
  if (!IsHistogramFit(which)) return;
  AmplitudeHistogram* h = HistogramOf(document, which);
  const HistogramView& view = gViews[which];
  const std::int32_t count = std::min(view.termCount, TermCountOf(*h));
  for (std::int32_t j = 0; j < count; ++j) {
    const MixtureFitTerm& t = view.terms[j];
    h->terms[j] = {t.weight, t.current, t.standardDeviation, t.expectedCount};
  }
}
