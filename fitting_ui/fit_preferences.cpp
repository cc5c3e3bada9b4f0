/*
 * Saves the fitting settings as text and reads them back into the document that belongs to a frame
 * window. One table, kLines, gives each setting its place in the file, its form and its permitted
 * range, and both writing and reading go through it, so the two cannot drift apart. The prefs
 * functions do the work on the text, while the functions here choose the path and turn failures
 * into messages for the user. At startup the default file is read, a file that is read but not
 * applied is moved aside, and the first fit components are then set from the scales in force. The
 * order of the table is the file format: a setting is known only by its position.
 */
#include "fitting_ui/fit_preferences.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "common/formats/number_text.h"
#include "common/formats/preference_lines.h"
#include "common/output/text_lines.h"
#include "fitting/document.h"
#include "fitting/messages.h"
#include "fitting_ui/application.h"
#include "framework/base/text.h"
#include "framework/dialogs.h"
#include "platform/sys/sys.h"

namespace {

using prefs::Form;
using prefs::Range;
using PreferenceLine = prefs::Line;

// A lambda without captures converts to the plain function pointer a line stores, so the table can
// be constexpr although no document exists yet. The result is an untyped pointer: nothing checks
// that the form chosen beside it, such as Byte or Int, fits the member's real type, and a wrong
// pairing would read or write the wrong number of bytes.
#define FIELD(expr) [](void* d) -> void* { return &(static_cast<FitDocumentState*>(d)->expr); }

// A double holds each 32-bit integer exactly, so integer and real settings can share one type for
// their limits without rounding at the ends.
constexpr double kIntMin = INT32_MIN;
constexpr double kIntMax = INT32_MAX;

// Range::Any sets no limit, so the two zeros are only placeholders and not a range from 0 to 0.
constexpr PreferenceLine Flag(void* (*f)(void*)) { return {Form::Flag, f, Range::Any, 0, 0}; }
// Giving only low leaves the upper end open: Int(f, 1) stands for 1 to 2147483647, as the counts
// and capacities in the table need, and Int(f) for the whole 32-bit range.
constexpr PreferenceLine Int(void* (*f)(void*), double low = kIntMin, double high = kIntMax) {
  return {Form::Integer, f, Range::Bounded, low, high};
}
// Used for choices numbered from 0. The argument high is the last valid choice and not their
// number: 2 admits 0, 1 and 2, which is why the table passes kLevelPositionKindCount - 1.
constexpr PreferenceLine Byte(void* (*f)(void*), double high) {
  return {Form::Byte, f, Range::Bounded, 0, high};
}
// Positive and NonNegative carry their limit in the range kind, so low and high matter only with
// Bounded. In this table that is the first amplitude of the histogram, from -8000 to 8000.
constexpr PreferenceLine Real(void* (*f)(void*), Range range = Range::Any, double low = 0,
                              double high = 0) {
  return {Form::Real, f, range, low, high};
}
// Font and pen sizes in points, at most the largest both programs draw.
constexpr PreferenceLine FontSize(void* (*f)(void*)) {
  return {Form::Integer, f, Range::Capped, 1, kLargestFontPoints};
}
constexpr PreferenceLine PenSize(void* (*f)(void*)) {
  // The lowest limit is the smallest positive double, which rules out a pen of size 0 while
  // letting through any positive size up to the largest.
  return {Form::Real, f, Range::Capped, std::numeric_limits<double>::denorm_min(), kLargestPenPoints};
}
constexpr PreferenceLine Pico(void* (*f)(void*)) { return {Form::Pico, f, Range::Any, 0, 0}; }
// Takes a range kind, unlike Pico, because the burst resolution must not be negative while the
// duration limits of the level criteria may have any value.
constexpr PreferenceLine Milli(void* (*f)(void*), Range range = Range::Any) {
  return {Form::Milli, f, range, 0, 0};
}
constexpr PreferenceLine Colour(void* (*f)(void*)) {
  // 65535 is the largest unsigned 16-bit number, the upper limit for the parts of a colour.
  return {Form::Colour, f, Range::Bounded, 0, 65535};
}
// Used for the edges of the frame's placement, which have no limit beyond 16 bits, so negative
// coordinates are accepted as well.
constexpr PreferenceLine Short(void* (*f)(void*)) { return {Form::Int16, f, Range::Any, 0, 0}; }
constexpr PreferenceLine Rect(void* (*f)(void*)) { return {Form::Rect16, f, Range::Any, 0, 0}; }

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
    FontSize(FIELD(fontSize)),
    PenSize(FIELD(penSize)),
    Byte(FIELD(saveLevelsType), 1),
    Short(FIELD(framePlacement.top)),
    Short(FIELD(framePlacement.left)),
    Short(FIELD(framePlacement.bottom)),
    Short(FIELD(framePlacement.right)),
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
    Real(FIELD(amplitudeHistogram.fractionalTolerance), Range::Positive),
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
    Real(FIELD(durationHistogram.fractionalTolerance), Range::Positive),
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

// Values are counted and not entries, since one entry can hold several, as a rectangle does. The
// check catches a line that was added or dropped, but not two lines that were swapped. Either
// change gives later positions in the file another meaning, and kFitPreferencesVersion is what
// tells the older files apart.
static_assert(prefs::CountValues(kLines) == kFitPreferenceValueCount, "the file holds exactly the listed values");

// Files of this program are known by their first character, and their
// last line may be missing (it then reads as 0).
constexpr prefs::TextRules kFitTextRules{true, true};

// Writes the whole file through a replacement of path: the old file stays
// until the new one is complete. 0 or the error, reported.
int WriteFitPreferencesFileAt(WindowRecord* frame, const char* path, bool defaultFile) {
  // Set when writing a line failed, as against a failure around the lines such as creating or
  // replacing the file. The two cases get different messages.
  bool lineFailed = false;
  const int error = prefs::WriteFileReplacing(kLines, FitDocumentOf(frame), kFitPreferencesVersion, 3, path,
                                              &lineFailed);
  // The three conditions exclude one another, so a failure brings up exactly one message: a line
  // that could not be written, a file the user chose that could not be saved, or the default file
  // that could not be saved.
  if (error != 0 && lineFailed) ShowFitWriteError(frame, error);
  if (error != 0 && !lineFailed && !defaultFile) ShowFitSaveError(frame, path, error);
  if (error != 0 && !lineFailed && defaultFile) ShowFitPreferencesSaveError(frame, path, error);
  // The code is returned although it has been reported, so a caller only has to learn whether the
  // save worked and must not show it again.
  return error;
}

// The buffer must hold kPathBufferSize characters. On an error the function returns before the
// file name is added, so the path is not complete; the callers start with a zeroed buffer, which
// keeps it a valid string.
int DefaultPreferencesPath(char* path) {
  const int error = GetAppDataFolder(path, kFitPreferencesRelativePath);
  if (error != 0) return error;
  SetFileNamePart(path, kFitPreferencesRelativePath);
  return 0;
}

using PreferencesRead = prefs::ReadResult;

// The whole file read, checked and applied, and what went wrong reported
// unless silent. False when it could not be read: *status says why (with
// *error, the code of a failed read).
bool ReadWhole(WindowRecord* frame, const char* name, FileHandle handle, bool silent, PreferencesRead* result,
               WholeFileStatus* status, int* error) {
  std::vector<char> text;
  // The status is stored for the caller while it is being tested, so a silent call can still find
  // out what went wrong. The cases are listed without a default, which lets a compiler that checks
  // enum switches point out a status added later.
  switch (*status = prefs::ReadWithinPreferencesLimit(handle, &text, error)) {
    case WholeFileStatus::Read:
      break;
    case WholeFileStatus::NoMemory:
      if (!silent) ShowFitNoMemory(frame, name);
      return false;
    // These three share one message, with *error passed along. A silent caller can still tell them
    // apart through *status.
    case WholeFileStatus::SystemError:
    case WholeFileStatus::SizeChanged:
    case WholeFileStatus::TooLarge:
      if (!silent) ShowFitPreferencesUnreadable(frame, name, *error);
      return false;
  }
  *result = prefs::ApplyText(kLines, FitDocumentOf(frame), kFitPreferencesVersion, text.data(),
                             static_cast<std::int64_t>(text.size()), kFitTextRules);
  // A text of another version or a damaged one still leads to true below, because the file itself
  // was read. Callers therefore have to check *result as well as the return value.
  if (!silent && *result == PreferencesRead::OtherVersion) ShowFitVersionError(frame, name);
  if (!silent && *result == PreferencesRead::Damaged) ShowFitCorruptPreferences(frame);
  return true;
}

}  // namespace

