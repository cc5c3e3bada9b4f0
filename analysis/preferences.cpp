/*
 * Moves the program's settings between a DocumentState and a text file by walking one constant
 * table, kLines, in which an entry gives a field's address, its text form and its allowed range.
 * Reading and writing use the same table, so the order of its entries is the file format. A read
 * goes from path to open handle to whole text in memory, and only then into the document; a write
 * goes from the document through a replacement file or into a handle the caller opened. Errors
 * travel upward as codes, and the functions share one rule: whoever shows a message tells the
 * caller, so that a failure is announced once.
 */
#include "analysis/preferences.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "analysis/document.h"
#include "analysis/event_table_file.h"
#include "analysis/file_choice.h"
#include "analysis/messages.h"
#include "analysis/shown_ranges.h"
#include "common/formats/number_text.h"
#include "common/formats/preference_lines.h"
#include "common/output/text_lines.h"
#include "framework/base/text.h"
#include "platform/sys/sys.h"

namespace {

using prefs::Form;
using prefs::Range;
using PreferenceLine = prefs::Line;

// Turns a member expression into a plain function that finds that member in a document. The lambda
// captures nothing, so it converts to the function pointer the table stores and can be used in a
// constexpr array. The expression is pasted after the arrow, which lets nested members and array
// elements such as selectionWindow.showFlags[2] work. The pointer handed in has to be a
// DocumentState, since the cast from void* checks nothing.
#define FIELD(expr) [](void* d) -> void* { return &(static_cast<DocumentState*>(d)->expr); }

// A double holds every 32-bit integer exactly, so integer limits can share the table's double
// fields without rounding.
constexpr double kIntMax = INT32_MAX;

constexpr PreferenceLine Flag(void* (*f)(void*)) { return {Form::Flag, f, Range::Any, 0, 0}; }
// Used for the export limit and for the selection window's show flags, of which index 1 has no
// line in the file.
constexpr PreferenceLine Inverted(void* (*f)(void*)) { return {Form::Inverted, f, Range::Any, 0, 0}; }
// Both limits default to the ends of the 32-bit range. Int(f, 1) therefore takes 1 to 2147483647,
// while the simulation seed passes INT32_MIN and -1 and so takes negative numbers alone.
constexpr PreferenceLine Int(void* (*f)(void*), double low = INT32_MIN, double high = kIntMax) {
  return {Form::Integer, f, Range::Bounded, low, high};
}
// The lower limit is fixed at 0, so callers give just the largest choice: Byte(f, 2) stands for
// the three choices 0, 1 and 2. Raise it together with the choices the field can hold, or a file
// written with a new choice falls outside its own range.
constexpr PreferenceLine Byte(void* (*f)(void*), double high) {
  return {Form::Byte, f, Range::Bounded, 0, high};
}
// The range kind carries the whole restriction here (positive, non-zero, not negative, or none),
// which is why both limits stay 0.
constexpr PreferenceLine Real(void* (*f)(void*), Range range = Range::Any) {
  return {Form::Real, f, range, 0, 0};
}
// Font and pen sizes in points, at most the largest both programs draw.
constexpr PreferenceLine FontSize(void* (*f)(void*)) {
  return {Form::Integer, f, Range::Capped, 1, kLargestFontPoints};
}
// The lower limit is the smallest positive double, so any size above zero passes it and zero
// itself does not.
constexpr PreferenceLine PenSize(void* (*f)(void*)) {
  return {Form::Real, f, Range::Capped, std::numeric_limits<double>::denorm_min(), kLargestPenPoints};
}
// Currents on an axis, a level or a filter range, tick steps and width
// factors: the windows' arithmetic stays finite within the shown ranges.
constexpr PreferenceLine Current(void* (*f)(void*)) {
  return {Form::Real, f, Range::Bounded, -kLargestShownCurrent, kLargestShownCurrent};
}
// The limits are those of Current, divided by 1e-12 because they apply to the number in
// picoamperes. A limit of 1e-9 would become 1000 here. Change the two helpers together.
constexpr PreferenceLine PicoCurrent(void* (*f)(void*)) {
  return {Form::Pico, f, Range::Bounded, -kLargestShownCurrent / 1e-12, kLargestShownCurrent / 1e-12};
}
// A step needs a lower limit of its own, where a current has a symmetric range: dividing an axis
// by a step near zero would give an unbounded number of ticks.
constexpr PreferenceLine AxisStep(void* (*f)(void*)) {
  return {Form::Real, f, Range::Bounded, kSmallestShownStep, kLargestShownCurrent};
}
constexpr PreferenceLine WidthFactor(void* (*f)(void*)) { return AxisStep(f); }
// 65535 is the largest unsigned 16-bit number, and the limits hold for each component of the
// colour.
constexpr PreferenceLine Colour(void* (*f)(void*)) { return {Form::Colour, f, Range::Bounded, 0, 65535}; }
constexpr PreferenceLine Rect(void* (*f)(void*)) { return {Form::Rect, f, Range::Any, 0, 0}; }

// The two amplitude histograms store the same lines, each for its own
// settings and window.
#define HISTOGRAM_LINES(h, w) \
    WidthFactor(FIELD(h.deviationMultiplier)),            \
    Byte(FIELD(h.filterMode), 2),                         \
    Current(FIELD(h.filterLow)),                          \
    Current(FIELD(h.filterHigh)),                         \
    Current(FIELD(h.origin)),                             \
    Int(FIELD(h.tickCount), 1, 30000),                    \
    Int(FIELD(h.binsPerTick), 1, 30000),                  \
    AxisStep(FIELD(h.tickStep)),                          \
    Int(FIELD(h.minYTicks), 2, 3000),                     \
    Int(FIELD(h.countsPerTick), 1, kMaxCountsPerTick),    \
    Real(FIELD(h.fitTolerance), Range::Positive),         \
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
    FontSize(FIELD(fontSize)),
    PenSize(FIELD(penSize)),
    Rect(FIELD(mainWindowRect)),
    Int(FIELD(mainWindowState), 0, 2),
    Byte(FIELD(fileTable.dataFileType), 5),
    PicoCurrent(FIELD(dataSettings.amplitude)),
    Byte(FIELD(dataSettings.amplitudeMode), 1),
    PicoCurrent(FIELD(dataSettings.threshold)),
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

// A colour counts as three values and a rectangle as four. The 159 entries hold 33 colours, 13
// rectangles and 113 single values: 33 * 3 + 13 * 4 + 113 = 264. Adding or dropping an entry stops
// the build until the constant is changed as well, but swapping two entries of the same form is
// not noticed here, although it changes the meaning of existing files.
static_assert(prefs::CountValues(kLines) == kPreferenceValueCount, "the file holds exactly the listed values");

// Writes the whole file through a replacement of `path`: the old file stays
// until the new one is complete. Returns 0 or the error (already reported
// when `reported` is set on return).
int WritePreferencesFileAt(WindowRecord* frame, const char* path, bool* reported) {
  bool lineFailed = false;
  // The 2 is the number of decimals to start from, the same as in WritePreferences, so both ways
  // of writing give the same text for the same settings.
  const int error =
      prefs::WriteFileReplacing(kLines, DocumentOf(frame), kPreferencesVersion, 2, path, &lineFailed);
  // Only a failed line is announced here. Other failures go back unannounced, because the callers
  // have different messages for them: one for the default file, one for a file the user named.
  if (lineFailed) ShowFileWriteError(frame, error);
  *reported = lineFailed;
  return error;
}

}  // namespace

