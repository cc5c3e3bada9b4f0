// Read-only access to HEKA Pulse recordings: a set of files sharing one stem,
// ".pul" (groups, series, sweeps), ".pgf" (stimulus protocols), ".dat"
// (samples) and an optional ".sol" (solutions).
//
// Every function that can fail returns a PulseStatus; out-parameters are
// written only when it is kPulseOk. Groups, series, sweeps and stimulus
// segments are numbered from 1, channels from 0. Times are in seconds,
// bandwidths in Hz, samples and voltages in the units the file's scale
// factors give (SI for files written by the acquisition program).
#pragma once

#include <cstdint>

struct PulseFileSet;  // opaque; one open file set per object

using PulseStatus = std::int32_t;

enum : PulseStatus {
  kPulseOk = 0,
  kPulseSystemError = 1,  // text from the saved operating-system error
  kPulseOutOfMemory = 2,
  kPulseNoFileName = 3,
  kPulseTreeFileMissing = 4,
  kPulseStimulusFileMissing = 5,
  kPulseDataFileMissing = 6,
  kPulseCorrupted = 7,
  kPulseAlreadyOpen = 8,
  kPulseNotOpen = 9,
  kPulseNotPulseFile = 10,
  kPulseVersionUnsupported = 11,
  kPulseNoData = 12,
  kPulseNoGroupSelected = 13,
  kPulseNoSeriesSelected = 14,
  kPulseNoSweepSelected = 15,
  kPulseInvalidGroup = 16,
  kPulseInvalidSeries = 17,
  kPulseInvalidSweep = 18,
  kPulseInvalidSegment = 19,
  kPulseInvalidChannel = 20,
  kPulseInvalidSection = 21,
  kPulseInvalidCommentIndex = 22,
  kPulseInvalidOnlineResult = 23,
  kPulseInvalidSolutionIndex = 24,
  kPulseInvalidChemicalIndex = 25,
  kPulseInvalidTriggerIndex = 26,
  kPulseSolutionNotFound = 27,
  kPulseNoLeakData = 28,
  kPulseChannelDeleted = 29,
  kPulseInvalidStimulusIndex = 30,
  // A PatchMaster recording (bundled ".dat" or a five-level tree): a different
  // layout that this reader must not try to interpret.
  kPulsePatchMasterFile = 31,
  // The name (or a member name derived from it) does not fit the reader's
  // 260-character name buffers; cutting it would open other files.
  kPulseNameTooLong = 32,
};

// Longest file name, with its terminating NUL, that the reader accepts for
// the given name and for each member name derived from it.
inline constexpr int kPulseMaxNameLength = 260;

// The four sample layouts of a sweep.
enum PulseDataFormat : std::int32_t {
  kPulseInt16 = 0,
  kPulseInt32 = 1,
  kPulseFloat32 = 2,
  kPulseFloat64 = 3,
};

// ---------------------------------------------------------------- the set

// A new empty object in *set (null and kPulseOutOfMemory when none can be had).
PulseStatus CreatePulseFileSet(PulseFileSet** set);
// Opens the set that `fileName` (any member, or the stem) belongs to.
PulseStatus OpenPulseFileSet(PulseFileSet* set, const char16_t* fileName);
// Frees the trees and closes the files; the object can be opened again.
void ClosePulseFileSet(PulseFileSet* set);
// Closes the set and frees the object (null is ignored).
void DeletePulseFileSet(PulseFileSet* set);
// The text of `status` in buffer (at most length - 1 characters and a NUL).
// Returns 1 for a known status, 0 otherwise (and for a null buffer or a
// length below 1, which write nothing). `set` may be null; the text of
// status 1 then has no saved error to describe.
int GetPulseStatusText(const PulseFileSet* set, PulseStatus status, char16_t* buffer,
                       std::int32_t length);

// The members of a set whose file a failed open can name.
enum PulseMember : std::int32_t {
  kPulseNoMember = 0,
  kPulseTreeFile = 1,      // ".pul"
  kPulseDataFile = 2,      // ".dat"
  kPulseStimulusFile = 3,  // ".pgf"
};

// Where the last OpenPulseFileSet on `set` failed with status 1, so that the
// caller can name the file that status 1 describes: the member whose file
// could not be opened or read, that file's name (at most length - 1
// characters and a NUL) and the saved system error code. After an open that
// did not fail so, *member is kPulseNoMember, *errorCode 0 and the name
// empty. kPulseNotOpen for a null set; kPulseNoFileName, writing nothing,
// for a null out-parameter or a length below 1.
PulseStatus GetPulseOpenFailure(const PulseFileSet* set, PulseMember* member, std::uint32_t* errorCode,
                                char16_t* fileName, std::int32_t length);

// ---------------------------------------------------------------- queries

PulseStatus GetPulseGroupCount(const PulseFileSet* set, std::uint32_t* count);
PulseStatus SelectPulseGroup(PulseFileSet* set, std::int32_t group);
PulseStatus GetPulseSeriesCount(const PulseFileSet* set, std::uint32_t* count);
PulseStatus SelectPulseSeries(PulseFileSet* set, std::int32_t series);
// Series time relative to the start of the file set.
PulseStatus GetPulseSeriesStartTime(const PulseFileSet* set, double* seconds);
PulseStatus GetPulseSweepCount(const PulseFileSet* set, std::uint32_t* count);
PulseStatus SelectPulseSweep(PulseFileSet* set, std::int32_t sweep);
PulseStatus GetPulseSeriesBandwidth(const PulseFileSet* set, double* hertz);
PulseStatus GetPulseSeriesHoldingLevel(const PulseFileSet* set, double* level);
PulseStatus GetPulseChannelCount(const PulseFileSet* set, std::uint32_t* count);
// The stimulus of a series is the protocol named by its first sweep.
PulseStatus GetPulseSampleInterval(const PulseFileSet* set, double* seconds);
PulseStatus GetPulseStimulusSegmentIndexes(const PulseFileSet* set, std::int32_t* first,
                                           std::int32_t* second);
PulseStatus GetPulseStimulusSegmentCount(const PulseFileSet* set, std::uint32_t* count);
// Segment `segment` of the stimulus as played for the selected sweep.
PulseStatus GetPulseStimulusSegment(const PulseFileSet* set, std::int32_t segment,
                                    std::int32_t* segmentClass, double* voltage,
                                    std::int32_t* durationSamples);
PulseStatus GetPulseSweepSampleCount(const PulseFileSet* set, std::uint32_t* count);
// Start of the selected sweep within its series and the time its data begin.
PulseStatus GetPulseSweepTimes(const PulseFileSet* set, double* start, double* dataStart);
// `count` samples of `channel` (0 or 1) of the selected sweep from `first`,
// in physical units.
PulseStatus ReadPulseSamples(PulseFileSet* set, std::int32_t channel, std::int32_t first,
                             std::int32_t count, double* samples);
PulseStatus GetPulseDataStartTime(const PulseFileSet* set, double* seconds);
