// Opening and closing a Pulse file set: member names, the tree files and
// the records built from them.

#include <cerrno>
#include <cstring>
#include <span>

#include "readers/common/reader_common.h"
#include "readers/pulse/pulse_internal.h"
#include "readers/pulse/pulse_reader.h"

namespace {

using namespace pulse_layout;

// ---------------------------------------------------------------- field readers
// "eerT" trees were written least significant byte first, "Tree" trees most
// significant byte first; the decoding never depends on this machine's order.

std::int32_t ReadNativeInt16(const std::uint8_t* at) { return LoadI16LE(at); }
// The 32-bit reader decodes both record fields and the tree's own structure: level count, level
// sizes and child counts all pass through it.
std::int32_t ReadNativeInt32(const std::uint8_t* at) { return LoadI32LE(at); }
// Stored 32-bit floats are widened to double here, so the records built from a tree hold only
// doubles, whatever width the file used.
double ReadNativeFloat32(const std::uint8_t* at) { return LoadF32LE(at); }
double ReadNativeFloat64(const std::uint8_t* at) { return LoadF64LE(at); }
std::int32_t ReadSwappedInt16(const std::uint8_t* at) { return LoadI16BE(at); }
std::int32_t ReadSwappedInt32(const std::uint8_t* at) { return LoadI32BE(at); }
double ReadSwappedFloat32(const std::uint8_t* at) { return LoadF32BE(at); }
double ReadSwappedFloat64(const std::uint8_t* at) { return LoadF64BE(at); }

// The initialisers must follow the member order of PulseFieldReaders: int16, int32, float32,
// float64. The two integer readers share one signature and so do the two float readers, so
// exchanging them would still compile and would decode the wrong number of bytes.
constexpr PulseFieldReaders kNativeReaders = {ReadNativeInt16, ReadNativeInt32, ReadNativeFloat32,
                                              ReadNativeFloat64};
constexpr PulseFieldReaders kSwappedReaders = {ReadSwappedInt16, ReadSwappedInt32,
                                               ReadSwappedFloat32, ReadSwappedFloat64};

// One record of a tree. Fields that a record of a shorter layout does not
// hold read as zero, so a small level size can never reach into the next
// record or past the buffer.
struct PulseRecordView {
  // The view borrows the bytes from the file buffer and is valid only while that buffer lives. The
  // converters copy values out of it, which is why the buffer can be freed once a tree is loaded.
  const std::uint8_t* bytes;
  std::int32_t size;
  const PulseFieldReaders* readers;

