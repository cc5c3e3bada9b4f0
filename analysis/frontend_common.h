// Steps that the Korvel, Pulse, Igor wave, Plenix and raw continuous front
// ends share: cutting a block of samples into sweep records, checking the
// chosen channel, reading the settings of a file from its dialog or from an
// event-table line, and widening stored samples to doubles.
#pragma once

#include <cstdint>

#include "analysis/file_table.h"

struct WindowRecord;

// What every piece of one block of samples has in common. The block starts
// at `startTime`; `firstSample[c]` is where sample 0 of channel c lies, in
// the unit the type's read function takes (a sample index or a byte offset),
// and `sampleStride` is the size of one sample in that unit.
struct SweepPieceLayout {
  const char* name;           // name of every piece (" Continuation" added when asked)
  bool markContinuations;     // append " Continuation" to later pieces
  bool firstIsContinuation;   // the first piece continues an earlier block
  double startTime;           // s
  double samplingInterval;    // s
  double scaleFactor;
  std::int32_t channelCount;  // channels that get a first sample (at most 16 are kept)
  std::int64_t firstSample[kMaxSweepChannels];
  std::int64_t sampleStride;
  std::int32_t readIndex[3];
};

// Cuts `length` samples into the pieces of the sweep buffer and appends one
// sweep record per piece, each with one relevant segment over the whole
// piece. *longest grows to the largest piece; *endTime (may be null)
// receives the end of the last piece. A length of 0 adds nothing. False when
// the sweep table is full or cannot grow (reported), or when a first sample
// does not fit the record's 32-bit field (reported as a read error).
bool AddSplitSweepRecords(WindowRecord* window, DataFileRecord* record, std::int32_t length,
                          const SweepPieceLayout& layout, std::int32_t* longest, double* endTime);

// Adds a header record (kind 1) with the given name, start, holding level and
// bandwidth; false when the table is full (reported).
bool AddHeaderSweepRecord(WindowRecord* window, DataFileRecord* record, const char* name,
                          double startTime, double holdingLevel, double bandwidth,
                          std::uint8_t kind = SweepKindFileHeader);

// The settings of a file being opened: from the event-table line behind its
// path when `cursor` points at text, otherwise from the type's dialog (which
// returns false for Cancel). A line the parser refuses is reported as "has
// the wrong format.".
bool ReadFrontEndSettings(WindowRecord* window, DataFileRecord* record, std::int32_t tableVersion,
                          const char** cursor, const char* end, bool (*runDialog)(WindowRecord*, std::int32_t),
                          std::int32_t index);

// The channel of a file must exist and must have a place in the sweep
// records' 16 first samples, whether it came from a dialog or an event table;
// otherwise message 420.
bool CheckFrontEndChannel(WindowRecord* window, std::int32_t channel, std::int64_t channelCount);

// The buffer in which a front end asks its reader for a status text, in
// UTF-16 characters with the closing NUL.
inline constexpr std::int32_t kReaderStatusTextLength = 64;

// Shows a reader status text handed over as UTF-16 (filled into a buffer of
// kReaderStatusTextLength characters); an empty text names the status number
// instead.
void ShowReaderStatusText(WindowRecord* window, const char16_t* text, const char* readerName,
                          std::int32_t status);

// Reads `count` stored samples of `bytesPerSample` bytes each, from byte
// `firstSample` of the record's own file, to the start of `buffer`. -1 when
// the block cannot be asked for in one read (reported as a read error) or
// the read fails (reported).
int ReadStoredSampleBlock(WindowRecord* window, DataFileRecord* record, std::int32_t firstSample,
                          std::int32_t count, std::int32_t bytesPerSample, double* buffer);

// For the front ends of one-file types whose reader library opens the file
// itself and tells a failed open in words that cannot name the file (ABF,
// Korvel): the file is tried before the library is asked, so that a refusal
// names it as the types read here do, for any reason it cannot be opened for
// reading: the system's error, or 0.
int RefusalOfUnreadableFile(const DataFileRecord* record);
// The same only where the record's path leads to something that is there
// but is no regular file (a folder, a FIFO, a device, a socket): for a
// Pulse set, whose reader names the file of the set it could not open, the
// name it was given where the reader named none.
int RefusalOfNoRegularFile(const DataFileRecord* record);

// Closes the record's own read-only file handle, when it has one.
void CloseFrontEndFileHandle(DataFileRecord* record);

// Decode `count` stored samples that were read to the start of `buffer`
// (in the given byte order) into doubles in place, from the last value down
// so that no stored byte is overwritten before it is decoded. The buffer
// holds `count` doubles. With zeroNonFinite, infinities and NaNs become 0.
void WidenInt16Samples(double* buffer, std::int32_t count, bool bigEndian);
void WidenFloatSamples(double* buffer, std::int32_t count, bool bigEndian, bool zeroNonFinite);
void WidenDoubleSamples(double* buffer, std::int32_t count, bool bigEndian, bool zeroNonFinite);

// Explicit byte-order decoding of single fields.
std::uint16_t DecodeU16(const unsigned char* p, bool bigEndian);
std::uint32_t DecodeU32(const unsigned char* p, bool bigEndian);
std::uint64_t DecodeU64(const unsigned char* p, bool bigEndian);
float DecodeF32(const unsigned char* p, bool bigEndian);
double DecodeF64(const unsigned char* p, bool bigEndian);
