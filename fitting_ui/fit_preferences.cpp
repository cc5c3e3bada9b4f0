#include "fitting_ui/fit_preferences.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/shared/number_text.h"
#include "analysis/shared/preferences_token.h"
#include "analysis_windows/output/text_lines.h"
#include "fitting/document.h"
#include "fitting/messages.h"
#include "fitting_ui/application.h"
#include "framework/base/text.h"
#include "framework/dialogs.h"
#include "platform/sys/sys.h"

namespace {

// How a line (or group of lines) is written and stored.
enum class Form : std::uint8_t {
  Flag,     // "1" on, "0" off; only exactly 1 reads as on
  Integer,  // i32
  Byte,     // u8 written as an integer
  Real,     // f64 as kept
  Pico,     // f64 kept in A, written in pA
  Milli,    // f64 kept in s, written in ms
  Colour,   // three lines: red, green, blue of an RgbColor
  Rect,     // four lines: top, left, bottom, right of a WindowRect
  Frame,    // four lines: top, left, bottom, right of the frame placement
  Unkept,   // a colour the program does not keep yet: written as `fallback`, read and checked only
};

// What a value may be. A file holding a value outside its dialog's range is
// damaged: a hand-edited zero tick count or negative tau must not reach the
// program.
enum class Range : std::uint8_t { Any, Positive, NonNegative, Bounded };

struct PreferenceLine {
  Form form;
  void* (*field)(FitDocumentState*);
  Range range;
  double low;
  double high;
  RgbColor fallback;
};

#define FIELD(expr) [](FitDocumentState* d) -> void* { return &(d->expr); }

constexpr double kIntMin = INT32_MIN;
constexpr double kIntMax = INT32_MAX;

constexpr PreferenceLine Flag(void* (*f)(FitDocumentState*)) { return {Form::Flag, f, Range::Any, 0, 0, {}}; }
constexpr PreferenceLine Int(void* (*f)(FitDocumentState*), double low = kIntMin, double high = kIntMax) {
  return {Form::Integer, f, Range::Bounded, low, high, {}};
}
constexpr PreferenceLine Byte(void* (*f)(FitDocumentState*), double high) {
  return {Form::Byte, f, Range::Bounded, 0, high, {}};
}
constexpr PreferenceLine Real(void* (*f)(FitDocumentState*), Range range = Range::Any, double low = 0,
                              double high = 0) {
  return {Form::Real, f, range, low, high, {}};
}
constexpr PreferenceLine Pico(void* (*f)(FitDocumentState*)) { return {Form::Pico, f, Range::Any, 0, 0, {}}; }
constexpr PreferenceLine Milli(void* (*f)(FitDocumentState*), Range range = Range::Any) {
  return {Form::Milli, f, range, 0, 0, {}};
}
constexpr PreferenceLine Colour(void* (*f)(FitDocumentState*)) {
  return {Form::Colour, f, Range::Bounded, 0, 65535, {}};
}
constexpr PreferenceLine Unkept(RgbColor fallback) {
  return {Form::Unkept, nullptr, Range::Bounded, 0, 65535, fallback};
}
constexpr PreferenceLine Rect(void* (*f)(FitDocumentState*)) { return {Form::Rect, f, Range::Any, 0, 0, {}}; }

// One "Filter Levels" criteria set: amplitudes in pA, durations in ms.
#define LEVEL_CRITERIA(k)                                                               \
  Byte(FIELD(levels.criteria[k].amplitudeMode), 2), Pico(FIELD(levels.criteria[k].amplitudeLow)), \
      Pico(FIELD(levels.criteria[k].amplitudeHigh)), Byte(FIELD(levels.criteria[k].durationMode), 2), \
      Milli(FIELD(levels.criteria[k].durationLow)), Milli(FIELD(levels.criteria[k].durationHigh)), \
      Byte(FIELD(levels.criteria[k].levelMode), 2), Int(FIELD(levels.criteria[k].levelLow)),     \
      Int(FIELD(levels.criteria[k].levelHigh)), Byte(FIELD(levels.criteria[k].tagMode), 2),      \
      Real(FIELD(levels.criteria[k].tagLow)), Real(FIELD(levels.criteria[k].tagHigh)),           \
      Byte(FIELD(levels.criteria[k].positionKind), kLevelPositionKindCount - 1)

// The four colours and the rectangle of a scatter window.
#define SCATTER_WINDOW(w)                                                                  \
  Colour(FIELD(w.dataColor)), Colour(FIELD(w.labelColor)), Colour(FIELD(w.axisColor)),   \
      Colour(FIELD(w.backgroundColor)), Rect(FIELD(w.savedRect))

// The file's lines after the version, in their fixed order.
constexpr PreferenceLine kLines[] = {
    Flag(FIELD(doNotShowFileSettings)),
    Int(FIELD(fontSize), 1),
    Real(FIELD(penSize), Range::Positive),
    Byte(FIELD(saveLevelsType), 1),
    {Form::Frame, FIELD(framePlacement), Range::Any, 0, 0, {}},
    Int(FIELD(framePlacement.showState), 0, 2),
    Int(FIELD(lineSearchIterationLimit), 1),
    Byte(FIELD(events.levelAmplitudeMode), 2),
    Milli(FIELD(events.burstResolution), Range::NonNegative),
    Int(FIELD(events.capacity), 1),
    Byte(FIELD(events.levelTagMode), 1),
    Real(FIELD(events.manualTagValue)),
    Colour(FIELD(eventWindow.eventColor)),
    Colour(FIELD(eventWindow.backgroundColor)),
    Rect(FIELD(eventWindow.savedRect)),
    Int(FIELD(levels.capacity), 1),
    LEVEL_CRITERIA(0),
    LEVEL_CRITERIA(1),
    LEVEL_CRITERIA(2),
    Byte(FIELD(levels.levelRange), 1),
    Byte(FIELD(levels.tagValueSource), 1),
    Byte(FIELD(levels.multipleOpenings), 1),
    Int(FIELD(levels.baseLevel)),
    Real(FIELD(levels.instrumentDelay)),
    Colour(FIELD(levelWindow.selectedColor)),
    Colour(FIELD(levelWindow.unselectedColor)),
    Colour(FIELD(levelWindow.backgroundColor)),
    Rect(FIELD(levelWindow.savedRect)),
    // The amplitude histogram, its window and its fit-parameters window.
    Real(FIELD(amplitudeHistogram.firstAmplitude), Range::Bounded, -8000, 8000),
    Int(FIELD(amplitudeHistogram.ticks), 2),
    Int(FIELD(amplitudeHistogram.binsPerTick), 1),
    Real(FIELD(amplitudeHistogram.tickWidth), Range::Positive),
    Byte(FIELD(amplitudeHistogram.squareRootScale), 1),
    Int(FIELD(amplitudeHistogram.minimumTicks), 2),
    Int(FIELD(amplitudeHistogram.countsPerTick), 1),
    Real(FIELD(amplitudeHistogram.widthHandleScale), Range::Positive),
    Real(FIELD(amplitudeHistogram.fractionalTolerance)),
    Int(FIELD(amplitudeHistogram.maximumIterations), 1),
    Byte(FIELD(amplitudeHistogram.fitDisplay), 2),
    Byte(FIELD(amplitudeHistogram.barStyle), 2),
    Flag(FIELD(amplitudeHistogram.showLabels)),
    Flag(FIELD(amplitudeHistogram.showAxes)),
    Colour(FIELD(amplitudeHistogramWindow.histogramColor)),
    Colour(FIELD(amplitudeHistogramWindow.fitColor)),
    Colour(FIELD(amplitudeHistogramWindow.labelColor)),
    Colour(FIELD(amplitudeHistogramWindow.axisColor)),
    Colour(FIELD(amplitudeHistogramWindow.backgroundColor)),
    Rect(FIELD(amplitudeHistogramWindow.savedRect)),
    Rect(FIELD(amplitudeHistogramWindow.fitSavedRect)),
    // The duration histogram, its window and its fit-parameters window.
    Int(FIELD(durationHistogram.firstDecade)),
    Int(FIELD(durationHistogram.decades), 1),
    Int(FIELD(durationHistogram.binsPerDecade), 1),
    Int(FIELD(durationHistogram.ticksPerDecade), 1),
    Flag(FIELD(durationHistogram.constrainToPositive)),
    Int(FIELD(durationHistogram.minimumTicks), 2),
    Int(FIELD(durationHistogram.countsPerTick), 1),
    Byte(FIELD(durationHistogram.squareRootScale), 1),
    Real(FIELD(durationHistogram.filterFrequency), Range::Positive),
    Real(FIELD(durationHistogram.fractionalTolerance)),
    Int(FIELD(durationHistogram.maximumIterations), 1),
    Byte(FIELD(durationHistogram.fitDisplay), 2),
    Byte(FIELD(durationHistogram.barStyle), 2),
    Flag(FIELD(durationHistogram.showLabels)),
    Flag(FIELD(durationHistogram.showAxes)),
    Colour(FIELD(durationHistogramWindow.histogramColor)),
    Colour(FIELD(durationHistogramWindow.fitColor)),
    Colour(FIELD(durationHistogramWindow.labelColor)),
    Colour(FIELD(durationHistogramWindow.axisColor)),
    Colour(FIELD(durationHistogramWindow.backgroundColor)),
    Rect(FIELD(durationHistogramWindow.savedRect)),
    Rect(FIELD(durationHistogramWindow.fitSavedRect)),
    Byte(FIELD(textFileType), 1),
    Byte(FIELD(graphFileType), 3),
    Real(FIELD(exportResolution), Range::NonNegative),
    // "Amplitude/Duration".
    Int(FIELD(scatterPlot.xMinimumExponent)),
    Int(FIELD(scatterPlot.xDecades), 1),
    Int(FIELD(scatterPlot.xTicksPerDecade), 1),
    Pico(FIELD(scatterPlot.yMinimum)),
    Int(FIELD(scatterPlot.yTickCount), 1),
    Real(FIELD(scatterPlot.yPerTick), Range::Positive),
    Real(FIELD(scatterPlot.symbolSize), Range::Positive),
    Flag(FIELD(scatterPlot.showLabels)),
    Flag(FIELD(scatterPlot.showAxes)),
    SCATTER_WINDOW(amplitudeDurationWindow),
    // "Stationarity".
    Byte(FIELD(stationarity.plotType), 3),
    Real(FIELD(stationarity.tau), Range::Positive),
    Flag(FIELD(stationarity.showLabels)),
    Flag(FIELD(stationarity.showAxes)),
    Colour(FIELD(stationarityWindow.dataColor)),
    Colour(FIELD(stationarityWindow.labelColor)),
    Colour(FIELD(stationarityWindow.axisColor)),
    Colour(FIELD(stationarityWindow.backgroundColor)),
    Rect(FIELD(stationarityWindow.savedRect)),
    // "Statistics".
    Byte(FIELD(statistics.reference), 2),
    Colour(FIELD(statisticsWindow.othersColor)),
    Colour(FIELD(statisticsWindow.headerColor)),
    Colour(FIELD(statisticsWindow.backgroundColor)),
    Rect(FIELD(statisticsWindow.savedRect)),
    // The sweep table, its criteria and its window.
    Int(FIELD(sweeps.capacity), 1),
    Byte(FIELD(sweeps.criteria.fileMode), 2),
    Int(FIELD(sweeps.criteria.fileLow)),
    Int(FIELD(sweeps.criteria.fileHigh)),
    Byte(FIELD(sweeps.criteria.indexMode), 2),
    Int(FIELD(sweeps.criteria.indexLow)),
    Int(FIELD(sweeps.criteria.indexHigh)),
    Byte(FIELD(sweeps.criteria.relevantMode), 2),
    Real(FIELD(sweeps.criteria.relevantLow)),
    Real(FIELD(sweeps.criteria.relevantHigh)),
    Byte(FIELD(sweeps.criteria.tagMode), 2),
    Real(FIELD(sweeps.criteria.tagLow)),
    Real(FIELD(sweeps.criteria.tagHigh)),
    Colour(FIELD(sweepWindow.selectedColor)),
    Colour(FIELD(sweepWindow.unselectedColor)),
    Colour(FIELD(sweepWindow.backgroundColor)),
    Colour(FIELD(sweepWindow.headerColor)),
    Rect(FIELD(sweepWindow.savedRect)),
    // "Amplitude Scatter Plot".
    Byte(FIELD(amplitudeScatter.xValue), 2),
    Real(FIELD(amplitudeScatter.xMinimum)),
    Real(FIELD(amplitudeScatter.xValuePerTick), Range::Positive),
    Int(FIELD(amplitudeScatter.xTickCount), 1),
    Real(FIELD(amplitudeScatter.yMinimum)),
    Int(FIELD(amplitudeScatter.yTickCount), 2),
    Real(FIELD(amplitudeScatter.yPerTick), Range::Positive),
    Real(FIELD(amplitudeScatter.symbolSize), Range::Positive),
    Flag(FIELD(amplitudeScatter.showLabels)),
    Flag(FIELD(amplitudeScatter.showAxes)),
    SCATTER_WINDOW(amplitudeScatterWindow),
    // "Duration Scatter Plot".
    Byte(FIELD(durationScatter.xValue), 2),
    Real(FIELD(durationScatter.xMinimum)),
    Real(FIELD(durationScatter.xValuePerTick), Range::Positive),
    Int(FIELD(durationScatter.xTickCount), 2),
    Int(FIELD(durationScatter.yMinimumExponent)),
    Int(FIELD(durationScatter.yDecades), 1),
    Int(FIELD(durationScatter.yTicksPerDecade), 1),
    Real(FIELD(durationScatter.symbolSize), Range::Positive),
    Flag(FIELD(durationScatter.showLabels)),
    Flag(FIELD(durationScatter.showAxes)),
    SCATTER_WINDOW(durationScatterWindow),
};

#undef SCATTER_WINDOW
#undef LEVEL_CRITERIA
#undef FIELD

constexpr int ValuesOf(Form form) {
  return form == Form::Colour || form == Form::Unkept ? 3 : form == Form::Rect || form == Form::Frame ? 4 : 1;
}

constexpr int CountValues() {
  int n = 0;
  for (const PreferenceLine& line : kLines) n += ValuesOf(line.form);
  return n;
}
static_assert(CountValues() == kFitPreferenceValueCount, "the file holds exactly the listed values");

bool IsRealForm(Form form) { return form == Form::Real || form == Form::Pico || form == Form::Milli; }

double UnitOf(Form form) { return form == Form::Pico ? 1e-12 : form == Form::Milli ? 1e-3 : 1.0; }

bool InRange(const PreferenceLine& line, double v) {
  if (!std::isfinite(v)) return false;
  switch (line.range) {
    case Range::Positive: return v > 0;
    case Range::NonNegative: return v >= 0;
    case Range::Bounded: return v >= line.low && v <= line.high;
    default: return true;
  }
}

// One value read from the text, in the document's unit, checked against its
// line's range (in the unit the dialog shows, which is the file's).
bool ParseValue(const PreferenceLine& line, const char* token, double* value) {
  if (!IsRealForm(line.form)) {
    std::int32_t v = 0;
    if (ParseInteger(&v, token) != 0) return false;
    *value = v;
    return line.form == Form::Rect || line.form == Form::Frame || InRange(line, v);
  }
  double v = 0;
  if (ParseDouble(&v, token) != 0 || !InRange(line, v)) return false;
  *value = v * UnitOf(line.form);
  return std::isfinite(*value);
}

// A rectangle value keeps its low 16 bits, sign-extended.
std::int32_t Low16(double v) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(v))));
}

