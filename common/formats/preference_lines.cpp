/*
 * Reads and writes a document through a table of lines, each giving a field's accessor, its form
 * and its range. Reading takes two passes: ApplyText parses the tokens into an array of doubles in
 * the document's unit, and StoreValues touches the document only after the last value has passed.
 * Writing walks the same table in the same order, so the table's order is the file format.
 * WriteFileReplacing wraps the writer in a file replacement, and ReadWithinPreferencesLimit
 * fetches a text for the reader.
 */
#include "common/formats/preference_lines.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

#include "common/formats/number_text.h"
#include "common/formats/preferences_token.h"
#include "common/output/text_lines.h"
#include "framework/base/text.h"
#include "framework/base/whole_file.h"

namespace prefs {

namespace {

bool IsRealForm(Form form) { return form == Form::Real || form == Form::Pico || form == Form::Milli; }

// The size of one file unit in the document's unit: 50 in a Pico line becomes 50 * 1e-12 in the
// document.
double UnitOf(Form form) { return form == Form::Pico ? 1e-12 : form == Form::Milli ? 1e-3 : 1.0; }

// Tests v in the file's unit. A NaN or an infinity fails even under Any. Capped tests only the
// lower end, because a value above high is lowered by the function Capped instead of refused.
bool InRange(const Line& line, double v) {
  if (!std::isfinite(v)) return false;
  switch (line.range) {
    case Range::Positive: return v > 0;
    case Range::NonNegative: return v >= 0;
    case Range::NonZero: return v != 0;
    case Range::Bounded: return v >= line.low && v <= line.high;
    case Range::Capped: return v >= line.low;
    default: return true;
  }
}

double Capped(const Line& line, double v) { return line.range == Range::Capped ? std::min(v, line.high) : v; }

// One value read from the text, in the document's unit, checked against its
// line's range in the file's unit.
bool ParseValue(const Line& line, const char* token, double* value) {
  if (!IsRealForm(line.form)) {
    std::int32_t v = 0;
    if (ParseInteger(&v, token) != 0) return false;
    *value = Capped(line, v);
    // *value is already set when this check fails; ApplyText then gives up and drops the whole
    // array.
    return InRange(line, v);
  }
  double v = 0;
  if (ParseDouble(&v, token) != 0 || !InRange(line, v)) return false;
  *value = Capped(line, v) * UnitOf(line.form);
  return std::isfinite(*value);
}

// Sign-extends the low 16 bits: 65535 becomes -1, 40000 becomes -25536 and 100 stays 100. v must
// fit an int32, or the first cast is undefined.
std::int32_t Low16(double v) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(v))));
}

// v points at the line's first value, and as many are read as ValuesOf gives for the form. The
// field is cast by form alone, so the accessor must return the matching type: uint8_t for Flag,
// Inverted and Byte, int32_t for Integer and Int16, double for the real forms, RgbColor or
// WindowRect for the groups.
void StoreValues(void* document, const Line& line, const double* v) {
  void* field = line.field(document);
  switch (line.form) {
    case Form::Flag: *static_cast<std::uint8_t*>(field) = v[0] == 1 ? 1 : 0; break;
    case Form::Inverted: *static_cast<std::uint8_t*>(field) = v[0] == 0 ? 1 : 0; break;
    case Form::Integer: *static_cast<std::int32_t*>(field) = static_cast<std::int32_t>(v[0]); break;
    case Form::Int16: *static_cast<std::int32_t*>(field) = Low16(v[0]); break;
    // The mask wraps: 300 would be stored as 44 unless the line's range excludes it.
    case Form::Byte:
      *static_cast<std::uint8_t*>(field) = static_cast<std::uint8_t>(static_cast<std::int32_t>(v[0]) & 0xFF);
      break;
    case Form::Real:
    case Form::Pico:
    case Form::Milli: *static_cast<double*>(field) = v[0]; break;
    case Form::Colour: {
      auto* colour = static_cast<RgbColor*>(field);
      colour->red = static_cast<std::uint32_t>(v[0]);
      colour->green = static_cast<std::uint32_t>(v[1]);
      colour->blue = static_cast<std::uint32_t>(v[2]);
      break;
    }
    case Form::Rect:
    case Form::Rect16: {
      auto* rect = static_cast<WindowRect*>(field);
      auto keep = [&](double x) {
        return line.form == Form::Rect16 ? Low16(x) : static_cast<std::int32_t>(x);
      };
      rect->top = keep(v[0]);
      rect->left = keep(v[1]);
      rect->bottom = keep(v[2]);
      rect->right = keep(v[3]);
      break;
    }
  }
}

