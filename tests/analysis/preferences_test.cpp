// The preferences file: the written lines, reading back every setting
// exactly, and files that must change nothing.
#include <fcntl.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "analysis/file_choice.h"
#include "analysis/histogram.h"
#include "analysis/preferences.h"
#include "analysis/shown_ranges.h"
#include "common/formats/preference_lines.h"
#include "analysis_commands/file_commands.h"
#include "framework/drawing.h"
#include "platform/sys/sys.h"
#include "tests/analysis/frontend_fixture.h"
#include "tests/support/output/write_failure.h"
#include "tests/support/read_whole.h"

namespace {

// Splits preference files into lines, alters or cuts them and reads them back, to check that
// settings survive the round trip and that a refused file leaves the document as it was. Many
// tests follow one path: change settings in the document, take the text with Written, go back to
// the defaults, then apply the text with ReadBack. A table of settings with their smallest and
// largest values drives the test of the extremes. The default file is found through
// XDG_CONFIG_HOME, which the fixture points into the scratch folder for the length of a test.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The separator also follows the last line, so joining with CR LF gives back a text in the form
// the writer produces.
std::string Join(const std::vector<std::string>& lines, const std::string& separator) {
  std::string text;
  for (const auto& line : lines) text += line + separator;
  return text;
}

// ---------------------------------------------------------------- extremes

// Every setting the file keeps, at the smallest and the largest value that
// the program's dialogs, commands and automatic settings can give it. The
// dialogs bound the integers; reals take any number their dialog accepts
// (a tiny positive one where it must be above 0); ampere values are entered
// in pA, so the largest is the largest pA value in amperes.
constexpr double kTiny = std::numeric_limits<double>::denorm_min();
// The largest finite double. If the writer rounded its digits up, to 1.80E+308 for instance, the
// text would no longer fit a double, so this value tests the written precision as well as the
// range.
constexpr double kHuge = std::numeric_limits<double>::max();
constexpr RgbColor kBlack{0, 0, 0};
constexpr RgbColor kWhite{65535, 65535, 65535};
// All four sides sit at the same limit, so the rectangle has no width or height. The reader has to
// return it unchanged and must not insist on a window that could be shown.
const WindowRect kFarUp{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
const WindowRect kFarDown{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX};

// The overloads let SETTING compare a field by its own type. The comparison is exact: a real has
// to come back as the same value, not merely a close one.
bool Same(double a, double b) { return a == b; }
bool Same(std::int32_t a, std::int32_t b) { return a == b; }
bool Same(std::uint8_t a, std::uint8_t b) { return a == b; }
bool Same(const RgbColor& a, const RgbColor& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }
bool Same(const WindowRect& a, const WindowRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// Ampere values pass through pA: equal to within the last bits.
bool SamePico(double a, double b) { return std::fabs(a - b) <= 4 * DBL_EPSILON * std::fabs(b); }

// One row of the table of extremes. Plain function pointers are enough because the lambdas made by
// the macros capture nothing; `field` names the setting when a check fails.
struct Setting {
  const char* field;
  void (*set)(DocumentState* document, bool largest);
  bool (*same)(const DocumentState& a, const DocumentState& b);
};

// `f` is a member path, so nested fields and array elements such as selectionWindow.showFlags[0]
// work, and #f turns the same path into the name. Colours and rectangles are passed as named
// constants: the commas of a braced list would split the macro's arguments, and the conditional
// operator takes no braced list.
#define SETTING(f, smallest, largest)                                                                   \
  Setting {                                                                                             \
    #f, [](DocumentState* d, bool big) { d->f = big ? (largest) : (smallest); },                        \
        [](const DocumentState& a, const DocumentState& b) { return Same(a.f, b.f); }                   \
  }
// Differs from SETTING in the comparison alone. It is for the amplitude and the threshold, whose
// lines are in pA, so that the conversion there and back may change the last bits.
#define PICO(f, smallest, largest)                                                                      \
  Setting {                                                                                             \
    #f, [](DocumentState* d, bool big) { d->f = big ? (largest) : (smallest); },                        \
        [](const DocumentState& a, const DocumentState& b) { return SamePico(a.f, b.f); }               \
  }

// A setting added to the file needs a row here: without one its line is the same in both files of
// the extremes test, which then fails on that line. For the same reason the two values of a row
// must be written differently. selectionWindow.showFlags[1] has no row because the file does not
// keep it, and the seed ends at -1 because the file takes negative seeds only.
const Setting kSettings[] = {
    SETTING(hideFileSettingsAtStartup, 0, 1),
    SETTING(fontSize, 1, kLargestFontPoints),
    SETTING(penSize, kTiny, kLargestPenPoints),
    SETTING(mainWindowRect, kFarUp, kFarDown),
    SETTING(mainWindowState, 0, 2),
    SETTING(fileTable.dataFileType, 0, 5),
    PICO(dataSettings.amplitude, 0.0, kLargestShownCurrent),
    SETTING(dataSettings.amplitudeMode, 0, 1),
    PICO(dataSettings.threshold, 0.0, kLargestShownCurrent),
    SETTING(dataSettings.thresholdMode, 0, 1),
    SETTING(fileTable.rawAdScale, kTiny, kHuge),
    SETTING(dataSettings.gaussianFrequency, kTiny, kHuge),
    SETTING(dataSettings.recordingBandwidth, kTiny, kHuge),
    SETTING(dataSettings.multiplier, -kHuge, kHuge),
    SETTING(dataSettings.pointsPerWave, 1, 50000),
    SETTING(dataSettings.sweepPoints, 1, 536870911),
    SETTING(dataWindow.segmentsPerPath, 1, 999999),
    SETTING(dataWindow.currentZoomIndex, 0, kCurrentZoomSteps - 1),
    SETTING(dataWindow.timeZoomIndex, 0, kTimeZoomSteps - 1),
    SETTING(dataWindow.showLabels, 0, 1),
    SETTING(dataWindow.showData, 0, 1),
    SETTING(dataWindow.showLeakTemplate, 0, 1),
    SETTING(dataWindow.gridStyle, 0, 2),
    SETTING(dataWindow.dataColor, kBlack, kWhite),
    SETTING(dataWindow.reconstructedColor, kBlack, kWhite),
    SETTING(dataWindow.proposedEventColor, kBlack, kWhite),
    SETTING(dataWindow.relevantSegmentColor, kBlack, kWhite),
    SETTING(dataWindow.gridColor, kBlack, kWhite),
    SETTING(dataWindow.zeroCurrentColor, kBlack, kWhite),
    SETTING(dataWindow.backgroundColor, kBlack, kWhite),
    SETTING(dataWindow.savedRect, kFarUp, kFarDown),
    SETTING(dataWindow.detectionDialogRect, kFarUp, kFarDown),
    SETTING(eventsWindow.entriesColor, kBlack, kWhite),
    SETTING(eventsWindow.headerColor, kBlack, kWhite),
    SETTING(eventsWindow.backgroundColor, kBlack, kWhite),
    SETTING(eventsWindow.savedRect, kFarUp, kFarDown),
    SETTING(limitExportToWindow, 0, 1),
    SETTING(graphFileType, 0, 3),
    SETTING(textFileType, 0, 1),
    SETTING(binaryFileType, 0, 1),
    SETTING(segmentFileType, 0, 1),
    SETTING(qubLeader, 0.0, kHuge),
    SETTING(eventFileType, 0, 1),
    SETTING(exportResolution, 0.0, kHuge),
    SETTING(fileTable.rawSamplingInterval, kTiny, kHuge),
    SETTING(fileTable.rawGain, -kHuge, kHuge),
    SETTING(fileTable.rawDataOffset, 0, INT32_MAX),
    SETTING(fileTable.rawByteOrder, 0, 1),
    SETTING(fileTable.rawDataType, 0, 1),
    SETTING(fileTable.pulseYSegmentMode, 0, 2),
    SETTING(fileTable.pulseYSegmentNumber, 1, 3000),
    SETTING(fileTable.pulseXSegmentMode, 0, 2),
    SETTING(fileTable.pulseXSegmentNumber, 1, 3000),
    SETTING(fileTable.pulseRelevantValueMode, 0, 2),
    SETTING(fileTable.abfDetectionEpoch, 1, 8),
    SETTING(fileTable.abfDetectionMode, 0, 1),
    SETTING(fileTable.abfSweepValueEpoch, 1, 8),
    SETTING(fileTable.abfSweepValueMode, 0, 2),
    SETTING(fileTable.pulseChannel, 0, 1),
    SETTING(fileTable.abfChannel, 0, kMaxSweepChannels - 1),
    SETTING(fileTable.korvelChannel, 0, kMaxSweepChannels - 1),
    SETTING(fileTable.plenixChannel, 0, kMaxSweepChannels - 1),
    SETTING(filelistWindow.filesColor, kBlack, kWhite),
    SETTING(filelistWindow.headerColor, kBlack, kWhite),
    SETTING(filelistWindow.backgroundColor, kBlack, kWhite),
    SETTING(filelistWindow.savedRect, kFarUp, kFarDown),
    SETTING(dataSettings.filterKind, 0, 4),
    SETTING(dataSettings.riseTime, kTiny, kHuge),
    SETTING(dataSettings.noiseEstimate, kTiny, kHuge),
    SETTING(dataSettings.search, 1, INT32_MAX),
    SETTING(dataSettings.noiseLimit, 1, INT32_MAX),
    SETTING(dataSettings.sweepStartingLevel, -30, 30),
    SETTING(dataWindow.horizontalDivisions, 1, 3000),
    SETTING(dataWindow.verticalDivisions, 1, 3000),
    SETTING(leakTemplate.sweepTableCapacity, 1, 15339168),
    SETTING(leakTemplate.templateInterval, kTiny, kHuge),
    SETTING(leakTemplate.dataToTemplate, -kHuge, kHuge),
    SETTING(leakTemplate.templateToData, -kHuge, kHuge),
    SETTING(leakTemplate.applyToSweepCount, 1, INT32_MAX),
    SETTING(leakTemplate.applyToMode, 0, 2),
    SETTING(datasetWindow.sweepEntriesColor, kBlack, kWhite),
    SETTING(datasetWindow.otherEntriesColor, kBlack, kWhite),
    SETTING(datasetWindow.headerColor, kBlack, kWhite),
    SETTING(datasetWindow.backgroundColor, kBlack, kWhite),
    SETTING(selectionWindow.showFlags[0], 0, 1),
    SETTING(selectionWindow.showFlags[2], 0, 1),
    SETTING(selectionWindow.showFlags[3], 0, 1),
    SETTING(selectionWindow.showFlags[4], 0, 1),
    SETTING(selectionWindow.showFlags[5], 0, 1),
    SETTING(selectionWindow.showFlags[6], 0, 1),
    SETTING(selectionWindow.showFlags[7], 0, 1),
    SETTING(selectionWindow.showFlags[8], 0, 1),
    SETTING(selectionWindow.entriesColor, kBlack, kWhite),
    SETTING(selectionWindow.headerColor, kBlack, kWhite),
    SETTING(selectionWindow.backgroundColor, kBlack, kWhite),
    SETTING(dataWindow.correctionDialogRect, kFarUp, kFarDown),
    SETTING(datasetWindow.savedRect, kFarUp, kFarDown),
    SETTING(selectionWindow.savedRect, kFarUp, kFarDown),
    SETTING(kineticModel.maxIterations, 1, INT32_MAX),
    SETTING(kineticModel.automaticBaseline, 0, 1),
    SETTING(kineticModel.continuousTimeModel, 0, 1),
    SETTING(kineticModel.fitBySegment, 0, 1),
    SETTING(kineticModel.useBaselineEstimate, 0, 1),
    SETTING(kineticModel.baselineEstimate, -kHuge, kHuge),
    SETTING(kineticModel.pointsPerVertex, 1, INT32_MAX),
    SETTING(dataSettings.decimation, 1, INT32_MAX),
    SETTING(kineticModel.convergenceTolerance, -kHuge, kHuge),
    SETTING(kineticModel.simulationSeed, INT32_MIN, -1),
    SETTING(kineticModel.generateLogFile, 0, 1),
    SETTING(modelWindow.modelColor, kBlack, kWhite),
    SETTING(modelWindow.headerColor, kBlack, kWhite),
    SETTING(modelWindow.backgroundColor, kBlack, kWhite),
    SETTING(modelWindow.savedRect, kFarUp, kFarDown),
    SETTING(sweepHistogram.deviationMultiplier, kSmallestShownStep, kLargestShownCurrent),
    SETTING(sweepHistogram.filterMode, 0, 2),
    SETTING(sweepHistogram.filterLow, -kLargestShownCurrent, kLargestShownCurrent),
    SETTING(sweepHistogram.filterHigh, -kLargestShownCurrent, kLargestShownCurrent),
    SETTING(sweepHistogram.origin, -kLargestShownCurrent, kLargestShownCurrent),
    SETTING(sweepHistogram.tickCount, 1, 30000),
    SETTING(sweepHistogram.binsPerTick, 1, 30000),
    SETTING(sweepHistogram.tickStep, kSmallestShownStep, kLargestShownCurrent),
    SETTING(sweepHistogram.minYTicks, 2, 3000),
    SETTING(sweepHistogram.countsPerTick, 1, kMaxCountsPerTick),
    SETTING(sweepHistogram.fitTolerance, kTiny, kHuge),
    SETTING(sweepHistogram.fitMaxIterations, 1, INT32_MAX),
    SETTING(sweepHistogram.fitDisplay, 0, 2),
    SETTING(sweepHistogram.barStyle, 0, 2),
    SETTING(sweepHistogram.showAxes, 0, 1),
    SETTING(sweepHistogram.showLabels, 0, 1),
    SETTING(sweepHistogramWindow.histogramColor, kBlack, kWhite),
    SETTING(sweepHistogramWindow.fitColor, kBlack, kWhite),
    SETTING(sweepHistogramWindow.labelsColor, kBlack, kWhite),
    SETTING(sweepHistogramWindow.axesColor, kBlack, kWhite),
    SETTING(sweepHistogramWindow.backgroundColor, kBlack, kWhite),
    SETTING(sweepHistogramWindow.savedRect, kFarUp, kFarDown),
    SETTING(sweepHistogramWindow.fitSavedRect, kFarUp, kFarDown),
    SETTING(selectionHistogram.deviationMultiplier, kSmallestShownStep, kLargestShownCurrent),
    SETTING(selectionHistogram.filterMode, 0, 2),
    SETTING(selectionHistogram.filterLow, -kLargestShownCurrent, kLargestShownCurrent),
    SETTING(selectionHistogram.filterHigh, -kLargestShownCurrent, kLargestShownCurrent),
    SETTING(selectionHistogram.origin, -kLargestShownCurrent, kLargestShownCurrent),
    SETTING(selectionHistogram.tickCount, 1, 30000),
    SETTING(selectionHistogram.binsPerTick, 1, 30000),
    SETTING(selectionHistogram.tickStep, kSmallestShownStep, kLargestShownCurrent),
    SETTING(selectionHistogram.minYTicks, 2, 3000),
    SETTING(selectionHistogram.countsPerTick, 1, kMaxCountsPerTick),
    SETTING(selectionHistogram.fitTolerance, kTiny, kHuge),
    SETTING(selectionHistogram.fitMaxIterations, 1, INT32_MAX),
    SETTING(selectionHistogram.fitDisplay, 0, 2),
    SETTING(selectionHistogram.barStyle, 0, 2),
    SETTING(selectionHistogram.showAxes, 0, 1),
    SETTING(selectionHistogram.showLabels, 0, 1),
    SETTING(selectionHistogramWindow.histogramColor, kBlack, kWhite),
    SETTING(selectionHistogramWindow.fitColor, kBlack, kWhite),
    SETTING(selectionHistogramWindow.labelsColor, kBlack, kWhite),
    SETTING(selectionHistogramWindow.axesColor, kBlack, kWhite),
    SETTING(selectionHistogramWindow.backgroundColor, kBlack, kWhite),
    SETTING(selectionHistogramWindow.savedRect, kFarUp, kFarDown),
    SETTING(selectionHistogramWindow.fitSavedRect, kFarUp, kFarDown),
};

#undef SETTING
#undef PICO

class PreferencesTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    // The text is copied into a string because a later setenv may invalidate the pointer that
    // getenv returned. The separate flag tells a variable that was unset from one that was set but
    // empty, so that TearDown can restore either state.
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    hadConfigHome_ = previous != nullptr;
    if (hadConfigHome_) previousConfigHome_ = previous;
    configHome_ = Scratch() / "config";
    std::filesystem::create_directories(configHome_);
    setenv("XDG_CONFIG_HOME", configHome_.c_str(), 1);
  }
  void TearDown() override {
    // The environment belongs to the whole process, so the scratch path would otherwise reach
    // tests that run later.
    if (hadConfigHome_) {
      setenv("XDG_CONFIG_HOME", previousConfigHome_.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    FrontEndTest::TearDown();
  }

  std::filesystem::path DefaultFile() const { return configHome_ / "Holmira" / "Vyr.set"; }
  std::filesystem::path RejectedFile() const { return configHome_ / "Holmira" / "Vyr.set.rejected"; }

  // The document's settings as the file holds them.
  std::string Written() {
    std::string path = (Scratch() / "written.set").string();
    FileReplacement job{};
    // The checks here are EXPECT because an ASSERT cannot leave a function that returns a value.
    // After a failure the test goes on with whatever text the file holds.
    EXPECT_EQ(BeginFileReplacement(path.c_str(), &job), 0);
    FileHandle file = job.handle;
    EXPECT_TRUE(WritePreferences(frame, &file));
    EXPECT_EQ(CommitFileReplacement(&job), 0);
    return ReadWhole(path);
  }

  // Reads a file of the given text; true when applied.
  bool ReadBack(const std::string& text, bool silent = false) {
    // The document is not reset here. A test that wants to see a value come from the file first
    // calls ResetToDefaults or sets the field to something else.
    std::string path = WriteFile("read.set", std::vector<std::uint8_t>(text.begin(), text.end()));
    FileHandle handle = kNoFileHandle;
    EXPECT_EQ(OpenExistingFile(path.c_str(), &handle, 1), 0);
    // The name given here is the one that appears in messages, in place of the scratch path.
    return ReadPreferencesFile(frame, "read.set", 9, handle, silent);
  }

  // Back to a fresh document's settings, with nothing open.
  void ResetToDefaults() {
    // The buffers are released before the state is reset, and the file table is allocated again
    // last, so that files can be opened afterwards.
    FreeDocumentBuffers(document);
    ResetDocumentState(document);
    InitWindowStates(document);
    ASSERT_TRUE(AllocateFileTable(frame));
  }

  // Changes many settings away from their defaults.
  void ChangeSettings() {
    // Each rectangle has four different sides, which brings out swapped coordinates, and several
    // reals have more digits than the usual three, which brings out rounding. Tests quote some of
    // these values directly, such as 12 for the font size and 262144 for the sweep points, so a
    // change here must be carried into those checks and into the line tables.
    DocumentState* d = document;
    d->hideFileSettingsAtStartup = 1;
    d->fontSize = 12;
    d->penSize = 0.123456789;
    d->mainWindowRect = {11, 22, 333, 444};  // left, top, right, bottom
    d->mainWindowState = 1;
    d->fileTable.dataFileType = 4;
    // The amplitude and the threshold are kept in pA, so the file has 1.23456789 and -0.71 for
    // these two.
    d->dataSettings.amplitude = 1.23456789e-12;
    d->dataSettings.threshold = -7.1e-13;
    d->fileTable.rawAdScale = 0.3051757812;
    d->dataSettings.riseTime = 1.234e-3;
    d->dataSettings.sweepPoints = 262144;
    d->dataWindow.gridColor = {1, 2, 3};
    d->dataWindow.savedRect = {-5, 6, 700, 800};
    d->limitExportToWindow = 0;
    // A third of 1e-4 has no short decimal form, so it comes back exactly only when enough digits
    // are written.
    d->fileTable.rawSamplingInterval = 1.0 / 3.0 * 1e-4;
    d->fileTable.pulseYSegmentNumber = 2999;
    d->fileTable.abfChannel = 3;
    d->dataSettings.filterKind = 2;
    d->dataWindow.verticalDivisions = 10;
    d->leakTemplate.sweepTableCapacity = 5000;
    d->selectionWindow.showFlags[4] = 0;
    d->selectionWindow.showFlags[1] = 0;  // "HMM" is not kept
    d->sweepHistogram.tickStep = 2.5e-13;
    d->selectionHistogram.filterLow = -3.3e-11;
    d->selectionHistogramWindow.fitSavedRect = {1, 2, 3, 4};
    d->kineticModel.simulationSeed = -12345;
    d->kineticModel.convergenceTolerance = 1.5e-7;
    d->dataSettings.decimation = 4;
    d->modelWindow.savedRect = {100, 200, 300, 400};
  }

 private:
  std::filesystem::path configHome_;
  bool hadConfigHome_ = false;
  std::string previousConfigHome_;
};

TEST_F(PreferencesTest, TheDefaultsAreTheVersionAndTheListedValues) {
  ASSERT_TRUE(SaveDefaultPreferences(frame));
  const std::string text = ReadWhole(DefaultFile());
  const std::vector<std::string> lines = Lines(text);
  // One version line and 264 values. Other tests repeat the count of 265, so a line added to the
  // format has to be counted there as well.
  ASSERT_EQ(lines.size(), 265u);
  ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1) << "every line ends in CR LF";
  struct Spot {
    int line;
    const char* text;
  };
  const Spot spots[] = {
      {1, "10"},        {2, "0"},          {3, "10"},        {4, "2.50E-01"},   {10, "3"},
      {11, "1.20E+00"}, {12, "1"},         {13, "6.00E-01"}, {15, "3.125E-01"}, {16, "2.00E+03"},
      {20, "100000"},   {22, "2"},         {23, "14"},       {31, "65535"},     {40, "49152"},
      {70, "0"},        {74, "1"},         {78, "1.00E-04"}, {85, "1"},         {91, "2"},
      {110, "1.00E-03"}, {111, "1.00E-10"}, {115, "8"},      {117, "3000"},     {118, "5.00E-04"},
      {122, "1"},       {135, "0"},        {166, "-1.00E-10"}, {172, "2"},      {173, "1000"},
      {242, "20"},      {243, "1"},        {248, "500"},     {249, "1"},        {250, "1.00E-06"},
      {251, "-1"},      {256, "0"},        {258, "65535"},   {265, "0"},
  };
  for (const Spot& s : spots) EXPECT_EQ(lines[s.line - 1], s.text) << "line " << s.line;
}

TEST_F(PreferencesTest, EveryStoredSettingReadsBackTheSame) {
  ChangeSettings();
  const std::string text = Written();
  const std::vector<std::string> lines = Lines(text);
  // Where the changed settings stand in the file.
  struct Spot {
    int line;
    const char* text;
  };
  const Spot spots[] = {
      {2, "1"},           {3, "12"},          {5, "22"},   {6, "11"},   {7, "444"},  {8, "333"},
      {9, "1"},           {10, "4"},          {40, "1"},   {41, "2"},   {42, "3"},   {49, "6"},
      {50, "-5"},         {51, "800"},        {52, "700"}, {70, "1"},   {84, "2999"}, {93, "3"},
      {109, "2"},         {110, "1.234E-03"}, {116, "10"}, {117, "5000"}, {138, "1"}, {171, "2.50E-13"},
      {238, "2"},         {239, "1"},         {240, "4"},  {241, "3"},  {249, "4"},  {251, "-12345"},
      {262, "200"},       {263, "100"},       {264, "400"}, {265, "300"},
  };
  for (const Spot& s : spots) EXPECT_EQ(lines[s.line - 1], s.text) << "line " << s.line;

  // A fresh document reads every value back exactly.
  const DocumentState changed = *document;
  ResetToDefaults();
  ASSERT_TRUE(ReadBack(text));
  // Equal texts cover each line of the file at once. The single fields are still checked
  // afterwards, since a mistake shared by writer and reader would leave the two texts equal.
  EXPECT_EQ(Written(), text);
  EXPECT_EQ(document->penSize, changed.penSize);
  // An ampere value in pA comes back to within the last bit.
  EXPECT_DOUBLE_EQ(document->dataSettings.amplitude, changed.dataSettings.amplitude);
  EXPECT_DOUBLE_EQ(document->dataSettings.threshold, changed.dataSettings.threshold);
  EXPECT_EQ(document->fileTable.rawAdScale, changed.fileTable.rawAdScale);
  EXPECT_EQ(document->fileTable.rawSamplingInterval, changed.fileTable.rawSamplingInterval);
  EXPECT_EQ(document->dataSettings.riseTime, 1.234e-3) << "not 1.23 ms";
  EXPECT_EQ(document->selectionWindow.showFlags[4], 0);
  // ChangeSettings had set this flag to 0. The file has no line for it, so the 1 from the reset
  // remains.
  EXPECT_EQ(document->selectionWindow.showFlags[1], 1) << "the HMM option keeps its default";
  EXPECT_EQ(document->mainWindowRect.right, 333);
  EXPECT_TRUE(messages.shown.empty());
}

// Whatever the user or the program sets, the file written at exit reads
// back at the next start: a file refused there would lose every setting.
TEST_F(PreferencesTest, EverySettingAtItsExtremesReadsBackEqual) {
  // Indexed by `largest`: the first holds the lines of the smallest values, the second those of
  // the largest.
  std::vector<std::string> files[2];
  for (bool largest : {false, true}) {
    SCOPED_TRACE(largest ? "largest" : "smallest");
    ResetToDefaults();
    for (const Setting& s : kSettings) s.set(document, largest);
    // Taken before the second reset, which wipes the extremes again so that the reader has to
    // supply them.
    const DocumentState expected = *document;
    const std::string text = Written();
    ResetToDefaults();
    ASSERT_TRUE(ReadBack(text));
    // Each row compares in its own way: the two pA settings may differ in their last bits, the
    // others must be identical.
    for (const Setting& s : kSettings) EXPECT_TRUE(s.same(*document, expected)) << s.field;
    EXPECT_TRUE(messages.shown.empty());
    files[largest] = Lines(text);
  }
  // Every line of the file changed between the two: the table holds them all.
  ASSERT_EQ(files[0].size(), 265u);
  ASSERT_EQ(files[1].size(), 265u);
  for (std::size_t i = 1; i < files[0].size(); ++i) EXPECT_NE(files[0][i], files[1][i]) << "line " << i + 1;
}

// Values beyond what the file takes are written at the nearest value it
// takes, so that even then the file is not refused at the next start.
TEST_F(PreferencesTest, ValuesBeyondTheFilesRangesAreWrittenAtTheirLimits) {
  document->sweepHistogram.countsPerTick = 500000;  // an older AutoScale's count axis
  document->fileTable.korvelChannel = 20;
  document->fileTable.dataFileType = 9;
  // 1e300 A would be 1e312 pA, above the largest double of about 1.8e308, so the limit has to hold
  // even where the conversion gives infinity.
  document->dataSettings.amplitude = 1e300;  // beyond any pA number
  document->dataSettings.threshold = -HUGE_VAL;
  document->kineticModel.baselineEstimate = HUGE_VAL;
  document->sweepHistogram.origin = -1e300;
  document->selectionHistogram.tickStep = 5e-324;
  const std::string text = Written();
  ResetToDefaults();
  ASSERT_TRUE(ReadBack(text));
  EXPECT_EQ(document->sweepHistogram.countsPerTick, kMaxCountsPerTick);
  EXPECT_EQ(document->fileTable.korvelChannel, 15);
  EXPECT_EQ(document->fileTable.dataFileType, 5);
  // The two pA lines are compared with a tolerance for the conversion. The origin and the tick
  // step are written in amperes and must match their limits exactly.
  EXPECT_TRUE(SamePico(document->dataSettings.amplitude, kLargestShownCurrent));
  EXPECT_TRUE(SamePico(document->dataSettings.threshold, -kLargestShownCurrent));
  EXPECT_EQ(document->kineticModel.baselineEstimate, kHuge);
  EXPECT_EQ(document->sweepHistogram.origin, -kLargestShownCurrent);
  EXPECT_EQ(document->selectionHistogram.tickStep, kSmallestShownStep);
}

// Font and pen sizes above the largest the dialogs take (files of the
// fitting program could hold them) read as the largest; below 1 point or
// 0 points they are damage as before.
TEST_F(PreferencesTest, FontAndPenSizesAboveTheLargestReadAsTheLargest) {
  const std::vector<std::string> good = Lines(Written());
  struct Case {
    const char* font;
    const char* pen;
    bool applied;
    std::int32_t fontSize;
    double penSize;
  };
  // The last row shows that a file is applied as a whole or not at all: its font size of 12 is
  // valid and comes first, yet the pen size of 0 refuses the file and the font size stays 10.
  const Case cases[] = {
      {"2147483647", "1.00E+30", true, kLargestFontPoints, kLargestPenPoints},
      {"1001", "1.7976931348623157E+308", true, kLargestFontPoints, kLargestPenPoints},
      {"1000", "1.00E+03", true, kLargestFontPoints, kLargestPenPoints},
      {"0", "2.50E-01", false, 10, 0.25},
      {"12", "0.00E+00", false, 10, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.font) + " " + c.pen);
    std::vector<std::string> lines = good;
    lines[2] = c.font;
    lines[3] = c.pen;
    // Set again in each round because an accepted file of the round before has changed both. A
    // refused file must leave exactly these values.
    document->fontSize = 10;
    document->penSize = 0.25;
    messages.Clear();
    EXPECT_EQ(ReadBack(Join(lines, "\r\n"), true), c.applied);
    EXPECT_EQ(document->fontSize, c.fontSize);
    EXPECT_EQ(document->penSize, c.penSize);
  }
}

TEST_F(PreferencesTest, AmpereLinesAreWrittenInPicoamperesAndReadBackExactly) {
  // Short decimals once they are in pA: 1.2e-12 is written as 1.2 and has to come back as the
  // identical double, not as its neighbour.
  const double values[] = {1.2e-12, -3.7e-13, 0.6e-12, 2.5e-12, 1e-10, 0.0};
  for (double v : values) {
    SCOPED_TRACE(v);
    document->dataSettings.amplitude = v;
    const std::string text = Written();
    // A value that none of the cases uses, so the check below fails if the line is not applied.
    document->dataSettings.amplitude = 1.0;
    ASSERT_TRUE(ReadBack(text));
    EXPECT_EQ(document->dataSettings.amplitude, v);
  }
  // In pA these need more digits, a third of a pA being one of them, and the conversion may round.
  // EXPECT_DOUBLE_EQ allows a distance of 4 units in the last place.
  for (double v : {1.0 / 3.0 * 1e-12, 9.87654321e-11, 1.23456789e-12}) {
    SCOPED_TRACE(v);
    document->dataSettings.amplitude = v;
    const std::string text = Written();
    ASSERT_TRUE(ReadBack(text));
    EXPECT_DOUBLE_EQ(document->dataSettings.amplitude, v);
  }
  std::vector<std::string> lines = Lines(Written());
  lines[10] = "1.20E+00";
  ASSERT_TRUE(ReadBack(Join(lines, "\r\n")));
  EXPECT_DOUBLE_EQ(document->dataSettings.amplitude, 1.2e-12);
}

TEST_F(PreferencesTest, LineStructureAndFlagRules) {
  std::vector<std::string> lines = Lines(Written());
  lines[1] = "2";    // plain flag: only 1 is on
  lines[69] = "2";   // inverted flag: only 0 is on
  // Both fields are on beforehand, so a flag that the reader skipped would still be 1 and show up.
  document->hideFileSettingsAtStartup = 1;
  document->limitExportToWindow = 1;
  ASSERT_TRUE(ReadBack(Join(lines, " ")));  // blanks instead of line ends, none at the end
  EXPECT_EQ(document->hideFileSettingsAtStartup, 0);
  EXPECT_EQ(document->limitExportToWindow, 0);
  // Lone line feeds separate the values as well as blanks or CR LF do: the reader goes by white
  // space, not by lines.
  ASSERT_TRUE(ReadBack(Join(lines, "\n") + "trailing words are ignored"));
}

TEST_F(PreferencesTest, DamagedFilesChangeNothing) {
  const std::vector<std::string> good = Lines(Written());
  // `line` counts from 1. `good` is taken before ChangeSettings and so holds the defaults; a value
  // wrongly applied from one of these files would therefore differ from what the document has.
  auto with = [&](int line, const char* text) {
    std::vector<std::string> lines = good;
    lines[line - 1] = text;
    return Join(lines, "\r\n");
  };
  struct Case {
    const char* what;
    std::string text;
    int message;
  };
  const Case cases[] = {
      {"cut after line 100", Join(std::vector<std::string>(good.begin(), good.begin() + 100), "\r\n"), 448},
      {"cut in the last value", Join(good, "\r\n").substr(0, Join(good, "\r\n").size() - 4), 448},
      {"version 9", with(1, "9"), 402},
      {"empty file", "", 402},
      {"sweep points 0", with(20, "0"), 448},
      {"a byte beyond its choices", with(10, "259"), 448},
      {"zero divisions", with(116, "0"), 448},
      {"a colour beyond 16 bits", with(30, "70000"), 448},
      {"a negative table capacity", with(117, "-3"), 448},
      {"a zero sampling interval", with(78, "0.00E+00"), 448},
      {"a real in an integer line", with(3, "10.5"), 448},
      {"a word for a number", with(16, "fast"), 448},
      {"a number too long for a token", with(16, "2000.000000000000000000000000000000000000"), 448},
      {"a seed that is not negative", with(251, "5"), 448},
      {"a fit tolerance of 0", with(174, "0.00E+00"), 448},
      {"a negative fit tolerance", with(213, "-1.00E-04"), 448},
      // Histogram axes and levels whose arithmetic would leave the doubles.
      {"the largest sweep histogram origin", with(168, "1.7976931348623157E+308"), 448},
      {"a selection histogram origin of -1e41 A", with(207, "-1.00E+41"), 448},
      {"the largest sweep histogram tick step", with(171, "1.7976931348623157E+308"), 448},
      {"the smallest selection histogram tick step", with(210, "4.94E-324"), 448},
      {"a sweep histogram filter low of -1e300 A", with(166, "-1.00E+300"), 448},
      {"a selection histogram deviation multiplier of 1e-300", with(203, "1.00E-300"), 448},
      {"an amplitude of 1e300 pA", with(11, "1.00E+300"), 448},
      {"a threshold of -1e60 pA", with(13, "-1.00E+60"), 448},
  };
  ChangeSettings();
  FileTable& files = document->fileTable;
  files.rawDataType = 1;
  files.rawByteOrder = 1;
  files.rawGain = 1e9;
  std::vector<std::uint8_t> raw(400, 0);
  // One open file lets the test see whether a refused preferences file disturbs more than the
  // settings.
  ASSERT_EQ(Open(WriteFile("open.raw", raw), DataFileRawContinuous), 0);
  // Taken after the raw file settings are changed and the file is open, so this is the exact state
  // that each case has to leave behind.
  const std::string before = Written();
  for (const Case& c : cases) {
    for (bool silent : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (silent ? " (silent)" : ""));
      messages.Clear();
      EXPECT_FALSE(ReadBack(c.text, silent));
      // Comparing the full text also catches a reader that applies the lines before the damaged
      // one and then gives up.
      EXPECT_EQ(Written(), before);
      EXPECT_EQ(files.count, 1) << "open files stay open";
      if (silent) {
        EXPECT_TRUE(messages.shown.empty());
      } else {
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].stringId, c.message);
        // The text of 448 contains the file name passed to ReadPreferencesFile. For 402 just the
        // number is checked.
        if (c.message == 448) {
          EXPECT_NE(messages.shown[0].text.find("read.set"), std::string::npos);
        }
      }
    }
  }
}