void StoreValues(FitDocumentState* document, const PreferenceLine& line, const double* v) {
  if (line.form == Form::Unkept) return;
  void* field = line.field(document);
  switch (line.form) {
    case Form::Flag: *static_cast<std::uint8_t*>(field) = v[0] == 1 ? 1 : 0; break;
    case Form::Integer: *static_cast<std::int32_t*>(field) = static_cast<std::int32_t>(v[0]); break;
    case Form::Byte: *static_cast<std::uint8_t*>(field) = static_cast<std::uint8_t>(v[0]); break;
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
    case Form::Rect: {
      auto* rect = static_cast<WindowRect*>(field);
      rect->top = Low16(v[0]);
      rect->left = Low16(v[1]);
      rect->bottom = Low16(v[2]);
      rect->right = Low16(v[3]);
      break;
    }
    case Form::Frame: {
      auto* frame = static_cast<FitFramePlacement*>(field);
      frame->top = Low16(v[0]);
      frame->left = Low16(v[1]);
      frame->bottom = Low16(v[2]);
      frame->right = Low16(v[3]);
      break;
    }
    case Form::Unkept: break;
  }
}

// The integer written for a value: held outside its range, the nearest end.
std::int32_t IntegerToWrite(const PreferenceLine& line, std::int32_t value) {
  if (line.range != Range::Bounded) return value;
  return static_cast<std::int32_t>(std::clamp<double>(value, line.low, line.high));
}

