#include "analysis/preferences.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/document.h"
#include "analysis/event_table_file.h"
#include "analysis/file_choice.h"
#include "analysis/messages.h"
#include "analysis/shared/number_text.h"
#include "analysis/shared/preferences_token.h"
#include "analysis_windows/output/text_lines.h"
#include "framework/base/text.h"
#include "platform/sys/sys.h"

namespace {

// How a line (or group of lines) is written and stored.
enum class Form : std::uint8_t {
  Flag,      // "1" on, "0" off; only exactly 1 reads as on
  Inverted,  // "0" on, "1" off; only exactly 0 reads as on
  Integer,   // i32
  Byte,      // u8 written as an integer
  Real,      // f64
  Pico,      // f64 held in amperes, written in pA
  Colour,    // three lines: red, green, blue of an RgbColor
  Rect,      // four lines: top, left, bottom, right
};

// What a value may be. A file holding a value outside its range is damaged:
// a hand-edited zero divisor or negative capacity must not reach the program.
enum class Range : std::uint8_t { Any, Positive, NonNegative, NonZero, Bounded };

struct PreferenceLine {
  Form form;
  void* (*field)(DocumentState*);
  Range range;
  std::int64_t low;
  std::int64_t high;
};

#define FIELD(expr) [](DocumentState* d) -> void* { return &(d->expr); }

constexpr std::int64_t kIntMax = INT32_MAX;

constexpr PreferenceLine Flag(void* (*f)(DocumentState*)) { return {Form::Flag, f, Range::Any, 0, 0}; }
constexpr PreferenceLine Inverted(void* (*f)(DocumentState*)) { return {Form::Inverted, f, Range::Any, 0, 0}; }
constexpr PreferenceLine Int(void* (*f)(DocumentState*), std::int64_t low = INT32_MIN, std::int64_t high = kIntMax) {
  return {Form::Integer, f, Range::Bounded, low, high};
}
constexpr PreferenceLine Byte(void* (*f)(DocumentState*), std::int64_t high) {
  return {Form::Byte, f, Range::Bounded, 0, high};
}
constexpr PreferenceLine Real(void* (*f)(DocumentState*), Range range = Range::Any) {
  return {Form::Real, f, range, 0, 0};
}
constexpr PreferenceLine Pico(void* (*f)(DocumentState*)) { return {Form::Pico, f, Range::Any, 0, 0}; }
constexpr PreferenceLine Colour(void* (*f)(DocumentState*)) { return {Form::Colour, f, Range::Bounded, 0, 65535}; }
constexpr PreferenceLine Rect(void* (*f)(DocumentState*)) { return {Form::Rect, f, Range::Any, 0, 0}; }

// The two amplitude histograms store the same lines, each for its own
// settings and window.
#define HISTOGRAM_LINES(h, w) \
    Real(FIELD(h.deviationMultiplier), Range::Positive),  \
    Byte(FIELD(h.filterMode), 2),                         \
    Real(FIELD(h.filterLow)),                             \
    Real(FIELD(h.filterHigh)),                            \
    Real(FIELD(h.origin)),                                \
    Int(FIELD(h.tickCount), 1, 30000),                    \
    Int(FIELD(h.binsPerTick), 1, 30000),                  \
    Real(FIELD(h.tickStep), Range::Positive),             \
    Int(FIELD(h.minYTicks), 2, 3000),                     \
    Int(FIELD(h.countsPerTick), 1, kMaxCountsPerTick),    \
    Real(FIELD(h.fitTolerance)),                          \
    Int(FIELD(h.fitMaxIterations), 1),                    \
    Byte(FIELD(h.fitDisplay), 2),                         \
    Byte(FIELD(h.barStyle), 2),                           \
    Flag(FIELD(h.showAxes)),                              \
    Flag(FIELD(h.showLabels)),                            \
    Colour(FIELD(w.histogramColor)),                      \
    Colour(FIELD(w.fitColor)),                            \
    Colour(FIELD(w.labelsColor)),                         \
    Colour(FIELD(w.axesColor)),                           \
    Colour(FIELD(w.backgroundColor)),                     \
    Rect(FIELD(w.savedRect)),                             \
    Rect(FIELD(w.fitSavedRect)),

// The file's lines after the version, in their fixed order.
constexpr PreferenceLine kLines[] = {
    Flag(FIELD(hideFileSettingsAtStartup)),
    Int(FIELD(fontSize), 1),
    Real(FIELD(penSize), Range::Positive),
    Rect(FIELD(mainWindowRect)),
    Int(FIELD(mainWindowState), 0, 2),
    Byte(FIELD(fileTable.dataFileType), 5),
    Pico(FIELD(dataSettings.amplitude)),
    Byte(FIELD(dataSettings.amplitudeMode), 1),
    Pico(FIELD(dataSettings.threshold)),
    Byte(FIELD(dataSettings.thresholdMode), 1),
    Real(FIELD(fileTable.rawAdScale), Range::Positive),
    Real(FIELD(dataSettings.gaussianFrequency), Range::Positive),
    Real(FIELD(dataSettings.recordingBandwidth), Range::Positive),
    Real(FIELD(dataSettings.multiplier), Range::NonZero),
    Int(FIELD(dataSettings.pointsPerWave), 1, 50000),
    Int(FIELD(dataSettings.sweepPoints), 1, 536870911),
    Int(FIELD(dataWindow.segmentsPerPath), 1, 999999),
    Int(FIELD(dataWindow.currentZoomIndex), 0, kCurrentZoomSteps - 1),
    Int(FIELD(dataWindow.timeZoomIndex), 0, kTimeZoomSteps - 1),
    Flag(FIELD(dataWindow.showLabels)),
    Flag(FIELD(dataWindow.showData)),
    Flag(FIELD(dataWindow.showLeakTemplate)),
    Byte(FIELD(dataWindow.gridStyle), 2),
    Colour(FIELD(dataWindow.dataColor)),
    Colour(FIELD(dataWindow.reconstructedColor)),
    Colour(FIELD(dataWindow.proposedEventColor)),
    Colour(FIELD(dataWindow.relevantSegmentColor)),
    Colour(FIELD(dataWindow.gridColor)),
    Colour(FIELD(dataWindow.zeroCurrentColor)),
    Colour(FIELD(dataWindow.backgroundColor)),
    Rect(FIELD(dataWindow.savedRect)),
    Rect(FIELD(dataWindow.detectionDialogRect)),
    Colour(FIELD(eventsWindow.entriesColor)),
    Colour(FIELD(eventsWindow.headerColor)),
    Colour(FIELD(eventsWindow.backgroundColor)),
    Rect(FIELD(eventsWindow.savedRect)),
    Inverted(FIELD(limitExportToWindow)),
    Byte(FIELD(graphFileType), 3),
    Byte(FIELD(textFileType), 1),
    Byte(FIELD(binaryFileType), 1),
    Byte(FIELD(segmentFileType), 1),
    Real(FIELD(qubLeader), Range::NonNegative),
    Byte(FIELD(eventFileType), 1),
    Real(FIELD(exportResolution), Range::NonNegative),
    Real(FIELD(fileTable.rawSamplingInterval), Range::Positive),
    Real(FIELD(fileTable.rawGain), Range::NonZero),
    Int(FIELD(fileTable.rawDataOffset), 0),
    Byte(FIELD(fileTable.rawByteOrder), 1),
    Byte(FIELD(fileTable.rawDataType), 1),
    Byte(FIELD(fileTable.pulseYSegmentMode), 2),
    Int(FIELD(fileTable.pulseYSegmentNumber), 1, 3000),
    Byte(FIELD(fileTable.pulseXSegmentMode), 2),
    Int(FIELD(fileTable.pulseXSegmentNumber), 1, 3000),
    Byte(FIELD(fileTable.pulseRelevantValueMode), 2),
    Int(FIELD(fileTable.abfDetectionEpoch), 1, 8),
    Byte(FIELD(fileTable.abfDetectionMode), 1),
    Int(FIELD(fileTable.abfSweepValueEpoch), 1, 8),
    Byte(FIELD(fileTable.abfSweepValueMode), 2),
    Int(FIELD(fileTable.pulseChannel), 0, 1),
    Int(FIELD(fileTable.abfChannel), 0, kMaxSweepChannels - 1),
    Int(FIELD(fileTable.korvelChannel), 0, kMaxSweepChannels - 1),
    Int(FIELD(fileTable.plenixChannel), 0, kMaxSweepChannels - 1),
    Colour(FIELD(filelistWindow.filesColor)),
    Colour(FIELD(filelistWindow.headerColor)),
    Colour(FIELD(filelistWindow.backgroundColor)),
    Rect(FIELD(filelistWindow.savedRect)),
    Byte(FIELD(dataSettings.filterKind), 4),
    Real(FIELD(dataSettings.riseTime), Range::Positive),
    Real(FIELD(dataSettings.noiseEstimate), Range::Positive),
    Int(FIELD(dataSettings.search), 1),
    Int(FIELD(dataSettings.noiseLimit), 1),
    Int(FIELD(dataSettings.sweepStartingLevel), -30, 30),
    Int(FIELD(dataWindow.horizontalDivisions), 1, 3000),
    Int(FIELD(dataWindow.verticalDivisions), 1, 3000),
    Int(FIELD(leakTemplate.sweepTableCapacity), 1, 15339168),
    Real(FIELD(leakTemplate.templateInterval), Range::Positive),
    Real(FIELD(leakTemplate.dataToTemplate)),
    Real(FIELD(leakTemplate.templateToData)),
    Int(FIELD(leakTemplate.applyToSweepCount), 1),
    Byte(FIELD(leakTemplate.applyToMode), 2),
    Colour(FIELD(datasetWindow.sweepEntriesColor)),
    Colour(FIELD(datasetWindow.otherEntriesColor)),
    Colour(FIELD(datasetWindow.headerColor)),
    Colour(FIELD(datasetWindow.backgroundColor)),
    Inverted(FIELD(selectionWindow.showFlags[0])),  // Duration
    Inverted(FIELD(selectionWindow.showFlags[2])),  // Transition rate
    Inverted(FIELD(selectionWindow.showFlags[3])),  // State current
    Inverted(FIELD(selectionWindow.showFlags[4])),  // State shot noise
    Inverted(FIELD(selectionWindow.showFlags[5])),  // State initial probability
    Inverted(FIELD(selectionWindow.showFlags[6])),  // Standard deviation
    Inverted(FIELD(selectionWindow.showFlags[7])),  // AR coefficients
    Inverted(FIELD(selectionWindow.showFlags[8])),  // Likelihood
    Colour(FIELD(selectionWindow.entriesColor)),
    Colour(FIELD(selectionWindow.headerColor)),
    Colour(FIELD(selectionWindow.backgroundColor)),
    Rect(FIELD(dataWindow.correctionDialogRect)),
    Rect(FIELD(datasetWindow.savedRect)),
    Rect(FIELD(selectionWindow.savedRect)),
    HISTOGRAM_LINES(sweepHistogram, sweepHistogramWindow)
    HISTOGRAM_LINES(selectionHistogram, selectionHistogramWindow)
    Int(FIELD(kineticModel.maxIterations), 1),
    Byte(FIELD(kineticModel.automaticBaseline), 1),
    Byte(FIELD(kineticModel.continuousTimeModel), 1),
    Byte(FIELD(kineticModel.fitBySegment), 1),
    Flag(FIELD(kineticModel.useBaselineEstimate)),
    Real(FIELD(kineticModel.baselineEstimate)),
    Int(FIELD(kineticModel.pointsPerVertex), 1),
    Int(FIELD(dataSettings.decimation), 1),
    Real(FIELD(kineticModel.convergenceTolerance)),
    Int(FIELD(kineticModel.simulationSeed), INT32_MIN, -1),
    Flag(FIELD(kineticModel.generateLogFile)),
    Colour(FIELD(modelWindow.modelColor)),
    Colour(FIELD(modelWindow.headerColor)),
    Colour(FIELD(modelWindow.backgroundColor)),
    Rect(FIELD(modelWindow.savedRect)),
};

#undef HISTOGRAM_LINES
#undef FIELD

constexpr int ValuesOf(Form form) { return form == Form::Colour ? 3 : form == Form::Rect ? 4 : 1; }

constexpr int CountValues() {
  int n = 0;
  for (const PreferenceLine& line : kLines) n += ValuesOf(line.form);
  return n;
}
static_assert(CountValues() == kPreferenceValueCount, "the file holds exactly the listed values");

bool IsIntegerForm(Form form) { return form != Form::Real && form != Form::Pico; }

// An integer the line accepts: values the program holds outside the range
// are written as its nearest end, so that a file this program writes is
// never refused by this program.
std::int32_t IntegerInRange(const PreferenceLine& line, std::int32_t value) {
  if (line.range != Range::Bounded) return value;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, line.low, line.high));
}