// A valid file is a few kilobytes: only its first 64 KB are read, whatever
// its size. Values that do not lie within them make the file damaged; what
// follows the last value is never looked at.
TEST_F(PreferencesTest, OnlyTheStartOfAFileIsRead) {
  ChangeSettings();
  const std::string good = Written();
  const std::string path = WriteFile("big.set", std::vector<std::uint8_t>(good.begin(), good.end()));
  std::filesystem::resize_file(path, std::int64_t{1} << 30);  // sparse: costs no disk
  FileHandle handle = kNoFileHandle;
  ASSERT_EQ(OpenExistingFile(path.c_str(), &handle, 1), 0);
  std::vector<char> text;
  int error = 0;
  // A file longer than the limit is no error by itself: the status is Read, with the first 65536
  // bytes of the 1 GiB.
  ASSERT_EQ(prefs::ReadWithinPreferencesLimit(handle, &text, &error), WholeFileStatus::Read);
  ASSERT_EQ(text.size(), 65536u);
  EXPECT_EQ(std::string(text.begin(), text.begin() + static_cast<long>(good.size())), good);

  ResetToDefaults();
  // The values end well within the limit, so neither the cut in the middle of the long run of x
  // nor the run itself makes the file damaged.
  EXPECT_TRUE(ReadBack(good + std::string(200000, 'x')));
  EXPECT_EQ(document->fontSize, 12);

  std::vector<std::string> lines = Lines(good);
  // The version itself still lies within the limit, so the file is refused as damaged (448) and
  // not as another version (402): 70000 blanks put the second value beyond byte 65536.
  lines[0] += std::string(70000, ' ');  // the values start beyond 64 KB
  ResetToDefaults();
  messages.Clear();
  EXPECT_FALSE(ReadBack(Join(lines, "\r\n")));
  EXPECT_EQ(messages.Ids(), std::vector<int>{448});
  EXPECT_EQ(document->fontSize, 10);
}

