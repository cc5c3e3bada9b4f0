// The reader of the layouts with block tables and per-sweep calibrations
// (version words 6 and 4): a version header near the end of the file, a
// directory of sweep and segment records (and series records where the
// layout has them) read whole at open, and delta-coded sample blocks read on
// demand. Where the layouts' fields stand comes from their offset tables.
#include <cstring>

#include "readers/korvel/korvel_reader.h"

namespace {

// The parts that both layouts share.
constexpr std::uint64_t kChannelTableStart = 64;
// Byte offsets within one channel's calibration entry in a sweep. The two values and the gain are
// doubles, while the two counts are 64-bit integers.
constexpr std::uint64_t kCalMaxValue = 0;
constexpr std::uint64_t kCalMinValue = 8;
constexpr std::uint64_t kCalMaxCount = 16;
constexpr std::uint64_t kCalMinCount = 24;
constexpr std::uint64_t kCalGain = 32;
// A segment record has a 16-byte fixed part, followed by one 8-byte word per channel that holds
// the directory offset of that channel's block table.
constexpr std::uint64_t kSegmentStart = 0;
constexpr std::uint64_t kSegmentSampleCount = 8;
constexpr std::uint64_t kSegmentBlockTables = 16;
// Block entries are 32 bytes apart in a table. The offsets below are relative to the start of one
// entry.
constexpr std::uint64_t kBlockEntry = 32;
constexpr std::uint64_t kBlockStoredSize = 0;
constexpr std::uint64_t kBlockSampleCount = 8;
constexpr std::uint64_t kBlockPosition = 24;
constexpr std::uint64_t kBlockHead = 64;

// Directory offsets and counts are stored in 8-byte words.
constexpr std::uint64_t kWord = 8;

}  // namespace

// Keeps a reference to the layout, so the layout table must outlive the reader. The selection
// offsets start as kKorvelNone and the header as zeros, so before Open the Need checks report a
// missing selection and the index checks see counts of 0.
KorvelTableReader::KorvelTableReader(const KorvelTableLayout& layout)
    : layout_(layout),
      channelScale_(0.0),
      channelOffset_(0.0),
      seriesTable_(kKorvelNone),
      sweepTable_(kKorvelNone),
      segmentTable_(kKorvelNone),
      blockTableOffsets_(kKorvelNone),
      header_{},
      selectedSeries_(kKorvelNone),
      selectedSweep_(kKorvelNone),
      selectedSegment_(kKorvelNone),
      channelTable_(kKorvelNone),
      descriptorTable_(kKorvelNone),
      calibration_(kKorvelNone),
      parameterValues_(kKorvelNone),
      fileSize_(0) {}

// The qualified call names this class's own Close, since the derived part is already destroyed
// here. After an explicit Close it finds a null handle and does not close the file again.
KorvelTableReader::~KorvelTableReader() { KorvelTableReader::Close(); }

// ---------------------------------------------------------------- open, close

void KorvelTableReader::Forget() {
  // Unlike Close, this drops the handle without calling CloseSampleFile. The caller still owns the
  // file after a failed Open, and closing it here as well would close it twice.
  fileHandle = kNullSampleFile;
  directory_.Free();
  blockBuffer_.Free();
  markers_.readBuffer.Free();
  // Zeroing the header sets the channel and parameter counts to 0, so no index passes a check
  // against the directory just freed.
  std::memset(header_, 0, sizeof header_);
}

int KorvelTableReader::Open(SampleFileHandle file) {
  // A buffer that exists means an earlier Open is still in force. The call then returns before it
  // touches the handle, so the file already open stays usable.
  if (blockBuffer_.Exists() || markers_.readBuffer.Exists() || directory_.Exists())
    return kKorvelAlreadyOpen;
  fileHandle = file;
  const int status = OpenTables(file);
  // OpenTables can fail halfway with some buffers already allocated. Cleaning up here covers each
  // of its early returns.
  if (status != kKorvelNoError) Forget();
  return status;
}

