// The Kinetic Model window in the whole program, headless: File > Open
// Model reads a model written by the model writer and shows it with its
// menu in the bar, Colors > Background repaints it in the chosen colour, and
// closing it brings back the bar of the bare document.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "analysis/document.h"
#include "analysis/kinetic_model.h"
#include "platform/windraw/windraw.h"
#include "resources/vyr/dialog_file_settings.h"
#include "tests/analysis/program_flow_fixture.h"
#include "tests/analysis_windows/model_fixture.h"

namespace {

using plat::testing::DialogDriver;

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFF;

class ModelFlowTest : public ProgramFlowTest {
 protected:
  ModelFlowTest() : ProgramFlowTest("analysis_model_flow") {}

  std::vector<std::string> BarTitles() {
    std::vector<std::string> titles;
    for (const auto& e : h.MenuStates(Document()->mainWindow->hwnd))
      if (e.path.find(" > ") == std::string::npos) titles.push_back(e.path);
    return titles;
  }

  // How many pixels of the window's backing image show each colour.
  struct Census {
    int total = 0, background = 0, model = 0, header = 0;
  };
  static Census Count(WindowRecord* window, std::uint32_t background, std::uint32_t model, std::uint32_t header) {
    Census c;
    const plat::Image* image = plat::GetBackingImage(window->hwnd);
    if (image == nullptr) return c;
    for (int y = 0; y < image->height; ++y)
      for (int x = 0; x < image->width; ++x) {
        const std::uint32_t p = image->at(x, y);
        ++c.total;
        c.background += p == background;
        c.model += p == model;
        c.header += p == header;
      }
    return c;
  }
};

TEST_F(ModelFlowTest, OpenModelShowsTheWindowWithItsMenuAndItsColours) {
  plat::InstallWindowDrawing();
  const std::string model = Path("two_states.mdl");
  ASSERT_TRUE(WriteTwoStateModelFile(model));

  h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerOk); });  // the welcome
  h.OnModal(kFileSettingsDialogId, [](DialogDriver& d) { d.Click(kFileSettingsOk); });
  AnswerFileDialog(model);
  h.Then([&] { Menu({"File", "Open Model..."}); });
  h.Then([&] {
    DocumentState* document = Document();
    ASSERT_NE(document->modelWindow.window, nullptr);
    EXPECT_EQ(document->kineticModel.stateCount, 2);
    EXPECT_EQ(plat::GetWindowText(document->modelWindow.window->hwnd), "Kinetic Model");
    // Menu 231 is the bar's third menu.
    EXPECT_EQ(BarTitles(), (std::vector<std::string>{"File", "View", "Model", "Help"}));
    const auto states = h.MenuStates(document->mainWindow->hwnd);
    EXPECT_EQ(h.FindMenuEntry(states, "Model > Settings...")->id, MenuCommandId(231, 1));
    EXPECT_EQ(h.FindMenuEntry(states, "Model > HMM")->id, MenuCommandId(231, 2));
    EXPECT_EQ(h.FindMenuEntry(states, "Model > Colors > Background...")->id, MenuCommandId(104, 3));
    // Black model lines and blue headers on white.
    const Census c = Count(document->modelWindow.window, kWhite, kBlack, kBlue);
    ASSERT_GT(c.total, 10000);
    EXPECT_GT(c.background, c.total / 2);
    EXPECT_GT(c.model, 20);
    EXPECT_GT(c.header, 10);
  });
  h.OnColorDialog([](DialogDriver& d) {
    EXPECT_EQ(d.Text(plat::kColorRedId), "255");  // the current background
    d.Type(plat::kColorRedId, "255");
    d.Type(plat::kColorGreenId, "255");
    d.Type(plat::kColorBlueId, "128");
    d.Key(plat::kVkReturn);
  });
  h.Then([&] { Menu({"Model", "Colors", "Background..."}); });
  h.Then([&] {
    DocumentState* document = Document();
    EXPECT_EQ(document->modelWindow.backgroundColor.red, 255u * 256);
    EXPECT_EQ(document->modelWindow.backgroundColor.blue, 128u * 256);
    const Census c = Count(document->modelWindow.window, 0xFFFF80, kBlack, kBlue);
    EXPECT_GT(c.background, c.total / 2);
    EXPECT_GT(c.model, 20);
    EXPECT_EQ(Count(document->modelWindow.window, kWhite, kBlack, kBlue).background, 0);
    h.Key(plat::kVkF4, plat::kModCtrl);
  });
  h.Then([&] {
    DocumentState* document = Document();
    EXPECT_EQ(document->modelWindow.window, nullptr);
    EXPECT_EQ(BarTitles(), (std::vector<std::string>{"File", "View", "Help"}));
    const auto states = h.MenuStates(document->mainWindow->hwnd);
    // The model has states now: preferences may no longer be loaded over it.
    EXPECT_TRUE(h.FindMenuEntry(states, "File > Load Preferences...")->greyed);
    EXPECT_FALSE(h.FindMenuEntry(states, "View > Model")->greyed);
    Menu({"View", "Model"});
  });
  h.Then([&] {
    // Opened again from the View menu, where it was, in the colour chosen.
    DocumentState* document = Document();
    ASSERT_NE(document->modelWindow.window, nullptr);
    EXPECT_GT(Count(document->modelWindow.window, 0xFFFF80, kBlack, kBlue).background, 0);
    Menu({"File", "Exit"});
  });

  RunProgram();
}

// An empty model file reaches the model reader, which judges its text,
// rather than being taken for a lack of memory; the model stays as it was
// and no window opens.
TEST_F(ModelFlowTest, OpenModelOfAnEmptyFileLeavesItToTheReaderAndKeepsTheModel) {
  plat::InstallWindowDrawing();
  const std::string empty = Path("empty.mdl");
  { std::ofstream(empty, std::ios::binary); }

  h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerOk); });  // the welcome
  h.OnModal(kFileSettingsDialogId, [](DialogDriver& d) { d.Click(kFileSettingsOk); });
  AnswerFileDialog(empty);
  std::string message;
  h.OnMessageBox([&](DialogDriver& d) {
    message = d.Text(plat::kMessageBoxTextId);
    d.Click(plat::kAnswerOk);
  });
  h.Then([&] { Menu({"File", "Open Model..."}); });
  h.Then([&] {
    DocumentState* document = Document();
    EXPECT_EQ(document->modelWindow.window, nullptr);
    EXPECT_EQ(document->kineticModel.stateCount, 0);
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(message.find("memory"), std::string::npos) << message;
    Menu({"File", "Exit"});
  });

  RunProgram();
}

}  // namespace