// File > Load Preferences reads what it opened through the same reader: what
// keeps the file from being read is reported unless silent, and changes
// nothing. A handle opened for writing only cannot be read through (a read
// error of the system's), and the memory for the text is the first block
// asked for.
TEST_F(PreferencesTest, AFileThatCannotBeReadIsReportedWithTheReasonUnlessSilent) {
  ChangeSettings();
  const std::string before = Written();
  const std::string path = WriteFile("read.set", std::vector<std::uint8_t>(before.begin(), before.end()));
  // Shared by both causes of failure. The read must be refused, the settings must stay as they
  // were, and the messages must be exactly `text`, or none when silent.
  const auto expectRefused = [&](FileHandle handle, bool silent, const std::string& text) {
    messages.Clear();
    EXPECT_FALSE(ReadPreferencesFile(frame, "read.set", 9, handle, silent));
    // Ends the simulated shortage of memory before Written runs, which would otherwise be exposed
    // to it as well.
    plat::ArmAllocationFailure(0);
    EXPECT_EQ(Written(), before);
    EXPECT_EQ(messages.Texts(), silent ? std::vector<std::string>{} : std::vector<std::string>{text});
  };
  for (bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "silent" : "not silent");
    // Opening succeeds, so the failure comes from the read itself, for which the system reports
    // EBADF.
    const int writeOnly = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(writeOnly, 0);
    // A handle is its descriptor plus one.
    expectRefused(FileHandle{writeOnly} + 1, silent,
                  "Preferences file read.set could not be read. Error code " + std::to_string(EBADF) + ".\n" +
                      std::strerror(EBADF) + ".");
    FileHandle handle = kNoFileHandle;
    ASSERT_EQ(OpenExistingFile(path.c_str(), &handle, 1), 0);
    // Armed after the file is opened, so that the first block asked for is the one for the text.
    plat::ArmAllocationFailure(1);
    expectRefused(handle, silent,
                  "Insufficient memory for reading the file. You can close other applications to free up memory.");
  }
}