  // The sum is taken in 64 bits, so a large offset cannot wrap. The f64 at offset 430 of the .pul
  // root, for example, needs a record of at least 438 bytes; with 437 it reads as zero.
  bool Holds(std::int32_t offset, std::int32_t width) const {
    return std::int64_t(offset) + width <= size;
  }
  // The byte is sign-extended: a stored 0xFF gives -1, not 255. No byte-order reader is needed for
  // a single byte.
  std::int32_t Int8(std::int32_t offset) const {
    return Holds(offset, 1) ? std::int32_t(std::int8_t(bytes[offset])) : 0;
  }
  std::int32_t Int16(std::int32_t offset) const {
    return Holds(offset, 2) ? readers->readInt16(bytes + offset) : 0;
  }
  std::int32_t Int32(std::int32_t offset) const {
    return Holds(offset, 4) ? readers->readInt32(bytes + offset) : 0;
  }
  double Float32(std::int32_t offset) const {
    return Holds(offset, 4) ? readers->readFloat32(bytes + offset) : 0.0;
  }
  double Float64(std::int32_t offset) const {
    return Holds(offset, 8) ? readers->readFloat64(bytes + offset) : 0.0;
  }
  // A text that does not lie wholly inside the record comes out empty instead of partly read. The
  // out buffer needs room for at least the terminator, as the empty case writes to it
  // unconditionally.
  void Text(std::int32_t offset, std::int32_t length, char* out, std::size_t outLength) const {
    if (Holds(offset, length)) {
      CopyFixedFieldText(bytes + offset, std::size_t(length), out, outLength, false);
    } else {
      out[0] = '\0';
    }
  }
};

// What the records built from a tree may take: this many bytes for each byte
// of its file, and a floor for small files. A record of a few bytes is valid
// (the fields it lacks read as zero) and costs the file little more than its
// child count, but the reader a whole record of its own, up to 48 times as
// much; a tree that would take more than this is refused as corrupted. Trees
// as the acquisition program writes them take about as much as their file.
constexpr std::uint64_t kTreeRecordBytesPerFileByte = 2;
// With the floor, a 1000-byte file may build records of 2 * 1000 + 65536 = 67536 bytes in all.
constexpr std::uint64_t kTreeRecordBytesFloor = 64 * 1024;

// Walks a tree stored depth-first: each record is followed by the int32
// number of its children.
struct PulseTreeCursor {
  // The buffer is borrowed from the caller, who frees it after the walk.
  const std::uint8_t* buffer;
  std::uint64_t size;
  // Between two calls of TakePulseRecord this stands at the first byte of a record, so the loaders
  // must take records in exactly the order in which the file stores them.
  std::uint64_t position;
  const PulseFieldReaders* readers;
  // One budget for the whole tree: AllocPulseArray lowers it for each array at every level, and
  // nothing gives bytes back.
  std::uint64_t recordBytesLeft;  // what the tree's records may still take
};

// The records are taken to start behind a header of `levels` levels, so the caller must first have
// checked that the file's own level count is the same number.
PulseTreeCursor StartPulseTree(const std::uint8_t* buffer, std::uint64_t size, std::int32_t levels,
                               const PulseFieldReaders* readers) {
  return {buffer, size, TreeStart(levels), readers, kTreeRecordBytesPerFileByte * size + kTreeRecordBytesFloor};
}

// Takes the next record of `recordSize` bytes and its child count. The count
// of a record whose children are read is checked against the bytes left:
// every child needs at least its own record and count, so a hostile count
// can neither allocate without bound nor walk past the buffer.
PulseStatus TakePulseRecord(PulseTreeCursor* cursor, std::int32_t recordSize,
                            std::int32_t childRecordSize, bool readChildren,
                            PulseRecordView* record, std::int32_t* childCount) {
  // The child count is part of the range checked here, so the reads and the subtraction further
  // down need no check of their own. The sign test must come first, because a negative size would
  // turn into a huge unsigned one.
  if (recordSize < 0 ||
      !RangeInside(cursor->position, std::uint64_t(recordSize) + kChildCountSize, cursor->size)) {
    return kPulseCorrupted;
  }
  // The record is handed out as a view into the buffer; no bytes are copied.
  record->bytes = cursor->buffer + cursor->position;
  record->size = recordSize;
  record->readers = cursor->readers;
  cursor->position += std::uint64_t(recordSize);
  std::int32_t count = 0;
  // Leaf levels pass false: their child count is stepped over unread and reported as zero,
  // whatever the file says there.
  if (readChildren) {
    count = cursor->readers->readInt32(cursor->buffer + cursor->position);
    if (count < 0) return kPulseCorrupted;
    // What remains behind this record and its count. It cannot go below zero, since the range
    // check covered both.
    std::uint64_t left = cursor->size - cursor->position - kChildCountSize;
    // The 4 bytes of the count keep the divisor above zero even when the child level has a record
    // size of 0.
    std::uint64_t perChild = std::uint64_t(childRecordSize < 0 ? 0 : childRecordSize) + kChildCountSize;
    // Dividing avoids the overflow that count * perChild could have. With 100 bytes left and
    // 16-byte children, each child needs 20 bytes, so a count of 5 passes and 6 is refused.
    if (std::uint64_t(count) > left / perChild) return kPulseCorrupted;
  }
  // The position moves past the count for leaves too; without this step the next record would
  // start 4 bytes early.
  cursor->position += kChildCountSize;
  *childCount = count;
  return kPulseOk;
}

// Allocates the records for `count` children and charges them to the tree's budget. The block is
// zero-filled, so entries that a failed load never reaches hold null arrays and zero counts, and
// the freeing code can walk them like loaded ones.
template <typename T>
PulseStatus AllocPulseArray(PulseTreeCursor* cursor, std::int32_t count, T** array) {
  *array = nullptr;
  // No children is a valid case: the array stays null and the caller stores a count of zero.
  if (count <= 0) return kPulseOk;
  // The count is a positive 32-bit number and the record types are small, so this 64-bit product
  // cannot overflow.
  const std::uint64_t bytes = std::uint64_t(count) * sizeof(T);
  // Going over the budget counts as a corrupted file, not as lack of memory, and is found before
  // anything is allocated.
  if (bytes > cursor->recordBytesLeft) return kPulseCorrupted;
  cursor->recordBytesLeft -= bytes;
  *array = static_cast<T*>(AllocPulseBlock(std::size_t(bytes)));
  return *array ? kPulseOk : kPulseOutOfMemory;
}

// ---------------------------------------------------------------- names

// Every member's extension (".pul", ".pgf", ".dat", ".sol") has this many
// characters after the stem.
constexpr std::int32_t kMemberExtensionLength = 4;

// One buffer serves all members of the set: the stem stays in place and the extension behind it is
// overwritten for each file.
struct PulseMemberNames {
  // Not terminated after MakePulseStem alone; PulseMemberName writes the terminator along with the
  // extension.
  char16_t name[kPulseMaxNameLength];
  std::int32_t stemLength;
};

// The stem is the name cut at the last '.' of its final component, so that
// a dotted folder never decides which files open. A name that does not fit
// the buffers is refused rather than cut, since a cut name names other files.
PulseStatus MakePulseStem(const char16_t* fileName, PulseMemberNames* names) {
  // Without a first character there is no stem to build from, so null and empty names give the
  // same status.
  if (fileName == nullptr || fileName[0] == 0) return kPulseNoFileName;
  std::int32_t length = 0;
  std::int32_t lastSlash = -1;
  std::int32_t lastDot = -1;
  while (fileName[length] != 0) {
    // Checked before the character is stored, so the loop never writes past the buffer, and the
    // longest name accepted has kPulseMaxNameLength - 1 characters.
    if (length >= kPulseMaxNameLength - 1) return kPulseNameTooLong;
    if (fileName[length] == u'/') lastSlash = length;
    if (fileName[length] == u'.') lastDot = length;
    names->name[length] = fileName[length];
    ++length;
  }
  // For "cell.pul" the dot is at 4 and there is no slash (-1), so the stem is "cell". For
  // "/data.v2/cell" the dot at 5 lies before the slash at 8, so the whole length of 13 is kept.
  std::int32_t stem = lastDot > lastSlash ? lastDot : length;
  // A name without an extension can fit by itself and still leave no room for the four characters
  // added to it, so the stem is checked again with them and the terminator.
  if (stem + kMemberExtensionLength > kPulseMaxNameLength - 1) return kPulseNameTooLong;
  names->stemLength = stem;
  return kPulseOk;
}

// Returns a pointer into `names`, valid as that name only until the next call, which writes
// another extension over it. The extension must have exactly four characters, because its
// terminator is copied as the fifth.
const char16_t* PulseMemberName(PulseMemberNames* names, const char16_t* extension) {
  std::memcpy(names->name + names->stemLength, extension, (kMemberExtensionLength + 1) * sizeof(char16_t));
  return names->name;
}

// ---------------------------------------------------------------- files

PulseStatus FailWithOsError(PulseFileSet* set, int error) {
  set->lastOsError = std::uint32_t(error);
  return kPulseSystemError;
}

// Reads a whole tree file into a new buffer (freed by the caller).
PulseStatus ReadPulseTreeFile(PulseFileSet* set, SampleFileHandle file, std::uint8_t** buffer,
                              std::uint64_t* size) {
  *buffer = nullptr;
  // The size is set here for the caller as well, who needs it to bound the tree walk.
  int error = GetSampleFileSize(file, size);
  if (error != 0) return FailWithOsError(set, error);
  // Keeps the extra byte below from wrapping the size to zero, and refuses a file larger than this
  // machine can address.
  if (*size > SIZE_MAX - 1) return kPulseOutOfMemory;
  // One byte more than needed, so an empty file still gets a buffer.
  *buffer = static_cast<std::uint8_t*>(AllocPulseBlock(std::size_t(*size) + 1));
  if (*buffer == nullptr) return kPulseOutOfMemory;
  // A failure from here on leaves the buffer allocated and stored through the pointer, so the
  // caller has to free it whatever the status is.
  error = ReadSampleFileAt(file, 0, *buffer, std::size_t(*size));
  if (error == kSampleFileShortRead) return kPulseCorrupted;  // shrank while being read
  if (error != 0) return FailWithOsError(set, error);
  return kPulseOk;
}

// Checks the magic and level count of a tree file and takes its level sizes.
PulseStatus CheckPulseTreeMagic(const std::uint8_t* buffer, std::uint64_t size,
                                std::int32_t levels, const PulseFieldReaders** readers,
                                std::int32_t* levelCount) {
  // `levels` is the count that the caller expects, not the file's own. For four levels the header
  // takes 8 + 4 * 4 = 24 bytes, and anything shorter is no tree of that kind. This check also
  // covers the later reads of the level sizes.
  if (size < TreeStart(levels)) return kPulseNotPulseFile;
  if (std::memcmp(buffer + kTreeMagic, "eerT", kTreeMagicSize) == 0) {
    *readers = &kNativeReaders;
  } else if (std::memcmp(buffer + kTreeMagic, "Tree", kTreeMagicSize) == 0) {
    *readers = &kSwappedReaders;
  } else {
    // An unknown magic leaves `readers` as the caller set it, so it may be used only after
    // kPulseOk.
    return kPulseNotPulseFile;
  }
  *levelCount = (*readers)->readInt32(buffer + kTreeLevelCount);
  return kPulseOk;
}

// Takes the record size of each level, root first. A size of zero is accepted, as every field of
// such a record reads as zero. A negative one is refused here, before it can enter the position
// arithmetic of the walk.
PulseStatus TakePulseLevelSizes(const std::uint8_t* buffer, const PulseFieldReaders* readers,
                                std::int32_t levels, std::int32_t* sizes) {
  for (std::int32_t i = 0; i < levels; ++i) {
    sizes[i] = readers->readInt32(buffer + kTreeLevelSizes + sizeof(std::int32_t) * std::size_t(i));
    if (sizes[i] < 0) return kPulseCorrupted;
  }
  return kPulseOk;
}

// Accepts a .pul header and fills treeLevelSizes, which the loaders use as the length of each
// record. The sizes come from the file and not from the layout constants, so records shorter or
// longer than the known fields can still be walked.
PulseStatus CheckPulseTreeHeader(PulseFileSet* set, const std::uint8_t* buffer,
                                 std::uint64_t size, const PulseFieldReaders** readers) {
  std::int32_t levels = 0;
  PulseStatus status = CheckPulseTreeMagic(buffer, size, kPulLevels, readers, &levels);
  if (status != kPulseOk) return status;
  // The acquisition program's successor stores five levels (a trace level
  // below the sweeps) with a different sweep layout.
  if (levels == kSuccessorPulLevels) return kPulsePatchMasterFile;
  // The size array in the set has room for exactly this many levels, so another count must not
  // reach TakePulseLevelSizes.
  if (levels != kPulLevels) return kPulseCorrupted;
  return TakePulseLevelSizes(buffer, *readers, kPulLevels, set->treeLevelSizes);
}

// Unlike the .pul check this one has no status of its own for other level counts: anything but
// three is corrupted.
PulseStatus CheckPulseStimulusTreeHeader(PulseFileSet* set, const std::uint8_t* buffer,
                                         std::uint64_t size, const PulseFieldReaders** readers) {
  std::int32_t levels = 0;
  PulseStatus status = CheckPulseTreeMagic(buffer, size, kPgfLevels, readers, &levels);
  if (status != kPulseOk) return status;
  if (levels != kPgfLevels) return kPulseCorrupted;
  return TakePulseLevelSizes(buffer, *readers, kPgfLevels, set->stimulusLevelSizes);
}

// The status returned here only tells LoadPulseSolutions to drop the solutions; it does not reach
// the caller of the open.
PulseStatus CheckPulseSolutionTreeHeader(PulseFileSet* set, const std::uint8_t* buffer,
                                         std::uint64_t size, const PulseFieldReaders** readers) {
  std::int32_t levels = 0;
  PulseStatus status = CheckPulseTreeMagic(buffer, size, kSolLevels, readers, &levels);
  if (status != kPulseOk) return status;
  if (levels != kSolLevels) return kPulseCorrupted;
  return TakePulseLevelSizes(buffer, *readers, kSolLevels, set->solutionLevelSizes);
}

// True when the file starts with the signature of a bundled recording of the
// acquisition program's successor.
bool IsPatchMasterBundle(SampleFileHandle file) {
  std::uint8_t signature[kTreeMagicSize];
  // A file too short for the signature, or one that cannot be read, counts as no bundle. No error
  // is recorded; the steps that follow report what they find themselves.
  return ReadSampleFileAt(file, 0, signature, sizeof signature) == 0 &&
         std::memcmp(signature, "DAT2", sizeof signature) == 0;
}

// ---------------------------------------------------------------- .pul tree

void ConvertPulseSweepRecord(const PulseRecordView& r, PulseSweepRecord* sweep) {
  // Fills every field but dataInsideFile, which stays zero until OpenPulseDataFile knows the size
  // of the .dat file.
  sweep->time = r.Float64(kSweepTime);
  sweep->stimulusIndex = r.Int32(kSweepStimulusIndex);
  sweep->sweepNumber = r.Int32(kSweepNumber);
  sweep->leakFlag = r.Int8(kSweepLeakFlag);
  sweep->secondTraceFlag = r.Int8(kSweepSecondTraceFlag);
  sweep->sampleCount = r.Int32(kSweepSamplesPerTrace);
  sweep->dataOffset = r.Int32(kSweepDataOffset);
  sweep->scale1 = r.Float64(kSweepScale1);
  sweep->scale2 = r.Float64(kSweepScale2);
  std::int32_t total = r.Int32(kSweepTotalSamples);
  // Must follow the assignment from kSweepSamplesPerTrace, which it overrides. A record too short
  // to hold the total reads it as zero and so keeps the samples per trace.
  if (total != 0) sweep->sampleCount = total;
  std::int32_t kind = r.Int16(kSweepKind);
  sweep->nativeByteOrder = (kind & kKindLittleEndian) != 0 ? 1 : 0;
  // The format byte counts only with its flag. A kind of 0x10 means little-endian int16 whatever
  // the byte holds; 0x18 means little-endian in the format that the byte names. An unknown format
  // is stored as it is.
  sweep->dataFormat = (kind & kKindHasDataFormat) != 0 ? r.Int8(kSweepDataFormat) : kPulseInt16;
}

// Despite its name this takes the series record first and then its sweeps, because the file stores
// a record directly before its children. The loaders above it follow the same pattern.
PulseStatus LoadPulseSweeps(PulseFileSet* set, PulseTreeCursor* cursor, PulseSeriesRecord* series) {
  PulseRecordView r;
  std::int32_t count = 0;
  PulseStatus status = TakePulseRecord(cursor, set->treeLevelSizes[kSeriesLevel],
                                       set->treeLevelSizes[kSweepLevel], true, &r, &count);
  if (status != kPulseOk) return status;
  // The series fields must be taken before the loop, which reuses `r` for the sweep records.
  series->time = r.Float64(kSeriesTime);
  series->bandwidth = r.Float64(kSeriesBandwidth);
  series->holdingPotential = r.Float64(kSeriesHoldingPotential);
  series->referencePotential = r.Float64(kSeriesReferencePotential);
  series->holdingMode = r.Int8(kSeriesHoldingMode);
  status = AllocPulseArray(cursor, count, &series->sweeps);
  if (status != kPulseOk) return status;
  // The count is stored only after the array exists, so the freeing code never walks a count
  // without its array. A failure later in the loop leaves zero-filled sweeps behind, which is
  // harmless to it.
  series->sweepCount = count;
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t ignored = 0;
    // Sweeps are the leaves of this tree, so there is no child size to pass and no child count to
    // read.
    status = TakePulseRecord(cursor, set->treeLevelSizes[kSweepLevel], 0, false, &r, &ignored);
    if (status != kPulseOk) return status;
    ConvertPulseSweepRecord(r, &series->sweeps[i]);
  }
  return kPulseOk;
}