int KorvelTableReader::OpenTables(SampleFileHandle file) {
  const KorvelTableLayout& l = layout_;
  // Fills header_ and fileSize_, on which the steps below depend. The layout's headerSize must not
  // exceed the kKorvelTableHeaderCapacity bytes of header_.
  int status = ReadKorvelVersionHeader(file, l.headerDistanceFromEnd, header_, l.headerSize,
                                       &fileSize_, &lastOsError);
  if (status != kKorvelNoError) return status;
  // Counts the entries of the top table: series where the layout has them, otherwise sweeps.
  // GetSweepCount returns this same field for layouts without series.
  const std::uint64_t topCount = KorvelLow32(header_ + l.topCount);
  if (topCount == 0) return kKorvelNoData;

  // The directory's fixed tables must lie where the header says.
  const std::uint64_t dirSize = KorvelLow32(header_ + l.directorySize);
  // The 32-bit counts are widened to 64 bits before they are multiplied by record sizes below, so
  // a large count does not wrap in 32-bit arithmetic.
  const std::uint64_t channels = KorvelLow32(header_ + l.channelCount);
  const std::uint64_t parameters = KorvelLow32(header_ + l.parameterCount);
  const std::uint64_t topTable = KorvelLow32(header_ + l.topTable);
  // The descriptors follow directly after the channel records. With a record size of 100 and 4
  // channels, for example, they would start at 64 + 400 = 464.
  const std::uint64_t descriptors = kChannelTableStart + l.channelRecordSize * channels;
  // These checks run before the directory is read and cover whole tables. Later lookups therefore
  // need to check just the index of a channel, parameter or top table entry, not its offset.
  if (!RangeInside(kChannelTableStart, l.channelRecordSize * channels, dirSize) ||
      !RangeInside(descriptors, l.descriptorSize * parameters, dirSize) ||
      !RangeInside(topTable, kWord * topCount, dirSize))
    return kKorvelCorrupted;
  status = ReadKorvelDirectory(file, fileSize_, LoadU64LE(header_ + l.directoryPosition), dirSize,
                               &directory_, &lastOsError);
  if (status != kKorvelNoError) return status;
  // The table offsets are stored once the directory has been read. The top table offset goes to
  // seriesTable_ or sweepTable_; with series, sweepTable_ stays unset here because each series has
  // its own sweeps.
  channelTable_ = kChannelTableStart;
  descriptorTable_ = descriptors;
  (l.hasSeries ? seriesTable_ : sweepTable_) = topTable;
  // The size declared in the file is kept in markers_, separately from the allocation, whose size
  // KorvelBufferAllocation derives from this value and the file size.
  markers_.readBufferSize = KorvelLow32(header_ + l.markerBufferSize);
  // If the second allocation fails, the first buffer and the directory are released by Forget in
  // Open.
  if (!blockBuffer_.Allocate(
          KorvelBufferAllocation(KorvelLow32(header_ + l.blockBufferSize), fileSize_)) ||
      !markers_.readBuffer.Allocate(KorvelBufferAllocation(markers_.readBufferSize, fileSize_)))
    return kKorvelOutOfMemory;
  return kKorvelNoError;
}

// Returns the reader to a state in which the selection and index checks fail, so a later call gets
// a status instead of reaching freed memory. It can be called repeatedly.
void KorvelTableReader::Close() {
  directory_.Free();
  blockBuffer_.Free();
  markers_.readBuffer.Free();
  markers_.Clear();
  // The selections are offsets into the directory freed above. Left in place, they would let
  // NeedSweep and NeedSegment succeed with no directory behind them.
  selectedSeries_ = selectedSweep_ = selectedSegment_ = kKorvelNone;
  sweepTable_ = segmentTable_ = blockTableOffsets_ = kKorvelNone;
  calibration_ = parameterValues_ = kKorvelNone;
  // The counts of the header describe the directory that is gone.
  std::memset(header_, 0, sizeof header_);
  // A failed Open leaves a null handle, so the destructor does not close a file that the caller
  // has kept.
  if (fileHandle != kNullSampleFile) CloseSampleFile(fileHandle);
  fileHandle = kNullSampleFile;
}

