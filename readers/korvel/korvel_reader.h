// The KorvelReader class family: one reader per Korvel file layout behind a
// KorvelFile handle. The facade creates the class that the file's signature
// header names and talks to it only through these virtual operations.
//
// All operations return KorvelStatus codes (korvel.h) unless said otherwise.
// Indexes are 0-based and signed; an index is valid when 0 <= index < count.
// Texts are (UTF-16 buffer, length in units) pairs; a null buffer or a length
// below 1 is never written. Out-parameters are written only on status 0.
// Start times are signed 64-bit counts of 100-ns ticks since 1601-01-01.
#pragma once

#include <cstdint>

#include "readers/common/reader_common.h"
#include "readers/korvel/korvel.h"
#include "readers/korvel/korvel_internal.h"

class KorvelReader {
 public:
  KorvelReader();
  virtual ~KorvelReader();
  KorvelReader(const KorvelReader&) = delete;
  KorvelReader& operator=(const KorvelReader&) = delete;

  // Blocks of the selected segment.
  virtual int GetBlockCount(std::int32_t channel, std::uint32_t* count) = 0;
  virtual int GetBlockAuxValue(std::uint32_t* value) = 0;
  virtual int GetBlockSampleCount(std::int32_t channel, std::int32_t block,
                                  std::uint32_t* count) = 0;
  // Channels and their calibration (the calibration of the selected sweep
  // where the layout stores one per sweep).
  virtual int GetChannelCount(std::uint32_t* count) = 0;
  virtual int GetChannelName(std::int32_t channel, char16_t* name, std::int32_t nameLength,
                             char16_t* text2, std::int32_t text2Length) = 0;
  virtual int GetChannelLevelCount(std::int32_t channel, std::uint32_t* count) = 0;
  virtual int GetChannelRange(std::int32_t channel, double* minimum, double* maximum) = 0;
  virtual int GetChannelGain(std::int32_t channel, double* gain, char16_t* units,
                             std::int32_t unitsLength, std::uint32_t* attribute) = 0;
  // Parameters (none unless the layout has them).
  virtual int GetParameterInfo(std::int32_t parameter, char16_t* text1, std::int32_t length1,
                               char16_t* text2, std::int32_t length2, char16_t* text3,
                               std::int32_t length3, std::uint32_t* value, char16_t* text4,
                               std::int32_t length4);
  virtual int GetParameterCount(std::uint32_t* count);
  virtual int GetParameterValue(std::int32_t parameter, double* value);
  // The file.
  virtual int GetFileAuxValue(std::int64_t* value) = 0;
  virtual void Close() = 0;
  // `file` is already open for reading. On failure the reader does not close
  // it (the caller does).
  virtual int Open(SampleFileHandle file) = 0;
  virtual int GetSampleRate(double* samplesPerSecond) = 0;
  virtual int GetFileText1(char16_t* text, std::int32_t length) = 0;
  virtual int GetFileText2(char16_t* text, std::int32_t length);
  virtual int GetFileStartTime(std::int64_t* ticks) = 0;
  virtual int GetFileAuxPair(std::int64_t* value, std::int64_t* startTicks) = 0;
  // The numbers themselves, not statuses.
  virtual int GetFormatVersion() = 0;
  virtual int GetFormatSubVersion();
  // Markers of the selected sweep, in position order (none unless the
  // layout has them).
  virtual int GetMarkerInfo(std::int32_t marker, std::uint32_t* code, std::int64_t* position,
                            double* value, std::uint32_t* textLength, std::uint32_t* dataSize,
                            std::int64_t* attachmentSize);
  virtual int GetMarkerCodes(std::int32_t first, std::int32_t count, std::uint32_t* codes);
  virtual int GetMarkerCount(std::uint32_t* count);
  virtual int GetMarkerData(std::int32_t marker, void* buffer, std::uint32_t size);
  virtual int ReadMarkerAttachment(std::int32_t marker, void* buffer, std::uint32_t size);
  virtual int GetMarkerText(std::int32_t marker, char16_t* text, std::int32_t length);
  virtual int GetMarkerTimes(std::int32_t first, std::int32_t count, double* seconds);
  virtual int GetMarkerValues(std::int32_t first, std::int32_t count, double* values);
  // Segments of the selected sweep.
  virtual int GetSegmentCount(std::uint32_t* count) = 0;
  virtual int GetSegmentSampleCount(std::int64_t* count) = 0;
  virtual int GetSegmentStart(std::int64_t* start) = 0;
  virtual int ReadSamples(std::int32_t channel, std::int32_t first, std::int32_t count,
                          double* samples) = 0;
  virtual int SelectSegment(std::int32_t segment) = 0;
  // Series (one series unless the layout has more).
  virtual int GetSeriesName(char16_t* text, std::int32_t length);
  virtual int GetSeriesCount(std::uint32_t* count);
  virtual int GetSeriesProtocolName(char16_t* text, std::int32_t length);
  virtual int GetSeriesStartTime(std::int64_t* ticks);
  virtual int SelectSeries(std::int32_t series);
  // Sweeps of the selected series.
  virtual int GetSweepName(char16_t* text, std::int32_t length);
  virtual int GetSweepCount(std::uint32_t* count) = 0;
  virtual int GetSweepAuxValue(std::int64_t* value) = 0;
  virtual int GetSweepText3(char16_t* text, std::int32_t length);
  virtual int GetSweepStartTime(std::int64_t* ticks) = 0;
  virtual int GetSweepText2(char16_t* text, std::int32_t length);
  virtual int SelectSweep(std::int32_t sweep) = 0;
  virtual int SelectSeriesSweepSegment(std::int32_t series, std::int32_t sweep,
                                       std::int32_t segment) = 0;
  virtual int SelectSeriesSweep(std::int32_t series, std::int32_t sweep) = 0;