// A real that reads back: an infinite value (or a quotient in pA beyond
// what a double holds) becomes the largest finite one of its sign.
double FiniteForWriting(double value) {
  if (std::isinf(value)) return std::copysign(DBL_MAX, value);
  return value;
}

// One value read from the text, checked against its line's range.
bool ParseValue(const PreferenceLine& line, const char* token, double* value) {
  if (IsIntegerForm(line.form)) {
    std::int32_t v = 0;
    if (ParseInteger(&v, token) != 0) return false;
    *value = v;
    if (line.range == Range::Bounded && (v < line.low || v > line.high)) return false;
    return true;
  }
  double v = 0;
  if (ParseDouble(&v, token) != 0) return false;
  if (line.form == Form::Pico) v *= 1e-12;
  *value = v;
  switch (line.range) {
    case Range::Positive: return v > 0;
    case Range::NonNegative: return v >= 0;
    case Range::NonZero: return v != 0;
    default: return std::isfinite(v);
  }
}

void StoreValues(DocumentState* document, const PreferenceLine& line, const double* v) {
  void* field = line.field(document);
  switch (line.form) {
    case Form::Flag: *static_cast<std::uint8_t*>(field) = v[0] == 1 ? 1 : 0; break;
    case Form::Inverted: *static_cast<std::uint8_t*>(field) = v[0] == 0 ? 1 : 0; break;
    case Form::Integer: *static_cast<std::int32_t*>(field) = static_cast<std::int32_t>(v[0]); break;
    case Form::Byte: *static_cast<std::uint8_t*>(field) = static_cast<std::uint8_t>(static_cast<std::int32_t>(v[0]) & 0xFF); break;
    case Form::Real:
    case Form::Pico: *static_cast<double*>(field) = v[0]; break;
    case Form::Colour: {
      auto* colour = static_cast<RgbColor*>(field);
      colour->red = static_cast<std::uint32_t>(v[0]);
      colour->green = static_cast<std::uint32_t>(v[1]);
      colour->blue = static_cast<std::uint32_t>(v[2]);
      break;
    }
    case Form::Rect: {
      auto* rect = static_cast<WindowRect*>(field);
      rect->top = static_cast<std::int32_t>(v[0]);
      rect->left = static_cast<std::int32_t>(v[1]);
      rect->bottom = static_cast<std::int32_t>(v[2]);
      rect->right = static_cast<std::int32_t>(v[3]);
      break;
    }
  }
}