// ---------------------------------------------------------------- checks

int KorvelTableReader::NeedSweep() const {
  // The series is tested first, so when nothing is selected the caller learns of the outermost
  // missing step.
  if (layout_.hasSeries && selectedSeries_ == kKorvelNone) return kKorvelNoSeriesSelected;
  if (selectedSweep_ == kKorvelNone) return kKorvelNoSweepSelected;
  return kKorvelNoError;
}

int KorvelTableReader::NeedSegment() const {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  // Selecting a sweep clears the segment, so a segment that is set here belongs to the current
  // sweep.
  return selectedSegment_ == kKorvelNone ? kKorvelNoSegmentSelected : kKorvelNoError;
}

int KorvelTableReader::CheckChannel(std::int32_t channel) const {
  // The count comes from the header image, which is zeroed while no file is open. Every channel is
  // then invalid.
  return KorvelIndexValid(channel, KorvelLow32(header_ + layout_.channelCount))
             ? kKorvelNoError
             : kKorvelInvalidChannel;
}

int KorvelTableReader::NeedSweepChannel(std::int32_t channel) const {
  const int status = NeedSweep();
  return status != kKorvelNoError ? status : CheckChannel(channel);
}

// Does no checking of its own. The caller must have passed the channel through CheckChannel.
const std::uint8_t* KorvelTableReader::ChannelRecordAt(std::int32_t channel) const {
  return directory_.At(channelTable_ + layout_.channelRecordSize * channel);
}

// Needs a selected sweep as well as a valid channel, because calibration_ is set by
// SelectSweepRecord and is kKorvelNone before that. NeedSweepChannel checks both.
const std::uint8_t* KorvelTableReader::CalibrationAt(std::int32_t channel) const {
  return directory_.At(calibration_ + layout_.calibrationSize * channel);
}

double KorvelTableReader::CalibrationGain(std::int32_t channel) const {
  return LoadF64LE(CalibrationAt(channel) + kCalGain);
}

KorvelCalibration KorvelTableReader::CalibrationOf(std::int32_t channel) const {
  const std::uint8_t* cal = CalibrationAt(channel);
  // The initializer is positional: maximum before minimum, values before counts, gain last.
  // Swapping two entries would still compile but would change the scaling.
  return {LoadF64LE(cal + kCalMaxValue), LoadF64LE(cal + kCalMinValue),
          static_cast<double>(LoadI64LE(cal + kCalMaxCount)),
          static_cast<double>(LoadI64LE(cal + kCalMinCount)), LoadF64LE(cal + kCalGain)};
}

// ---------------------------------------------------------------- file

int KorvelTableReader::GetBlockAuxValue(std::uint32_t* value) {
  *value = KorvelLow32(header_ + layout_.blockValue);
  return kKorvelNoError;
}

// Needs no selection. Without an open file it succeeds with a count of 0, because the header image
// is zeroed.
int KorvelTableReader::GetChannelCount(std::uint32_t* count) {
  *count = KorvelLow32(header_ + layout_.channelCount);
  return kKorvelNoError;
}

int KorvelTableReader::GetParameterCount(std::uint32_t* count) {
  *count = KorvelLow32(header_ + layout_.parameterCount);
  return kKorvelNoError;
}

int KorvelTableReader::GetFileAuxValue(std::int64_t* value) {
  *value = LoadI64LE(header_ + layout_.fileValue);
  return kKorvelNoError;
}

