// The list windows drawn for the exporters and the printer: EPS and
// Illustrator files read back whole by Ghostscript (a Filelist path holding
// parentheses included), metafiles read back by libwmf with each column's
// texts starting at its left edge, an export that stops at the first failed
// write, and a printed page showing the entries the window shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/document.h"
#include "analysis_windows/output/postscript.h"
#include "tests/analysis_windows/list_window_fixture.h"
#include "tests/support/output/ghostscript.h"
#include "tests/support/output/picture_file.h"
#include "tests/support/read_whole.h"

namespace {

struct OutputKind {
  const char* name;
  const ListWindowKind* kind;
  std::int32_t (*drawForExport)(DocumentState*, const OutputBackEnd*, WindowRect);
  PictureRecord* (*metafile)(DocumentState*);
  std::vector<const char*> texts;  // expected in every output
};

const OutputKind kKinds[] = {
    {"Events", &kEventsListKind, ListOutput<kEventsListKind>::Draw, ListOutput<kEventsListKind>::Metafile,
     {"Amplitude(pA)", "0.004000", "Event"}},
    {"Dataset", &kDatasetListKind, ListOutput<kDatasetListKind>::Draw, ListOutput<kDatasetListKind>::Metafile,
     {"Relevant", "Episode 2", "Continuation"}},
    {"Filelist", &kFilelistListKind, ListOutput<kFilelistListKind>::Draw, ListOutput<kFilelistListKind>::Metafile,
     {"Name", "(copy", "ABF(pClamp)"}},
};

class ListWindowOutputTest : public ListWindowTest {
 protected:
  void SetUp() override {
    ListWindowTest::SetUp();
    TestSweep continued = SweepOf(0.1, 1000);
    continued.continuation = true;
    OpenFile("plain.abf", {SweepOf(0.0, 1000), continued});
    const std::string parenthesised = (Scratch() / "run (copy) 2).abf").string();
    OpenFile(parenthesised, {SweepOf(0.0, 1000), continued});
    AddEvents(6);
    for (const OutputKind& k : kKinds) {
      OpenAnalysisWindow(frame, k.kind->kind);
      h.Pump();
    }
    document->outputFontSize = 10;
  }
};

TEST_F(ListWindowOutputTest, EpsAndIllustratorFilesReadBackByGhostscript) {
  constexpr std::int32_t kWidth = 600, kHeight = 400;
  OutputDevice& out = document->outputDevice;
  std::strcpy(out.fontName, "Helvetica");
  out.fontSize = 10;
  out.lineWidth = 1;
  out.scale = 1;
  out.pageHeight = kHeight;
  for (const OutputKind& k : kKinds) {
    for (PictureFormat format : {PictureFormat::Eps, PictureFormat::Illustrator}) {
      const bool eps = format == PictureFormat::Eps;
      SCOPED_TRACE(std::string(k.name) + (eps ? " EPS" : " Illustrator"));
      const std::string path = (Scratch() / (std::string(k.name) + (eps ? ".eps" : ".ai"))).string();
      ASSERT_EQ(CreateEmptyFile(path.c_str(), "", ""), 0);
      FileHandle file = kNoFileHandle;
      ASSERT_EQ(OpenExistingFile(path.c_str(), &file, 0), 0);
      std::int32_t box[4];
      GetEpsPictureBoundingBox(kWidth, kHeight, box);
      if (eps) {
        ASSERT_EQ(WriteEpsHeader(&file, box), 0);
        ASSERT_EQ(WriteEpsRightShowProc(&file), 0);
      } else {
        const std::int32_t picture[4] = {0, 0, kWidth, kHeight};
        ASSERT_EQ(WriteIllustratorHeader(file, picture, picture), 0);
      }
      out.postScriptFile = file;
      EXPECT_EQ(k.drawForExport(document, eps ? &document->epsBackEnd : &document->illustratorBackEnd,
                                WindowRect{0, 0, kWidth, kHeight}),
                0);
      ASSERT_EQ(eps ? WriteEpsTrailer(&out.postScriptFile) : WriteIllustratorTrailer(&out.postScriptFile), 0);
      EXPECT_EQ(GhostscriptNullpageExit(path, format), 0);
      const std::string text = GhostscriptText(path, format);
      for (const char* expected : k.texts) EXPECT_NE(text.find(expected), std::string::npos) << expected << " in " << text;
    }
  }
}

// A Filelist path as wide as the picture allows ends at its column's edge
// and begins inside the picture: an EPS laid out at the 96 dpi screen's 4/3
// pixels per point, and an Illustrator file, read back by Ghostscript.
TEST_F(ListWindowOutputTest, LongFilelistPathsBeginInsideThePicture) {
  const std::string longPath = (Scratch() / (std::string(60, 'w') + " recorded (long).abf")).string();
  OpenFile(longPath, {SweepOf(0.0, 1000)});
  h.Pump();
  constexpr std::int32_t kWidth = 900, kHeight = 300;
  OutputDevice& out = document->outputDevice;
  std::strcpy(out.fontName, "Helvetica");
  out.fontSize = 10;
  out.lineWidth = 1;
  out.pageHeight = kHeight;
  document->outputFontSize = 10;
  struct Case {
    PictureFormat format;
    double scale;
  };
  for (const Case& c : {Case{PictureFormat::Eps, 96.0 / 72.0}, Case{PictureFormat::Illustrator, 1.0}}) {
    const bool eps = c.format == PictureFormat::Eps;
    SCOPED_TRACE(eps ? "EPS" : "Illustrator");
    out.scale = c.scale;
    out.pageHeight = eps ? kHeight / c.scale : kHeight;
    const std::string path = (Scratch() / (eps ? "long.eps" : "long.ai")).string();
    ASSERT_EQ(WritePictureFile(path, c.format, kWidth, kHeight, &out,
                               [&] {
                                 return ListOutput<kFilelistListKind>::Draw(
                                     document, eps ? &document->epsBackEnd : &document->illustratorBackEnd,
                                     WindowRect{0, 0, kWidth, kHeight});
                               }),
              0);
    PageBox declared;
    ASSERT_TRUE(DeclaredBoundingBox(path, &declared));
    bool sawPath = false;
    for (const TextSpan& span : GhostscriptTextSpans(path, c.format)) {
      EXPECT_GE(span.left, declared.left) << span.text;
      if (span.text.find("recorded (long).abf") != std::string::npos) sawPath = true;
    }
    EXPECT_TRUE(sawPath);
  }
}

TEST_F(ListWindowOutputTest, MetafilesReadBackByLibwmfWithTextsFromTheColumnsLeftEdges) {
  document->exportRect = WindowRect{0, 0, 600, 400};
  document->exportResolution = 96;
  for (const OutputKind& k : kKinds) {
    SCOPED_TRACE(k.name);
    const std::string path = (Scratch() / (std::string(k.name) + ".wmf")).string();
    std::strcpy(document->outputDevice.pictureFileName, path.c_str());
    PictureRecord* picture = k.metafile(document);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(document->outputDevice.status, 0);
    ASSERT_EQ(DisposePicture(frame, picture), 1);
    const std::string svg = (Scratch() / (std::string(k.name) + ".svg")).string();
    ASSERT_EQ(std::system(("wmf2svg -o '" + svg + "' '" + path + "' > /dev/null 2>&1").c_str()), 0);
    const std::string converted = ReadWhole(svg);
    for (const char* expected : k.texts) EXPECT_NE(converted.find(expected), std::string::npos) << expected;
  }
  // In a metafile the Filelist's paths start at the left edge and the type
  // names where the paths' column ended on the screen.
  OutputRecorder recorder;
  const OutputBackEnd screen = document->screenBackEnd;
  document->screenBackEnd = *recorder.table();
  RefreshFilelistWindow(document->filelistWindow.window);
  h.Pump();
  const double nameEdge = document->filelistWindow.nameColumn.x;
  recorder.calls.clear();
  document->outputDevice.pictureFileName[0] = '\0';
  PictureRecord* picture = ListOutput<kFilelistListKind>::Metafile(document);
  document->screenBackEnd = screen;
  ASSERT_NE(picture, nullptr);
  DisposePicture(frame, picture);
  bool sawPath = false, sawType = false;
  for (const OutputCall& c : recorder.calls) {
    if (c.operation != OutputOperation::DrawText) continue;
    if (c.text == "plain.abf") {
      sawPath = true;
      EXPECT_EQ(c.numbers[0], 0.0);
    }
    if (c.text == "ABF(pClamp)" && !sawType) {
      sawType = true;
      EXPECT_GT(c.numbers[0], 0.0);
      EXPECT_LE(c.numbers[0], nameEdge);
    }
  }
  EXPECT_TRUE(sawPath);
  EXPECT_TRUE(sawType);
}

// A file back-end that fails during the header: no row is drawn and the
// export returns the error; a clean export afterwards starts from 0.
TEST_F(ListWindowOutputTest, ExportStopsAtTheFirstFailedWrite) {
  for (const OutputKind& k : kKinds) {
    SCOPED_TRACE(k.name);
    OutputRecorder recorder;
    recorder.failFromCall = 3;
    recorder.failStatus = ENOSPC;
    EXPECT_EQ(k.drawForExport(document, recorder.table(), WindowRect{0, 0, 600, 400}), ENOSPC);
    EXPECT_TRUE(RowsOf(recorder.calls).empty());
    OutputRecorder clean;
    EXPECT_EQ(k.drawForExport(document, clean.table(), WindowRect{0, 0, 600, 400}), 0);
    EXPECT_FALSE(RowsOf(clean.calls).empty());
  }
}

// A window scrolled to entry 3 prints entries 3 onwards, as many as it
// shows, in rows a fifth of the line further apart than the font's height.
TEST_F(ListWindowOutputTest, PrintShowsTheEntriesTheWindowShows) {
  WindowRecord* window = document->eventsWindow.window;
  ASSERT_NE(window, nullptr);
  ResizeForRows(kEventsListKind, window, 2);
  document->eventsWindow.firstVisibleRow = 3;
  document->exportRect = WindowRect{0, 0, 800, 1000};
  document->outputFontSize = 20;
  OutputRecorder recorder;
  const OutputBackEnd screen = document->screenBackEnd;
  document->screenBackEnd = *recorder.table();
  DrawingRecord page{};
  BeginWindowDrawing(frame, &page);
  ListOutput<kEventsListKind>::Print(document, &page);
  EndWindowDrawing(frame, &page);
  document->screenBackEnd = screen;
  const std::vector<DrawnRow> rows = RowsOf(recorder.calls);
  ASSERT_EQ(rows.size(), 2u);
  const std::vector<std::string> texts = TextsOf(recorder.calls);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "4"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "5"), texts.end());
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "6"), texts.end());
  int ascent = 0, descent = 0, leading = 0;
  DrawingRecord probe{};
  BeginWindowDrawing(frame, &probe);
  SetUpDrawingRecord(&probe);
  SetFontSize(&probe, 20);
  GetFontAscentDescent(&probe, &ascent, &descent, &leading);
  RestoreDrawingRecord(&probe);
  EndWindowDrawing(frame, &probe);
  EXPECT_EQ(rows[1].top - rows[0].top, ascent + descent + 2 * static_cast<int>(0.2 * (ascent + descent)));
  // The window shows its own layout again.
  EXPECT_FALSE(plat::GetUpdateRect(window->hwnd).empty());
}

}  // namespace
