// Exports limited to the Data window take exactly the samples the screen
// shows, whatever picture of the window was drawn before them: an EPS file,
// a metafile at another resolution, a clipboard copy or a printed page each
// lay the window out on their own rectangle. The text rows are counted and
// the Igor wave is read back by python3-igor.
#include <cmath>

#include "analysis/data_view.h"
#include "analysis_commands/binary_export.h"
#include "analysis_commands/text_export.h"
#include "framework/printing.h"
#include "resources/vyr/export_dialog_templates.h"
#include "tests/analysis_commands/graph_export_fixture.h"

namespace {

using plat::testing::DialogDriver;

constexpr double kInterval = 1e-4;

class LimitedExportTest : public PrintingExportTest {
 protected:
  void ExportGraph(int position, const char* resolution) {
    h.OnModal(kExportGraphDialogId, [position, resolution](DialogDriver& d) {
      d.Choose(kExportGraphFileType, position);
      if (resolution != nullptr) d.Type(kExportGraphResolution, resolution);
      d.Click(1);
    });
    Menu({"File", "Export Graph..."});
    EXPECT_EQ(h.PendingScripts(), 0u);
  }
  void Print() {
    std::filesystem::create_directories(Scratch() / "printed");
    plat::SetPdfPrinterFolder((Scratch() / "printed").string());
    plat::SetPrinterProvider(plat::GetPdfFilePrinterProvider());
    h.OnPrintDialogs([](DialogDriver& d) { d.Click(1); }, [](DialogDriver& d) { d.Click(1); });
    Menu({"File", "Print..."});
    EXPECT_EQ(h.PendingScripts(), 0u);
  }
};

struct DrawnBefore {
  const char* what;
  int position;  // graph file type, -1: print, -2: nothing, -3: Ctrl+C
  const char* resolution;
};

// A sweep of 4000 samples 100 µs apart in a Data window 640 pixels wide at
// its opening zoom: the screen shows 8 divisions from the sweep's start, so
// 400 samples, whatever was drawn of the window before.
TEST_F(LimitedExportTest, LimitedExportsCoverTheScreenWhateverWasDrawnBefore) {
  std::vector<float> samples(4000);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i % 97) * 1e-13f;
  LoadSweep(samples, 0.0, kInterval);
  WindowRecord* window = Open(WindowKind::Data);
  ASSERT_NE(window, nullptr);
  SizeClient(window, 640, 320);
  document->dataWindow.showData = 1;
  document->dataWindow.showLeakTemplate = 0;
  document->dataWindow.displayStart = 0.0;
  document->limitExportToWindow = 1;
  const double shown = GetDataTimePerDivision(document) * document->dataWindow.horizontalDivisions;
  const auto expected = static_cast<std::size_t>(std::lround(shown / kInterval));
  ASSERT_EQ(expected, 400u) << "the opening zoom shows 8 x 5 ms";

  const DrawnBefore cases[] = {
      {"nothing", -2, nullptr},
      {"EPS", kEpsPosition, nullptr},
      {"metafile at 300 dpi", kMetafilePosition, "300"},
      {"Ctrl+C", -3, nullptr},
      {"clipboard from the dialog", kClipboardPosition, nullptr},
      {"print at 600 dpi", -1, nullptr},
  };
  int run = 0;
  for (const DrawnBefore& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string tag = std::to_string(run++);
    if (c.position == -1) {
      Print();
    } else if (c.position == -3) {
      CtrlKey('C');
    } else if (c.position >= 0) {
      if (c.position == kEpsPosition || c.position == kMetafilePosition) Answered(("picture" + tag).c_str());
      ExportGraph(c.position, c.resolution);
    }
    messages.Clear();

    document->textFileType = 0;
    const std::string text = Answered(("rows" + tag + ".txt").c_str());
    ExportActiveWindowText(frame);
    const std::vector<std::string> rows = Lines(text);
    ASSERT_EQ(rows.size(), expected);
    EXPECT_EQ(rows.front().substr(0, rows.front().find('\t')), "0.00000000");
    EXPECT_EQ(rows.back().substr(0, rows.back().find('\t')), "0.03990000");

    document->binaryFileType = 1;
    const std::string wave = Answered(("wave" + tag + ".ibw").c_str());
    ASSERT_EQ(ExportBinaryData(frame), 0);
    const IgorReading reading = LoadWithPythonIgor(wave);
    EXPECT_EQ(reading.npnts, static_cast<std::int32_t>(expected));
    ASSERT_EQ(reading.data.size(), expected);
    EXPECT_EQ(reading.data.back(), static_cast<double>(samples[expected - 1]));
    EXPECT_TRUE(messages.shown.empty());
  }
}

}  // namespace