// The value written for an ampere field in pA.
double PicoQuotient(double amperes) { return ExactQuotient(amperes, 1e-12); }

bool WriteLine(WindowRecord* frame, FileHandle* file, const std::string& text) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.resize(text.size() + 3, '\0');
  if (WriteTextLine(*file, buffer.data(), static_cast<std::int32_t>(buffer.size())) != 0) {
    *file = kNoFileHandle;
    ShowFileWriteError(frame);
    return false;
  }
  return true;
}

// Writes the whole file through a replacement of `path`: the old file stays
// until the new one is complete. Returns 0 or the error (already reported
// when `reported` is set on return).
int WritePreferencesFileAt(WindowRecord* frame, const char* path, bool* reported) {
  *reported = false;
  FileReplacement job{};
  int error = BeginFileReplacement(path, &job);
  if (error != 0) return error;
  FileHandle file = job.handle;
  if (!WritePreferences(frame, &file)) {
    AbandonFileReplacement(&job, file == kNoFileHandle);
    *reported = true;
    return EIO;
  }
  return CommitFileReplacement(&job);
}

}  // namespace

namespace {

// The default path, or the system error that keeps it from being known.
int DefaultPreferencesPath(char* path) {
  int error = GetAppDataFolder(path, kPreferencesRelativePath);
  if (error != 0) return error;
  SetFileNamePart(path, kPreferencesRelativePath);
  return 0;
}

}  // namespace

