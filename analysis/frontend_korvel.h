// Korvel sample files, read through the Korvel reader: every series becomes a
// header record, every segment of every sweep one or more sweep records.
#pragma once

#include <cstdint>

struct WindowRecord;
struct DataFileRecord;

bool OpenKorvelDataFile(WindowRecord* window, std::int32_t index, std::int32_t tableVersion,
                        const char** cursor, const char* end);
bool BuildKorvelSweepTable(WindowRecord* window, DataFileRecord* record);
bool AddKorvelSeriesRecord(WindowRecord* window, DataFileRecord* record, std::int32_t series);
bool AddKorvelSegmentRecords(WindowRecord* window, DataFileRecord* record, std::int32_t series,
                             std::int32_t sweep, std::int32_t segment, std::int32_t* longest);
// readIndex: sweep, segment and series (0-based).
int ReadKorvelSweep(WindowRecord* window, DataFileRecord* record, std::int32_t channel,
                    std::int32_t firstSample, std::int32_t count, const std::int32_t readIndex[3],
                    double* buffer, double** samples);
int PrepareKorvelDataFile(DataFileRecord* record);
void CloseKorvelDataFile(WindowRecord* window, DataFileRecord* record);
void InitKorvelFrontEndModule();
