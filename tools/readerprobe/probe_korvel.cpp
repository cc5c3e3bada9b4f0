/*
 * Recognises a Korvel file by its leading signature and flattens its series, sweeps and segments
 * into one list of probe sweeps. The reader holds the current selection, so series, sweep and
 * segment must be selected in that order before the calls that depend on them. Samples are read in
 * bounded pieces through one buffer shared by all channels, while the sum runs on across the
 * pieces. A nonzero status from a checked call stops the walk and returns through Fail.
 */
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/sys/sys.h"
#include "readers/korvel/korvel.h"
#include "readers/korvel/korvel_reader.h"
#include "tools/readerprobe/probe.h"

// The compared lengths, 8 and 7, are one more than the letters in each word, so the terminating
// zero byte must be in the file too. A longer word with the same beginning doesn't match.
bool RecogniseKorvel(const std::uint8_t* head, std::size_t size, const char*) {
  return size >= 8 && (std::memcmp(head, "Holmira", 8) == 0 || std::memcmp(head, "MORVAL", 7) == 0);
}

namespace {

struct KorvelCloser {
  void operator()(KorvelFile* f) const { DeleteKorvelFile(f); }
};

bool Fail(KorvelFile* f, int status, ProbeFailure* failure) {
  char16_t wide[64];
  GetKorvelStatusText(f, status, wide, 64);
  failure->status = status;
  failure->text = plat::Utf16ToUtf8(wide);
  return false;
}

}  // namespace

// Every segment of every sweep of every series is one probe sweep; its start
// is counted from the file's start.
bool DescribeKorvel(const char* path, ProbeResult* result, ProbeFailure* failure) {
  KorvelFile* raw = nullptr;
  CreateKorvelFile(&raw);
  // Creation is judged by the pointer, not by a returned status, so the out-of-memory code is
  // supplied here.
  if (raw == nullptr) return Fail(nullptr, kKorvelOutOfMemory, failure);
  std::unique_ptr<KorvelFile, KorvelCloser> file(raw);
  KorvelFile* f = file.get();
  const std::u16string name = plat::Utf8ToUtf16(path);
  if (int s = OpenKorvelFile(f, name.c_str())) return Fail(f, s, failure);
  // The reader is reached through the open file and isn't deleted here; only the file has an
  // owner.
  KorvelReader* reader = GetKorvelFileReader(f);

  result->format = "Korvel";
  result->version = std::to_string(reader->GetFormatVersion());
  std::uint32_t channels = 0, series = 0;
  if (int s = GetKorvelChannelCount(f, &channels)) return Fail(f, s, failure);
  if (int s = GetKorvelSeriesCount(f, &series)) return Fail(f, s, failure);
  std::vector<double> buffer;
  // Series, sweeps and segments are all selected by numbers counted from 0. Status variables
  // inside this loop are called st because s is the series number.
  for (std::uint32_t s = 0; s < series; ++s) {
    double seriesStart = 0, rate = 0;
    std::uint32_t sweeps = 0;
    if (int st = SelectKorvelSeries(f, static_cast<std::int32_t>(s))) return Fail(f, st, failure);
    if (int st = GetKorvelSeriesStartTime(f, &seriesStart)) return Fail(f, st, failure);
    if (int st = GetKorvelSampleRate(f, &rate)) return Fail(f, st, failure);
    if (int st = GetKorvelSweepCount(f, &sweeps)) return Fail(f, st, failure);
    result->interval = 1.0 / rate;
    for (std::uint32_t w = 0; w < sweeps; ++w) {
      double sweepStart = 0;
      std::uint32_t segments = 0;
      if (int st = SelectKorvelSweep(f, static_cast<std::int32_t>(w))) return Fail(f, st, failure);
      if (int st = GetKorvelSweepStartTime(f, &sweepStart)) return Fail(f, st, failure);
      if (int st = GetKorvelSegmentCount(f, &segments)) return Fail(f, st, failure);
      // Units are part of the calibration, which some layouts keep per sweep.
      if (result->channels.empty()) {
        // The list is filled once a sweep has been selected, and later sweeps find it filled and
        // skip this. A file with no sweeps therefore ends with an empty channel list.
        for (std::uint32_t c = 0; c < channels; ++c) {
          // Zero filling makes both texts empty strings until a call writes to them.
          char16_t channelName[33] = {}, units[17] = {};
          double gain = 0;
          std::uint32_t attribute = 0;
          if (int st = GetKorvelChannelName(f, static_cast<std::int32_t>(c), channelName, 33,
                                            nullptr, 0))
            return Fail(f, st, failure);
          reader->GetChannelGain(static_cast<std::int32_t>(c), &gain, units, 17, &attribute);
          result->channels.push_back({plat::Utf16ToUtf8(channelName), plat::Utf16ToUtf8(units)});
        }
      }
      for (std::uint32_t g = 0; g < segments; ++g) {
        std::int64_t samples = 0, start = 0;
        if (int st = SelectKorvelSegment(f, static_cast<std::int32_t>(g)))
          return Fail(f, st, failure);
        if (int st = GetKorvelSegmentSampleCount(f, &samples)) return Fail(f, st, failure);
        if (int st = GetKorvelSegmentStart(f, &start)) return Fail(f, st, failure);
        ProbeSweep sweep;
        sweep.samples = static_cast<std::uint64_t>(samples);
        // The segment start is a sample count, so dividing by the rate turns it into seconds. With
        // a series start of 100 s, a sweep start of 2.5 s and a segment start of 500 samples at
        // 1000 per second, the result is 103 s.
        sweep.start = seriesStart + sweepStart + static_cast<double>(start) / rate;
        // Read in pieces, so that a segment's claimed length never sizes a buffer.
        constexpr std::int64_t kPiece = 1 << 20;
        buffer.resize(static_cast<std::size_t>(std::min(samples, kPiece)));
        for (std::uint32_t c = 0; c < channels && samples > 0; ++c) {
          double sum = 0;
          for (std::int64_t at = 0; at < samples; at += kPiece) {
            // The last piece may be shorter. For 2,500,000 samples, n is 1,048,576 twice and then
            // 402,848.
            const std::int64_t n = std::min(kPiece, samples - at);
            if (int st = ReadKorvelSamples(f, static_cast<std::int32_t>(c),
                                           static_cast<std::int32_t>(at),
                                           static_cast<std::int32_t>(n), buffer.data()))
              return Fail(f, st, failure);
            if (at == 0) sweep.first.push_back(buffer.front());
            for (std::int64_t i = 0; i < n; ++i) sum += buffer[static_cast<std::size_t>(i)];
            // The last value is at n - 1, not at the buffer's end: after a short final piece the
            // rest of the buffer still holds samples of the piece before.
            if (at + n == samples) sweep.last.push_back(buffer[static_cast<std::size_t>(n - 1)]);
          }
          sweep.mean.push_back(sum / static_cast<double>(samples));
        }
        // A segment with no samples also gets here, with its start set and no first, last or mean
        // values.
        result->sweeps.push_back(std::move(sweep));
      }
    }
  }
  return true;
}
