// The traces inside the Data window's plot: the three series of equally
// spaced points (sweep data, leak template, HMM model trace) in their two
// variants, the event step trace, the relevant segments with their hit
// boxes, and the proposal with its handle rectangles.
#include "analysis_windows/data_window_traces.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "analysis/document.h"
#include "analysis/messages.h"
#include "analysis_windows/data_window.h"

namespace {


// A boundary's x is kept in a 16-bit range, as the hit boxes always were.
constexpr double kBoundaryXMin = -32768.0;
constexpr double kBoundaryXMax = 32767.0;
// The bars of the relevant segments lie this far below the plot's top.
constexpr double kSegmentBarOffset = 2.0;
// The step trace never starts further left than this.
constexpr double kEventTraceLeftLimit = -2147483648.0;

struct Drawer {
  DocumentState* document;
  const OutputBackEnd* backEnd;
  OutputDevice* device;

  DataWindowState& State() const { return document->dataWindow; }
  // Lines take the stroke colour in Illustrator files.
  void Color(RgbColor color) const { backEnd->setColor(device, kStrokeColorOperator, kColorOperatorCapacity, color); }
  void MoveTo(double x, double y) const { backEnd->moveTo(device, x, y); }
  void LineTo(double x, double y) const { backEnd->lineTo(device, x, y); }
  void Stroke() const { backEnd->strokePath(device); }
  void Segment(double x1, double y1, double x2, double y2) const { backEnd->drawSegment(device, x1, y1, x2, y2); }
  double DeviceFactor() const {
    double factor = 1.0;
    backEnd->getDeviceFactor(device, &factor);
    return factor;
  }
};

Drawer DrawerOf(DocumentState* document, const OutputBackEnd* backEnd) {
  return {document, backEnd, &document->outputDevice};
}

// ---------------------------------------------------------------- point series

// Where a series of n points starting at `start`, `interval` apart, meets
// the plot: the first point drawn, its x, and the width of one point.
struct SeriesPlacement {
  bool drawn;
  std::int32_t first;
  double x0;
  double width;
};

SeriesPlacement PlaceSeries(const DataWindowState& s, double left, std::int32_t n, double start, double interval) {
  SeriesPlacement p{};
  const double i0 = std::trunc((s.displayStart - start) / interval);
  // Written so that a quotient that is not a number draws nothing.
  if (!(i0 < n)) return p;
  p.drawn = true;
  if (i0 < 0) {
    p.x0 = left + (start - s.displayStart) / s.secondsPerPixel;
    p.first = 0;
  } else {
    p.first = static_cast<std::int32_t>(i0);
    p.x0 = left - (s.displayStart - i0 * interval - start) / s.secondsPerPixel;
  }
  p.width = interval / s.secondsPerPixel;
  return p;
}

// y of a current, held within twice the trace height of the plot's top, so
// that a trace far off the plot never reaches a device's coordinate limits.
struct CurrentAxis {
  double origin;  // y of zero current
  double amperesPerPixel;
  double limit;

