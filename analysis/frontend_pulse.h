// HEKA Pulse file sets, read through the Pulse reader: the group, series and
// sweep tree becomes the file's sweep table, and the stimulus protocol gives
// each sweep its relevant segment and sweep value.
#pragma once

#include <cstdint>

struct WindowRecord;
struct DataFileRecord;
struct LoadedFile;
struct SweepTable;

bool OpenPulseDataFile(WindowRecord* window, std::int32_t index, std::int32_t tableVersion,
                       const char** cursor, const char* end);
bool BuildPulseSweepTable(WindowRecord* window, std::int32_t index);
bool AddPulseGroupRecords(WindowRecord* window, DataFileRecord* record, std::int32_t group,
                          double* runningTime, std::int32_t* longest);
bool AddPulseGroupRecord(WindowRecord* window, DataFileRecord* record, std::int32_t group, double time);
bool AddPulseSeriesRecords(WindowRecord* window, DataFileRecord* record, std::int32_t group,
                           std::int32_t series, double* runningTime, std::int32_t* longest);
bool AddPulseSeriesRecord(WindowRecord* window, DataFileRecord* record, std::int32_t group,
                          std::int32_t series, double time);
bool AddPulseSweepRecords(WindowRecord* window, DataFileRecord* record, std::int32_t group,
                          std::int32_t series, std::int32_t sweep, double* runningTime, std::int32_t* longest);
// The relevant window [start, end] of the selected sweep relative to its
// stimulus start and its sweep value; false after a reported reader failure.
bool ComputePulseRelevantWindow(WindowRecord* window, DataFileRecord* record, double* windowStart,
                                double* windowEnd, double* sweepValue);
// readIndex: group, series and sweep (1-based).
int ReadPulseSweep(WindowRecord* window, DataFileRecord* record, std::int32_t channel,
                   std::int32_t firstSample, std::int32_t count, const std::int32_t readIndex[3],
                   double* buffer, double** samples);
int PreparePulseDataFile(DataFileRecord* record);
void ClosePulseDataFile(WindowRecord* window, DataFileRecord* record);

// Event tables of version 4 and older measured a Pulse sweep's times from
// its data start, which now lies timeOffset after the record's start. For
// every sweep of record whose data start time is positive, moves the events
// read for all its records (read, StartLoadedFile), and in `restored` the
// relevant-segment boundaries and the relevant range of its first record,
// earlier by that time (the range not before the record's start). restored
// is the sweep table of boundaries and ranges that were read from such a
// table, or null: the front end's own segments are already on the record's
// time axis and must not move. False after a reported reader failure (the
// records before it have moved).
bool ShiftPulseEventTimes(WindowRecord* window, const DataFileRecord* record, LoadedFile* read, SweepTable* restored);
void InitPulseFrontEndModule();