bool GetDefaultPreferencesPath(char* path) { return DefaultPreferencesPath(path) == 0; }

namespace {

enum class PreferencesRead { Applied, Unreadable, OtherVersion, Damaged };

PreferencesRead ReadPreferences(WindowRecord* frame, const char* name, std::int32_t nameSize, FileHandle handle,
                                bool silent) {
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

  const std::string shownName(name, strnlen(name, static_cast<std::size_t>(nameSize > 0 ? nameSize : 0)));
  const char* cursor = text.data();
  const char* end = text.data() + text.size();
  char token[40];
  if (!ReadPreferencesToken(&cursor, token, sizeof token, end) || std::strcmp(token, kPreferencesVersion) != 0) {
    if (!silent) ShowPreferencesVersionMessage(frame);
    return PreferencesRead::OtherVersion;
  }
  // Every value is read and checked before any is applied.
  std::vector<double> values(kPreferenceValueCount);
  std::size_t next = 0;
  for (const PreferenceLine& line : kLines) {
    for (int k = 0; k < ValuesOf(line.form); ++k) {
      if (!ReadPreferencesToken(&cursor, token, sizeof token, end) || !ParseValue(line, token, &values[next])) {
        if (!silent) ShowPreferencesCorrupted(frame, shownName.c_str());
        return PreferencesRead::Damaged;
      }
      ++next;
    }
  }
  DocumentState* document = DocumentOf(frame);
  next = 0;
  for (const PreferenceLine& line : kLines) {
    StoreValues(document, line, &values[next]);
    next += static_cast<std::size_t>(ValuesOf(line.form));
  }
  return PreferencesRead::Applied;
}

}  // namespace