// Takes only the child count from the group record; none of its fields are kept.
PulseStatus LoadPulseSeries(PulseFileSet* set, PulseTreeCursor* cursor, PulseGroupRecord* group) {
  PulseRecordView r;
  std::int32_t count = 0;
  PulseStatus status = TakePulseRecord(cursor, set->treeLevelSizes[kGroupLevel],
                                       set->treeLevelSizes[kSeriesLevel], true, &r, &count);
  if (status != kPulseOk) return status;
  status = AllocPulseArray(cursor, count, &group->series);
  if (status != kPulseOk) return status;
  group->seriesCount = count;
  for (std::int32_t i = 0; i < count; ++i) {
    // Each call moves the shared cursor past the series and all its sweeps, so it stands at the
    // next series when it returns. An error ends the walk, since the position of what follows is
    // then unknown.
    status = LoadPulseSweeps(set, cursor, &group->series[i]);
    if (status != kPulseOk) return status;
  }
  return kPulseOk;
}

// Builds groups, series and sweeps in one pass over the buffer. On failure the part already built
// stays in the set; ClosePulseFileSet frees it at the end of the failed open.
PulseStatus LoadPulseTree(PulseFileSet* set, PulseTreeCursor* cursor) {
  PulseRecordView r;
  std::int32_t count = 0;
  PulseStatus status = TakePulseRecord(cursor, set->treeLevelSizes[kRootLevel],
                                       set->treeLevelSizes[kGroupLevel], true, &r, &count);
  if (status != kPulseOk) return status;
  set->rootVersion = r.Int16(kPulRootVersion);
  // Checked before anything is allocated or any deeper record is decoded. A root record of fewer
  // than two bytes reads its version as 0 and is refused here too.
  if (set->rootVersion < kPulMinimumVersion) return kPulseVersionUnsupported;
  set->startTime = r.Float64(kPulRootStartTime);
  status = AllocPulseArray(cursor, count, &set->groups);
  if (status != kPulseOk) return status;
  set->groupCount = count;
  for (std::int32_t i = 0; i < count; ++i) {
    status = LoadPulseSeries(set, cursor, &set->groups[i]);
    if (status != kPulseOk) return status;
  }
  return kPulseOk;
}

