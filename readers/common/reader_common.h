// Conventions and helpers shared by the sample-file readers (ABF, Korvel,
// HEKA Pulse).
//
// Status conventions (every reader family follows them):
//   * Every reader function that can fail returns a signed 32-bit status of
//     its own family. 0 is success, and only then are out-parameters valid.
//   * 1 means an operating-system file operation failed. The reader keeps the
//     errno of that operation (its "last OS error") until the next failing
//     file operation, so that its status-text function can describe it later
//     through FormatSystemErrorText.
//   * Every other code is one of the reader's own conditions, with a fixed
//     UTF-16 text starting with the reader's prefix ("ABF: ", ...).
//   * Nothing here (or in a reader) throws, shows or logs anything.
//
// Files: a sample file is a POSIX descriptor; kNullSampleFile means "no file
// open". Names cross the interface as NUL-terminated UTF-16 and are turned
// into the UTF-8 paths the system uses. Positions and sizes are 64-bit.
//
// Decoding rules for the readers (so that hostile or truncated files can never
// make a reader touch memory it does not own, or run on stale bytes):
//   * Read with ReadSampleFileExact / ReadSampleFileAt: a short read is
//     reported as kSampleFileShortRead, which the reader turns into its
//     "corrupted file" status. ReadSampleFileBytes is for the rare caller that
//     really wants "up to n bytes" and looks at the count itself.
//   * Decode every multi-byte field with an explicit byte order: the Load*LE /
//     Load*BE functions on a pointer the caller has range-checked, or a
//     FieldReader over a whole buffer, whose every access is bounds-checked and
//     which remembers the first out-of-range access (check Ok() once at the
//     end of a record).
//   * Check every offset/length/count from a file with RangeInside (64-bit,
//     overflow-safe) before seeking or allocating.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <stdexcept>
#include <vector>

// ---------------------------------------------------------------- files

using SampleFileHandle = int;
inline constexpr SampleFileHandle kNullSampleFile = -1;

// Returned by the exact-read helpers when the file ended before the requested
// byte count. Not an errno value (errno values are positive).
inline constexpr int kSampleFileShortRead = -1;

// Opens an existing file by its NUL-terminated UTF-16 name.
// mode 0: read only; other processes may read it at the same time (the only
//         mode the readers use).
// mode 1: read and write, not shared (an exclusive advisory lock is taken;
//         EWOULDBLOCK when another process holds one).
// The file is opened as the platform layer opens every file: folders are
// refused with EISDIR, and anything else that is no regular file (a FIFO, a
// socket, a device) with plat::kErrorNotRegularFile, at once. Returns 0 or
// errno; on failure *file is kNullSampleFile. A null name gives EINVAL.
int OpenSampleFile(SampleFileHandle* file, const char16_t* name, int mode);

// Closes the handle (kNullSampleFile is ignored). Returns 0 or errno.
int CloseSampleFile(SampleFileHandle file);

// Reads up to `count` bytes at the current position, retrying interrupted and
// partial reads, and stops only at end of file. *bytesRead (optional)
// receives the number of bytes read; bytes beyond them are left untouched.
// Returns 0 or errno. An early end of file is not a failure here: a caller
// that needs the whole count must use ReadSampleFileExact.
int ReadSampleFileBytes(SampleFileHandle file, void* buffer, std::size_t count,
                        std::size_t* bytesRead = nullptr);

// Reads exactly `count` bytes at the current position. Returns 0, errno, or
// kSampleFileShortRead when the file ends first (the buffer content is then
// unspecified and must not be used).
int ReadSampleFileExact(SampleFileHandle file, void* buffer, std::size_t count);

// Reads exactly `count` bytes at the absolute position `offset` (negative
// offsets give EINVAL). Does not use or move the current position. Same
// results as ReadSampleFileExact.
int ReadSampleFileAt(SampleFileHandle file, std::uint64_t offset, void* buffer,
                     std::size_t count);

// Seek origins; any other origin counts from the start.
enum : int {
  kSeekFromStart = 0,
  kSeekFromCurrent = 1,
  kSeekFromEnd = 2,
};

// Sets the position `offset` bytes from `origin`. *newPosition (optional)
// receives the resulting position. Returns 0 or errno.
int SeekSampleFile(SampleFileHandle file, std::int64_t offset, int origin,
                   std::int64_t* newPosition = nullptr);

// The file's size in bytes. Returns 0 or errno.
int GetSampleFileSize(SampleFileHandle file, std::uint64_t* size);

// ---------------------------------------------------------------- texts

// Writes the platform layer's text for `code` (plat::GetErrorText: the
// system's for an errno value, the layer's own for its codes) into buffer
// (at most length - 1 characters, NUL-terminated) and returns 1. When there
// is no text for the code, writes "Error %d detected. No message is available for this
// error." (code in decimal, cut the same way) and returns 0. A null buffer or
// length below 1 writes nothing and returns 0.
int FormatSystemErrorText(std::uint32_t code, char16_t* buffer, std::int32_t length);

