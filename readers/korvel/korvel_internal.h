// Pieces shared by the Korvel version readers: owned buffers, bounded reads
// of the directory image and the file, the text rules, the block codes and
// the sweep markers of the layouts that have them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "readers/common/reader_common.h"
#include "readers/korvel/korvel.h"

// "No offset": a selection or table that is not set.
inline constexpr std::uint64_t kKorvelNone = UINT64_MAX;

// Counts, sizes and directory offsets are stored as 64-bit words but only
// their low 32 bits are meaningful.
inline std::uint32_t KorvelLow32(const std::uint8_t* field) { return LoadU32LE(field); }

// An owned, zero-filled byte block. Allocations go through the reader
// library's allocation counter, so that tests can make one fail.
class KorvelBytes {
 public:
  KorvelBytes() = default;
  ~KorvelBytes() { Free(); }
  KorvelBytes(const KorvelBytes&) = delete;
  KorvelBytes& operator=(const KorvelBytes&) = delete;

  // False when no memory could be had (the block is then empty).
  bool Allocate(std::uint64_t size);
  void Free();
  bool Exists() const { return bytes_ != nullptr; }
  std::uint8_t* Data() const { return bytes_; }
  std::uint64_t Size() const { return size_; }
  // True when [offset, offset + length) lies inside the block.
  bool Has(std::uint64_t offset, std::uint64_t length) const {
    return bytes_ != nullptr && RangeInside(offset, length, size_);
  }
  const std::uint8_t* At(std::uint64_t offset) const { return bytes_ + offset; }

 private:
  std::uint8_t* bytes_ = nullptr;
  std::uint64_t size_ = 0;
};

// Reads exactly `count` bytes at `position` of the file. 0; 2 with the
// system error code in *lastOsError; 22 when the range does not lie inside
// the file or the file ends first.
int ReadKorvelFileAt(SampleFileHandle file, std::uint64_t fileSize, std::uint64_t position,
                     void* buffer, std::uint64_t count, std::uint32_t* lastOsError);

// The file's size; 0 or 2 with the system error code in *lastOsError.
int GetKorvelFileSize(SampleFileHandle file, std::uint64_t* size, std::uint32_t* lastOsError);

// Size to allocate for a buffer that the header declares: the declared size,
// but never more than the file could fill (a block never outgrows the file).
std::uint64_t KorvelBufferAllocation(std::uint64_t declared, std::uint64_t fileSize);

// The empty text: a NUL in the first unit when the buffer can take one.
void WriteKorvelEmptyText(char16_t* text, std::int32_t length);

// Bounded text rule for a fixed field of `fieldUnits` little-endian UTF-16
// units that holds a NUL-terminated text: nothing for a null buffer or a
// length below 1, otherwise at most min(length - 2, fieldUnits - 1)
// characters and a NUL.
void CopyKorvelFieldText(const std::uint8_t* field, std::int32_t fieldUnits, char16_t* text,
                         std::int32_t length);

// Writes `text` (NUL-terminated) cut to length - 1 characters; nothing for a
// null buffer or a length below 1.
void CopyKorvelLiteral(const char16_t* text, char16_t* buffer, std::int32_t length);

// The index test of every reader: negative or at/above the count fails.
inline bool KorvelIndexValid(std::int32_t index, std::uint64_t count) {
  return index >= 0 && static_cast<std::uint64_t>(index) < count;
}

// How a 0x80 escape in the block codes changes the running value.
enum class KorvelEscape { Replace, Add };

// Decodes the codes in bytes[0, size): `skip` samples are decoded and
// dropped, then `count` are stored as code x scale + offset. 0, or 22 when
// the codes end before the samples do.
int DecodeKorvelCodes(const std::uint8_t* bytes, std::uint64_t size, KorvelEscape escape,
                      std::uint64_t skip, std::uint64_t count, double scale, double offset,
                      double* samples);

// One channel's calibration as stored (the counts converted as signed
// numbers of the layout's width).
struct KorvelCalibration {
  double maximumValue;
  double minimumValue;
  double maximumCount;
  double minimumCount;
  double gain;
};

// The scale and offset that turn the codes of one channel into physical
// values. 22 for a calibration that cannot scale (equal counts, gain 0).
int ComputeKorvelScale(const KorvelCalibration& calibration, double* scale, double* offset);

// A calibration's physical range (minimum value / gain, maximum value /
// gain); 22 under the same conditions as ComputeKorvelScale.
int ComputeKorvelRange(const KorvelCalibration& calibration, double* minimum, double* maximum);