// False means the user has already seen the error, so a caller only needs to stop writing.
bool WriteFitPreferenceInteger(WindowRecord* frame, FileHandle* file, std::int32_t value) {
  const int error = prefs::WriteIntegerLine(file, value);
  if (error != 0) ShowFitWriteError(frame, error);
  return error == 0;
}

bool WriteFitPreferenceDouble(WindowRecord* frame, FileHandle* file, double value) {
  // Three decimals when they hold the value, more when it needs them to
  // read back the same.
  const int error = prefs::WriteRealLine(file, value, 3);
  if (error != 0) ShowFitWriteError(frame, error);
  return error == 0;
}

bool WriteFitPreferences(WindowRecord* frame, FileHandle* file) {
  // The lines go straight into the file the caller has open, so a failure midway can leave the
  // earlier lines written. WriteFitPreferencesFileAt avoids this by writing a replacement first.
  const int error = prefs::WriteLines(kLines, FitDocumentOf(frame), kFitPreferencesVersion, 3, file);
  if (error != 0) ShowFitWriteError(frame, error);
  return error == 0;
}

// Works on a document alone, without a window or messages. Text of another version and damaged
// text both come back as false and cannot be told apart here.
bool ApplyFitPreferencesText(FitDocumentState* document, const char* text, std::int64_t size) {
  return prefs::ApplyText(kLines, document, kFitPreferencesVersion, text, size, kFitTextRules) ==
         PreferencesRead::Applied;
}

