/*
 * Builds one tab-separated row in the caller's string and hands the finished row to the shared
 * line writer; fields stand in the order of the append calls.
 */
#include "fitting/text_rows.h"

#include <charconv>

#include "common/formats/number_text.h"
#include "framework/base/text.h"
#include "common/output/text_lines.h"

namespace {

// Emptiness alone marks the first field, so a reused string has to be cleared between rows.
void Separate(std::string* row) {
  if (!row->empty()) row->push_back('\t');
}

}  // namespace

void AppendFitFixed(std::string* row, double value, int decimals) {
  Separate(row);
  AppendFixed(row, value, decimals);
}

void AppendFitExponent(std::string* row, double value, int decimals) {
  Separate(row);
  AppendExponent(row, value, decimals);
}

void AppendFitExact(std::string* row, double value) {
  Separate(row);
  row->append(ExactExponentText(value, 2));
}

void AppendFitInteger(std::string* row, std::int64_t value) {
  Separate(row);
  // The longest value, -9223372036854775808, takes 20 characters, so to_chars always has room.
  char buffer[24];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  row->append(buffer, written.ptr);
}

int WriteFitTextRow(FileHandle* file, const std::string& row) { return WriteTextLine(file, row); }
