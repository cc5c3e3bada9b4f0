// The whole fitting program driven headless through its menus and dialogs:
// a scratch folder for its files and its preferences, the frame and its
// document whichever window is active, the answers to the file dialog, and
// one run of the program from its start to File > Exit.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fitting/document.h"
#include "fitting_ui/application.h"
#include "platform/dialogs/dialogs.h"
#include "platform/testing/harness.h"
#include "platform/windraw/windraw.h"
#include "resources/pirnel/pirnel_resources.h"

class PirnelProgramTest : public ::testing::Test {
 protected:
  explicit PirnelProgramTest(const char* folderName) : folderName_(folderName) {}
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / (std::string(folderName_) + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "config");
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    h.ReportFailuresWith([](const std::string& s) { ADD_FAILURE() << s; });
    plat::InstallWindowDrawing();
    RegisterWindowClasses(&PirnelResources());
  }
  void TearDown() override {
    SetApplicationInit(nullptr);
    SetApplicationMain(nullptr);
    std::filesystem::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // The default preferences file the program reads at its start.
  std::string PreferencesFile() const { return (dir_ / "config" / kFitPreferencesRelativePath).string(); }

  static WindowRecord* Frame() {
    for (plat::WinId w : plat::GetChildren(plat::kNoWindow))
      if (std::string(plat::GetClassName(w)) == kFrameWindowClass) return GetWindowRecord(w);
    return nullptr;
  }
  static FitDocumentState* Document() { return FitDocumentOf(Frame()); }
  void Menu(std::vector<std::string> path) { ASSERT_TRUE(h.ChooseMenu(Frame()->hwnd, path)) << path.back(); }
  void AnswerFileDialog(const std::string& path, std::string* proposed = nullptr) {
    h.OnFileDialog([path, proposed](plat::testing::DialogDriver& d) {
      if (proposed != nullptr) *proposed = d.Text(plat::kFileNameId);
      d.Type(plat::kFileNameId, path);
      d.Key(plat::kVkReturn);
    });
  }
  // Runs the program until File > Exit; every scripted step and dialog
  // answer must have been used.
  void RunProgram() {
    InitFitApplication();
    EXPECT_EQ(CreateFitDocument(&PirnelResources()), 0);
    EXPECT_EQ(h.PendingScripts(), 0u);
    EXPECT_EQ(h.PendingSteps(), 0u);
  }

  plat::testing::Harness h;

 private:
  const char* folderName_;
  std::filesystem::path dir_;
};
