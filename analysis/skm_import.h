// Importing the idealisation of a segmental k-means analysis: a dwell file
// (".dwt": per segment, the class and duration of every dwell) and its table
// file (".tbl": per segment, the amplitude of every class). Every change of
// dwell becomes an event in the sweep record that holds the segment.
#pragma once

#include <cstdint>
#include <span>

#include "analysis/whole_text_file.h"

struct WindowRecord;
struct DataFileRecord;
struct LoadedFile;

// Amplitudes (pA) of one segment's classes, indexed by class number - 1.
struct SkmClassTable {
  double* amplitudes;     // local heap
  std::int32_t capacity;  // entries allocated
  std::int32_t size;      // highest class number read: valid indexes are 0 .. size - 1
  std::int32_t count;     // class lines read
};

// Where the import stands among the relevant segments of the open files.
struct SkmSegmentCursor {
  std::int32_t file;
  std::int32_t record;
  std::int32_t pair;  // pairs of the record already passed
};

inline constexpr std::int32_t kSkmFirstClassCapacity = 32;
// Class numbers beyond this are not a class table.
inline constexpr std::int32_t kSkmMaxClassNumber = 65536;

// path: the chosen ".dwt" file; its text has been read already. The events
// of the sweep records of files go into read, one per file
// (StartLoadedEvents).
bool ImportSkmEventList(WindowRecord* window, std::span<const DataFileRecord> files, std::span<LoadedFile> read,
                        const char* path, const char* text, const char* end);
// Checks the extension, turns path into the ".tbl" path of the same folder
// and reads that file whole (local heap). Null after the message.
TextBlock OpenSkmTableFile(WindowRecord* window, char* path, char* tableName, std::int32_t tableNameSize,
                           char* dwellName, std::int32_t dwellNameSize, const char** tableEnd);
// Reads the next class block of the table file whole.
bool ReadSkmClassTable(WindowRecord* window, const char** cursor, SkmClassTable* table, const char* end);
// Moves the cursor forward by advance (>= 1) relevant segments of files;
// start and end are the segment's absolute times. False when the files have
// no more.
bool LocateSkmSegment(std::span<const DataFileRecord> files, SkmSegmentCursor* cursor, std::int32_t advance,
                      double* start, double* end);