// Byte-wise comparison of two NUL-terminated texts with signed bytes:
// -1, 0 or 1; when one text is a prefix of the other, the longer is greater.
int CompareSignatureText(const char* text, const char* signature);

// Copies at most n - 1 characters of source (stopping at its NUL) and
// terminates destination. n below 1 or a null destination writes nothing;
// a null source gives an empty text.
void CopyBoundedWideText(char16_t* destination, const char16_t* source, std::int32_t n);

// The system's 8-bit text encoding is UTF-8. Both converters stop at the
// source's NUL, never split a character, replace invalid input by U+FFFD
// (wide) or its UTF-8 form (8-bit), and always set the last element of the
// buffer to NUL (and terminate the text written). They return the number of
// elements written including the terminating NUL when the whole text fitted,
// 0 when it was cut or the arguments are invalid (null, length below 1).
int ConvertAnsiToWide(const char* text, char16_t* buffer, std::int32_t length);
int ConvertWideToAnsi(const char16_t* text, char* buffer, std::int32_t length);

// Windows 9x code paths do not exist on this platform.
constexpr bool IsWindows9x() { return false; }

// value rounded up to the next multiple of unit (unit > 0), computed as
// (value + unit - 1) - ((value + unit - 1) mod unit) with truncating mod.
// Computed in 64 bits; a result outside the 32-bit range is clamped to
// INT32_MAX rounded down to a multiple of unit (a caller that can get there
// must check its inputs first). unit <= 0 returns value unchanged.
std::int32_t RoundUpToMultiple(std::int32_t value, std::int32_t unit);
std::int64_t RoundUpToMultiple64(std::int64_t value, std::int64_t unit);

// Copies a fixed-size 8-bit text field of a file (not necessarily
// terminated) into a NUL-terminated buffer of outLength bytes: stops at the
// field's first NUL, cuts to outLength - 1 bytes, and when trimTrailing is
// set drops trailing blanks (space, NUL). Returns the length written.
std::size_t CopyFixedFieldText(const std::uint8_t* field, std::size_t fieldLength,
                               char* out, std::size_t outLength, bool trimTrailing);

// ---------------------------------------------------------------- ranges

// True when [offset, offset + length) lies inside [0, size), without overflow.
constexpr bool RangeInside(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}

// a * b into *out, false (and *out untouched) on 64-bit overflow.
constexpr bool MultiplyChecked(std::uint64_t a, std::uint64_t b, std::uint64_t* out) {
  if (a != 0 && b > UINT64_MAX / a) return false;
  *out = a * b;
  return true;
}

// a + b into *out, false (and *out untouched) on 64-bit overflow.
constexpr bool AddChecked(std::uint64_t a, std::uint64_t b, std::uint64_t* out) {
  if (b > UINT64_MAX - a) return false;
  *out = a + b;
  return true;
}

// ---------------------------------------------------------------- scales

// Samples are shown and analysed in single precision. A channel whose 16-bit
// codes a scale and offset take beyond it (gains of 1e-30, a calibration
// read from the wrong place) describes no instrument: the readers refuse
// such a scale as damage, as they refuse one that is no finite number.
inline constexpr double kLargestSingleSample = 3.4028234663852886e38;
inline constexpr double kLargestSixteenBitCode = 32768.0;

constexpr bool CodeScaleFitsSinglePrecision(double scale, double offset) {
  const double reach = (scale < 0 ? -scale : scale) * kLargestSixteenBitCode + (offset < 0 ? -offset : offset);
  return reach <= kLargestSingleSample;  // false for NaN and infinities too
}

// ---------------------------------------------------------------- memory
// Every allocation a reader makes goes through these, so that tests can make
// the n-th one fail and check the reader's "out of memory" status. Nothing
// throws out of them.

// After ArmReaderAllocationFailure(n) the n-th following reader allocation
// (1 = the next one) fails, once; 0 disarms. Not thread-safe (tests only).
void ArmReaderAllocationFailure(long n);
// Counts one allocation; false when the armed failure fires now.
bool TakeReaderAllocation();