int KorvelTableReader::GetSampleRate(double* samplesPerSecond) {
  // The rate is stored as a clock value and an integer divisor: a clock value of 1000000 with
  // divisor 50 gives 20000 samples per second. A zero divisor is rejected before the division, and
  // the output is left unwritten.
  const std::int64_t divisor = LoadI64LE(header_ + layout_.clockDivisor);
  if (divisor == 0) return kKorvelCorrupted;
  *samplesPerSecond = ReadDoubleField(header_ + layout_.clockValue) / static_cast<double>(divisor);
  return kKorvelNoError;
}

int KorvelTableReader::GetFileText1(char16_t* text, std::int32_t length) {
  // 80 is the size of the stored field in UTF-16 units. It is passed separately from the caller's
  // buffer length, so both limits are known to the copy.
  CopyKorvelFieldText(header_ + layout_.fileText1, 80, text, length);
  return kKorvelNoError;
}

int KorvelTableReader::GetFileText2(char16_t* text, std::int32_t length) {
  CopyKorvelFieldText(header_ + layout_.fileText2, 80, text, length);
  return kKorvelNoError;
}

int KorvelTableReader::GetFileStartTime(std::int64_t* ticks) {
  *ticks = LoadI64LE(header_ + layout_.fileStart);
  return kKorvelNoError;
}

int KorvelTableReader::GetFileAuxPair(std::int64_t* value, std::int64_t* startTicks) {
  *value = LoadI64LE(header_ + layout_.fileValue);
  *startTicks = LoadI64LE(header_ + layout_.fileStart);
  return kKorvelNoError;
}

// ---------------------------------------------------------------- channels

int KorvelTableReader::GetChannelLevelCount(std::int32_t channel, std::uint32_t* count) {
  const int status = NeedSweepChannel(channel);
  if (status != kKorvelNoError) return status;
  const std::uint8_t* cal = CalibrationAt(channel);
  *count =
      static_cast<std::uint32_t>(LoadU64LE(cal + kCalMaxCount) - LoadU64LE(cal + kCalMinCount) + 1);
  return kKorvelNoError;
}

// The result follows the selected sweep, so it can differ for the same channel after another
// SelectSweep.
int KorvelTableReader::GetChannelRange(std::int32_t channel, double* minimum, double* maximum) {
  const int status = NeedSweepChannel(channel);
  if (status != kKorvelNoError) return status;
  return ComputeKorvelRange(CalibrationOf(channel), minimum, maximum);
}

// ---------------------------------------------------------------- parameters

int KorvelTableReader::GetParameterInfo(std::int32_t parameter, char16_t* text1,
                                        std::int32_t length1, char16_t* text2, std::int32_t length2,
                                        char16_t* text3, std::int32_t length3, std::uint32_t* value,
                                        char16_t* text4, std::int32_t length4) {
  const KorvelTableLayout& l = layout_;
  // Descriptors belong to the file rather than to a sweep, so no selection is needed. A bad
  // parameter index returns the same status as a bad channel.
  if (!KorvelIndexValid(parameter, KorvelLow32(header_ + l.parameterCount)))
    return kKorvelInvalidChannel;
  const std::uint8_t* d = directory_.At(descriptorTable_ + l.descriptorSize * parameter);
  CopyKorvelFieldText(d + l.descriptorText1, 80, text1, length1);
  // The width of this text differs between layouts, so it comes from the offset table, while the
  // other three widths are fixed.
  CopyKorvelFieldText(d + l.descriptorText2, l.descriptorText2Units, text2, length2);
  CopyKorvelFieldText(d + l.descriptorText3, 16, text3, length3);
  CopyKorvelFieldText(d + l.descriptorText4, 32, text4, length4);
  // The caller may pass null for the value. A layout without this field marks its offset as
  // kKorvelNone, and 0 is returned instead of reading at that offset.
  if (value) *value = l.descriptorValue == kKorvelNone ? 0 : KorvelLow32(d + l.descriptorValue);
  return kKorvelNoError;
}

