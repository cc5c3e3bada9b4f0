// The data files named by the event tables that were read. The fitting
// program never opens these files; it keeps their lines to write them back.
#pragma once

#include <cstdint>

#include "common/formats/descriptors.h"
#include "framework/base/files.h"

struct WindowRecord;
struct FitFileRecord;

// Reads the type's values from a table's "File" line (version is the table's).
using FitDescriptorParser = bool (*)(WindowRecord* frame, FitFileRecord* record, const char** cursor,
                                     std::int32_t version, const char* end);
// Writes the record's "File" line: 0 or the write error.
using FitDescriptorWriter = int (*)(WindowRecord* frame, FitFileRecord* record, FileHandle* file);

struct FitFileRecord {
  char path[kPathBufferSize];  // as written in the table; empty for "Undefined"
  std::uint8_t dataFileType;   // DataFileType code
  std::int32_t sweepCount;     // its sweeps in the sweep table
  FitDescriptorParser parseDescriptor;
  FitDescriptorWriter writeDescriptor;
  DataFileFields typeFields;  // the type's values, kept only to be written back
};

struct FitFileTable {
  FitFileRecord* records;
  FitFileRecord** pointers;
  std::int32_t count;
  std::int32_t capacity;
  std::int32_t allocated;
};

// The table holds at most this many data files.
inline constexpr std::int32_t kFitFileCapacity = 100;

void ResetFitFileTable(FitFileTable* table);
int AllocateFitFileTable(WindowRecord* frame, FitFileTable* table);
void FreeFitFileTable(FitFileTable* table);
FitFileRecord* GetFitFileRecord(const FitFileTable* table, std::int32_t i);

void InitFitFileTableUnit();
