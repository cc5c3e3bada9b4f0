// The Kinetic Model window's text through every output: the lines and
// colours it asks a back-end for, an export that stops at the first failed
// write, the EPS and Illustrator files read back by Ghostscript, the
// metafile read back by libwmf, and the printed page's line spacing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/file_choice.h"
#include "analysis/kinetic_model.h"
#include "analysis_commands/file_commands.h"
#include "analysis_windows/model_window.h"
#include "analysis_windows/window_kinds.h"
#include "platform/windraw/windraw.h"
#include "tests/analysis/test_support.h"
#include "tests/support/output/ghostscript.h"
#include "tests/support/output/picture_file.h"
#include "tests/support/output/recording_backend.h"
#include "tests/support/read_whole.h"

namespace {

constexpr RgbColor kModelInk{0, 32768, 0};
constexpr RgbColor kHeaderInk{65535, 0, 0};

// One drawn line: its text, the colour it was drawn in and its baseline.
struct DrawnLine {
  std::string text;
  bool header;
  double y;
};

class ModelWindowTest : public WindowedDocumentTest {
 protected:
  void SetUp() override {
    WindowedDocumentTest::SetUp();
    plat::InstallWindowDrawing();  // real fonts and their metrics
    document->modelWindow.modelColor = kModelInk;
    document->modelWindow.headerColor = kHeaderInk;
    KineticModel& m = document->kineticModel;
    m.numberOfSweeps = 3;
    m.pointsInSweeps = 4096;
    m.samplingInterval = 1e-4;
  }

  void TearDown() override {
    CloseAllAnalysisWindows(document);
    WindowedDocumentTest::TearDown();
  }

  // A two-state model: closed at 0 A (fixed), open at -2.5 pA.
  void TwoStates() {
    KineticModel& m = document->kineticModel;
    m.stateCount = 2;
    m.states[0] = {0.0, 1e-13, 0.75, 1, 0};
    m.states[1] = {-2.5e-12, 2e-13, 0.25, 0, 1};
    m.transitionRates[0][0] = {0.0, 0};
    m.transitionRates[0][1] = {150.0, 1};
    m.transitionRates[1][0] = {2000.0, 0};
    m.transitionRates[1][1] = {0.0, 0};
    m.arOrder = 2;
    m.arCoefficients[0] = 0.5;
    m.arCoefficients[1] = -0.125;
    m.standardDeviation = 3e-13;
    m.noiseControl = 1;
  }