TEST_F(PreferencesTest, StartUpReadsTheDefaultFileSilentlyOrWelcomes) {
  // There is no default file yet. This case gives the welcome, 401, and leaves the defaults in
  // place.
  LoadStartupPreferences(frame);
  EXPECT_EQ(messages.Ids(), std::vector<int>{401});
  EXPECT_EQ(document->fontSize, 10);

  ChangeSettings();
  ASSERT_TRUE(SaveDefaultPreferences(frame));
  // With the settings back at their defaults, the 12 and 262144 checked below can only come from
  // the saved file.
  ResetToDefaults();
  messages.Clear();
  LoadStartupPreferences(frame);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(document->fontSize, 12);
  EXPECT_EQ(document->dataSettings.sweepPoints, 262144);

  // A file of another version changes nothing and says nothing at start-up;
  // it is kept aside all the same.
  std::ofstream(DefaultFile(), std::ios::binary) << "9\r\n1\r\n";
  ResetToDefaults();
  messages.Clear();
  // Start-up stays silent here, whereas Load Preferences answers a file of another version with
  // 402 and a damaged default file is announced with 448.
  LoadStartupPreferences(frame);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(document->fontSize, 10);
  EXPECT_EQ(ReadWhole(RejectedFile()), "9\r\n1\r\n");
}

