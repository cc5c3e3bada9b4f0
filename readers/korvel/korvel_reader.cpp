// The KorvelReader base (the defaults of the layouts without series,
// parameters or markers) and the helpers shared by the version readers.
#include "readers/korvel/korvel_reader.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "platform/sys/sys.h"

// ---------------------------------------------------------------- buffers

bool KorvelBytes::Allocate(std::uint64_t size) {
  // Frees first, so the old content is gone even when the new size is refused, and the object is
  // then empty. New bytes start as zeros.
  Free();
  // The size test keeps the cast to size_t exact where that type has 32 bits. TakeReaderAllocation
  // can refuse as well, and callers see that as the same failure as a lack of memory.
  if (size > SIZE_MAX - 1 || !TakeReaderAllocation()) return false;
  // A zero-sized block still exists, so that "allocated" and "empty" stay
  // distinguishable.
  bytes_ = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size == 0 ? 1 : size)]();
  if (bytes_ == nullptr) return false;
  size_ = size;
  return true;
}

// May be called repeatedly: deleting a null pointer does nothing, and the fields are reset each
// time.
void KorvelBytes::Free() {
  delete[] bytes_;
  bytes_ = nullptr;
  size_ = 0;
}

// Resets what a load fills but leaves the read buffer and its size alone, since the next load
// reads through them. loadStatus goes back to 0 too, so a failed load must store its status
// afterwards.
void KorvelMarkers::Clear() {
  data.Free();
  list.Free();
  dataSize = 0;
  count = 0;
  attachmentTable = kKorvelNone;
  attachmentCount = 0;
  loadStatus = 0;
}

// ---------------------------------------------------------------- file access

int GetKorvelFileSize(SampleFileHandle file, std::uint64_t* size, std::uint32_t* lastOsError) {
  // Zero means success. Any other result is a system error, kept in lastOsError while the caller
  // gets the general kKorvelReaderFileError; a success leaves lastOsError as it was.
  const int error = GetSampleFileSize(file, size);
  if (error != 0) {
    *lastOsError = static_cast<std::uint32_t>(error);
    return kKorvelReaderFileError;
  }
  return kKorvelNoError;
}

int ReadKorvelFileAt(SampleFileHandle file, std::uint64_t fileSize, std::uint64_t position,
                     void* buffer, std::uint64_t count, std::uint32_t* lastOsError) {
  // Positions and sizes mostly come from the file's own tables, so the range is tested before
  // anything is read. The second test matters where size_t is narrower than 64 bits.
  if (!RangeInside(position, count, fileSize) || count > SIZE_MAX) return kKorvelCorrupted;
  // A zero count succeeds without a read, but only once its position has passed the range test.
  if (count == 0) return kKorvelNoError;
  const int error = ReadSampleFileAt(file, position, buffer, static_cast<std::size_t>(count));
  // The range fitted the file size, so a short read means the data ends too soon. That counts as
  // damage, not as a system error, and lastOsError is left alone.
  if (error == kSampleFileShortRead) return kKorvelCorrupted;
  if (error != 0) {
    *lastOsError = static_cast<std::uint32_t>(error);
    return kKorvelReaderFileError;
  }
  return kKorvelNoError;
}

// Caps a size declared in the file by the length of the file, so a damaged number cannot reserve
// huge memory: 4000000000 declared in a file of 1000000 bytes gives 1000000. A block that lies in
// the file needs no more.
std::uint64_t KorvelBufferAllocation(std::uint64_t declared, std::uint64_t fileSize) {
  return std::min(declared, fileSize);
}

int ReadKorvelBlock(SampleFileHandle file, std::uint64_t fileSize, std::uint64_t position,
                    std::uint64_t storedSize, std::uint64_t head, std::uint64_t declaredBufferSize,
                    const KorvelBytes& buffer, std::uint32_t* lastOsError) {
  // The lower limit also serves DecodeKorvelBlock, which subtracts head from storedSize to get the
  // length of the codes.
  if (storedSize < head || storedSize > declaredBufferSize) return kKorvelCorrupted;
  // The buffer is never larger than the file, so a block that fits the file
  // and the declared size fits the buffer; the test keeps that visible.
  if (!RangeInside(position, storedSize, fileSize) || storedSize > buffer.Size())
    return kKorvelCorrupted;
  return ReadKorvelFileAt(file, fileSize, position, buffer.Data(), storedSize, lastOsError);
}

// ---------------------------------------------------------------- texts

void WriteKorvelEmptyText(char16_t* text, std::int32_t length) {
  if (text != nullptr && length >= 1) text[0] = u'\0';
}