// ---------------------------------------------------------------- .pgf tree

void ConvertPulseSegmentRecord(const PulseRecordView& r, PulseSegmentRecord* segment) {
  // Class and flags are stored as the file has them; unknown values are not refused at opening.
  segment->segmentClass = r.Int8(kSegmentClass);
  segment->holdingFlag = r.Int8(kSegmentHoldingFlag);
  segment->voltage = r.Float64(kSegmentVoltage);
  segment->duration = r.Float64(kSegmentDuration);
  segment->voltageFactor = r.Float64(kSegmentVoltageFactor);
  segment->voltageIncrement = r.Float64(kSegmentVoltageIncrement);
  segment->durationFactor = r.Float64(kSegmentDurationFactor);
  segment->durationIncrement = r.Float64(kSegmentDurationIncrement);
}

// Takes one stimulus record and the segments behind it, in the way LoadPulseSweeps does for a
// series.
PulseStatus LoadPulseStimulus(PulseFileSet* set, PulseTreeCursor* cursor,
                              PulseStimulusRecord* stimulus) {
  PulseRecordView r;
  std::int32_t count = 0;
  PulseStatus status = TakePulseRecord(cursor, set->stimulusLevelSizes[kStimulusLevel],
                                       set->stimulusLevelSizes[kSegmentLevel], true, &r, &count);
  if (status != kPulseOk) return status;
  stimulus->sampleInterval = r.Float64(kStimulusSampleInterval);
  // The number of sweeps that the protocol states. It is not compared with the sweeps found in the
  // .pul tree.
  stimulus->sweepCount = r.Int32(kStimulusSweepCount);
  // Kept 1-based, as stored; code that indexes `segments` with it has to subtract one and check
  // the range, since nothing checks it against the segment count here.
  stimulus->dataStartSegment = r.Int16(kStimulusDataStartSegment);
  stimulus->dataStartTime = r.Float64(kStimulusDataStartTime);
  stimulus->dataStartFlag = r.Int16(kStimulusDataStartFlag);
  stimulus->firstSegmentIndex = r.Int16(kStimulusFirstSegment);
  stimulus->secondSegmentIndex = r.Int16(kStimulusSecondSegment);
  stimulus->incrementMode = r.Int8(kStimulusIncrementMode);
  stimulus->holdingRelation = r.Int8(kStimulusHoldingRelation);
  stimulus->logIncrementFlag = r.Int8(kStimulusLogIncrementFlag);
  stimulus->voltageStep = r.Float32(kStimulusVoltageStep);
  stimulus->stimulusFlags = r.Int16(kStimulusFlags);
  stimulus->noVoltageStepFlag = r.Int8(kStimulusNoVoltageStepFlag);
  status = AllocPulseArray(cursor, count, &stimulus->segments);
  if (status != kPulseOk) return status;
  stimulus->segmentCount = count;
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t ignored = 0;
    status = TakePulseRecord(cursor, set->stimulusLevelSizes[kSegmentLevel], 0, false, &r, &ignored);
    if (status != kPulseOk) return status;
    // Segments keep their file order, which the stored segment numbers refer to.
    ConvertPulseSegmentRecord(r, &stimulus->segments[i]);
  }
  return kPulseOk;
}

