// Level derivation: which levels a sweep's events give under each setting.
#include <gtest/gtest.h>

#include <vector>

#include "fitting/level_derivation.h"
#include "fitting/selection.h"
#include "tests/fitting/fit_document_fixture.h"

namespace {

struct Sweep {
  double duration, relevantStart, relevantEnd;
};
struct Event {
  std::int32_t sweep;
  double time;
  double pre, post;  // pA
  std::int32_t level;
  double tag;
};
struct Level {
  std::int32_t sweep;
  std::int32_t level;
  double start, duration;
  double amplitude;  // pA
  double tag;
};

// Appends to the tables instead of replacing their rows, so it is called once on a fresh document.
// A sweep's number is the count after the increment: the first sweep is number 1, the number its
// events must name. Currents are given in pA and stored in amperes. The rows must fit the
// capacities the fixture was made with.
void Fill(FitDocumentState* d, const std::vector<Sweep>& sweeps, const std::vector<Event>& events) {
  for (const Sweep& s : sweeps) {
    FitSweepRecord* r = d->sweeps.pointers[d->sweeps.count++];
    *r = FitSweepRecord{};
    r->file = 1;
    r->sweepNumber = d->sweeps.count;
    r->duration = s.duration;
    r->relevantStart = s.relevantStart;
    r->relevantEnd = s.relevantEnd;
  }
  for (const Event& e : events) {
    *d->events.pointers[d->events.count++] = {e.sweep, e.time, e.pre * 1e-12, e.post * 1e-12, e.level, e.tag};
  }
}

// Copies the first count records by value, so the result can outlive the document, and scales the
// amplitudes from amperes back to pA.
std::vector<Level> Levels(const FitDocumentState* d) {
  std::vector<Level> out;
  for (std::int32_t i = 0; i < d->levels.count; ++i) {
    const LevelRecord& l = *d->levels.pointers[i];
    out.push_back({l.sweep, l.level, l.startTime, l.duration, l.amplitude * 1e12, l.tagValue});
  }
  return out;
}

// A size mismatch ends this function before want is indexed past its end, but the calling test
// goes on. The amplitude tolerance absorbs the rounding of scaling by 1e-12 and back.
void ExpectLevels(const std::vector<Level>& got, const std::vector<Level>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].sweep, want[i].sweep);
    EXPECT_EQ(got[i].level, want[i].level);
    EXPECT_NEAR(got[i].start, want[i].start, 1e-12);
    EXPECT_NEAR(got[i].duration, want[i].duration, 1e-12);
    EXPECT_NEAR(got[i].amplitude, want[i].amplitude, 1e-9);
    EXPECT_NEAR(got[i].tag, want[i].tag, 1e-12);
  }
}

// The defaults are the setting most cases run under, so a case states just the fields it is about.
struct Settings {
  std::uint8_t amplitudeMode = LevelAmplitudeDeltaMagnitude;
  std::uint8_t range = LevelRangeRelevantSegment;
  std::uint8_t tagSource = TagValueEvent;
  std::uint8_t openings = MultipleOpeningsFragments;
  double delay = 0;
  double burst = 0;
};

struct LevelCase {
  const char* claim;
  Settings settings;
  std::vector<Sweep> sweeps;
  std::vector<Event> events;
  std::vector<Level> levels;
};

