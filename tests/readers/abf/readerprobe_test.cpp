// The reader probe's JSON, through its library and as a command.
#include "tests/readers/abf/abf_test_util.h"
#include "tests/support/bound_socket.h"
#include "tools/readerprobe/probe.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace abftest {
namespace {

// The numbers of the JSON array that follows `key` (e.g. "\"first\": [").
std::vector<double> NumbersAfter(const std::string& json, const std::string& key, std::size_t from = 0) {
  // The first ] after the key bounds the parse, so the array must be flat. An absent key gives an
  // empty vector, which the caller's size check turns into a failure.
  std::vector<double> out;
  std::size_t at = json.find(key, from);
  if (at == std::string::npos) return out;
  const char* p = json.data() + at + key.size();
  const char* end = json.data() + json.find(']', at);
  while (p < end) {
    while (p < end && (*p == ' ' || *p == ',')) ++p;
    double v;
    // from_chars ignores the locale and needs no terminating null. It stops at the first item that
    // is no number, so the size of the result shows how far it got.
    auto [next, ec] = std::from_chars(p, end, v);
    if (ec != std::errc()) break;
    out.push_back(v);
    p = next;
  }
  return out;
}

TEST(ReaderProbe, DescribesAnAbfFile) {
  Abf1File spec;
  spec.channels = 2;
  spec.sweeps = 2;
  spec.samples = 4;
  Abf1Image im = MakeAbf1(spec);
  // Quotes have to come out escaped in the JSON, and the single byte B5 as the two UTF-8 bytes C2
  // B5.
  im.header.Text(v1::sADCChannelName, 10, "I \"q\" \xB5");
  // Each units field is 8 bytes wide, so offset 8 is the second channel. The prefix must vanish
  // from the output, which says "V", and turn up in the values as a factor of 1e-6.
  im.header.Text(v1::sADCUnits + 8, 8, "\xB5V");
  // Puts sweep 2 at 1.5, the text used below to find its part of the JSON.
  im.header.F32(v1::fEpisodeStartToStart, 1.5f);
  TempFile file(im.Build());
  bool ok = false;
  std::string json = ProbeSampleFile(file.path().c_str(), &ok);
  ASSERT_TRUE(ok) << json;
  EXPECT_EQ(json.rfind("{\"format\": \"ABF\", \"version\": \"1.83\", \"interval\": 1e-04, \"channels\": "
                       "[{\"name\": \"I \\\"q\\\" \xC2\xB5\", \"units\": \"A\"}, {\"name\": \"IN 1\", \"units\": \"V\"}], "
                       "\"sweeps\": [{\"samples\": 4, \"start\": 0.0, \"first\": [",
                       0),
            0u)
      << json;
  // One raw count is 10 / 32768 of the channel's unit; the last factor takes it to SI.
  const double pA = 10.0 / 32768 * 1e-12, uV = 10.0 / 32768 * 1e-6;
  std::size_t second = json.find("\"start\": 1.5");
  ASSERT_NE(second, std::string::npos) << json;
  struct Case {
    const char* key;
    // Where the search begins: 0 finds the array of sweep 1, and second the first such array after
    // the start of sweep 2.
    std::size_t from;
    int sweep;
    std::vector<double> expected;
  } cases[] = {
      {"\"first\": [", 0, 1, {RawInt(1, 0, 0) * pA, RawInt(1, 1, 0) * uV}},
      {"\"last\": [", 0, 1, {RawInt(1, 0, 3) * pA, RawInt(1, 1, 3) * uV}},
      {"\"mean\": [", 0, 1,
       {(RawInt(1, 0, 0) + RawInt(1, 0, 1) + RawInt(1, 0, 2) + RawInt(1, 0, 3)) * pA / 4,
        (RawInt(1, 1, 0) + RawInt(1, 1, 1) + RawInt(1, 1, 2) + RawInt(1, 1, 3)) * uV / 4}},
      {"\"first\": [", second, 2, {RawInt(2, 0, 0) * pA, RawInt(2, 1, 0) * uV}},
  };
  for (const Case& c : cases) {
    std::vector<double> got = NumbersAfter(json, c.key, c.from);
    ASSERT_EQ(got.size(), c.expected.size()) << c.key;
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_NEAR(got[i], c.expected[i], std::fabs(c.expected[i]) * 1e-12) << c.key << " sweep " << c.sweep;
  }
}

// A refused file gives the reader's status and text. A FIFO, a socket or a
// device is refused at once, as the readers refuse it, never waited on or
// read for ever, with the reason a save of the same path gives. (The alarm
// ends a test that would hang.)
TEST(ReaderProbe, RefusedFilesGiveStatusAndText) {
  TempFile notAbf({'h', 'e', 'l', 'l', 'o'}, ".txt");
  const std::string fifo = notAbf.path() + ".abf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const BoundSocket socket(notAbf.path() + ".sock.abf");
  const std::string& socketPath = socket.path();
  Abf1Image bad = MakeAbf1({});
  // A channel count of zero is enough to make an otherwise complete image count as corrupted.
  bad.header.I16(v1::nADCNumChannels, 0);
  TempFile corrupted(bad.Build());
  struct Case {
    std::string path;
    std::string json;
  } cases[] = {
      {"/nonexistent-folder/x.abf", "{\"status\": 1, \"text\": \"No such file or directory\"}"},
      {notAbf.path(), "{\"status\": 17, \"text\": \"ABF: Invalid file type.\"}"},
      {corrupted.path(), "{\"status\": 4, \"text\": \"ABF: The file is corrupted.\"}"},
      {fifo, "{\"status\": 1, \"text\": \"Not a regular file (a device, a FIFO or a socket)\"}"},
      {socketPath, "{\"status\": 1, \"text\": \"Not a regular file (a device, a FIFO or a socket)\"}"},
      {"/dev/zero", "{\"status\": 1, \"text\": \"Not a regular file (a device, a FIFO or a socket)\"}"},
  };
  ::alarm(60);
  // The alarm covers all cases together and is cancelled after the loop, so it cannot strike a
  // later test of this process.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Starts as true, so that the false expected below has to come from the probe.
    bool ok = true;
    EXPECT_EQ(ProbeSampleFile(c.path.c_str(), &ok), c.json);
    EXPECT_FALSE(ok);
  }
  ::alarm(0);
  ::unlink(fifo.c_str());
}