  CurrentAxis(const DataWindowState& s, const WindowRect& trace)
      : origin(trace.top + s.topCurrent / s.amperesPerPixel),
        amperesPerPixel(s.amperesPerPixel),
        limit(2.0 * std::fabs(static_cast<double>(trace.bottom) - trace.top)) {}
  double Clamp(double y) const { return std::clamp(y, -limit, limit); }
  double Y(double current) const { return Clamp(origin - current / amperesPerPixel); }
};

// The values of a series: raw float samples, or the leak template's mean
// sums. ExtremesOf gives the smallest and largest value of [first, end),
// passing over values that are not numbers; false when there is none.
struct FloatValues {
  const float* values;
  double At(std::int32_t i) const { return values[i]; }
  bool ExtremesOf(std::int32_t first, std::int32_t end, double* low, double* high) const {
    // Four independent lanes keep the scan at the speed of a plain pass.
    float lo[4], hi[4];
    std::fill(lo, lo + 4, std::numeric_limits<float>::infinity());
    std::fill(hi, hi + 4, -std::numeric_limits<float>::infinity());
    std::int32_t i = first;
    for (; i + 4 <= end; i += 4) {
      for (int k = 0; k < 4; ++k) {
        const float v = values[i + k];
        lo[k] = v < lo[k] ? v : lo[k];
        hi[k] = v > hi[k] ? v : hi[k];
      }
    }
    for (; i < end; ++i) {
      const float v = values[i];
      lo[0] = v < lo[0] ? v : lo[0];
      hi[0] = v > hi[0] ? v : hi[0];
    }
    const float l = std::min({lo[0], lo[1], lo[2], lo[3]});
    const float h = std::max({hi[0], hi[1], hi[2], hi[3]});
    if (!(l <= h)) return false;
    *low = l;
    *high = h;
    return true;
  }
};

struct LeakValues {
  const LeakTemplateEntry* entries;
  double At(std::int32_t i) const {
    const LeakTemplateEntry& e = entries[i];
    return e.count != 0 ? e.sum / e.count : 0.0;
  }
  bool ExtremesOf(std::int32_t first, std::int32_t end, double* low, double* high) const {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (std::int32_t i = first; i < end; ++i) {
      const double v = At(i);
      lo = v < lo ? v : lo;
      hi = v > hi ? v : hi;
    }
    if (!(lo <= hi)) return false;
    *low = lo;
    *high = hi;
    return true;
  }
};

struct Series {
  std::int32_t count;
  double start;
  double interval;
  RgbColor color;
  double lastX;  // the sample-by-sample variant stops after the first point beyond it
};

// Every point joined to the next by a line; a path is stroked and begun
// anew after every segmentsPerPath segments.
template <typename Values>
void DrawSeriesBySample(const Drawer& d, const Series& series, const SeriesPlacement& p, const CurrentAxis& axis,
                        const Values& values) {
  const std::int32_t perPath = d.State().segmentsPerPath;
  d.Color(series.color);
  d.MoveTo(p.x0, axis.Y(values.At(p.first)));
  std::int32_t k = 1;
  for (std::int32_t i = p.first + 1; i < series.count; ++i) {
    const double x = p.x0 + static_cast<double>(i - p.first) * p.width;
    const double y = axis.Y(values.At(i));
    d.LineTo(x, y);
    if (k >= perPath) {
      d.Stroke();
      k = 0;
      d.MoveTo(x, y);
    }
    if (x > series.lastX) break;
    ++k;
  }
  d.Stroke();
}

// The first point at or after `from` whose x is not left of `edge`.
std::int32_t FirstPointFrom(const SeriesPlacement& p, std::int32_t from, std::int32_t count, double edge) {
  if (!(p.width > 0) || !std::isfinite(p.width)) return count;
  auto x = [&](std::int64_t i) { return p.x0 + static_cast<double>(i - p.first) * p.width; };
  const double steps = std::ceil((edge - p.x0) / p.width);
  std::int64_t i = p.first + static_cast<std::int64_t>(std::clamp(steps, 0.0, 4294967296.0));
  i = std::clamp<std::int64_t>(i, from, count);
  while (i > from && x(i - 1) >= edge) --i;
  while (i < count && x(i) < edge) ++i;
  return static_cast<std::int32_t>(i);
}

// One vertical segment per device column from the smallest to the largest
// y of the points in it. Each column starts from the previous column's
// extremes in swapped roles, so its segment reaches back to where the trace
// left the previous column: a step between two columns shows as a line in
// the second. The extremes are taken on the values themselves, which y
// follows monotonically, so each column maps only two values.
template <typename Values>
void DrawSeriesByColumn(const Drawer& d, const WindowRect& trace, const Series& series, const SeriesPlacement& p,
                        const CurrentAxis& axis, const Values& values) {
  if (!std::isfinite(p.x0)) return;
  d.Color(series.color);
  double c = std::trunc(p.x0);
  std::int32_t i = p.first;
  double low = axis.Y(values.At(i));
  double high = low;
  while (c <= trace.right && i < series.count) {
    const std::int32_t end = FirstPointFrom(p, i, series.count, c + 1.0);
    double lowest = 0, highest = 0;
    if (end > i && values.ExtremesOf(i, end, &lowest, &highest)) {
      const double y1 = axis.Y(lowest), y2 = axis.Y(highest);
      // A first point that is not a number carries no extreme.
      low = std::isnan(low) ? std::min(y1, y2) : std::min({low, y1, y2});
      high = std::isnan(high) ? std::max(y1, y2) : std::max({high, y1, y2});
    }
    low = axis.Clamp(low);
    high = axis.Clamp(high);
    d.Segment(c, low, c, high + 1.0);
    std::swap(low, high);
    c += 1.0;
    i = end;
  }
}

// Files get every point; a pixel device every point only while a point is
// wider than half a device unit, and one segment per column otherwise.
template <typename Values>
void DrawSeries(const Drawer& d, const WindowRect& trace, const Series& series, const Values& values) {
  if (series.count <= 0) return;
  const DataWindowState& s = d.State();
  const SeriesPlacement p = PlaceSeries(s, trace.left, series.count, series.start, series.interval);
  if (!p.drawn) return;
  const CurrentAxis axis(s, trace);
  if (d.DeviceFactor() / 2 < p.width) {
    DrawSeriesBySample(d, series, p, axis, values);
  } else {
    DrawSeriesByColumn(d, trace, series, p, axis, values);
  }
}

// ---------------------------------------------------------------- events

double X(const DataWindowState& s, double left, double time) { return DataTimeToX(s, left, time); }
double Y(const DataWindowState& s, double top, double current) { return DataCurrentToY(s, top, current); }

}  // namespace

