// The table of open data files and the dispatch of the per-type operations
// (open, prepare, close, read one sweep) to the front ends.
#pragma once

#include <cstdint>

#include "common/formats/data_file_types.h"
#include "common/formats/descriptors.h"
#include "analysis/sweep_table.h"
#include "framework/base/files.h"

struct DocumentState;
struct WindowRecord;
struct DataFileRecord;

// Reads the type's fields from an event-table "File" line.
using DescriptorParser = bool (*)(WindowRecord* window, DataFileRecord* record,
                                  std::int32_t tableVersion, const char** cursor, const char* end);
// Writes the record's "File" line.
using DescriptorWriter = int (*)(WindowRecord* window, DataFileRecord* record, FileHandle* file);

// What the Plenix front end keeps of the file's header.
struct PlenixFileHeader {
  std::uint16_t magic;    // as read
  std::uint16_t version;
  std::uint8_t byteSwap;  // the file's byte order is big-endian
};
// What the Igor wave front end keeps of the wave's header.
struct IgorWaveFileFields {
  std::int16_t version;
  std::int16_t type;  // 16 int16, 2 float32, 4 float64
  char name[20];
  std::int16_t headerVersion;
  std::int16_t sourceFolder;
  char dataUnits[4];
  char xUnits[4];
  std::int32_t pointCount;
  double hsA;  // s, sampling interval
  double hsB;  // s, time of point 0
  std::int16_t fullScaleValid;
  double topFullScale;
  double bottomFullScale;
  std::uint32_t modificationDate;
  double firstValues[4];  // the header's copy of the first data values
  std::int32_t dataOffset;  // bytes
  std::uint8_t byteSwap;    // the file's byte order is big-endian
};

struct DataFileRecord {
  char path[kPathBufferSize];
  void* reader;  // reader object of the library front ends, else null
  std::int32_t longestSweep;
  FileHandle fileHandle;  // read-only handle of the self-read types
  SweepTable sweeps;
  DescriptorParser descriptorParser;
  DescriptorWriter descriptorWriter;
  std::uint8_t type;  // DataFileType
  // The reading settings of the types, as the data-file line carries them.
  PClampFileFields pclamp;
  KorvelFileFields korvel;
  PlenixFileFields plenix;
  PulseFileFields pulse;
  RawContinuousFileFields raw;
  // What the front ends keep of the files themselves.
  PlenixFileHeader plenixHeader;
  IgorWaveFileFields igor;
  std::int32_t rawFileLength;  // bytes, taken when the sweep table is built
};

struct FileTable {
  std::int32_t currentFile;  // -1 none
  std::uint8_t eventsUntitled;
  char eventFileName[kPathBufferSize];
  std::uint8_t eventsSaved;
  DataFileRecord* records;  // global heap
  std::int32_t count;
  std::int32_t capacity;   // the File Settings value for the next table
  std::int32_t allocated;  // records of the table in use (its capacity when it was made)
  std::int32_t selectedEvent;  // -1 none
  double rawGain;
  double rawSamplingInterval;
  std::int32_t rawDataOffset;
  double rawAdScale;
  std::uint8_t rawByteOrder;
  std::uint8_t rawDataType;
  std::uint8_t pulseYSegmentMode;
  std::int32_t pulseYSegmentNumber;
  std::uint8_t pulseXSegmentMode;
  std::int32_t pulseXSegmentNumber;
  std::uint8_t pulseRelevantValueMode;
  std::int32_t abfDetectionEpoch;
  std::uint8_t abfDetectionMode;
  std::uint8_t abfSweepValueMode;
  std::int32_t abfSweepValueEpoch;
  double abfScaling;
  std::int32_t pulseChannel;
  std::int32_t abfChannel;
  std::int32_t korvelChannel;
  std::int32_t plenixChannel;
  std::uint8_t dataFileType;  // the File Settings choice for File > Open Data
};

// The per-type operations reached by the dispatch. A null open means the
// type cannot be opened by this build.
struct DataFileTypeOps {
  bool (*open)(WindowRecord* window, std::int32_t index, std::int32_t tableVersion,
               const char** cursor, const char* end);
  // Runs after the self-read types have their handle; returns 0 or an error.
  int (*prepare)(DataFileRecord* record);
  void (*close)(WindowRecord* window, DataFileRecord* record);
  int (*read)(WindowRecord* window, DataFileRecord* record, std::int32_t channel,
              std::int32_t firstSample, std::int32_t count, const std::int32_t readIndex[3],
              double* buffer, double** samples);
  DescriptorParser parser;
  DescriptorWriter writer;
};
const DataFileTypeOps* GetDataFileTypeOps(std::uint8_t type);
// Replaces the operations of one type and returns the previous ones; for tests
// that need a data source they control.
DataFileTypeOps ReplaceDataFileTypeOps(std::uint8_t type, const DataFileTypeOps& ops);

void ResetFileTable(FileTable* table);
bool AllocateFileTable(WindowRecord* window);
void FreeFileTable(WindowRecord* window);
std::int32_t AddDataFileRecord(WindowRecord* window, const char* name, std::int32_t nameSize,
                               std::uint8_t type);
DataFileRecord* GetDataFileRecord(WindowRecord* window, std::int32_t index);
// What "current" means to every command and window: the file the Filelist
// window marks and, in it, the record that loading made current. Only a sweep
// record can be current, a continuation piece of a long sweep included (it is
// loaded, shown and edited like any sweep); a header has no samples. Null,
// without a message, when there is none.
DataFileRecord* CurrentFileRecord(DocumentState* document);
SweepRecord* CurrentSweepRecord(DocumentState* document);
void RemoveDataFileRecords(WindowRecord* window, std::int32_t first, std::int32_t n);
void CloseDataFiles(WindowRecord* window, std::int32_t first, std::int32_t n);
// cursor points at a null pointer when a user opens the file, at the event
// table text behind the path when an event table names it.
int OpenDataFileOfType(WindowRecord* window, const char* path, std::int32_t tableVersion,
                       std::uint8_t type, const char** cursor, const char* end);
std::int32_t CreateDataFileRecord(WindowRecord* window, const char* path, std::uint8_t type);
int PrepareDataFile(DataFileRecord* record, const char* path);
// The channel a file's sweeps are read from: the chosen one of the types
// that have a choice, 0 for the others.
std::int32_t DataFileChannel(const DataFileRecord* record);
// Another open record that reads the same samples as record `index`: the
// same type and channel of the same file, however its path is spelt (through a
// link, relative to the working folder, with "." or ".."). Its index, or -1.
std::int32_t FindSameOpenDataFile(WindowRecord* window, std::int32_t index);
int ReadSweepData(WindowRecord* window, DataFileRecord* record, std::int32_t channel,
                  std::int32_t firstSample, std::int32_t count, std::int32_t index1,
                  std::int32_t index2, std::int32_t index3, double* buffer, double** samples);
// A read that delivers fewer bytes than asked is a failure.
int ReadFileBlock(WindowRecord* window, DataFileRecord* record, std::int64_t offset, void* buffer,
                  std::int32_t byteCount);
// Empties the relevant-segment list of every sweep record of the file;
// nothing is redrawn.
void DeselectFileSweeps(WindowRecord* window, DataFileRecord* record);
int WriteDataFileDescriptor(WindowRecord* window, std::int32_t index, FileHandle* file);
void InitDataFileTableModule();