  // The lines drawn through the recorder, with the colour set before each.
  static std::vector<DrawnLine> Lines(const OutputRecorder& recorder) {
    std::vector<DrawnLine> lines;
    RgbColor ink{};
    for (const OutputCall& c : recorder.calls) {
      if (c.operation == OutputOperation::SetColor) {
        EXPECT_EQ(c.text, " k");
        ink = c.colors[0];
      }
      if (c.operation != OutputOperation::DrawText) continue;
      EXPECT_EQ(c.numbers[0], 0.0);  // x
      EXPECT_EQ(c.numbers[2], 0.0);  // left-aligned
      const bool header = ink.red == kHeaderInk.red && ink.green == kHeaderInk.green;
      EXPECT_TRUE(header || (ink.red == kModelInk.red && ink.green == kModelInk.green)) << c.text;
      lines.push_back({c.text, header, c.numbers[1]});
    }
    return lines;
  }
};

struct TextCase {
  const char* name;
  void (*model)(KineticModel* model);
  std::vector<std::pair<const char*, bool>> lines;  // text, header
};

const TextCase kTextCases[] = {
    {"NoStates",
     [](KineticModel*) {},
     {{"States:", true},
      {"Noise:", true},
      {"NoiseControl:    0", false},
      {"StandardDeviation:    ", false},
      {"ARCoefficients:    ", false},
      {"TransitionRate:", true},
      {"Simulator:", true},
      {"NumberOfSweeps:    3", false},
      {"PointsInSweeps:    4096", false},
      {"Samplinginterval:    1.00E-04", false}}},
    {"TwoStatesWithNoiseModel",
     [](KineticModel* m) {
       m->stateCount = 2;
       m->states[0] = {0.0, 1e-13, 0.75, 1, 0};
       m->states[1] = {-2.5e-12, 2e-13, 0.25, 0, 1};
       m->transitionRates[0][0] = {0.0, 0};
       m->transitionRates[0][1] = {150.0, 1};
       m->transitionRates[1][0] = {2000.0, 0};
       m->transitionRates[1][1] = {0.0, 0};
       m->arOrder = 2;
       m->arCoefficients[0] = 0.5;
       m->arCoefficients[1] = -0.125;
       m->standardDeviation = 3e-13;
       m->noiseControl = 1;
     },
     {{"States:", true},
      {"0.00E+00F    1.00E-13    7.50E-01U", false},
      {"-2.50E-12U    2.00E-13    2.50E-01F", false},
      {"Noise:", true},
      {"NoiseControl:    1", false},
      {"StandardDeviation:    3.00E-13", false},
      {"ARCoefficients:    5.00E-01    -1.25E-01    ", false},
      {"TransitionRate:", true},
      {"0.00E+00    1.50E+02F    ", false},
      {"2.00E+03U    0.00E+00    ", false},
      {"Simulator:", true},
      {"NumberOfSweeps:    3", false},
      {"PointsInSweeps:    4096", false},
      {"Samplinginterval:    1.00E-04", false}}},
    // Without AR coefficients the background deviation is not shown.
    {"StatesWithoutArOrder",
     [](KineticModel* m) {
       m->stateCount = 1;
       m->states[0] = {1e-12, 0.0, 1.0, 0, 0};
       m->transitionRates[0][0] = {0.0, 0};
       m->standardDeviation = 3e-13;
     },
     {{"States:", true},
      {"1.00E-12U    0.00E+00    1.00E+00U", false},
      {"Noise:", true},
      {"NoiseControl:    0", false},
      {"StandardDeviation:    ", false},
      {"ARCoefficients:    ", false},
      {"TransitionRate:", true},
      {"0.00E+00    ", false},
      {"Simulator:", true},
      {"NumberOfSweeps:    3", false},
      {"PointsInSweeps:    4096", false},
      {"Samplinginterval:    1.00E-04", false}}},
};

TEST_F(ModelWindowTest, TextLinesInTheirColoursOneLineHeightApart) {
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE(c.name);
    document->kineticModel.stateCount = 0;
    document->kineticModel.arOrder = 0;
    document->kineticModel.noiseControl = 0;
    c.model(&document->kineticModel);
    OutputRecorder recorder;
    DrawModelText(frame, recorder.table(), WindowRect{0, 0, 300, 200}, 11.0, 14.0);
    ASSERT_GE(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls.front().operation, OutputOperation::SetClip);
    EXPECT_EQ(recorder.calls.front().numbers, (std::vector<double>{0, 0, 300, 200}));
    EXPECT_EQ(recorder.calls.back().operation, OutputOperation::ClearClip);
    const std::vector<DrawnLine> lines = Lines(recorder);
    ASSERT_EQ(lines.size(), c.lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].text, c.lines[i].first) << i;
      EXPECT_EQ(lines[i].header, c.lines[i].second) << i;
      EXPECT_EQ(lines[i].y, 11.0 + 14.0 * static_cast<double>(i)) << i;
    }
  }
}

// A file back-end that fails from its third call on: nothing more is drawn
// and the export returns the error.
TEST_F(ModelWindowTest, ExportStopsAtTheFirstFailedWriteAndReturnsIt) {
  TwoStates();
  OutputRecorder recorder;
  recorder.failFromCall = 3;
  recorder.failStatus = ENOSPC;
  EXPECT_EQ(DrawModelWindowForExport(document, recorder.table(), WindowRect{0, 0, 300, 200}), ENOSPC);
  EXPECT_EQ(recorder.Operations(),
            (std::vector<OutputOperation>{OutputOperation::SetClip, OutputOperation::SetColor,
                                          OutputOperation::DrawText, OutputOperation::ClearClip}));
  // A clean export afterwards starts from a cleared status.
  OutputRecorder clean;
  EXPECT_EQ(DrawModelWindowForExport(document, clean.table(), WindowRect{0, 0, 300, 200}), 0);
}