// The double written for a value, in the file's unit: it reads back as the
// same value, and one held outside its range is written as a value inside.
double RealToWrite(const PreferenceLine& line, double value) {
  double q = ExactQuotient(value, UnitOf(line.form));
  if (std::isnan(q)) q = 0;
  if (std::isinf(q)) q = std::copysign(DBL_MAX, q);
  switch (line.range) {
    case Range::Positive: return q > 0 ? q : DBL_MIN;
    case Range::NonNegative: return q >= 0 ? q : 0;
    case Range::Bounded: return std::clamp(q, line.low, line.high);
    default: return q;
  }
}

bool WriteLine(WindowRecord* frame, FileHandle* file, const std::string& text) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.resize(text.size() + 3, '\0');
  if (WriteTextLine(*file, buffer.data(), static_cast<std::int32_t>(buffer.size())) != 0) {
    *file = kNoFileHandle;
    ShowFitWriteError(frame);
    return false;
  }
  return true;
}

bool WriteColour(WindowRecord* frame, FileHandle* file, const RgbColor& c) {
  return WriteFitPreferenceInteger(frame, file, static_cast<std::int32_t>(c.red & 0xFFFF)) &&
         WriteFitPreferenceInteger(frame, file, static_cast<std::int32_t>(c.green & 0xFFFF)) &&
         WriteFitPreferenceInteger(frame, file, static_cast<std::int32_t>(c.blue & 0xFFFF));
}

