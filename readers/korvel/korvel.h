// Korvel sample files: the flat function interface over an opaque KorvelFile.
//
// A Korvel file holds series of sweeps, each sweep made of segments; the
// samples of every channel of a segment are stored as compressed blocks.
// Series, sweeps, segments and channels are numbered from 0. Every function
// that can fail returns a KorvelStatus code (0 = success, and only then are
// out-parameters written); nothing is thrown, shown or logged. File names and
// texts are NUL-terminated UTF-16; values come back in SI units.
#pragma once

#include <cstdint>

// Status codes of the Korvel reader; GetKorvelStatusText gives their texts.
enum KorvelStatus : std::int32_t {
  kKorvelNoError = 0,
  kKorvelFileError = 1,        // the handle's saved OS error
  kKorvelReaderFileError = 2,  // the reader's saved OS error
  kKorvelOutOfMemory = 3,
  kKorvelNoFileName = 4,
  kKorvelAlreadyOpen = 5,
  kKorvelInvalidChannel = 6,
  kKorvelInvalidSweep = 7,
  kKorvelInvalidSeries = 8,
  kKorvelInvalidSegment = 9,
  kKorvelInvalidBlock = 10,
  kKorvelNotOpen = 11,
  kKorvelNotHolmiraFile = 12,
  kKorvelNotKorvelFile = 13,
  kKorvelVersionNotSupported = 14,
  kKorvelNoData = 15,
  kKorvelNoSeriesSelected = 16,
  kKorvelNoSweepSelected = 17,
  kKorvelNoSegmentSelected = 18,
  kKorvelInvalidSection = 19,
  kKorvelMarkersCorrupted = 20,
  kKorvelInvalidMarker = 21,
  kKorvelCorrupted = 22,
};

struct KorvelFile;
class KorvelReader;

// Always 0. *file is a new handle without an open file, or null when no
// memory could be had.
int CreateKorvelFile(KorvelFile** file);
int OpenKorvelFile(KorvelFile* file, const char16_t* fileName);
int GetKorvelSeriesCount(KorvelFile* file, std::uint32_t* count);
int SelectKorvelSeries(KorvelFile* file, std::int32_t series);
// Seconds from the file's start to the selected series' start.
int GetKorvelSeriesStartTime(KorvelFile* file, double* seconds);
int GetKorvelSampleRate(KorvelFile* file, double* samplesPerSecond);
int GetKorvelSweepCount(KorvelFile* file, std::uint32_t* count);
int SelectKorvelSweep(KorvelFile* file, std::int32_t sweep);
int GetKorvelSegmentCount(KorvelFile* file, std::uint32_t* count);
int SelectKorvelSegment(KorvelFile* file, std::int32_t segment);
int GetKorvelChannelCount(KorvelFile* file, std::uint32_t* count);
// Either buffer may be null (then it is not written).
int GetKorvelChannelName(KorvelFile* file, std::int32_t channel, char16_t* name,
                         std::int32_t nameLength, char16_t* text2, std::int32_t text2Length);
int GetKorvelSegmentSampleCount(KorvelFile* file, std::int64_t* count);
int GetKorvelSegmentStart(KorvelFile* file, std::int64_t* start);
// Seconds from the selected series' start (from the file's start when the
// series carries no start time) to the selected sweep's start.
int GetKorvelSweepStartTime(KorvelFile* file, double* seconds);
// `count` samples of `channel`, from `first` within the selected segment, in
// physical units.
int ReadKorvelSamples(KorvelFile* file, std::int32_t channel, std::int32_t first,
                      std::int32_t count, double* samples);
// 1 when a text was written from the table or the system, 0 otherwise
// (null buffer, length below 1, unknown code, or no system text).
int GetKorvelStatusText(KorvelFile* file, std::int32_t code, char16_t* buffer, std::int32_t length);
void CloseKorvelFile(KorvelFile* file);
void DeleteKorvelFile(KorvelFile* file);

// The version reader behind an open handle (null when none), for the
// operations that the flat interface does not carry (format version, file
// texts, parameters, markers). The handle keeps owning it.
KorvelReader* GetKorvelFileReader(KorvelFile* file);