// The window's text written as EPS and as Illustrator 1.1, read back whole
// by Ghostscript: the marks lie inside the declared box and the text is there.
TEST_F(ModelWindowTest, EpsAndIllustratorFilesReadBackByGhostscript) {
  TwoStates();
  constexpr std::int32_t kWidth = 400, kHeight = 300;
  OutputDevice& out = document->outputDevice;
  std::strcpy(out.fontName, "Helvetica");
  out.fontSize = 10;
  out.lineWidth = 1;
  out.scale = 1;
  out.pageHeight = kHeight;
  document->outputFontSize = 10;
  for (PictureFormat format : {PictureFormat::Eps, PictureFormat::Illustrator}) {
    const bool eps = format == PictureFormat::Eps;
    SCOPED_TRACE(eps ? "EPS" : "Illustrator");
    const std::string path = (Scratch() / (eps ? "model.eps" : "model.ai")).string();
    ASSERT_EQ(WritePictureFile(path, format, kWidth, kHeight, &out,
                               [&] {
                                 return DrawModelWindowForExport(
                                     document, eps ? &document->epsBackEnd : &document->illustratorBackEnd,
                                     WindowRect{0, 0, kWidth, kHeight});
                               }),
              0);

    EXPECT_EQ(GhostscriptNullpageExit(path, format), 0);
    const std::string text = GhostscriptText(path, format);
    for (const char* expected : {"States:", "-2.50E-12U", "TransitionRate:", "Samplinginterval:"})
      EXPECT_NE(text.find(expected), std::string::npos) << expected << " in " << text;
    if (eps) {
      PageBox declared, marks;
      ASSERT_TRUE(DeclaredBoundingBox(path, &declared));
      ASSERT_TRUE(GhostscriptMarksBox(path, format, &marks));
      EXPECT_GE(marks.left, declared.left);
      EXPECT_GE(marks.bottom, declared.bottom);
      EXPECT_LE(marks.right, declared.right);
      EXPECT_LE(marks.top, declared.top);
    }
  }
}

// The metafile picture of the window, written as a placeable metafile and
// converted by libwmf, holds the window's lines.
TEST_F(ModelWindowTest, MetafileReadBackByLibwmf) {
  TwoStates();
  const std::string path = (Scratch() / "model.wmf").string();
  std::strcpy(document->outputDevice.pictureFileName, path.c_str());
  document->exportRect = WindowRect{0, 0, 400, 300};
  document->exportResolution = 96;
  document->outputFontSize = 13;
  PictureRecord* picture = RenderModelWindowMetafile(document);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(document->outputDevice.status, 0);
  // Disposing of a picture that has a file name writes it.
  ASSERT_EQ(DisposePicture(frame, picture), 1);
  const std::string svg = (Scratch() / "model.svg").string();
  ASSERT_EQ(std::system(("wmf2svg -o '" + svg + "' '" + path + "' > /dev/null 2>&1").c_str()), 0);
  const std::string converted = ReadWhole(svg);
  for (const char* expected : {"States:", "TransitionRate:", "1.50E+02F"})
    EXPECT_NE(converted.find(expected), std::string::npos) << expected;
}

