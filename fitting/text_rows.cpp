#include "fitting/text_rows.h"

#include <cstring>
#include <vector>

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
  if (FormatDouble(value, decimals, conversion, buffer, sizeof buffer) < 0) buffer[0] = '\0';
  row->append(buffer);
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
  row->append(std::to_string(value));
}

int WriteFitTextRow(FileHandle* file, const std::string& row) {
  // The line writer appends CR LF in place when the buffer has room.
  std::vector<char> buffer(row.size() + 3, '\0');
  std::memcpy(buffer.data(), row.data(), row.size());
  const int error = WriteTextLine(*file, buffer.data(), static_cast<std::int32_t>(buffer.size()));
  if (error != 0) *file = kNoFileHandle;
  return error;
}
