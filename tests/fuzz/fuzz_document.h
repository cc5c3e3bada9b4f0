// A document for the fuzz targets of the analysis program's files: the
// settings of a fresh start, a file table, messages answered with their
// default button and file dialogs cancelled, so that nothing waits for a
// user. Data files of every type come from a fake front end whose sweeps the
// target describes; no real sample file is read. One document lives at a
// time.
#pragma once

#include <cstdint>

#include "analysis/document.h"

namespace fuzz {

class FuzzDocument {
 public:
  FuzzDocument();
  ~FuzzDocument();
  FuzzDocument(const FuzzDocument&) = delete;
  FuzzDocument& operator=(const FuzzDocument&) = delete;

  // Opens a data file of the ABF type into the file table (the fake front
  // end gives it three sweeps of 2000 samples at 100 us); true when it opened.
  bool OpenDataFile(const char* path);

  DocumentState* document = nullptr;
  WindowRecord* frame = nullptr;
};

}  // namespace fuzz