int KorvelTableReader::GetParameterValue(std::int32_t parameter, double* value) {
  // The index is checked before the selection, so a bad index is reported as such even when no
  // sweep is selected.
  if (!KorvelIndexValid(parameter, KorvelLow32(header_ + layout_.parameterCount)))
    return kKorvelInvalidChannel;
  // Unlike the descriptors, the values are stored per sweep. parameterValues_ has no offset until
  // SelectSweepRecord sets it.
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  *value = LoadF64LE(directory_.At(parameterValues_ + layout_.parameterValueSize * parameter));
  return kKorvelNoError;
}

// ---------------------------------------------------------------- sweeps

int KorvelTableReader::GetSweepCount(std::uint32_t* count) {
  // Without series, the top table is the sweep table, so its count serves directly and nothing
  // needs to be selected.
  if (!layout_.hasSeries) {
    *count = KorvelLow32(header_ + layout_.topCount);
    return kKorvelNoError;
  }
  if (selectedSeries_ == kKorvelNone) return kKorvelNoSeriesSelected;
  *count = KorvelLow32(directory_.At(selectedSeries_ + layout_.seriesSweepCount));
  return kKorvelNoError;
}

// The sweep table entry points to the calibrations, not to the sweep header. The calibrations,
// parameter values and header follow one another, so the header's place is computed. With 48-byte
// calibrations, 3 entries, 8-byte values and 2 parameters, offset 1000 gives values at 1144 and
// the header at 1160.
int KorvelTableReader::SelectSweepRecord(std::int32_t sweep, bool* changed) {
  const KorvelTableLayout& l = layout_;
  std::uint32_t sweeps = 0;
  const int status = KorvelTableReader::GetSweepCount(&sweeps);
  if (status != kKorvelNoError) return status;
  if (!KorvelIndexValid(sweep, sweeps)) return kKorvelInvalidSweep;
  // Some layouts store further calibration entries after those of the channels. They must be
  // counted too, or the parameter values and the header would be sought too early.
  const std::uint64_t entries =
      std::uint64_t(KorvelLow32(header_ + l.channelCount)) +
      (l.furtherCalibrations == kKorvelNone ? 0 : KorvelLow32(header_ + l.furtherCalibrations));
  const std::uint64_t parameters = KorvelLow32(header_ + l.parameterCount);
  const std::uint64_t calibration = KorvelLow32(directory_.At(sweepTable_ + kWord * sweep));
  const std::uint64_t values = calibration + l.calibrationSize * entries;
  const std::uint64_t header = values + l.parameterValueSize * parameters;
  // One check covers the calibrations, the values and the header up to where its marker block
  // entries begin. It must precede the header reads below.
  if (!directory_.Has(calibration, l.calibrationSize * entries + l.parameterValueSize * parameters +
                                       l.sweepMarkerBlocks))
    return kKorvelCorrupted;
  const std::uint64_t segments = KorvelLow32(directory_.At(header + l.sweepSegmentCount));
  const std::uint64_t segmentTable = KorvelLow32(directory_.At(header + l.sweepSegmentTable));
  // The segment table stands elsewhere in the directory and needs its own check. SelectSegment
  // relies on it for valid indexes.
  if (!directory_.Has(segmentTable, kWord * segments)) return kKorvelCorrupted;
  *changed = header != selectedSweep_;
  // Members are assigned after the last check, so a failed selection leaves the previous one
  // intact. The comparison above must come before selectedSweep_ is overwritten. It compares
  // directory offsets, not indexes, so the same index in another series counts as a change.
  calibration_ = calibration;
  parameterValues_ = values;
  selectedSweep_ = header;
  segmentTable_ = segmentTable;
  // The old segment offsets belong to the previous sweep. They are cleared even when the same
  // sweep is selected again, so callers must select a segment after every sweep selection.
  selectedSegment_ = blockTableOffsets_ = kKorvelNone;
  return kKorvelNoError;
}

