// Igor binary waves. The header tells the byte order (a version word read
// little-endian as 101 or more is a big-endian file), the point count, the
// sampling interval (hsA) and the stored type; the points follow the wave
// header without gaps.
#include "analysis/frontend_igor.h"

#include <cmath>
#include <cstring>

#include "analysis/document.h"
#include "analysis/frontend_common.h"
#include "analysis/messages.h"
#include "framework/base/text.h"

namespace {

constexpr std::int16_t kIgorInt16 = 16;
constexpr std::int16_t kIgorFloat32 = 2;
constexpr std::int16_t kIgorFloat64 = 4;

// Binary header: the version word, the sizes of what follows it and the
// checksum word. Version 1 has the wave size only; version 2 adds the note
// and picture sizes.
constexpr std::int16_t kIgorVersion1 = 1;
constexpr std::int16_t kIgorVersion2 = 2;
constexpr std::int32_t kIgorBinVersion = 0;    // i16
constexpr std::int32_t kIgorBinSizes = 2;      // i32 each: wfmSize (version 2: noteSize, pictSize)
constexpr int kIgorBin2SizeCount = 3;
constexpr std::int32_t kIgorBin1Checksum = 6;   // i16
constexpr std::int32_t kIgorBin2Checksum = 14;  // i16
constexpr std::int32_t kIgorBin1Bytes = 8;
constexpr std::int32_t kIgorBin2Bytes = 16;
// The binary header of a version 1 wave; version 2 has 16 bytes.
constexpr std::int64_t kIgorSmallestBinHeader = kIgorBin1Bytes;
// Read least significant byte first, the version word of a file written
// most significant byte first comes out at 256 or more.
constexpr std::uint16_t kIgorFirstSwappedVersion = 101;

// Wave header (kIgorWaveHeaderBytes), in the file's byte order; the points
// start at its data field (kIgorDataFieldOffset).
constexpr std::size_t kWaveType = 0;               // i16, kIgorInt16 ...
constexpr std::size_t kWaveName = 6;               // 20 bytes
constexpr std::size_t kWaveHeaderVersion = 26;     // i16
constexpr std::size_t kWaveSourceFolder = 28;      // i16
constexpr std::size_t kWaveDataUnits = 34;         // 4 bytes
constexpr std::size_t kWaveXUnits = 38;            // 4 bytes
constexpr std::size_t kWavePointCount = 42;        // i32
constexpr std::size_t kWaveHsA = 48;               // f64, s between points
constexpr std::size_t kWaveHsB = 56;               // f64, s at point 0
constexpr std::size_t kWaveFullScaleValid = 68;    // i16
constexpr std::size_t kWaveTopFullScale = 70;      // f64
constexpr std::size_t kWaveBottomFullScale = 78;   // f64
constexpr std::size_t kWaveModificationDate = 102;  // u32
constexpr int kWaveFirstValueCount = 4;            // f32 each, in the data field

std::int32_t BytesPerPoint(std::int16_t type) {
  switch (type) {
    case kIgorInt16: return 2;
    case kIgorFloat32: return 4;
    case kIgorFloat64: return 8;
    default: return 0;
  }
}

bool BigEndian(const DataFileRecord* record) { return record->igor.byteSwap != 0; }

}  // namespace

void AddToIgorChecksum(std::uint16_t* checksum, const unsigned char* bytes, std::int32_t byteCount,
                       bool bigEndian) {
  std::uint16_t sum = *checksum;
  for (std::int32_t i = 0; i + 1 < byteCount; i += 2) sum = static_cast<std::uint16_t>(sum + DecodeU16(bytes + i, bigEndian));
  *checksum = sum;
}

