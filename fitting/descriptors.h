// The data-file lines of the fitting program's file records: one parser and
// one writer per data-file type, installed in each record by its type.
#pragma once

#include <cstdint>

#include "fitting/file_table.h"

bool ParseFitPClampDescriptor(WindowRecord* frame, FitFileRecord* record, const char** cursor, std::int32_t version,
                              const char* end);
bool ParseFitKorvelDescriptor(WindowRecord* frame, FitFileRecord* record, const char** cursor, std::int32_t version,
                              const char* end);
bool ParseFitPlenixDescriptor(WindowRecord* frame, FitFileRecord* record, const char** cursor, std::int32_t version,
                              const char* end);
bool ParseFitPulseDescriptor(WindowRecord* frame, FitFileRecord* record, const char** cursor, std::int32_t version,
                             const char* end);
bool ParseFitIgorWaveDescriptor(WindowRecord* frame, FitFileRecord* record, const char** cursor,
                                std::int32_t version, const char* end);
bool ParseFitRawContinuousDescriptor(WindowRecord* frame, FitFileRecord* record, const char** cursor,
                                     std::int32_t version, const char* end);
bool ParseFitUndefinedDescriptor(WindowRecord* frame, FitFileRecord* record, const char** cursor,
                                 std::int32_t version, const char* end);

// Each writes the record's "File" line: 0, or the write error (the file is
// then closed and *file is 0). The message is the caller's.
int WriteFitUndefinedDescriptor(WindowRecord* frame, FitFileRecord* record, FileHandle* file);
int WriteFitPClampDescriptor(WindowRecord* frame, FitFileRecord* record, FileHandle* file);
int WriteFitKorvelDescriptor(WindowRecord* frame, FitFileRecord* record, FileHandle* file);
int WriteFitPlenixDescriptor(WindowRecord* frame, FitFileRecord* record, FileHandle* file);
int WriteFitPulseDescriptor(WindowRecord* frame, FitFileRecord* record, FileHandle* file);
int WriteFitIgorWaveDescriptor(WindowRecord* frame, FitFileRecord* record, FileHandle* file);
int WriteFitRawContinuousDescriptor(WindowRecord* frame, FitFileRecord* record, FileHandle* file);

// Sets the record's type and installs its parser and writer; false for a
// code that names no type (the record is left Undefined).
bool InstallFitFileType(FitFileRecord* record, std::uint8_t type);