  // The system error code of the reader's last failing seek or read (the
  // text behind status 2), and the open file (kNullSampleFile when closed).
  std::uint32_t lastOsError;
  SampleFileHandle fileHandle;
};

// The layouts that list their blocks in tables and keep a calibration per
// sweep (version words 6 and 4): one reader, driven by the layout's table of
// field offsets. The version classes add what only they have.
class KorvelTableReader : public KorvelReader {
 public:
  ~KorvelTableReader() override;

  int GetBlockCount(std::int32_t channel, std::uint32_t* count) override;
  int GetBlockAuxValue(std::uint32_t* value) override;
  int GetBlockSampleCount(std::int32_t channel, std::int32_t block, std::uint32_t* count) override;
  int GetChannelCount(std::uint32_t* count) override;
  int GetChannelLevelCount(std::int32_t channel, std::uint32_t* count) override;
  int GetChannelRange(std::int32_t channel, double* minimum, double* maximum) override;
  int GetParameterInfo(std::int32_t parameter, char16_t* text1, std::int32_t length1,
                       char16_t* text2, std::int32_t length2, char16_t* text3, std::int32_t length3,
                       std::uint32_t* value, char16_t* text4, std::int32_t length4) override;
  int GetParameterCount(std::uint32_t* count) override;
  int GetParameterValue(std::int32_t parameter, double* value) override;
  int GetFileAuxValue(std::int64_t* value) override;
  void Close() override;
  int Open(SampleFileHandle file) override;
  int GetSampleRate(double* samplesPerSecond) override;
  int GetFileText1(char16_t* text, std::int32_t length) override;
  int GetFileText2(char16_t* text, std::int32_t length) override;
  int GetFileStartTime(std::int64_t* ticks) override;
  int GetFileAuxPair(std::int64_t* value, std::int64_t* startTicks) override;
  int GetMarkerInfo(std::int32_t marker, std::uint32_t* code, std::int64_t* position, double* value,
                    std::uint32_t* textLength, std::uint32_t* dataSize,
                    std::int64_t* attachmentSize) override;
  int GetMarkerCodes(std::int32_t first, std::int32_t count, std::uint32_t* codes) override;
  int GetMarkerCount(std::uint32_t* count) override;
  int GetMarkerData(std::int32_t marker, void* buffer, std::uint32_t size) override;
  int ReadMarkerAttachment(std::int32_t marker, void* buffer, std::uint32_t size) override;
  int GetMarkerText(std::int32_t marker, char16_t* text, std::int32_t length) override;
  int GetMarkerTimes(std::int32_t first, std::int32_t count, double* seconds) override;
  int GetMarkerValues(std::int32_t first, std::int32_t count, double* values) override;
  int GetSegmentCount(std::uint32_t* count) override;
  int GetSegmentSampleCount(std::int64_t* count) override;
  int GetSegmentStart(std::int64_t* start) override;
  int ReadSamples(std::int32_t channel, std::int32_t first, std::int32_t count,
                  double* samples) override;
  int SelectSegment(std::int32_t segment) override;
  int GetSweepName(char16_t* text, std::int32_t length) override;
  int GetSweepCount(std::uint32_t* count) override;
  int GetSweepAuxValue(std::int64_t* value) override;
  int GetSweepStartTime(std::int64_t* ticks) override;
  int SelectSweep(std::int32_t sweep) override;
  int SelectSeriesSweepSegment(std::int32_t series, std::int32_t sweep,
                               std::int32_t segment) override;