bool ReadIgorBinHeader(WindowRecord* window, DataFileRecord* record, std::int32_t* headerSize,
                       std::uint16_t* checksum, std::uint16_t* checksumWord, std::int64_t* sizes) {
  unsigned char word[2];
  if (ReadFileBlock(window, record, kIgorBinVersion, word, sizeof word) != 0) return false;
  bool bigEndian = DecodeU16(word, false) >= kIgorFirstSwappedVersion;
  record->igor.byteSwap = bigEndian ? 1 : 0;
  const auto version = static_cast<std::int16_t>(DecodeU16(word, bigEndian));
  record->igor.version = version;
  unsigned char header[kIgorBin2Bytes];
  // The checksum covers the words before the checksum word.
  if (version == kIgorVersion1) {
    if (ReadFileBlock(window, record, 0, header, kIgorBin1Bytes) != 0) return false;
    AddToIgorChecksum(checksum, header, kIgorBin1Checksum, bigEndian);
    *sizes = static_cast<std::int32_t>(DecodeU32(header + kIgorBinSizes, bigEndian));
    *checksumWord = DecodeU16(header + kIgorBin1Checksum, bigEndian);
    *headerSize = kIgorBin1Bytes;
    return true;
  }
  if (version == kIgorVersion2) {
    if (ReadFileBlock(window, record, 0, header, kIgorBin2Bytes) != 0) return false;
    AddToIgorChecksum(checksum, header, kIgorBin2Checksum, bigEndian);
    // wfmSize, noteSize and pictSize: what the file claims to hold behind
    // its binary header. A negative size is kept negative so that it fails.
    std::int64_t total = 0;
    for (int k = 0; k < kIgorBin2SizeCount; ++k) {
      std::int64_t size =
          static_cast<std::int32_t>(DecodeU32(header + kIgorBinSizes + sizeof(std::int32_t) * k, bigEndian));
      total = size < 0 || total < 0 ? -1 : total + size;
    }
    *sizes = total;
    *checksumWord = DecodeU16(header + kIgorBin2Checksum, bigEndian);
    *headerSize = kIgorBin2Bytes;
    return true;
  }
  ShowIgorVersionUnsupported(window, version);
  return false;
}

bool ReadIgorWaveHeaderFields(WindowRecord* window, DataFileRecord* record, std::uint16_t* checksum,
                              std::int32_t offset) {
  unsigned char h[kIgorWaveHeaderBytes];
  if (ReadFileBlock(window, record, offset, h, kIgorWaveHeaderBytes) != 0) return false;
  const bool be = BigEndian(record);
  AddToIgorChecksum(checksum, h, kIgorWaveHeaderBytes, be);
  IgorWaveFileFields& f = record->igor;
  f.type = static_cast<std::int16_t>(DecodeU16(h + kWaveType, be));
  std::memcpy(f.name, h + kWaveName, sizeof f.name);
  f.headerVersion = static_cast<std::int16_t>(DecodeU16(h + kWaveHeaderVersion, be));
  f.sourceFolder = static_cast<std::int16_t>(DecodeU16(h + kWaveSourceFolder, be));
  std::memcpy(f.dataUnits, h + kWaveDataUnits, sizeof f.dataUnits);
  std::memcpy(f.xUnits, h + kWaveXUnits, sizeof f.xUnits);
  f.pointCount = static_cast<std::int32_t>(DecodeU32(h + kWavePointCount, be));
  f.hsA = DecodeF64(h + kWaveHsA, be);
  f.hsB = DecodeF64(h + kWaveHsB, be);
  f.fullScaleValid = static_cast<std::int16_t>(DecodeU16(h + kWaveFullScaleValid, be));
  f.topFullScale = DecodeF64(h + kWaveTopFullScale, be);
  f.bottomFullScale = DecodeF64(h + kWaveBottomFullScale, be);
  f.modificationDate = DecodeU32(h + kWaveModificationDate, be);
  for (int k = 0; k < kWaveFirstValueCount; ++k) {
    f.firstValues[k] = DecodeF32(h + kIgorDataFieldOffset + sizeof(float) * k, be);
  }
  return true;
}

