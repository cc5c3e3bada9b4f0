// Writers of synthetic Korvel files for the tests, from the tests' own
// layout tables (never from the reader's constants), and a walker that reads
// a whole file through the flat interface.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "readers/korvel/korvel.h"
#include "readers/korvel/korvel_reader.h"

namespace korvel_test {

using Bytes = std::vector<std::uint8_t>;

// A growing byte image with explicit byte-order stores at absolute offsets.
class Image {
 public:
  Bytes bytes;

  std::uint64_t Size() const { return bytes.size(); }
  void Reserve(std::uint64_t end) {
    if (bytes.size() < end) bytes.resize(end, 0);
  }
  // Appends `size` zero bytes and returns where they start.
  std::uint64_t Append(std::uint64_t size) {
    const std::uint64_t at = bytes.size();
    bytes.resize(at + size, 0);
    return at;
  }
  std::uint64_t AppendBytes(const Bytes& data) {
    const std::uint64_t at = Append(data.size());
    std::copy(data.begin(), data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return at;
  }
  void U8(std::uint64_t at, std::uint8_t v);
  void U16LE(std::uint64_t at, std::uint16_t v);
  void U32LE(std::uint64_t at, std::uint32_t v);
  void U32BE(std::uint64_t at, std::uint32_t v);
  void I64LE(std::uint64_t at, std::int64_t v);
  void F64LE(std::uint64_t at, double v);
  void F64BE(std::uint64_t at, double v);
  // UTF-16LE text, NUL-terminated when it is shorter than the field.
  void Wide(std::uint64_t at, const std::u16string& text, std::uint64_t fieldUnits);
  // 8-bit text, NUL-terminated when it is shorter than the field.
  void Narrow(std::uint64_t at, const std::string& text, std::uint64_t fieldBytes);
  void Raw(std::uint64_t at, const Bytes& data);
};

// Block codes as the writers store them: a step of -127..127 is one byte;
// anything else is 0x80 and a big-endian 16-bit word that holds the value
// itself (version 5 and 4) or the step (version 2 and 1).
Bytes EncodeCodesReplace(const std::vector<std::int32_t>& codes);
Bytes EncodeCodesAdd(const std::vector<std::int32_t>& codes);

// Calibration that maps code c to the value c.
struct Calibration {
  double maxValue = 32767;
  double minValue = -32768;
  std::int64_t maxCount = 32767;
  std::int64_t minCount = -32768;
  double gain = 1;
};

// One stored sample block: its codes (coded by the writer) or its coded
// bytes as given, with the sample count that the block entry states.
struct Block {
  std::vector<std::int32_t> codes;
  Bytes coded;                    // used instead of codes when not empty
  std::int64_t sampleCount = -1;  // -1: the number of codes
};

inline Block CodesBlock(std::vector<std::int32_t> codes) {
  Block b;
  b.codes = std::move(codes);
  return b;
}
inline Block CodedBlock(Bytes coded, std::int64_t sampleCount) {
  Block b;
  b.coded = std::move(coded);
  b.sampleCount = sampleCount;
  return b;
}

struct Segment {
  std::int64_t start = 0;
  std::int64_t sampleCount = -1;           // -1: the samples of channel 0's blocks
  std::vector<std::vector<Block>> blocks;  // per channel
};

// Version 5 marker record (version 4: `code` is the descriptor index and the
// payload is the text, the data or `attachmentSize` by the descriptor's kind).
// A non-empty text is stored with a terminating NUL (counted in its length).
struct Marker {
  std::int64_t code = 0;
  std::int64_t position = 0;
  double value = 0;
  std::u16string text;
  Bytes data;
  std::int64_t attachmentSize = 0;
  std::uint32_t attachmentIndex = 0;
  std::int64_t length = -1;  // record length; -1: the record's own size
};

struct Sweep {
  std::vector<Calibration> calibration;  // per channel (missing ones: identity)
  std::vector<double> parameters;
  std::u16string name, text2, text3;
  std::int64_t start = 0;
  std::int64_t value = 0;
  std::vector<Segment> segments;
  std::vector<std::vector<Marker>> markerBlocks;
  std::vector<std::int64_t> markerCounts;  // per block; missing: the block's markers
  std::vector<Bytes> attachments;          // one stored block each
};

struct Series {
  std::u16string name, protocol;
  std::int64_t start = 0;
  std::vector<Sweep> sweeps;
};

struct Channel {
  std::u16string name, text2, units;
  std::int64_t attribute = 0;
};

struct Parameter {
  std::u16string text1, text2, text3, text4;
  std::int64_t value = 0;  // version 5 descriptor value
  std::int64_t kind = 0;   // version 4 marker kind
};

// Where the writer put things, for tests that damage one field:
// "header", "directory", "series<s>", "sweep<s>.<w>" (sweep record start),
// "sweepHeader<s>.<w>", "segment<s>.<w>.<g>", "blocks<s>.<w>.<g>.<c>" (block
// table), "block<s>.<w>.<g>.<c>.<b>" (stored block), "markerBlock<s>.<w>.<k>",
// "attachments<s>.<w>" (table), "channels" (channel table or list). Header
// and stored blocks are file positions; the rest are directory offsets.
// Version 4, 2 and 1 files use series 0 in the names.
struct Written {
  Bytes bytes;
  std::map<std::string, std::uint64_t> at;
  std::uint64_t At(const std::string& name) const;
  // Stores into the file image: a directory offset or a file position.
  void DirI64(const std::string& name, std::uint64_t offset, std::int64_t v);
  void DirU32BE(const std::string& name, std::uint64_t offset, std::uint32_t v);
  void DirF64(const std::string& name, std::uint64_t offset, double v);
  void FileI64(const std::string& name, std::uint64_t offset, std::int64_t v);
  void FileU32BE(const std::string& name, std::uint64_t offset, std::uint32_t v);
  void FileU8(const std::string& name, std::uint64_t offset, std::uint8_t v);
};

struct V5File {
  std::string signature = "Holmira";
  std::uint32_t subVersion = 0;
  std::int64_t fileStart = 0;
  std::u16string text1, text2;
  double clock = 1e7;
  std::int64_t divisor = 1000;  // 10 kHz
  std::vector<Channel> channels{Channel{u"I", u"", u"A", 0}};
  std::vector<Parameter> parameters;
  std::int64_t blockBufferSize = 8192;
  std::int64_t blockValue = 0;
  std::int64_t markerBufferSize = 8192;
  std::int64_t fileValue = 0;
  std::vector<Series> series;
};
Written WriteV5(const V5File& file);

struct V4File {
  std::string signature = "Holmira";
  std::int64_t fileStart = 0;
  std::u16string text1, text2;
  double clock = 1e7;
  std::int64_t divisor = 1000;
  std::vector<std::u16string> channels{u"I"};
  std::int64_t furtherCalibrations = 0;
  std::vector<Parameter> parameters;
  std::int64_t blockBufferSize = 8192;
  std::int64_t blockValue = 0;
  std::int64_t markerBufferSize = 8192;
  std::int64_t fileValue = 0;
  std::vector<Sweep> sweeps;
};
Written WriteV4(const V4File& file);

// Version 2: a channel record list; `extraRecords` are other records put
// before the channel record of the same index (key, payload bytes).
struct V2Channel {
  Calibration calibration;
  std::u16string name;
  std::int64_t samplesPerBlock = 1000;
  std::int64_t blockBufferSize = 8192;
};
struct V2Record {
  std::int64_t key;
  Bytes payload;
};
struct V2File {
  std::int64_t fileStart = 0;
  std::u16string text1;
  double clock = 1e7;
  std::int64_t divisor = 1000;
  std::vector<V2Channel> channels{V2Channel{}};
  std::map<int, std::vector<V2Record>> extraRecords;  // before channel n
  std::int64_t fileValue = 0;
  std::vector<Sweep> sweeps;  // segments with blocks; start, value used
};
Written WriteV2(const V2File& file);

struct V1Channel {
  Calibration calibration;
  std::string name;  // 8-bit (Mac) bytes, up to 8
};
struct V1Sweep {
  std::uint32_t start = 0;  // seconds since 1904
  std::uint32_t samplesPerBlock = 1000;
  std::uint32_t value = 0;
  std::vector<Segment> segments;  // every channel must have the same block count
};
struct V1File {
  double clock = 1e7;
  std::int32_t divisor = 1000;
  std::string text1;
  std::uint32_t fileStart = 0;
  std::uint32_t fileValue = 0;
  std::uint32_t blockBufferSize = 8192;
  std::uint32_t blockValue = 0;
  std::vector<V1Channel> channels{V1Channel{}};
  std::vector<V1Sweep> sweeps;
};
Written WriteV1(const V1File& file);

// Splits codes into blocks of `perBlock` samples.
std::vector<Block> SplitIntoBlocks(const std::vector<std::int32_t>& codes, std::size_t perBlock);

// A file of each layout with two channels, two sweeps of two segments,
// blocks of uneven length and, where the layout has them, parameters,
// markers and other records; version 5 has a second series of one sweep.
V5File RichV5();
V4File RichV4();
V2File RichV2();
V1File RichV1();

// A file in a fresh temporary folder; removed by the destructor.
class TempFile {
 public:
  explicit TempFile(const Bytes& bytes, const std::string& name = "k.dat");
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::u16string& Name() const { return wide_; }
  const std::string& Path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
  std::u16string wide_;
};

// Everything a file yields through the flat interface: per series, sweep,
// segment and channel, the samples. `status` is the first failing status
// (0 when all went through) and `step` names the call that gave it.
struct Walk {
  int status = 0;
  std::string step;
  std::vector<std::vector<double>> samples;  // one per segment and channel, in walk order
};
Walk WalkKorvelFile(const Bytes& bytes);

// A file written to disk and opened through the flat interface.
struct Opened {
  TempFile temp;
  KorvelFile* file = nullptr;
  int status = 0;
  explicit Opened(const Bytes& bytes) : temp(bytes) {
    CreateKorvelFile(&file);
    status = OpenKorvelFile(file, temp.Name().c_str());
  }
  ~Opened() { DeleteKorvelFile(file); }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  KorvelReader* Reader() const { return GetKorvelFileReader(file); }
};

// Files of one series, one sweep and one segment whose channel 0 holds the
// given blocks (version 5 and 4), or the given codes split into blocks of
// the sweep's nominal length (version 2 and 1).
V5File OneSegmentV5(const std::vector<Block>& blocks, const Calibration& calibration = {});
V4File OneSegmentV4(const std::vector<Block>& blocks, const Calibration& calibration = {});
V2File OneSegmentV2(const std::vector<Block>& blocks, std::int64_t samplesPerBlock = 1000);
V1File OneSegmentV1(const std::vector<Block>& blocks, std::uint32_t samplesPerBlock = 1000);

// Codes that exercise both the one-byte steps and the escapes.
std::vector<std::int32_t> RampCodes(std::size_t count, std::int32_t seed = 0);

}  // namespace korvel_test
