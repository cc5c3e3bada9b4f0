/*
 * Recognises a Pulse recording by file extension or leading bytes, and describes the whole set as
 * one flat list of sweeps. DescribePulse walks groups, series and sweeps, selecting each level
 * before it queries the next, because the reader's calls refer to the current selection. Channel
 * counts are asked for per sweep, so the channel list is built only after the walk, from the
 * largest count seen. A failing status leaves through Fail, and the owner then deletes the set.
 */
#include "readers/common/reader_common.h"
#include "readers/pulse/pulse_reader.h"
#include "tools/readerprobe/probe.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Any member of a set names it; a bundled recording is claimed too, so that
// the reader can say why it refuses it.
bool RecognisePulse(const std::uint8_t* head, std::size_t size, const char* path) {
  std::string name = path;
  // Searching for the slash as well keeps a dot in a directory name from counting: "run.dat" gives
  // ".dat", but "set.dat/run" stops at the slash and gives no extension.
  std::size_t dot = name.find_last_of("./");
  std::string extension = dot != std::string::npos && name[dot] == '.' ? name.substr(dot) : "";
  // The extension alone is enough, whatever the first bytes are. The comparison is case-sensitive,
  // so ".DAT" has to match by content below.
  if (extension == ".pul" || extension == ".pgf" || extension == ".dat" || extension == ".sol")
    return true;
  // The first two signatures are the same four letters in opposite byte order.
  return size >= 4 && (std::memcmp(head, "eerT", 4) == 0 || std::memcmp(head, "Tree", 4) == 0 ||
                       std::memcmp(head, "DAT2", 4) == 0);
}

namespace {

struct PulseCloser {
  void operator()(PulseFileSet* set) const { DeletePulseFileSet(set); }
};

bool Fail(PulseFileSet* set, PulseStatus status, ProbeFailure* failure) {
  char16_t wide[64];
  GetPulseStatusText(set, status, wide, 64);
  char narrow[256];
  ConvertWideToAnsi(wide, narrow, sizeof narrow);
  failure->status = status;
  failure->text = narrow;
  return false;
}

}  // namespace

// Sweeps in tree order; a sweep's start is counted from the start of the set.
bool DescribePulse(const char* path, ProbeResult* result, ProbeFailure* failure) {
  PulseFileSet* raw = nullptr;
  if (PulseStatus s = CreatePulseFileSet(&raw)) return Fail(nullptr, s, failure);
  std::unique_ptr<PulseFileSet, PulseCloser> owner(raw);
  PulseFileSet* set = owner.get();
  std::vector<char16_t> name(std::strlen(path) + 1);
  ConvertAnsiToWide(path, name.data(), static_cast<std::int32_t>(name.size()));
  if (PulseStatus s = OpenPulseFileSet(set, name.data())) return Fail(set, s, failure);

  result->format = "Pulse";
  // Starting at 1 means that at least one channel is listed, even for a set without sweeps.
  std::uint32_t groups = 0, channels = 1;
  if (PulseStatus s = GetPulseGroupCount(set, &groups)) return Fail(set, s, failure);
  std::vector<double> buffer;
  // Groups, series and sweeps are counted from 1, but channels from 0.
  for (std::uint32_t g = 1; g <= groups; ++g) {
    std::uint32_t series = 0;
    if (PulseStatus s = SelectPulseGroup(set, std::int32_t(g))) return Fail(set, s, failure);
    if (PulseStatus s = GetPulseSeriesCount(set, &series)) return Fail(set, s, failure);
    for (std::uint32_t r = 1; r <= series; ++r) {
      std::uint32_t sweeps = 0;
      double seriesStart = 0;
      if (PulseStatus s = SelectPulseSeries(set, std::int32_t(r))) return Fail(set, s, failure);
      if (PulseStatus s = GetPulseSeriesStartTime(set, &seriesStart)) return Fail(set, s, failure);
      if (PulseStatus s = GetPulseSweepCount(set, &sweeps)) return Fail(set, s, failure);
      // The interval comes from the first series that has sweeps. Once it is nonzero, later series
      // leave it alone.
      if (sweeps > 0 && result->interval == 0) {
        if (PulseStatus s = GetPulseSampleInterval(set, &result->interval)) return Fail(set, s, failure);
      }
      for (std::uint32_t w = 1; w <= sweeps; ++w) {
        ProbeSweep sweep;
        std::uint32_t samples = 0, count = 0;
        double start = 0, dataStart = 0;
        if (PulseStatus s = SelectPulseSweep(set, std::int32_t(w))) return Fail(set, s, failure);
        if (PulseStatus s = GetPulseChannelCount(set, &count)) return Fail(set, s, failure);
        if (PulseStatus s = GetPulseSweepSampleCount(set, &samples)) return Fail(set, s, failure);
        if (PulseStatus s = GetPulseSweepTimes(set, &start, &dataStart)) return Fail(set, s, failure);
        sweep.samples = samples;
        sweep.start = seriesStart + start;
        // Sizing the buffer to exactly this sweep makes back() its last sample and keeps values of
        // a longer earlier sweep out of the sum.
        buffer.resize(samples);
        // This uses the sweep's own channel count, so a sweep with fewer channels than others has
        // shorter value lists.
        for (std::uint32_t c = 0; c < count && samples > 0; ++c) {
          if (PulseStatus s = ReadPulseSamples(set, std::int32_t(c), 0, std::int32_t(samples), buffer.data()))
            return Fail(set, s, failure);
          double sum = 0;
          for (double v : buffer) sum += v;
          sweep.first.push_back(buffer.front());
          sweep.last.push_back(buffer.back());
          sweep.mean.push_back(sum / samples);
        }
        // Keeps the maximum: sweeps with 1, 3 and 2 channels give 3.
        if (count > channels) channels = count;
        result->sweeps.push_back(std::move(sweep));
      }
    }
  }
  // The names are made up from the index and the units stay empty; three channels become "Channel
  // 0" to "Channel 2".
  for (std::uint32_t c = 0; c < channels; ++c) result->channels.push_back({"Channel " + std::to_string(c), ""});
  return true;
}