int KorvelTableReader::SelectSweep(std::int32_t sweep) {
  bool changed = false;
  const int status = SelectSweepRecord(sweep, &changed);
  if (status != kKorvelNoError) return status;
  // Markers are loaded after the record is selected, because LoadMarkers reads the selected
  // header. Selecting the same sweep again keeps the loaded list.
  return changed ? LoadMarkers() : kKorvelNoError;
}

int KorvelTableReader::SelectSeriesSweepSegment(std::int32_t series, std::int32_t sweep,
                                                std::int32_t segment) {
  // The version class decides what the series index means. If the segment is then refused, the
  // series and sweep stay selected.
  const int status = SelectSeriesSweep(series, sweep);
  if (status != kKorvelNoError) return status;
  return SelectSegment(segment);
}

// The field argument is a byte offset within the sweep header, taken from the layout table.
int KorvelTableReader::GetSweepFieldText(std::uint64_t field, char16_t* text, std::int32_t length) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  CopyKorvelFieldText(directory_.At(selectedSweep_ + field), 80, text, length);
  return kKorvelNoError;
}

int KorvelTableReader::GetSweepName(char16_t* text, std::int32_t length) {
  return GetSweepFieldText(layout_.sweepName, text, length);
}

int KorvelTableReader::GetSweepAuxValue(std::int64_t* value) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  *value = LoadI64LE(directory_.At(selectedSweep_ + layout_.sweepValue));
  return kKorvelNoError;
}

int KorvelTableReader::GetSweepStartTime(std::int64_t* ticks) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  *ticks = LoadI64LE(directory_.At(selectedSweep_ + layout_.sweepStart));
  return kKorvelNoError;
}

// ---------------------------------------------------------------- segments

int KorvelTableReader::GetSegmentCount(std::uint32_t* count) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  *count = KorvelLow32(directory_.At(selectedSweep_ + layout_.sweepSegmentCount));
  return kKorvelNoError;
}

int KorvelTableReader::SelectSegment(std::int32_t segment) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  if (!KorvelIndexValid(segment,
                        KorvelLow32(directory_.At(selectedSweep_ + layout_.sweepSegmentCount))))
    return kKorvelInvalidSegment;
  const std::uint64_t record = KorvelLow32(directory_.At(segmentTable_ + kWord * segment));
  const std::uint64_t channels = KorvelLow32(header_ + layout_.channelCount);
  // The check covers the words of all channels at once, so LocateBlocks can use any valid channel.
  // With 4 channels, the record needs 16 + 4 * 8 = 48 bytes.
  if (!directory_.Has(record, kSegmentBlockTables + kWord * channels)) return kKorvelCorrupted;
  // Set after the checks, so a refused segment leaves the earlier one selected.
  selectedSegment_ = record;
  blockTableOffsets_ = record + kSegmentBlockTables;
  return kKorvelNoError;
}

// The count is taken as an unsigned 32-bit value although the result is 64 bits wide. ReadSamples
// limits its range by the same value.
int KorvelTableReader::GetSegmentSampleCount(std::int64_t* count) {
  const int status = NeedSegment();
  if (status != kKorvelNoError) return status;
  *count = KorvelLow32(directory_.At(selectedSegment_ + kSegmentSampleCount));
  return kKorvelNoError;
}

int KorvelTableReader::GetSegmentStart(std::int64_t* start) {
  const int status = NeedSegment();
  if (status != kKorvelNoError) return status;
  *start = LoadI64LE(directory_.At(selectedSegment_ + kSegmentStart));
  return kKorvelNoError;
}

// ---------------------------------------------------------------- blocks

int KorvelTableReader::LocateBlocks(std::int32_t channel, std::uint64_t* entries,
                                    std::uint32_t* count) const {
  // Requires a selected segment and a checked channel, and tests neither. The channel's word gives
  // the table's directory offset; the shared helper locates the entries and their count.
  return LocateKorvelBlockTable(directory_,
                                KorvelLow32(directory_.At(blockTableOffsets_ + kWord * channel)),
                                kBlockEntry, entries, count);
}

