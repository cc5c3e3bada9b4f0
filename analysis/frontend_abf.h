// The Axon ABF front end: files read through the ABF reader.
#pragma once

#include <cstdint>

struct WindowRecord;
struct DataFileRecord;

// A false return can leave the reader attached to the record; ClosePClampDataFile is what releases
// it.
bool OpenPClampDataFile(WindowRecord* window, std::int32_t index, std::int32_t tableVersion,
                        const char** cursor, const char* end);
bool BuildPClampSweepTable(WindowRecord* window, std::int32_t index);
bool AddPClampFileHeaderRecord(WindowRecord* window, std::int32_t index);
bool AddPClampSweepRecords(WindowRecord* window, std::int32_t index);
int PreparePClampDataFile(DataFileRecord* record);
void ClosePClampDataFile(WindowRecord* window, DataFileRecord* record);
// readIndex[0] is the 1-based number of the sweep to select before reading. Returns 0 with
// *samples set to buffer, or -1 once the reader's message has been shown.
int ReadPClampSweep(WindowRecord* window, DataFileRecord* record, std::int32_t channel,
                    std::int32_t firstSample, std::int32_t count, const std::int32_t readIndex[3],
                    double* buffer, double** samples);
void InitPClampFrontEndModule();
