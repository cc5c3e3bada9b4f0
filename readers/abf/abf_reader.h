// Read-only access to Axon Binary Format sample files: ABF 1.x (2048-byte
// headers up to version 1.5, 6144-byte headers after it) and ABF2.
//
// A flat set of functions on an opaque AbfFile. Every function except
// CloseAbfFile, DeleteAbfFile and GetAbfStatusText returns an AbfStatus
// (kAbfNoError = 0); out-values are written only on success (the one
// exception is GetAbfEpoch on an ABF2 file, see there). Nothing is thrown,
// shown or logged. Status kAbfOsError keeps the system error in the object;
// GetAbfStatusText turns any status into its text.
//
// Numbering: sweeps 1 .. sweep count; channels 0 .. channel count - 1 (the
// sampled channels in sampling order); DACs 0 and 1; epochs 0-9.
// Values are in SI units: samples as the channel's unit without its prefix
// ("pA" channels in amperes), levels likewise, times in seconds; epoch
// durations and sample positions count samples of one channel.
#pragma once

#include <cstdint>

struct AbfFile;
using AbfStatus = std::int32_t;

enum : AbfStatus {
  kAbfNoError = 0,
  kAbfOsError = 1,           // text: the system's text for the saved error
  kAbfOutOfMemory = 2,
  kAbfNoFileName = 3,
  kAbfCorrupted = 4,
  kAbfAlreadyOpen = 5,
  kAbfNotOpen = 6,
  kAbfNoData = 7,            // not raised by this reader
  kAbfNoSweep = 8,
  kAbfBadAnnotation = 9,     // not raised by this reader
  kAbfBadChannel = 10,       // also an invalid DAC
  kAbfBadDelta = 11,         // not raised by this reader
  kAbfBadSweep = 12,
  kAbfBadEpoch = 13,
  kAbfBadIdentifier = 14,    // not raised by this reader
  kAbfBadUserParameter = 15, // not raised by this reader
  kAbfBadSweepSection = 16,
  kAbfBadFileType = 17,
  kAbfBadFileVersion = 18,
  kAbfBadTag = 19,           // not raised by this reader
  kAbfNoEpochTable = 20,
  kAbfStimulusDisabled = 21,
};

// Operation modes: how the file's sweeps were recorded. Only an episodic
// file has a stimulus (epochs and holding level); a gap-free file holds one
// sweep.
enum : std::int32_t {
  kAbfModeVariableLengthEvents = 1,
  kAbfModeFixedLengthEvents = 2,
  kAbfModeGapFree = 3,
  kAbfModeOscilloscope = 4,  // high-speed oscilloscope
  kAbfModeEpisodic = 5,      // episodic stimulation
};

// A new, empty object (no file). kAbfOutOfMemory when it cannot be had
// (*file is then null).
AbfStatus CreateAbfFile(AbfFile** file);

// Opens and reads the file named by the NUL-terminated UTF-16 name.
// Statuses: kAbfAlreadyOpen, kAbfNoFileName, kAbfOsError, kAbfBadFileType,
// kAbfBadFileVersion, kAbfCorrupted (a count, offset or size of the file that
// cannot be right: channel count outside 1-16, a sampling-sequence entry
// outside 0-15, a section or the data beyond the end of the file, zero sample
// interval or ADC resolution, operation mode outside 1-5, ...),
// kAbfOutOfMemory. A failed open leaves the object empty.
AbfStatus OpenAbfFile(AbfFile* file, const char16_t* name);

AbfStatus GetAbfChannelCount(AbfFile* file, std::uint32_t* count);
// Logical channel number of sampled channel `channel`.
AbfStatus GetAbfChannelNumber(AbfFile* file, std::int32_t channel, std::uint32_t* number);
// Channel name (at most 10 bytes), trailing blanks removed. A null buffer or
// size below 1 writes nothing (status 0).
AbfStatus GetAbfChannelName(AbfFile* file, std::int32_t channel, char* buffer, std::int32_t size);
// Channel units without leading blanks, without a unit prefix and without
// trailing blanks (at most 8 bytes; 8-bit text, 0xB5 is the micro sign).
// A null buffer or size below 2 writes nothing (status 0).
AbfStatus GetAbfChannelUnits(AbfFile* file, std::int32_t channel, char* buffer, std::int32_t size);