namespace {

// The default path, or the system error that keeps it from being known.
int DefaultPreferencesPath(char* path) {
  // Both calls get the same relative path, and the second runs only once the folder is known. The
  // buffer therefore holds a usable path exactly when the result is 0.
  int error = GetAppDataFolder(path, kPreferencesRelativePath);
  if (error != 0) return error;
  SetFileNamePart(path, kPreferencesRelativePath);
  return 0;
}

}  // namespace

// Drops the error code. LoadStartupPreferences has no use for it, while SaveDefaultPreferences
// calls the inner function directly because it shows the reason.
bool GetDefaultPreferencesPath(char* path) { return DefaultPreferencesPath(path) == 0; }

namespace {

// The outcomes are kept apart for LoadStartupPreferences, which reacts differently to them;
// ReadPreferencesFile reduces them to applied or not.
enum class PreferencesRead { Applied, Unreadable, NoMemory, OtherVersion, Damaged };

// *error: why an unreadable file could not be read.
PreferencesRead ReadPreferences(WindowRecord* frame, const char* name, std::int32_t nameSize, FileHandle handle,
                                bool silent, int* error) {
  // nameSize is the size of the buffer, not the length of the name, so the copy ends at the first
  // zero byte or at the size, whichever comes first. The default name arrives with size 16 and
  // gives 15 characters. A negative size counts as 0, since converted to size_t it would become
  // enormous.
  const std::string shownName(name, strnlen(name, static_cast<std::size_t>(nameSize > 0 ? nameSize : 0)));
  std::vector<char> text;
  // The text is complete in memory before any of it is interpreted, so a read that fails halfway
  // leaves the document as it was.
  switch (prefs::ReadWithinPreferencesLimit(handle, &text, error)) {
    case WholeFileStatus::Read:
      break;
    case WholeFileStatus::NoMemory:
      if (!silent) ShowFileMemoryError(frame);
      return PreferencesRead::NoMemory;
    case WholeFileStatus::SystemError:
    case WholeFileStatus::SizeChanged:
    case WholeFileStatus::TooLarge:
      if (!silent) ShowPreferencesUnreadable(frame, shownName.c_str(), *error);
      return PreferencesRead::Unreadable;
  }
  // The text is matched against the table by position, with its size passed along, so the vector
  // needs no terminating zero.
  switch (prefs::ApplyText(kLines, DocumentOf(frame), kPreferencesVersion, text.data(),
                           static_cast<std::int64_t>(text.size()))) {
    case prefs::ReadResult::OtherVersion:
      if (!silent) ShowPreferencesVersionMessage(frame);
      return PreferencesRead::OtherVersion;
    case prefs::ReadResult::Damaged:
      if (!silent) ShowPreferencesCorrupted(frame, shownName.c_str());
      return PreferencesRead::Damaged;
    // Every result without a case above counts as applied. A new kind of refusal in ReadResult
    // needs its own case here.
    default:
      return PreferencesRead::Applied;
  }
}

}  // namespace