// The field may lack a terminator, so fieldUnits bounds the copy as well as the buffer does. The
// result is terminated in either case.
void CopyKorvelFieldText(const std::uint8_t* field, std::int32_t fieldUnits, char16_t* text,
                         std::int32_t length) {
  if (text == nullptr || length < 1) return;
  // For a field of 32 units and a buffer of 20, at most 18 units are copied. A buffer of 1 makes
  // the limit -1, so the loop is skipped and only the terminator is written.
  const std::int32_t limit = std::min(length - 2, fieldUnits - 1);
  std::int32_t n = 0;
  while (n < limit) {
    const char16_t unit = LoadU16LE(field + 2 * n);
    if (unit == u'\0') break;
    text[n++] = unit;
  }
  text[n] = u'\0';
}

void CopyKorvelLiteral(const char16_t* text, char16_t* buffer, std::int32_t length) {
  CopyBoundedWideText(buffer, text, length);
}

// ---------------------------------------------------------------- codes

int DecodeKorvelCodes(const std::uint8_t* bytes, std::uint64_t size, KorvelEscape escape,
                      std::uint64_t skip, std::uint64_t count, double scale, double offset,
                      double* samples) {
  // The running value is kept wide: a hostile run of steps cannot overflow it.
  std::int64_t v = 0;
  // Each block starts again from zero and needs no earlier block, but cannot be entered in its
  // middle, as the codes are steps. The bytes 05 FF 80 01 00 give 5, then 4, then 260 with Add or
  // 256 with Replace.
  std::uint64_t at = 0;
  const std::uint64_t total = skip + count;
  for (std::uint64_t i = 0; i < total; ++i) {
    // Running out of bytes before the last wanted sample is damage, and samples already written
    // stay in the output. Bytes left over after that sample are not looked at.
    if (at >= size) return kKorvelCorrupted;
    const std::uint8_t b = bytes[at++];
    // Read as a signed byte this would be -128. It marks the escape instead, so one-byte steps run
    // from -127 to 127.
    if (b == 0x80) {
      // at has not passed size here, so the difference cannot wrap.
      if (size - at < 2) return kKorvelCorrupted;
      const std::int64_t word = LoadI16BE(bytes + at);
      at += 2;
      v = escape == KorvelEscape::Replace ? word : v + word;
    } else {
      v += static_cast<std::int8_t>(b);
    }
    // The skipped values only move the running value on: with skip 300, the value at i = 300 lands
    // in samples[0].
    if (i >= skip) samples[i - skip] = static_cast<double>(v) * scale + offset;
  }
  return kKorvelNoError;
}

// A calibration whose scale, offset or range is no finite number would make
// every code of the channel one; one that takes the 16-bit codes beyond
// single precision would make them infinities where they are shown.
int ComputeKorvelScale(const KorvelCalibration& c, double* scale, double* offset) {
  // Either case would divide by zero below.
  if (c.maximumCount == c.minimumCount || c.gain == 0.0) return kKorvelCorrupted;
  // The scale is the worth of one count after the gain, and the offset makes the lowest count
  // yield the lowest value. Values -10 and 10, counts -2000 and 2000 and gain 2 give scale 0.0025
  // and offset 0, so code 2000 becomes 5.
  const double s = ((c.maximumValue - c.minimumValue) / (c.maximumCount - c.minimumCount)) / c.gain;
  const double o = c.minimumValue / c.gain - c.minimumCount * s;
  if (!CodeScaleFitsSinglePrecision(s, o)) return kKorvelCorrupted;
  *scale = s;
  *offset = o;
  return kKorvelNoError;
}

// The counts do not enter the result, yet equal counts are refused as in ComputeKorvelScale, so
// such a channel has neither scale nor range. Values of -10 and 10 with gain 2 give -5 and 5.
int ComputeKorvelRange(const KorvelCalibration& c, double* minimum, double* maximum) {
  if (c.maximumCount == c.minimumCount || c.gain == 0.0) return kKorvelCorrupted;
  const double low = c.minimumValue / c.gain, high = c.maximumValue / c.gain;
  if (!std::isfinite(low) || !std::isfinite(high)) return kKorvelCorrupted;
  *minimum = low;
  *maximum = high;
  return kKorvelNoError;
}

// ---------------------------------------------------------------- blocks