bool WriteRect(WindowRecord* frame, FileHandle* file, std::int32_t top, std::int32_t left, std::int32_t bottom,
               std::int32_t right) {
  return WriteFitPreferenceInteger(frame, file, top) && WriteFitPreferenceInteger(frame, file, left) &&
         WriteFitPreferenceInteger(frame, file, bottom) && WriteFitPreferenceInteger(frame, file, right);
}

// Writes the whole file through a replacement of path: the old file stays
// until the new one is complete. 0 or the error (already reported when
// *reported is set on return).
int WriteFitPreferencesFileAt(WindowRecord* frame, const char* path, bool* reported) {
  *reported = false;
  FileReplacement job{};
  const int error = BeginFileReplacement(path, &job);
  if (error != 0) return error;
  FileHandle file = job.handle;
  if (!WriteFitPreferences(frame, &file)) {
    AbandonFileReplacement(&job, file == kNoFileHandle);
    *reported = true;
    return EIO;
  }
  return CommitFileReplacement(&job);
}

int DefaultPreferencesPath(char* path) {
  const int error = GetAppDataFolder(path, kFitPreferencesRelativePath);
  if (error != 0) return error;
  SetFileNamePart(path, kFitPreferencesRelativePath);
  return 0;
}

enum class PreferencesRead { Applied, Unreadable, OtherVersion, Damaged };

