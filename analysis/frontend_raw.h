// Raw continuous files: one channel of samples of one type, after an
// optional number of bytes to skip, described by the "Raw Continuous" dialog
// or by an event-table line.
#pragma once

#include <cstdint>

struct WindowRecord;
struct DataFileRecord;

bool OpenRawContinuousDataFile(WindowRecord* window, std::int32_t index, std::int32_t tableVersion,
                               const char** cursor, const char* end);
bool BuildRawContinuousSweepTable(WindowRecord* window, DataFileRecord* record);
std::int32_t AddRawContinuousFileHeaderRecord(WindowRecord* window, DataFileRecord* record);
std::int32_t AddRawContinuousSweepRecords(WindowRecord* window, DataFileRecord* record);
// The amperes of one stored sample: 1 for floats; for integers the AD scale
// (mV per bit, as entered) over the gain (V/A).
double RawContinuousScaleFactor(const DataFileRecord* record);
// firstSample is the byte offset of the first sample in the file.
int ReadRawContinuousSweep(WindowRecord* window, DataFileRecord* record, std::int32_t channel,
                           std::int32_t firstSample, std::int32_t count, const std::int32_t readIndex[3],
                           double* buffer, double** samples);
int PrepareRawContinuousDataFile(DataFileRecord* record);
void CloseRawContinuousDataFile(WindowRecord* window, DataFileRecord* record);
void InitRawContinuousFrontEndModule();