// The stimuli keep the order of the file as well: a sweep names its stimulus by its 1-based place
// in this array, so a stimulusIndex of 1 means stimuli[0].
PulseStatus LoadPulseStimulusTree(PulseFileSet* set, PulseTreeCursor* cursor) {
  PulseRecordView r;
  std::int32_t count = 0;
  PulseStatus status = TakePulseRecord(cursor, set->stimulusLevelSizes[kRootLevel],
                                       set->stimulusLevelSizes[kStimulusLevel], true, &r, &count);
  if (status != kPulseOk) return status;
  if (r.Int16(kPgfRootVersion) < kPgfMinimumVersion) return kPulseVersionUnsupported;
  status = AllocPulseArray(cursor, count, &set->stimuli);
  if (status != kPulseOk) return status;
  set->stimulusCount = count;
  for (std::int32_t i = 0; i < count; ++i) {
    status = LoadPulseStimulus(set, cursor, &set->stimuli[i]);
    if (status != kPulseOk) return status;
  }
  return kPulseOk;
}

// ---------------------------------------------------------------- .sol tree

void ConvertPulseChemicalRecord(const PulseRecordView& r, PulseChemicalRecord* chemical) {
  chemical->concentration = r.Float32(kChemicalConcentration);
  // The name array has 31 characters for a 30-byte field, so a name that fills its field still has
  // room for a terminator.
  r.Text(kChemicalName, kChemicalNameSize, chemical->name, sizeof chemical->name);
}