bool ReadPreferencesFile(WindowRecord* frame, const char* name, std::int32_t nameSize, FileHandle handle,
                         bool silent) {
  int error = 0;
  // The code in error is dropped because a reader that is not silent has already shown it.
  return ReadPreferences(frame, name, nameSize, handle, silent, &error) == PreferencesRead::Applied;
}

void LoadStartupPreferences(WindowRecord* frame) {
  char path[kPathBufferSize] = {};
  FileHandle handle = kNoFileHandle;
  // Without a folder there can be no saved file, so this is treated like a first start.
  if (!GetDefaultPreferencesPath(path)) {
    ShowWelcomeMessage(frame);
    return;
  }
  int error = OpenExistingFile(path, &handle, 1);
  // The first start: there is no file yet. Anything else that keeps a file
  // that is there from being read (a FIFO or a device in its place, a file
  // the user may not read) is no first start, and the user is told why the
  // settings are not those saved.
  if (error == ENOENT) {
    ShowWelcomeMessage(frame);
    return;
  }
  if (error != 0) {
    ShowStartupPreferencesUnreadable(frame, path, error);
    return;
  }
  // The read is silent because the messages are chosen below: at start-up an unreadable file is
  // shown with its full path, and one of another version is not mentioned at all. The call also
  // overwrites error with the reason for a failed read.
  const PreferencesRead result =
      ReadPreferences(frame, kPreferencesRelativePath, sizeof kPreferencesRelativePath, handle, true, &error);
  // Leaving here keeps an accepted file in its place; the four other outcomes all go on to the
  // move below.
  if (result == PreferencesRead::Applied) return;
  if (result == PreferencesRead::Unreadable) ShowStartupPreferencesUnreadable(frame, path, error);
  if (result == PreferencesRead::NoMemory) ShowFileMemoryError(frame);
  // Exit writes the settings in force over the default file. A file that
  // was not applied would be lost with them, so it is moved aside first;
  // the settings it holds can be looked at or loaded by hand.
  const std::string rejected = std::string(path) + kRejectedPreferencesSuffix;
  plat::ReplaceFile(path, rejected.c_str());
  // A file of another version is expected after a change of program and
  // stays silent; a damaged one means the user's settings are gone.
  if (result == PreferencesRead::Damaged) ShowPreferencesCorrupted(frame, kPreferencesRelativePath);
}

