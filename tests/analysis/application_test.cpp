// The analysis program's start-up and shut-down on the headless window system.
#include "analysis_commands/application.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "analysis/document.h"
#include "analysis/preferences.h"
#include "analysis_windows/window_services.h"
#include "platform/testing/harness.h"
#include "resources/vyr/dialog_file_settings.h"
#include "resources/vyr/vyr_resources.h"

namespace {

using plat::testing::DialogDriver;
using plat::testing::Harness;

// Each test queues its answers and steps on h first and calls Run last, because WinMain comes back
// only once the program has ended. What a test wants to know about the live program has to be
// copied out inside a Then step.
class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's folder; the
    // removal below clears what an earlier process with the same id may have left.
    config_ = std::filesystem::temp_directory_path() / ("analysis_app_" + std::to_string(::getpid()));
    std::filesystem::remove_all(config_);
    std::filesystem::create_directories(config_);
    // Has to precede any lookup of the preferences path. The last argument, 1, replaces a value
    // inherited from the environment.
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    // ADD_FAILURE is not fatal, so a script failure marks the test as failed while the program
    // still runs on to its end.
    h.ReportFailuresWith([](const std::string& s) { ADD_FAILURE() << s; });
    RegisterWindowClasses(&VyrResources());
  }
  void TearDown() override {
    // The hooks are set through free functions and outlive this object, so they are cleared here
    // to keep one test's start-up out of the next.
    SetApplicationInit(nullptr);
    SetApplicationMain(nullptr);
    std::filesystem::remove_all(config_);
  }
  int Run() {
    SetApplicationInit(InitApplication);
    return WinMain(&VyrResources(), nullptr, nullptr, 0);
  }
  static DocumentState* DocumentOfActiveFrame() {
    // The cast is unchecked: call this only while the frame is the active window, since another
    // window's ownerData need not be a DocumentState. A window without a record gives nullptr.
    WindowRecord* record = GetWindowRecord(plat::GetActiveWindow());
    return record != nullptr ? static_cast<DocumentState*>(record->ownerData) : nullptr;
  }
  Harness h;
  std::vector<std::string> order;

 private:
  std::filesystem::path config_;
};

TEST_F(ApplicationTest, AFirstStartGreetsOffersFileSettingsAndRunsUntilExit) {
  // SetUp left an empty configuration folder, so there are no preferences to find and the start
  // begins with a message box.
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
  // Starts at a value the check below rejects, so a loop step that never ran cannot pass as state
  // 0.
  std::int32_t state = -1;
  std::vector<plat::testing::MenuEntryState> menus;
  // Runs inside the message loop. Rectangles, state and menus are copied to locals because they
  // are checked after Run, when the program has shut down.
  h.Then([&] {
    order.push_back("loop");
    DocumentState* document = DocumentOfActiveFrame();
    // A failed ASSERT leaves only this lambda, not the test; the checks after Run still execute.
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
  // Two empty rectangles would also compare equal, so the equality above proves nothing without
  // this.
  EXPECT_FALSE(savedRect.empty());
  EXPECT_EQ(state, 0);
  // The start-up bar: what a document without data can do.
  auto greyed = [&](const std::string& path) {
    const auto* entry = h.FindMenuEntry(menus, path);
    // A missing entry fails here by name. Returning false alone would let the loop over the
    // enabled entries accept a menu item that does not exist.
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
  // The settings of a fresh start, as the program writes them.
  DocumentState defaults{};
  ResetDocumentState(&defaults);
  InitWindowStates(&defaults);
  // The file must be on disk before Run, since start-up decides by it whether to greet. This local
  // document only supplies the values to write; the program makes its own.
  ASSERT_TRUE(SaveDefaultPreferences(DocumentFrame(&defaults)));
  // No message box answer is queued in this test, because none is expected.
  h.OnModal(kFileSettingsDialogId, [](DialogDriver& d) { d.Click(kFileSettingsCancel); });
  h.Then([&] { h.ClickCloseBox(plat::GetActiveWindow()); });
  EXPECT_EQ(Run(), 0);
  // Zero left over means that both the file settings dialog and the closing step really took
  // place.
  EXPECT_EQ(h.PendingScripts(), 0u);
}

// A damaged file is announced before the frame's first dialog and moved
// aside, so that the settings written at exit leave it for the user.
TEST_F(ApplicationTest, ADamagedPreferencesFileIsAnnouncedAndKeptAside) {
  char path[kPathBufferSize] = {};
  ASSERT_TRUE(GetDefaultPreferencesPath(path));
  // Two lines are far short of the 265 that a complete file has. The temporary stream closes at
  // the end of this statement, so the bytes are on disk before the program starts.
  std::ofstream(path, std::ios::binary) << "10\r\n1\r\n";
  std::string shown;
  h.OnMessageBox([&](DialogDriver& d) {
    shown = d.Text(plat::kMessageBoxTextId);
    d.Click(plat::kAnswerOk);
  });
  h.OnModal(kFileSettingsDialogId, [](DialogDriver& d) { d.Click(kFileSettingsCancel); });
  h.Then([&] { h.ClickCloseBox(plat::GetActiveWindow()); });
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(shown, "Preferences file Holmira/Vyr.set might be corrupted. The program will use the default settings.");
  // Binary mode on both sides makes this a comparison byte for byte, including the carriage
  // returns.
  std::ifstream kept(std::string(path) + ".rejected", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), "10\r\n1\r\n");
  std::ifstream written(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  // The two damaged lines would count 2, so 265 shows that a new, full file took the old one's
  // place.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 265) << "exit wrote the settings in force";
}

TEST_F(ApplicationTest, FileSettingsChosenAtStartUpApply) {
  h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerOk); });
  h.OnModal(kFileSettingsDialogId, [](DialogDriver& d) {
    d.Choose(kFileSettingsDataFileType, 0);
    d.Type(kFileSettingsSweepPoints, "250000");
    d.Click(kFileSettingsOk);
  });
  // Neither 99 nor 0 points is an expected result, so the checks after Run pass only if the loop
  // step filled them in.
  std::uint8_t type = 99;
  std::int32_t points = 0;
  h.Then([&] {
    DocumentState* document = DocumentOfActiveFrame();
    ASSERT_NE(document, nullptr);
    type = document->fileTable.dataFileType;
    points = document->dataSettings.sweepPoints;
    // With no modeless dialog open there is nothing to offer the message to, which is why a null
    // message will do here.
    EXPECT_EQ(FilterModelessDialogMessage(document->mainWindow, nullptr), 0) << "no modeless dialog is open";
    h.ClickCloseBox(plat::GetActiveWindow());
  });
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(type, DataFilePClamp);
  EXPECT_EQ(points, 250000);
}

}  // namespace