 protected:
  explicit KorvelTableReader(const KorvelTableLayout& layout);

  // 16 (layouts with series) / 17 / 18 for a missing selection; 6 for a
  // channel outside the header's count.
  int NeedSweep() const;
  int NeedSegment() const;
  int CheckChannel(std::int32_t channel) const;
  // NeedSweep, then CheckChannel: what the calibration operations need.
  int NeedSweepChannel(std::int32_t channel) const;
  const std::uint8_t* ChannelRecordAt(std::int32_t channel) const;
  const std::uint8_t* CalibrationAt(std::int32_t channel) const;
  double CalibrationGain(std::int32_t channel) const;
  // A text field of the selected sweep header (after NeedSweep).
  int GetSweepFieldText(std::uint64_t field, char16_t* text, std::int32_t length);
  // Selects sweep n of the selected series (checked: series, index,
  // record); *changed tells whether the sweep header differs from the one
  // selected before, i.e. whether the markers must be loaded.
  int SelectSweepRecord(std::int32_t sweep, bool* changed);
  int LoadMarkers();

  const KorvelTableLayout& layout_;
  KorvelBytes directory_;
  KorvelBytes blockBuffer_;
  KorvelMarkers markers_;  // read buffer, data, data size, sorted list, count
  double channelScale_;
  double channelOffset_;
  // Directory offsets (kKorvelNone when unset); every one was range-checked
  // when it was taken.
  std::uint64_t seriesTable_;
  std::uint64_t sweepTable_;
  std::uint64_t segmentTable_;
  std::uint64_t blockTableOffsets_;
  std::uint8_t header_[kKorvelTableHeaderCapacity];
  std::uint64_t selectedSeries_;
  std::uint64_t selectedSweep_;
  std::uint64_t selectedSegment_;
  std::uint64_t channelTable_;
  std::uint64_t descriptorTable_;
  std::uint64_t calibration_;
  std::uint64_t parameterValues_;
  std::uint64_t fileSize_;

 private:
  int OpenTables(SampleFileHandle file);
  KorvelCalibration CalibrationOf(std::int32_t channel) const;
  // The block entries of a valid channel in the selected segment: directory
  // offset of the first and their count. 0 or 22.
  int LocateBlocks(std::int32_t channel, std::uint64_t* entries, std::uint32_t* count) const;
  // The checks of one block of the selected segment: segment, channel,
  // block table, block index. *entry is the block's entry.
  int LocateBlock(std::int32_t channel, std::int32_t block, const std::uint8_t** entry) const;
  void Forget();
};

// Version word 6 of the signature header: series, sweeps, segments, per-sweep
// calibration, parameters and markers.
class KorvelV5Reader final : public KorvelTableReader {
 public:
  explicit KorvelV5Reader(std::uint32_t subVersion);
  ~KorvelV5Reader() override;