// Takes one solution record and the chemicals behind it. Chemicals are the leaves of this tree.
PulseStatus LoadPulseSolution(PulseFileSet* set, PulseTreeCursor* cursor,
                              PulseSolutionRecord* solution) {
  PulseRecordView r;
  std::int32_t count = 0;
  PulseStatus status = TakePulseRecord(cursor, set->solutionLevelSizes[kSolutionLevel],
                                       set->solutionLevelSizes[kChemicalLevel], true, &r, &count);
  if (status != kPulseOk) return status;
  solution->solutionNumber = r.Int32(kSolutionNumber);
  // As with the chemicals, each text array is one character larger than its field: 81 for 80 bytes
  // here, 31 for 30 below.
  r.Text(kSolutionName, kSolutionNameSize, solution->name, sizeof solution->name);
  solution->value1 = r.Float32(kSolutionValue1);
  r.Text(kSolutionText2, kSolutionTextSize, solution->text2, sizeof solution->text2);
  solution->value2 = r.Float32(kSolutionValue2);
  r.Text(kSolutionText3, kSolutionTextSize, solution->text3, sizeof solution->text3);
  solution->value3 = r.Float32(kSolutionValue3);
  status = AllocPulseArray(cursor, count, &solution->chemicals);
  if (status != kPulseOk) return status;
  solution->chemicalCount = count;
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t ignored = 0;
    status = TakePulseRecord(cursor, set->solutionLevelSizes[kChemicalLevel], 0, false, &r, &ignored);
    if (status != kPulseOk) return status;
    ConvertPulseChemicalRecord(r, &solution->chemicals[i]);
  }
  return kPulseOk;
}

// May leave a partly built array when it fails; LoadPulseSolutions then frees it, so the set has
// either all solutions of the file or none.
PulseStatus LoadPulseSolutionTree(PulseFileSet* set, PulseTreeCursor* cursor) {
  PulseRecordView r;
  std::int32_t count = 0;
  PulseStatus status = TakePulseRecord(cursor, set->solutionLevelSizes[kRootLevel],
                                       set->solutionLevelSizes[kSolutionLevel], true, &r, &count);
  if (status != kPulseOk) return status;
  if (r.Int16(kSolRootVersion) < kSolMinimumVersion) return kPulseVersionUnsupported;
  status = AllocPulseArray(cursor, count, &set->solutions);
  if (status != kPulseOk) return status;
  set->solutionCount = count;
  for (std::int32_t i = 0; i < count; ++i) {
    status = LoadPulseSolution(set, cursor, &set->solutions[i]);
    if (status != kPulseOk) return status;
  }
  return kPulseOk;
}

// ---------------------------------------------------------------- freeing

void FreePulseGroup(PulseGroupRecord* group) {
  // The sweeps go first, as their pointers live in the series array that is freed after the loop.
  // After a failed load some pointers are still null, and FreePulseBlock is called with them all
  // the same.
  for (std::int32_t i = 0; i < group->seriesCount; ++i) {
    FreePulseBlock(group->series[i].sweeps);
    group->series[i].sweeps = nullptr;
  }
  FreePulseBlock(group->series);
  group->series = nullptr;
  group->seriesCount = 0;
}

// Can be called again on a set that is already freed: the count of zero skips the loop and the
// array pointer is null. ClosePulseFileSet depends on this for sets that never opened.
void FreePulseTree(PulseFileSet* set) {
  for (std::int32_t i = 0; i < set->groupCount; ++i) FreePulseGroup(&set->groups[i]);
  FreePulseBlock(set->groups);
  set->groups = nullptr;
  set->groupCount = 0;
}

// Segments own nothing further, so one loop is enough.
void FreePulseStimulusTree(PulseFileSet* set) {
  for (std::int32_t i = 0; i < set->stimulusCount; ++i) {
    FreePulseBlock(set->stimuli[i].segments);
    set->stimuli[i].segments = nullptr;
  }
  FreePulseBlock(set->stimuli);
  set->stimuli = nullptr;
  set->stimulusCount = 0;
}

void FreePulseSolutionTree(PulseFileSet* set) {
  for (std::int32_t i = 0; i < set->solutionCount; ++i) {
    FreePulseBlock(set->solutions[i].chemicals);
    set->solutions[i].chemicals = nullptr;
  }
  FreePulseBlock(set->solutions);
  set->solutions = nullptr;
  set->solutionCount = 0;
}