bool ReadFitPreferences(WindowRecord* frame, const char* name, FileHandle handle, bool silent) {
  // Starts as a failure because ReadWhole sets the result only once the whole file has been read.
  // The two values after it are needed for the call but are not passed on.
  PreferencesRead result = PreferencesRead::Damaged;
  WholeFileStatus status = WholeFileStatus::Read;
  int error = 0;
  return ReadWhole(frame, name, handle, silent, &result, &status, &error) && result == PreferencesRead::Applied;
}

bool SaveDefaultFitPreferences(WindowRecord* frame) {
  char path[kPathBufferSize] = {};
  const int error = DefaultPreferencesPath(path);
  // Without a folder for the default file nothing is written. The message gets whatever part of
  // the path was built, which may be empty.
  if (error != 0) {
    ShowFitPreferencesSaveError(frame, path, error);
    return false;
  }
  // The flag true selects the message for the default file, since the user did not choose this
  // path in a dialog.
  return WriteFitPreferencesFileAt(frame, path, true) == 0;
}

void SaveFitPreferencesAs(WindowRecord* frame) {
  char path[kPathBufferSize] = {};
  // 0 means no file was chosen; the command then ends without a message and nothing is written.
  if (RunFileDialog(frame, path, "Preference file:", "Pirnel.set", FileDialogSave) == 0) return;
  // The returned error is dropped because the function has already told the user about it.
  WriteFitPreferencesFileAt(frame, path, false);
}

void LoadFitPreferencesFile(WindowRecord* frame) {
  char path[kPathBufferSize] = {};
  if (RunFileDialog(frame, path, "Preference file:", "", FileDialogOpen) == 0) return;
  // The messages name the file without its folder.
  const char* slash = std::strrchr(path, '/');
  // Points into path, so it is valid only as long as that buffer: "/data/fit.set" gives "fit.set",
  // and a path without a slash is used whole.
  const char* name = slash != nullptr ? slash + 1 : path;
  FileHandle handle = kNoFileHandle;
  const int error = OpenExistingFile(path, &handle, 1);
  if (error != 0) {
    ShowFitOpenError(frame, name, error);
    return;
  }
  // Not silent, because the user asked for this very file and has to learn why it was refused. The
  // result needs no further handling here.
  ReadFitPreferences(frame, name, handle, false);
}

