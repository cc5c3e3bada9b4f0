// The Korvel file facade: checks the signature header, creates the reader of
// the file's layout, forwards every call to it and turns statuses into texts.
#include <cstring>
#include <new>

#include "readers/korvel/korvel.h"
#include "readers/korvel/korvel_reader.h"

struct KorvelFile {
  // OS error of the facade's own last failing file operation (or the
  // reader's, when its Open failed with a file error); kept across close.
  std::uint32_t lastOsError;
  KorvelReader* reader;
};

namespace {

// The first 48 bytes of every Korvel file.
constexpr std::size_t kSignatureHeaderSize = 48;
constexpr std::size_t kSignatureField = 8;
constexpr std::size_t kByteOrderWord = 8;
constexpr std::size_t kVersionWord = 12;
constexpr std::size_t kSubVersionWord = 16;
// The byte-order word reads 1 in the byte order the file was written in;
// only the oldest layout was written most significant byte first.
constexpr std::uint32_t kByteOrderMark = 1;
// Version words of the four layouts; the newest layout's word is 6.
constexpr std::uint32_t kVersionWordV1 = 1;
constexpr std::uint32_t kVersionWordV2 = 2;
constexpr std::uint32_t kVersionWordV4 = 4;
constexpr std::uint32_t kVersionWordV5 = 6;

enum class KorvelVersionClass { V1, V2, V4, V5 };

const char16_t* const kStatusTexts[] = {
    u"Korvel: No error.",
    u"",  // 1 and 2 are system texts
    u"",
    u"Korvel: Out of memory.",
    u"Korvel: String parameter expected.",
    u"Korvel: A file is already open.",
    u"Korvel: Invalid channel number.",
    u"Korvel: Invalid sweep number.",
    u"Korvel: Invalid series number.",
    u"Korvel: Invalid segment number.",
    u"Korvel: Invalid block number.",
    u"Korvel: A file is not open.",
    u"Korvel: The file is not a Holmira data file.",
    u"Korvel: The file is not an Korvel data file.",
    u"Korvel: The Korvel file format version is not supported.",
    u"Korvel: The file contains no data.",
    u"Korvel: No series is selected.",
    u"Korvel: No sweep is selected.",
    u"Korvel: No segment is selected.",
    u"Korvel: Invalid segment section.",
    u"The sweep markers have been corrupted.",
    u"Korvel: Invalid marker index.",
    u"Korvel: The file is corrupted.",
};
constexpr std::int32_t kStatusCount = sizeof kStatusTexts / sizeof kStatusTexts[0];

int CheckKorvelSignatureHeader(const std::uint8_t* header, KorvelVersionClass* version,
                               std::uint32_t* subVersion) {
  *version = KorvelVersionClass::V1;
  *subVersion = 0;
  // The signature is compared inside its own field: a field without a NUL
  // is never read past.
  char signature[kSignatureField + 1] = {};
  std::memcpy(signature, header, kSignatureField);
  if (CompareSignatureText(signature, "MORVAL") != 0 &&
      CompareSignatureText(signature, "Holmira") != 0)
    return kKorvelNotHolmiraFile;
  const std::uint32_t byteOrder = LoadU32LE(header + kByteOrderWord);
  const std::uint32_t versionWord = LoadU32LE(header + kVersionWord);
  if (byteOrder == kByteOrderMark) {
    switch (versionWord) {
      case kVersionWordV2: *version = KorvelVersionClass::V2; return kKorvelNoError;
      case kVersionWordV4: *version = KorvelVersionClass::V4; return kKorvelNoError;
      case kVersionWordV5:
        *version = KorvelVersionClass::V5;
        *subVersion = LoadU32LE(header + kSubVersionWord);
        return kKorvelNoError;
      default: return kKorvelVersionNotSupported;
    }
  }
  if (SwapInt32(byteOrder) != kByteOrderMark) return kKorvelNotKorvelFile;
  if (SwapInt32(versionWord) == kVersionWordV1) {
    *version = KorvelVersionClass::V1;
    return kKorvelNoError;
  }
  return kKorvelVersionNotSupported;
}

KorvelReader* CreateKorvelReader(KorvelVersionClass version, std::uint32_t subVersion) {
  if (!TakeReaderAllocation()) return nullptr;
  switch (version) {
    case KorvelVersionClass::V1: return new (std::nothrow) KorvelV1Reader();
    case KorvelVersionClass::V2: return new (std::nothrow) KorvelV2Reader();
    case KorvelVersionClass::V4: return new (std::nothrow) KorvelV4Reader();
    case KorvelVersionClass::V5: return new (std::nothrow) KorvelV5Reader(subVersion);
  }
  return nullptr;
}

void DestroyKorvelReader(KorvelFile* file) {
  delete file->reader;
  file->reader = nullptr;
}

int CreateKorvelReaderForFile(KorvelFile* file, const char16_t* fileName) {
  if (file->reader != nullptr) return kKorvelAlreadyOpen;
  if (fileName == nullptr) return kKorvelNoFileName;
  SampleFileHandle handle = kNullSampleFile;
  int error = OpenSampleFile(&handle, fileName, 0);
  if (error != 0) {
    file->lastOsError = static_cast<std::uint32_t>(error);
    return kKorvelFileError;
  }

  // ReadKorvelSignatureHeader: a file too short for the header is refused
  // rather than judged on a partly filled one.
  std::uint8_t header[kSignatureHeaderSize] = {};
  int status = kKorvelNoError;
  error = ReadSampleFileAt(handle, 0, header, sizeof header);
  if (error == kSampleFileShortRead) {
    status = kKorvelCorrupted;
  } else if (error != 0) {
    file->lastOsError = static_cast<std::uint32_t>(error);
    status = kKorvelFileError;
  }
  KorvelVersionClass version = KorvelVersionClass::V1;
  std::uint32_t subVersion = 0;
  if (status == kKorvelNoError) status = CheckKorvelSignatureHeader(header, &version, &subVersion);
  if (status != kKorvelNoError) {
    CloseSampleFile(handle);
    return status;
  }

  file->reader = CreateKorvelReader(version, subVersion);
  if (file->reader == nullptr) {
    CloseSampleFile(handle);
    return kKorvelOutOfMemory;
  }
  status = file->reader->Open(handle);
  if (status == kKorvelNoError) return kKorvelNoError;
  if (status == kKorvelReaderFileError) {
    file->lastOsError = file->reader->lastOsError;
    status = kKorvelFileError;
  }
  CloseSampleFile(handle);
  // The reader forgot the handle when its Open failed, so destroying it
  // closes nothing twice.
  DestroyKorvelReader(file);
  return status;
}

}  // namespace