bool ReadPreferencesFile(WindowRecord* frame, const char* name, std::int32_t nameSize, FileHandle handle,
                         bool silent) {
  return ReadPreferences(frame, name, nameSize, handle, silent) == PreferencesRead::Applied;
}

void LoadStartupPreferences(WindowRecord* frame) {
  char path[kPathBufferSize] = {};
  FileHandle handle = kNoFileHandle;
  if (!GetDefaultPreferencesPath(path) || OpenExistingFile(path, &handle, 1) != 0) {
    ShowWelcomeMessage(frame);
    return;
  }
  const PreferencesRead result =
      ReadPreferences(frame, kPreferencesRelativePath, sizeof kPreferencesRelativePath, handle, true);
  if (result == PreferencesRead::Applied) return;
  // Exit writes the settings in force over the default file. A file that
  // was not applied would be lost with them, so it is moved aside first;
  // the settings it holds can be looked at or loaded by hand.
  const std::string rejected = std::string(path) + kRejectedPreferencesSuffix;
  plat::ReplaceFile(path, rejected.c_str());
  // A file of another version is expected after a change of program and
  // stays silent; a damaged one means the user's settings are gone.
  if (result == PreferencesRead::Damaged) ShowPreferencesCorrupted(frame, kPreferencesRelativePath);
}

bool WriteDoublePreference(WindowRecord* frame, FileHandle* file, double value) {
  // Two decimals when they hold the value, more when it needs them to read
  // back the same.
  return WriteLine(frame, file, ExactExponentText(value, 2));
}

