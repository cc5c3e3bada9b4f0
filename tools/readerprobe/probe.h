// readerprobe: opens a sample file through the reader library and describes
// it as one JSON object (format, version, interval, channels, and per sweep
// the sample count, start time and first, last and mean value of every
// channel, all in SI units).
//
// Adding a reader: write a ProbeFormat (recognise + describe, see
// probe_abf.cpp) and add one row to kProbeFormats in probe.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ProbeChannel {
  std::string name;   // UTF-8
  std::string units;  // UTF-8, as the reader returns them
};

struct ProbeSweep {
  std::uint64_t samples = 0;
  double start = 0;                // seconds
  std::vector<double> first, last, mean;  // one per channel
};

struct ProbeResult {
  std::string format;   // "ABF", ...
  std::string version;  // the format version as text
  double interval = 0;  // seconds between samples of one channel
  std::vector<ProbeChannel> channels;
  std::vector<ProbeSweep> sweeps;
};

struct ProbeFailure {
  int status = 0;    // the reader's status code
  std::string text;  // the reader's text for it, UTF-8
};

struct ProbeFormat {
  const char* name;
  // True when the file looks like this format: `head` holds the file's first
  // bytes (up to 512), `path` is its UTF-8 name.
  bool (*recognise)(const std::uint8_t* head, std::size_t size, const char* path);
  // Describes the file; false with *failure filled when the reader refuses it.
  bool (*describe)(const char* path, ProbeResult* result, ProbeFailure* failure);
};

// The describers of the formats (one source per reader).
bool RecogniseAbf(const std::uint8_t* head, std::size_t size, const char* path);
bool DescribeAbf(const char* path, ProbeResult* result, ProbeFailure* failure);
bool RecogniseKorvel(const std::uint8_t* head, std::size_t size, const char* path);
bool DescribeKorvel(const char* path, ProbeResult* result, ProbeFailure* failure);
bool RecognisePulse(const std::uint8_t* head, std::size_t size, const char* path);
bool DescribePulse(const char* path, ProbeResult* result, ProbeFailure* failure);

// The format table (first match wins) and its length.
extern const ProbeFormat kProbeFormats[];
extern const std::size_t kProbeFormatCount;

// Runs the probe on `path` and returns the JSON text (one line, no newline).
// *ok is false when the file was refused ({"status": N, "text": "..."}).
std::string ProbeSampleFile(const char* path, bool* ok);

// A number as the describers write it: always recognisable as a real, null
// when it is not finite.
std::string JsonNumber(double value);
// 8-bit Windows text (code page 1252) to UTF-8.
std::string Cp1252ToUtf8Text(const char* text);