PreferencesRead CheckAndApply(FitDocumentState* document, const char* text, std::int64_t size) {
  const char* cursor = text;
  const char* end = text + (size > 0 ? size : 0);
  char token[32];
  if (!ReadPreferencesToken(&cursor, token, sizeof token, end) || std::strcmp(token, kFitPreferencesVersion) != 0) {
    return PreferencesRead::OtherVersion;
  }
  // Every value is read and checked before any is applied.
  std::vector<double> values(kFitPreferenceValueCount);
  std::size_t next = 0;
  for (const PreferenceLine& line : kLines) {
    for (int k = 0; k < ValuesOf(line.form); ++k) {
      if (!ReadPreferencesToken(&cursor, token, sizeof token, end) || !ParseValue(line, token, &values[next])) {
        return PreferencesRead::Damaged;
      }
      ++next;
    }
  }
  next = 0;
  for (const PreferenceLine& line : kLines) {
    StoreValues(document, line, &values[next]);
    next += static_cast<std::size_t>(ValuesOf(line.form));
  }
  return PreferencesRead::Applied;
}

PreferencesRead ReadWhole(WindowRecord* frame, const char* name, FileHandle handle, bool silent) {
  std::int32_t length = 0;
  std::vector<char> text;
  bool read = GetFileLength(handle, &length) == 0 && length >= 0;
  if (read) {
    text.resize(static_cast<std::size_t>(length));
    std::int32_t count = length;
    read = (length == 0 || ReadFileBytes(handle, text.data(), &count) == 0) && count == length;
  }
  CloseFileHandle(handle);
  if (!read) return PreferencesRead::Unreadable;
  const PreferencesRead result =
      CheckAndApply(FitDocumentOf(frame), text.data(), static_cast<std::int64_t>(text.size()));
  if (!silent && result == PreferencesRead::OtherVersion) ShowFitVersionError(frame, name);
  if (!silent && result == PreferencesRead::Damaged) ShowFitCorruptPreferences(frame);
  return result;
}

}  // namespace