// ---------------------------------------------------------------- entry

void DrawDataTraces(DocumentState* document, const OutputBackEnd* backEnd, WindowRect plot) {
  if (document->dataSettings.loadedPoints <= 0) return;
  WindowRect trace = plot;
  trace.left += 1;
  trace.right -= 1;
  DrawSweepData(document, backEnd, trace);
  DrawEventTrace(document, backEnd, trace);
  DrawHmmTrace(document, backEnd, trace);
  DrawRelevantSegments(document, backEnd, trace);
  DataWindowState& s = document->dataWindow;
  if (s.detectionMode != kDetectionModeOff) {
    DrawProposal(document, backEnd, trace);
  } else {
    // No handle can be hit outside detection.
    s.beforeHandleRect = WindowRect{};
    s.afterHandleRect = WindowRect{};
    s.stepHandleRect = WindowRect{};
  }
}

// ---------------------------------------------------------------- series

void DrawSweepData(DocumentState* document, const OutputBackEnd* backEnd, WindowRect trace) {
  const Drawer d = DrawerOf(document, backEnd);
  const DataWindowState& s = document->dataWindow;
  const DataSettings& data = document->dataSettings;
  const Series series{data.loadedPoints, data.loadedStart, data.loadedInterval, s.dataColor, trace.right - 1.0};
  if (s.showData) {
    // A view that starts past the last sample shows nothing of the sweep.
    if (data.loadedPoints <= 0 || data.filteredBuffer == nullptr) return;
    if (!PlaceSeries(s, trace.left, series.count, series.start, series.interval).drawn) return;
    const double zero = Y(s, trace.top, 0.0);
    d.Color(s.zeroCurrentColor);
    d.Segment(trace.left, zero, trace.right, zero);
  }
  DrawLeakTemplate(document, backEnd, trace);
  if (s.showData) DrawSeries(d, trace, series, FloatValues{data.filteredBuffer});
}

// The template shows the summed current per sample over the number summed,
// without the scale that subtraction applies.
void DrawLeakTemplate(DocumentState* document, const OutputBackEnd* backEnd, WindowRect trace) {
  const DataWindowState& s = document->dataWindow;
  const LeakTemplate& leak = document->leakTemplate;
  if (!s.showLeakTemplate || leak.entries == nullptr) return;
  const Series series{leak.templateEntries, document->dataSettings.loadedStart, leak.templateInterval,
                      s.leakTemplateColor, static_cast<double>(trace.right)};
  DrawSeries(DrawerOf(document, backEnd), trace, series, LeakValues{leak.entries});
}

void DrawHmmTrace(DocumentState* document, const OutputBackEnd* backEnd, WindowRect trace) {
  const DataSettings& data = document->dataSettings;
  if (data.hmmTrace == nullptr) return;
  const Series series{data.hmmTraceCount, data.hmmTraceStart, data.hmmTraceInterval,
                      document->dataWindow.reconstructedColor, static_cast<double>(trace.right)};
  DrawSeries(DrawerOf(document, backEnd), trace, series, FloatValues{data.hmmTrace});
}

// ---------------------------------------------------------------- event step trace

