// The whole analysis program driven headless through its menus and dialogs:
// a scratch folder for its files and preferences, the frame's document, and
// the answers to the file dialog.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis_commands/application.h"
#include "analysis/document.h"
#include "platform/testing/harness.h"
#include "resources/vyr/dialog_abf_file.h"
#include "resources/vyr/dialog_file_settings.h"
#include "resources/vyr/vyr_resources.h"

class ProgramFlowTest : public ::testing::Test {
 protected:
  explicit ProgramFlowTest(const char* folderName) : folderName_(folderName) {}
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / (std::string(folderName_) + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "config");
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    h.ReportFailuresWith([](const std::string& s) { ADD_FAILURE() << s; });
    RegisterWindowClasses(&VyrResources());
  }
  void TearDown() override {
    SetApplicationInit(nullptr);
    SetApplicationMain(nullptr);
    std::filesystem::remove_all(dir_);
  }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  // The frame's document, whichever window is active.
  static DocumentState* Document() {
    WindowRecord* record = GetWindowRecord(plat::GetActiveWindow());
    return record != nullptr ? static_cast<DocumentState*>(record->ownerData) : nullptr;
  }
  void Menu(std::vector<std::string> path) { ASSERT_TRUE(h.ChooseMenu(Document()->mainWindow->hwnd, path)); }
  void AnswerFileDialog(const std::string& path) {
    h.OnFileDialog([path](plat::testing::DialogDriver& d) {
      d.Type(plat::kFileNameId, path);
      d.Key(plat::kVkReturn);
    });
  }
  // The program starts: the welcome is answered, the file type set to ABF in
  // File Settings and the recording opened through File > Open Data, its ABF
  // dialog given `scaling` when one is named.
  void OpenAbfRecordingAtStart(const std::string& path, const char* scaling) {
    h.OnMessageBox([](plat::testing::DialogDriver& d) { d.Click(plat::kAnswerOk); });  // the welcome
    h.OnModal(kFileSettingsDialogId, [](plat::testing::DialogDriver& d) {
      d.Choose(kFileSettingsDataFileType, 0);  // "Axon ABF (pClamp)"
      d.Click(kFileSettingsOk);
    });
    AnswerFileDialog(path);
    h.OnModal(kAbfFileDialogId, [scaling](plat::testing::DialogDriver& d) {
      if (scaling != nullptr) d.Type(kAbfFileScaling, scaling);
      d.Click(kAbfFileOk);
    });
    h.Then([this] { Menu({"File", "Open Data..."}); });
  }
  // Runs the whole program until File > Exit or the script's end; every
  // scripted step and dialog answer must have been used.
  void RunProgram() {
    SetApplicationInit(InitApplication);
    EXPECT_EQ(WinMain(&VyrResources(), nullptr, nullptr, 0), 0);
    EXPECT_EQ(h.PendingScripts(), 0u);
    EXPECT_EQ(h.PendingSteps(), 0u);
  }
  plat::testing::Harness h;

 private:
  const char* folderName_;
  std::filesystem::path dir_;
};
