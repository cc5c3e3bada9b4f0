// The list windows drawn for the exporters and the printer: EPS and
// Illustrator files read back whole by Ghostscript (a Filelist path holding
// parentheses included), metafile and clipboard pictures read back by libwmf
// with the texts of neighbouring columns a space apart, an export that stops
// at the first failed write, and a printed page showing the entries the
// window shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/document.h"
#include "analysis/selected_segments.h"
#include "analysis_commands/print_commands.h"
#include "analysis_windows/selection_window.h"
#include "common/output/postscript.h"
#include "common/ui/window_operations.h"
#include "framework/base/files.h"
#include "platform/clipboard/clipboard.h"
#include "tests/analysis_windows/list_window_fixture.h"
#include "tests/support/output/ghostscript.h"
#include "tests/support/output/libwmf.h"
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
    {"Selection", &kSelectionListKind, ListOutput<kSelectionListKind>::Draw, ListOutput<kSelectionListKind>::Metafile,
     {"Segment", "Autoregressive", "-2.00E-12"}},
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
    SelectSegments();
    for (const OutputKind& k : kKinds) {
      OpenAnalysisWindow(frame, k.kind->kind);
      h.Pump();
    }
    document->outputFontSize = 10;
  }

  // Two segments of the first file with a model of two states and one AR
  // coefficient each.
  void SelectSegments() {
    ASSERT_TRUE(AllocateSelectedSegments(frame, 2));
    SelectedSegmentTable& table = document->selectedSegments;
    table.convertedInterval = 1e-4;
    for (std::int32_t n = 0; n < 2; ++n) {
      SelectedSegment& s = table.records[table.count++];
      s.fileIndex = 0;
      s.sweepIndex = n;
      s.sampleCount = 500 + n;
      s.stateCount = 2;
      s.arOrder = 1;
      s.states = static_cast<KineticState*>(AllocGlobalMemory(2 * sizeof(KineticState)));
      s.rates = static_cast<KineticRate*>(AllocGlobalMemory(4 * sizeof(KineticRate)));
      s.arCoefficients = static_cast<double*>(AllocGlobalMemory(sizeof(double)));
      ASSERT_TRUE(s.states != nullptr && s.rates != nullptr && s.arCoefficients != nullptr);
      s.states[0] = {0.0, 1e-13, 1.0, 0, 0};
      s.states[1] = {-2e-12, 2e-13, 0.0, 0, 0};
      for (int r = 0; r < 4; ++r) s.rates[r] = {r % 3 == 0 ? 0.0 : 150.0 * r, 0};
      s.arCoefficients[0] = 0.25;
      s.backgroundStd = 3e-13;
      s.logLikelihood = -1234.5678;
      s.status = kSegmentFitted;
    }
    table.currentSegment = 1;
    document->selectionWindow.firstVisibleRow = 0;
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

// A table that fits its window fits its EPS picture: each list window is
// sized so that the widest line its screen draws just fits, and every text
// Ghostscript finds in the file laid out for that window ends inside the
// file's box. (The Filelist's name column is as wide as its longest path as
// the page sets it, which the long-path test above checks: a path is set a
// little wider on the page than in the window's whole pixels.)
TEST_F(ListWindowOutputTest, ATableThatFitsItsWindowFitsItsEpsPicture) {
  OutputDevice& out = document->outputDevice;
  std::strcpy(out.fontName, "Helvetica");
  out.fontSize = 10;
  out.lineWidth = 1;
  out.scale = 96.0 / 72.0;
  document->fontSize = 10;
  document->outputFontSize = 10;
  for (const OutputKind& k : kKinds) {
    if (k.kind == &kFilelistListKind) continue;
    SCOPED_TRACE(k.name);
    WindowRecord* window = *WindowKindRow(k.kind->kind).fields(document).window;
    ASSERT_NE(window, nullptr);
    ResizeWindow(window, 1500, 300);
    h.Pump();
    DrawingRecord measure{};
    BeginWindowDrawing(frame, &measure);
    SetUpDrawingRecord(&measure);
    SetFontSize(&measure, FontPointsToDevice(document->fontSize, 96));
    double widest = 0;
    {
      OutputRecorder recorder;
      const OutputBackEnd screen = document->screenBackEnd;
      document->screenBackEnd = *recorder.table();
      RefreshAnalysisWindow(k.kind->kind, window);
      h.Pump();
      document->screenBackEnd = screen;
      for (const OutputCall& c : recorder.calls) {
        if (c.operation != OutputOperation::DrawText) continue;
        const int w = GetTextWidth(&measure, c.text.c_str(), static_cast<int>(c.text.size()));
        widest = std::max(widest, c.numbers[2] == 2 ? c.numbers[0] : c.numbers[0] + w);
      }
    }
    RestoreDrawingRecord(&measure);
    EndWindowDrawing(frame, &measure);
    ASSERT_GT(widest, 100);
    const std::int32_t width = static_cast<std::int32_t>(std::ceil(widest)) + 2, height = 300;
    ResizeWindow(window, width, height);
    h.Pump();
    out.pageHeight = height / out.scale;
    const std::string path = (Scratch() / (std::string(k.name) + "_fits.eps")).string();
    ASSERT_EQ(WritePictureFile(path, PictureFormat::Eps, width, height, &out,
                               [&] {
                                 return k.drawForExport(document, &document->epsBackEnd,
                                                        WindowRect{0, 0, width, height});
                               }),
              0);
    PageBox declared;
    ASSERT_TRUE(DeclaredBoundingBox(path, &declared));
    const std::vector<TextSpan> spans = GhostscriptTextSpans(path, PictureFormat::Eps);
    ASSERT_FALSE(spans.empty());
    // The page is the window's width in points; the reader gives whole points.
    const double right = declared.left + width / out.scale;
    for (const TextSpan& span : spans)
      EXPECT_LE(span.right, right + 1) << "\"" << span.text << "\" reaches out of the picture";
  }
}

// Metafile and clipboard pictures of every list window, read back by libwmf:
// the first column starts at the picture's left edge, every text at a column
// of the header, and within every line each text starts at least a space
// (in the picture's font) after the previous one ends, a Filelist path as
// wide as its column included. libwmf places a text exactly where the
// picture starts it; its width is the font's at the picture's size.
TEST_F(ListWindowOutputTest, PicturesKeepASpaceBetweenTheColumnsTexts) {
  // The reader keeps texts of up to about 120 characters whole.
  OpenFile("/recordings/" + std::string(75, 'w') + " (long).abf", {SweepOf(0.0, 1000)});
  // The file with the events is the current one again.
  SelectFilelistEntry(frame, 1, -1);
  h.Pump();
  document->exportRect = WindowRect{0, 0, 1600, 400};
  document->exportResolution = 96;
  for (const OutputKind& k : kKinds) {
    for (const bool clipboard : {false, true}) {
      SCOPED_TRACE(std::string(k.name) + (clipboard ? " clipboard" : " metafile"));
      WindowRecord* window = *WindowKindRow(k.kind->kind).fields(document).window;
      ASSERT_NE(window, nullptr);
      const std::string path = (Scratch() / (std::string(k.name) + (clipboard ? "-clip.wmf" : ".wmf"))).string();
      if (clipboard) {
        ResizeWindow(window, 1200, 300);
        ActivateAnalysisWindow(window);
        h.Pump();
        plat::ResetClipboard();
        CopyWindowPicture(frame);
        const std::vector<std::uint8_t> copied = plat::ClipboardPlaceableMetafile();
        ASSERT_FALSE(copied.empty());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(copied.data()),
                                                    static_cast<std::streamsize>(copied.size()));
      } else {
        document->outputFontSize = 10;
        std::strcpy(document->outputDevice.pictureFileName, path.c_str());
        PictureRecord* picture = k.metafile(document);
        ASSERT_NE(picture, nullptr);
        ASSERT_EQ(DisposePicture(frame, picture), 1);
      }
      EXPECT_EQ(document->outputDevice.status, 0);
      // The row boxes span the row area: they give the reader's scale.
      const WindowRect rows = *k.kind->view(document).rowArea;
      const SvgPicture read = ReadBackByLibwmf(path);
      for (const char* expected : k.texts) EXPECT_NE(read.whole.find(expected), std::string::npos) << expected;
      if (k.kind == &kFilelistListKind) {
        EXPECT_NE(read.whole.find("w (long).abf"), std::string::npos);
      }
      ASSERT_FALSE(read.boxes.empty()) << read.whole;
      ASSERT_GT(read.boxes[0].width, 0.0);
      const double units = (rows.right - rows.left) / read.boxes[0].width;
      auto at = [&](const SvgText& t) { return rows.left + (t.x - read.boxes[0].x) * units; };

      DrawingRecord measure{};
      BeginWindowDrawing(frame, &measure);
      SetUpDrawingRecord(&measure);
      SetFontSize(&measure, document->outputFontSize);
      auto width = [&](const std::string& t) { return GetTextWidth(&measure, t.c_str(), static_cast<int>(t.size())); };
      const int space = width(" ");
      // The header's texts come before the first row box.
      std::set<long> columns;
      std::map<double, std::vector<const SvgText*>> lines;
      std::size_t headerTexts = 0;
      for (const SvgText& t : read.texts) {
        if (t.offset < read.whole.find("<rect")) {
          columns.insert(std::lround(at(t)));
          ++headerTexts;
        }
        lines[t.y].push_back(&t);
      }
      ASSERT_GT(headerTexts, 0u);
      EXPECT_EQ(*columns.begin(), 0);
      std::size_t checked = 0;
      for (auto& [y, line] : lines) {
        std::sort(line.begin(), line.end(), [](const SvgText* a, const SvgText* b) { return a->x < b->x; });
        for (const SvgText* t : line) EXPECT_EQ(columns.count(std::lround(at(*t))), 1u) << t->text;
        for (std::size_t i = 1; i < line.size(); ++i, ++checked) {
          EXPECT_GE(at(*line[i]) - (at(*line[i - 1]) + width(line[i - 1]->text)), space - 0.01)
              << "\"" << line[i - 1]->text << "\" then \"" << line[i]->text << "\"";
        }
      }
      EXPECT_GT(checked, 2u);
      RestoreDrawingRecord(&measure);
      EndWindowDrawing(frame, &measure);
    }
  }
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