std::vector<LevelCase> LevelCases() {
  // The window is 0.1 to 0.9 s of a 1 s sweep, so a single event at 0.5 gives two levels of 0.4 s,
  // or of 0.5 s when the whole sweep counts.
  const Sweep s{1.0, 0.1, 0.9};
  const Settings fragments;
  Settings closingCount;
  closingCount.tagSource = TagValueClosingCount;
  // Copied from closingCount so that the two cases differ in the resolution alone. The closing
  // from 0.4 to 0.4003 lasts 0.0003 s, less than 0.001, so the opening runs from 0.3 to 0.6 and
  // its tag counts one closing.
  Settings burst = closingCount;
  burst.burst = 0.001;
  // The window then starts at 0.1005. The event at 0.1002 lies before that, so it writes no level
  // of its own start: level 1 begins at 0.1005 and lasts 0.1995 s, up to the event at 0.3.
  Settings delayed;
  delayed.delay = 0.0005;
  // The staircase climbs through levels 1, 2 and 1 between 0.2 and 0.5. Merged, it is one level 2
  // of 0.3 s at 4 pA, and the closed level after it also carries 4 pA, not the 2 pA of the last
  // step.
  Settings highest;
  highest.openings = MultipleOpeningsHighest;
  // For a closing from 2 to 0 pA, the level after it gets -2 here, 0 in absolute mode and 2 under
  // the default magnitude.
  Settings delta;
  delta.amplitudeMode = LevelAmplitudeDelta;
  Settings absolute;
  absolute.amplitudeMode = LevelAmplitudeAbsolute;
  Settings whole;
  whole.range = LevelRangeSweep;
  const std::vector<Event> opening = {{1, 0.5, 0, 2, 1, 7}};
  const std::vector<Event> burstEvents = {{1, 0.3, 0, 2, 1, 0}, {1, 0.4, 2, 0, 0, 0}, {1, 0.4003, 0, 2, 1, 0},
                                          {1, 0.6, 2, 0, 0, 0}};
  const std::vector<Event> staircase = {{1, 0.2, 0, 2, 1, 0}, {1, 0.3, 2, 4, 2, 0}, {1, 0.4, 4, 2, 1, 0},
                                        {1, 0.5, 2, 0, 0, 0}};
  return {
      {"one event gives the level before it and the level after it", fragments, {s}, opening,
       {{1, 0, 0.1, 0.4, 2, 7}, {1, 1, 0.5, 0.4, 2, 7}}},
      {"an event at the window start writes no empty level before it", fragments, {s}, {{1, 0.1, 0, 2, 1, 0}},
       {{1, 1, 0.1, 0.8, 2, 0}}},
      {"an event at the window end closes the last level", fragments, {s},
       {{1, 0.5, 0, 2, 1, 0}, {1, 0.9, 2, 0, 0, 0}}, {{1, 0, 0.1, 0.4, 2, 0}, {1, 1, 0.5, 0.4, 2, 0}}},
      {"the first event of a window lies below its end", fragments, {s}, {{1, 0.9, 0, 2, 1, 0}}, {}},
      {"the whole sweep is the window in Sweep range", whole, {s}, opening,
       {{1, 0, 0.0, 0.5, 2, 7}, {1, 1, 0.5, 0.5, 2, 7}}},
      {"the instrument delay moves the window start", delayed, {s},
       {{1, 0.1002, 0, 2, 1, 0}, {1, 0.3, 2, 0, 0, 0}}, {{1, 1, 0.1005, 0.1995, 2, 0}, {1, 0, 0.3, 0.6, 2, 0}}},
      {"a closing shorter than the burst resolution is inside its level", burst, {s}, burstEvents,
       {{1, 0, 0.1, 0.2, 2, 0}, {1, 1, 0.3, 0.3, 2, 1}, {1, 0, 0.6, 0.3, 2, 0}}},
      {"without a burst resolution the closing is a level", closingCount, {s}, burstEvents,
       {{1, 0, 0.1, 0.2, 2, 0}, {1, 1, 0.3, 0.1, 2, 0}, {1, 0, 0.4, 0.0003, 2, 0}, {1, 1, 0.4003, 0.1997, 2, 0},
        {1, 0, 0.6, 0.3, 2, 0}}},
      {"Highest merges an excursion into its highest level", highest, {s}, staircase,
       {{1, 0, 0.1, 0.1, 2, 0}, {1, 2, 0.2, 0.3, 4, 0}, {1, 0, 0.5, 0.4, 4, 0}}},
      {"Fragments keeps each step of an excursion", fragments, {s}, staircase,
       {{1, 0, 0.1, 0.1, 2, 0}, {1, 1, 0.2, 0.1, 2, 0}, {1, 2, 0.3, 0.1, 2, 0}, {1, 1, 0.4, 0.1, 2, 0},
        {1, 0, 0.5, 0.4, 2, 0}}},
      {"Delta keeps the sign of a closing", delta, {s}, {{1, 0.5, 2, 0, 0, 0}},
       {{1, 1, 0.1, 0.4, 2, 0}, {1, 0, 0.5, 0.4, -2, 0}}},
      {"Absolute is the level's own current", absolute, {s}, {{1, 0.5, 2, 0, 0, 0}},
       {{1, 1, 0.1, 0.4, 2, 0}, {1, 0, 0.5, 0.4, 0, 0}}},
      {"events of a sweep without a record give no level", fragments, {s}, {{2, 0.5, 0, 2, 1, 0}}, {}},
  };
}

