// The leak template (an averaged trace subtracted from every loaded sweep),
// its Undo backup, and beside them the loaded sweep's index and the capacity
// of new sweep tables.
#pragma once

#include <cstdint>

#include "analysis/whole_text_file.h"

struct WindowRecord;

struct LeakTemplateEntry {
  double sum;          // A, sum of the samples added at this point
  std::int32_t count;  // how many were added
};

// LeakTemplate::applyToMode: which sweeps Data > Selection > Apply To copies
// the current sweep's selection into.
inline constexpr std::uint8_t kApplyToModeAllRemaining = 0;  // every later sweep, on through the later files
inline constexpr std::uint8_t kApplyToModeSeries = 1;        // the later sweeps of the current series
inline constexpr std::uint8_t kApplyToModeCount = 2;         // as all remaining, at most applyToSweepCount

struct LeakTemplate {
  std::int32_t currentSweep;        // index in the current file's sweep table, -1 none
  std::int32_t sweepTableCapacity;  // "Dataset table (entries):"
  double dataToTemplate;
  double templateToData;
  double fitTolerance;
  std::int32_t fitMaxIterations;
  double fitAmplitude;
  double fitRate;
  double fitOffset;
  LeakTemplateEntry* entries;  // the "leak template", global heap
  double templateInterval;     // s
  double backupInterval;       // s
  double templateMean;         // A
  LeakTemplateEntry* backup;   // the "leak template backup", global heap
  std::int32_t templateEntries;
  std::int32_t backupEntries;
  std::uint8_t correctionEnabled;  // "Correct": subtract from every loaded sweep
  std::uint8_t applyToMode;        // "Selection Apply To": kApplyToMode...
  std::int32_t applyToSweepCount;
};

// The template's value at an entry: its mean, 0 for an entry nothing was
// added to and for an index outside the template.
double GetLeakTemplateValue(const LeakTemplate* leak, std::int64_t index);
bool ResizeLeakTemplate(WindowRecord* frame, std::int32_t n);
bool ResetLeakTemplateBackup(WindowRecord* frame);
// Takes over the text and lets it go once read (before the message of a
// template without memory).
void ReadLeakTemplateFile(WindowRecord* frame, TextBlock text, std::int32_t length);
void FreeLeakTemplate(WindowRecord* frame);
void FreeLeakTemplates(WindowRecord* frame);
void ResetLeakTemplate(LeakTemplate* leak);
