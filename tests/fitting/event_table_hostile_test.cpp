// Damaged and hostile event tables: each either reads, with its levels
// derived, or is refused by its message with the tables left empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fitting/fit_document_fixture.h"

namespace {

// A version-5 table of one data file whose one event line is given.
std::string WithEvent(const char* event) {
  // The one sweep is number 1 and lasts 1 s, with a single segment from 0 to 1. An event line
  // reads as sweep, time, amplitude before, amplitude after, level and tag value, so an event
  // naming sweep 1 has its sweep and the value under test decides the outcome.
  return Lines({"5", "File", "Undefined", "Sweeps", "1\t1\t0\t1\t0\t0", "Segments", "1\t1\t0\t1", "Events", event});
}

// A row with read true expects no message, and a refused row expects exactly one, so read and
// messageId must be changed together.
struct HostileCase {
  const char* claim;
  std::string text;
  bool read;
  int messageId;  // 0: none
};

TEST(FitEventTableHostileTest, HostileValuesAreRefusedOrReadWithoutHarm) {
  // The path comes to 301 characters, the slash included. The six numbers after it fill a
  // version-5 pClamp line, which leaves the length as the fault.
  const std::string longPath = "pClamp6\t/" + std::string(300, 'p') + "\t1\t1\t1\t1\t0\t1";
  // Several rows come in pairs around a limit: 2147483647 reads as a level while 2147483648 is
  // refused as a sweep number, and 1e100 reads while -1e101 is refused. The binary row passes its
  // length, 35 bytes, beside the literal, so the two must be edited together.
  const std::vector<HostileCase> cases = {
      {"a time that is not a number", WithEvent("1\tnan\t0\t1e-12\t1\t0"), false, 320},
      {"a time beyond the doubles", WithEvent("1\t1e999\t0\t1e-12\t1\t0"), false, 320},
      {"a level number at the top of the integers", WithEvent("1\t0.3\t2e-12\t0\t2147483647\t0"), true, 0},
      {"a level number at the bottom of the integers", WithEvent("1\t0.3\t0\t2e-12\t-2147483648\t0"), true, 0},
      {"a sweep number beyond the integers", WithEvent("2147483648\t0.3\t0\t2e-12\t1\t0"), false, 320},
      {"a negative time", WithEvent("1\t-0.5\t0\t2e-12\t1\t0"), true, 0},
      // Values no recording holds: beyond them the sums of squares in pA
      // and ms would leave the doubles.
      {"an amplitude of 1e300 A", WithEvent("1\t0.3\t0\t1e300\t1\t0"), false, 320},
      {"the most negative amplitude", WithEvent("1\t0.3\t-1.7976931348623157e308\t0\t1\t0"), false, 320},
      {"a time of 1e300 s", WithEvent("1\t1e300\t0\t2e-12\t1\t0"), false, 320},
      {"a tag value of -1e101", WithEvent("1\t0.3\t0\t2e-12\t1\t-1e101"), false, 320},
      {"a sweep of 1e300 s",
       Lines({"5", "File", "Undefined", "Sweeps", "1\t1e300\t0\t1\t0\t0", "Segments", "Events"}), false, 320},
      {"a segment end of 1e300 s",
       Lines({"5", "File", "Undefined", "Sweeps", "1\t1\t0\t1\t0\t0", "Segments", "1\t1\t0\t1e300", "Events"}),
       false, 320},
      {"an unversioned amplitude of 1e300 A", Lines({"1 0.01 0 5 2e-12 5 1", "1 0.02 2e-12 5 1e300 5 0"}), false,
       320},
      {"the largest values a table takes",
       Lines({"5", "File", "Undefined", "Sweeps", "1\t1e100\t-1e100\t1e100\t-1e100\t1e100", "Segments",
              "1\t1\t-1e100\t1e100", "Events", "1\t-1e100\t-1e100\t1e100\t1\t-1e100",
              "1\t1e100\t1e100\t-1e100\t0\t1e100"}),
       true, 0},
      {"a path longer than a path buffer",
       Lines({"5", "File", longPath.c_str(), "Sweeps", "Segments", "Events"}), false, 320},
      {"a negative segment count",
       Lines({"5", "File", "Undefined", "Sweeps", "1\t1\t0\t1\t0\t0", "Segments", "1\t-1", "Events"}), false, 320},
      {"a sweep count beyond the sweep lines",
       Lines({"2", "Files", "2147483647", "Sweeps", "1 0 1 0 1 0 0", "Events", "1 0.5 0 1e-12 1 0"}), false, 323},
      {"a negative sweep count", Lines({"2", "Files", "-1", "Sweeps", "Events", "1 0.5 0 1e-12 1 0"}), false, 320},
      {"an unversioned sweep number that skips past the sweep table",
       Lines({"2000000000 0.01 0 5 2e-12 5 1"}), false, 307},
      {"events out of time order", Lines({"5", "File", "Undefined", "Sweeps", "1\t1\t0\t1\t0\t0", "Segments",
                                          "Events", "1\t0.6\t0\t2e-12\t1\t0", "1\t0.2\t2e-12\t0\t0\t0",
                                          "1\t0.4\t0\t2e-12\t1\t0"}),
       true, 0},
      {"File keywords without data files", Lines({"5", "File", "File", "File"}), false, 320},
      {"a binary line", std::string("5\r\nFile\r\nUndefined\r\nSweeps\r\n\x01\xff\x80\t\x7f\r\n", 35), false, 320},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.claim);
    // A new document for each case starts with empty tables, so the zero sum below shows that a
    // refused read left nothing.
    FitDocumentFixture f;
    EXPECT_EQ(f.Read(c.text), c.read);
    const FitDocumentState& d = *f.document();
    if (!c.read) {
      EXPECT_EQ(d.files.count + d.sweeps.count + d.events.count + d.levels.count, 0);
    }
    // Out-of-order events are the hard case: taken as written, 0.6 followed by 0.2 would give a
    // level of -0.4 s. After a refusal there are no levels and the loop does nothing.
    for (std::int32_t i = 0; i < d.levels.count; ++i) EXPECT_GE(d.levels.pointers[i]->duration, 0.0);
    if (c.messageId == 0) {
      EXPECT_TRUE(f.messages().empty());
    } else {
      // The assertion guards the index below, and its failure ends the whole test, later cases
      // included.
      ASSERT_EQ(f.messages().size(), 1u);
      EXPECT_EQ(f.messages()[0].stringId, c.messageId);
    }
  }
}

}  // namespace