int KorvelTableReader::LocateBlock(std::int32_t channel, std::int32_t block,
                                   const std::uint8_t** entry) const {
  int status = NeedSegment();
  if (status == kKorvelNoError) status = CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  std::uint64_t entries = 0;
  std::uint32_t blocks = 0;
  status = LocateBlocks(channel, &entries, &blocks);
  if (status != kKorvelNoError) return status;
  // The index is checked against the count of the located table before the entry pointer is
  // formed, so *entry is written for an existing block.
  if (!KorvelIndexValid(block, blocks)) return kKorvelInvalidBlock;
  *entry = directory_.At(entries + kBlockEntry * block);
  return kKorvelNoError;
}

int KorvelTableReader::GetBlockCount(std::int32_t channel, std::uint32_t* count) {
  int status = NeedSegment();
  if (status == kKorvelNoError) status = CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  std::uint64_t entries = 0;
  // The helper writes the caller's count directly. The offset of the entries is not needed here.
  return LocateBlocks(channel, &entries, count);
}

int KorvelTableReader::GetBlockSampleCount(std::int32_t channel, std::int32_t block,
                                           std::uint32_t* count) {
  const std::uint8_t* entry = nullptr;
  const int status = LocateBlock(channel, block, &entry);
  if (status != kKorvelNoError) return status;
  *count = KorvelLow32(entry + kBlockSampleCount);
  return kKorvelNoError;
}

int KorvelTableReader::ReadSamples(std::int32_t channel, std::int32_t first, std::int32_t count,
                                   double* samples) {
  int status = NeedSegment();
  if (status == kKorvelNoError) status = CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  // Held in 64 bits, since the unsigned count can exceed the range of a signed 32-bit integer.
  const std::int64_t segmentSamples =
      KorvelLow32(directory_.At(selectedSegment_ + kSegmentSampleCount));
  // An empty request is an error, not a successful read of nothing. The sum is formed in 64 bits,
  // because first = 2147483647 with count = 1 would overflow 32. In a segment of 1000 samples,
  // first 990 with count 10 is accepted and count 11 refused.
  if (count < 1 || first < 0 || std::int64_t(first) + count > segmentSamples)
    return kKorvelInvalidSection;
  std::uint64_t entries = 0;
  std::uint32_t blocks = 0;
  status = LocateBlocks(channel, &entries, &blocks);
  if (status != kKorvelNoError) return status;
  const KorvelCalibration calibration = CalibrationOf(channel);
  // Bundles what decoding needs from the reader. It refers to the reader's own block buffer and
  // error field, so reads share one buffer. The size passed is the one the file declares, not the
  // size allocated.
  const KorvelBlockSource source{fileHandle,
                                 fileSize_,
                                 &lastOsError,
                                 &blockBuffer_,
                                 KorvelLow32(header_ + layout_.blockBufferSize),
                                 kBlockHead,
                                 KorvelEscape::Replace};
  // Finds entries by block number within the table that LocateBlocks has just located.
  auto entry = [&](std::uint32_t b) { return directory_.At(entries + kBlockEntry * b); };
  // Blocks can differ in length, so the run takes each length from its entry. With stored counts
  // of 500, 500 and 300, samples 900 to 1099 are the last 100 of block 1 and the first 100 of
  // block 2.
  return ReadKorvelBlockRun(
      blocks, 0, first, count, samples,
      [&](std::uint32_t b) -> std::int64_t { return KorvelLow32(entry(b) + kBlockSampleCount); },
      [&](std::uint32_t b, std::int64_t from, std::int64_t n, double* out) {
        // The file position is read as a full 64-bit value, unlike the stored size. from and n
        // select the part of this block that the request covers.
        return DecodeKorvelBlock(source, LoadU64LE(entry(b) + kBlockPosition),
                                 KorvelLow32(entry(b) + kBlockStoredSize), calibration,
                                 static_cast<std::uint64_t>(from), static_cast<std::uint64_t>(n),
                                 &channelScale_, &channelOffset_, out);
      });
}

