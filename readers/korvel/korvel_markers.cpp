// Sweep markers of the layouts that have them: loaded whole when another
// sweep is selected, checked record by record, then kept sorted by position.
// Damaged markers do not stop the selection of their sweep, whose samples
// need none of them; every question about the markers reports the damage.
#include <algorithm>
#include <cstring>

#include "readers/korvel/korvel_reader.h"

namespace {

// Marker block entry and attachment block entry (same shape).
constexpr std::uint64_t kEntrySize = 32;
// Size of the whole block as it lies in the file, head included, so at most this less kBlockHead
// is left for the payload.
constexpr std::uint64_t kEntryStoredSize = 0;
// Used for marker blocks alone: the counts of all blocks are summed to tell how many records the
// joined marker bytes must yield.
constexpr std::uint64_t kEntryMarkerCount = 8;
constexpr std::uint64_t kEntryMarkerBytes = 16;
// Position of the block's head in the file; the payload starts kBlockHead bytes further on.
constexpr std::uint64_t kEntryPosition = 24;
constexpr std::uint64_t kBlockHead = 64;

// Drops what a half-finished load has gathered and hands the status through, so a failing step can
// clear and return in one statement.
int Fail(KorvelMarkers* markers, int status) {
  markers->Clear();
  return status;
}

// Finds and checks the attachment block table of the sweep, once per load.
int LocateAttachments(KorvelMarkers* markers, const KorvelMarkerSweep& sweep) {
  // A set attachmentTable shows that an earlier marker of this load already had the table checked.
  if (markers->attachmentTable != kKorvelNone) return kKorvelNoError;
  const KorvelBytes& dir = *sweep.directory;
  const std::uint64_t table = sweep.attachmentTable;
  if (!dir.Has(table, kKorvelTableEntries)) return kKorvelCorrupted;
  const std::uint32_t count = KorvelLow32(dir.At(table));
  // The entries start kKorvelTableEntries bytes after the table's own start and take 32 bytes
  // each, so a count of 3 needs 96 bytes there.
  if (!dir.Has(table + kKorvelTableEntries, kEntrySize * count)) return kKorvelCorrupted;
  // Set after both checks, because later markers and ReadKorvelMarkerAttachment take a set table
  // as a checked one.
  markers->attachmentTable = table;
  markers->attachmentCount = count;
  return kKorvelNoError;
}

}  // namespace

namespace {

// Works in three passes: it checks the block entries, joins the marker bytes of all blocks in
// data, then decodes records from that joined run. A record may therefore start in one block and
// end in the next.
int LoadMarkerRecords(KorvelMarkers* markers, const KorvelMarkerSweep& sweep) {
  // With the old markers gone first, the plain returns below leave nothing of the previous sweep
  // behind. Clear does not touch the read buffer, which this load needs.
  markers->Clear();
  if (sweep.blockCount == 0) return kKorvelNoError;

  const KorvelBytes& dir = *sweep.directory;
  if (!dir.Has(sweep.blockEntries, kEntrySize * sweep.blockCount)) return kKorvelCorrupted;

  // Every block must hold its head and its marker bytes and lie in the file
  // before anything is allocated for it.
  std::uint64_t total = 0;
  std::uint64_t records = 0;
  for (std::uint32_t i = 0; i < sweep.blockCount; ++i) {
    const std::uint8_t* e = dir.At(sweep.blockEntries + kEntrySize * i);
    const std::uint64_t stored = KorvelLow32(e + kEntryStoredSize);
    const std::uint64_t bytes = KorvelLow32(e + kEntryMarkerBytes);
    const std::uint64_t position = LoadU64LE(e + kEntryPosition);
    // The order matters: stored must be known to reach kBlockHead before the head is subtracted,
    // or the difference would wrap. A stored size of 100 leaves room for at most 36 marker bytes.
    if (stored < kBlockHead || stored > markers->readBufferSize ||
        stored > markers->readBuffer.Size() || bytes > stored - kBlockHead ||
        !RangeInside(position, stored, sweep.fileSize))
      return kKorvelCorrupted;
    total += bytes;
    records += KorvelLow32(e + kEntryMarkerCount);
  }
  // dataSize has 32 bits, so a larger total is refused before the cast below could cut it.
  if (total > UINT32_MAX) return kKorvelCorrupted;

  if (!markers->data.Allocate(total)) return Fail(markers, kKorvelOutOfMemory);
  std::uint64_t filled = 0;
  for (std::uint32_t i = 0; i < sweep.blockCount; ++i) {
    const std::uint8_t* e = dir.At(sweep.blockEntries + kEntrySize * i);
    const std::uint64_t stored = KorvelLow32(e + kEntryStoredSize);
    const std::uint64_t bytes = KorvelLow32(e + kEntryMarkerBytes);
    const int status = ReadKorvelFileAt(sweep.file, sweep.fileSize, LoadU64LE(e + kEntryPosition),
                                        markers->readBuffer.Data(), stored, sweep.lastOsError);
    if (status != kKorvelNoError) return Fail(markers, status);
    // The read buffer holds one block at a time, so the marker bytes are moved out before the next
    // read overwrites them.
    std::memcpy(markers->data.Data() + filled, markers->readBuffer.Data() + kBlockHead, bytes);
    filled += bytes;
  }
  markers->dataSize = static_cast<std::uint32_t>(total);

  // Each record needs at least its fixed part, so a count that the data
  // cannot hold is refused before the list is allocated.
  if (records * sweep.fixedPart > total) return Fail(markers, kKorvelMarkersCorrupted);
  if (records == 0) return kKorvelNoError;
  if (!markers->list.Allocate(records * sizeof(KorvelMarkerEntry)))
    return Fail(markers, kKorvelOutOfMemory);
  auto* entries = reinterpret_cast<KorvelMarkerEntry*>(markers->list.Data());

  std::uint64_t start = 0;
  for (std::uint64_t i = 0; i < records; ++i) {
    if (!RangeInside(start, sweep.fixedPart, total)) return Fail(markers, kKorvelMarkersCorrupted);
    KorvelMarkerEntry entry{};
    std::uint64_t length = 0;
    const std::uint8_t* record = markers->data.Data() + start;
    // The layout's decoder is told how many bytes remain from this record on, and gives back the
    // record's full length, which leads to the next record.
    int status = sweep.decode(sweep.context, record, total - start, &entry, &length);
    if (status != kKorvelNoError) return Fail(markers, status);
    // A shorter length would make the next record overlap this one's fixed part, and a length of
    // zero would decode the same bytes again.
    if (length < sweep.fixedPart) return Fail(markers, kKorvelMarkersCorrupted);
    // The decoder's offsets count from the start of the record; adding start turns them into
    // offsets into data. A text at 40 in a record at 200 is found at 240. Sorting moves the
    // entries but not the bytes, so these offsets stay valid.
    entry.textOffset += start;
    entry.dataOffset += start;
    if (entry.hasAttachment) {
      status = LocateAttachments(markers, sweep);
      if (status != kKorvelNoError) return Fail(markers, status);
      // Attachment indexes count from 0: with 4 entries in the table, 3 is the last one accepted.
      if (entry.attachmentIndex >= markers->attachmentCount)
        return Fail(markers, kKorvelMarkersCorrupted);
    }
    entries[i] = entry;
    start += length;
  }
  markers->count = static_cast<std::int32_t>(records);

  // Markers with equal positions keep their order in the file.
  std::stable_sort(entries, entries + records,
                   [](const KorvelMarkerEntry& a, const KorvelMarkerEntry& b) {
                     // Must stay a strict comparison: one that also held for equal positions would
                     // break what the sort requires.
                     return a.position < b.position;
                   });
  return kKorvelNoError;
}

}  // namespace