// A damaged default file is announced at start-up and kept beside the new
// one, so that the settings written at exit do not destroy it; the next
// damaged file replaces the kept one.
TEST_F(PreferencesTest, ARefusedDefaultFileIsKeptAnnouncedAndSurvivesExit) {
  ChangeSettings();
  std::vector<std::string> lines = Lines(Written());
  // Edited in the text because the writer would not produce it: a count set too high in the
  // document is written as kMaxCountsPerTick. The other lines keep the changed settings, font size
  // 12 among them, so the 10 checked after loading shows that none of them was applied.
  lines[172] = "500000";  // counts per tick beyond the file's range
  const std::string damaged = Join(lines, "\r\n");
  ResetToDefaults();
  // Nothing has been saved in this test so far, so the folder for the default file is made here.
  std::filesystem::create_directories(DefaultFile().parent_path());
  std::ofstream(DefaultFile(), std::ios::binary) << damaged;
  LoadStartupPreferences(frame);
  ASSERT_EQ(messages.Ids(), std::vector<int>{448});
  EXPECT_EQ(messages.shown[0].text,
            "Preferences file Holmira/Vyr.set might be corrupted. The program will use the default settings.");
  EXPECT_EQ(document->fontSize, 10) << "the defaults stay";
  EXPECT_EQ(ReadWhole(RejectedFile()), damaged);

  // Closing writes the current settings over the default file. Without the copy set aside at
  // start-up, the damaged text would be lost at this point.
  CloseDocument(frame);  // File > Exit
  EXPECT_EQ(ReadWhole(RejectedFile()), damaged);
  const std::string written = ReadWhole(DefaultFile());
  EXPECT_EQ(Lines(written).size(), 265u);
  EXPECT_EQ(Lines(written)[2], "10") << "the settings in force at exit";

  // The right version followed by one value out of 264. This counts as damaged and not as another
  // version, so it is announced with 448 as well.
  std::ofstream(DefaultFile(), std::ios::binary) << "10\r\n1\r\n";
  messages.Clear();
  LoadStartupPreferences(DocumentFrame(document));
  EXPECT_EQ(messages.Ids(), std::vector<int>{448});
  EXPECT_EQ(ReadWhole(RejectedFile()), "10\r\n1\r\n");
}