int DecodeKorvelBlock(const KorvelBlockSource& source, std::uint64_t position,
                      std::uint64_t storedSize, const KorvelCalibration& calibration,
                      std::uint64_t first, std::uint64_t count, double* scale, double* offset,
                      double* samples) {
  // The block is read, head included, into the shared buffer and replaces what was there. scale
  // and offset are written only after a good read, but they stay written if the codes then prove
  // damaged.
  int status = ReadKorvelBlock(source.file, source.fileSize, position, storedSize, source.head,
                               source.declaredBufferSize, *source.buffer, source.lastOsError);
  if (status == kKorvelNoError) status = ComputeKorvelScale(calibration, scale, offset);
  if (status != kKorvelNoError) return status;
  // The codes follow the head. The subtraction cannot wrap, because ReadKorvelBlock has refused a
  // storedSize below head.
  return DecodeKorvelCodes(source.buffer->Data() + source.head, storedSize - source.head,
                           source.escape, first, count, *scale, *offset, samples);
}

// The outputs are written only when the count and all entries lie inside the directory, so callers
// can read an entry below count without another range test.
int LocateKorvelBlockTable(const KorvelBytes& directory, std::uint64_t table,
                           std::uint64_t entrySize, std::uint64_t* entries, std::uint32_t* count) {
  if (!directory.Has(table, kKorvelTableEntries)) return kKorvelCorrupted;
  const std::uint32_t n = KorvelLow32(directory.At(table));
  if (!directory.Has(table + kKorvelTableEntries, entrySize * n)) return kKorvelCorrupted;
  *entries = table + kKorvelTableEntries;
  *count = n;
  return kKorvelNoError;
}

std::uint32_t KorvelNominalBlockSamples(std::uint64_t perBlock, std::uint64_t segmentSamples,
                                        std::uint32_t block) {
  const std::uint64_t start = perBlock * block;  // both below 2^32: no overflow
  // With 1000 per block and 2500 samples, block 2 starts at 2000 and holds 500. Block 3 would
  // start at 3000 and holds none; testing this first keeps the subtraction from wrapping.
  return start >= segmentSamples
             ? 0
             : static_cast<std::uint32_t>(std::min(segmentSamples - start, perBlock));
}

// ---------------------------------------------------------------- open

int ReadKorvelVersionHeader(SampleFileHandle file, std::uint64_t distanceFromEnd,
                            std::uint8_t* header, std::uint64_t headerSize, std::uint64_t* fileSize,
                            std::uint32_t* lastOsError) {
  const int status = GetKorvelFileSize(file, fileSize, lastOsError);
  if (status != kKorvelNoError) return status;
  // Without this test the subtraction below would wrap. The header is found from the end of the
  // file: with 10000 bytes and a distance of 512 it starts at 9488.
  if (*fileSize < distanceFromEnd) return kKorvelCorrupted;
  return ReadKorvelFileAt(file, *fileSize, *fileSize - distanceFromEnd, header, headerSize,
                          lastOsError);
}

int ReadKorvelDirectory(SampleFileHandle file, std::uint64_t fileSize, std::uint64_t position,
                        std::uint64_t size, KorvelBytes* directory, std::uint32_t* lastOsError) {
  // Tested before the allocation, so a damaged size is refused as corruption without reserving
  // memory for it.
  if (!RangeInside(position, size, fileSize)) return kKorvelCorrupted;
  if (!directory->Allocate(size)) return kKorvelOutOfMemory;
  // If this read fails, the directory stays allocated, so a caller that takes an existing
  // directory for an open file must free it.
  return ReadKorvelFileAt(file, fileSize, position, directory->Data(), size, lastOsError);
}

// ---------------------------------------------------------------- fields

std::int64_t MakeInt64(std::uint32_t low, std::uint32_t high) {
  // high is widened before the shift, since shifting a 32-bit value by 32 is undefined. A low of 5
  // and a high of 1 give 4294967301; all bits set give -1.
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
}

double ReadDoubleField(const std::uint8_t* field) { return LoadF64LE(field); }

// Reverses the four bytes, so 0x11223344 becomes 0x44332211; a second call restores the word.
std::uint32_t SwapInt32(std::uint32_t word) {
  return (word >> 24) | ((word >> 8) & 0xFF00u) | ((word << 8) & 0xFF0000u) | (word << 24);
}

double ReadBigEndianDouble(const std::uint8_t* field) { return LoadF64BE(field); }

// Takes the source first, while CopyBoundedWideText takes the destination first, so the arguments
// change places here.
void CopyWideText(const char16_t* source, char16_t* destination, std::int32_t n) {
  CopyBoundedWideText(destination, source, n);
}