bool WriteFitPreferenceInteger(WindowRecord* frame, FileHandle* file, std::int32_t value) {
  char text[16];
  FormatInteger(value, text);
  return WriteLine(frame, file, text);
}

bool WriteFitPreferenceDouble(WindowRecord* frame, FileHandle* file, double value) {
  // Three decimals when they hold the value, more when it needs them to
  // read back the same.
  return WriteLine(frame, file, ExactExponentText(value, 3));
}

bool WriteFitPreferences(WindowRecord* frame, FileHandle* file) {
  FitDocumentState* document = FitDocumentOf(frame);
  if (!WriteLine(frame, file, kFitPreferencesVersion)) return false;
  for (const PreferenceLine& line : kLines) {
    void* field = line.field != nullptr ? line.field(document) : nullptr;
    bool written = true;
    switch (line.form) {
      case Form::Flag:
        written = WriteFitPreferenceInteger(frame, file, *static_cast<std::uint8_t*>(field) != 0 ? 1 : 0);
        break;
      case Form::Integer:
        written = WriteFitPreferenceInteger(frame, file, IntegerToWrite(line, *static_cast<std::int32_t*>(field)));
        break;
      case Form::Byte:
        written = WriteFitPreferenceInteger(frame, file, IntegerToWrite(line, *static_cast<std::uint8_t*>(field)));
        break;
      case Form::Real:
      case Form::Pico:
      case Form::Milli:
        written = WriteFitPreferenceDouble(frame, file, RealToWrite(line, *static_cast<double*>(field)));
        break;
      case Form::Colour: written = WriteColour(frame, file, *static_cast<RgbColor*>(field)); break;
      case Form::Unkept: written = WriteColour(frame, file, line.fallback); break;
      case Form::Rect: {
        const auto* r = static_cast<WindowRect*>(field);
        written = WriteRect(frame, file, r->top, r->left, r->bottom, r->right);
        break;
      }
      case Form::Frame: {
        const auto* p = static_cast<FitFramePlacement*>(field);
        written = WriteRect(frame, file, p->top, p->left, p->bottom, p->right);
        break;
      }
    }
    if (!written) return false;
  }
  return true;
}