bool ReadStartupFitPreferences(WindowRecord* frame) {
  char path[kPathBufferSize] = {};
  FileHandle handle = kNoFileHandle;
  // If the folder cannot be found there is no default file to look for; the settings stay as they
  // are and nothing is shown.
  if (DefaultPreferencesPath(path) != 0) return false;
  int error = OpenExistingFile(path, &handle, 1);
  // The first start: there is no file yet. Anything else that keeps a file
  // that is there from being read (a FIFO or a device in its place, a file
  // the user may not read) is no first start, and the user is told why the
  // settings are not those saved.
  if (error == ENOENT) return false;
  PreferencesRead result = PreferencesRead::Damaged;
  // If opening fails, ReadWhole is not called and the status stays Read. The branches below then
  // take the general message, with the error left by the open call.
  WholeFileStatus status = WholeFileStatus::Read;
  // ReadWhole is silent here because startup picks its own messages below, and says nothing about
  // a file of another version.
  const bool read =
      error == 0 && ReadWhole(frame, kFitPreferencesRelativePath, handle, true, &result, &status, &error);
  // Kept apart from the other failures because a lack of memory says nothing about the state of
  // the file.
  if (!read && status == WholeFileStatus::NoMemory) {
    ShowFitNoMemory(frame, kFitPreferencesRelativePath);
  } else if (!read) {
    // Given the full path and not only a name, since the user did not pick this file and may not
    // know where it lies.
    ShowFitStartupPreferencesUnreadable(frame, path, error);
  }
  // Applies only to a file that was read and then refused. One that could not be read stays where
  // it is, as its contents are unknown.
  if (read && result != PreferencesRead::Applied) {
    // Exit writes the settings in force over the default file. A file that
    // was not applied would be lost with them, so it is moved aside; the
    // settings it holds can still be looked at or loaded by hand.
    const std::string rejected = std::string(path) + kRejectedFitPreferencesSuffix;
    plat::ReplaceFile(path, rejected.c_str());
    // A file of another version is expected after a change of program and
    // stays silent; a damaged one means the user's settings are gone.
    if (result == PreferencesRead::Damaged) ShowFitCorruptPreferences(frame);
  }
  // The first fit components start where the loaded scales put them.
  FitDocumentState* d = FitDocumentOf(frame);
  // Reached after a refused or unreadable file too, so the first component agrees with whatever
  // scales the document now holds. A first amplitude of -10 and a tick width of 2 put the mean at
  // -8.
  d->amplitudeHistogram.components[0].mean = d->amplitudeHistogram.firstAmplitude + d->amplitudeHistogram.tickWidth;
  // The file may hold any 32-bit value for the first decade, so it is limited before 1 is added.
  // The sum then cannot overflow, and the exponent stays between -299 and 300, where a power of
  // ten is still a finite double above 0. A first decade of -5 gives a time constant of 0.0001.
  const int exponent = std::clamp(d->durationHistogram.firstDecade, -300, 299) + 1;
  d->durationHistogram.components[0].timeConstant = std::pow(10.0, exponent);
  // True does not mean that the settings were applied: it is also returned after an unreadable or
  // refused file. False stands for the two early exits, no folder for the file or no file yet.
  return true;
}

void InitFitPreferencesWriterUnit() {
  // Reader and writer keep separate flags, so either can be initialised alone and in any order.
  // When both are, InitFitMessagesUnit is called from each of them.
  static bool done = false;
  if (done) return;
  done = true;
  InitTextLineModule();
  InitFitMessagesUnit();
}

void InitFitPreferencesReaderUnit() {
  static bool done = false;
  // Set before the call below, so a call that returns here during initialisation ends at once.
  // Unlike the writer, the reader does not start the text line module.
  if (done) return;
  done = true;
  InitFitMessagesUnit();
}