// v holds n value-initialised elements afterwards, or the call returns false
// (v then unchanged in size or empty).
template <class T>
bool AllocateReaderArray(std::vector<T>* v, std::size_t n) {
  if (!TakeReaderAllocation()) return false;
  try {
    v->assign(n, T{});
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- byte order
// Unchecked loads from a pointer whose range the caller has checked.

inline std::uint16_t LoadU16LE(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint16_t LoadU16BE(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
inline std::uint32_t LoadU32LE(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
inline std::uint32_t LoadU32BE(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
         std::uint32_t(p[3]);
}
inline std::uint64_t LoadU64LE(const std::uint8_t* p) {
  return std::uint64_t(LoadU32LE(p)) | (std::uint64_t(LoadU32LE(p + 4)) << 32);
}
inline std::uint64_t LoadU64BE(const std::uint8_t* p) {
  return (std::uint64_t(LoadU32BE(p)) << 32) | std::uint64_t(LoadU32BE(p + 4));
}
inline std::int16_t LoadI16LE(const std::uint8_t* p) { return static_cast<std::int16_t>(LoadU16LE(p)); }
inline std::int16_t LoadI16BE(const std::uint8_t* p) { return static_cast<std::int16_t>(LoadU16BE(p)); }
inline std::int32_t LoadI32LE(const std::uint8_t* p) { return static_cast<std::int32_t>(LoadU32LE(p)); }
inline std::int32_t LoadI32BE(const std::uint8_t* p) { return static_cast<std::int32_t>(LoadU32BE(p)); }
inline std::int64_t LoadI64LE(const std::uint8_t* p) { return static_cast<std::int64_t>(LoadU64LE(p)); }
inline float LoadF32LE(const std::uint8_t* p) { return std::bit_cast<float>(LoadU32LE(p)); }
inline float LoadF32BE(const std::uint8_t* p) { return std::bit_cast<float>(LoadU32BE(p)); }
inline double LoadF64LE(const std::uint8_t* p) { return std::bit_cast<double>(LoadU64LE(p)); }
inline double LoadF64BE(const std::uint8_t* p) { return std::bit_cast<double>(LoadU64BE(p)); }

// Little-endian stores, for the header fields the ABF reader sets itself, the
// channel index the Korvel reader builds and the writers of benchmark fixtures.
inline void StoreU16LE(std::uint8_t* p, std::uint16_t v) { p[0] = std::uint8_t(v); p[1] = std::uint8_t(v >> 8); }
inline void StoreU32LE(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}
inline void StoreU64LE(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = std::uint8_t(v >> (8 * i));
}
inline void StoreF32LE(std::uint8_t* p, float v) { StoreU32LE(p, std::bit_cast<std::uint32_t>(v)); }

// Bounds-checked field decoding over one buffer in one byte order (chosen at
// run time, since some formats carry their byte order in the file).
// An access outside the buffer returns 0 (an empty text for Text) and makes
// Ok() false for good, so a record can be decoded field by field and checked
// once:
//
//   FieldReader r(bytes, ByteOrder::Little);
//   rec.count = r.I32(12);
//   rec.gain  = r.F32(16);
//   if (!r.Ok()) return kCorrupted;
enum class ByteOrder { Little, Big };

class FieldReader {
 public:
  FieldReader(std::span<const std::uint8_t> bytes, ByteOrder order)
      : bytes_(bytes), order_(order) {}

  bool Ok() const { return ok_; }
  std::size_t Size() const { return bytes_.size(); }
  ByteOrder Order() const { return order_; }
  // True when [offset, offset + length) lies in the buffer (does not fail the reader).
  bool Has(std::uint64_t offset, std::uint64_t length) const {
    return RangeInside(offset, length, bytes_.size());
  }
  // The checked start of [offset, offset + length), or nullptr (and failure).
  const std::uint8_t* At(std::uint64_t offset, std::uint64_t length) {
    if (!Has(offset, length)) {
      ok_ = false;
      return nullptr;
    }
    return bytes_.data() + offset;
  }

  std::uint8_t U8(std::uint64_t offset) {
    const std::uint8_t* p = At(offset, 1);
    return p ? *p : 0;
  }
  std::int8_t I8(std::uint64_t offset) { return static_cast<std::int8_t>(U8(offset)); }
  std::uint16_t U16(std::uint64_t offset) {
    const std::uint8_t* p = At(offset, 2);
    return p ? (order_ == ByteOrder::Little ? LoadU16LE(p) : LoadU16BE(p)) : 0;
  }
  std::uint32_t U32(std::uint64_t offset) {
    const std::uint8_t* p = At(offset, 4);
    return p ? (order_ == ByteOrder::Little ? LoadU32LE(p) : LoadU32BE(p)) : 0;
  }
  std::uint64_t U64(std::uint64_t offset) {
    const std::uint8_t* p = At(offset, 8);
    return p ? (order_ == ByteOrder::Little ? LoadU64LE(p) : LoadU64BE(p)) : 0;
  }
  std::int16_t I16(std::uint64_t offset) { return static_cast<std::int16_t>(U16(offset)); }
  std::int32_t I32(std::uint64_t offset) { return static_cast<std::int32_t>(U32(offset)); }
  std::int64_t I64(std::uint64_t offset) { return static_cast<std::int64_t>(U64(offset)); }
  float F32(std::uint64_t offset) { return std::bit_cast<float>(U32(offset)); }
  double F64(std::uint64_t offset) { return std::bit_cast<double>(U64(offset)); }
  // Fixed 8-bit text field, see CopyFixedFieldText.
  std::size_t Text(std::uint64_t offset, std::size_t fieldLength, char* out,
                   std::size_t outLength, bool trimTrailing) {
    const std::uint8_t* p = At(offset, fieldLength);
    if (!p) {
      if (out && outLength > 0) out[0] = '\0';
      return 0;
    }
    return CopyFixedFieldText(p, fieldLength, out, outLength, trimTrailing);
  }

 private:
  std::span<const std::uint8_t> bytes_;
  ByteOrder order_;
  bool ok_ = true;
};
