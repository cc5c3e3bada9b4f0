// Every query of an open ABF file, for the tests of hostile and truncated
// files: what it reads can be compared with the reading of the whole file.
#pragma once

#include <vector>

#include "readers/abf/abf_reader.h"

namespace abftest {

// Calls every query on every channel, sweep, DAC and epoch, and reads every
// sample. Returns the samples read per (sweep, channel) with the status of
// each read, so that two readings of a file can be compared.
struct Reading {
  std::vector<AbfStatus> statuses;
  std::vector<std::vector<double>> samples;
};

Reading Exercise(AbfFile* f);

}  // namespace abftest
