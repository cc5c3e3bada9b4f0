// Igor binary waves (versions 1 and 2): one evenly sampled channel, read by
// the analysis program itself through the file record's handle.
#pragma once

#include <cstdint>

struct WindowRecord;
struct DataFileRecord;

inline constexpr std::int32_t kIgorWaveHeaderBytes = 126;
inline constexpr std::int32_t kIgorDataFieldOffset = 110;  // of the wave header

bool OpenIgorWaveDataFile(WindowRecord* window, std::int32_t index, std::int32_t tableVersion,
                          const char** cursor, const char* end);
bool ReadIgorWaveHeader(WindowRecord* window, std::int32_t index);
// headerSize receives 8 or 16; checksum accumulates the header's words other
// than the checksum word, which is returned in checksumWord.
bool ReadIgorBinHeader(WindowRecord* window, DataFileRecord* record, std::int32_t* headerSize,
                       std::uint16_t* checksum, std::uint16_t* checksumWord, std::int64_t* sizes);
// Adds byteCount / 2 16-bit words of `bytes`, taken in the file's byte order.
void AddToIgorChecksum(std::uint16_t* checksum, const unsigned char* bytes, std::int32_t byteCount,
                       bool bigEndian);
bool ReadIgorWaveHeaderFields(WindowRecord* window, DataFileRecord* record, std::uint16_t* checksum,
                              std::int32_t offset);
bool BuildIgorWaveSweepTable(WindowRecord* window, std::int32_t index);
bool AddIgorWaveFileHeaderRecord(WindowRecord* window, DataFileRecord* record);
bool AddIgorWaveSweepRecords(WindowRecord* window, DataFileRecord* record);
// firstSample is the byte offset of the first point in the file.
int ReadIgorWaveSweep(WindowRecord* window, DataFileRecord* record, std::int32_t channel,
                      std::int32_t firstSample, std::int32_t count, const std::int32_t readIndex[3],
                      double* buffer, double** samples);
int PrepareIgorWaveDataFile(DataFileRecord* record);
void CloseIgorWaveDataFile(WindowRecord* window, DataFileRecord* record);
void InitIgorWaveFrontEndModule();