  int GetChannelName(std::int32_t channel, char16_t* name, std::int32_t nameLength, char16_t* text2,
                     std::int32_t text2Length) override;
  int GetChannelGain(std::int32_t channel, double* gain, char16_t* units, std::int32_t unitsLength,
                     std::uint32_t* attribute) override;
  int GetFormatVersion() override;
  int GetFormatSubVersion() override;
  int GetSeriesName(char16_t* text, std::int32_t length) override;
  int GetSeriesCount(std::uint32_t* count) override;
  int GetSeriesProtocolName(char16_t* text, std::int32_t length) override;
  int GetSeriesStartTime(std::int64_t* ticks) override;
  int SelectSeries(std::int32_t series) override;
  int GetSweepText3(char16_t* text, std::int32_t length) override;
  int GetSweepText2(char16_t* text, std::int32_t length) override;
  int SelectSeriesSweep(std::int32_t series, std::int32_t sweep) override;

 private:
  std::uint32_t subVersion_;
};

// Version word 4: one series of sweeps, per-sweep calibration, parameters and
// markers whose kinds come from the parameter descriptors.
class KorvelV4Reader final : public KorvelTableReader {
 public:
  KorvelV4Reader();
  ~KorvelV4Reader() override;

  int GetChannelName(std::int32_t channel, char16_t* name, std::int32_t nameLength, char16_t* text2,
                     std::int32_t text2Length) override;
  int GetChannelGain(std::int32_t channel, double* gain, char16_t* units, std::int32_t unitsLength,
                     std::uint32_t* attribute) override;
  int GetFormatVersion() override;
  int SelectSeriesSweep(std::int32_t series, std::int32_t sweep) override;
};

// The layouts with a nominal block length and one calibration per channel
// for the whole file, no series and no markers (version words 2 and 1): one
// reader, driven by the layout's offsets and field coding. The version
// classes find the channel records and block entries of their own layout.
class KorvelNominalReader : public KorvelReader {
 public:
  ~KorvelNominalReader() override;

  int GetBlockCount(std::int32_t channel, std::uint32_t* count) override;
  int GetBlockSampleCount(std::int32_t channel, std::int32_t block, std::uint32_t* count) override;
  int GetChannelCount(std::uint32_t* count) override;
  int GetChannelLevelCount(std::int32_t channel, std::uint32_t* count) override;
  int GetChannelRange(std::int32_t channel, double* minimum, double* maximum) override;
  int GetChannelGain(std::int32_t channel, double* gain, char16_t* units, std::int32_t unitsLength,
                     std::uint32_t* attribute) override;
  int GetFileAuxValue(std::int64_t* value) override;
  int GetSampleRate(double* samplesPerSecond) override;
  int GetFileStartTime(std::int64_t* ticks) override;
  int GetFileAuxPair(std::int64_t* value, std::int64_t* startTicks) override;
  int GetSegmentCount(std::uint32_t* count) override;
  int GetSegmentSampleCount(std::int64_t* count) override;
  int GetSegmentStart(std::int64_t* start) override;
  int ReadSamples(std::int32_t channel, std::int32_t first, std::int32_t count,
                  double* samples) override;
  int GetSweepCount(std::uint32_t* count) override;
  int GetSweepAuxValue(std::int64_t* value) override;
  int GetSweepStartTime(std::int64_t* ticks) override;
  int SelectSeriesSweepSegment(std::int32_t series, std::int32_t sweep,
                               std::int32_t segment) override;
  int SelectSeriesSweep(std::int32_t series, std::int32_t sweep) override;

 protected:
  explicit KorvelNominalReader(const KorvelNominalLayout& layout);

  // 11 without a directory, then 17 / 18 for a missing selection; 6 for a
  // channel outside the channel count.
  int NeedFile() const;
  int NeedSweep() const;
  int NeedSegment() const;
  int CheckChannel(std::int32_t channel) const;
  // NeedFile, then CheckChannel: what the channel operations need.
  int NeedFileChannel(std::int32_t channel) const;

  // Directory offset of the record of a valid channel.
  virtual std::uint64_t ChannelRecordAt(std::int32_t channel) const = 0;
  // The nominal block length of a valid channel (in the selected sweep).
  virtual std::uint32_t SamplesPerBlock(std::int32_t channel) const = 0;
  // The block entries of a valid channel in the selected segment: directory
  // offset of the first and their count, checked to lie in the directory.
  // 0 or 22.
  virtual int ChannelBlocks(std::int32_t channel, std::uint64_t* entries,
                            std::uint32_t* count) const = 0;

