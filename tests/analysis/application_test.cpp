// The analysis program's start-up and shut-down on the headless window system.
#include "analysis_commands/application.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "analysis/document.h"
#include "analysis/preferences.h"
#include "platform/testing/harness.h"
#include "resources/vyr/dialog_file_settings.h"
#include "resources/vyr/vyr_resources.h"

namespace {

using plat::testing::DialogDriver;
using plat::testing::Harness;

class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config_ = std::filesystem::temp_directory_path() / ("analysis_app_" + std::to_string(::getpid()));
    std::filesystem::remove_all(config_);
    std::filesystem::create_directories(config_);
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    h.ReportFailuresWith([](const std::string& s) { ADD_FAILURE() << s; });
    RegisterWindowClasses(&VyrResources());
  }
  void TearDown() override {
    SetApplicationInit(nullptr);
    SetApplicationMain(nullptr);
    std::filesystem::remove_all(config_);
  }
  int Run() {
    SetApplicationInit(InitApplication);
    return WinMain(&VyrResources(), nullptr, nullptr, 0);
  }
  static DocumentState* DocumentOfActiveFrame() {
    WindowRecord* record = GetWindowRecord(plat::GetActiveWindow());
    return record != nullptr ? static_cast<DocumentState*>(record->ownerData) : nullptr;
  }
  Harness h;
  std::vector<std::string> order;

 private:
  std::filesystem::path config_;
};

TEST_F(ApplicationTest, AFirstStartGreetsOffersFileSettingsAndRunsUntilExit) {
  h.OnMessageBox([&](DialogDriver& d) {
    order.push_back("message");
    d.Click(plat::kAnswerOk);
  });
  h.OnModal(kFileSettingsDialogId, [&](DialogDriver& d) {
    order.push_back("file settings");
    d.Click(kFileSettingsCancel);
  });
  WindowRect frameRect{};
  WindowRect savedRect{};
  std::int32_t state = -1;
  std::vector<plat::testing::MenuEntryState> menus;
  h.Then([&] {
    order.push_back("loop");
    DocumentState* document = DocumentOfActiveFrame();
    ASSERT_NE(document, nullptr);
    frameRect = plat::GetWindowScreenRect(document->mainWindow->hwnd);
    savedRect = document->mainWindowRect;
    state = document->mainWindowState;
    menus = h.MenuStates(document->mainWindow->hwnd);
    ASSERT_TRUE(h.ChooseMenu(document->mainWindow->hwnd, {"File", "Exit"}));
  });
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(order, (std::vector<std::string>{"message", "file settings", "loop"}));
  EXPECT_EQ(savedRect, frameRect) << "the default placement is remembered";
  EXPECT_FALSE(savedRect.empty());
  EXPECT_EQ(state, 0);
  // The start-up bar: what a document without data can do.
  auto greyed = [&](const std::string& path) {
    const auto* entry = h.FindMenuEntry(menus, path);
    EXPECT_NE(entry, nullptr) << path;
    return entry != nullptr && entry->greyed;
  };
  for (const char* path : {"File > New", "File > Open Data...", "File > Open Events...", "File > Open Model...",
                           "File > Load Preferences...", "File > Save Preferences...", "File > Settings...",
                           "File > Exit", "View > Model"}) {
    EXPECT_FALSE(greyed(path)) << path;
  }
  for (const char* path : {"File > Simulator...", "File > Load Events...", "File > Save Events",
                           "File > Save Events As...", "File > Load Leak...", "File > Export Binary...",
                           "File > Export Graph...", "File > Export Text...", "File > Print...", "View > Data",
                           "View > Sweep Histogram"}) {
    EXPECT_TRUE(greyed(path)) << path;
  }
}

TEST_F(ApplicationTest, AnExistingPreferencesFileStartsWithoutTheGreeting) {
  char path[kPathBufferSize] = {};
  ASSERT_TRUE(GetDefaultPreferencesPath(path));
  std::ofstream(path) << "10\r\n";
  h.OnModal(kFileSettingsDialogId, [](DialogDriver& d) { d.Click(kFileSettingsCancel); });
  h.Then([&] { h.ClickCloseBox(plat::GetActiveWindow()); });
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(h.PendingScripts(), 0u);
}

TEST_F(ApplicationTest, FileSettingsChosenAtStartUpApply) {
  h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerOk); });
  h.OnModal(kFileSettingsDialogId, [](DialogDriver& d) {
    d.Choose(kFileSettingsDataFileType, 0);
    d.Type(kFileSettingsSweepPoints, "250000");
    d.Click(kFileSettingsOk);
  });
  std::uint8_t type = 99;
  std::int32_t points = 0;
  h.Then([&] {
    DocumentState* document = DocumentOfActiveFrame();
    ASSERT_NE(document, nullptr);
    type = document->fileTable.dataFileType;
    points = document->dataSettings.sweepPoints;
    EXPECT_EQ(FilterModelessDialogMessage(document->mainWindow, nullptr), 0) << "no modeless dialog is open";
    h.ClickCloseBox(plat::GetActiveWindow());
  });
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(type, DataFilePClamp);
  EXPECT_EQ(points, 250000);
}

}  // namespace