// 2.5 fits in two decimals, while 0.125 needs a third one to come back unchanged.
bool WriteDoublePreference(WindowRecord* frame, FileHandle* file, double value) {
  // Two decimals when they hold the value, more when it needs them to read
  // back the same.
  const int error = prefs::WriteRealLine(file, value, 2);
  if (error != 0) ShowFileWriteError(frame, error);
  return error == 0;
}

bool WriteIntegerPreference(WindowRecord* frame, FileHandle* file, std::int32_t value) {
  const int error = prefs::WriteIntegerLine(file, value);
  if (error != 0) ShowFileWriteError(frame, error);
  return error == 0;
}

// Writes straight into the caller's file, without the replacement step of WritePreferencesFileAt.
// After a failure the lines already written remain in that file.
bool WritePreferences(WindowRecord* frame, FileHandle* file) {
  const int error = prefs::WriteLines(kLines, DocumentOf(frame), kPreferencesVersion, 2, file);
  if (error != 0) ShowFileWriteError(frame, error);
  return error == 0;
}

bool SaveDefaultPreferences(WindowRecord* frame) {
  char path[kPathBufferSize] = {};
  // When the path cannot be found, the write is skipped and reported stays false, so the one
  // message below covers both kinds of failure.
  int error = DefaultPreferencesPath(path);
  bool reported = false;
  if (error == 0) error = WritePreferencesFileAt(frame, path, &reported);
  if (error != 0 && !reported) ShowPreferencesSaveError(frame, path, error);
  return error == 0;
}

void SavePreferencesAs(WindowRecord* frame) {
  char path[kPathBufferSize] = {};
  // The fourth argument is the file name offered. When no file is chosen, the command ends without
  // a message from here.
  if (!ChooseFile(frame, path, "Save settings as:", "Vyr.set", FileDialogSave)) return;
  bool reported = false;
  const int error = WritePreferencesFileAt(frame, path, &reported);
  // A failed line was already announced inside the write, and a second message for the same
  // failure would follow without this test.
  if (error != 0 && !reported) ShowFileSaveError(frame, path, error);
}

void LoadPreferencesFile(WindowRecord* frame) {
  char path[kPathBufferSize] = {};
  if (!ChooseFile(frame, path, "Preference file:", "", FileDialogOpen)) return;
  FileHandle handle = kNoFileHandle;
  // An open failure has to be reported here, since the reader below needs an open handle and knows
  // nothing of earlier errors.
  int error = OpenExistingFile(path, &handle, 1);
  if (error != 0) {
    ShowCannotOpenFile(frame, path, error);
    return;
  }
  // The result can be ignored: with silent false the reader announces each refusal itself. The
  // full buffer size is passed, and the reader cuts the name at its terminating zero.
  ReadPreferencesFile(frame, path, kPathBufferSize, handle, false);
}

void InitPreferencesReaderModule() {
  static bool done = false;
  if (done) return;
  // Set before the calls, so that a module that leads back to this function returns at once
  // instead of recursing without end.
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

// Has its own flag, apart from the reader's. A program that uses both calls the document state and
// message initialisers twice, so those have to tolerate repeated calls.
void InitPreferencesWriterModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitTextLineModule();
  InitDocumentStateModule();
  InitMessageModule();
}