// Reads one stored block (`storedSize` bytes at `position`, head included)
// into `buffer`: 22 unless head <= storedSize <= declaredBufferSize and the
// block lies inside the file; 2 for a failing read.
int ReadKorvelBlock(SampleFileHandle file, std::uint64_t fileSize, std::uint64_t position,
                    std::uint64_t storedSize, std::uint64_t head, std::uint64_t declaredBufferSize,
                    const KorvelBytes& buffer, std::uint32_t* lastOsError);

// Where the stored blocks of a layout are and how they are coded.
struct KorvelBlockSource {
  SampleFileHandle file;
  std::uint64_t fileSize;
  std::uint32_t* lastOsError;
  const KorvelBytes* buffer;         // the block buffer
  std::uint64_t declaredBufferSize;  // as the file declares it
  std::uint64_t head;                // bytes of a stored block before its codes
  KorvelEscape escape;
};

// Reads the stored block (`storedSize` bytes at `position`) and decodes
// samples [first, first + count) of it with the channel's calibration into
// `samples`; *scale and *offset receive the channel's scale. 0, 2, or 22
// (block outside the file or the buffer, codes that end too early, a
// calibration that cannot scale).
int DecodeKorvelBlock(const KorvelBlockSource& source, std::uint64_t position,
                      std::uint64_t storedSize, const KorvelCalibration& calibration,
                      std::uint64_t first, std::uint64_t count, double* scale, double* offset,
                      double* samples);

// A block table in the directory (block entries, attachment entries): a
// count word (8 bytes) at its offset, then the entries.
inline constexpr std::uint64_t kKorvelTableEntries = 8;  // from the table's offset

// Locates the block table at `table`: `count` entries of `entrySize` bytes.
// *entries is the directory offset of the first entry; 0, or 22 when the
// table does not lie in the directory.
int LocateKorvelBlockTable(const KorvelBytes& directory, std::uint64_t table,
                           std::uint64_t entrySize, std::uint64_t* entries, std::uint32_t* count);

// Samples in block `block` of a layout with a nominal block length: the
// nominal length, less where the segment ends first (0 past its end).
std::uint32_t KorvelNominalBlockSamples(std::uint64_t perBlock, std::uint64_t segmentSamples,
                                        std::uint32_t block);

// Reads `wanted` samples of one channel across consecutive blocks, starting
// at sample `offset` of block `block` (a start past the end of its block
// moves on to the next). blockSamples(b) gives the samples that block b
// holds; decode(b, first, count, out) decodes part of one block. 22 when the
// segment claims more samples than its `blocks` blocks hold.
template <typename BlockSamples, typename DecodePart>
int ReadKorvelBlockRun(std::uint32_t blocks, std::uint32_t block, std::int64_t offset,
                       std::int64_t wanted, double* samples, BlockSamples blockSamples,
                       DecodePart decode) {
  while (block < blocks && blockSamples(block) <= offset) offset -= blockSamples(block++);
  while (wanted > 0) {
    if (block >= blocks) return kKorvelCorrupted;
    const std::int64_t n = std::min<std::int64_t>(wanted, blockSamples(block) - offset);
    if (n > 0) {
      const int status = decode(block, offset, n, samples);
      if (status != kKorvelNoError) return status;
      samples += n;
      wanted -= n;
    }
    ++block;
    offset = 0;
  }
  return kKorvelNoError;
}

// Reads the version header that stands `distanceFromEnd` bytes before the
// end of the file into header[0, headerSize) and gives the file's size.
// 0, 2, or 22 (a file too short for it).
int ReadKorvelVersionHeader(SampleFileHandle file, std::uint64_t distanceFromEnd,
                            std::uint8_t* header, std::uint64_t headerSize, std::uint64_t* fileSize,
                            std::uint32_t* lastOsError);

// Allocates the directory image and reads it from the file. 0, 2, 3, or 22
// (the directory does not lie inside the file).
int ReadKorvelDirectory(SampleFileHandle file, std::uint64_t fileSize, std::uint64_t position,
                        std::uint64_t size, KorvelBytes* directory, std::uint32_t* lastOsError);

// ---------------------------------------------------------------- markers