bool WriteIntegerPreference(WindowRecord* frame, FileHandle* file, std::int32_t value) {
  char text[16];
  FormatInteger(value, text);
  return WriteLine(frame, file, text);
}

bool WritePreferences(WindowRecord* frame, FileHandle* file) {
  DocumentState* document = DocumentOf(frame);
  if (!WriteLine(frame, file, kPreferencesVersion)) return false;
  for (const PreferenceLine& line : kLines) {
    void* field = line.field(document);
    bool written = true;
    switch (line.form) {
      case Form::Flag: written = WriteIntegerPreference(frame, file, *static_cast<std::uint8_t*>(field) ? 1 : 0); break;
      case Form::Inverted: written = WriteIntegerPreference(frame, file, *static_cast<std::uint8_t*>(field) ? 0 : 1); break;
      case Form::Integer:
        written = WriteIntegerPreference(frame, file, IntegerInRange(line, *static_cast<std::int32_t*>(field)));
        break;
      case Form::Byte:
        written = WriteIntegerPreference(frame, file, IntegerInRange(line, *static_cast<std::uint8_t*>(field)));
        break;
      case Form::Real: written = WriteDoublePreference(frame, file, FiniteForWriting(*static_cast<double*>(field))); break;
      case Form::Pico:
        written = WriteDoublePreference(frame, file, FiniteForWriting(PicoQuotient(*static_cast<double*>(field))));
        break;
      case Form::Colour: {
        const auto* colour = static_cast<RgbColor*>(field);
        written = WriteIntegerPreference(frame, file, static_cast<std::int32_t>(colour->red & 0xFFFF)) &&
                  WriteIntegerPreference(frame, file, static_cast<std::int32_t>(colour->green & 0xFFFF)) &&
                  WriteIntegerPreference(frame, file, static_cast<std::int32_t>(colour->blue & 0xFFFF));
        break;
      }
      case Form::Rect: {
        const auto* rect = static_cast<WindowRect*>(field);
        written = WriteIntegerPreference(frame, file, rect->top) && WriteIntegerPreference(frame, file, rect->left) &&
                  WriteIntegerPreference(frame, file, rect->bottom) &&
                  WriteIntegerPreference(frame, file, rect->right);
        break;
      }
    }
    if (!written) return false;
  }
  return true;
}

bool SaveDefaultPreferences(WindowRecord* frame) {
  char path[kPathBufferSize] = {};
  int error = DefaultPreferencesPath(path);
  bool reported = false;
  if (error == 0) error = WritePreferencesFileAt(frame, path, &reported);
  if (error != 0 && !reported) ShowPreferencesSaveError(frame, error);
  return error == 0;
}

void SavePreferencesAs(WindowRecord* frame) {
  char path[kPathBufferSize] = {};
  if (!ChooseFile(frame, path, "Save settings as:", "Vyr.set", FileDialogSave)) return;
  bool reported = false;
  if (WritePreferencesFileAt(frame, path, &reported) != 0 && !reported) ShowFileWriteError(frame);
}

void LoadPreferencesFile(WindowRecord* frame) {
  char path[kPathBufferSize] = {};
  if (!ChooseFile(frame, path, "Preference file:", "", FileDialogOpen)) return;
  FileHandle handle = kNoFileHandle;
  int error = OpenExistingFile(path, &handle, 1);
  if (error != 0) {
    ShowCannotOpenFile(frame, path, error);
    return;
  }
  ReadPreferencesFile(frame, path, kPathBufferSize, handle, false);
}

void InitPreferencesReaderModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitTextScanModule();
  InitDataFileTableModule();
  InitSweepHistogramModule();
  InitSelectionHistogramModule();
  InitDocumentStateModule();
  InitSweepBufferModule();
  InitKineticModelModule();
  InitSweepTableModule();
  InitMessageModule();
}

void InitPreferencesWriterModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitTextLineModule();
  InitDocumentStateModule();
  InitMessageModule();
}