// The integer written for a value: held outside its range, the nearest end.
std::int32_t IntegerToWrite(const Line& line, std::int32_t value) {
  if (line.range != Range::Bounded && line.range != Range::Capped) return value;
  // Clamped as a double, which holds every int32 exactly, so a value inside the limits comes back
  // unchanged.
  return static_cast<std::int32_t>(std::clamp<double>(value, line.low, line.high));
}

// The double written for a value, in the file's unit: it reads back as the
// same value (an infinite one as the largest finite one of its sign), and
// one held outside its range is written as a value inside.
double RealToWrite(const Line& line, double value) {
  double q = ExactQuotient(value, UnitOf(line.form));
  // NaN has to go before the switch: std::clamp would hand it back, and InRange refuses it when
  // the file is read.
  if (std::isnan(q)) q = 0;
  // A finite value can get here as an infinity too: 1e300 / 1e-12 is beyond DBL_MAX.
  if (std::isinf(q)) q = std::copysign(DBL_MAX, q);
  switch (line.range) {
    // The range is open at 0 and has no nearest end, so the smallest normal double is written for
    // a zero or negative value.
    case Range::Positive: return q > 0 ? q : DBL_MIN;
    case Range::NonNegative: return q >= 0 ? q : 0;
    case Range::NonZero: return q != 0 ? q : DBL_MIN;
    case Range::Bounded:
    case Range::Capped: return std::clamp(q, line.low, line.high);
    default: return q;
  }
}

// The values as lines, up to the first that cannot be written.
int WriteIntegerLines(FileHandle* file, std::initializer_list<std::int32_t> values) {
  for (std::int32_t value : values) {
    // A failed line has already closed the file and reset the handle, so no further line may be
    // tried.
    if (int error = WriteIntegerLine(file, value)) return error;
  }
  return 0;
}

// The mask keeps each component within 0 to 65535, so the signed number written cannot be
// negative: 0x1FFFF is written as 65535.
int WriteColour(FileHandle* file, const RgbColor& c) {
  return WriteIntegerLines(file, {static_cast<std::int32_t>(c.red & 0xFFFF),
                                  static_cast<std::int32_t>(c.green & 0xFFFF),
                                  static_cast<std::int32_t>(c.blue & 0xFFFF)});
}

}  // namespace

ReadResult ApplyText(std::span<const Line> lines, void* document, const char* version, const char* text,
                     std::int64_t size, const TextRules& rules) {
  const char* cursor = text;
  const char* end = text + (size > 0 ? size : 0);
  // Holds 31 characters and the terminator. A 16-decimal real such as -1.2345678901234567E-308
  // takes 24; a token too long for the buffer fails the read instead of being cut.
  char token[32];
  if (rules.versionIsFirstCharacter) {
    if (cursor == end || *cursor != version[0]) return ReadResult::OtherVersion;
    // Steps over the version and the character behind it, or less if the text ends first. After a
    // version ended by CR LF the LF remains, and the next token read skips it as whitespace.
    cursor += std::min<std::int64_t>(2, end - cursor);
  } else if (!ReadPreferencesToken(&cursor, token, sizeof token, end) || std::strcmp(token, version) != 0) {
    return ReadResult::OtherVersion;
  }
  // Every value is read and checked before any is applied.
  std::vector<double> values(static_cast<std::size_t>(CountValues(lines)));
  std::size_t next = 0;
  for (const Line& line : lines) {
    for (int k = 0; k < ValuesOf(line.form); ++k) {
      const bool last = next + 1 == values.size();
      // The test cursor < end tells the two cases apart: when the value before ends in CR LF,
      // those characters remain and the missing value reads as 0. When the text stops right behind
      // that value, the token read below fails and the file is damaged.
      if (last && rules.missingLastValueIsZero && cursor < end) {
        // Looks ahead on a copy, so the cursor stays put when a token does follow.
        const char* after = cursor;
        SkipWhitespace(&after, end);
        if (after == end) {
          values[next++] = 0;
          // The assumed 0 must meet the range as well; a Positive last line still makes the file
          // damaged.
          if (!InRange(line, 0)) return ReadResult::Damaged;
          continue;
        }
      }
      if (!ReadPreferencesToken(&cursor, token, sizeof token, end) || !ParseValue(line, token, &values[next])) {
        return ReadResult::Damaged;
      }
      ++next;
    }
  }
  // No step from here on reports a failure, so the document is not left half changed. Text behind
  // the last value has not been looked at.
  next = 0;
  for (const Line& line : lines) {
    StoreValues(document, line, &values[next]);
    // Advances by 3 for a Colour and 4 for a rectangle, matching how the first pass filled the
    // array.
    next += static_cast<std::size_t>(ValuesOf(line.form));
  }
  return ReadResult::Applied;
}