  const KorvelNominalLayout& layout_;
  std::uint64_t sweepTable_;
  KorvelBytes directory_;
  KorvelBytes blockBuffer_;
  double channelScale_;
  double channelOffset_;
  std::int32_t channelCount_;
  std::uint8_t header_[kKorvelNominalHeaderCapacity];
  std::uint64_t selectedSweep_;
  std::uint64_t selectedSegment_;
  std::uint64_t fileSize_;
  std::uint32_t blockBufferSize_;  // as the file declares it

 private:
  KorvelCalibration ChannelCalibration(std::int32_t channel) const;
  // Samples in a block: the nominal length, less where the segment ends.
  std::uint32_t BlockSamples(std::int32_t channel, std::uint32_t block) const;
};

// Version word 2: little-endian, 64-bit fields, one calibration per channel
// for the whole file, nominal samples per block, no markers.
class KorvelV2Reader final : public KorvelNominalReader {
 public:
  KorvelV2Reader();
  ~KorvelV2Reader() override;

  int GetBlockAuxValue(std::uint32_t* value) override;
  int GetChannelName(std::int32_t channel, char16_t* name, std::int32_t nameLength, char16_t* text2,
                     std::int32_t text2Length) override;
  void Close() override;
  int Open(SampleFileHandle file) override;
  int GetFileText1(char16_t* text, std::int32_t length) override;
  int GetFormatVersion() override;
  int SelectSegment(std::int32_t segment) override;
  int SelectSweep(std::int32_t sweep) override;

 private:
  std::uint64_t ChannelRecordAt(std::int32_t channel) const override;
  std::uint32_t SamplesPerBlock(std::int32_t channel) const override;
  int ChannelBlocks(std::int32_t channel, std::uint64_t* entries,
                    std::uint32_t* count) const override;
  int OpenList(SampleFileHandle file);
  void Forget();

  std::uint64_t segmentTable_;
  std::uint64_t blockTableOffsets_;
  // Channel records are found by walking the record list, so a list that
  // mixes other records in between still gives every channel its own
  // payload: channelRecords_ holds `channelCount_` payload offsets.
  KorvelBytes channelRecords_;
};

// Version 1: big-endian, 32-bit fields, 8-bit Mac texts, times in seconds
// since 1904, block entries inline in the segment records, no markers.
class KorvelV1Reader final : public KorvelNominalReader {
 public:
  KorvelV1Reader();
  ~KorvelV1Reader() override;

  int GetBlockAuxValue(std::uint32_t* value) override;
  int GetChannelName(std::int32_t channel, char16_t* name, std::int32_t nameLength, char16_t* text2,
                     std::int32_t text2Length) override;
  void Close() override;
  int Open(SampleFileHandle file) override;
  int GetFileText1(char16_t* text, std::int32_t length) override;
  int GetFormatVersion() override;
  int SelectSegment(std::int32_t segment) override;
  int SelectSweep(std::int32_t sweep) override;

 private:
  std::uint64_t ChannelRecordAt(std::int32_t channel) const override;
  std::uint32_t SamplesPerBlock(std::int32_t channel) const override;
  int ChannelBlocks(std::int32_t channel, std::uint64_t* entries,
                    std::uint32_t* count) const override;
  int OpenDirectory(SampleFileHandle file);
  void Forget();

  std::uint64_t channelTable_;
};

// Field access shared by the four readers (the header and directory images
// hold raw file bytes).
std::int64_t MakeInt64(std::uint32_t low, std::uint32_t high);
// A little-endian IEEE double as stored.
double ReadDoubleField(const std::uint8_t* field);
// Reverses the four bytes of a 32-bit word.
std::uint32_t SwapInt32(std::uint32_t word);
// An IEEE double stored with its eight bytes in reverse (big-endian) order.
double ReadBigEndianDouble(const std::uint8_t* field);
// Copies at most n - 1 characters of a NUL-terminated UTF-16 text and
// terminates the destination.
void CopyWideText(const char16_t* source, char16_t* destination, std::int32_t n);
// Version 1 texts: widens the 8-bit Mac characters of `source` (at most n - 1
// of them, up to the first NUL) into UTF-16 and terminates the destination.
void CopyNarrowToWideText(const std::uint8_t* source, char16_t* destination, std::int32_t n);
