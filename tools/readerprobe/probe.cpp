#include "tools/readerprobe/probe.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/sys/sys.h"
#include "tools/probe_json/probe_json.h"

// Korvel is recognised by its signature, before Pulse takes any ".dat" file.
const ProbeFormat kProbeFormats[] = {
    {"ABF", RecogniseAbf, DescribeAbf},
    {"Korvel", RecogniseKorvel, DescribeKorvel},
    {"Pulse", RecognisePulse, DescribePulse},
};
const std::size_t kProbeFormatCount = sizeof kProbeFormats / sizeof kProbeFormats[0];

std::string JsonNumber(double value) {
  if (!std::isfinite(value)) return "null";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  if (ec != std::errc()) return "null";
  std::string s(buf, end);
  // Keep numbers recognisable as reals ("0.0" rather than "0").
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

std::string Cp1252ToUtf8Text(const char* text) {
  // Code page 1252 differs from Latin-1 only in 0x80-0x9F.
  static const char16_t kHigh[32] = {
      0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    char32_t c = *p;
    if (c >= 0x80 && c < 0xA0) c = kHigh[c - 0x80];
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

namespace {

std::string FailureJson(int status, const std::string& text) {
  return "{\"status\": " + std::to_string(status) + ", \"text\": " + QuotedJson(text) + "}";
}

std::string ResultJson(const ProbeResult& r) {
  std::string s = "{\"format\": " + QuotedJson(r.format) + ", \"version\": " + QuotedJson(r.version) +
                  ", \"interval\": " + JsonNumber(r.interval) + ", \"channels\": [";
  for (std::size_t i = 0; i < r.channels.size(); ++i) {
    if (i) s += ", ";
    s += "{\"name\": " + QuotedJson(r.channels[i].name) + ", \"units\": " + QuotedJson(r.channels[i].units) + "}";
  }
  s += "], \"sweeps\": [";
  auto list = [](const std::vector<double>& v) {
    std::string t = "[";
    for (std::size_t i = 0; i < v.size(); ++i) t += (i ? ", " : "") + JsonNumber(v[i]);
    return t + "]";
  };
  for (std::size_t i = 0; i < r.sweeps.size(); ++i) {
    const ProbeSweep& w = r.sweeps[i];
    if (i) s += ", ";
    s += "{\"samples\": " + std::to_string(w.samples) + ", \"start\": " + JsonNumber(w.start) +
         ", \"first\": " + list(w.first) + ", \"last\": " + list(w.last) + ", \"mean\": " + list(w.mean) + "}";
  }
  return s + "]}";
}

}  // namespace

std::string ProbeSampleFile(const char* path, bool* ok) {
  *ok = false;
  std::uint8_t head[512];
  std::size_t size = 0;
  // Opened as the programs open a file, so only a regular file is read: a
  // FIFO or a device is left to the readers' refusal instead of being
  // waited on or read for ever.
  plat::FileHandle file = plat::kNoFile;
  if (plat::OpenFile(path, plat::FileAccess::Read, &file) == 0) {
    size = sizeof head;
    if (plat::ReadFile(file, head, &size) != 0) size = 0;
    plat::CloseFile(file);
  }
  for (std::size_t i = 0; i < kProbeFormatCount; ++i) {
    const ProbeFormat& format = kProbeFormats[i];
    if (!format.recognise(head, size, path)) continue;
    ProbeResult result;
    ProbeFailure failure;
    if (!format.describe(path, &result, &failure)) return FailureJson(failure.status, failure.text);
    *ok = true;
    return ResultJson(result);
  }
  // Nothing claims the file: let the first reader say what it thinks of it
  // (a missing file gets the system's text this way).
  ProbeResult result;
  ProbeFailure failure;
  if (kProbeFormatCount > 0 && !kProbeFormats[0].describe(path, &result, &failure))
    return FailureJson(failure.status, failure.text);
  return FailureJson(-1, "No reader recognises this file.");
}
