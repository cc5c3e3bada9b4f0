// Shared fixture of the analysis tests: a document with a detached frame,
// a message recorder that answers questions, and a scratch folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/document.h"
#include "analysis/messages.h"
#include "analysis_commands/document_ui.h"
#include "analysis_windows/window_services.h"
#include "platform/sys/sys.h"
#include "platform/testing/harness.h"
#include "resources/vyr/vyr_resources.h"

struct ShownMessage {
  int stringId;
  std::string text;
  int buttons;
  int icon;
  int defaultButton;
  int alertNumber;
};

// The file-write message as a failed save shows it: with the system's reason
// on a line of its own, or alone when there is none (error 0).
inline std::string FileWriteMessage(int error) {
  char text[1024];
  EXPECT_GT(LoadMessageString(404, text, sizeof text), 0);
  std::string reason;
  if (error == 0 || !plat::GetErrorText(error, &reason)) return text;
  return std::string(text) + "\n" + reason + ".";
}

// The message of a save that the file at path refused with a system error.
inline std::string SaveRefusalMessage(const std::string& path, int error) {
  std::string reason;
  EXPECT_TRUE(plat::GetErrorText(error, &reason));
  return "Cannot save file " + path + ". Error code " + std::to_string(error) + ".\n" + reason + ".";
}

// Every message shown while a recorder is installed; questions take the
// queued answers first, then their default button.
class MessageRecorder {
 public:
  MessageRecorder() { previous_ = SetMessageBoxPresenter(&MessageRecorder::Present); Current() = this; }
  ~MessageRecorder() {
    SetMessageBoxPresenter(previous_);
    Current() = nullptr;
  }
  std::vector<ShownMessage> shown;
  std::deque<int> answers;

  std::vector<int> Ids() const {
    std::vector<int> ids;
    for (const auto& m : shown) ids.push_back(m.stringId);
    return ids;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& m : shown) texts.push_back(m.text);
    return texts;
  }
  bool Saw(const std::string& fragment) const {
    return std::any_of(shown.begin(), shown.end(),
                       [&](const ShownMessage& m) { return m.text.find(fragment) != std::string::npos; });
  }
  void Clear() { shown.clear(); }

 private:
  static MessageRecorder*& Current() {
    static MessageRecorder* current = nullptr;
    return current;
  }
  static int Present(const MessageBoxRequest& request) {
    MessageRecorder* self = Current();
    self->shown.push_back({request.stringId, request.text, request.buttons, request.icon,
                           request.defaultButton, request.alertNumber});
    if (!self->answers.empty()) {
      int answer = self->answers.front();
      self->answers.pop_front();
      return answer;
    }
    if (request.buttons == 2 && request.defaultButton == 2) return MessageBoxAnswerNo;
    return MessageBoxAnswerOk;
  }
  MessageBoxPresenter previous_;
};

class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    document = new DocumentState{};
    ResetDocumentState(document);
    InitWindowStates(document);
    InstallDocumentUiHooks();
    frame = DocumentFrame(document);
    plat::ArmAllocationFailure(0);
    // The program writes its preferences at exit: into the test's own folder.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    hadConfigHome_ = config != nullptr;
    if (hadConfigHome_) configHome_ = config;
    setenv("XDG_CONFIG_HOME", (Scratch() / "config").c_str(), 1);
  }
  void TearDown() override {
    plat::ArmAllocationFailure(0);
    FreeDocumentBuffers(document);
    delete document;
    if (hadConfigHome_) {
      setenv("XDG_CONFIG_HOME", configHome_.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    // Cleared so that a test which tears down and sets up again gets a new folder.
    if (!scratch_.empty()) std::filesystem::remove_all(scratch_);
    scratch_.clear();
  }

  // A fresh folder for the files of one test.
  std::filesystem::path Scratch() {
    if (scratch_.empty()) {
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      scratch_ = std::filesystem::temp_directory_path() /
                 (std::string("analysis_") + info->test_suite_name() + "_" + info->name() + "_" +
                  std::to_string(::getpid()));
      std::filesystem::remove_all(scratch_);
      std::filesystem::create_directories(scratch_);
    }
    return scratch_;
  }

  DocumentState* document = nullptr;
  WindowRecord* frame = nullptr;
  MessageRecorder messages;

 private:
  std::filesystem::path scratch_;
  bool hadConfigHome_ = false;
  std::string configHome_;
};

// A document whose frame is a real window of the headless window system, so
// that its dialogs run (answered by the harness's scripts).
class WindowedDocumentTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    h.ReportFailuresWith([](const std::string& s) { ADD_FAILURE() << s; });
    RegisterWindowClasses(&VyrResources());
    table_ = static_cast<WindowTypeTable*>(AllocLocalMemory(sizeof(WindowTypeTable)));
    document->instance = &VyrResources();
    document->mainWindow = CreateFrameWindow(&VyrResources(), "Vyr", 0, 0, 800, 600, document, table_);
    ASSERT_NE(document->mainWindow, nullptr);
    frame = document->mainWindow;
    ShowAndUpdateWindow(frame);
    h.Pump();
  }
  void TearDown() override {
    // The document's buffers go while the frame still stands.
    FreeDocumentBuffers(document);
    DestroyWindowRecord(document->mainWindow);
    document->mainWindow = nullptr;
    FreeLocalMemory(table_);
    DocumentTest::TearDown();
  }
  plat::testing::Harness h;

 private:
  WindowTypeTable* table_ = nullptr;
};
