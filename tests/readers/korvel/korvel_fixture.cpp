/*
 * Builds small korvel files of versions 5, 4, 2 and 1 in memory from plain descriptions, and reads
 * such files back through the korvel reader. A writer appends the sample blocks to the file image
 * first, because the tables need their absolute positions. It then builds the directory in a
 * second image, so that pointers inside it count from the directory's own start, appends that
 * image and ends with a header that leads to it. On the way it records named places in
 * Written::at, which the Dir and File patch methods use to alter single fields afterwards.
 * WalkKorvelFile puts the bytes in a scratch file, visits series, sweeps, segments and channels in
 * order, and reports the first step that failed.
 */
#include "tests/readers/korvel/korvel_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/sys/sys.h"
#include "readers/korvel/korvel.h"

namespace korvel_test {

// ---------------------------------------------------------------- image

void Image::U8(std::uint64_t at, std::uint8_t v) {
  // Reserve takes the exclusive end of the field, so byte `at` needs a length of at + 1. It must
  // come before the indexed store, which does not grow the vector itself.
  Reserve(at + 1);
  bytes[at] = v;
}
void Image::U16LE(std::uint64_t at, std::uint16_t v) {
  Reserve(at + 2);
  bytes[at] = std::uint8_t(v);
  bytes[at + 1] = std::uint8_t(v >> 8);
}
void Image::U32LE(std::uint64_t at, std::uint32_t v) {
  Reserve(at + 4);
  for (int i = 0; i < 4; ++i) bytes[at + i] = std::uint8_t(v >> (8 * i));
}
void Image::U32BE(std::uint64_t at, std::uint32_t v) {
  Reserve(at + 4);
  // The shift runs from 24 down to 0, so 0x01020304 is stored as 01 02 03 04; U32LE stores the
  // same value as 04 03 02 01.
  for (int i = 0; i < 4; ++i) bytes[at + i] = std::uint8_t(v >> (8 * (3 - i)));
}
void Image::I64LE(std::uint64_t at, std::int64_t v) {
  Reserve(at + 8);
  // Shifting the unsigned copy keeps the two's complement pattern, so -1 becomes eight FF bytes.
  const auto u = static_cast<std::uint64_t>(v);
  for (int i = 0; i < 8; ++i) bytes[at + i] = std::uint8_t(u >> (8 * i));
}
// The bit pattern of the double is stored unchanged, so infinities and NaN payloads can be written
// too.
void Image::F64LE(std::uint64_t at, double v) { I64LE(at, std::bit_cast<std::int64_t>(v)); }
void Image::F64BE(std::uint64_t at, double v) {
  Reserve(at + 8);
  const auto u = std::bit_cast<std::uint64_t>(v);
  for (int i = 0; i < 8; ++i) bytes[at + i] = std::uint8_t(u >> (8 * (7 - i)));
}
// fieldUnits counts 16-bit units, so a field of 16 units spans 32 bytes. Shorter text is padded
// with zeros and longer text is cut; text that fills the field is left without a terminator.
void Image::Wide(std::uint64_t at, const std::u16string& text, std::uint64_t fieldUnits) {
  Reserve(at + 2 * fieldUnits);
  for (std::uint64_t i = 0; i < fieldUnits; ++i) U16LE(at + 2 * i, i < text.size() ? text[i] : 0);
}
// The byte-wide counterpart of Wide, with the same padding and cutting; here the field length is
// in bytes.
void Image::Narrow(std::uint64_t at, const std::string& text, std::uint64_t fieldBytes) {
  Reserve(at + fieldBytes);
  for (std::uint64_t i = 0; i < fieldBytes; ++i)
    bytes[at + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
}
void Image::Raw(std::uint64_t at, const Bytes& data) {
  Reserve(at + data.size());
  std::copy(data.begin(), data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// ---------------------------------------------------------------- codes

namespace {

// Codes each value as its difference from the one before, starting from 0. With {5, 300, 299} the
// steps are 5, 295 and -1: the first gives 05 and the last FF, while 295 needs the escape. That is
// 80 01 2C (the code 300) when `replace` is set, and 80 01 27 (the step 295) when it is not.
Bytes EncodeCodes(const std::vector<std::int32_t>& codes, bool replace) {
  Bytes out;
  std::int32_t v = 0;
  for (std::int32_t c : codes) {
    const std::int32_t step = c - v;
    // -128 is left out of the one-byte range because its byte, 0x80, introduces an escape.
    if (step >= -127 && step <= 127) {
      out.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(step)));
    } else {
      const std::int32_t word = replace ? c : step;
      // The limit applies to the word that is stored. Going from -20000 to 20000 is a step of
      // 40000, which throws in additive mode but passes in replace mode, where only the code 20000
      // has to fit.
      if (word < -32768 || word > 32767) throw std::invalid_argument("code outside 16 bits");
      out.push_back(0x80);
      // The escaped word has its high byte first, also in the layouts whose other numbers are
      // little-endian.
      out.push_back(static_cast<std::uint8_t>((word >> 8) & 0xFF));
      out.push_back(static_cast<std::uint8_t>(word & 0xFF));
    }
    // The next step starts from the real code in both modes, not from the word that was stored.
    v = c;
  }
  return out;
}

// Stored block: a head of recognisable filler that a reader must skip.
Bytes StoredBlock(std::size_t head, const Bytes& body) {
  // The head becomes part of the stored bytes, so sizes taken from the result include it, and
  // positions point at the head rather than at the first code.
  Bytes out(head, 0xEE);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// A negative sampleCount means "count the codes". A block given only through `coded` therefore
// counts as 0 samples unless sampleCount is set, and a test can state a count that disagrees with
// the codes.
std::int64_t BlockSamples(const Block& b) {
  return b.sampleCount >= 0 ? b.sampleCount : static_cast<std::int64_t>(b.codes.size());
}

// Without an explicit count the total comes from channel 0 alone. Channels may be cut into blocks
// differently, but their totals have to agree for this number to describe them too.
std::int64_t SegmentSamples(const Segment& g) {
  if (g.sampleCount >= 0) return g.sampleCount;
  std::int64_t n = 0;
  if (!g.blocks.empty())
    for (const Block& b : g.blocks[0]) n += BlockSamples(b);
  return n;
}

// Joins the indices with dots, so Key("block", {0, 1, 2, 0, 3}) is "block0.1.2.0.3". The dots keep
// {1, 12} and {11, 2} apart.
std::string Key(const char* kind, std::initializer_list<std::size_t> parts) {
  std::string k = kind;
  bool first = true;
  for (std::size_t p : parts) {
    k += first ? "" : ".";
    k += std::to_string(p);
    first = false;
  }
  return k;
}

// Version 5 / 4 block table: i64 count, then 32-byte entries (stored size,
// sample count, 8 bytes, file position).
struct StoredRef {
  // Absolute position in the file, not relative to the directory as the table offsets are.
  std::uint64_t position;
  // Stored size including the block head.
  std::uint64_t size;
  // Stays 0 for attachments and for the blocks of versions 2 and 1, whose tables have no sample
  // count.
  std::int64_t samples;
};

// The caller must have appended 8 + 32 * blocks.size() bytes at `table`. Entry b starts at table +
// 8 + 32 * b, so the second one is at table + 40; its bytes 16 to 23 are not written here.
void WriteBlockTable32(Image& dir, std::uint64_t table, const std::vector<StoredRef>& blocks) {
  dir.I64LE(table, static_cast<std::int64_t>(blocks.size()));
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const std::uint64_t e = table + 8 + 32 * b;
    dir.I64LE(e + 0, static_cast<std::int64_t>(blocks[b].size));
    dir.I64LE(e + 8, blocks[b].samples);
    dir.I64LE(e + 24, static_cast<std::int64_t>(blocks[b].position));
  }
}

// Marker texts are stored with their NUL, which their length counts.
Marker WithStoredNul(Marker m) {
  // Works on the by-value copy, so the caller's marker keeps its text. An empty text stays at
  // length 0 instead of becoming a lone NUL.
  if (!m.text.empty()) m.text.push_back(u'\0');
  return m;
}

// Marker records of one block, version 5 layout.
Bytes MarkerRecordsV5(const std::vector<Marker>& markers) {
  Image r;
  for (const Marker& original : markers) {
    const Marker m = WithStoredNul(original);
    const std::uint64_t at = r.Size();
    // Records follow one another without padding. The text "m" becomes two units with its NUL, so
    // its record takes 64 + 4 = 68 bytes when there is no data.
    const std::uint64_t size = 64 + 2 * m.text.size() + m.data.size();
    // Claims the whole record at once, so the next round finds its start at r.Size().
    r.Append(size);
    // A negative length stands for the real record size; another value is stored as given, even
    // when it contradicts the bytes that follow.
    r.I64LE(at + 0, m.length >= 0 ? m.length : static_cast<std::int64_t>(size));
    r.I64LE(at + 8, m.code);
    r.I64LE(at + 16, m.position);
    r.F64LE(at + 24, m.value);
    // Counted in 16-bit units, whereas the data size in the next field is in bytes.
    r.I64LE(at + 32, static_cast<std::int64_t>(m.text.size()));
    r.I64LE(at + 40, static_cast<std::int64_t>(m.data.size()));
    r.I64LE(at + 48, m.attachmentSize);
    r.I64LE(at + 56, m.attachmentIndex);
    for (std::size_t i = 0; i < m.text.size(); ++i) r.U16LE(at + 64 + 2 * i, m.text[i]);
    r.Raw(at + 64 + 2 * m.text.size(), m.data);
  }
  return r.bytes;
}

// Marker records of one block, version 4 layout; the payload follows the
// kind of the marker's descriptor.
Bytes MarkerRecordsV4(const std::vector<Marker>& markers, const std::vector<Parameter>& params) {
  Image r;
  for (const Marker& original : markers) {
    const Marker m = WithStoredNul(original);
    // The marker's code is an index into the parameters. A code outside them gives kind -1, which
    // selects no payload.
    const std::int64_t kind = (m.code >= 0 && static_cast<std::size_t>(m.code) < params.size())
                                  ? params[static_cast<std::size_t>(m.code)].kind
                                  : -1;
    Bytes payload;
    // The size field holds attachmentSize unless the kind brings an inline payload, in which case
    // one of the branches below replaces it.
    std::int64_t payloadSize = m.attachmentSize;
    if (kind == 0) {
      for (char16_t u : m.text) {
        payload.push_back(std::uint8_t(u));
        payload.push_back(std::uint8_t(u >> 8));
      }
      // Units again, not bytes: "t" with its NUL gives a size field of 2, four payload bytes and a
      // record of 52 bytes.
      payloadSize = static_cast<std::int64_t>(m.text.size());
    } else if (kind == 4) {
      payload = m.data;
      payloadSize = static_cast<std::int64_t>(m.data.size());
    }
    const std::uint64_t at = r.Size();
    const std::uint64_t size = 48 + payload.size();
    r.Append(size);
    r.I64LE(at + 0, m.length >= 0 ? m.length : static_cast<std::int64_t>(size));
    r.I64LE(at + 8, m.code);
    r.I64LE(at + 16, m.position);
    r.F64LE(at + 24, m.value);
    r.I64LE(at + 32, payloadSize);
    r.I64LE(at + 40, m.attachmentIndex);
    r.Raw(at + 48, payload);
  }
  return r.bytes;
}

// `stored` includes the 64-byte head and `bytes` covers the records only: a version 5 block with
// the single 68-byte record has bytes 68 and stored 132.
struct MarkerRef {
  std::uint64_t position, stored, count, bytes;
};

// Stores the sample blocks, marker blocks and attachments of one sweep in
// the file (64-byte heads) and returns where they went.
struct SweepBlocks {
  std::vector<std::vector<std::vector<StoredRef>>> segments;  // [g][c][b]
  std::vector<MarkerRef> markers;
  std::vector<StoredRef> attachments;
};

// Has to run for a sweep before its directory entries are written, since those copy the positions
// returned here. The names it records are absolute file positions. `params` matters only when v4
// is set.
SweepBlocks StoreSweepBlocks(Image& file, Written& w, std::size_t s, std::size_t wi,
                             const Sweep& sweep, bool v4, const std::vector<Parameter>& params) {
  SweepBlocks out;
  for (std::size_t g = 0; g < sweep.segments.size(); ++g) {
    // Grows in step with the loops, so the result has the shape of the sweep and the index [g][c]
    // is valid for the push_back below.
    out.segments.emplace_back();
    for (std::size_t c = 0; c < sweep.segments[g].blocks.size(); ++c) {
      out.segments[g].emplace_back();
      for (std::size_t b = 0; b < sweep.segments[g].blocks[c].size(); ++b) {
        const Block& block = sweep.segments[g].blocks[c][b];
        // Ready-made bytes in `coded` win over `codes`, which lets a test store a byte sequence
        // the encoder would not produce.
        const Bytes stored =
            StoredBlock(64, block.coded.empty() ? EncodeCodesReplace(block.codes) : block.coded);
        const std::uint64_t pos = file.AppendBytes(stored);
        w.at[Key("block", {s, wi, g, c, b})] = pos;
        out.segments[g][c].push_back({pos, stored.size(), BlockSamples(block)});
      }
    }
  }
  for (std::size_t k = 0; k < sweep.markerBlocks.size(); ++k) {
    const Bytes records = v4 ? MarkerRecordsV4(sweep.markerBlocks[k], params)
                             : MarkerRecordsV5(sweep.markerBlocks[k]);
    const Bytes stored = StoredBlock(64, records);
    const std::uint64_t pos = file.AppendBytes(stored);
    w.at[Key("markerBlock", {s, wi, k})] = pos;
    // A count given in markerCounts replaces the real number of records in the entry, without
    // changing the records themselves. Blocks past the end of that list use their real count.
    const std::uint64_t count = k < sweep.markerCounts.size()
                                    ? static_cast<std::uint64_t>(sweep.markerCounts[k])
                                    : sweep.markerBlocks[k].size();
    out.markers.push_back({pos, stored.size(), count, records.size()});
  }
  for (std::size_t a = 0; a < sweep.attachments.size(); ++a) {
    const Bytes stored = StoredBlock(64, sweep.attachments[a]);
    out.attachments.push_back({file.AppendBytes(stored), stored.size(), 0});
  }
  return out;
}

// Segment records, block tables and the attachment table of one sweep
// (same shape in version 5 and 4).
void WriteSweepTables(Image& dir, Written& w, std::size_t s, std::size_t wi, const Sweep& sweep,
                      const SweepBlocks& blocks, std::size_t channels, std::uint64_t segmentTable,
                      std::uint64_t attachmentTable) {
  // An attachment entry has the 32-byte shape of a block entry, but only its size at 0 and its
  // position at 24 are filled.
  dir.I64LE(attachmentTable, static_cast<std::int64_t>(blocks.attachments.size()));
  for (std::size_t a = 0; a < blocks.attachments.size(); ++a) {
    const std::uint64_t e = attachmentTable + 8 + 32 * a;
    dir.I64LE(e + 0, static_cast<std::int64_t>(blocks.attachments[a].size));
    dir.I64LE(e + 24, static_cast<std::int64_t>(blocks.attachments[a].position));
  }
  // The names recorded in this function are offsets within the directory, unlike those from
  // StoreSweepBlocks.
  w.at[Key("attachments", {s, wi})] = attachmentTable;
  w.at[Key("segmentTable", {s, wi})] = segmentTable;
  for (std::size_t g = 0; g < sweep.segments.size(); ++g) {
    const Segment& seg = sweep.segments[g];
    // Start, sample count and one table offset for each channel: 32 bytes with two channels.
    const std::uint64_t rec = dir.Append(16 + 8 * channels);
    w.at[Key("segment", {s, wi, g})] = rec;
    // The segment table was appended by WriteTableSweep and is filled slot by slot as the records
    // find their places.
    dir.I64LE(segmentTable + 8 * g, static_cast<std::int64_t>(rec));
    dir.I64LE(rec + 0, seg.start);
    dir.I64LE(rec + 8, SegmentSamples(seg));
    // Runs over the channels of the file, not of the segment. A channel without blocks still gets
    // a table, with count 0, so its offset in the record is valid; blocks of surplus channels stay
    // in the file without a table.
    for (std::size_t c = 0; c < channels; ++c) {
      // Must outlive `list`, which refers to one of the two vectors without copying it.
      const std::vector<StoredRef> none;
      const std::vector<StoredRef>& list =
          c < blocks.segments[g].size() ? blocks.segments[g][c] : none;
      const std::uint64_t table = dir.Append(8 + 32 * list.size());
      w.at[Key("blocks", {s, wi, g, c})] = table;
      dir.I64LE(rec + 16 + 8 * c, static_cast<std::int64_t>(table));
      WriteBlockTable32(dir, table, list);
    }
  }
}

// No count precedes these entries; it stands in the sweep header. The room for them comes from the
// caller's Append, which adds 32 bytes for each marker block.
void WriteMarkerEntries(Image& dir, std::uint64_t at, const std::vector<MarkerRef>& markers) {
  for (std::size_t k = 0; k < markers.size(); ++k) {
    const std::uint64_t e = at + 32 * k;
    dir.I64LE(e + 0, static_cast<std::int64_t>(markers[k].stored));
    dir.I64LE(e + 8, static_cast<std::int64_t>(markers[k].count));
    dir.I64LE(e + 16, static_cast<std::int64_t>(markers[k].bytes));
    dir.I64LE(e + 24, static_cast<std::int64_t>(markers[k].position));
  }
}

// Fills the first 20 bytes of the 48-byte start header. The signature is cut or zero-padded to 8
// bytes, and the numbers after it are little-endian, so WriteV1 does not use this function.
void WriteSignature(Image& file, std::uint64_t at, const std::string& signature,
                    std::uint32_t version, std::uint32_t subVersion) {
  file.Narrow(at, signature, 8);
  file.U32LE(at + 8, 1);
  file.U32LE(at + 12, version);
  file.U32LE(at + 16, subVersion);
}

// The version header of the layouts with block tables (versions 5 and 4):
// where its fields stand after the file start time and the first text.
struct TableHeaderLayout {
  std::uint64_t textUnits;  // each file text field's span
  // Byte offsets from the start of the version header, as are the fields below, whereas textUnits
  // is a length.
  std::uint64_t text2, clock, divisor, channels, blockBufferSize, blockValue;
  // Offset 0 can stand for "absent" because the file start time occupies it in both layouts.
  std::uint64_t further;  // 0: the layout has no further calibrations
  std::uint64_t parameters, markerBufferSize, topCount, fileValue, dirSize, dirPos, topTable;
};
// Values are matched to fields by position, so a field added to the struct must be added here in
// the same place. The first text starts at 16 and takes 256 units or 512 bytes, which puts text2
// at 528 and the clock at 1040.
constexpr TableHeaderLayout kV5Header{256,  528,  1040, 1048, 1056, 1064, 1072, 0,
                                      1080, 1088, 1096, 1104, 1112, 1120, 1128};
// Texts of 80 units take 160 bytes, hence 176 and 336. Bytes 400 to 407, between markerBufferSize
// and topCount, have no field here and are not written.
constexpr TableHeaderLayout kV4Header{80,  176, 336, 344, 352, 360, 368, 376,
                                      384, 392, 408, 416, 424, 432, 440};

// What a table header counts and where the directory lies.
struct TableHeaderCounts {
  std::size_t channels, parameters;
  std::int64_t further;
  std::size_t top;  // series (version 5) or sweeps (version 4)
  // dirPos is an absolute file position; topTable counts from the start of the directory.
  std::uint64_t dirSize, dirPos, topTable;
};

template <typename File>
void WriteTableHeader(Image& file, std::uint64_t h, const TableHeaderLayout& at, const File& f,
                      const TableHeaderCounts& n) {
  // The template relies on V5File and V4File using the same names for these members; what they
  // name differently, or only one of them has, arrives through `n`.
  file.I64LE(h + 0, f.fileStart);
  file.Wide(h + 16, f.text1, at.textUnits);
  file.Wide(h + at.text2, f.text2, at.textUnits);
  file.F64LE(h + at.clock, f.clock);
  file.I64LE(h + at.divisor, f.divisor);
  file.I64LE(h + at.channels, static_cast<std::int64_t>(n.channels));
  file.I64LE(h + at.blockBufferSize, f.blockBufferSize);
  file.I64LE(h + at.blockValue, f.blockValue);
  if (at.further != 0) file.I64LE(h + at.further, n.further);
  file.I64LE(h + at.parameters, static_cast<std::int64_t>(n.parameters));
  file.I64LE(h + at.markerBufferSize, f.markerBufferSize);
  file.I64LE(h + at.topCount, static_cast<std::int64_t>(n.top));
  file.I64LE(h + at.fileValue, f.fileValue);
  file.I64LE(h + at.dirSize, static_cast<std::int64_t>(n.dirSize));
  file.I64LE(h + at.dirPos, static_cast<std::int64_t>(n.dirPos));
  file.I64LE(h + at.topTable, static_cast<std::int64_t>(n.topTable));
}

// A sweep's calibration entries (`entries` of `entrySize` bytes; missing
// ones are zero) and then its parameter values (`valueSize` bytes apart).
void WriteSweepCalibration(Image& dir, std::uint64_t cal, std::uint64_t entrySize,
                           std::size_t entries, std::uint64_t valueSize, std::size_t parameters,
                           const Sweep& sw) {
  for (std::size_t c = 0; c < entries; ++c) {
    // A missing entry is written from Calibration{}, so it takes the defaults of that type.
    const Calibration k = c < sw.calibration.size() ? sw.calibration[c] : Calibration{};
    const std::uint64_t e = cal + entrySize * c;
    dir.F64LE(e + 0, k.maxValue);
    dir.F64LE(e + 8, k.minValue);
    dir.I64LE(e + 16, k.maxCount);
    dir.I64LE(e + 24, k.minCount);
    // The five fields fill 40 bytes. That is a whole version 4 entry, while in a 48-byte version 5
    // entry the last 8 bytes are not written.
    dir.F64LE(e + 32, k.gain);
  }
  // The values start right after the last calibration entry. With two 48-byte entries that is cal
  // + 96, and one 40-byte value slot then puts the sweep header at cal + 136.
  const std::uint64_t values = cal + entrySize * entries;
  for (std::size_t p = 0; p < parameters; ++p)
    dir.F64LE(values + valueSize * p, p < sw.parameters.size() ? sw.parameters[p] : 0.0);
}

// The fields of a table sweep header after its texts.
struct SweepHeaderLayout {
  // Offsets from the sweep header, not from the calibrations in front of it. `markers` is where
  // the marker entries begin, so it is also the fixed length of the header.
  std::uint64_t start, segmentCount, value, attachmentTable, segmentTable, markerCount, markers;
};
// Three texts of 80 units take 480 bytes, which is where `start` lies. The 528 must match the
// header size in the Append call of WriteV5.
constexpr SweepHeaderLayout kV5SweepHeader{480, 488, 496, 504, 512, 520, 528};
// The 272 must match the header size in the Append call of WriteV4. The name ends at 160, and the
// bytes from there to 224 are not written.
constexpr SweepHeaderLayout kV4SweepHeader{224, 232, 240, 248, 256, 264, 272};

// Writes the numbers, marker entries, segment table and attachment table
// of a table sweep header, then the sweep's segments and block tables.
void WriteTableSweep(Image& dir, Written& w, std::size_t s, std::size_t wi,
                     const SweepHeaderLayout& at, std::uint64_t header, const Sweep& sw,
                     const SweepBlocks& blocks, std::size_t channels) {
  dir.I64LE(header + at.start, sw.start);
  dir.I64LE(header + at.segmentCount, static_cast<std::int64_t>(sw.segments.size()));
  dir.I64LE(header + at.value, sw.value);
  dir.I64LE(header + at.markerCount, static_cast<std::int64_t>(blocks.markers.size()));
  WriteMarkerEntries(dir, header + at.markers, blocks.markers);
  // Both tables are claimed before the header refers to them. Appending may move the image's
  // memory, but the code holds offsets rather than pointers, so they remain valid.
  const std::uint64_t segmentTable = dir.Append(8 * sw.segments.size());
  const std::uint64_t attachmentTable = dir.Append(8 + 32 * blocks.attachments.size());
  dir.I64LE(header + at.attachmentTable, static_cast<std::int64_t>(attachmentTable));
  dir.I64LE(header + at.segmentTable, static_cast<std::int64_t>(segmentTable));
  WriteSweepTables(dir, w, s, wi, sw, blocks, channels, segmentTable, attachmentTable);
}

// The stored blocks of the layouts with additive escapes (versions 2 and 1),
// [sweep][segment][channel][block], each with a `head`-byte block head.
using AdditiveBlocks = std::vector<std::vector<std::vector<std::vector<StoredRef>>>>;
// A template because version 2 describes a sweep with Sweep and version 1 with V1Sweep; only their
// `segments` member is used.
template <typename SweepRecord>
AdditiveBlocks StoreAdditiveBlocks(Image& file, Written& w, const std::vector<SweepRecord>& sweeps,
                                   std::size_t head) {
  AdditiveBlocks stored(sweeps.size());
  for (std::size_t wi = 0; wi < sweeps.size(); ++wi) {
    for (std::size_t g = 0; g < sweeps[wi].segments.size(); ++g) {
      const Segment& seg = sweeps[wi].segments[g];
      stored[wi].emplace_back();
      for (std::size_t c = 0; c < seg.blocks.size(); ++c) {
        stored[wi][g].emplace_back();
        for (std::size_t b = 0; b < seg.blocks[c].size(); ++b) {
          const Block& block = seg.blocks[c][b];
          const Bytes bytes =
              StoredBlock(head, block.coded.empty() ? EncodeCodesAdd(block.codes) : block.coded);
          const std::uint64_t pos = file.AppendBytes(bytes);
          // These layouts have no series, so the series index in the names is fixed at 0.
          w.at[Key("block", {0, wi, g, c, b})] = pos;
          stored[wi][g][c].push_back({pos, bytes.size(), 0});
        }
      }
    }
  }
  return stored;
}
}  // namespace

// For versions 5 and 4: an escape carries the new code itself.
Bytes EncodeCodesReplace(const std::vector<std::int32_t>& codes) {
  return EncodeCodes(codes, true);
}
// For versions 2 and 1: an escape carries the step, so neighbouring codes must not differ by more
// than 16 signed bits can hold.
Bytes EncodeCodesAdd(const std::vector<std::int32_t>& codes) { return EncodeCodes(codes, false); }

// The last block takes what is left: 300 codes at 128 give blocks of 128, 128 and 44. Empty input
// gives no blocks. perBlock must not be 0, or the loop would not advance.
std::vector<Block> SplitIntoBlocks(const std::vector<std::int32_t>& codes, std::size_t perBlock) {
  std::vector<Block> out;
  for (std::size_t i = 0; i < codes.size(); i += perBlock) {
    Block b;
    b.codes.assign(
        codes.begin() + static_cast<std::ptrdiff_t>(i),
        codes.begin() + static_cast<std::ptrdiff_t>(std::min(codes.size(), i + perBlock)));
    out.push_back(b);
  }
  return out;
}

// ---------------------------------------------------------------- written

std::uint64_t Written::At(const std::string& name) const {
  auto it = at.find(name);
  // An unknown name throws, so a mistyped key cannot turn into offset 0 and patch the wrong bytes.
  if (it == at.end()) throw std::out_of_range("no fixture location " + name);
  return it->second;
}

namespace {
void StoreI64(Bytes& b, std::uint64_t at, std::int64_t v) {
  const auto u = static_cast<std::uint64_t>(v);
  // The checked at() throws when a patch runs past the end. Patching never makes the file longer,
  // unlike writing to an Image.
  for (int i = 0; i < 8; ++i) b.at(at + i) = std::uint8_t(u >> (8 * i));
}
}  // namespace

// For names recorded relative to the directory, such as "channels", "sweep0.1" or
// "segmentTable0.0". In a version 5 file DirI64("sweepHeader0.1", 488, 7) makes the second sweep
// claim seven segments.
void Written::DirI64(const std::string& name, std::uint64_t offset, std::int64_t v) {
  StoreI64(bytes, At("directory") + At(name) + offset, v);
}
// Big-endian 32-bit numbers are what the version 1 directory uses.
void Written::DirU32BE(const std::string& name, std::uint64_t offset, std::uint32_t v) {
  const std::uint64_t p = At("directory") + At(name) + offset;
  for (int i = 0; i < 4; ++i) bytes.at(p + i) = std::uint8_t(v >> (8 * (3 - i)));
}
// Stores little-endian bytes, as the directories of versions 5, 4 and 2 do; the doubles of version
// 1 are big-endian.
void Written::DirF64(const std::string& name, std::uint64_t offset, double v) {
  StoreI64(bytes, At("directory") + At(name) + offset, std::bit_cast<std::int64_t>(v));
}
// For names that are already absolute, such as "header", "directory" or "block0.0.0.0.0". Passing
// a directory name would patch near the start of the file instead.
void Written::FileI64(const std::string& name, std::uint64_t offset, std::int64_t v) {
  StoreI64(bytes, At(name) + offset, v);
}
void Written::FileU32BE(const std::string& name, std::uint64_t offset, std::uint32_t v) {
  const std::uint64_t p = At(name) + offset;
  for (int i = 0; i < 4; ++i) bytes.at(p + i) = std::uint8_t(v >> (8 * (3 - i)));
}
void Written::FileU8(const std::string& name, std::uint64_t offset, std::uint8_t v) {
  bytes.at(At(name) + offset) = v;
}

// ---------------------------------------------------------------- version 5

Written WriteV5(const V5File& f) {
  Written w;
  Image file;
  file.Append(48);
  // The version field of this layout holds 6, not 5.
  WriteSignature(file, 0, f.signature, 6, f.subVersion);

  const std::size_t C = f.channels.size();
  const std::size_t P = f.parameters.size();
  // The sample and marker blocks of the whole file go first; the loops below take their positions
  // from here by the same series and sweep indices.
  std::vector<std::vector<SweepBlocks>> stored(f.series.size());
  for (std::size_t s = 0; s < f.series.size(); ++s)
    for (std::size_t wi = 0; wi < f.series[s].sweeps.size(); ++wi)
      stored[s].push_back(StoreSweepBlocks(file, w, s, wi, f.series[s].sweeps[wi], false, {}));

  Image dir;
  // The directory starts with 64 bytes that are left unfilled, so no table lies at offset 0.
  dir.Append(64);
  // The version header gets no offset for the channel table or the descriptors. Their places,
  // directly after the 64-byte head and after one another, are therefore part of the layout and
  // nothing may be appended between them.
  const std::uint64_t channelTable = dir.Append(136 * C);
  w.at["channels"] = channelTable;
  for (std::size_t c = 0; c < C; ++c) {
    const std::uint64_t r = channelTable + 136 * c;
    dir.Wide(r + 0, f.channels[c].name, 16);
    dir.Wide(r + 32, f.channels[c].text2, 32);
    dir.Wide(r + 96, f.channels[c].units, 16);
    dir.I64LE(r + 128, f.channels[c].attribute);
  }
  // Texts take the bytes from 8 to 424 and `value` the eight after them; the rest of the 496 is
  // not written. text4 stands before text3 here.
  const std::uint64_t descriptors = dir.Append(496 * P);
  for (std::size_t p = 0; p < P; ++p) {
    const std::uint64_t d = descriptors + 496 * p;
    dir.Wide(d + 8, f.parameters[p].text1, 80);
    dir.Wide(d + 168, f.parameters[p].text2, 80);
    dir.Wide(d + 328, f.parameters[p].text4, 32);
    dir.Wide(d + 392, f.parameters[p].text3, 16);
    dir.I64LE(d + 424, f.parameters[p].value);
  }
  const std::uint64_t seriesTable = dir.Append(8 * f.series.size());
  w.at["seriesTable"] = seriesTable;
  for (std::size_t s = 0; s < f.series.size(); ++s) {
    const Series& se = f.series[s];
    // Two texts of 160 bytes, start time and sweep count make 336 bytes, followed by one offset
    // for each sweep.
    const std::uint64_t rec = dir.Append(336 + 8 * se.sweeps.size());
    w.at[Key("series", {s})] = rec;
    dir.I64LE(seriesTable + 8 * s, static_cast<std::int64_t>(rec));
    dir.Wide(rec + 0, se.name, 80);
    dir.Wide(rec + 160, se.protocol, 80);
    dir.I64LE(rec + 320, se.start);
    dir.I64LE(rec + 328, static_cast<std::int64_t>(se.sweeps.size()));
    for (std::size_t wi = 0; wi < se.sweeps.size(); ++wi) {
      const Sweep& sw = se.sweeps[wi];
      const SweepBlocks& blocks = stored[s][wi];
      // One stretch holds the calibrations, the parameter values, the sweep header and the marker
      // entries. With two channels, one parameter and one marker block it is 96 + 40 + 528 + 32 =
      // 696 bytes.
      const std::uint64_t cal = dir.Append(48 * C + 40 * P + 528 + 32 * blocks.markers.size());
      const std::uint64_t header = cal + 48 * C + 40 * P;
      w.at[Key("sweep", {s, wi})] = cal;
      w.at[Key("sweepHeader", {s, wi})] = header;
      // The series points at the calibrations, not at the header, so a reader has to add 48 * C +
      // 40 * P to reach the header.
      dir.I64LE(rec + 336 + 8 * wi, static_cast<std::int64_t>(cal));
      WriteSweepCalibration(dir, cal, 48, C, 40, P, sw);
      dir.Wide(header + 0, sw.name, 80);
      dir.Wide(header + 160, sw.text2, 80);
      dir.Wide(header + 320, sw.text3, 80);
      WriteTableSweep(dir, w, s, wi, kV5SweepHeader, header, sw, blocks, C);
    }
  }

  // Copies the directory as it stands, so it must be complete by now; later changes to `dir` would
  // not reach the file.
  const std::uint64_t dirPos = file.AppendBytes(dir.bytes);
  w.at["directory"] = dirPos;
  w.at["directorySize"] = dir.Size();
  // Trailer: a copy of the signature header, then the version header, each
  // padded to whole kilobytes.
  const std::uint64_t trailer = file.Append(3072);
  WriteSignature(file, trailer, f.signature, 6, f.subVersion);
  // The version header starts straight after the 48 bytes of the signature copy, not on a kilobyte
  // boundary.
  const std::uint64_t h = trailer + 48;
  w.at["header"] = h;
  // The braces fill TableHeaderCounts by position. The 0 for further calibrations is not written,
  // because kV5Header has no place for it.
  WriteTableHeader(file, h, kV5Header, f,
                   {C, P, 0, f.series.size(), dir.Size(), dirPos, seriesTable});
  w.bytes = std::move(file.bytes);
  return w;
}

// ---------------------------------------------------------------- version 4

Written WriteV4(const V4File& f) {
  Written w;
  Image file;
  file.Append(48);
  WriteSignature(file, 0, f.signature, 4, 0);

  const std::size_t C = f.channels.size();
  const std::size_t P = f.parameters.size();
  // A version 4 sweep stores calibrations for the channels and then for the further ones, so its
  // parameter values start after K entries rather than C.
  const std::size_t K = C + static_cast<std::size_t>(f.furtherCalibrations);
  std::vector<SweepBlocks> stored;
  // Version 4 has no series level; 0 takes its place in the names. The parameters go along because
  // the marker payload depends on their kind.
  for (std::size_t wi = 0; wi < f.sweeps.size(); ++wi)
    stored.push_back(StoreSweepBlocks(file, w, 0, wi, f.sweeps[wi], true, f.parameters));

  Image dir;
  dir.Append(64);
  const std::uint64_t channelTable = dir.Append(96 * C);
  w.at["channels"] = channelTable;
  // Only the name is filled, which is the first 32 of the 96 bytes of a channel record.
  for (std::size_t c = 0; c < C; ++c) dir.Wide(channelTable + 96 * c, f.channels[c], 16);
  // The order of the texts differs from version 5, and text2 has 16 units here instead of 80.
  // `kind` is the field MarkerRecordsV4 consults to choose a payload.
  const std::uint64_t descriptors = dir.Append(312 * P);
  w.at["descriptors"] = descriptors;
  for (std::size_t p = 0; p < P; ++p) {
    const std::uint64_t d = descriptors + 312 * p;
    dir.Wide(d + 0, f.parameters[p].text1, 80);
    dir.Wide(d + 160, f.parameters[p].text4, 32);
    dir.Wide(d + 224, f.parameters[p].text3, 16);
    dir.Wide(d + 256, f.parameters[p].text2, 16);
    dir.I64LE(d + 304, f.parameters[p].kind);
  }
  const std::uint64_t sweepTable = dir.Append(8 * f.sweeps.size());
  w.at["sweepTable"] = sweepTable;
  for (std::size_t wi = 0; wi < f.sweeps.size(); ++wi) {
    const Sweep& sw = f.sweeps[wi];
    const SweepBlocks& blocks = stored[wi];
    // With two channels, one further calibration and one parameter, the header lies at cal + 3 *
    // 40 + 8 = cal + 128.
    const std::uint64_t cal = dir.Append(40 * K + 8 * P + 272 + 32 * blocks.markers.size());
    const std::uint64_t header = cal + 40 * K + 8 * P;
    w.at[Key("sweep", {0, wi})] = cal;
    w.at[Key("sweepHeader", {0, wi})] = header;
    dir.I64LE(sweepTable + 8 * wi, static_cast<std::int64_t>(cal));
    WriteSweepCalibration(dir, cal, 40, K, 8, P, sw);
    dir.Wide(header + 0, sw.name, 80);
    WriteTableSweep(dir, w, 0, wi, kV4SweepHeader, header, sw, blocks, C);
  }

  const std::uint64_t dirPos = file.AppendBytes(dir.bytes);
  w.at["directory"] = dirPos;
  w.at["directorySize"] = dir.Size();
  // The version header lies 976 bytes before the end.
  const std::uint64_t trailer = file.Append(1024);
  // The 48 bytes before the header stay unfilled; WriteV5 puts a signature copy there.
  const std::uint64_t h = trailer + 48;
  w.at["header"] = h;
  WriteTableHeader(file, h, kV4Header, f,
                   {C, P, f.furtherCalibrations, f.sweeps.size(), dir.Size(), dirPos, sweepTable});
  w.bytes = std::move(file.bytes);
  return w;
}

// ---------------------------------------------------------------- version 2

Written WriteV2(const V2File& f) {
  Written w;
  Image file;
  file.Append(48);
  WriteSignature(file, 0, "Holmira", 2, 0);
  const std::size_t C = f.channels.size();

  const AdditiveBlocks stored = StoreAdditiveBlocks(file, w, f.sweeps, 32);

  Image dir;
  dir.Append(64);
  // The list starts here and has neither a count nor an end mark of its own. Its records must
  // follow one another, so nothing else may be appended until the loop below is done.
  const std::uint64_t list = dir.Size();
  w.at["channels"] = list;
  // Counts extra records as well as channel records; the header stores this total, so it can
  // exceed the number of channels.
  std::int64_t records = 0;
  auto putRecord = [&](std::int64_t key, const Bytes& payload) {
    const std::uint64_t at = dir.Append(16 + payload.size());
    dir.I64LE(at, key);
    dir.I64LE(at + 8, static_cast<std::int64_t>(payload.size()));
    dir.Raw(at + 16, payload);
    ++records;
    // Returns the offset of the payload, so the "channel" names lead to the channel's fields and
    // not to the 16-byte record head.
    return at + 16;
  };
  // Goes one past the last channel, so records filed under C can follow it. Records filed under c
  // come before channel c, and keys outside 0 to C are not written.
  for (std::size_t c = 0; c <= C; ++c) {
    auto extra = f.extraRecords.find(static_cast<int>(c));
    if (extra != f.extraRecords.end())
      for (const V2Record& r : extra->second) putRecord(r.key, r.payload);
    if (c == C) break;
    const V2Channel& ch = f.channels[c];
    Image p;
    p.Append(128);
    p.I64LE(0, ch.blockBufferSize);
    p.I64LE(8, ch.samplesPerBlock);
    p.F64LE(16, ch.calibration.maxValue);
    p.F64LE(24, ch.calibration.minValue);
    p.I64LE(32, ch.calibration.maxCount);
    p.I64LE(40, ch.calibration.minCount);
    p.F64LE(56, ch.calibration.gain);
    p.Wide(64, ch.name, 8);
    // A channel is stored under key 0, with a payload of 128 bytes.
    w.at[Key("channel", {c})] = putRecord(0, p.bytes);
  }
  const std::uint64_t sweepTable = dir.Append(8 * f.sweeps.size());
  w.at["sweepTable"] = sweepTable;
  for (std::size_t wi = 0; wi < f.sweeps.size(); ++wi) {
    const Sweep& sw = f.sweeps[wi];
    const std::uint64_t rec = dir.Append(24 + 8 * sw.segments.size());
    w.at[Key("sweep", {0, wi})] = rec;
    dir.I64LE(sweepTable + 8 * wi, static_cast<std::int64_t>(rec));
    dir.I64LE(rec + 0, sw.start);
    dir.I64LE(rec + 8, static_cast<std::int64_t>(sw.segments.size()));
    dir.I64LE(rec + 16, sw.value);
    for (std::size_t g = 0; g < sw.segments.size(); ++g) {
      const Segment& seg = sw.segments[g];
      const std::uint64_t srec = dir.Append(16 + 8 * C);
      w.at[Key("segment", {0, wi, g})] = srec;
      dir.I64LE(rec + 24 + 8 * g, static_cast<std::int64_t>(srec));
      dir.I64LE(srec + 0, seg.start);
      dir.I64LE(srec + 8, SegmentSamples(seg));
      for (std::size_t c = 0; c < C; ++c) {
        const std::vector<StoredRef> none;
        const std::vector<StoredRef>& blocks = c < stored[wi][g].size() ? stored[wi][g][c] : none;
        // Entries have 16 bytes, size and position, without a sample count.
        const std::uint64_t table = dir.Append(8 + 16 * blocks.size());
        w.at[Key("blocks", {0, wi, g, c})] = table;
        dir.I64LE(srec + 16 + 8 * c, static_cast<std::int64_t>(table));
        dir.I64LE(table, static_cast<std::int64_t>(blocks.size()));
        for (std::size_t b = 0; b < blocks.size(); ++b) {
          dir.I64LE(table + 8 + 16 * b, static_cast<std::int64_t>(blocks[b].size));
          // Position is the second half of entry b: for b = 1 the size is at table + 24 and the
          // position at table + 32.
          dir.I64LE(table + 16 + 16 * b, static_cast<std::int64_t>(blocks[b].position));
        }
      }
    }
  }

  const std::uint64_t dirPos = file.AppendBytes(dir.bytes);
  w.at["directory"] = dirPos;
  w.at["directorySize"] = dir.Size();
  // The header lies 976 bytes before the end of the file, as in version 4.
  const std::uint64_t h = file.Append(1024) + 48;
  w.at["header"] = h;
  file.I64LE(h + 0, f.fileStart);
  file.Wide(h + 16, f.text1, 80);
  file.F64LE(h + 176, f.clock);
  file.I64LE(h + 184, records);
  file.I64LE(h + 192, f.divisor);
  file.I64LE(h + 200, static_cast<std::int64_t>(f.sweeps.size()));
  file.I64LE(h + 208, f.fileValue);
  file.I64LE(h + 216, static_cast<std::int64_t>(dir.Size()));
  file.I64LE(h + 224, static_cast<std::int64_t>(dirPos));
  file.I64LE(h + 232, static_cast<std::int64_t>(sweepTable));
  file.I64LE(h + 240, static_cast<std::int64_t>(list));
  w.bytes = std::move(file.bytes);
  return w;
}

// ---------------------------------------------------------------- version 1

Written WriteV1(const V1File& f) {
  Written w;
  Image file;
  file.Append(48);
  file.Narrow(0, "Holmira", 8);
  // Version 1 stores its numbers big-endian, in the start header as well as in the directory and
  // the final header.
  file.U32BE(8, 1);
  file.U32BE(12, 1);
  const std::size_t C = f.channels.size();

  const AdditiveBlocks stored = StoreAdditiveBlocks(file, w, f.sweeps, 16);

  Image dir;
  dir.Append(16);
  const std::uint64_t channelTable = dir.Append(72 * C);
  w.at["channels"] = channelTable;
  for (std::size_t c = 0; c < C; ++c) {
    const std::uint64_t r = channelTable + 72 * c;
    const Calibration& k = f.channels[c].calibration;
    dir.F64BE(r + 0, k.maxValue);
    dir.F64BE(r + 8, k.minValue);
    // The cast keeps the two's complement pattern, so -32768 is stored as FF FF 80 00.
    dir.U32BE(r + 16, static_cast<std::uint32_t>(k.maxCount));
    dir.U32BE(r + 20, static_cast<std::uint32_t>(k.minCount));
    dir.F64BE(r + 32, k.gain);
    dir.Narrow(r + 40, f.channels[c].name, 8);
  }
  const std::uint64_t sweepTable = dir.Append(4 * f.sweeps.size());
  w.at["sweepTable"] = sweepTable;
  for (std::size_t wi = 0; wi < f.sweeps.size(); ++wi) {
    const V1Sweep& sw = f.sweeps[wi];
    // The sweep record has no offsets to its segments. They follow it directly, one after another,
    // so nothing else may be appended before the segment loop ends.
    const std::uint64_t rec = dir.Append(16);
    w.at[Key("sweep", {0, wi})] = rec;
    dir.U32BE(sweepTable + 4 * wi, static_cast<std::uint32_t>(rec));
    dir.U32BE(rec + 0, sw.start);
    dir.U32BE(rec + 4, static_cast<std::uint32_t>(sw.segments.size()));
    dir.U32BE(rec + 8, sw.samplesPerBlock);
    dir.U32BE(rec + 12, sw.value);
    for (std::size_t g = 0; g < sw.segments.size(); ++g) {
      const Segment& seg = sw.segments[g];
      // Channel 0 sets the block count for the whole segment, so the other channels should be
      // split into the same number of blocks.
      const std::size_t blocks = seg.blocks.empty() ? 0 : seg.blocks[0].size();
      const std::uint64_t srec = dir.Append(16 + 8 * blocks * C);
      w.at[Key("segment", {0, wi, g})] = srec;
      dir.U32BE(srec + 0, static_cast<std::uint32_t>(seg.start));
      dir.U32BE(srec + 4, static_cast<std::uint32_t>(SegmentSamples(seg)));
      dir.U32BE(srec + 8, static_cast<std::uint32_t>(blocks));
      // The entries form a grid of blocks * C. Where a channel has fewer blocks its entries are
      // not written, and blocks beyond the count stay out of the grid.
      for (std::size_t c = 0; c < C && c < stored[wi][g].size(); ++c) {
        for (std::size_t b = 0; b < blocks && b < stored[wi][g][c].size(); ++b) {
          // Channel by channel, then block by block: with three blocks, block 2 of channel 1 is
          // entry 5, at srec + 56.
          const std::uint64_t e = srec + 16 + 8 * (blocks * c + b);
          dir.U32BE(e + 0, static_cast<std::uint32_t>(stored[wi][g][c][b].size));
          dir.U32BE(e + 4, static_cast<std::uint32_t>(stored[wi][g][c][b].position));
        }
      }
    }
  }

  const std::uint64_t dirPos = file.AppendBytes(dir.bytes);
  w.at["directory"] = dirPos;
  w.at["directorySize"] = dir.Size();
  // Here the header begins with the last 1024 bytes themselves, without the 48 bytes skipped in
  // the other versions.
  const std::uint64_t h = file.Append(1024);
  w.at["header"] = h;
  file.F64BE(h + 16, f.clock);
  file.U32BE(h + 24, static_cast<std::uint32_t>(f.divisor));
  file.Narrow(h + 32, f.text1, 80);
  file.U32BE(h + 112, f.fileStart);
  file.U32BE(h + 120, static_cast<std::uint32_t>(dirPos));
  file.U32BE(h + 124, static_cast<std::uint32_t>(dir.Size()));
  file.U32BE(h + 128, static_cast<std::uint32_t>(sweepTable));
  // Unlike the version 5 and 4 headers, this one stores the offset of the channel table.
  file.U32BE(h + 132, static_cast<std::uint32_t>(channelTable));
  file.U32BE(h + 136, f.fileValue);
  file.U32BE(h + 144, f.blockBufferSize);
  file.U32BE(h + 148, f.blockValue);
  file.U32BE(h + 152, static_cast<std::uint32_t>(C));
  file.U32BE(h + 156, static_cast<std::uint32_t>(f.sweeps.size()));
  w.bytes = std::move(file.bytes);
  return w;
}

// ---------------------------------------------------------------- files

namespace {

// Memory-backed when the system has such a folder: the sweeps rewrite a
// file thousands of times, which a disk journal makes slow.
std::filesystem::path ScratchFolder() {
  std::error_code error;
  // The error_code overload turns a failed lookup into false instead of an exception. Existence is
  // not enough, because the folder must also be writable for this user.
  if (std::filesystem::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0)
    return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

}  // namespace

TempFile::TempFile(const Bytes& bytes, const std::string& name) {
  // mkdtemp overwrites the X characters in this string with the name it picks, so the string has
  // to be modifiable and is the real folder name only after the call.
  std::string pattern = (ScratchFolder() / "korvel-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  path_ = folder_ + "/" + name;
  std::ofstream out(path_, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the check after it also catches errors that show up only on the
  // final write.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path_);
  // Kept next to path_ because OpenKorvelFile takes a UTF-16 name.
  wide_ = plat::Utf8ToUtf16(path_);
}

TempFile::~TempFile() {
  std::error_code ignored;
  // Removes the folder with its contents. The error_code overload keeps a failed removal from
  // throwing out of the destructor.
  std::filesystem::remove_all(folder_, ignored);
}

// ---------------------------------------------------------------- builders

V5File OneSegmentV5(const std::vector<Block>& blocks, const Calibration& calibration) {
  V5File f;
  Sweep sweep;
  sweep.calibration = {calibration};
  Segment segment;
  // The outer list is by channel: the given blocks become channel 0, and the channels themselves
  // are those a default V5File has.
  segment.blocks = {blocks};
  sweep.segments = {segment};
  f.series = {Series{u"S", u"P", 0, {sweep}}};
  return f;
}

V4File OneSegmentV4(const std::vector<Block>& blocks, const Calibration& calibration) {
  V4File f;
  Sweep sweep;
  sweep.calibration = {calibration};
  Segment segment;
  segment.blocks = {blocks};
  sweep.segments = {segment};
  f.sweeps = {sweep};
  return f;
}

V2File OneSegmentV2(const std::vector<Block>& blocks, std::int64_t samplesPerBlock) {
  V2File f;
  // Relies on a default V2File having at least one channel. Version 2 keeps the block length with
  // the channel, while version 1 keeps it with the sweep.
  f.channels[0].samplesPerBlock = samplesPerBlock;
  Sweep sweep;
  Segment segment;
  segment.blocks = {blocks};
  sweep.segments = {segment};
  f.sweeps = {sweep};
  return f;
}

V1File OneSegmentV1(const std::vector<Block>& blocks, std::uint32_t samplesPerBlock) {
  V1File f;
  V1Sweep sweep;
  sweep.samplesPerBlock = samplesPerBlock;
  Segment segment;
  segment.blocks = {blocks};
  sweep.segments = {segment};
  f.sweeps = {sweep};
  return f;
}

// A xorshift generator, so the same count and seed give the same codes in each run. Its state must
// not be 0, as it would then stay 0; the large constant keeps small seeds away from that.
std::vector<std::int32_t> RampCodes(std::size_t count, std::int32_t seed) {
  std::vector<std::int32_t> codes(count);
  std::uint32_t x = 2463534242u + static_cast<std::uint32_t>(seed);
  std::int32_t v = 0;
  for (std::size_t i = 0; i < count; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // Mostly small steps, now and then a jump that needs the escape (and
    // that stays a 16-bit step, as the additive escape can only carry such).
    const std::int32_t step = (x % 16 == 0) ? static_cast<std::int32_t>(x % 60001) - 30000
                                            : static_cast<std::int32_t>(x % 255) - 127;
    // Because v is already in range, clamping can shorten a step but not lengthen it. The codes
    // therefore suit both encoders without causing a throw.
    v = std::clamp<std::int32_t>(v + step, -32768, 32767);
    codes[i] = v;
  }
  return codes;
}

// ---------------------------------------------------------------- walk

namespace {

// One scratch file, rewritten for every walk: the sweeps walk thousands of
// files, and a folder per file would cost more than the reading.
class ScratchFile {
 public:
  ScratchFile() : temp_(Bytes{}) {}
  const std::u16string& Write(const Bytes& bytes) {
    // Truncation matters because the path is reused: the tail of a longer earlier file would
    // otherwise remain behind a shorter one.
    std::ofstream out(temp_.Path(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + temp_.Path());
    return temp_.Name();
  }

 private:
  TempFile temp_;
};

}  // namespace

Walk WalkKorvelFile(const Bytes& bytes) {
  // Lives until the program ends, so calls share one file and must not run at the same time.
  static ScratchFile scratch;
  Walk walk;
  const std::u16string& name = scratch.Write(bytes);
  KorvelFile* file = nullptr;
  CreateKorvelFile(&file);
  // Keeps only the first nonzero status with its step name, and returns whether this call failed
  // so the caller can stop.
  auto fail = [&](int status, const char* step) {
    if (walk.status == 0 && status != 0) {
      walk.status = status;
      walk.step = step;
    }
    return status != 0;
  };
  // The way out once the reader object exists: it deletes the object and returns a copy of the
  // walk, with the samples read so far even after a failure.
  auto finish = [&]() {
    DeleteKorvelFile(file);
    return walk;
  };
  if (fail(OpenKorvelFile(file, name.c_str()), "open")) return finish();
  std::uint32_t series = 0, channels = 0;
  // Values the walk asks for but does not keep; only the status of those calls matters.
  double rate = 0, time = 0;
  if (fail(GetKorvelSeriesCount(file, &series), "series count")) return finish();
  if (fail(GetKorvelChannelCount(file, &channels), "channel count")) return finish();
  for (std::uint32_t s = 0; s < series; ++s) {
    // Selection goes from the outside in: a series before its sweeps are counted, a sweep before
    // its segments, and a segment before its samples are read.
    if (fail(SelectKorvelSeries(file, static_cast<std::int32_t>(s)), "select series"))
      return finish();
    if (fail(GetKorvelSeriesStartTime(file, &time), "series start")) return finish();
    if (fail(GetKorvelSampleRate(file, &rate), "sample rate")) return finish();
    std::uint32_t sweeps = 0;
    if (fail(GetKorvelSweepCount(file, &sweeps), "sweep count")) return finish();
    for (std::uint32_t w = 0; w < sweeps; ++w) {
      if (fail(SelectKorvelSweep(file, static_cast<std::int32_t>(w)), "select sweep"))
        return finish();
      std::uint32_t segments = 0;
      if (fail(GetKorvelSegmentCount(file, &segments), "segment count")) return finish();
      for (std::uint32_t g = 0; g < segments; ++g) {
        if (fail(SelectKorvelSegment(file, static_cast<std::int32_t>(g)), "select segment"))
          return finish();
        std::int64_t count = 0, start = 0;
        if (fail(GetKorvelSegmentSampleCount(file, &count), "sample count")) return finish();
        if (fail(GetKorvelSegmentStart(file, &start), "segment start")) return finish();
        if (fail(GetKorvelSweepStartTime(file, &time), "sweep start")) return finish();
        // A hostile count is read in part: the reader checks the whole range.
        count = std::min<std::int64_t>(count, 1 << 22);
        for (std::uint32_t c = 0; c < channels; ++c) {
          // The limit above is 4194304 samples, or 32 MiB of doubles for one channel.
          std::vector<double> samples(static_cast<std::size_t>(count));
          if (count > 0 && fail(ReadKorvelSamples(file, static_cast<std::int32_t>(c), 0,
                                                  static_cast<std::int32_t>(count), samples.data()),
                                "read samples"))
            return finish();
          // An empty segment is not read but still adds an empty vector, so a complete walk has
          // one entry for each channel of each segment visited, with the channel changing fastest.
          walk.samples.push_back(std::move(samples));
        }
      }
    }
  }
  return finish();
}

// ---------------------------------------------------------------- rich files

// Two series (the second with one sweep), two sweeps of two segments, two
// channels, blocks of uneven length, parameters and markers.
V5File RichV5() {
  V5File f;
  f.channels = {Channel{u"I", u"", u"A", 0}, Channel{u"V", u"", u"V", 1}};
  f.parameters = {Parameter{u"p", u"", u"", u"", 0, 0}};
  for (int s = 0; s < 2; ++s) {
    Series series{u"series", u"protocol", 1000 * s, {}};
    for (int w = 0; w < (s == 0 ? 2 : 1); ++w) {
      Sweep sweep;
      // The second channel gets its own range and gain, so mixing up the two channels'
      // calibrations changes the samples.
      sweep.calibration = {Calibration{}, Calibration{10, -10, 32767, -32768, 2}};
      sweep.parameters = {0.5 * w};
      for (int g = 0; g < 2; ++g) {
        Segment seg;
        seg.start = 500 * g;
        // The channels use different seeds (50 apart) and block lengths but equal totals: 300
        // codes split as 128, 128, 44 and as 100, 100, 100. SegmentSamples depends on that
        // equality.
        seg.blocks = {SplitIntoBlocks(RampCodes(300 + 10 * g, s * 100 + w * 10 + g), 128),
                      SplitIntoBlocks(RampCodes(300 + 10 * g, s * 100 + w * 10 + g + 50), 100)};
        sweep.segments.push_back(seg);
      }
      Marker m;
      m.code = 1;
      m.position = 10 * w;
      m.text = u"m";
      sweep.markerBlocks = {{m}};
      series.sweeps.push_back(sweep);
    }
    f.series.push_back(series);
  }
  return f;
}

V4File RichV4() {
  V4File f;
  f.channels = {u"I", u"V"};
  // Makes each sweep hold three calibration entries for two channels, which shifts the parameter
  // values and the sweep header. The sweeps list no calibrations, so the entries get the default.
  f.furtherCalibrations = 1;
  f.parameters = {Parameter{u"p", u"", u"", u"", 0, 0}};
  for (int w = 0; w < 2; ++w) {
    Sweep sweep;
    sweep.parameters = {1.0 * w};
    for (int g = 0; g < 2; ++g) {
      Segment seg;
      // 200 codes give four blocks (64, 64, 64, 8) in the first channel and three (90, 90, 20) in
      // the second.
      seg.blocks = {SplitIntoBlocks(RampCodes(200 + g, w * 10 + g), 64),
                    SplitIntoBlocks(RampCodes(200 + g, w * 10 + g + 5), 90)};
      sweep.segments.push_back(seg);
    }
    Marker m;
    // MarkerRecordsV4 uses this as an index, so it must name the one existing parameter for that
    // parameter's kind to apply.
    m.code = 0;
    m.text = u"t";
    sweep.markerBlocks = {{m}};
    f.sweeps.push_back(sweep);
  }
  return f;
}

V2File RichV2() {
  V2File f;
  f.channels = {V2Channel{Calibration{}, u"I", 100, 4096},
                V2Channel{Calibration{}, u"V", 100, 4096}};
  // Places a record with key 5 between the two channel records, so the list has three records for
  // two channels and a reader must tell them apart by key.
  f.extraRecords[1] = {V2Record{5, Bytes(24, 1)}};
  for (int w = 0; w < 2; ++w) {
    Sweep sweep;
    for (int g = 0; g < 2; ++g) {
      Segment seg;
      // Version 2 tables carry no sample count for a block, so the split at 100 has to match the
      // 100 given for the channels; 250 codes give 100, 100 and 50.
      seg.blocks = {SplitIntoBlocks(RampCodes(250 + g, w * 10 + g), 100),
                    SplitIntoBlocks(RampCodes(250 + g, w * 10 + g + 5), 100)};
      sweep.segments.push_back(seg);
    }
    f.sweeps.push_back(sweep);
  }
  return f;
}

V1File RichV1() {
  V1File f;
  f.channels = {V1Channel{Calibration{}, "I"}, V1Channel{Calibration{}, "V"}};
  f.blockBufferSize = 4096;
  for (int w = 0; w < 2; ++w) {
    V1Sweep sweep;
    // Must equal the split length used below, as no count is stored for single blocks.
    sweep.samplesPerBlock = 100;
    for (int g = 0; g < 2; ++g) {
      Segment seg;
      // Both channels are split alike, three blocks each, because a version 1 segment has one
      // block count for its channels.
      seg.blocks = {SplitIntoBlocks(RampCodes(250 + g, w * 10 + g), 100),
                    SplitIntoBlocks(RampCodes(250 + g, w * 10 + g + 5), 100)};
      sweep.segments.push_back(seg);
    }
    f.sweeps.push_back(sweep);
  }
  return f;
}

}  // namespace korvel_test
