// Binary export: the Data window's sweep and leak template as Igor binary
// waves or one file of plain floats, and the selected segments as a QUB data
// file or the program's own sample-file layout (ZUL).
//
// Every writer asks for the file with the save dialog (a cancelled dialog
// writes nothing and is no failure), writes a temporary file beside the
// chosen one and gives it the chosen name only when all of it was written:
// no export leaves a partial file. A failing writer shows the file-write
// message. Results: 0 when the file was written or the user cancelled, else
// the system error code or -1.
#pragma once

#include <cstdint>

#include "analysis/data_view.h"
#include "framework/base/files.h"

struct WindowRecord;
struct DocumentState;

// Bytes of the Igor binary wave layout, version 2: the binary header, the
// wave header, then the points and 16 bytes of padding. The checksum covers
// the headers and the 16 bytes after them, whatever the point count.
inline constexpr std::int32_t kIgorBinHeaderBytes = 16;
inline constexpr std::int32_t kIgorPointsOffset = 126;
inline constexpr std::int32_t kIgorPaddingBytes = 16;
inline constexpr std::int32_t kIgorChecksumBytes = kIgorPointsOffset + kIgorPaddingBytes;

// What an Igor wave header says of its wave.
struct IgorWaveDescription {
  char name[20];
  std::int16_t dataType;  // 2: 32-bit float
  char dataUnits[4];
  char timeUnits[4];
  std::int32_t pointCount;
  double firstTime;  // s, x of point 0
  double interval;   // s
};

// The two headers of a version 2 wave, big-endian, into out (the first
// kIgorPointsOffset bytes of the file); the checksum word is left 0.
void EncodeIgorBinHeader(unsigned char* out, std::int32_t pointCount, std::int32_t bytesPerPoint);
void EncodeIgorWaveHeader(unsigned char* out, const IgorWaveDescription& wave);

// ---------------------------------------------------------------- Data window
// Data > Export Binary with the Data window active, after its dialog: the
// shown traces as the document's binaryFileType says. Neither trace shown,
// or none of their samples in the exported span: the no-data message and
// nothing written. A sample or template value of the span that a 32-bit
// float cannot hold (beyond its range, or no number) refuses that file with
// a message naming the point, before its save dialog.
int ExportBinaryData(WindowRecord* frame);
// The same for a given view of the Data window (tests give it plainly).
int ExportBinaryDataOfView(WindowRecord* frame, const DataExportView& view);
int ExportIgorBinaryWaves(WindowRecord* frame, const DataExportView& view);
int WriteDataIgorBinaryWave(WindowRecord* frame, const DataExportView& view);
// Nothing without a leak template.
int WriteLeakIgorBinaryWave(WindowRecord* frame, const DataExportView& view);
int WriteGeneralBinary(WindowRecord* frame, const DataExportView& view);

// ---------------------------------------------------------------- selected segments
// QUB data file layout (little-endian): the header holds the pad points
// around every segment (i32), the sampling interval in whole µs (u16) and
// the scale (u16: a stored value of scale stands for 100 pA); every segment
// holds its start in µs (i32), its point count with the pads (i32) and its
// points (i16).
inline constexpr std::int32_t kLdtHeaderBytes = 8;
inline constexpr std::int32_t kLdtSegmentHeaderBytes = 8;

// By the document's segmentFileType. Without a loaded selection the hint to
// load one is shown and nothing is asked.
int ExportSelectedSegments(WindowRecord* frame);
// A sampling interval that does not round to 1 .. 65535 µs, or segments too
// long for the file's point counts, show the file-write message.
int ExportQubSegments(WindowRecord* frame);
// The interval and the samples go in as 32-bit floats: an interval outside
// the normal single-precision range, or a sample that is no number or
// infinite, refuses the file with its reason, before the save dialog.
int ExportZulSegments(WindowRecord* frame);

void InitBinaryExportModule();