TEST_F(PreferencesTest, SavingReplacesTheFileWholeAndReportsAFolderItCannotUse) {
  std::ofstream(Scratch() / "config" / "Holmira" / "Vyr.set", std::ios::binary) << "old";
  ChangeSettings();
  ASSERT_TRUE(SaveDefaultPreferences(frame));
  EXPECT_EQ(ReadWhole(DefaultFile()), Written());
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(DefaultFile().parent_path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1) << "no temporary file is left behind";

  // Nothing can be written, and the message says why as every other failed
  // save does: the configuration folder is a file, or a folder stands where
  // the file goes (root may write anywhere else).
  std::filesystem::path blocked = Scratch() / "blocked";
  std::ofstream(blocked) << "x";
  struct Case {
    std::filesystem::path configHome;
    int error;
  };
  // The saved file makes way for a folder of the same name, onto which no file can be moved.
  std::filesystem::remove(DefaultFile());
  std::filesystem::create_directories(DefaultFile());
  // `blocked` is a plain file, so a path that continues below it fails with ENOTDIR. In the other
  // folder the directory that stands in place of Vyr.set gives EISDIR.
  for (const Case& c : {Case{blocked, ENOTDIR}, Case{Scratch() / "config", EISDIR}}) {
    SCOPED_TRACE(c.configHome);
    // Replaces the value from SetUp for the rest of the test; TearDown restores the one from
    // before the test.
    setenv("XDG_CONFIG_HOME", c.configHome.c_str(), 1);
    messages.Clear();
    EXPECT_FALSE(SaveDefaultPreferences(frame));
    EXPECT_EQ(messages.Ids(), std::vector<int>{450});
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "The program could not save preferences. Error code " +
                                          std::to_string(c.error) + ".\n" + std::strerror(c.error) + ".");
  }
}

