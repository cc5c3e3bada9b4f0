// ABF2 files: the file information block points at sections of records;
// the values the reader needs are copied into the ABF 1.x image, and the
// per-channel and per-DAC records are kept for the operations that take
// their values from them.
#include "readers/abf/abf_internal.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace abf1;

// Location of one section: blockIndex counts blocks of kBlockSize bytes from the start of the
// file, and entries is the 64-bit count as stored, not yet checked for sign or range.
struct SectionDescriptor {
  std::uint32_t blockIndex;
  std::int64_t entries;
};

SectionDescriptor Descriptor(const std::uint8_t* info, std::size_t offset) {
  return {LoadU32LE(info + offset + abf2::kDescriptorBlockIndex),
          LoadI64LE(info + offset + abf2::kDescriptorEntries)};
}

// The low 32 bits of a 64-bit entry count, as the image's signed count.
std::int32_t Low32(std::int64_t entries) {
  // Going through unsigned types keeps the bit pattern: 0xFFFFFFFF becomes -1 and 0x100000001
  // becomes 1. Callers that use the result as a record count test it for negative values.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(entries)));
}

// Reads count records of recordSize bytes at the section's block.
AbfStatus ReadRecords(AbfFile* f, std::uint32_t block, std::int64_t count, std::size_t recordSize,
                      std::vector<std::uint8_t>* out) {
  // Must precede the cast to unsigned below, which would turn -1 into a huge count.
  if (count < 0) return kAbfCorrupted;
  std::uint64_t position = std::uint64_t(block) * kBlockSize;
  std::uint64_t bytes;
  // The product is checked for overflow and the range against the file before anything is
  // allocated, so a bogus count ends as a corrupted file and not as a giant allocation.
  if (!MultiplyChecked(static_cast<std::uint64_t>(count), recordSize, &bytes) ||
      !AbfRangeInFile(f, position, bytes))
    return kAbfCorrupted;
  if (!AllocateReaderArray(out, static_cast<std::size_t>(bytes))) return kAbfOutOfMemory;
  return ReadAbfBytesAt(f, position, out->data(), out->size());
}

// Text k (1-based) of the strings section; 0 or an index past the texts
// gives an empty text.
const char* StringText(const Abf2SectionRecord* s, std::int32_t k) {
  // The result points into stringText, so it is valid only while that array is unchanged. Index 1
  // maps to stringOffsets[0].
  if (k < 1 || static_cast<std::uint64_t>(k) > s->stringOffsets.size()) return "";
  return s->stringText.data() + s->stringOffsets[static_cast<std::size_t>(k - 1)];
}

// Copies at most `limit` bytes of a text into a fixed field (NUL-padded).
void SetFixedText(std::uint8_t* field, std::size_t limit, const char* text) {
  // A text that fills the field gets no terminator: with a limit of 4, "volts" is stored as the
  // four bytes "volt". Callers that need a closing NUL pass a limit one below the field size.
  std::size_t n = std::min(std::strlen(text), limit);
  std::memset(field, 0, limit);
  std::memcpy(field, text, n);
}

// Loads all texts into one buffer and records where each starts. f->abf2 must already be set,
// since the results go there.
AbfStatus ReadStrings(AbfFile* f, std::uint32_t block) {
  Abf2SectionRecord* s = f->abf2;
  std::uint64_t position = std::uint64_t(block) * kBlockSize;
  if (!AbfRangeInFile(f, position, abf2::kStringsHeaderSize)) return kAbfCorrupted;
  std::uint8_t head[abf2::kStringsHeaderSize];
  // Success is the zero status, so this form, used throughout, returns early on any error.
  if (AbfStatus st = ReadAbfBytesAt(f, position, head, sizeof head)) return st;
  if (std::memcmp(head + abf2::kStringsSignature, kAbf2StringsSignature, kSignatureSize) != 0 ||
      LoadU32LE(head + abf2::kStringsVersion) != abf2::kKnownStringsVersion)
    return kAbfBadFileVersion;
  std::uint32_t count = LoadU32LE(head + abf2::kStringsTextCount);
  std::uint32_t total = LoadU32LE(head + abf2::kStringsTextBytes);
  // Checked before allocating, so the buffer can't be made larger than the file justifies.
  if (!AbfRangeInFile(f, position + abf2::kStringsHeaderSize, total)) return kAbfCorrupted;
  // The closing NUL keeps the last text terminated even when the file's is missing.
  if (!AllocateReaderArray(&s->stringText, std::size_t(total) + 1)) return kAbfOutOfMemory;
  if (AbfStatus st = ReadAbfBytesAt(f, position + abf2::kStringsHeaderSize, s->stringText.data(), total))
    return st;
  // Texts that would start past the section's bytes do not exist; their
  // indexes read as empty texts.
  std::size_t present = std::min<std::uint64_t>(count, std::uint64_t(total) + 1);
  // Each text takes at least its NUL, so total + 1 bytes hold at most total + 1 texts. Capping
  // there keeps a false count from inflating this array.
  if (!AllocateReaderArray(&s->stringOffsets, present)) return kAbfOutOfMemory;
  std::size_t at = 0;
  std::size_t k = 0;
  // Each step moves past a text and its NUL. For the 5 bytes of "a", NUL, "bc", NUL and a count of
  // 4, the offsets are 0, 2 and 5; the last is an empty text on the added NUL. Then at is 6, the
  // loop stops, and the array shrinks to 3.
  for (; k < present && at <= total; ++k) {
    s->stringOffsets[k] = static_cast<std::uint32_t>(at);
    at += std::strlen(s->stringText.data() + at) + 1;
  }
  s->stringOffsets.resize(k);
  return kAbfNoError;
}

}  // namespace

