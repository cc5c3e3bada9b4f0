// The Kinetic Model window: its four text sections, and the window drawn on
// the screen, for vector export, as a metafile picture and on a printer.
#include "analysis_windows/model_window.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "analysis/document.h"
#include "analysis/kinetic_model.h"
#include "analysis_windows/window_kinds.h"
#include "framework/base/decimal.h"

namespace {

// Turns the kinetic model into lines of text and sends them through the back-end the caller
// passes, so the screen, files, metafile pictures and the printer share the same section
// functions. The sections run in a fixed order through one SectionWriter, which points at the
// caller's y, so a section starts where the one before it ended. The output device's status word
// is shared state: export, metafile and print set it to 0 before drawing, and once it is non-zero
// the remaining lines are skipped. Font metrics must be measured first, because the first baseline
// and the line height come from them.
constexpr const char* kGap = "    ";  // between the items of a line

void AppendNumber(std::string* line, double value) {
  char buffer[64];
  // A negative result means the number could not be formatted; the buffer is then made an empty
  // string so that the append below adds nothing.
  if (FormatDouble(value, 2, "E", buffer, sizeof buffer) < 0) buffer[0] = '\0';
  line->append(buffer);
}

void AppendCount(std::string* line, std::int32_t value) {
  // Room enough for a 32-bit value in decimal: a sign, ten digits and the terminator take 12
  // characters.
  char buffer[16];
  FormatInteger(value, buffer);
  line->append(buffer);
}

const char* FixedMark(std::uint8_t fixed) { return fixed ? "F" : "U"; }

// Draws the lines of one section at x = 0, advancing y by a line height
// after each; stops at the first write failure of a file back-end.
struct SectionWriter {
  DocumentState* document;
  const OutputBackEnd* backEnd;
  double* y;
  double lineHeight;

  // Asked again before each write, since the back-end call just made may have set the status.
  bool Failed() const { return document->outputDevice.status != 0; }
  // Text takes the fill colour in Illustrator files.
  void Color(RgbColor color) {
    if (!Failed()) backEnd->setColor(&document->outputDevice, kFillColorOperator, kColorOperatorCapacity, color);
  }
  // With y at 20 and a line height of 15, three lines land at 20, 35 and 50 and leave y at 65.
  // After a failure y stays where it was.
  void Line(const std::string& text) {
    if (Failed()) return;
    backEnd->drawText(&document->outputDevice, 0.0, *y, 0, text.c_str(), static_cast<std::int32_t>(text.size()));
    *y += lineHeight;
  }
  // Leaves the model colour set, so the lines that follow in the section need no colour call of
  // their own.
  void Header(const char* text) {
    Color(document->modelWindow.headerColor);
    Line(text);
    Color(document->modelWindow.modelColor);
  }
};

// Bounds the loops over states and rates whatever count is stored; a negative count becomes 0 and
// leaves just the section headers.
std::int32_t StateCount(const KineticModel& m) { return std::clamp(m.stateCount, 0, kMaxKineticStates); }

void DrawModelStates(SectionWriter& w) {
  const KineticModel& m = w.document->kineticModel;
  w.Header("States:");
  for (std::int32_t i = 0; i < StateCount(m); ++i) {
    const KineticState& s = m.states[i];
    std::string line;
    AppendNumber(&line, s.level);
    line += FixedMark(s.levelFixed);
    line += kGap;
    AppendNumber(&line, s.excessNoise);
    line += kGap;
    AppendNumber(&line, s.initialProbability);
    line += FixedMark(s.initialProbabilityFixed);
    w.Line(line);
  }
}

void DrawModelNoise(SectionWriter& w) {
  const KineticModel& m = w.document->kineticModel;
  const std::int32_t order = std::clamp(m.arOrder, 0, kMaxArCoefficients);
  w.Header("Noise:");
  w.Line(std::string("NoiseControl:") + kGap + (m.noiseControl ? "1" : "0"));
  std::string deviation = std::string("StandardDeviation:") + kGap;
  // At order 0 the line keeps its label but shows no value, so the section has the same number of
  // lines for every model.
  if (order >= 1) AppendNumber(&deviation, m.standardDeviation);
  w.Line(deviation);
  std::string coefficients = std::string("ARCoefficients:") + kGap;
  for (std::int32_t i = 0; i < order; ++i) {
    AppendNumber(&coefficients, m.arCoefficients[i]);
    coefficients += kGap;
  }
  w.Line(coefficients);
}

void DrawModelTransitionRates(SectionWriter& w) {
  const KineticModel& m = w.document->kineticModel;
  w.Header("TransitionRate:");
  for (std::int32_t i = 0; i < StateCount(m); ++i) {
    std::string line;
    for (std::int32_t j = 0; j < StateCount(m); ++j) {
      AppendNumber(&line, m.transitionRates[i][j].rate);
      // The diagonal entry is written as stored but without a mark. For two states the first line
      // holds rate 0,0 bare and rate 0,1 with its F or U.
      if (j != i) line += FixedMark(m.transitionRates[i][j].fixed);
      line += kGap;
    }
    w.Line(line);
  }
}

void DrawModelSimulatorSettings(SectionWriter& w) {
  const KineticModel& m = w.document->kineticModel;
  w.Header("Simulator:");
  std::string sweeps = std::string("NumberOfSweeps:") + kGap;
  AppendCount(&sweeps, m.numberOfSweeps);
  w.Line(sweeps);
  std::string points = std::string("PointsInSweeps:") + kGap;
  AppendCount(&points, m.pointsInSweeps);
  w.Line(points);
  std::string interval = std::string("Samplinginterval:") + kGap;
  AppendNumber(&interval, m.samplingInterval);
  w.Line(interval);
}

}  // namespace

