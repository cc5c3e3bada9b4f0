// Sweep markers of the version 5 and version 4 readers: loading on sweep
// changes, stable sorting by position, the eight marker operations, and
// marker records that run outside the data they were loaded from.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "readers/common/reader_common.h"
#include "readers/korvel/korvel.h"
#include "readers/korvel/korvel_reader.h"
#include "tests/readers/korvel/korvel_fixture.h"

namespace korvel_test {
namespace {

// Sets the fields that the tests vary most and leaves the rest, such as the attachment size and
// index and the record length, at the defaults of Marker. A test that needs those assigns them
// before the marker goes into a block.
Marker MakeMarker(std::int64_t code, std::int64_t position, double value, std::u16string text = u"",
                  Bytes data = {}) {
  Marker m;
  m.code = code;
  m.position = position;
  m.value = value;
  m.text = std::move(text);
  m.data = std::move(data);
  return m;
}

// Builds one series of two sweeps with the same samples and attachments, of which only sweep 0 has
// markers. Sweep 1 lets a test leave sweep 0 and come back, or put marker questions to a sweep
// that has none.
V5File V5WithMarkers(std::vector<std::vector<Marker>> blocks, std::vector<Bytes> attachments = {}) {
  V5File f = OneSegmentV5({CodesBlock({1, 2, 3})});
  f.divisor = 1000;  // 10 kHz
  f.series[0].sweeps[0].markerBlocks = std::move(blocks);
  f.series[0].sweeps[0].attachments = std::move(attachments);
  // The copy is taken once sweep 0 is complete, since an earlier one would lack the attachments.
  // Clearing the marker blocks of the copy leaves those of sweep 0 alone.
  f.series[0].sweeps.push_back(f.series[0].sweeps[0]);
  f.series[0].sweeps[1].markerBlocks.clear();
  return f;
}

// Positions 30, 10, 30 in the file are listed 10, 30 (the first), 30.
TEST(KorvelMarkers, SortedByPositionKeepingFileOrder) {
  // In file order the codes 1, 2, 3, 4 have the positions 30, 10, 30 and -5, spread over two
  // blocks. The lowest position stands last, in the second block, so sorting each block by itself
  // would not pass. A negative position is accepted.
  V5File f = V5WithMarkers({{MakeMarker(1, 30, 0.5, u"first"), MakeMarker(2, 10, 1.5)},
                            {MakeMarker(3, 30, 2.5, u"second"), MakeMarker(4, -5, 3.5)}});
  Opened o(WriteV5(f).bytes);
  ASSERT_EQ(o.status, 0);
  KorvelReader* r = o.Reader();
  ASSERT_EQ(r->SelectSeriesSweep(0, 0), 0);
  std::uint32_t count = 0;
  ASSERT_EQ(r->GetMarkerCount(&count), 0);
  ASSERT_EQ(count, 4u);
  std::uint32_t codes[4];
  ASSERT_EQ(r->GetMarkerCodes(0, 4, codes), 0);
  // The sorted positions -5, 10, 30, 30 belong to codes 4, 2, 1, 3. Codes 1 and 3 tie at 30 and
  // stay in file order although they come from different blocks.
  EXPECT_EQ(std::vector<std::uint32_t>(codes, codes + 4), (std::vector<std::uint32_t>{4, 2, 1, 3}));
  double values[4], times[4];
  ASSERT_EQ(r->GetMarkerValues(0, 4, values), 0);
  EXPECT_EQ(std::vector<double>(values, values + 4), (std::vector<double>{3.5, 1.5, 0.5, 2.5}));
  // The arguments are a start index and a count, so this covers markers 1 to 3. At 10 kHz position
  // 10 is 10 / 10000 = 0.001 s and position 30 is 0.003 s.
  ASSERT_EQ(r->GetMarkerTimes(1, 3, times), 0);
  EXPECT_DOUBLE_EQ(times[0], 0.001);
  EXPECT_DOUBLE_EQ(times[1], 0.003);
  char16_t text[16];
  ASSERT_EQ(r->GetMarkerText(2, text, 16), 0);
  EXPECT_EQ(std::u16string(text), u"first");
  ASSERT_EQ(r->GetMarkerText(3, text, 16), 0);
  EXPECT_EQ(std::u16string(text), u"second");
}

TEST(KorvelMarkers, InfoTextDataAndAttachment) {
  // A code of 70000 does not fit in 16 bits, where it would become 4464, so the check below also
  // shows that codes keep their full width.
  Marker withAttachment = MakeMarker(70000, 2500, -1.25, u"hello", Bytes{1, 2, 3, 4, 5});
  // The size is one less than the 7 bytes of attachment 1, and the index is not 0. Reading the
  // wrong block, or the whole block instead of the marker's size, would therefore show.
  withAttachment.attachmentSize = 6;
  withAttachment.attachmentIndex = 1;
  V5File f = V5WithMarkers({{withAttachment}}, {Bytes{9, 9}, Bytes{10, 11, 12, 13, 14, 15, 16}});
  Opened o(WriteV5(f).bytes);
  ASSERT_EQ(o.status, 0);
  KorvelReader* r = o.Reader();
  ASSERT_EQ(r->SelectSeriesSweep(0, 0), 0);
  std::uint32_t code = 0, textLength = 0, dataSize = 0;
  std::int64_t position = 0, attachment = 0;
  double value = 0;
  ASSERT_EQ(r->GetMarkerInfo(0, &code, &position, &value, &textLength, &dataSize, &attachment), 0);
  EXPECT_EQ(code, 70000u);
  EXPECT_EQ(position, 2500);
  EXPECT_EQ(value, -1.25);
  EXPECT_EQ(textLength, 6u);  // with its NUL
  EXPECT_EQ(dataSize, 5u);
  EXPECT_EQ(attachment, 6);
  double t = 0;
  ASSERT_EQ(r->GetMarkerTimes(0, 1, &t), 0);
  // Position 2500 at 10 kHz is 2500 / 10000 = 0.25 s.
  EXPECT_DOUBLE_EQ(t, 0.25);

  // Text: the first min(length, text length) - 1 characters.
  std::u16string text(10, u'#');
  ASSERT_EQ(r->GetMarkerText(0, text.data(), 3), 0);
  // Room for 3 gives two letters and a NUL, and the fourth character must still be the filler. The
  // expected string needs its explicit length of 4, or it would end at the NUL inside it.
  EXPECT_EQ(text.substr(0, 4), std::u16string(u"he\0#", 4));
  ASSERT_EQ(r->GetMarkerText(0, text.data(), 10), 0);
  EXPECT_EQ(std::u16string(text.c_str()), u"hello");
  Bytes data(8, 0xAA);
  ASSERT_EQ(r->GetMarkerData(0, data.data(), 3), 0);
  // Data has no terminator: exactly min(3, 5) bytes are copied and the filler behind them stays.
  EXPECT_EQ(data, (Bytes{1, 2, 3, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));
  ASSERT_EQ(r->GetMarkerData(0, data.data(), 8), 0);
  EXPECT_EQ(data, (Bytes{1, 2, 3, 4, 5, 0xAA, 0xAA, 0xAA}));
  Bytes att(10, 0);
  ASSERT_EQ(r->ReadMarkerAttachment(0, att.data(), 10), 0);
  // Although the buffer has room for 10 bytes, the marker's size of 6 ends the copy, so the 16 at
  // the end of the stored block does not appear.
  EXPECT_EQ(att, (Bytes{10, 11, 12, 13, 14, 15, 0, 0, 0, 0}));
  // Without this reset the bytes of the full read would still be there and hide a short read that
  // writes too much.
  att.assign(10, 0);
  ASSERT_EQ(r->ReadMarkerAttachment(0, att.data(), 2), 0);
  EXPECT_EQ(att, (Bytes{10, 11, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// Missing selections are reported before ranges are looked at: first the series, then the sweep.
// With two markers, a range is valid when its start is at most 2 and its end does not pass 2.
TEST(KorvelMarkers, IndexesAndRanges) {
  V5File f = V5WithMarkers({{MakeMarker(1, 1, 0), MakeMarker(2, 2, 0)}});
  Opened o(WriteV5(f).bytes);
  ASSERT_EQ(o.status, 0);
  KorvelReader* r = o.Reader();
  std::uint32_t codes[4] = {77, 77, 77, 77};
  double d[4];
  char16_t text[4];
  std::uint8_t byte = 0;
  EXPECT_EQ(r->GetMarkerCodes(0, 1, codes), kKorvelNoSeriesSelected);
  ASSERT_EQ(r->SelectSeries(0), 0);
  EXPECT_EQ(r->GetMarkerCodes(0, 1, codes), kKorvelNoSweepSelected);
  ASSERT_EQ(r->SelectSweep(0), 0);
  // A start equal to the marker count is allowed as long as nothing is asked for; with a count of
  // 1 the same start is refused.
  EXPECT_EQ(r->GetMarkerCodes(2, 0, codes), 0);
  EXPECT_EQ(r->GetMarkerCodes(2, 1, codes), kKorvelInvalidMarker);
  EXPECT_EQ(r->GetMarkerCodes(1, 2, codes), kKorvelInvalidMarker);
  EXPECT_EQ(r->GetMarkerCodes(-1, 1, codes), kKorvelInvalidMarker);
  // A negative count is treated as an empty request, not as an error. The next check shows that no
  // call so far has written to the array.
  EXPECT_EQ(r->GetMarkerCodes(0, -1, codes), 0);
  EXPECT_EQ(codes[0], 77u);
  EXPECT_EQ(r->GetMarkerTimes(1, 2, d), kKorvelInvalidMarker);
  // Start 3 lies beyond the end position 2, so it is invalid even with a count of 0.
  EXPECT_EQ(r->GetMarkerValues(3, 0, d), kKorvelInvalidMarker);
  EXPECT_EQ(r->GetMarkerInfo(2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            kKorvelInvalidMarker);
  EXPECT_EQ(r->GetMarkerText(-1, text, 4), kKorvelInvalidMarker);
  EXPECT_EQ(r->GetMarkerData(2, &byte, 1), kKorvelInvalidMarker);
  EXPECT_EQ(r->ReadMarkerAttachment(2, &byte, 1), kKorvelInvalidMarker);
  // A marker without text gives the empty text.
  text[0] = u'#';
  EXPECT_EQ(r->GetMarkerText(0, text, 4), 0);
  EXPECT_EQ(text[0], u'\0');

  // The other sweep has no marker blocks: no markers, every index is invalid.
  ASSERT_EQ(r->SelectSweep(1), 0);
  std::uint32_t n = 9;
  ASSERT_EQ(r->GetMarkerCount(&n), 0);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(r->GetMarkerInfo(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            kKorvelInvalidMarker);
  // For an empty list, start 0 equals the marker count, so an empty range is still valid while a
  // question about marker 0 is not.
  EXPECT_EQ(r->GetMarkerCodes(0, 0, codes), 0);
}

// Mutations of the marker records of sweep 0 (a block of two markers with
// an attachment table of one block). Each leaves the sweep selected, with
// its samples, and without markers: every marker question reports why.
struct MarkerDamage {
  const char* name;
  // Changes the model before it is written, so the writer stores the damaged values.
  std::function<void(V5File&)> change;
  // The status that each marker question must give while the sweep stays usable.
  int status;
};

class KorvelMarkerDamage : public ::testing::TestWithParam<MarkerDamage> {};

// A failed marker load does not fail the sweep selection. The reader keeps the load status and
// gives it as the answer to each marker question until another sweep is selected.
TEST_P(KorvelMarkerDamage, TheSweepIsSelectedAndTheMarkerQuestionsReport) {
  Marker a = MakeMarker(1, 5, 0, u"ab", Bytes{1});
  Marker b = MakeMarker(2, 6, 0);
  // Marker b refers to the only attachment block, so index 1 is just past the table, and emptying
  // the table leaves index 0 without a target.
  b.attachmentSize = 3;
  b.attachmentIndex = 0;
  V5File f = V5WithMarkers({{a, b}}, {Bytes{7, 7, 7}});
  GetParam().change(f);
  Opened o(WriteV5(f).bytes);
  ASSERT_EQ(o.status, 0);
  KorvelReader* r = o.Reader();
  ASSERT_EQ(r->SelectSeries(0), 0);
  EXPECT_EQ(r->SelectSweep(0), 0);
  std::uint32_t n = 9;
  EXPECT_EQ(r->GetMarkerCount(&n), GetParam().status);
  EXPECT_EQ(n, 9u) << "nothing is answered";
  std::uint32_t code = 0;
  double d[2] = {};
  char16_t text[4] = {};
  std::uint8_t byte = 0;
  EXPECT_EQ(r->GetMarkerInfo(0, &code, nullptr, nullptr, nullptr, nullptr, nullptr), GetParam().status);
  // An empty range gives 0 on an undamaged sweep, so the error here shows that the load status is
  // checked before the range.
  EXPECT_EQ(r->GetMarkerCodes(0, 0, &code), GetParam().status);
  EXPECT_EQ(r->GetMarkerTimes(0, 0, d), GetParam().status);
  EXPECT_EQ(r->GetMarkerValues(0, 0, d), GetParam().status);
  EXPECT_EQ(r->GetMarkerText(0, text, 4), GetParam().status);
  EXPECT_EQ(r->GetMarkerData(0, &byte, 1), GetParam().status);
  EXPECT_EQ(r->ReadMarkerAttachment(0, &byte, 1), GetParam().status);
  // The samples of the sweep are there.
  ASSERT_EQ(r->SelectSegment(0), 0);
  double v[3];
  ASSERT_EQ(r->ReadSamples(0, 0, 3, v), 0);
  EXPECT_EQ(v[2], 3.0);
  // Another sweep loads its own markers; coming back loads these again.
  EXPECT_EQ(r->SelectSweep(1), 0);
  EXPECT_EQ(r->GetMarkerCount(&n), 0);
  EXPECT_EQ(r->SelectSeriesSweepSegment(0, 0, 0), 0);
  EXPECT_EQ(r->GetMarkerCount(&n), GetParam().status);
}

// Returns a reference into the model, so edits made through it reach the written file. The first
// block of sweep 0 must exist.
auto& Markers(V5File& f) { return f.series[0].sweeps[0].markerBlocks[0]; }

// The numbers sit just outside or far outside the limits: a count of 3 for two records, attachment
// index 1 for a table of one. A zero record length matters because a walk that steps by the length
// would never advance. A block too large for the marker buffer gives the general kKorvelCorrupted,
// while faults in the records give kKorvelMarkersCorrupted.
INSTANTIATE_TEST_SUITE_P(
    Cases, KorvelMarkerDamage,
    ::testing::Values(
        MarkerDamage{"RecordRunsPastData", [](V5File& f) { Markers(f)[0].length = 10000; },
                     kKorvelMarkersCorrupted},
        MarkerDamage{"RecordLengthBelowFixedPart", [](V5File& f) { Markers(f)[0].length = 8; },
                     kKorvelMarkersCorrupted},
        MarkerDamage{"RecordLengthZero", [](V5File& f) { Markers(f)[0].length = 0; },
                     kKorvelMarkersCorrupted},
        MarkerDamage{"MoreMarkersThanRecords",
                     [](V5File& f) { f.series[0].sweeps[0].markerCounts = {3}; },
                     kKorvelMarkersCorrupted},
        MarkerDamage{"HugeMarkerCount",
                     [](V5File& f) { f.series[0].sweeps[0].markerCounts = {0x7FFFFFFF}; },
                     kKorvelMarkersCorrupted},
        MarkerDamage{"AttachmentIndexBeyondTable",
                     [](V5File& f) { Markers(f)[1].attachmentIndex = 1; }, kKorvelMarkersCorrupted},
        MarkerDamage{"AttachmentTableEmpty",
                     [](V5File& f) { f.series[0].sweeps[0].attachments.clear(); },
                     kKorvelMarkersCorrupted},
        MarkerDamage{"MarkerBlockLargerThanBuffer", [](V5File& f) { f.markerBufferSize = 100; },
                     kKorvelCorrupted}),
    [](const ::testing::TestParamInfo<MarkerDamage>& info) {
      // GoogleTest makes this part of the test name, so the names must be unique and made of
      // letters, digits or underscores.
      return std::string(info.param.name);
    });

// Damage written into the stored file rather than the model.
TEST(KorvelMarkerDamageInFile, EntriesAndRecordsOutsideTheirBounds) {
  Marker a = MakeMarker(1, 5, 0, u"ab", Bytes{1});
  const V5File f = V5WithMarkers({{a}});
  struct Case {
    const char* name;
    std::function<void(Written&)> damage;
    int status;
  };
  // DirI64 overwrites a value in the directory and FileI64 one in a stored block, each at an
  // offset from the named item. Damage to the directory values is reported as kKorvelCorrupted,
  // damage to the text or data size inside a record as kKorvelMarkersCorrupted.
  const Case cases[] = {
      {"MarkerBytesBeyondStoredBlock",
       [](Written& w) { w.DirI64("sweepHeader0.0", 528 + 16, 1000); }, kKorvelCorrupted},
      {"StoredSizeBelowHead", [](Written& w) { w.DirI64("sweepHeader0.0", 528, 63); },
       kKorvelCorrupted},
      {"BlockBeyondFileEnd",
       [](Written& w) {
         // The file's own size is the first offset past its last byte, so the block lies outside
         // whatever the length of the file.
         w.DirI64("sweepHeader0.0", 528 + 24, static_cast<std::int64_t>(w.bytes.size()));
       },
       kKorvelCorrupted},
      {"BlockEntriesOutsideDirectory",
       [](Written& w) { w.DirI64("sweepHeader0.0", 520, 0x7FFFFFFF); }, kKorvelCorrupted},
      {"TextLengthBeyondData",
       [](Written& w) { w.FileI64("markerBlock0.0.0", 64 + 32, 0x40000000); },
       kKorvelMarkersCorrupted},
      {"DataSizeBeyondData", [](Written& w) { w.FileI64("markerBlock0.0.0", 64 + 40, 100); },
       kKorvelMarkersCorrupted},
      {"AttachmentTableOutsideDirectory",
       [](Written& w) {
         // This case changes both the marker record and the sweep header. The expected status is
         // the one for the directory, not the one for records.
         w.FileI64("markerBlock0.0.0", 64 + 48, 5);
         w.DirI64("sweepHeader0.0", 504, 0x7FFFFFF0);
       },
       kKorvelCorrupted},
  };
  for (const Case& c : cases) {
    // The damage is done in place, so each case starts from a newly written file.
    Written w = WriteV5(f);
    c.damage(w);
    Opened o(w.bytes);
    ASSERT_EQ(o.status, 0) << c.name;
    EXPECT_EQ(o.Reader()->SelectSeriesSweep(0, 0), 0) << c.name;
    std::uint32_t n = 9;
    EXPECT_EQ(o.Reader()->GetMarkerCount(&n), c.status) << c.name;
  }
}

TEST(KorvelMarkers, AttachmentOutsideItsBlockIsCorrupted) {
  Marker m = MakeMarker(1, 5, 0);
  // The size is not compared with the stored block when the markers are loaded, only when the
  // attachment is read. A read of 64 is cut to 50 bytes, which the 3 stored bytes can't supply,
  // while a read of 3 stays inside the block and succeeds.
  m.attachmentSize = 50;  // the stored attachment holds 3 bytes
  V5File f = V5WithMarkers({{m}}, {Bytes{7, 7, 7}});
  Opened o(WriteV5(f).bytes);
  ASSERT_EQ(o.status, 0);
  ASSERT_EQ(o.Reader()->SelectSeriesSweep(0, 0), 0);
  Bytes buffer(64, 0);
  EXPECT_EQ(o.Reader()->ReadMarkerAttachment(0, buffer.data(), 64), kKorvelCorrupted);
  EXPECT_EQ(o.Reader()->ReadMarkerAttachment(0, buffer.data(), 3), 0);
  EXPECT_EQ(buffer[2], 7);
}

// Version 4: the kind of a marker comes from its parameter descriptor.
V4File V4WithMarkers(std::vector<Marker> markers, std::vector<Bytes> attachments = {}) {
  V4File f = OneSegmentV4({CodesBlock({1, 2, 3})});
  f.divisor = 1000;
  // The code of a marker is an index into this list, and the last number of the entry sets the
  // kind: 0 for text, 4 for data, 2 for an attachment. The order of the entries therefore matters
  // to the tests.
  f.parameters = {Parameter{u"text", u"", u"", u"", 0, 0}, Parameter{u"data", u"", u"", u"", 0, 4},
                  Parameter{u"attachment", u"", u"", u"", 0, 2}};
  f.sweeps[0].markerBlocks = {std::move(markers)};
  f.sweeps[0].attachments = std::move(attachments);
  return f;
}

TEST(KorvelV4Markers, KindsFromDescriptors) {
  Marker text = MakeMarker(0, 300, 1, u"note");
  Marker data = MakeMarker(1, 100, 2, u"", Bytes{1, 2, 3, 4, 5, 6});
  Marker attached = MakeMarker(2, 200, 3);
  attached.attachmentSize = 4;
  attached.attachmentIndex = 0;
  Marker none = MakeMarker(2, 400, 4);
  none.attachmentSize = 4;
  // This index means that the marker has no attachment block. It is not taken as an index beyond
  // the table, so the other markers still load.
  none.attachmentIndex = 0xFFFFFFFF;
  Opened o(WriteV4(V4WithMarkers({text, data, attached, none}, {Bytes{5, 6, 7, 8}})).bytes);
  ASSERT_EQ(o.status, 0);
  KorvelReader* r = o.Reader();
  std::uint32_t n = 0;
  // No series has to be selected in version 4, so the missing sweep is the first thing reported.
  EXPECT_EQ(r->GetMarkerCount(&n), kKorvelNoSweepSelected);
  ASSERT_EQ(r->SelectSweep(0), 0);
  ASSERT_EQ(r->GetMarkerCount(&n), 0);
  ASSERT_EQ(n, 4u);
  // Sorted: data (100), attachment (200), text (300), none (400).
  std::uint32_t codes[4];
  ASSERT_EQ(r->GetMarkerCodes(0, 4, codes), 0);
  EXPECT_EQ(std::vector<std::uint32_t>(codes, codes + 4), (std::vector<std::uint32_t>{1, 2, 0, 2}));

  // The 9s make sure that the zeros checked below were written by the call and not left from the
  // start.
  std::uint32_t code = 0, textLength = 9, dataSize = 9;
  std::int64_t position = 0, attachment = 9;
  double value = 0;
  ASSERT_EQ(r->GetMarkerInfo(0, &code, &position, &value, &textLength, &dataSize, &attachment), 0);
  EXPECT_EQ(textLength, 0u);
  EXPECT_EQ(dataSize, 6u);
  EXPECT_EQ(attachment, 0);
  char16_t buffer[8] = {u'#', u'#'};
  ASSERT_EQ(r->GetMarkerText(0, buffer, 8), 0);
  // Asking a data marker for text succeeds and leaves the buffer alone. This differs from version
  // 5, where a marker with an empty text writes a NUL.
  EXPECT_EQ(buffer[0], u'#');
  Bytes bytes(8, 0);
  ASSERT_EQ(r->GetMarkerData(0, bytes.data(), 8), 0);
  EXPECT_EQ(bytes, (Bytes{1, 2, 3, 4, 5, 6, 0, 0}));

  ASSERT_EQ(r->GetMarkerInfo(1, &code, &position, &value, &textLength, &dataSize, &attachment), 0);
  EXPECT_EQ(attachment, 4);
  EXPECT_EQ(dataSize, 0u);
  bytes.assign(8, 0);
  ASSERT_EQ(r->ReadMarkerAttachment(1, bytes.data(), 8), 0);
  EXPECT_EQ(bytes, (Bytes{5, 6, 7, 8, 0, 0, 0, 0}));
  bytes.assign(8, 0);
  ASSERT_EQ(r->GetMarkerData(1, bytes.data(), 8), 0);
  // An attachment marker has no inline data, so its attachment bytes must not turn up here.
  EXPECT_EQ(bytes, Bytes(8, 0));

  ASSERT_EQ(r->GetMarkerInfo(2, &code, &position, &value, &textLength, &dataSize, &attachment), 0);
  EXPECT_EQ(textLength, 5u);
  ASSERT_EQ(r->GetMarkerText(2, buffer, 8), 0);
  EXPECT_EQ(std::u16string(buffer), u"note");
  ASSERT_EQ(r->GetMarkerText(2, buffer, 3), 0);
  EXPECT_EQ(std::u16string(buffer), u"no");

  // No attachment block: nothing is read.
  bytes.assign(8, 0xCC);
  ASSERT_EQ(r->ReadMarkerAttachment(3, bytes.data(), 8), 0);
  EXPECT_EQ(bytes, Bytes(8, 0xCC));
  double t = 0;
  ASSERT_EQ(r->GetMarkerTimes(3, 1, &t), 0);
  // Position 400 at 10 kHz is 400 / 10000 = 0.04 s.
  EXPECT_DOUBLE_EQ(t, 0.04);
}

TEST(KorvelV4Markers, DescriptorIndexBeyondParametersIsCorrupted) {
  // There are three descriptors, with indexes 0 to 2, so code 3 is the first one without a
  // descriptor.
  Opened o(WriteV4(V4WithMarkers({MakeMarker(3, 1, 0)})).bytes);
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(o.Reader()->SelectSweep(0), 0);
  std::uint32_t n = 9;
  EXPECT_EQ(o.Reader()->GetMarkerCount(&n), kKorvelMarkersCorrupted);
}

TEST(KorvelV4Markers, TextPayloadBeyondDataIsCorrupted) {
  Written w = WriteV4(V4WithMarkers({MakeMarker(0, 1, 0, u"abc")}));
  // At two bytes a unit the claimed text takes 200 bytes, far more than the record has.
  w.FileI64("markerBlock0.0.0", 64 + 32, 100);  // 100 units of text in a 54-byte record
  Opened o(w.bytes);
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(o.Reader()->SelectSweep(0), 0);
  std::uint32_t n = 9;
  EXPECT_EQ(o.Reader()->GetMarkerCount(&n), kKorvelMarkersCorrupted);
}

TEST(KorvelMarkers, OutOfMemoryWhileLoading) {
  V5File f = V5WithMarkers({{MakeMarker(1, 5, 0)}});
  Opened o(WriteV5(f).bytes);
  ASSERT_EQ(o.status, 0);
  ASSERT_EQ(o.Reader()->SelectSeries(0), 0);
  // Round 1 fails the first allocation of the load and round 2 the second. Both must leave the
  // sweep selected and the error kept for the marker questions.
  for (long n = 1; n <= 2; ++n) {
    ArmReaderAllocationFailure(n);  // the marker data, then the marker list
    EXPECT_EQ(o.Reader()->SelectSweep(0), 0) << n;
    // Disarmed at once, so that the failure can't hit the calls that follow.
    ArmReaderAllocationFailure(0);
    std::uint32_t count = 9;
    EXPECT_EQ(o.Reader()->GetMarkerCount(&count), kKorvelOutOfMemory) << n;
    // Selecting the series again makes the next SelectSweep(0) load the markers anew, which the
    // success after the loop depends on.
    ASSERT_EQ(o.Reader()->SelectSeries(0), 0);
  }
  ASSERT_EQ(o.Reader()->SelectSweep(0), 0);
  std::uint32_t count = 0;
  ASSERT_EQ(o.Reader()->GetMarkerCount(&count), 0);
  EXPECT_EQ(count, 1u);
}

}  // namespace
}  // namespace korvel_test