TEST(ReaderProbe, CommandPrintsOneLineAndExitsWithItsStatus) {
  TempFile good(MakeAbf1({}).Build());
  const std::string fifo = good.path() + ".fifo.abf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string argument;
    int exitCode;
    std::string start;
  } cases[] = {
      {good.path(), 0, "{\"format\": \"ABF\""},
      {"/nonexistent-folder/x.abf", 1, "{\"status\": 1,"},
      {fifo, 1, "{\"status\": 1,"},
  };
  for (const Case& c : cases) {
    // A probe that waits on its file for ever ends with the timeout's code.
    std::string command =
        "timeout 60 " + std::string(HOLMIRA_BINARY_DIR) + "/tools/readerprobe/readerprobe '" + c.argument + "'";
    // The shell runs the command, and the single quotes keep the path one argument. timeout hands
    // on the probe's own exit code, or gives 124 when the time is up, which matches none of the
    // cases.
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    // pclose returns a wait status, not an exit code, hence the WIFEXITED and WEXITSTATUS macros.
    int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << command;
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << out;
    EXPECT_EQ(out.rfind(c.start, 0), 0u) << out;
    // The first line break must also be the last character. Empty output would pass this line, as
    // both sides are then npos, but it fails the prefix check before it.
    EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line";
  }
  ::unlink(fifo.c_str());
}

}  // namespace
}  // namespace abftest