// ---------------------------------------------------------------- the kind's operations

void OpenModelWindow(WindowRecord* frame) { OpenAnalysisWindow(frame, WindowKind::Model); }
void DestroyModelWindow(WindowRecord* window) { DestroyAnalysisWindow(WindowKind::Model, window); }
void RefreshModelWindow(WindowRecord* window) { RefreshAnalysisWindow(WindowKind::Model, window); }
void RedrawModelWindowIfPending(DocumentState* document) {
  RedrawAnalysisWindowIfPending(WindowKind::Model, document);
}
bool IsModelWindow(const WindowRecord* window) { return IsAnalysisWindow(WindowKind::Model, window); }

// ---------------------------------------------------------------- drawing

void DrawModelSections(WindowRecord* window, const OutputBackEnd* backEnd, double* y, double lineHeight) {
  // The writer keeps the address of y, not a copy. A model with two states advances it by 14 line
  // heights: 3 for the states, 4 for the noise, 3 for the rates and 4 for the simulator.
  SectionWriter w{DocumentOf(window), backEnd, y, lineHeight};
  DrawModelStates(w);
  DrawModelNoise(w);
  DrawModelTransitionRates(w);
  DrawModelSimulatorSettings(w);
}

void DrawModelText(WindowRecord* window, const OutputBackEnd* backEnd, WindowRect rect, double y,
                   double lineHeight) {
  OutputDevice* device = &DocumentOf(window)->outputDevice;
  backEnd->setClip(device, rect.left, rect.top, rect.right, rect.bottom);
  DrawModelSections(window, backEnd, &y, lineHeight);
  // Called even after a failed write, so the clip set above does not outlast this drawing.
  backEnd->clearClip(device);
}

void PaintModelWindow(WindowRecord* window, DrawingRecord* drawing) {
  DocumentState* document = DocumentOf(window);
  const WindowRect client = BeginAnalysisWindowPaint(document, window, drawing, WindowKind::Model, false);
  // Measured between begin and end from the device's own drawing record, which is the one the
  // back-end draws on.
  const WindowFontMetrics m = MeasureWindowFont(&document->outputDevice.drawingRecord);
  DrawModelText(window, &document->screenBackEnd, client, m.FirstBaseline(), m.LineHeight());
  EndAnalysisWindowPaint(document);
}

std::int32_t DrawModelWindowForExport(DocumentState* document, const OutputBackEnd* backEnd, WindowRect rect) {
  const WindowFontMetrics m = MeasureOutputFont(document, document->modelWindow.window, backEnd);
  // Cleared just before drawing: a failure left by an earlier output would otherwise suppress
  // every line and be returned as this export's result.
  document->outputDevice.status = 0;
  DrawModelText(DocumentFrame(document), backEnd, rect, m.FirstBaseline(), m.LineHeight());
  return document->outputDevice.status;
}

PictureRecord* RenderModelWindowMetafile(DocumentState* document) {
  const WindowFontMetrics m = MeasureOutputFont(document, document->modelWindow.window);
  OutputDevice& out = document->outputDevice;
  out.status = 0;
  const WindowRect& r = document->exportRect;
  PictureRecord* picture = BeginPicture(DocumentFrame(document), &out.drawingRecord, out.pictureFileName, r.left,
                                        r.top, r.right, r.bottom,
                                        static_cast<int>(std::lround(document->exportResolution)));
  if (picture == nullptr) {
    out.status = -1;
    return nullptr;
  }
  // The record is set up and given its font again after BeginPicture, while the line positions
  // still come from the metrics measured before it.
  SetUpDrawingRecord(&out.drawingRecord);
  SetFontSize(&out.drawingRecord, document->outputFontSize);
  DrawModelText(DocumentFrame(document), &document->screenBackEnd, r, m.FirstBaseline(), m.LineHeight());
  // A failed close is reported in the status word alone; the picture is still returned, so a
  // non-null result does not by itself mean success.
  if (EndPicture(&out.drawingRecord, picture) == 0) out.status = -1;
  // The recording context is closed; the font the record made goes as well.
  RestoreDrawingRecord(&out.drawingRecord);
  return picture;
}

void PrintModelWindow(DocumentState* document, DrawingRecord* printer) {
  OutputDevice& out = document->outputDevice;
  // The printer's record is copied into the device, because the back-end draws on the device's
  // record.
  out.drawingRecord = *printer;
  SetUpDrawingRecord(&out.drawingRecord);
  SetFontSize(&out.drawingRecord, document->outputFontSize);
  WindowFontMetrics m = MeasureWindowFont(&out.drawingRecord);
  // Printer fonts often report no leading; the lines get some air all the same.
  if (m.leading == 0) m.leading = static_cast<int>(0.2 * (m.ascent + m.descent));
  out.status = 0;
  // Read after the leading was adjusted: ascent 85 and descent 22 with no reported leading give
  // 21.
  double y = m.FirstBaseline();
  // Uses the sections directly, so no clip is set on the page.
  DrawModelSections(DocumentFrame(document), &document->screenBackEnd, &y, m.LineHeight());
  RestoreDrawingRecord(&out.drawingRecord);
  // The print changed the layout scale the screen uses: the window is drawn anew.
  RefreshModelWindow(document->modelWindow.window);
}

void InitModelWindowUnit() {
  static bool done = false;
  if (done) return;
  done = true;
}