// Reads the info block first, then the sections it points at. Strings come before the channel and
// DAC records, whose names and units are indexes into them. An error returns at once and leaves in
// f whatever was stored up to then, including f->abf2.
AbfStatus ReadAbf2Header(AbfFile* f) {
  std::uint8_t info[abf2::kFileInfoSize];
  if (AbfStatus st = ReadAbfBytesAt(f, 0, info, sizeof info)) return st;

  std::uint32_t episodes = LoadU32LE(info + abf2::kActualEpisodes);
  // The image field is a signed 32-bit value, so a larger count would turn negative.
  if (episodes > static_cast<std::uint32_t>(INT32_MAX)) return kAbfCorrupted;
  SetHeaderI32(f, kActualEpisodes, static_cast<std::int32_t>(episodes));
  SetHeaderI16(f, kDataFormat, LoadI16LE(info + abf2::kDataFormat));
  const SectionDescriptor protocol = Descriptor(info, abf2::kProtocolSection);
  const SectionDescriptor adc = Descriptor(info, abf2::kADCSection);
  const SectionDescriptor dac = Descriptor(info, abf2::kDACSection);
  const SectionDescriptor epoch = Descriptor(info, abf2::kEpochSection);
  const SectionDescriptor epochPerDac = Descriptor(info, abf2::kEpochPerDACSection);
  const SectionDescriptor strings = Descriptor(info, abf2::kStringsSection);
  // Pairs each section with the image fields that take its block index and entry count. Nothing is
  // read from these sections here; only their location is passed on.
  struct {
    std::size_t descriptor, ptrField, countField;
  } const copied[] = {
      {abf2::kDataSection, kDataSectionPtr, kActualAcqLength},
      {abf2::kTagSection, kTagSectionPtr, kNumTagEntries},
      {abf2::kDeltaSection, kDeltaArrayPtr, kNumDeltas},
      {abf2::kSynchArraySection, kSynchArrayPtr, kSynchArraySize},
      {abf2::kAnnotationSection, kAnnotationSectionPtr, kNumAnnotations},
  };
  for (const auto& c : copied) {
    SectionDescriptor d = Descriptor(info, c.descriptor);
    if (d.blockIndex > static_cast<std::uint32_t>(INT32_MAX)) return kAbfCorrupted;
    SetHeaderI32(f, c.ptrField, static_cast<std::int32_t>(d.blockIndex));
    SetHeaderI32(f, c.countField, Low32(d.entries));
  }

  if (!TakeReaderAllocation()) return kAbfOutOfMemory;
  // Attached to f before it is filled, because ReadStrings writes through f->abf2. The nothrow
  // form gives null on failure, which becomes a status instead of an exception.
  f->abf2 = new (std::nothrow) Abf2SectionRecord;
  if (!f->abf2) return kAbfOutOfMemory;
  Abf2SectionRecord* s = f->abf2;
  std::memcpy(s->version, info + abf2::kFileVersionNumber, sizeof s->version);

  if (AbfStatus st = ReadStrings(f, strings.blockIndex)) return st;

  std::uint8_t proto[abf2::kProtocolSize];
  std::uint64_t protoPosition = std::uint64_t(protocol.blockIndex) * kBlockSize;
  if (AbfStatus st = ReadAbfBytesAt(f, protoPosition, proto, sizeof proto)) return st;
  SetHeaderI16(f, kOperationMode, LoadI16LE(proto + abf2::kProtoOperationMode));
  s->sequenceInterval = LoadF32LE(proto + abf2::kProtoADCSequenceInterval);
  SetHeaderF32(f, kSynchTimeUnit, LoadF32LE(proto + abf2::kProtoSynchTimeUnit));
  SetHeaderI32(f, kNumSamplesPerEpisode, LoadI32LE(proto + abf2::kProtoNumSamplesPerEpisode));
  SetHeaderI16(f, kTriggerAction, LoadI16LE(proto + abf2::kProtoTriggerAction));
  SetHeaderF32(f, kEpisodeStartToStart, LoadF32LE(proto + abf2::kProtoEpisodeStartToStart));
  SetHeaderF32(f, kADCRange, LoadF32LE(proto + abf2::kProtoADCRange));
  SetHeaderI32(f, kADCResolution, LoadI32LE(proto + abf2::kProtoADCResolution));
  SetHeaderI16(f, kSignalType, LoadI16LE(proto + abf2::kProtoSignalType));

  // The image holds 16 sampled channels.
  std::int32_t channels = Low32(adc.entries);
  // The lower bound also protects the division by channels below, and the upper one keeps the
  // per-channel writes within the image's arrays.
  if (channels < 1 || channels > kMaxChannels) return kAbfCorrupted;
  SetHeaderI16(f, kADCNumChannels, static_cast<std::int16_t>(channels));
  // The sequence interval spans one sample of every channel, so it is divided to get the time
  // between successive samples: 200 with 2 channels gives 100.
  SetHeaderF32(f, kADCSampleInterval, static_cast<float>(s->sequenceInterval / channels));
  SetHeaderF32(f, kADCSecondSampleInterval, 0);
  SetHeaderI32(f, kClockChange, 0);
  if (AbfStatus st = ReadRecords(f, adc.blockIndex, channels, abf2::kADCRecordSize, &s->adcRecords)) return st;
  s->adcCount = channels;
  for (std::int32_t n = 0; n < channels; ++n) {
    const std::uint8_t* r = s->adcRecords.data() + static_cast<std::size_t>(n) * abf2::kADCRecordSize;
    std::size_t i = static_cast<std::size_t>(n);
    // Channels are numbered by record position, so entry n of the sampling sequence is simply n.
    SetHeaderI16At(f, kADCSamplingSeq, i, static_cast<std::int16_t>(n));
    // Names keep 9 bytes: the field's last byte stays 0.
    SetFixedText(f->header + kADCChannelName + kADCChannelNameSize * i, kADCChannelNameSize - 1,
                 StringText(s, LoadI32LE(r + abf2::kAdcChannelNameIndex)));
    // Unlike names, units may fill the whole field, and then carry no closing NUL.
    SetFixedText(f->header + kADCUnits + kUnitsSize * i, kUnitsSize,
                 StringText(s, LoadI32LE(r + abf2::kAdcUnitsIndex)));
  }

  std::int32_t dacs = Low32(dac.entries);
  if (dacs < 0) return kAbfCorrupted;
  if (AbfStatus st = ReadRecords(f, dac.blockIndex, dacs, abf2::kDACRecordSize, &s->dacRecords)) return st;
  s->dacCount = dacs;
  // Every DAC record is kept in dacRecords, but only the first kMaxDacs have room for their units
  // in the image.
  for (std::int32_t d = 0; d < std::min(dacs, kMaxDacs); ++d) {
    const std::uint8_t* r = s->dacRecords.data() + static_cast<std::size_t>(d) * abf2::kDACRecordSize;
    SetFixedText(f->header + kDACChannelUnits + kUnitsSize * static_cast<std::size_t>(d), kUnitsSize,
                 StringText(s, LoadI32LE(r + abf2::kDacChannelUnitsIndex)));
  }

  // Block 0 holds the file information block, so an index of 0 means the section is absent. That
  // is not an error, and the records are then left unread.
  if (epochPerDac.blockIndex != 0) {
    std::int32_t count = Low32(epochPerDac.entries);
    if (count < 0) return kAbfCorrupted;
    if (AbfStatus st = ReadRecords(f, epochPerDac.blockIndex, count, abf2::kEpochPerDACRecordSize,
                                   &s->epochPerDacRecords))
      return st;
    s->epochPerDacCount = count;
  }
  if (epoch.blockIndex != 0) {
    std::int32_t count = Low32(epoch.entries);
    if (count < 0) return kAbfCorrupted;
    if (AbfStatus st = ReadRecords(f, epoch.blockIndex, count, abf2::kEpochRecordSize, &s->epochRecords))
      return st;
    // Set only after the records were read, so the count never promises records that failed to
    // load.
    s->epochCount = count;
  }
  return kAbfNoError;
}