// Save Preferences asks for a name; Load Preferences reads it back.
std::string gChosenPath;
// Answers in place of the file dialog. A FileChooser is a plain function with no room for test
// data, so the path comes through gChosenPath, which a test has to set first. Returning 1 reports
// that a name was chosen.
int ChooseTestPath(WindowRecord*, char* path, const char*, const char*, int) {
  std::strncpy(path, gChosenPath.c_str(), kPathBufferSize - 1);
  return 1;
}

TEST_F(PreferencesTest, SaveAndLoadUnderAChosenName) {
  gChosenPath = (Scratch() / "chosen.set").string();
  // Saving and loading both ask this chooser and so meet at the same path. It is not tied to the
  // document, which is why the earlier one is kept and put back at the end.
  FileChooser previous = SetFileChooser(ChooseTestPath);
  ChangeSettings();
  SavePreferencesAs(frame);
  const std::string saved = Written();
  ResetToDefaults();
  LoadPreferencesFile(frame);
  // Compares the text of the settings after loading with the text from before the reset, so a
  // single setting lost on the way would show.
  EXPECT_EQ(Written(), saved);
  EXPECT_TRUE(messages.shown.empty());

  // A file of another version is reported through Load Preferences.
  std::ofstream(gChosenPath, std::ios::binary) << "9\r\n";
  LoadPreferencesFile(frame);
  EXPECT_EQ(messages.Ids(), std::vector<int>{402});
  SetFileChooser(previous);
}