// On a printer page the lines start at the page's top left corner; a font
// without leading gets a fifth of its height as leading, so the lines lie
// further apart than on the screen. The window is drawn anew afterwards.
TEST_F(ModelWindowTest, PrintedLinesStartAtTheCornerWithAddedLeading) {
  TwoStates();
  OpenModelWindow(frame);
  h.Pump();
  ASSERT_NE(document->modelWindow.window, nullptr);
  document->outputFontSize = 20;
  DrawingRecord page{};
  BeginWindowDrawing(frame, &page);
  int ascent = 0, descent = 0, leading = 0;
  {
    DrawingRecord probe{};
    BeginWindowDrawing(frame, &probe);
    SetUpDrawingRecord(&probe);
    SetFontSize(&probe, 20);
    GetFontAscentDescent(&probe, &ascent, &descent, &leading);
    RestoreDrawingRecord(&probe);
    EndWindowDrawing(frame, &probe);
  }
  ASSERT_EQ(leading, 0);
  const int added = static_cast<int>(0.2 * (ascent + descent));
  OutputRecorder recorder;
  const OutputBackEnd screen = document->screenBackEnd;
  document->screenBackEnd = *recorder.table();
  PrintModelWindow(document, &page);
  document->screenBackEnd = screen;
  EndWindowDrawing(frame, &page);
  const std::vector<DrawnLine> lines = Lines(recorder);
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[0].y, ascent + added);
  EXPECT_EQ(lines[1].y - lines[0].y, ascent + descent + 2 * added);
  EXPECT_EQ(recorder.calls.front().operation, OutputOperation::SetColor);  // no clip on paper
  EXPECT_FALSE(plat::GetUpdateRect(document->modelWindow.window->hwnd).empty());
}

// ---------------------------------------------------------------- File > Open Model

std::string g_chosenModel;
int ChooseModel(WindowRecord*, char* path, const char*, const char*, int) {
  std::strncpy(path, g_chosenModel.c_str(), kPathBufferSize - 1);
  return 1;
}

struct OpenModelCase {
  const char* name;
  const char* text;  // null: no such file
  int messageId;     // 0: none; else the string of the message shown
  bool opens;
};

// A model that cannot be read is reported and changes nothing: the model
// stays as it was and no window opens. A readable one replaces the model and
// shows it in the Kinetic Model window.
TEST_F(ModelWindowTest, OpenModelReportsUnreadableFilesAndShowsReadableOnes) {
  const OpenModelCase cases[] = {
      {"Missing", nullptr, 445, false},
      {"Empty", "", 434, false},
      {"NotAModel", "Hello\r\n", 434, false},
      {"CutAfterTheStates", "States\r\n0.0E+00F\t1.0E-13\t1.0E+00U\r\n", 434, false},
      {"TwoStates",
       "States\r\n0.0E+00F\t1.0E-13\t5.0E-01U\r\n-2.0E-12U\t1.0E-13\t5.0E-01U\r\n"
       "Noise\r\nNoiseControl\t0\r\nStandardDeviation\t0.0E+00\r\nARCoefficients\r\n"
       "TransitionRate\r\n0.0E+00\t1.0E+02U\t\r\n3.0E+02F\t0.0E+00\t\r\n"
       "Simulator\r\nNumberOfSweeps\t1\r\nPointsInSweeps\t100\r\nSamplingInterval\t1.0E-04\r\n",
       0, true},
  };
  FileChooser previous = SetFileChooser(ChooseModel);
  for (const OpenModelCase& c : cases) {
    SCOPED_TRACE(c.name);
    document->kineticModel.stateCount = 1;
    document->kineticModel.states[0].level = 7e-12;
    messages.Clear();
    g_chosenModel = (Scratch() / (std::string(c.name) + ".mdl")).string();
    if (c.text != nullptr) std::ofstream(g_chosenModel, std::ios::binary) << c.text;
    OpenKineticModel(frame);
    h.Pump();
    if (c.messageId == 0) {
      EXPECT_TRUE(messages.shown.empty());
    } else {
      ASSERT_EQ(messages.Ids().size(), 1u);
      EXPECT_EQ(messages.Ids()[0], c.messageId);
    }
    EXPECT_EQ(document->modelWindow.window != nullptr, c.opens);
    if (c.opens) {
      EXPECT_EQ(document->kineticModel.stateCount, 2);
      EXPECT_EQ(plat::GetTopWindow(frame->hwnd), document->modelWindow.window->hwnd);
    } else {
      EXPECT_EQ(document->kineticModel.stateCount, 1);
      EXPECT_EQ(document->kineticModel.states[0].level, 7e-12);
    }
  }
  SetFileChooser(previous);
}

}  // namespace