int LoadKorvelMarkers(KorvelMarkers* markers, const KorvelMarkerSweep& sweep) {
  const int status = LoadMarkerRecords(markers, sweep);
  // Must come before the status is stored: Clear resets loadStatus, and a damaged load would then
  // look like a sweep without markers.
  if (status != kKorvelNoError) markers->Clear();
  markers->loadStatus = status;
  return kKorvelNoError;
}

namespace {

// The sum is made in 64 bits, so a first and a count near the 32-bit limit cannot wrap. With 10
// markers, first 8 passes with count 2 but not with count 3.
bool RangeValid(const KorvelMarkers& markers, std::int32_t first, std::int32_t count) {
  return first >= 0 &&
         static_cast<std::int64_t>(first) + static_cast<std::int64_t>(count) <= markers.count;
}

}  // namespace

// After a failed load the count is left unwritten and the load's status comes back in place of a
// zero.
int GetKorvelMarkerCount(const KorvelMarkers& markers, std::uint32_t* count) {
  if (markers.loadStatus != kKorvelNoError) return markers.loadStatus;
  *count = static_cast<std::uint32_t>(std::max(markers.count, 0));
  return kKorvelNoError;
}

// The index follows the order by position, not the order in the file. An output the caller does
// not want may be null.
int GetKorvelMarkerInfo(const KorvelMarkers& markers, std::int32_t marker, std::uint32_t* code,
                        std::int64_t* position, double* value, std::uint32_t* textLength,
                        std::uint32_t* dataSize, std::int64_t* attachmentSize) {
  if (markers.loadStatus != kKorvelNoError) return markers.loadStatus;
  if (!KorvelIndexValid(marker, static_cast<std::uint64_t>(std::max(markers.count, 0))))
    return kKorvelInvalidMarker;
  const KorvelMarkerEntry& e = markers.Entry(marker);
  if (code) *code = e.code;
  if (position) *position = e.position;
  if (value) *value = e.value;
  if (textLength) *textLength = e.textLength;
  if (dataSize) *dataSize = e.dataSize;
  if (attachmentSize) *attachmentSize = e.attachmentSize;
  return kKorvelNoError;
}

int GetKorvelMarkerCodes(const KorvelMarkers& markers, std::int32_t first, std::int32_t count,
                         std::uint32_t* codes) {
  if (markers.loadStatus != kKorvelNoError) return markers.loadStatus;
  if (!RangeValid(markers, first, count)) return kKorvelInvalidMarker;
  for (std::int32_t i = 0; i < count; ++i) codes[i] = markers.Entry(first + i).code;
  return kKorvelNoError;
}