// A Save Preferences that cannot write the whole file (here past a size
// limit, as on a full disk) says so once and leaves the earlier file as it
// was.
TEST_F(PreferencesTest, AFailedSaveKeepsTheEarlierFile) {
  gChosenPath = (Scratch() / "kept.set").string();
  std::ofstream(gChosenPath, std::ios::binary) << "earlier contents";
  FileChooser previous = SetFileChooser(ChooseTestPath);
  ChangeSettings();
  {
    // A preferences file has 265 lines of at least 3 bytes, 795 in all, so a limit of 300 bytes
    // stops the writing partway. The inner block lifts the limit again before the checks.
    FileSizeLimit limit(300);
    SavePreferencesAs(frame);
  }
  SetFileChooser(previous);
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(ReadWhole(gChosenPath), "earlier contents");
  // The earlier file itself is expected. Another entry with kept.set in its name would be a
  // leftover of the failed save.
  for (const auto& entry : std::filesystem::directory_iterator(Scratch())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "kept.set" || name.find("kept.set") == std::string::npos) << name;
  }
}

// File > Exit writes the settings in force at exit to the per-user file.
TEST_F(PreferencesTest, ExitWritesTheDefaultFile) {
  ChangeSettings();
  // Taken while the document is still open; closing it sets mainWindow to null, as checked below.
  const std::string expected = Written();
  CloseDocument(frame);
  EXPECT_EQ(document->mainWindow, nullptr);
  EXPECT_EQ(ReadWhole(DefaultFile()), expected);
}

}  // namespace