int CreateKorvelFile(KorvelFile** file) {
  if (file == nullptr) return kKorvelNoError;
  *file = TakeReaderAllocation() ? new (std::nothrow) KorvelFile{0, nullptr} : nullptr;
  return kKorvelNoError;
}

int OpenKorvelFile(KorvelFile* file, const char16_t* fileName) {
  if (file == nullptr) return kKorvelNotOpen;
  return CreateKorvelReaderForFile(file, fileName);
}

namespace {

// Every call on an open file goes to one operation of the reader; without a
// reader it is status 11.
template <typename Call>
int ForwardToReader(KorvelFile* file, Call call) {
  if (file == nullptr || file->reader == nullptr) return kKorvelNotOpen;
  return call(*file->reader);
}

}  // namespace

int GetKorvelSeriesCount(KorvelFile* file, std::uint32_t* count) {
  return ForwardToReader(file, [&](KorvelReader& r) { return r.GetSeriesCount(count); });
}

int SelectKorvelSeries(KorvelFile* file, std::int32_t series) {
  return ForwardToReader(file, [&](KorvelReader& r) { return r.SelectSeries(series); });
}

int GetKorvelSampleRate(KorvelFile* file, double* samplesPerSecond) {
  return ForwardToReader(file, [&](KorvelReader& r) { return r.GetSampleRate(samplesPerSecond); });
}

int GetKorvelSweepCount(KorvelFile* file, std::uint32_t* count) {
  return ForwardToReader(file, [&](KorvelReader& r) { return r.GetSweepCount(count); });
}

int SelectKorvelSweep(KorvelFile* file, std::int32_t sweep) {
  return ForwardToReader(file, [&](KorvelReader& r) { return r.SelectSweep(sweep); });
}

int GetKorvelSegmentCount(KorvelFile* file, std::uint32_t* count) {
  return ForwardToReader(file, [&](KorvelReader& r) { return r.GetSegmentCount(count); });
}