// The optional solutions never decide whether the set opens: whatever fails
// here leaves the set without solutions.
void LoadPulseSolutions(PulseFileSet* set, PulseMemberNames* names) {
  // Starts from an empty state, so the early return below also leaves no solutions.
  FreePulseSolutionTree(set);
  SampleFileHandle file = kNullSampleFile;
  if (OpenSampleFile(&file, PulseMemberName(names, u".sol"), 0) != 0) return;
  // ReadPulseTreeFile may overwrite lastOsError. The value is put back at the end so that a
  // problem with this optional file never shows up as the error of the set.
  std::uint32_t savedError = set->lastOsError;
  std::uint8_t* buffer = nullptr;
  std::uint64_t size = 0;
  PulseStatus status = ReadPulseTreeFile(set, file, &buffer, &size);
  // The whole file is in memory by now, so the handle is closed at once whatever the status; the
  // set keeps no handle for this member.
  CloseSampleFile(file);
  const PulseFieldReaders* readers = nullptr;
  if (status == kPulseOk) status = CheckPulseSolutionTreeHeader(set, buffer, size, &readers);
  if (status == kPulseOk) {
    PulseTreeCursor cursor = StartPulseTree(buffer, size, kSolLevels, readers);
    status = LoadPulseSolutionTree(set, &cursor);
  }
  FreePulseBlock(buffer);
  // Must come before the function returns with an error swallowed, since the caller goes on with
  // the set and would otherwise see solutions cut off partway.
  if (status != kPulseOk) FreePulseSolutionTree(set);
  set->lastOsError = savedError;
}

// ---------------------------------------------------------------- opening

PulseStatus OpenPulseMember(PulseFileSet* set, PulseMemberNames* names, const char16_t* extension,
                            PulseStatus missing, SampleFileHandle* file) {
  int error = OpenSampleFile(file, PulseMemberName(names, extension), 0);
  // Only a file that does not exist gets the member's own status. Every other failure, such as
  // denied access, is a system error with its code.
  if (error == ENOENT) return missing;
  if (error != 0) return FailWithOsError(set, error);
  return kPulseOk;
}

// Opens the .pul file and builds the tree from it. The handle stays in the set after the tree is
// read, where it also marks the set as open.
PulseStatus OpenPulseTreeFile(PulseFileSet* set, PulseMemberNames* names) {
  PulseStatus status = OpenPulseMember(set, names, u".pul", kPulseTreeFileMissing, &set->treeFile);
  if (status == kPulseTreeFileMissing) {
    // Without a tree the name may still be a bundled recording, which must
    // be named as such rather than reported as an incomplete set.
    SampleFileHandle data = kNullSampleFile;
    // This writes ".dat" over the extension in `names`, so the buffer no longer holds the .pul
    // name afterwards.
    if (OpenSampleFile(&data, PulseMemberName(names, u".dat"), 0) == 0) {
      // When the .dat file is missing too or is no bundle, the status remains that of the missing
      // tree file.
      if (IsPatchMasterBundle(data)) status = kPulsePatchMasterFile;
      CloseSampleFile(data);
    }
    return status;
  }
  if (status != kPulseOk) return status;

  std::uint8_t* buffer = nullptr;
  std::uint64_t size = 0;
  status = ReadPulseTreeFile(set, set->treeFile, &buffer, &size);
  const PulseFieldReaders* readers = nullptr;
  if (status == kPulseOk) status = CheckPulseTreeHeader(set, buffer, size, &readers);
  if (status == kPulseOk) {
    // Copied by value, so the set does not depend on the pointer that the header check returned.
    set->fieldReaders = *readers;
    PulseTreeCursor cursor = StartPulseTree(buffer, size, kPulLevels, readers);
    status = LoadPulseTree(set, &cursor);
  }
  // Reached on every path after the read, failed ones included, because the read can fail with the
  // buffer already allocated.
  FreePulseBlock(buffer);
  // A sound tree without groups is refused here. Groups without series or sweeps are accepted.
  if (status == kPulseOk && set->groupCount == 0) status = kPulseNoData;
  return status;
}

// Needs the tree already loaded, since it marks each sweep against the size of the data file.
PulseStatus OpenPulseDataFile(PulseFileSet* set, PulseMemberNames* names) {
  PulseStatus status = OpenPulseMember(set, names, u".dat", kPulseDataFileMissing, &set->dataFile);
  if (status != kPulseOk) return status;
  int error = GetSampleFileSize(set->dataFile, &set->dataFileSize);
  if (error != 0) return FailWithOsError(set, error);
  // A bundle is refused even when a .pul file lies beside it.
  if (IsPatchMasterBundle(set->dataFile)) return kPulsePatchMasterFile;
  for (std::int32_t g = 0; g < set->groupCount; ++g) {
    PulseGroupRecord& group = set->groups[g];
    for (std::int32_t s = 0; s < group.seriesCount; ++s) {
      PulseSeriesRecord& series = group.series[s];
      for (std::int32_t w = 0; w < series.sweepCount; ++w) {
        PulseSweepRecord& sweep = series.sweeps[w];
        // A sweep whose data runs past the end is marked instead of failing the open, so a data
        // file that was cut short still gives access to its other sweeps.
        sweep.dataInsideFile = PulseSweepDataInside(sweep, set->dataFileSize) ? 1 : 0;
      }
    }
  }
  return kPulseOk;
}

// Loads the protocols. Unlike the solutions, a missing or unreadable .pgf file fails the whole
// open.
PulseStatus OpenPulseStimulusFile(PulseFileSet* set, PulseMemberNames* names) {
  PulseStatus status =
      OpenPulseMember(set, names, u".pgf", kPulseStimulusFileMissing, &set->stimulusFile);
  if (status != kPulseOk) return status;
  std::uint8_t* buffer = nullptr;
  std::uint64_t size = 0;
  status = ReadPulseTreeFile(set, set->stimulusFile, &buffer, &size);
  // Each tree is decoded in the byte order of its own magic: a set may mix
  // files written on machines of both orders.
  const PulseFieldReaders* readers = nullptr;
  if (status == kPulseOk) status = CheckPulseStimulusTreeHeader(set, buffer, size, &readers);
  if (status == kPulseOk) {
    PulseTreeCursor cursor = StartPulseTree(buffer, size, kPgfLevels, readers);
    status = LoadPulseStimulusTree(set, &cursor);
  }
  FreePulseBlock(buffer);
  return status;
}

