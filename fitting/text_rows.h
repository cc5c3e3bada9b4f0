// The rows that Export Text writes for the fitting program's views: numbers
// in C-locale printf forms joined by tabs, one row per line through the
// shared line writer.
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/files.h"

// A tab before every field but the first of a row.
void AppendFitFixed(std::string* row, double value, int decimals);      // "%.<d>f"
void AppendFitExponent(std::string* row, double value, int decimals);   // "%.<d>E"
void AppendFitInteger(std::string* row, std::int64_t value);            // "%d"
// "%.<d>E" with the fewest decimals, at least two, that read back as value.
void AppendFitExact(std::string* row, double value);

// Writes the row with CR LF. 0, or the write error: the line writer has
// then closed the file and *file becomes kNoFileHandle.
int WriteFitTextRow(FileHandle* file, const std::string& row);
