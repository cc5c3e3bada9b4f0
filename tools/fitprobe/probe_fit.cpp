/*
 * Runs the amplitude and the duration histogram fit on a document that already holds an event
 * table and writes each result as a JSON member. PrepareProbeFits selects the levels, scales both
 * histograms and places the start components. RunFit then builds and runs one fit and reads its
 * components back from the document. The iteration count and the message text reach RunFit through
 * two file-level variables, which the driver hook and the message presenter fill during a fit.
 * RunFit resets both at its start, so the fits must run one after the other.
 */
#include "tools/fitprobe/probe_fit.h"

#include <algorithm>
#include <cmath>

#include "common/messages/message_presenter.h"
#include "fitting/duration_histogram.h"
#include "fitting/histogram_fit.h"
#include "fitting/selection.h"
#include "framework/base/decimal.h"
#include "tools/probe_json/probe_json.h"

namespace {

// The highest iteration each fit drew (the driver's drawing hook counts them).
std::int32_t gHighestIteration = -1;

void CountIteration(FitDocumentState*, FitMethodKind, std::int32_t iteration) {
  // The maximum is kept, so a repeated or lower iteration number does not reduce the count.
  gHighestIteration = std::max(gHighestIteration, iteration);
}

// Kept at file scope because the driver is handed its address, which must stay valid while the
// fits run.
const FitDriverHooks kProbeHooks = {CountIteration, nullptr};

// A fit that stops early says why in its status and its message, which is
// acknowledged and kept.
std::string gMessage;
int AcknowledgeMessage(const MessageBoxRequest& request) {
  // Only the first message is kept; later ones are still answered OK, so the fit goes on without a
  // user.
  if (gMessage.empty()) gMessage = request.text;
  return MessageBoxAnswerOk;
}


// JSON has no NaN or infinity, so such values become null, as does a number that cannot be
// formatted.
std::string Number(double value) {
  if (!std::isfinite(value)) return "null";
  char buffer[64];
  if (FormatDoubleRoundTrip(value, buffer, sizeof buffer) < 0) return "null";
  return buffer;
}

// The included regular bins as the fit reads them: counts, and 1 where a bin
// takes no part.
std::string BinsJson(const double* counts, const std::uint8_t* excluded, std::int32_t binCount) {
  std::string json = "\"counts\":[";
  for (std::int32_t i = 0; i < binCount; ++i) json += (i ? "," : "") + Number(counts[i]);
  json += "],\"excluded\":[";
  // A null exclusion array means that no bin is excluded, so every flag is written as 0.
  for (std::int32_t i = 0; i < binCount; ++i) json += std::string(i ? "," : "") + (excluded && excluded[i] ? "1" : "0");
  return json + "]";
}

std::string HistogramJson(const FitDocumentState* document, FitMethodKind kind) {
  if (kind == kAmplitudeFitMethods) {
    FitAmplitudeHistogramView view;
    if (!DescribeFitAmplitudeHistogram(&document->amplitudeHistogram, &view)) return "null";
    const MixtureHistogram& h = view.histogram;
    return "{\"origin\":" + Number(h.origin) + ",\"binWidth\":" + Number(h.binWidth) + ",\"leastSd\":" +
           Number(h.binWidth / 10.0) + "," + BinsJson(h.counts, h.excluded, h.binCount) + "}";
  }
  FitDurationHistogramView view;
  if (!DescribeFitDurationHistogram(&document->durationHistogram, &view)) return "null";
  const ExponentialHistogram& h = view.histogram;
  return "{\"firstDecade\":" + Number(h.firstDecade) + ",\"decadesPerBin\":" + Number(h.decadesPerBin) + "," +
         BinsJson(h.counts, h.excluded, h.binCount) + "}";
}

// Shortest and longest positive duration of the selected levels.
bool SelectedDurationSpan(const LevelTable* levels, double* shortest, double* longest) {
  bool any = false;
  for (std::int32_t i = 0; i < levels->count; ++i) {
    const LevelRecord* level = GetLevelRecord(levels, i);
    // Written as a negated comparison so that a NaN duration is skipped along with zero and
    // negative ones.
    if (level == nullptr || level->levelFlags != 0 || !(level->duration > 0.0)) continue;
    *shortest = any ? std::min(*shortest, level->duration) : level->duration;
    *longest = any ? std::max(*longest, level->duration) : level->duration;
    any = true;
  }
  return any;
}

// The components start where a user would place them: the means at equal
// steps across the amplitude axis, the time constants at equal steps (in
// decades) across the included duration bins, so that one component starts
// where Manual Fit starts it, at their geometric middle.
void SpreadComponents(FitDocumentState* document, std::int32_t n) {
  FitAmplitudeHistogramData& a = document->amplitudeHistogram;
  const double span = a.ticks * a.tickWidth;
  const double step = span / (n + 1);
  a.componentCount = n;
  // With an axis from 0 to 8 pA and three components the step is 2: means 2, 4 and 6 pA, each with
  // weight 1/3 and standard deviation 0.5 pA.
  for (std::int32_t j = 0; j < n; ++j) a.components[j] = {1.0 / n, a.firstAmplitude + (j + 1) * step, step / 4.0, 0.0};
  FitDurationHistogramData& d = document->durationHistogram;
  double low = 0.0, high = 0.0;
  GetFitDurationIncludedDecades(&d, &low, &high);
  d.componentCount = n;
  // Included decades from -4 to 0 with three components give exponents -3, -2 and -1, so time
  // constants of 0.001, 0.01 and 0.1; a single component starts at 0.01.
  for (std::int32_t j = 0; j < n; ++j)
    d.components[j] = {1.0 / n, std::pow(10.0, low + (j + 1) * (high - low) / (n + 1)), 0.0};
}

std::string RunFit(WindowRecord* frame, FitMethodKind kind, bool runnable) {
  FitDocumentState* document = FitDocumentOf(frame);
  std::int32_t status = kFitRefused;
  gHighestIteration = -1;
  gMessage.clear();
  HistogramFitRun run{};
  FitJob job{};
  // If the setup failed or no job can be built, the engine is not called and the status stays
  // kFitRefused.
  if (runnable && BuildFitHistogramJob(frame, kind, &run, &job)) {
    double value = 0.0;
    status = RunHistogramPowellFit(&job, &value);
  }
  double p[kFitParameterCapacity] = {};
  std::string json = "{\"components\":[";
  double logLikelihood = 0.0;
  if (kind == kAmplitudeFitMethods) {
    const FitAmplitudeHistogramData& a = document->amplitudeHistogram;
    for (std::int32_t j = 0; runnable && j < a.componentCount; ++j) {
      const FitAmplitudeComponent& c = a.components[j];
      // The document holds mean and standard deviation in pA; they are written in amperes, while
      // the histogram member stays in pA.
      json += std::string(j ? "," : "") + "{\"weight\":" + Number(c.weight) + ",\"mean\":" + Number(c.mean * kPicoampere) +
              ",\"sd\":" + Number(c.sd * kPicoampere) + "}";
    }
    GetFitAmplitudeParameters(&a, p, kFitParameterCapacity);
    // The objective is evaluated again at the document's current parameters, so the likelihood
    // belongs to the components listed above it.
    logLikelihood = ComputeFitAmplitudeSaturatedLogLikelihood(&a) - ComputeFitAmplitudeObjective(&a, p, kFitParameterCapacity);
  } else {
    const FitDurationHistogramData& d = document->durationHistogram;
    for (std::int32_t j = 0; runnable && j < d.componentCount; ++j) {
      const FitDurationComponent& c = d.components[j];
      json += std::string(j ? "," : "") + "{\"weight\":" + Number(c.weight) + ",\"tau\":" + Number(c.timeConstant) + "}";
    }
    GetFitDurationParameters(&d, p, kFitParameterCapacity);
    logLikelihood = ComputeFitDurationSaturatedLogLikelihood(&d) - ComputeFitDurationObjective(&d, p, kFitParameterCapacity);
  }
  // Iterations are numbered from 0: a highest number of 4 gives 5, and the reset value -1 gives 0.
  // Without a runnable setup the likelihood and the histogram are null and the component list is
  // empty.
  json += "],\"logLikelihood\":" + (runnable ? Number(logLikelihood) : std::string("null")) +
          ",\"iterations\":" + std::to_string(gHighestIteration + 1) + ",\"status\":" + std::to_string(status) +
          ",\"message\":" + (gMessage.empty() ? std::string("null") : QuotedJson(gMessage)) +
          ",\"histogram\":" + (runnable ? HistogramJson(document, kind) : std::string("null")) + "}";
  return json;
}

}  // namespace

