// The line tables of both programs' preferences files: a version token, then
// one value per line in a fixed order, each line naming where its value
// lives in the program's document, how it is written and what it may be.
// A file is applied only when it is complete and every value lies inside
// its range; every value the program can hold is written inside its range,
// so a file written here always reads back, doubles exactly.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "framework/base/files.h"
#include "framework/base/whole_file.h"
#include "framework/drawing.h"
#include "framework/window.h"

namespace prefs {

// How a line (or group of lines) is written and stored.
enum class Form : std::uint8_t {
  Flag,      // "1" on, "0" off; only exactly 1 reads as on
  Inverted,  // "0" on, "1" off; only exactly 0 reads as on
  Integer,   // i32
  Int16,     // i32 kept as its low 16 bits, sign-extended (one edge of a placement)
  Byte,      // u8 written as an integer
  Real,      // f64 as kept
  Pico,      // f64 kept in A, written in pA
  Milli,     // f64 kept in s, written in ms
  Colour,    // three lines: red, green, blue of an RgbColor
  Rect,      // four lines: top, left, bottom, right of a WindowRect
  Rect16,    // the same, each value kept as its low 16 bits, sign-extended
};

// What a value may be, in the unit the file holds. A file holding a value
// outside its range is damaged: a hand-edited zero divisor or negative
// capacity must not reach the program.
// Capped: at least low; a value above high reads as high (a limit added
// after files could hold larger values).
enum class Range : std::uint8_t { Any, Positive, NonNegative, NonZero, Bounded, Capped };

struct Line {
  Form form;
  void* (*field)(void* document);
  Range range;
  double low;  // Bounded, Capped
  double high;
};

constexpr int ValuesOf(Form form) {
  return form == Form::Colour ? 3 : form == Form::Rect || form == Form::Rect16 ? 4 : 1;
}

constexpr int CountValues(std::span<const Line> lines) {
  int n = 0;
  for (const Line& line : lines) n += ValuesOf(line.form);
  return n;
}

enum class ReadResult { Applied, OtherVersion, Damaged };

// Where the two programs read their files differently.
struct TextRules {
  // Only the first character of the version is compared, and the values
  // start two characters on (after a one-character version and its CR);
  // otherwise the whole first token must be the version.
  bool versionIsFirstCharacter;
  // A missing last value reads as 0 when the text goes on after the value
  // before it (its line is ended); otherwise it makes the file damaged.
  bool missingLastValueIsZero;
};
inline constexpr TextRules kWholeTextRules{false, false};

// Checks the whole text (the version, then every value) and only then
// stores the values into the document.
ReadResult ApplyText(std::span<const Line> lines, void* document, const char* version, const char* text,
                     std::int64_t size, const TextRules& rules = kWholeTextRules);

// One value as a line ended by CR LF: an integer, or a double in exponent
// notation with at least minDecimals decimals and as many more as it needs
// to read back exactly. 0, or the system error when it could not be
// written; the file is then closed and *file kNoFileHandle.
int WriteIntegerLine(FileHandle* file, std::int32_t value);
int WriteRealLine(FileHandle* file, double value, int minDecimals);
// The version line, then every value in the file's units and ranges; the
// error of the first line that could not be written (as above).
int WriteLines(std::span<const Line> lines, void* document, const char* version, int minDecimals,
               FileHandle* file);
// The whole file through a replacement of path, so the old file stays until
// the new one is complete: 0, the error of a line that could not be written
// (*lineFailed set), or the system error of the replacement.
int WriteFileReplacing(std::span<const Line> lines, void* document, const char* version, int minDecimals,
                       const char* path, bool* lineFailed);

// The open file into text, at most its first 64 KB (far more than a valid
// file holds); the handle is closed in every case. Read, NoMemory, or the
// failure whose code (*error) says why the file could not be read: the
// system's, or plat::kErrorFileChanged for a file whose size changed while
// it was read.
WholeFileStatus ReadWithinPreferencesLimit(FileHandle handle, std::vector<char>* text, int* error);

}  // namespace prefs