void DrawEventTrace(DocumentState* document, const OutputBackEnd* backEnd, WindowRect trace) {
  const SweepRecord* record = CurrentSweepRecord(document);
  if (record == nullptr) return;
  const EventList& events = record->events;
  if (events.records == nullptr || events.count <= 0) return;
  const Drawer d = DrawerOf(document, backEnd);
  const DataWindowState& s = document->dataWindow;
  const DataSettings& data = document->dataSettings;
  const double left = trace.left, top = trace.top, right = trace.right;

  // From the first event in view, or the last one when all lie before it.
  std::int32_t i = std::min(FindEventByTime(&events, s.displayStart), events.count - 1);
  const std::int32_t first = i;
  d.Color(s.reconstructedColor);

  double x, y;
  const EventRecord& at = events.records[i];
  if (at.time <= s.displayStart) {
    x = X(s, left, at.time);
    y = Y(s, top, at.amplitudeAfter);
  } else if (i > 0) {
    const EventRecord& previous = events.records[i - 1];
    x = std::max(X(s, left, previous.time), kEventTraceLeftLimit);
    y = Y(s, top, previous.amplitudeAfter);
    --i;
  } else {
    x = X(s, left, data.loadedStart);
    y = Y(s, top, at.amplitudeBefore);
    --i;
  }
  d.MoveTo(x, y);

  std::int32_t reached = events.count;
  bool cut = false;
  for (std::int32_t j = i + 1; j < events.count; ++j) {
    const EventRecord& e = events.records[j];
    double x2 = X(s, left, e.time);
    double y2 = Y(s, top, e.amplitudeBefore);
    if (x2 > right) {
      // The level is cut where it leaves the plot.
      if (x2 != x) y2 = y + (y2 - y) * (right - x) / (x2 - x);
      x2 = right;
    }
    d.LineTo(x2, y2);
    if (x2 >= right) {
      reached = j;
      cut = true;
      break;
    }
    y = Y(s, top, e.amplitudeAfter);
    x = x2;
    d.LineTo(x, y);
  }
  if (!cut) {
    if (s.detectionDialog == nullptr) {
      const double end = data.loadedStart + data.loadedPoints * data.loadedInterval;
      d.LineTo(std::min(X(s, left, end), right), y);
    } else {
      // While events are being proposed, the level after the last one is
      // known only as far as the step search looked.
      const double m = std::round(data.riseTime / data.loadedInterval);
      const double half = std::isfinite(m) ? std::floor(m / 2) : 0.0;
      const double last = events.records[events.count - 1].time;
      d.LineTo(X(s, left, last + half * data.loadedInterval), y);
    }
  }
  d.Stroke();

  const std::int32_t selected = document->fileTable.selectedEvent;
  if (selected >= first && selected <= reached && selected < events.count) {
    d.Color(s.proposedEventColor);
    DrawSelectedEvent(document, backEnd, trace, selected);
  }
}

void DrawSelectedEvent(DocumentState* document, const OutputBackEnd* backEnd, WindowRect trace, std::int32_t n) {
  const SweepRecord* record = CurrentSweepRecord(document);
  if (record == nullptr) return;
  const EventList& events = record->events;
  if (events.records == nullptr || n < 0 || n >= events.count) return;
  const Drawer d = DrawerOf(document, backEnd);
  const DataWindowState& s = document->dataWindow;
  const double left = trace.left, top = trace.top;
  const EventRecord& e = events.records[n];
  const double x = X(s, left, e.time);
  const double yb = Y(s, top, e.amplitudeBefore);
  const double ya = Y(s, top, e.amplitudeAfter);
  double startX = left, startY = yb;
  if (n > 0) {
    startX = X(s, left, events.records[n - 1].time);
    startY = Y(s, top, events.records[n - 1].amplitudeAfter);
  }
  double endX = x, endY = ya;
  if (n + 1 < events.count) {
    endX = X(s, left, events.records[n + 1].time);
    endY = Y(s, top, events.records[n + 1].amplitudeBefore);
  }
  d.MoveTo(startX, startY);
  d.LineTo(x, yb);
  d.LineTo(x, ya);
  d.LineTo(endX, endY);
  d.Stroke();
}

// ---------------------------------------------------------------- relevant segments