int SelectKorvelSegment(KorvelFile* file, std::int32_t segment) {
  return ForwardToReader(file, [&](KorvelReader& r) { return r.SelectSegment(segment); });
}

int GetKorvelChannelCount(KorvelFile* file, std::uint32_t* count) {
  return ForwardToReader(file, [&](KorvelReader& r) { return r.GetChannelCount(count); });
}

int GetKorvelChannelName(KorvelFile* file, std::int32_t channel, char16_t* name,
                         std::int32_t nameLength, char16_t* text2, std::int32_t text2Length) {
  return ForwardToReader(file, [&](KorvelReader& r) {
    return r.GetChannelName(channel, name, nameLength, text2, text2Length);
  });
}

int GetKorvelSegmentSampleCount(KorvelFile* file, std::int64_t* count) {
  return ForwardToReader(file, [&](KorvelReader& r) { return r.GetSegmentSampleCount(count); });
}

int GetKorvelSegmentStart(KorvelFile* file, std::int64_t* start) {
  return ForwardToReader(file, [&](KorvelReader& r) { return r.GetSegmentStart(start); });
}

int ReadKorvelSamples(KorvelFile* file, std::int32_t channel, std::int32_t first,
                      std::int32_t count, double* samples) {
  return ForwardToReader(
      file, [&](KorvelReader& r) { return r.ReadSamples(channel, first, count, samples); });
}

namespace {

// later - earlier in seconds; the difference wraps instead of overflowing
// on hostile times.
double KorvelTickSeconds(std::int64_t later, std::int64_t earlier) {
  const auto difference = static_cast<std::int64_t>(static_cast<std::uint64_t>(later) -
                                                    static_cast<std::uint64_t>(earlier));
  return static_cast<double>(difference) / 1e7;
}

}  // namespace

int GetKorvelSeriesStartTime(KorvelFile* file, double* seconds) {
  if (file == nullptr || file->reader == nullptr) return kKorvelNotOpen;
  std::int64_t series = 0;
  std::int64_t start = 0;
  int status = file->reader->GetSeriesStartTime(&series);
  if (status == kKorvelNoError) status = file->reader->GetFileStartTime(&start);
  if (status != kKorvelNoError) return status;
  *seconds = KorvelTickSeconds(series, start);
  return kKorvelNoError;
}

int GetKorvelSweepStartTime(KorvelFile* file, double* seconds) {
  if (file == nullptr || file->reader == nullptr) return kKorvelNotOpen;
  std::int64_t sweep = 0;
  std::int64_t series = 0;
  int status = file->reader->GetSweepStartTime(&sweep);
  if (status == kKorvelNoError) status = file->reader->GetSeriesStartTime(&series);
  if (status != kKorvelNoError) return status;
  // A series without a start time of its own counts from the file's start.
  if (series == 0) {
    status = file->reader->GetFileStartTime(&series);
    if (status != kKorvelNoError) return status;
  }
  *seconds = KorvelTickSeconds(sweep, series);
  return kKorvelNoError;
}

int GetKorvelStatusText(KorvelFile* file, std::int32_t code, char16_t* buffer,
                        std::int32_t length) {
  if (buffer == nullptr || length < 1) return 0;
  if (code == kKorvelFileError)
    return FormatSystemErrorText(file ? file->lastOsError : 0, buffer, length);
  if (code == kKorvelReaderFileError) {
    // Without a reader the only OS error left is the one the handle kept.
    const std::uint32_t error =
        file == nullptr ? 0 : (file->reader ? file->reader->lastOsError : file->lastOsError);
    return FormatSystemErrorText(error, buffer, length);
  }
  if (code >= 0 && code < kStatusCount) {
    CopyBoundedWideText(buffer, kStatusTexts[code], length);
    return 1;
  }
  CopyBoundedWideText(buffer, u"Korvel: Unknown status.", length);
  return 0;
}

void CloseKorvelFile(KorvelFile* file) {
  if (file == nullptr || file->reader == nullptr) return;
  file->reader->Close();
  DestroyKorvelReader(file);
}

void DeleteKorvelFile(KorvelFile* file) {
  if (file == nullptr) return;
  CloseKorvelFile(file);
  delete file;
}

KorvelReader* GetKorvelFileReader(KorvelFile* file) {
  return file == nullptr ? nullptr : file->reader;
}
