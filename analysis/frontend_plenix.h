// Plenix sample files: the program's own layout (magic 0xA5D0, version 1,
// then records of a name, an interval, a sample count, a channel count and
// the float samples channel after channel), read through the file record's
// handle. The simulator and the segment export write the same layout.
#pragma once

#include <cstdint>

struct WindowRecord;
struct DataFileRecord;

inline constexpr std::uint16_t kPlenixMagic = 0xA5D0;
inline constexpr std::int32_t kPlenixRecordHeaderBytes = 92;

// The header of one record of the file, decoded.
struct PlenixRecordHeader {
  char name[80];
  double interval;  // s
  std::int32_t sampleCount;
  std::int32_t channelCount;
};

bool OpenPlenixDataFile(WindowRecord* window, std::int32_t index, std::int32_t tableVersion,
                        const char** cursor, const char* end);
bool CheckPlenixHeader(WindowRecord* window, std::int32_t index);
// The channels that every complete record of the file has; 0 when it holds
// no complete record or a record cannot be read.
std::int32_t GetPlenixChannelCount(WindowRecord* window, std::int32_t index);
int BuildPlenixSweepTable(WindowRecord* window, std::int32_t index);
int AddPlenixBlockRecords(WindowRecord* window, const PlenixRecordHeader* header, DataFileRecord* record,
                          std::int64_t samplesOffset, double startTime, std::int32_t* longest);
// firstSample is the file offset of the first sample of the record's channel.
int ReadPlenixSweep(WindowRecord* window, DataFileRecord* record, std::int32_t channel,
                    std::int32_t firstSample, std::int32_t count, const std::int32_t readIndex[3],
                    double* buffer, double** samples);
int PreparePlenixDataFile(DataFileRecord* record);
void ClosePlenixDataFile(WindowRecord* window, DataFileRecord* record);
void InitPlenixFrontEndModule();