// Every boundary gets its hit box, seen or not: the bar two units below the
// plot's top, the boundary's x from the device origin, the plot's bottom.
void DrawRelevantSegments(DocumentState* document, const OutputBackEnd* backEnd, WindowRect trace) {
  SweepRecord* record = CurrentSweepRecord(document);
  if (record == nullptr) return;
  DataWindowState& s = document->dataWindow;
  const std::int32_t count = record->boundaries != nullptr ? std::max(record->boundaryCount, 0) : 0;
  if (count > 0 && (s.boundaryBoxes == nullptr || s.boundaryBoxCapacity < count)) {
    auto* boxes = static_cast<BoundaryHitBox*>(AllocLocalMemory(sizeof(BoundaryHitBox) * count));
    if (boxes == nullptr) {
      ShowOperationMemoryError(DocumentFrame(document));
      return;
    }
    if (s.boundaryBoxes != nullptr) FreeLocalMemory(s.boundaryBoxes);
    s.boundaryBoxes = boxes;
    s.boundaryBoxCapacity = count;
  }
  const double barY = trace.top + kSegmentBarOffset;
  for (std::int32_t n = 0; n < count; ++n) {
    const double x = std::trunc((record->boundaries[n] + record->startTime - s.displayStart) / s.secondsPerPixel);
    // Written so that a quotient that is not a number lands at the left end.
    const double held = x <= kBoundaryXMax ? std::max(x, kBoundaryXMin) : kBoundaryXMax;
    s.boundaryBoxes[n] = {static_cast<std::int32_t>(std::trunc(barY)), static_cast<std::int32_t>(held), trace.bottom};
  }

  const Drawer d = DrawerOf(document, backEnd);
  d.Color(s.relevantSegmentColor);
  const double left = trace.left, right = trace.right, bottom = trace.bottom;
  auto boundaryX = [&](std::int32_t n) { return static_cast<double>(s.boundaryBoxes[n].x); };
  // Boundaries left of the plot only tell whether it begins inside a segment.
  std::int32_t k = 0;
  bool inside = false;
  for (; k < count && boundaryX(k) < left; ++k) inside = !inside;
  if (inside) d.MoveTo(left, barY);
  // Boundaries at or beyond the right edge are not drawn.
  for (; k < count && boundaryX(k) < right; ++k) {
    const double x = boundaryX(k);
    if (inside) {
      d.LineTo(x, barY);
      d.Stroke();
      inside = false;
    } else {
      inside = true;
    }
    d.MoveTo(x, bottom);
    d.LineTo(x, barY);
    d.Stroke();
    if (inside) d.MoveTo(x, barY);
  }
  if (inside) {
    d.LineTo(right, barY);
    d.Stroke();
  }
}

// ---------------------------------------------------------------- proposal

void DrawProposal(DocumentState* document, const OutputBackEnd* backEnd, WindowRect trace) {
  const Drawer d = DrawerOf(document, backEnd);
  DataWindowState& s = document->dataWindow;
  const StepProposal& p = s.proposal;
  d.Color(s.proposedEventColor);
  const double division = (static_cast<double>(trace.right) - trace.left) / s.horizontalDivisions;
  const double x = X(s, trace.left, p.proposalTime);
  const double yb = Y(s, trace.top, p.proposalBefore);
  const double ya = Y(s, trace.top, p.proposalAfter);
  const std::int32_t tol = s.handleTolerance;
  // A proposal far off the plot gives coordinates beyond the integer range:
  // its handles saturate there (a level that is not a number gives 0), the
  // tolerance added to the truncated coordinate before the conversion.
  auto I = [](double v, double add = 0) {
    if (std::isnan(v)) return std::int32_t{0};
    return static_cast<std::int32_t>(std::clamp(std::trunc(v) + add, -2147483648.0, 2147483647.0));
  };
  d.MoveTo(x - division, yb);
  d.LineTo(x, yb);
  s.beforeHandleRect = {I(x - division), I(yb, -tol), I(x), I(yb, tol)};
  d.LineTo(x, ya);
  s.stepHandleRect = {I(x, -tol), I(std::min(yb, ya)), I(x, tol), I(std::max(yb, ya))};
  d.LineTo(x + division, ya);
  s.afterHandleRect = {I(x), I(ya, -tol), I(x + division), I(ya, tol)};
  d.Stroke();
}