// A system error of one member's file is kept with the member and its name:
// the error's text alone cannot say which file of the set it was about.
PulseStatus NoteFailedMember(PulseFileSet* set, PulseMemberNames* names, PulseMember member,
                             const char16_t* extension, PulseStatus status) {
  // Other statuses, such as a missing or corrupted member, already name their cause and leave the
  // failure fields cleared.
  if (status == kPulseSystemError) {
    set->failedMember = member;
    set->failedMemberError = set->lastOsError;
    // The name is built again from the stem because the shared buffer may hold another member's
    // extension by now.
    CopyBoundedWideText(set->failedMemberName, PulseMemberName(names, extension), kPulseMaxNameLength);
  }
  return status;
}

// Puts the handles and the selection into the closed state without closing or freeing anything, so
// what they refer to must be released first. The error fields are left alone: GetPulseOpenFailure
// reads them after a failed open has closed the set.
void ResetPulseFileSet(PulseFileSet* set) {
  set->treeFile = kNullSampleFile;
  set->stimulusFile = kNullSampleFile;
  set->dataFile = kNullSampleFile;
  set->selectedGroup = nullptr;
  set->selectedSeries = nullptr;
  set->selectedSweep = nullptr;
  set->dataFileSize = 0;
}

}  // namespace

// ---------------------------------------------------------------- interface

PulseStatus CreatePulseFileSet(PulseFileSet** set) {
  if (set == nullptr) return kPulseOutOfMemory;
  *set = static_cast<PulseFileSet*>(AllocPulseBlock(sizeof(PulseFileSet)));
  if (*set == nullptr) return kPulseOutOfMemory;
  // The zero fill already gives null arrays and zero counts; the handles need their own null
  // value, which OpenPulseFileSet compares with.
  ResetPulseFileSet(*set);
  (*set)->fieldReaders = kNativeReaders;
  return kPulseOk;
}

// Opens the members in the order .pul, .dat, .sol, .pgf and stops at the first required one that
// fails, leaving the set closed and ready for another attempt. The tree must come before the data
// file, which is checked against its sweeps.
PulseStatus OpenPulseFileSet(PulseFileSet* set, const char16_t* fileName) {
  if (set == nullptr) return kPulseNotOpen;
  // Comes before the failure fields are cleared, so a call on an open set changes nothing in it.
  if (set->treeFile != kNullSampleFile) return kPulseAlreadyOpen;
  set->failedMember = kPulseNoMember;
  set->failedMemberError = 0;
  set->failedMemberName[0] = 0;
  PulseMemberNames names;
  PulseStatus status = MakePulseStem(fileName, &names);
  // Nothing has been opened yet, so there is nothing to close on this path.
  if (status != kPulseOk) return status;
  // The open runs first, as an argument, so lastOsError is already set when NoteFailedMember
  // copies it.
  status = NoteFailedMember(set, &names, kPulseTreeFile, u".pul", OpenPulseTreeFile(set, &names));
  if (status == kPulseOk) {
    status = NoteFailedMember(set, &names, kPulseDataFile, u".dat", OpenPulseDataFile(set, &names));
  }
  // Returns no status on purpose: the open continues the same way with or without solutions.
  if (status == kPulseOk) LoadPulseSolutions(set, &names);
  if (status == kPulseOk) {
    status = NoteFailedMember(set, &names, kPulseStimulusFile, u".pgf", OpenPulseStimulusFile(set, &names));
  }
  // Releases whatever the failed step and those before it left behind, including partly built
  // trees. The recorded failure survives this call.
  if (status != kPulseOk) ClosePulseFileSet(set);
  return status;
}

// Tells which member's file caused the last kPulseSystemError. After any other outcome that got as
// far as opening, the member is kPulseNoMember and the code 0.
PulseStatus GetPulseOpenFailure(const PulseFileSet* set, PulseMember* member, std::uint32_t* errorCode,
                                char16_t* fileName, std::int32_t length) {
  if (set == nullptr) return kPulseNotOpen;
  if (member == nullptr || errorCode == nullptr || fileName == nullptr || length < 1) return kPulseNoFileName;
  *member = set->failedMember;
  *errorCode = set->failedMemberError;
  // `length` counts UTF-16 units, not bytes, and was checked to be at least 1.
  CopyBoundedWideText(fileName, set->failedMemberName, length);
  return kPulseOk;
}

// Also used on sets that are only partly open, so CloseSampleFile can be handed kNullSampleFile
// for members that were never reached. The set itself stays allocated and can be opened again.
void ClosePulseFileSet(PulseFileSet* set) {
  if (set == nullptr) return;
  FreePulseTree(set);
  FreePulseStimulusTree(set);
  FreePulseSolutionTree(set);
  CloseSampleFile(set->treeFile);
  CloseSampleFile(set->stimulusFile);
  CloseSampleFile(set->dataFile);
  // Clears the selection, whose pointers refer to the records freed above, and the handles, so a
  // second close does not release them twice.
  ResetPulseFileSet(set);
}

void DeletePulseFileSet(PulseFileSet* set) {
  if (set == nullptr) return;
  // An open set may be deleted directly; its files and records are released here before the block
  // that holds their pointers.
  ClosePulseFileSet(set);
  FreePulseBlock(set);
}
