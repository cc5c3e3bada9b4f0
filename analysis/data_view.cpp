#include "analysis/data_view.h"

#include <algorithm>
#include <cmath>

#include "analysis/document.h"

namespace {

// The scroll ranges count whole divisions; ranges longer than a scroll bar
// can hold are coarsened by a whole factor.
constexpr double kMaxScrollSteps = 32767;

// The longest range a factor and a count can describe.
constexpr double kLongestRange = kMaxScrollSteps * 2147483647.0;

void CoarsenRange(double n, std::int32_t* factor, std::int32_t* count) {
  *factor = 1;
  // A range that is not a number has no steps; one beyond what the scroll
  // bar can describe is the longest it can.
  if (std::isnan(n)) n = 0;
  n = std::clamp(n, -kLongestRange, kLongestRange);
  double c = std::trunc(n);
  if (n > kMaxScrollSteps) {
    double f = std::trunc(n / kMaxScrollSteps);
    if (f * kMaxScrollSteps != n) f += 1;
    c = std::trunc(n / f);
    if (c * f != n) c += 1;
    *factor = static_cast<std::int32_t>(std::min(f, 2147483647.0));
  }
  *count = static_cast<std::int32_t>(std::clamp(c, -2147483648.0, 2147483647.0));
}

}  // namespace

double GetDataCurrentPerDivision(DocumentState* document) {
  const DataWindowState& s = document->dataWindow;
  std::int32_t i = std::clamp(s.currentZoomIndex, 0, kCurrentZoomSteps - 1);
  double factor = i < 12 ? 1e-12 : i < 21 ? 1e-9 : i < 30 ? 1e-6 : i < 39 ? 1e-3 : 1.0;
  return s.currentPerDivisionTable[i] * factor;
}

double GetDataTimePerDivision(DocumentState* document) {
  const DataWindowState& s = document->dataWindow;
  std::int32_t i = std::clamp(s.timeZoomIndex, 0, kTimeZoomSteps - 1);
  double factor = i < 9 ? 1e-6 : i < 21 ? 1e-3 : 1.0;
  return s.timePerDivisionTable[i] * factor;
}

void ComputeDataHorizontalScrollRange(DocumentState* document) {
  DataWindowState& s = document->dataWindow;
  const DataSettings& data = document->dataSettings;
  double d = GetDataTimePerDivision(document);
  double h = s.horizontalDivisions;
  double start = data.loadedStart;
  double duration = data.loadedPoints * data.loadedInterval;
  s.minDisplayStart = start - h * d / 2;
  double n = 1;
  if (data.loadedPoints > 0) {
    n = (h * d / 2 + s.displayStart - start + duration) / d;
    if (duration != std::trunc(n) * d) n = std::trunc(n + 1);
  }
  CoarsenRange(n, &s.horizontalScrollFactor, &s.horizontalScrollCount);
}

void ComputeDataVerticalScrollRange(DocumentState* document) {
  DataWindowState& s = document->dataWindow;
  const DataSettings& data = document->dataSettings;
  double a = GetDataCurrentPerDivision(document);
  double top = s.topCurrent;
  double v = s.verticalDivisions;
  bool loaded = data.loadedPoints > 0;
  double hi = std::max({loaded ? data.maximum : 0.0, 0.0, top});
  double k1 = std::trunc((hi - top) / a);
  if (top + k1 * a < hi) k1 += 1;
  s.scrollTopCurrent = top + k1 * a;
  double lo = std::min({loaded ? data.minimum : 0.0, 0.0, top - v * a});
  double k2 = std::trunc((top - lo) / a);
  if (lo + k2 * a < top) k2 += 1;
  double total = k1 + k2 - v;
  std::int32_t factor, max;
  CoarsenRange(total, &factor, &max);
  s.verticalScrollFactor = factor;
  s.verticalScrollMax = std::max(max, 0);
}

bool SetDataDisplayStart(WindowRecord* dataWindow, double time) {
  DataWindowState& s = DocumentOf(dataWindow)->dataWindow;
  if (s.displayStart == time) return false;
  s.displayStart = time;
  return true;
}

std::int32_t GetDataWindowClientWidth(DocumentState* document) {
  if (document->dataWindow.window == nullptr) return 0;
  WindowRect client;
  GetClientBounds(document->dataWindow.window, &client);
  return client.right - client.left;
}

DataExportView GetDataExportView(DocumentState* document) {
  const DataWindowState& s = document->dataWindow;
  const std::int32_t width = GetDataWindowClientWidth(document);
  // The scale of the screen's plot, which spans the client width: the one the
  // window keeps belongs to its last drawing, which may have been a picture
  // or a printed page.
  const double secondsPerPixel =
      width > 0 ? GetDataTimePerDivision(document) / (static_cast<double>(width) / s.horizontalDivisions) : 0.0;
  return {s.showData, s.showLeakTemplate, s.displayStart, secondsPerPixel, width};
}

SampleSpan GetExportedSampleSpan(double loadedStart, double loadedInterval, const DataExportView& view,
                                 bool limitToWindow, bool firstAtOrAfter, std::int64_t available) {
  SampleSpan span{0, std::max<std::int64_t>(available, 0)};
  if (!limitToWindow) return span;
  if (!(loadedInterval > 0)) return {0, 0};
  constexpr double kMaxIndex = 2147483647.0;
  // A display start computed as start + k x interval can land a hair past
  // sample k; within this many samples it still counts as sample k.
  constexpr double kOnSample = 1e-9;
  const double position = (view.displayStart - loadedStart) / loadedInterval;
  double first = firstAtOrAfter ? std::ceil(position - kOnSample) : std::trunc(position);
  if (!(first > 0)) first = 0;  // also a position that is not a number
  span.first = static_cast<std::int64_t>(std::min(first, kMaxIndex));
  double width = std::trunc(view.clientWidth * view.secondsPerPixel / loadedInterval);
  if (!(width > 0)) width = 0;
  span.last = std::min(span.last, span.first + static_cast<std::int64_t>(std::min(width, kMaxIndex)));
  return span;
}