// ---------------------------------------------------------------- markers

int KorvelTableReader::LoadMarkers() {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  // This local object is passed to the marker decoder through sweep.context, so that pointer is
  // valid just for the duration of this call.
  const KorvelDescriptorTable descriptors{directory_.At(descriptorTable_),
                                          KorvelLow32(header_ + layout_.parameterCount)};
  KorvelMarkerSweep sweep{};
  sweep.file = fileHandle;
  sweep.fileSize = fileSize_;
  sweep.lastOsError = &lastOsError;
  sweep.directory = &directory_;
  // The marker block entries lie inside the sweep header itself, so their position is relative to
  // selectedSweep_. The attachment table is reached through an offset stored in the header.
  sweep.blockEntries = selectedSweep_ + layout_.sweepMarkerBlocks;
  sweep.blockCount = KorvelLow32(directory_.At(selectedSweep_ + layout_.sweepMarkerBlockCount));
  sweep.attachmentTable = KorvelLow32(directory_.At(selectedSweep_ + layout_.sweepAttachmentTable));
  sweep.fixedPart = layout_.markerFixedPart;
  // The layout supplies the decoding function, which lets both version classes share this loader
  // despite their different marker records.
  sweep.decode = layout_.decodeMarker;
  sweep.context = &descriptors;
  return LoadKorvelMarkers(&markers_, sweep);
}

int KorvelTableReader::GetMarkerInfo(std::int32_t marker, std::uint32_t* code,
                                     std::int64_t* position, double* value,
                                     std::uint32_t* textLength, std::uint32_t* dataSize,
                                     std::int64_t* attachmentSize) {
  // The marker queries answer from the list loaded for the selected sweep. This check turns a
  // missing selection into an error instead of an apparently empty list.
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  return GetKorvelMarkerInfo(markers_, marker, code, position, value, textLength, dataSize,
                             attachmentSize);
}

int KorvelTableReader::GetMarkerCodes(std::int32_t first, std::int32_t count,
                                      std::uint32_t* codes) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  return GetKorvelMarkerCodes(markers_, first, count, codes);
}

int KorvelTableReader::GetMarkerCount(std::uint32_t* count) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  return GetKorvelMarkerCount(markers_, count);
}

int KorvelTableReader::GetMarkerData(std::int32_t marker, void* buffer, std::uint32_t size) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  return GetKorvelMarkerData(markers_, marker, buffer, size);
}

int KorvelTableReader::ReadMarkerAttachment(std::int32_t marker, void* buffer, std::uint32_t size) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  // Takes the file handle, file size and error field, unlike GetMarkerData, because the attachment
  // is read from the file on request. It can therefore fail with a system error.
  return ReadKorvelMarkerAttachment(markers_, directory_, fileHandle, fileSize_, &lastOsError,
                                    marker, buffer, size);
}

int KorvelTableReader::GetMarkerText(std::int32_t marker, char16_t* text, std::int32_t length) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  return GetKorvelMarkerText(markers_, marker, text, length);
}

int KorvelTableReader::GetMarkerTimes(std::int32_t first, std::int32_t count, double* seconds) {
  int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  double rate = 0.0;
  // Converting to seconds needs the sample rate, so a zero clock divisor makes this call fail even
  // though GetMarkerInfo can still report positions.
  status = GetSampleRate(&rate);
  if (status != kKorvelNoError) return status;
  return GetKorvelMarkerTimes(markers_, rate, first, count, seconds);
}

int KorvelTableReader::GetMarkerValues(std::int32_t first, std::int32_t count, double* values) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  return GetKorvelMarkerValues(markers_, first, count, values);
}