AbfStatus GetAbfSweepCount(AbfFile* file, std::uint32_t* count);
AbfStatus SelectAbfSweep(AbfFile* file, std::int32_t sweep);
// Samples per channel of the selected sweep.
AbfStatus GetAbfSweepSampleCount(AbfFile* file, std::uint32_t* count);
// Start of the selected sweep in seconds.
AbfStatus GetAbfSweepStartTime(AbfFile* file, double* seconds);
// The file's operation mode (nOperationMode), one of kAbfMode...
AbfStatus GetAbfOperationMode(AbfFile* file, std::uint32_t* mode);
// Seconds between two samples of one channel.
AbfStatus GetAbfSampleInterval(AbfFile* file, double* seconds);
// The second sampling interval in seconds per channel (0 when the file has
// one clock) and the per-channel sample at which it starts.
AbfStatus GetAbfSplitClock(AbfFile* file, double* seconds, std::uint32_t* sample);

// Epoch `epoch` of DAC `dac` for the selected sweep: type (0 off, 1 step,
// 2 ramp, ...), duration in samples, level in SI units, digital output word.
// Statuses in this order: kAbfNotOpen, kAbfBadChannel (DAC not 0 or 1, or not
// in an ABF2 file), kAbfStimulusDisabled (not episodic), kAbfNoEpochTable,
// kAbfNoSweep, kAbfBadEpoch. An epoch of type 0 of an ABF 1.x file reports
// duration, level and digital word 0. ABF2: duration and level are written
// before an unknown epoch gives kAbfBadEpoch (and the digital word too when
// only the per-DAC description is missing).
AbfStatus GetAbfEpoch(AbfFile* file, std::int32_t dac, std::int32_t epoch, std::int32_t* type,
                      std::int32_t* duration, double* level, std::int32_t* digital);

// Samples of one channel held at the holding level before the first epoch
// of the selected sweep: the acquisition program holds for 1/64 of the
// sweep's samples before the epoch table starts. Statuses kAbfNotOpen,
// kAbfStimulusDisabled, kAbfNoSweep.
AbfStatus GetAbfEpochOffset(AbfFile* file, std::uint32_t* samples);

// Per-channel sample window [*first, *end) of an epoch in the selected
// sweep, counted from the sweep's first sample: the epoch offset plus the
// durations of the earlier epochs (negative durations count as 0). Statuses
// as GetAbfEpoch (except that nothing is written on failure).
AbfStatus GetAbfEpochWindow(AbfFile* file, std::int32_t dac, std::int32_t epoch,
                            std::int64_t* first, std::int64_t* end);

// Holding level of DAC `dac` before the selected sweep, in SI units.
// Statuses kAbfNotOpen, kAbfBadChannel, kAbfStimulusDisabled, kAbfNoSweep.
AbfStatus GetAbfHoldingLevel(AbfFile* file, std::int32_t dac, double* level);

// `count` samples of channel `channel` of the selected sweep from per-channel
// sample `first`, in SI units. Statuses: kAbfNotOpen, kAbfNoSweep,
// kAbfBadChannel, kAbfCorrupted, kAbfBadSweepSection (first < 0, count < 1 or
// past the sweep's end), kAbfOsError; a file that ends early gives
// kAbfCorrupted, never stale values.
AbfStatus ReadAbfSamples(AbfFile* file, std::int32_t channel, std::int64_t first,
                         std::int64_t count, double* samples);

// The file's format version: ABF 1.x as stored (for example 1.83), ABF2 as
// major + minor / 10 (2.6 for 2.6.0.0).
AbfStatus GetAbfFileVersion(AbfFile* file, double* version);

// Text of a status into buffer (at most length - 1 characters,
// NUL-terminated): 1 for a known code (and for kAbfOsError when the system
// has a text), 0 otherwise; a null buffer or length below 1 writes nothing
// and gives 0.
int GetAbfStatusText(AbfFile* file, AbfStatus status, char16_t* buffer, std::int32_t length);

// Frees everything and empties the object (ready for another OpenAbfFile).
void CloseAbfFile(AbfFile* file);
// CloseAbfFile, then frees the object. Null is ignored.
void DeleteAbfFile(AbfFile* file);

// Unit prefixes of ABF unit texts: a text has a prefix only when its second
// byte is neither NUL nor a blank; then its first byte decides (0xB5 micro,
// "F" 1e15, "G", "K", "M", "T", "f", "m", "n", "p"). Factor 1 / exponent 0
// otherwise. The exponent counts powers of 1000.
double GetUnitPrefixFactor(const char* units);
std::int32_t GetUnitPrefixExponent(const char* units);
