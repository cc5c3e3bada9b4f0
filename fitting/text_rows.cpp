#include "fitting/text_rows.h"

#include <charconv>

#include "common/formats/number_text.h"
#include "framework/base/text.h"
#include "common/output/text_lines.h"

namespace {

void Separate(std::string* row) {
  if (!row->empty()) row->push_back('\t');
}

void AppendDouble(std::string* row, double value, int decimals, const char* conversion) {
  Separate(row);
  // Room for the largest double in fixed form with its decimals.
  char buffer[512];
  const int length = FormatDouble(value, decimals, conversion, buffer, sizeof buffer);
  if (length > 0) row->append(buffer, static_cast<std::size_t>(length));
}

}  // namespace

void AppendFitFixed(std::string* row, double value, int decimals) { AppendDouble(row, value, decimals, "f"); }

void AppendFitExponent(std::string* row, double value, int decimals) { AppendDouble(row, value, decimals, "E"); }

void AppendFitExact(std::string* row, double value) {
  Separate(row);
  row->append(ExactExponentText(value, 2));
}

void AppendFitInteger(std::string* row, std::int64_t value) {
  Separate(row);
  char buffer[24];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  row->append(buffer, written.ptr);
}

int WriteFitTextRow(FileHandle* file, const std::string& row) {
  const int error = WriteTextLine(*file, row);
  if (error != 0) *file = kNoFileHandle;
  return error;
}
