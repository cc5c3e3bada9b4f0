// A document for the fuzz targets of the analysis program's files: the
// settings of a fresh start, a file table, messages answered with their
// default button and file dialogs cancelled, so that nothing waits for a
// user. Data files of every type come from a fake front end whose sweeps the
// target describes, so that no real sample file is read, or, for the
// targets of the openers themselves, from the real front ends (a process
// uses one kind). One document lives at a time.
#pragma once

#include <cstdint>

#include "analysis/document.h"

namespace fuzz {

class FuzzDocument {
 public:
  enum class FrontEnds { Fake, Real };
  explicit FuzzDocument(FrontEnds frontEnds = FrontEnds::Fake);
  ~FuzzDocument();
  FuzzDocument(const FuzzDocument&) = delete;
  FuzzDocument& operator=(const FuzzDocument&) = delete;

  // Opens a data file of the ABF type into the file table (the fake front
  // end gives it three sweeps of 2000 samples at 100 us); true when it opened.
  // For fake front ends only.
  bool OpenDataFile(const char* path);

  DocumentState* document = nullptr;
  WindowRecord* frame = nullptr;
};

}  // namespace fuzz