bool ReadIgorWaveHeader(WindowRecord* window, std::int32_t index) {
  DataFileRecord* record = GetDataFileRecord(window, index);
  if (record == nullptr) return false;
  std::int64_t fileLength = 0;
  int error = GetFileLength64(record->fileHandle, &fileLength);
  if (error != 0) {
    ShowFileReadError(window, record->path, error);
    return false;
  }
  // A file too short for the headers (an empty one too) is a damaged wave,
  // not a failed read.
  if (fileLength < kIgorSmallestBinHeader + kIgorWaveHeaderBytes) {
    ShowIgorWaveCorrupted(window);
    return false;
  }
  std::int32_t headerSize = 0;
  std::uint16_t checksum = 0, checksumWord = 0;
  std::int64_t sizes = 0;
  if (!ReadIgorBinHeader(window, record, &headerSize, &checksum, &checksumWord, &sizes)) return false;
  if (headerSize + kIgorWaveHeaderBytes > fileLength) {
    ShowIgorWaveCorrupted(window);
    return false;
  }
  if (!ReadIgorWaveHeaderFields(window, record, &checksum, headerSize)) return false;
  if (checksumWord != static_cast<std::uint16_t>(-checksum)) {
    ShowIgorWaveCorrupted(window);
    return false;
  }
  IgorWaveFileFields& f = record->igor;
  const std::int32_t bytesPerPoint = BytesPerPoint(f.type);
  if (bytesPerPoint == 0) {
    ShowIgorDataTypeUnsupported(window);
    return false;
  }
  f.dataOffset = headerSize + kIgorDataFieldOffset;
  // What the header claims must lie inside the file, and the points must
  // have an interval that moves forward in time and ends at a finite time.
  const std::int64_t dataEnd = f.dataOffset + static_cast<std::int64_t>(f.pointCount) * bytesPerPoint;
  if (sizes < 0 || headerSize + sizes > fileLength || f.pointCount < 0 || dataEnd > fileLength ||
      !std::isfinite(f.hsA) || f.hsA <= 0 || !std::isfinite(f.hsA * f.pointCount)) {
    ShowIgorWaveCorrupted(window);
    return false;
  }
  if (f.pointCount == 0) {
    ShowNoChannelDataMessage(window);
    return false;
  }
  return true;
}

bool OpenIgorWaveDataFile(WindowRecord* window, std::int32_t index, std::int32_t, const char**, const char*) {
  return ReadIgorWaveHeader(window, index) && BuildIgorWaveSweepTable(window, index);
}

bool BuildIgorWaveSweepTable(WindowRecord* window, std::int32_t index) {
  DataFileRecord* record = GetDataFileRecord(window, index);
  if (record == nullptr) return false;
  return AddIgorWaveFileHeaderRecord(window, record) && AddIgorWaveSweepRecords(window, record);
}

bool AddIgorWaveFileHeaderRecord(WindowRecord* window, DataFileRecord* record) {
  return AddHeaderSweepRecord(window, record, "", 0.0, 0.0, 1.0 / (2.0 * record->igor.hsA));
}

bool AddIgorWaveSweepRecords(WindowRecord* window, DataFileRecord* record) {
  const IgorWaveFileFields& f = record->igor;
  const std::int32_t bytesPerPoint = BytesPerPoint(f.type);
  SweepPieceLayout layout{};
  layout.name = "";
  layout.startTime = 0.0;
  layout.samplingInterval = f.hsA;
  layout.scaleFactor = 1.0;
  layout.channelCount = 1;
  layout.firstSample[0] = f.dataOffset;
  layout.sampleStride = bytesPerPoint;
  std::int32_t longest = 0;
  if (!AddSplitSweepRecords(window, record, f.pointCount, layout, &longest, nullptr)) return false;
  // Eight-byte points take twice the room of the doubles they become in the
  // buffers sized from this value.
  record->longestSweep = bytesPerPoint == 8 ? 2 * longest : longest;
  return true;
}

int ReadIgorWaveSweep(WindowRecord* window, DataFileRecord* record, std::int32_t, std::int32_t firstSample,
                      std::int32_t count, const std::int32_t[3], double* buffer, double** samples) {
  const std::int32_t bytesPerPoint = BytesPerPoint(record->igor.type);
  if (bytesPerPoint == 0) {
    ShowIgorDataTypeUnsupported(window);
    return -1;
  }
  if (ReadStoredSampleBlock(window, record, firstSample, count, bytesPerPoint, buffer) != 0) return -1;
  const bool be = BigEndian(record);
  switch (bytesPerPoint) {
    case 2: WidenInt16Samples(buffer, count, be); break;
    case 4: WidenFloatSamples(buffer, count, be, true); break;
    default: WidenDoubleSamples(buffer, count, be, true); break;
  }
  *samples = buffer;
  return 0;
}

int PrepareIgorWaveDataFile(DataFileRecord* record) {
  record->igor.byteSwap = 0;
  return 0;
}

void CloseIgorWaveDataFile(WindowRecord*, DataFileRecord* record) {
  CloseFrontEndFileHandle(record);
}

void InitIgorWaveFrontEndModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitTextScanModule();
  InitDataFileTableModule();
  InitMessageModule();
}