// The order matters: the histograms are scaled after the new selection is made, and the components
// are spread over the axes that scaling sets. The level criteria and the scaling stay changed even
// when the result is false.
bool PrepareProbeFits(WindowRecord* frame, const ProbeFitSetup& setup) {
  FitDocumentState* document = FitDocumentOf(frame);
  LevelFilterCriteria& set = document->levels.criteria[LevelSetLevel];
  set.levelMode = FilterExclude;
  set.levelLow = setup.excludeLevelLow;
  set.levelHigh = setup.excludeLevelHigh;
  RecomputeFitSelection(frame, false);
  AutoscaleFitAmplitudeHistogram(frame);
  AutoscaleFitDurationHistogram(frame);
  const std::int32_t n = setup.components;
  double shortest = 0.0, longest = 0.0;
  // The range check comes first, so a negative count is never converted to an unsigned size. A
  // given start must hold exactly three numbers per component, for example six for two.
  const bool runnable = n >= 1 && n <= kProbeFitMaxComponents &&
                        (setup.amplitudeStart.empty() || setup.amplitudeStart.size() == 3 * std::size_t(n)) &&
                        SelectedDurationSpan(&document->levels, &shortest, &longest);
  if (!runnable) return false;
  SpreadComponents(document, n);
  if (!setup.amplitudeStart.empty())
    for (std::int32_t j = 0; j < n; ++j) {
      // Component 1 takes entries 3, 4 and 5. Only the amplitude start is replaced; the time
      // constants stay spread.
      const double* start = &setup.amplitudeStart[3 * std::size_t(j)];
      document->amplitudeHistogram.components[j] = {start[0], start[1], start[2], 0.0};
    }
  return true;
}

