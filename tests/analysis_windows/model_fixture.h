// A kinetic model file for the window tests, written by the program's own
// model writer.
#pragma once

#include <string>

#include "analysis/document.h"
#include "analysis/kinetic_model.h"

// Writes the model that `fill` makes of a fresh document's; true when written.
inline bool WriteModelFile(const std::string& path, void (*fill)(KineticModel& m)) {
  DocumentState document{};
  ResetDocumentState(&document);
  fill(document.kineticModel);
  if (CreateEmptyFile(path.c_str(), "", "") != 0) return false;
  FileHandle file = kNoFileHandle;
  if (OpenExistingFile(path.c_str(), &file, 0) != 0) return false;
  const bool written = WriteKineticModelFile(DocumentFrame(&document), &file) == 0;
  if (file != kNoFileHandle) CloseFileHandle(file);
  return written;
}

// Two states (closed at 0 A, open at -2 pA) with their rates; true when written.
inline bool WriteTwoStateModelFile(const std::string& path) {
  return WriteModelFile(path, [](KineticModel& m) {
    m.stateCount = 2;
    m.states[0] = {0.0, 1e-13, 0.5, 1, 0};
    m.states[1] = {-2e-12, 1e-13, 0.5, 0, 0};
    m.transitionRates[0][1] = {100.0, 0};
    m.transitionRates[1][0] = {300.0, 1};
  });
}
