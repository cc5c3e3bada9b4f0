// The walk over the events that builds the level table: one level from the
// window start to the first transition, one between each pair of
// transitions, one from the last transition to the window end.
#include "fitting/level_derivation.h"

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <limits>

namespace {

// The analysis window of a sweep, s from its start.
struct Window {
  double lo;
  double hi;
};

// One build: the tables, the walk's event index, the level count, and the
// last event of the current window.
struct LevelWalk {
  const FitSweepTable* sweeps;
  const FitEventTable* events;
  LevelTable* levels;
  std::int32_t i = 0;     // the walk's event index
  std::int32_t n = 0;     // levels written
  std::int32_t last = 0;  // index of the last event of the current window
};

// The event that opens the current level. A copy, because a merged excursion
// hands on its return event with another pre-amplitude.
struct Opening {
  FitEventRecord event;
  std::int32_t index;
};

const FitEventRecord* Event(const LevelWalk& w, std::int64_t index) {
  if (index < 0 || index >= w.events->count) return nullptr;
  return w.events->pointers[index];
}

// Level numbers come from files: arithmetic on them is done in 64 bits and
// stored back within the 32-bit range.
std::int32_t ClampLevel(std::int64_t level) {
  if (level > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (level < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(level);
}

bool SweepWindow(const LevelWalk& w, std::int32_t sweepNumber, Window* window) {
  const FitSweepRecord* sweep = GetFitSweepRecord(w.sweeps, sweepNumber - 1);
  if (sweepNumber < 1 || sweep == nullptr) return false;
  const LevelTable& t = *w.levels;
  if (t.levelRange == LevelRangeSweep) {
    *window = {t.instrumentDelay, sweep->duration};
  } else {
    *window = {sweep->relevantStart + t.instrumentDelay, sweep->relevantEnd};
  }
  return true;
}

double LevelAmplitude(const LevelWalk& w, double pre, double post) {
  switch (w.events->levelAmplitudeMode) {
    case LevelAmplitudeAbsolute: return post;
    case LevelAmplitudeDelta: return post - pre;
    default: return std::fabs(post - pre);
  }
}

double Tag(const LevelWalk& w, double eventTag, std::int64_t closingCount) {
  return w.levels->tagValueSource == TagValueEvent ? eventTag : static_cast<double>(closingCount);
}

struct NewLevel {
  std::int32_t sweep;
  double pre;
  double post;
  double start;
  double duration;
  std::int32_t level;
  double tag;
  std::int32_t firstEvent;
  std::int32_t lastEvent;
};

bool WriteLevel(LevelWalk& w, const NewLevel& l) {
  if (w.n >= w.levels->allocated) return false;
  LevelRecord* r = w.levels->pointers[w.n++];
  *r = LevelRecord{};
  r->sweep = l.sweep;
  r->firstEvent = l.firstEvent;
  r->lastEvent = l.lastEvent;
  r->preAmplitude = l.pre;
  r->postAmplitude = l.post;
  r->amplitude = LevelAmplitude(w, l.pre, l.post);
  r->startTime = l.start;
  r->duration = l.duration;
  r->level = l.level;
  r->tagValue = l.tag;
  return true;
}

bool HasRoom(const LevelWalk& w) { return w.n < w.levels->allocated; }

// From i on, the first event inside its sweep's window (lo <= time < hi)
// becomes the walk's event; `last` is the last event after it of the same
// sweep with time <= hi. False when there is none.
bool FindWindowEvents(LevelWalk& w) {
  for (; w.i < w.events->count; ++w.i) {
    const FitEventRecord* e = Event(w, w.i);
    Window window{};
    if (!SweepWindow(w, e->sweep, &window)) continue;
    if (window.lo <= e->time && e->time < window.hi) break;
  }
  if (w.i >= w.events->count) return false;
  const FitEventRecord* first = Event(w, w.i);
  Window window{};
  SweepWindow(w, first->sweep, &window);
  w.last = w.i;
  for (const FitEventRecord* e = Event(w, w.last + 1); e != nullptr && e->sweep == first->sweep && e->time <= window.hi;
       e = Event(w, w.last + 1)) {
    ++w.last;
  }
  return true;
}

// True while the event belongs to the current window's run.
bool InRun(const LevelWalk& w, const FitEventRecord* e) {
  const FitEventRecord* last = Event(w, w.last);
  return e != nullptr && e->sweep == last->sweep && e->time <= last->time;
}

// The event that really ends a level of number L, passing brief closings
// (a return towards the base level shorter than the burst resolution) two
// events at a time. Null when the run ends inside a skipped pair.
const FitEventRecord* SkipBriefClosings(LevelWalk& w, std::int32_t levelNumber) {
  const std::int64_t base = w.levels->baseLevel;
  const std::int64_t level = levelNumber;
  const FitEventRecord* cur = Event(w, w.i);
  for (;;) {
    const FitEventRecord* next = Event(w, w.i + 1);
    if (next == nullptr || !InRun(w, next) || next->level != levelNumber ||
        next->time - cur->time >= w.events->burstResolution) {
      return cur;
    }
    const bool closesTowardsBase = (level > base && level > cur->level) || (level < base && level < cur->level);
    if (!closesTowardsBase) return cur;
    w.i += 2;
    cur = Event(w, w.i);
    if (!InRun(w, cur)) return nullptr;
  }
}

bool IsMultipleOpening(const LevelWalk& w, std::int64_t level) {
  const std::int64_t base = w.levels->baseLevel;
  return level > base + 1 || level < base - 1;
}

// One level for a whole excursion from the base level: the highest level
// reached and its amplitude, from the opening to the return to base. The scan
// ends at the end of the window and at a change of sweep. False when the
// level table is full.
bool MergeMultipleOpenings(LevelWalk& w, const Opening& s, std::int32_t k) {
  const std::int64_t base = w.levels->baseLevel;
  const std::int32_t start = k;
  double best = s.event.postAmplitude;
  std::int32_t highest = s.event.level;
  FitEventRecord prev = s.event;
  const FitEventRecord* last = Event(w, w.last);
  while (k < w.events->count) {
    const FitEventRecord* e = Event(w, k);
    if (e->time > last->time || e->sweep != last->sweep) break;
    ++k;
    if (std::llabs(base - prev.level) < std::llabs(base - e->level) &&
        (highest < e->level || (highest == e->level && best < e->postAmplitude))) {
      best = e->postAmplitude;
      highest = e->level;
    }
    prev = *e;
    if (e->level == base) break;
  }
  if (!HasRoom(w)) return false;
  if (std::fabs(s.event.time - prev.time) != 0) {
    WriteLevel(w, {prev.sweep, s.event.preAmplitude, best, s.event.time, std::fabs(s.event.time - prev.time), highest,
                   Tag(w, s.event.tagValue, 0), start, k - 1});
  }
  return true;
}

// From the event at i, the first later event of the run back at the base
// level (or the run's last event); i follows.
Opening FindReturnToBase(LevelWalk& w) {
  const FitEventRecord* r = Event(w, w.i);
  while (r->level != w.levels->baseLevel) {
    const FitEventRecord* next = Event(w, w.i + 1);
    if (next == nullptr || next->sweep != r->sweep || !InRun(w, next)) break;
    r = next;
    ++w.i;
  }
  Opening opening{*r, w.i};
  // The walk goes on from the return with the merged level on its other side.
  if (w.n > 0) opening.event.preAmplitude = w.levels->pointers[w.n - 1]->postAmplitude;
  return opening;
}

// The level from the last transition to the window end.
void CloseLastLevel(LevelWalk& w, const Opening& s) {
  Window window{};
  if (!SweepWindow(w, s.event.sweep, &window)) return;
  if (std::fabs(window.hi - s.event.time) == 0) return;
  WriteLevel(w, {s.event.sweep, s.event.preAmplitude, s.event.postAmplitude, s.event.time,
                 std::fabs(window.hi - s.event.time), s.event.level,
                 Tag(w, s.event.tagValue, (static_cast<std::int64_t>(w.i) - s.index - 1) / 2), s.index, w.i - 1});
}

// The level from the window start to the first transition. False when the
// window ends inside a skipped closing or the table fills while merging.
bool StartFirstLevel(LevelWalk& w, Opening* next) {
  const FitEventRecord* e = Event(w, w.i);
  Window window{};
  SweepWindow(w, e->sweep, &window);
  const std::int64_t before = e->preAmplitude < e->postAmplitude ? static_cast<std::int64_t>(e->level) - 1
                                                                  : static_cast<std::int64_t>(e->level) + 1;
  const std::int32_t levelBefore = ClampLevel(before);
  const std::int32_t i0 = w.i;
  const FitEventRecord* end = SkipBriefClosings(w, levelBefore);
  if (end == nullptr) return false;
  const double tag = Tag(w, end->tagValue, (static_cast<std::int64_t>(w.i) - i0) / 2);
  if (w.levels->multipleOpenings == MultipleOpeningsHighest &&
      (IsMultipleOpening(w, levelBefore) || IsMultipleOpening(w, end->level))) {
    // The excursion starts at the window start: a stand-in opening with the
    // sides of the first transition swapped.
    Opening start{*end, -1};
    start.event.time = window.lo;
    start.event.preAmplitude = end->postAmplitude;
    start.event.postAmplitude = end->preAmplitude;
    start.event.level = levelBefore;
    start.event.tagValue = tag;
    if (!MergeMultipleOpenings(w, start, w.i)) return false;
    *next = FindReturnToBase(w);
    return true;
  }
  if (end->time - window.lo > 0) {
    WriteLevel(w, {end->sweep, end->postAmplitude, end->preAmplitude, window.lo, std::fabs(window.lo - end->time),
                   levelBefore, tag, i0, w.i});
  }
  *next = Opening{*end, w.i};
  return true;
}

// The levels between transitions, then the one to the window end.
void ContinueLevels(LevelWalk& w, Opening s) {
  for (;;) {
    if (!HasRoom(w)) return;
    ++w.i;
    const FitEventRecord* next = Event(w, w.i);
    const FitEventRecord* last = Event(w, w.last);
    if (next == nullptr || next->sweep != last->sweep) {
      CloseLastLevel(w, s);
      return;
    }
    if (next->time > last->time) {
      CloseLastLevel(w, s);
      const std::int32_t sweep = next->sweep;
      while (Event(w, w.i) != nullptr && Event(w, w.i)->sweep == sweep) ++w.i;
      return;
    }
    const FitEventRecord* end = SkipBriefClosings(w, s.event.level);
    if (end == nullptr) {
      CloseLastLevel(w, s);
      return;
    }
    if (w.levels->multipleOpenings == MultipleOpeningsHighest && IsMultipleOpening(w, end->level)) {
      if (!MergeMultipleOpenings(w, s, w.i)) return;
      s = FindReturnToBase(w);
      continue;
    }
    if (std::fabs(end->time - s.event.time) != 0) {
      WriteLevel(w, {s.event.sweep, s.event.preAmplitude, s.event.postAmplitude, s.event.time,
                     std::fabs(end->time - s.event.time), s.event.level,
                     Tag(w, s.event.tagValue, (static_cast<std::int64_t>(w.i) - s.index - 1) / 2), s.index, w.i});
    }
    s = Opening{*end, w.i};
  }
}

}  // namespace

void BuildLevelTable(const FitSweepTable* sweeps, const FitEventTable* events, LevelTable* levels) {
  LevelWalk w{sweeps, events, levels};
  if (levels->pointers == nullptr || events->pointers == nullptr) {
    levels->count = 0;
    return;
  }
  while (w.i < events->count && HasRoom(w)) {
    if (!FindWindowEvents(w)) break;
    Opening first{};
    if (StartFirstLevel(w, &first)) ContinueLevels(w, first);
  }
  levels->count = w.n;
}