// One marker of the selected sweep, decoded and checked when the sweep's
// markers were loaded.
struct KorvelMarkerEntry {
  std::int64_t position;  // in samples
  double value;
  std::uint32_t code;
  std::uint32_t textLength;     // UTF-16 units
  std::uint32_t dataSize;       // bytes
  std::int64_t attachmentSize;  // bytes
  std::uint64_t textOffset;     // in the marker data
  std::uint64_t dataOffset;     // in the marker data
  std::uint32_t attachmentIndex;
  std::uint8_t isText;         // text operations answer for this marker
  std::uint8_t hasAttachment;  // attachment operations answer for this marker
};

// The markers of the selected sweep.
struct KorvelMarkers {
  KorvelBytes readBuffer;  // one stored marker block at a time
  KorvelBytes data;        // the marker records of the sweep, one after another
  std::uint32_t dataSize = 0;
  KorvelBytes list;  // KorvelMarkerEntry[count], sorted by position
  std::int32_t count = 0;
  std::uint32_t readBufferSize = 0;             // as declared by the header
  std::uint64_t attachmentTable = kKorvelNone;  // directory offset, checked
  std::uint32_t attachmentCount = 0;
  int loadStatus = 0;  // why the sweep's markers could not be loaded; 0 when they were

  const KorvelMarkerEntry& Entry(std::int32_t n) const {
    return reinterpret_cast<const KorvelMarkerEntry*>(list.Data())[n];
  }
  void Clear();
};

// Decodes the record at `record` (with `room` bytes of marker data from its
// start, at least the layout's fixed part) into *entry, offsets relative to
// the record, and its length into *length. 0 or 20.
using KorvelMarkerDecoder = int (*)(const void* context, const std::uint8_t* record,
                                    std::uint64_t room, KorvelMarkerEntry* entry,
                                    std::uint64_t* length);

// What loading the markers of one sweep needs from its reader.
struct KorvelMarkerSweep {
  SampleFileHandle file;
  std::uint64_t fileSize;
  std::uint32_t* lastOsError;
  const KorvelBytes* directory;
  std::uint64_t blockEntries;  // directory offset of the 32-byte marker block entries
  std::uint32_t blockCount;
  std::uint32_t attachmentTable;  // directory offset of the attachment block table
  std::uint64_t fixedPart;        // bytes of a record before its payload
  KorvelMarkerDecoder decode;
  const void* context;
};

// Loads, checks, indexes and sorts the markers of one sweep. Always 0: the
// sweep is selected whatever its markers hold. A load that failed (2 read
// failure; 3 memory; 20 records that run past the marker data or point
// outside their tables; 22 marker blocks or tables outside the file or
// directory) leaves the sweep without markers and its status in loadStatus,
// which every marker operation then returns: the samples do not need the
// markers, so damaged markers fail only the questions about them.
int LoadKorvelMarkers(KorvelMarkers* markers, const KorvelMarkerSweep& sweep);

// The marker operations on loaded markers (preconditions already checked);
// each returns the load's status first when the markers could not be loaded.
int GetKorvelMarkerCount(const KorvelMarkers& markers, std::uint32_t* count);
int GetKorvelMarkerInfo(const KorvelMarkers& markers, std::int32_t marker, std::uint32_t* code,
                        std::int64_t* position, double* value, std::uint32_t* textLength,
                        std::uint32_t* dataSize, std::int64_t* attachmentSize);
int GetKorvelMarkerCodes(const KorvelMarkers& markers, std::int32_t first, std::int32_t count,
                         std::uint32_t* codes);
int GetKorvelMarkerData(const KorvelMarkers& markers, std::int32_t marker, void* buffer,
                        std::uint32_t size);
int ReadKorvelMarkerAttachment(const KorvelMarkers& markers, const KorvelBytes& directory,
                               SampleFileHandle file, std::uint64_t fileSize,
                               std::uint32_t* lastOsError, std::int32_t marker, void* buffer,
                               std::uint32_t size);
int GetKorvelMarkerText(const KorvelMarkers& markers, std::int32_t marker, char16_t* text,
                        std::int32_t length);
int GetKorvelMarkerTimes(const KorvelMarkers& markers, double sampleRate, std::int32_t first,
                         std::int32_t count, double* seconds);
int GetKorvelMarkerValues(const KorvelMarkers& markers, std::int32_t first, std::int32_t count,
                          double* values);

// The parameter descriptors, for a layout whose markers take their kind
// from them (the marker decoder's context).
struct KorvelDescriptorTable {
  const std::uint8_t* descriptors;
  std::uint32_t count;
};

