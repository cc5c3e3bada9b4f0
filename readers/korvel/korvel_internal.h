// Pieces shared by the Korvel version readers: owned buffers, bounded reads
// of the directory image and the file, the text rules, the block codes and
// the sweep markers of the layouts that have them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "readers/common/reader_common.h"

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

// The scale and offset that turn the codes of one channel into physical
// values. 22 for a calibration that cannot scale (equal counts, gain 0).
int ComputeKorvelScale(double maximumValue, double minimumValue, double maximumCount,
                       double minimumCount, double gain, double* scale, double* offset);

// A calibration's physical range (minimum value / gain, maximum value /
// gain); 22 under the same conditions as ComputeKorvelScale.
int ComputeKorvelRange(double maximumValue, double minimumValue, double maximumCount,
                       double minimumCount, double gain, double* minimum, double* maximum);

// Reads one stored block (`storedSize` bytes at `position`, head included)
// into `buffer`: 22 unless head <= storedSize <= declaredBufferSize and the
// block lies inside the file; 2 for a failing read.
int ReadKorvelBlock(SampleFileHandle file, std::uint64_t fileSize, std::uint64_t position,
                    std::uint64_t storedSize, std::uint64_t head, std::uint64_t declaredBufferSize,
                    const KorvelBytes& buffer, std::uint32_t* lastOsError);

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

// Loads, checks, indexes and sorts the markers of one sweep. 0; 2 (read
// failure); 3 (memory); 20 (records that run past the marker data or point
// outside their tables); 22 (marker blocks or tables outside the file or
// directory). On failure the sweep has no markers.
int LoadKorvelMarkers(KorvelMarkers* markers, const KorvelMarkerSweep& sweep);

// The marker operations on loaded markers (preconditions already checked).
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