// n counts the units of the destination with its terminator. With n 8, at most 7 bytes of the
// source are taken, and a zero byte ends the text earlier.
void CopyNarrowToWideText(const std::uint8_t* source, char16_t* destination, std::int32_t n) {
  if (destination == nullptr || n < 1) return;
  std::size_t bytes = 0;
  while (bytes < static_cast<std::size_t>(n - 1) && source[bytes] != 0) ++bytes;
  // Classic Macintosh software wrote these texts: bytes above 127 are Mac
  // Roman characters, one UTF-16 unit each.
  const std::u16string wide =
      plat::MacRomanToUtf16(std::string_view(reinterpret_cast<const char*>(source), bytes));
  // The destination is known to hold as many units as bytes were taken, plus the terminator; the
  // minimum keeps the copy within that whatever length the conversion returns.
  const std::size_t units = std::min(wide.size(), bytes);
  std::memcpy(destination, wide.data(), units * sizeof(char16_t));
  destination[units] = u'\0';
}

// ---------------------------------------------------------------- base class

KorvelReader::KorvelReader() : lastOsError(0), fileHandle(kNullSampleFile) {}

KorvelReader::~KorvelReader() = default;

// Succeeds for any index with four empty texts, so a caller can show them without a special case.
// The unnamed number output is not written.
int KorvelReader::GetParameterInfo(std::int32_t, char16_t* text1, std::int32_t length1,
                                   char16_t* text2, std::int32_t length2, char16_t* text3,
                                   std::int32_t length3, std::uint32_t*, char16_t* text4,
                                   std::int32_t length4) {
  WriteKorvelEmptyText(text1, length1);
  WriteKorvelEmptyText(text2, length2);
  WriteKorvelEmptyText(text3, length3);
  WriteKorvelEmptyText(text4, length4);
  return kKorvelNoError;
}

int KorvelReader::GetParameterCount(std::uint32_t* count) {
  *count = 0;
  return kKorvelNoError;
}

int KorvelReader::GetParameterValue(std::int32_t, double* value) {
  *value = 0.0;
  return kKorvelNoError;
}

int KorvelReader::GetFileText2(char16_t* text, std::int32_t length) {
  WriteKorvelEmptyText(text, length);
  return kKorvelNoError;
}

int KorvelReader::GetFormatSubVersion() { return 0; }

// Reports success without writing any output. GetMarkerCount answers 0 in this base class, so a
// caller that goes by the count never gets here.
int KorvelReader::GetMarkerInfo(std::int32_t, std::uint32_t*, std::int64_t*, double*,
                                std::uint32_t*, std::uint32_t*, std::int64_t*) {
  return kKorvelNoError;
}

int KorvelReader::GetMarkerCodes(std::int32_t, std::int32_t, std::uint32_t*) {
  return kKorvelNoError;
}

int KorvelReader::GetMarkerCount(std::uint32_t* count) {
  *count = 0;
  return kKorvelNoError;
}

int KorvelReader::GetMarkerData(std::int32_t, void*, std::uint32_t) { return kKorvelNoError; }

int KorvelReader::ReadMarkerAttachment(std::int32_t, void*, std::uint32_t) {
  return kKorvelNoError;
}

// Unlike the other questions about a single marker, this one writes its output, so the caller's
// buffer holds a terminated text.
int KorvelReader::GetMarkerText(std::int32_t, char16_t* text, std::int32_t length) {
  WriteKorvelEmptyText(text, length);
  return kKorvelNoError;
}

int KorvelReader::GetMarkerTimes(std::int32_t, std::int32_t, double*) { return kKorvelNoError; }

int KorvelReader::GetMarkerValues(std::int32_t, std::int32_t, double*) { return kKorvelNoError; }

int KorvelReader::GetSeriesName(char16_t* text, std::int32_t length) {
  WriteKorvelEmptyText(text, length);
  return kKorvelNoError;
}

// The whole file counts as one series, which is why SelectSeries accepts index 0 alone.
int KorvelReader::GetSeriesCount(std::uint32_t* count) {
  *count = 1;
  return kKorvelNoError;
}

int KorvelReader::GetSeriesProtocolName(char16_t* text, std::int32_t length) {
  CopyKorvelLiteral(u"Manual", text, length);
  return kKorvelNoError;
}

// The single series starts with the file, so the reader's own file start time is the answer, and
// its status is passed on.
int KorvelReader::GetSeriesStartTime(std::int64_t* ticks) { return GetFileStartTime(ticks); }

int KorvelReader::SelectSeries(std::int32_t series) {
  return series == 0 ? kKorvelNoError : kKorvelInvalidSeries;
}

int KorvelReader::GetSweepName(char16_t* text, std::int32_t length) {
  WriteKorvelEmptyText(text, length);
  return kKorvelNoError;
}

int KorvelReader::GetSweepText3(char16_t* text, std::int32_t length) {
  WriteKorvelEmptyText(text, length);
  return kKorvelNoError;
}

int KorvelReader::GetSweepText2(char16_t* text, std::int32_t length) {
  WriteKorvelEmptyText(text, length);
  return kKorvelNoError;
}