bool PrepareProbeFits(WindowRecord* frame, std::int32_t components) {
  // The default setup excludes levels 0 to 0, which leaves the open levels, and its empty start
  // asks for spread components.
  ProbeFitSetup setup;
  setup.components = components;
  return PrepareProbeFits(frame, setup);
}

std::string ProbeHistogramFits(WindowRecord* frame, std::int32_t components) {
  ProbeFitSetup setup;
  setup.components = components;
  return ProbeHistogramFits(frame, setup);
}

std::string ProbeHistogramFits(WindowRecord* frame, const ProbeFitSetup& setup) {
  const bool runnable = PrepareProbeFits(frame, setup);
  // The hooks and the presenter are swapped in only around the two fits and put back afterwards,
  // so a message shown during the preparation still goes to the caller's presenter.
  const FitDriverHooks* previous = SetFitDriverHooks(&kProbeHooks);
  const MessageBoxPresenter presenter = SetMessageBoxPresenter(AcknowledgeMessage);
  std::string json = "\"amplitudeFit\":" + RunFit(frame, kAmplitudeFitMethods, runnable);
  json += ",\"durationFit\":" + RunFit(frame, kDurationFitMethods, runnable);
  SetMessageBoxPresenter(presenter);
  SetFitDriverHooks(previous);
  return json;
}