bool ApplyFitPreferencesText(FitDocumentState* document, const char* text, std::int64_t size) {
  return CheckAndApply(document, text, size) == PreferencesRead::Applied;
}

bool ReadFitPreferences(WindowRecord* frame, const char* name, FileHandle handle, bool silent) {
  return ReadWhole(frame, name, handle, silent) == PreferencesRead::Applied;
}

bool SaveDefaultFitPreferences(WindowRecord* frame) {
  char path[kPathBufferSize] = {};
  int error = DefaultPreferencesPath(path);
  bool reported = false;
  if (error == 0) error = WriteFitPreferencesFileAt(frame, path, &reported);
  if (error != 0 && !reported) ShowFitPreferencesSaveError(frame, error);
  return error == 0;
}

void SaveFitPreferencesAs(WindowRecord* frame) {
  char path[kPathBufferSize] = {};
  if (RunFileDialog(frame, path, "Preference file:", "Pirnel.set", FileDialogSave) == 0) return;
  bool reported = false;
  if (WriteFitPreferencesFileAt(frame, path, &reported) != 0 && !reported) ShowFitWriteError(frame);
}

void LoadFitPreferencesFile(WindowRecord* frame) {
  char path[kPathBufferSize] = {};
  if (RunFileDialog(frame, path, "Preference file:", "", FileDialogOpen) == 0) return;
  FileHandle handle = kNoFileHandle;
  const int error = OpenExistingFile(path, &handle, 1);
  if (error != 0) {
    ShowFitOpenError(frame, path, error);
    return;
  }
  // The version message names the file without its folder.
  const char* name = std::strrchr(path, '/');
  ReadFitPreferences(frame, name != nullptr ? name + 1 : path, handle, false);
}

bool ReadStartupFitPreferences(WindowRecord* frame) {
  char path[kPathBufferSize] = {};
  FileHandle handle = kNoFileHandle;
  if (DefaultPreferencesPath(path) != 0 || OpenExistingFile(path, &handle, 1) != 0) return false;
  if (ReadWhole(frame, kFitPreferencesRelativePath, handle, true) != PreferencesRead::Applied) {
    // Exit writes the settings in force over the default file. A file that
    // was not applied would be lost with them, so it is moved aside; the
    // settings it holds can still be looked at or loaded by hand.
    const std::string rejected = std::string(path) + kRejectedFitPreferencesSuffix;
    plat::ReplaceFile(path, rejected.c_str());
  }
  // The first fit components start where the loaded scales put them.
  FitDocumentState* d = FitDocumentOf(frame);
  d->amplitudeHistogram.components[0].mean = d->amplitudeHistogram.firstAmplitude + d->amplitudeHistogram.tickWidth;
  const int exponent = std::clamp(d->durationHistogram.firstDecade, -300, 299) + 1;
  d->durationHistogram.components[0].timeConstant = std::pow(10.0, exponent);
  return true;
}

void InitFitPreferencesWriterUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  InitTextLineModule();
  InitFitMessagesUnit();
}

void InitFitPreferencesReaderUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  InitFitMessagesUnit();
}