TEST(LevelDerivationTest, EachSettingGivesItsLevels) {
  for (const LevelCase& c : LevelCases()) {
    SCOPED_TRACE(c.claim);
    FitDocumentFixture f;
    FitDocumentState* d = f.document();
    d->events.levelAmplitudeMode = c.settings.amplitudeMode;
    d->events.burstResolution = c.settings.burst;
    d->levels.levelRange = c.settings.range;
    d->levels.tagValueSource = c.settings.tagSource;
    d->levels.multipleOpenings = c.settings.openings;
    d->levels.instrumentDelay = c.settings.delay;
    // The settings are in place before the build, which takes them from the event and level tables
    // it is passed.
    Fill(d, c.sweeps, c.events);
    BuildLevelTable(&d->sweeps, &d->events, &d->levels);
    ExpectLevels(Levels(d), c.levels);
  }
}

// An excursion still open at the end of its sweep is closed at that sweep's
// window end; the next sweep's events (here a higher opening at earlier
// times) take no part in it.
TEST(LevelDerivationTest, AnExcursionOpenAtTheSweepEndStaysInItsSweep) {
  const std::vector<Event> second = {{2, 0.2, 0, 6, 3, 0}, {2, 0.3, 6, 0, 0, 0}};
  std::vector<Level> alone;
  {
    FitDocumentFixture f;
    // The first sweep is present without events, so the second keeps number 2 and its levels can
    // be compared with those of the full run.
    Fill(f.document(), {{1.0, 0.1, 0.9}, {1.0, 0.1, 0.9}}, second);
    BuildLevelTable(&f.document()->sweeps, &f.document()->events, &f.document()->levels);
    alone = Levels(f.document());
  }
  FitDocumentFixture f;
  FitDocumentState* d = f.document();
  // The second event climbs to level 2 and nothing closes it, so the excursion is still open when
  // the events of sweep 2 follow.
  std::vector<Event> events = {{1, 0.5, 0, 2, 1, 0}, {1, 0.7, 2, 4, 2, 0}};
  events.insert(events.end(), second.begin(), second.end());
  Fill(d, {{1.0, 0.1, 0.9}, {1.0, 0.1, 0.9}}, events);
  BuildLevelTable(&d->sweeps, &d->events, &d->levels);
  const std::vector<Level> levels = Levels(d);
  double covered = 0;
  std::size_t firstOfSecond = 0;
  for (const Level& l : levels) {
    // Relies on the levels of sweep 1 coming first in the table; firstOfSecond then marks where
    // those of sweep 2 begin.
    if (l.sweep != 1) break;
    EXPECT_LE(l.start + l.duration, 0.9 + 1e-12);
    EXPECT_LE(l.level, 2);
    covered += l.duration;
    ++firstOfSecond;
  }
  // The levels of sweep 1 must fill its window without gap or overlap: 0.9 - 0.1 = 0.8 s.
  EXPECT_NEAR(covered, 0.8, 1e-12);
  ExpectLevels(std::vector<Level>(levels.begin() + static_cast<std::ptrdiff_t>(firstOfSecond), levels.end()), alone);
}

TEST(LevelDerivationTest, AFullLevelTableEndsTheBuildQuietly) {
  FitDocumentFixture f({3, 1000});
  FitDocumentState* d = f.document();
  // Three events in one window would give four levels, starting at 0.1, 0.3, 0.5 and 0.7. The
  // table takes three, so the last is dropped without a message.
  Fill(d, {{1.0, 0.1, 0.9}}, {{1, 0.3, 0, 2, 1, 0}, {1, 0.5, 2, 0, 0, 0}, {1, 0.7, 0, 2, 1, 0}});
  BuildLevelTable(&d->sweeps, &d->events, &d->levels);
  EXPECT_EQ(d->levels.count, 3);
  EXPECT_TRUE(f.messages().empty());
}

TEST(LevelDerivationTest, TheExclusionPassMarksLevelsOfDeselectedSweepsAndStopsAtAMissingSweep) {
  FitDocumentFixture f;
  FitDocumentState* d = f.document();
  Fill(d, {{1.0, 0.1, 0.9}, {1.0, 0.1, 0.9}}, {});
  d->sweeps.pointers[0]->flags = SweepFlagTag;
  d->levels.count = 3;
  d->levels.pointers[0]->sweep = 1;
  d->levels.pointers[1]->sweep = 3;  // no such sweep
  d->levels.pointers[2]->sweep = 1;
  // The levels are set by hand, without a build. The pass marks the first, then ends at the
  // second, so the third stays unmarked although its sweep is deselected too.
  ExcludeLevelsOfDeselectedSweeps(&d->sweeps, &d->levels);
  EXPECT_EQ(d->levels.pointers[0]->levelFlags, LevelFlagSweep);
  EXPECT_EQ(d->levels.pointers[0]->followingFlags, LevelFlagSweep);
  EXPECT_EQ(d->levels.pointers[2]->levelFlags, 0u);
}

}  // namespace