// ---------------------------------------------------------------- table layouts

// The largest version header of the layouts with block tables.
inline constexpr std::uint64_t kKorvelTableHeaderCapacity = 1392;

// Where the fields of a layout with block tables and per-sweep calibrations
// stand: header fields are offsets in the version header, record fields
// offsets in their record of the directory, sizes in bytes. kKorvelNone marks
// a field that the layout does not have.
struct KorvelTableLayout {
  // Version header: headerSize bytes at headerDistanceFromEnd before the end
  // of the file.
  std::uint64_t headerSize;
  std::uint64_t headerDistanceFromEnd;
  std::uint64_t fileStart;
  std::uint64_t fileText1;
  std::uint64_t fileText2;
  std::uint64_t clockValue;
  std::uint64_t clockDivisor;
  std::uint64_t channelCount;
  std::uint64_t blockBufferSize;
  std::uint64_t blockValue;
  std::uint64_t furtherCalibrations;  // calibration entries beyond one per channel
  std::uint64_t parameterCount;
  std::uint64_t markerBufferSize;
  std::uint64_t directorySize;
  std::uint64_t directoryPosition;
  std::uint64_t fileValue;
  // The top of the directory: a table of series records (hasSeries) or of
  // sweep records, and its count.
  bool hasSeries;
  std::uint64_t topCount;
  std::uint64_t topTable;
  // Series record (layouts with series).
  std::uint64_t seriesSweepCount;
  std::uint64_t seriesSweepTable;
  // Channel record and parameter descriptor.
  std::uint64_t channelRecordSize;
  std::uint64_t descriptorSize;
  std::uint64_t descriptorText1;
  std::uint64_t descriptorText2;
  std::int32_t descriptorText2Units;
  std::uint64_t descriptorText3;
  std::uint64_t descriptorText4;
  std::uint64_t descriptorValue;  // kKorvelNone: the value is 0
  // A sweep's calibration entries and parameter values, then its header.
  std::uint64_t calibrationSize;
  std::uint64_t parameterValueSize;
  std::uint64_t sweepName;
  std::uint64_t sweepStart;
  std::uint64_t sweepSegmentCount;
  std::uint64_t sweepValue;
  std::uint64_t sweepAttachmentTable;
  std::uint64_t sweepSegmentTable;
  std::uint64_t sweepMarkerBlockCount;
  std::uint64_t sweepMarkerBlocks;  // the entries; the header ends with them
  // Marker records; the decoder's context is a KorvelDescriptorTable.
  std::uint64_t markerFixedPart;
  KorvelMarkerDecoder decodeMarker;
};

// ---------------------------------------------------------------- nominal layouts

// The larger version header of the layouts with a nominal block length.
inline constexpr std::uint64_t kKorvelNominalHeaderCapacity = 248;

// How a layout stores its numbers.
struct KorvelFieldCoding {
  std::uint32_t (*count)(const std::uint8_t*);       // counts, sizes, directory offsets
  std::uint64_t (*position)(const std::uint8_t*);    // file positions
  std::int64_t (*value)(const std::uint8_t*);        // values passed through as stored
  std::int64_t (*signedCount)(const std::uint8_t*);  // calibration counts, clock divisor
  double (*real)(const std::uint8_t*);
  std::int64_t (*ticks)(const std::uint8_t*);  // a time as 100-ns ticks since 1601
};

// Where the shared fields of a layout with a nominal block length stand
// (header fields: offsets in the version header; record fields: offsets in
// their record of the directory).
struct KorvelNominalLayout {
  KorvelFieldCoding coding;
  // Version header.
  std::uint64_t fileStart;
  std::uint64_t clockValue;
  std::uint64_t clockDivisor;
  std::uint64_t sweepCount;
  std::uint64_t fileValue;
  // Channel record: the calibration.
  std::uint64_t channelMaxValue;
  std::uint64_t channelMinValue;
  std::uint64_t channelMaxCount;
  std::uint64_t channelMinCount;
  std::uint64_t channelGain;
  // Sweep and segment records.
  std::uint64_t sweepStart;
  std::uint64_t sweepSegmentCount;
  std::uint64_t sweepValue;
  std::uint64_t segmentStart;
  std::uint64_t segmentSampleCount;
  // Block entries and stored blocks.
  std::uint64_t blockEntrySize;
  std::uint64_t blockStoredSize;
  std::uint64_t blockPosition;
  std::uint64_t blockHead;
};