int WriteIntegerLine(FileHandle* file, std::int32_t value) {
  // The longest integer, -2147483648, needs 11 characters and the terminator.
  char text[16];
  FormatInteger(value, text);
  return WriteTextLine(file, text);
}

int WriteRealLine(FileHandle* file, double value, int minDecimals) {
  return WriteTextLine(file, ExactExponentText(value, minDecimals));
}

int WriteLines(std::span<const Line> lines, void* document, const char* version, int minDecimals,
               FileHandle* file) {
  if (int error = WriteTextLine(file, version)) return error;
  for (const Line& line : lines) {
    void* field = line.field != nullptr ? line.field(document) : nullptr;
    int error = 0;
    switch (line.form) {
      // Any nonzero byte counts as on, but exactly 1 is written, because StoreValues accepts no
      // other number as on.
      case Form::Flag: error = WriteIntegerLine(file, *static_cast<std::uint8_t*>(field) != 0 ? 1 : 0); break;
      case Form::Inverted: error = WriteIntegerLine(file, *static_cast<std::uint8_t*>(field) != 0 ? 0 : 1); break;
      case Form::Integer:
      case Form::Int16: error = WriteIntegerLine(file, IntegerToWrite(line, *static_cast<std::int32_t*>(field))); break;
      case Form::Byte: error = WriteIntegerLine(file, IntegerToWrite(line, *static_cast<std::uint8_t*>(field))); break;
      case Form::Real:
      case Form::Pico:
      case Form::Milli:
        // Conversion to the file's unit comes before formatting, so the digits are chosen to
        // reproduce the number the file holds, not the one in the document.
        error = WriteRealLine(file, RealToWrite(line, *static_cast<double*>(field)), minDecimals);
        break;
      case Form::Colour: error = WriteColour(file, *static_cast<RgbColor*>(field)); break;
      case Form::Rect:
      case Form::Rect16: {
        const auto* r = static_cast<WindowRect*>(field);
        error = WriteIntegerLines(file, {r->top, r->left, r->bottom, r->right});
        break;
      }
    }
    if (error != 0) return error;
  }
  return 0;
}

int WriteFileReplacing(std::span<const Line> lines, void* document, const char* version, int minDecimals,
                       const char* path, bool* lineFailed) {
  *lineFailed = false;
  FileReplacement job{};
  const int error = BeginFileReplacement(path, &job);
  if (error != 0) return error;
  // The lines are written through a copy of the handle. A failed line sets that copy to
  // kNoFileHandle, and the comparison below passes on whether the handle is already closed.
  FileHandle file = job.handle;
  if (const int lineError = WriteLines(lines, document, version, minDecimals, &file)) {
    AbandonFileReplacement(&job, file == kNoFileHandle);
    *lineFailed = true;
    return lineError;
  }
  // An error from here leaves *lineFailed false, which lets the caller tell it from a failed line.
  return CommitFileReplacement(&job);
}

// A valid file holds a few hundred short lines. A file of any size costs no
// more than this to read; values that do not lie within it make the file
// damaged, and what follows the last value is never needed.
constexpr std::int32_t kPreferencesReadLimit = 64 * 1024;

WholeFileStatus ReadWithinPreferencesLimit(FileHandle handle, std::vector<char>* text, int* error) {
  constexpr WholeFileMemory kLocalHeap{AllocLocalMemory, [](void* block) { FreeLocalMemory(block); }};
  WholeFileText read;
  const WholeFileStatus status =
      ::ReadWholeFile(handle, kPreferencesReadLimit, WholeFileBeyondLimit::ReadUpToLimit, kLocalHeap, &read);
  *error = read.error;
  // On failure text keeps its former content, and *error has been set above.
  if (status != WholeFileStatus::Read) return status;
  // The block came from AllocLocalMemory and belongs to this function, so it is copied before it
  // is freed.
  text->assign(read.text, read.text + read.length);
  FreeLocalMemory(read.text);
  return status;
}

}  // namespace prefs
