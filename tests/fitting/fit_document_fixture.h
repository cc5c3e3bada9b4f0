// A fitting document without windows for tests: a frame record that owns it,
// tables allocated at chosen capacities, and every message caught (questions
// answered as the test says) instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/messages/message_presenter.h"
#include "fitting/document.h"

// Lines joined with CR LF, as the programs write them.
std::string Lines(std::initializer_list<const char*> lines);

// A scratch folder of each test's own, removed afterwards.
class FitScratchFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

struct CaughtFitMessage {
  int stringId;
  std::string text;
  int buttons;
  int defaultButton;
};

class FitDocumentFixture {
 public:
  struct Capacities {
    std::int32_t events = 8000;
    std::int32_t sweeps = 1000;
  };
  FitDocumentFixture() : FitDocumentFixture(Capacities{}) {}
  explicit FitDocumentFixture(Capacities capacities);
  ~FitDocumentFixture();
  FitDocumentFixture(const FitDocumentFixture&) = delete;
  FitDocumentFixture& operator=(const FitDocumentFixture&) = delete;

  FitDocumentState* document() { return document_; }
  WindowRecord* frame() { return &frame_; }
  const std::vector<CaughtFitMessage>& messages() const { return messages_; }
  void ClearMessages() { messages_.clear(); }
  // The answer to every question: MessageBoxAnswerYes or MessageBoxAnswerNo.
  void AnswerQuestionsWith(int answer) { answer_ = answer; }

  // Parses the text as File > Open does (without the file), then derives the
  // levels and the selection when it was read.
  bool Read(const std::string& text, const char* name = "table.evt");

 private:
  static int Catch(const MessageBoxRequest& request);
  static FitDocumentFixture* current_;
  FitDocumentState* document_;
  WindowRecord frame_{};
  std::vector<CaughtFitMessage> messages_;
  int answer_ = MessageBoxAnswerNo;
  MessageBoxPresenter previous_;
};