int GetKorvelMarkerData(const KorvelMarkers& markers, std::int32_t marker, void* buffer,
                        std::uint32_t size) {
  if (markers.loadStatus != kKorvelNoError) return markers.loadStatus;
  if (!KorvelIndexValid(marker, static_cast<std::uint64_t>(std::max(markers.count, 0))))
    return kKorvelInvalidMarker;
  const KorvelMarkerEntry& e = markers.Entry(marker);
  // A buffer shorter than the data gets the leading part and no error: a size of 4 for 10 bytes
  // copies 4.
  const std::uint32_t n = std::min(size, e.dataSize);
  if (buffer != nullptr && n > 0) std::memcpy(buffer, markers.data.Data() + e.dataOffset, n);
  return kKorvelNoError;
}

// Attachments are not loaded with the markers but read from the file on request. The directory
// must be the one the markers were loaded with, because attachmentTable is an offset into it.
int ReadKorvelMarkerAttachment(const KorvelMarkers& markers, const KorvelBytes& directory,
                               SampleFileHandle file, std::uint64_t fileSize,
                               std::uint32_t* lastOsError, std::int32_t marker, void* buffer,
                               std::uint32_t size) {
  if (markers.loadStatus != kKorvelNoError) return markers.loadStatus;
  if (!KorvelIndexValid(marker, static_cast<std::uint64_t>(std::max(markers.count, 0))))
    return kKorvelInvalidMarker;
  const KorvelMarkerEntry& e = markers.Entry(marker);
  if (!e.hasAttachment || buffer == nullptr || e.attachmentSize <= 0) return kKorvelNoError;
  const std::uint64_t n =
      std::min(static_cast<std::uint64_t>(size), static_cast<std::uint64_t>(e.attachmentSize));
  if (n == 0) return kKorvelNoError;
  // The table and the index were checked when the markers were loaded.
  const std::uint8_t* entry =
      directory.At(markers.attachmentTable + kKorvelTableEntries + kEntrySize * e.attachmentIndex);
  const std::uint64_t stored = KorvelLow32(entry + kEntryStoredSize);
  const std::uint64_t position = LoadU64LE(entry + kEntryPosition);
  // The position must leave room to add the head without wrapping; ReadKorvelFileAt then tests the
  // sum against the file size. A stored size of 1064 allows up to 1000 bytes of attachment.
  if (stored < kBlockHead || n > stored - kBlockHead || position > UINT64_MAX - kBlockHead)
    return kKorvelCorrupted;
  return ReadKorvelFileAt(file, fileSize, position + kBlockHead, buffer, n, lastOsError);
}

int GetKorvelMarkerText(const KorvelMarkers& markers, std::int32_t marker, char16_t* text,
                        std::int32_t length) {
  if (markers.loadStatus != kKorvelNoError) return markers.loadStatus;
  if (!KorvelIndexValid(marker, static_cast<std::uint64_t>(std::max(markers.count, 0))))
    return kKorvelInvalidMarker;
  const KorvelMarkerEntry& e = markers.Entry(marker);
  if (!e.isText || text == nullptr || length < 1) return kKorvelNoError;
  // At most m - 1 units are copied, which keeps one for the terminator: a length of 4 for a text
  // of 10 gives 3 units and the terminator.
  const std::uint64_t m = std::min<std::uint64_t>(static_cast<std::uint64_t>(length), e.textLength);
  std::uint64_t n = 0;
  const std::uint8_t* units = markers.data.Data() + e.textOffset;
  // The test of m comes first for a textLength of 0, where m - 1 would wrap to a huge number.
  while (m > 0 && n < m - 1) {
    const char16_t unit = LoadU16LE(units + 2 * n);
    if (unit == u'\0') break;
    text[n++] = unit;
  }
  text[n] = u'\0';
  return kKorvelNoError;
}

// Divides the position by the rate: position 5000 at 10000 samples per second gives 0.5. The rate
// is not tested here, so callers must not pass zero.
int GetKorvelMarkerTimes(const KorvelMarkers& markers, double sampleRate, std::int32_t first,
                         std::int32_t count, double* seconds) {
  if (markers.loadStatus != kKorvelNoError) return markers.loadStatus;
  if (!RangeValid(markers, first, count)) return kKorvelInvalidMarker;
  for (std::int32_t i = 0; i < count; ++i)
    seconds[i] = static_cast<double>(markers.Entry(first + i).position) / sampleRate;
  return kKorvelNoError;
}

int GetKorvelMarkerValues(const KorvelMarkers& markers, std::int32_t first, std::int32_t count,
                          double* values) {
  if (markers.loadStatus != kKorvelNoError) return markers.loadStatus;
  if (!RangeValid(markers, first, count)) return kKorvelInvalidMarker;
  for (std::int32_t i = 0; i < count; ++i) values[i] = markers.Entry(first + i).value;
  return kKorvelNoError;
}
